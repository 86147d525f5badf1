// A right click on a data field with a megabyte value on the clipboard, as a copy of that
// value leaves it ("Byte String" of 1 MiB and its 2 Mi hexadecimal digits as UNICODETEXT, with
// TEXT and OEMTEXT derived): the mouse-down handler classifies the clipboard and sets the
// items, and on a value field lists every format again for the paste-as-octets submenu. Over
// the in-memory clipboard and over the system clipboard (offscreen) that the program placed.

#include <benchmark/benchmark.h>

#include "MainUnit.h"
#include "offscreen_app.h"
#include "codec/text_codec.h"
#include "platform/memory_clipboard_store.h"
#include "win32/clipboard.h"
#include "qt_clipboard_store.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <random>

namespace {

using bench::App;

// The clipboard as the plain copy of a 1 MiB value leaves it.
void PlaceMebibyteValue(TMainForm& form) {
    std::mt19937 rng(7);
    quorvel::NOctetString octets(std::size_t{1} << 20);
    for (auto& o : octets) o = static_cast<std::uint8_t>(rng());
    std::u16string text;
    quorvel::bytesToHex(octets, text, true);
    quorvel::NWin32Clipboard clipboard(&form);
    clipboard.clear();
    clipboard.setData(form.ByteStringFormat, octets.data(), static_cast<std::uint32_t>(octets.size()), false);
    clipboard.setData(platform::CF_UNICODETEXT, text.c_str(), static_cast<std::uint32_t>(text.size() * 2 + 2), false);
}

void RightButtonDown(kit::RichEdit* field) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, field->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field->viewport(), &press);
}

// Argument 0: 0 the in-memory clipboard, 1 the system clipboard. Argument 1: 0 a value field
// (classification and submenu), 1 a key field (classification only).
void BM_RightClickWithMebibyteOnClipboard(benchmark::State& state) {
    App();
    if (state.range(0) == 1) {
        platform::setClipboardStore(std::make_unique<platform::QtClipboardStore>());
    } else {
        platform::setClipboardStore(std::make_unique<platform::MemoryClipboardStore>());
    }
    {
        TMainForm form;
        form.Pages->SetActivePage(form.RSA);
        form.show();
        QCoreApplication::processEvents();
        PlaceMebibyteValue(form);
        kit::RichEdit* field = state.range(1) == 0 ? form.RsaPlain : form.RsaModulus;
        for (auto _ : state) {
            RightButtonDown(field);
        }
        if (state.range(1) == 0 && form.PopupItemPasteBinary->Count() != 4) state.SkipWithError("submenu not built");
        if (!form.PopupItemPaste->Enabled()) state.SkipWithError("paste not enabled");
    }
    platform::setClipboardStore(nullptr);
}
BENCHMARK(BM_RightClickWithMebibyteOnClipboard)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"system", "keyField"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
