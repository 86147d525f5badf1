/*
 * Counts line breaks by kind over a range of data for the encoding detector. Each census fills a
 * zero-initialised counter array indexed by kind, and records then turns the chosen slots into
 * NCharBreakPos entries. The octet census knows only LF and CR, the UTF-8 census moves by whole
 * sequences using the lead octet, and the 16- and 32-bit censuses share one template that compares
 * each unit with the eight break values.
 */
#include "codec/char_break_pos.h"

#include <array>
#include <cstddef>

namespace quorvel {

namespace {

using counters_type = std::array<std::int32_t, 9>;  // indexed by kind; slot 0 unused

// Copies counters[kind] for each listed kind, in list order, so callers must list only kinds 1 to
// 8, the valid indexes of counters_type.
std::vector<NCharBreakPos> records(const counters_type& counters, std::initializer_list<std::int32_t> kinds) {
    std::vector<NCharBreakPos> out;
    out.reserve(kinds.size());
    for (std::int32_t kind : kinds) out.emplace_back(kind, counters[static_cast<std::size_t>(kind)]);
    return out;
}

template <class Unit>
std::vector<NCharBreakPos> countUnitBreaks(const Unit* data, std::uint32_t offset, std::uint32_t count) {
    if (data == nullptr || count == 0) return {};
    counters_type c{};
    // The end is computed in size_t so that offset + count cannot wrap at 32 bits.
    const std::size_t end = std::size_t{offset} + count;
    for (std::size_t i = offset; i < end; ++i) {
        switch (data[i]) {
        case 0x000A: ++c[NCharBreakPos::kindLf]; break;
        case 0x000B: ++c[NCharBreakPos::kindVt]; break;
        case 0x000C: ++c[NCharBreakPos::kindFf]; break;
        // CR looks ahead without skipping, so the units 0D 0A count one CR LF here and then one LF
        // on the next unit.
        case 0x000D: ++c[i + 1 < end && data[i + 1] == 0x000A ? NCharBreakPos::kindCrLf : NCharBreakPos::kindCr]; break;
        case 0x0085: ++c[NCharBreakPos::kindNel]; break;
        case 0x2028: ++c[NCharBreakPos::kindLs]; break;
        case 0x2029: ++c[NCharBreakPos::kindPs]; break;
        default: break;
        }
    }
    return records(c, {1, 2, 3, 4, 5, 6, 7, 8});
}

}  // namespace

std::vector<NCharBreakPos> countLineBreaks(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count) {
    if (data == nullptr || count == 0) return {};
    counters_type c{};
    const std::size_t end = std::size_t{offset} + count;
    for (std::size_t i = offset; i < end; ++i) {
        if (data[i] == 0x0A) {
            ++c[NCharBreakPos::kindLf];
        } else if (data[i] == 0x0D) {
            if (i + 1 < end && data[i + 1] == 0x0A) {
                ++c[NCharBreakPos::kindCrLf];
                // Skipping the LF keeps a CR LF from also counting as an LF: 41 0D 0A 42 0D gives
                // LF 0, CR 1 and CR LF 1.
                ++i;
            } else {
                ++c[NCharBreakPos::kindCr];
            }
        }
    }
    return records(c, {NCharBreakPos::kindLf, NCharBreakPos::kindCr, NCharBreakPos::kindCrLf});
}

std::vector<NCharBreakPos> countLineBreaksUtf8(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count) {
    if (data == nullptr || count == 0) return {};
    counters_type c{};
    const std::size_t end = std::size_t{offset} + count;
    std::size_t i = offset;
    // step is 1 for ASCII and for octets that match no lead pattern (80-BF, FE, FF), and otherwise
    // the sequence length given by the lead; i may pass end, which only ends the loop.
    while (i < end) {
        const std::uint8_t b = data[i];
        std::size_t step = 1;
        if (b < 0x80) {
            if (b == 0x0A) ++c[NCharBreakPos::kindLf];
            if (b == 0x0B) ++c[NCharBreakPos::kindVt];
            if (b == 0x0C) ++c[NCharBreakPos::kindFf];
            if (b == 0x0D) {
                if (i + 1 < end && data[i + 1] == 0x0A) {
                    ++c[NCharBreakPos::kindCrLf];
                    step = 2;
                } else {
                    ++c[NCharBreakPos::kindCr];
                }
            }
        } else if ((b & 0xE0) == 0xC0) {
            // Only C2 85 counts as NEL; any other two-octet sequence is skipped unread, and a C2
            // in the last position is skipped without being counted.
            if (i + 1 < end && b == 0xC2 && data[i + 1] == 0x85) ++c[NCharBreakPos::kindNel];
            step = 2;
        } else if ((b & 0xF0) == 0xE0) {
            // All three octets must lie in the range, so with E2 80 as the last two octets nothing
            // is counted and the step carries i past end.
            if (i + 2 < end && b == 0xE2 && data[i + 1] == 0x80) {
                if (data[i + 2] == 0xA8) ++c[NCharBreakPos::kindLs];
                if (data[i + 2] == 0xA9) ++c[NCharBreakPos::kindPs];
            }
            step = 3;
        } else if ((b & 0xF8) == 0xF0) {
            step = 4;
        } else if ((b & 0xFC) == 0xF8) {
            step = 5;
        } else if ((b & 0xFE) == 0xFC) {
            step = 6;
        }
        i += step;
    }
    return records(c, {1, 2, 3, 4, 5, 6, 7, 8});
}

std::vector<NCharBreakPos> countLineBreaks(const std::uint16_t* data, std::uint32_t offset, std::uint32_t count) {
    return countUnitBreaks(data, offset, count);
}

std::vector<NCharBreakPos> countLineBreaks(const std::uint32_t* data, std::uint32_t offset, std::uint32_t count) {
    return countUnitBreaks(data, offset, count);
}

}  // namespace quorvel
