// The encoding detector over any octets, and its 16- and 32-bit forms over the same memory.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/char_code8.h"
#include "codec/char_code_wide.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    const auto count = static_cast<std::uint32_t>(size);
    // offset lies in 0..count, so count - offset never wraps: for size 10 and data[0] = 23, offset
    // is 23 % 11 = 1 and the detector sees octets 1 to 9.
    const std::uint32_t offset = size > 0 ? data[0] % (count + 1) : 0;
    NCharCode8 octets(data, offset, count - offset);
    const auto& ranked = octets.evaluate();
    // evaluate's ranking must come out ordered by score, highest first.
    for (std::size_t i = 1; i < ranked.size(); ++i) FUZZ_CHECK(ranked[i - 1].score() >= ranked[i].score());
    octets.bestCandidate();

    // Whole units only, copied in host byte order: size 7 gives three 16-bit units and one 32-bit
    // unit, and the leftover octets are dropped.
    std::vector<std::uint16_t> units16(size / 2);
    if (!units16.empty()) std::memcpy(units16.data(), data, units16.size() * 2);
    NCharCode16 wide16(units16.data(), 0, static_cast<std::uint32_t>(units16.size()));
    wide16.evaluate();
    std::vector<std::uint32_t> units32(size / 4);
    if (!units32.empty()) std::memcpy(units32.data(), data, units32.size() * 4);
    NCharCode32 wide32(units32.data(), 0, static_cast<std::uint32_t>(units32.size()));
    wide32.evaluate();
    return 0;
}
