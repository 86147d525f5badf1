// The main window as the user meets it, offscreen: start-up to the first shown window,
// pasting a megabyte of octets as hexadecimal text into the message field (normalised,
// coloured and painted), typing one character into a field of 64 KiB octets, and hashing the
// pasted megabyte from the button to the painted digest.

#include <benchmark/benchmark.h>

#include "MainUnit.h"
#include "offscreen_app.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <memory>
#include <random>

namespace {

using bench::App;

// Everything the window has queued (layout, paint) done, and the field painted.
void Shown(QWidget* widget) {
    QCoreApplication::processEvents();
    widget->repaint();
}

// Octets as the user pastes them: "hh " per octet, a line break after every 32, and one
// character that is no digit in every 64 KiB so that the colouring has runs to paint.
QString PastedHex(std::size_t octets, unsigned seed) {
    static const char digits[] = "0123456789ABCDEF";
    std::mt19937 rng(seed);
    QString text;
    text.reserve(static_cast<qsizetype>(octets * 3 + octets / 32));
    for (std::size_t i = 0; i < octets; ++i) {
        const unsigned v = rng() & 0xFF;
        text += QLatin1Char(digits[v >> 4]);
        text += QLatin1Char(i % 65536 == 65535 ? 'g' : digits[v & 15]);
        text += QLatin1Char(i % 32 == 31 ? '\n' : ' ');
    }
    return text;
}

// Through the clipboard and the control's own paste, as Ctrl+V does.
void Paste(kit::RichEdit* field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field->paste();
}

void BM_StartUpToShownWindow(benchmark::State& state) {
    App();
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>();
        form->show();
        Shown(form.get());
        state.PauseTiming();
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond);

void BM_PasteMebibyteIntoHashText(benchmark::State& state) {
    App();
    TMainForm form;
    form.Pages->SetActivePage(form.Hash);
    form.show();
    Shown(&form);
    const QString pasted = PastedHex(std::size_t{1} << 20, 1);
    QGuiApplication::clipboard()->setText(pasted);
    for (auto _ : state) {
        form.HashText->paste();
        Shown(form.HashText);
        state.PauseTiming();
        if (form.HashText->TextLength() != (2 << 20)) state.SkipWithError("not normalised");
        form.HashText->Clear();
        Shown(&form);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteMebibyteIntoHashText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypeOneCharacterInto64KiB(benchmark::State& state) {
    App();
    TMainForm form;
    form.Pages->SetActivePage(form.Hash);
    form.show();
    Paste(form.HashText, PastedHex(std::size_t{1} << 16, 2).remove(QLatin1Char('g')));
    form.HashText->SetFocus();
    form.HashText->SetSelStart(form.HashText->TextLength() / 2);
    Shown(&form);
    bool type = true;
    for (auto _ : state) {
        // A digit typed, then taken back with Backspace: every iteration one key.
        QKeyEvent key(QEvent::KeyPress, type ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                      type ? QStringLiteral("a") : QStringLiteral("\b"));
        QCoreApplication::sendEvent(form.HashText, &key);
        Shown(form.HashText);
        type = !type;
    }
}
BENCHMARK(BM_TypeOneCharacterInto64KiB)->Unit(benchmark::kMillisecond);

void BM_HashMebibyteFromTheButton(benchmark::State& state) {
    App();
    TMainForm form;
    form.Pages->SetActivePage(form.Hash);
    form.show();
    Paste(form.HashText, PastedHex(std::size_t{1} << 20, 3).replace(QLatin1Char('g'), QLatin1Char('0')));
    Shown(&form);
    if (!form.ButtonHashHash->Enabled()) state.SkipWithError("message not valid");
    for (auto _ : state) {
        form.ButtonHashHash->Click();
        Shown(form.HashDigest);
    }
}
BENCHMARK(BM_HashMebibyteFromTheButton)->Unit(benchmark::kMillisecond);

}  // namespace
