// The formatted-hexadecimal preview of a 1 MiB value (2 Mi digits in the data field) after one
// option of the dialog changes: the formatting alone, and the whole preview refresh (read the
// field, format, replace the memo's text) for a one-line result and for one wrapped in lines.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <random>
#include <string>

#include "CopyHexUnit.h"

namespace {

constexpr std::size_t octetCount = std::size_t{1} << 20;

std::u16string digits() {
    const char16_t hex[] = u"0123456789abcdef";
    std::mt19937 rng(5);
    std::u16string text(2 * octetCount, u'0');
    for (char16_t& c : text) c = hex[rng() & 15];
    return text;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_copy_preview";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void formatOnly(benchmark::State& state) {
    const std::u16string text = digits();
    const TCopyHexConfiguration configuration(u"0x", 1, false, u"", 0, u", ", true, 16);
    for (auto _ : state) {
        std::u16string result = FormatHex(configuration, text);
        benchmark::DoNotOptimize(result.data());
    }
}

// Each iteration changes the prefix, which refreshes the preview once.
void previewAfterChange(benchmark::State& state, bool wrapped) {
    application();
    kit::Form owner(nullptr, kit::FormKind::Main, "Owner");
    auto* field = new kit::RichEdit(&owner, "Field");
    field->SetText(QString::fromStdU16String(digits()));
    TCopyHexForm dialog(&owner);
    dialog.SetSourceEdit(field);
    dialog.EditCopyHexDelimiter->SetText(", ");
    if (wrapped) dialog.CheckBoxCopyHexEol->SetChecked(true);
    if (wrapped) dialog.EditCopyHexEol->SetText("16");
    dialog.show();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        dialog.EditCopyHexPrefix->SetText(flip ? "0x" : "$");
    }
    dialog.hide();
}

void previewOneLine(benchmark::State& state) { previewAfterChange(state, false); }
void previewWrapped(benchmark::State& state) { previewAfterChange(state, true); }

BENCHMARK(formatOnly)->Name("FormatHex/1MiB-value")->Unit(benchmark::kMillisecond);
BENCHMARK(previewOneLine)->Name("CopyHexPreview/1MiB-value/one-line")->Unit(benchmark::kMillisecond);
BENCHMARK(previewWrapped)->Name("CopyHexPreview/1MiB-value/16-octets-a-line")->Unit(benchmark::kMillisecond);

}  // namespace
