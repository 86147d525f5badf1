// Encoding guess over large octet strings: text that every rater scans to the end, and
// arbitrary octets.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "codec/char_code8.h"

namespace {

using quorvel::NCharCode8;
using quorvel::NOctetString;

// Japanese UTF-8 text, one line repeated up to the size.
NOctetString japaneseText(std::size_t size) {
    const std::string line = "\u543E\u8F29\u306F\u732B\u3067\u3042\u308B\u3002\u540D\u524D\u306F\u307E\u3060\u7121\u3044\u3002\n";
    NOctetString octets;
    octets.reserve(size + line.size());
    while (octets.size() < size) octets.insert(octets.end(), line.begin(), line.end());
    // The last copy of the line can be cut in the middle of a character, so the text may end in an
    // incomplete multi-octet sequence; the loop overshoots by less than one line and this trims it
    // back to exactly `size`.
    octets.resize(size);
    return octets;
}

NOctetString randomOctets(std::size_t size) {
    // The fixed seed gives the same octets on every run, and the 4096-octet input is a prefix of
    // the 1 MiB one.
    std::mt19937_64 rng(7);
    NOctetString octets(size);
    for (auto& b : octets) b = static_cast<std::uint8_t>(rng());
    return octets;
}

void guess(benchmark::State& state, const NOctetString& octets) {
    for (auto _ : state) {
        // The detector is built inside the loop, so each iteration times the whole scan from
        // construction to the chosen candidate.
        NCharCode8 detector(octets.data(), 0, static_cast<std::uint32_t>(octets.size()));
        benchmark::DoNotOptimize(detector.bestCandidate());
    }
    // Each iteration counts as one pass over every octet, so the 1 MiB argument reports 1048576
    // bytes per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(octets.size()));
}

void guessText(benchmark::State& state) { guess(state, japaneseText(static_cast<std::size_t>(state.range(0)))); }
void guessRandom(benchmark::State& state) { guess(state, randomOctets(static_cast<std::size_t>(state.range(0)))); }

BENCHMARK(guessText)->Name("CharCode8Text/quorvel")->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(guessRandom)->Name("CharCode8Random/quorvel")->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
