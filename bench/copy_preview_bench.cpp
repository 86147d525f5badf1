// The formatted-hexadecimal preview of a 1 MiB value (2 Mi digits in the data field) after one
// option of the dialog changes: the formatting alone, and the whole preview refresh (read the
// field, format, replace the memo's text) for a one-line result and for one wrapped in lines.

#include <benchmark/benchmark.h>

#include "offscreen_app.h"

#include <cstdint>
#include <string>

#include "CopyHexUnit.h"
#include "random_digits.h"

namespace {

constexpr std::size_t octetCount = std::size_t{1} << 20;

void formatOnly(benchmark::State& state) {
    const std::u16string text = bench::randomHexDigits(2 * octetCount, 5);
    const TCopyHexConfiguration configuration(u"0x", 1, false, u"", 0, u", ", true, 16);
    for (auto _ : state) {
        std::u16string result = FormatHex(configuration, text);
        benchmark::DoNotOptimize(result.data());
    }
}

// Each iteration changes the prefix, which refreshes the preview once.
void previewAfterChange(benchmark::State& state, bool wrapped) {
    bench::App();
    kit::Form owner(nullptr, kit::FormKind::Main, "Owner");
    auto* field = new kit::RichEdit(&owner, "Field");
    field->SetText(QString::fromStdU16String(bench::randomHexDigits(2 * octetCount, 5)));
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
