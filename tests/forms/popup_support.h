// Driving the data fields' popup menu in tests: a right click as the window system delivers
// it (press, then the context-menu request that focuses the field and opens the menu), the
// items' enabled states, and clipboard contents placed and read through the clipboard wrapper
// over a fresh in-memory store that counts how often the clipboard was opened.
#pragma once

#include "CopyHexUnit.h"
#include "CopyStrUnit.h"
#include "main_form_support.h"
#include "codec/text_codec.h"
#include "platform/memory_clipboard_store.h"
#include "win32/clipboard.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace popup_test {

using Octets = std::vector<std::uint8_t>;

// The in-memory store, counting the opens of the clipboard.
class CountingStore : public platform::MemoryClipboardStore {
public:
    bool acquire() override {
        ++opens;
        return MemoryClipboardStore::acquire();
    }
    int opens = 0;
};

inline Octets Utf16Terminated(std::u16string_view text) {
    Octets octets;
    for (char16_t c : text) {
        octets.push_back(static_cast<std::uint8_t>(c & 0xFF));
        octets.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    octets.insert(octets.end(), 2, 0);
    return octets;
}

inline Octets AnsiTerminated(std::string_view text) {
    Octets octets(text.begin(), text.end());
    octets.push_back(0);
    return octets;
}

inline Octets FromHex(std::string_view hex) {
    quorvel::NOctetString octets;
    EXPECT_TRUE(quorvel::hexToBytes(hex, octets, true)) << hex;
    return octets;
}

class PopupTest : public mainform_test::MainFormTest {
protected:
    PopupTest() {
        auto counting = std::make_unique<CountingStore>();
        store = counting.get();
        platform::setClipboardStore(std::move(counting));
        hexDialog = std::make_unique<TCopyHexForm>(form.get());
        strDialog = std::make_unique<TCopyStrForm>(form.get());
        CopyHexForm = hexDialog.get();
        CopyStrForm = strDialog.get();
    }
    ~PopupTest() override {
        CopyHexForm = nullptr;
        CopyStrForm = nullptr;
        platform::setClipboardStore(nullptr);
    }

    std::uint32_t ByteString() const { return form->ByteStringFormat; }

    // Empties the clipboard and places the formats in order, as they are (no terminator added).
    void Place(const std::vector<std::pair<std::uint32_t, Octets>>& formats) {
        quorvel::NWin32Clipboard clipboard(this);
        ASSERT_TRUE(clipboard.isOpen());
        ASSERT_TRUE(clipboard.clear());
        for (const auto& [format, octets] : formats) {
            ASSERT_EQ(clipboard.setData(format, octets.data(), static_cast<std::uint32_t>(octets.size()), false),
                      octets.size());
        }
    }

    // A format's data as the clipboard lists it; nullopt when it is not listed.
    std::optional<Octets> Read(std::uint32_t format) {
        quorvel::NWin32Clipboard clipboard(this);
        if (clipboard.indexOf(format) < 0) return std::nullopt;
        Octets octets(clipboard.dataSize(format));
        octets.resize(clipboard.getData(format, octets.data(), static_cast<std::uint32_t>(octets.size()), false));
        return octets;
    }

    // The formats listed, by name, in order.
    std::vector<std::u16string> Listed() {
        quorvel::NWin32Clipboard clipboard(this);
        std::vector<std::u16string> names;
        for (const auto& entry : clipboard.entries()) names.push_back(entry.name());
        return names;
    }

    // A right click on the field: its page shown, the button pressed, then the context-menu
    // request (the field takes the focus and opens the menu), and the menu closed again.
    void RightClick(kit::RichEdit* field) {
        form->Pages->SetActivePage(static_cast<kit::TabSheet*>(field->parentWidget()));
        const QPoint at(4, 4);
        const QPoint global = field->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field->viewport(), &release);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, global);
        QCoreApplication::sendEvent(field->viewport(), &request);
        form->PopupMenuDataIo->Menu()->hide();
        ASSERT_FALSE(store->acquired()) << "the clipboard is never left open";
    }

    // The enabled top-level items by their access keys, in menu order: C copy, F formatted
    // copy, T copy as string, V paste, G paste as octets, D erase, H copy key, J paste key,
    // O open, S save.
    std::string EnabledItems() {
        const std::pair<kit::MenuItem*, char> items[] = {
            {form->PopupItemCopy, 'C'},     {form->PopupItemCopyHex, 'F'},  {form->PopupItemCopyStr, 'T'},
            {form->PopupItemPaste, 'V'},    {form->PopupItemPasteBinary, 'G'}, {form->PopupItemEraseAll, 'D'},
            {form->PopupItemCopyKey, 'H'},  {form->PopupItemPasteKey, 'J'}, {form->PopupItemOpen, 'O'},
            {form->PopupItemSave, 'S'},
        };
        std::string enabled;
        for (const auto& [item, key] : items) {
            if (item->Enabled()) enabled += key;
        }
        return enabled;
    }

    // The paste-as-octets submenu: "name:caption" of each item, "(off)" after a disabled one.
    std::vector<std::string> SubItems() {
        std::vector<std::string> items;
        kit::MenuItem* parent = form->PopupItemPasteBinary;
        for (int i = 0; i < parent->Count(); ++i) {
            kit::MenuItem* item = parent->Item(i);
            items.push_back(item->Name().toStdString() + ":" + item->Caption().toStdString() +
                            (item->Enabled() ? "" : "(off)"));
        }
        return items;
    }

    CountingStore* store = nullptr;
    std::unique_ptr<TCopyHexForm> hexDialog;
    std::unique_ptr<TCopyStrForm> strDialog;
};

}  // namespace popup_test
