// Normalising a pasted megabyte: 2 Mi hexadecimal digits written "0xHH, " with a line break
// after every 16 octets, and the same digits plain (the refresh of an already normal field).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "forms/core/hex_field.h"
#include "random_digits.h"

namespace {

using namespace vantaro::hexfield;

constexpr std::size_t octetCount = std::size_t{1} << 20;  // 2 Mi digits

std::u16string pastedList() {
    const char16_t hex[] = u"0123456789ABCDEF";
    std::mt19937 rng(3);
    std::u16string text;
    text.reserve(octetCount * 6 + octetCount / 16);
    for (std::size_t i = 0; i < octetCount; ++i) {
        const unsigned v = rng() & 0xFF;
        text += u"0x";
        text += hex[v >> 4];
        text += hex[v & 15];
        text += (i % 16 == 15) ? u",\n" : u", ";
    }
    return text;
}

void normalize(benchmark::State& state, const std::u16string& text) {
    for (auto _ : state) {
        NormalizedField field = NormalizeHexField(text, text.size(), 1, -1, LetterCase::Upper);
        benchmark::DoNotOptimize(field.text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void normalizePasted(benchmark::State& state) { normalize(state, pastedList()); }
void normalizePlain(benchmark::State& state) { normalize(state, bench::randomHexDigits(2 * octetCount, 4)); }

BENCHMARK(normalizePasted)->Name("NormalizeHexField/pasted-2Mi-digits")->Unit(benchmark::kMillisecond);
BENCHMARK(normalizePlain)->Name("NormalizeHexField/plain-2Mi-digits")->Unit(benchmark::kMillisecond);

}  // namespace
