#include "codec/char_code_wide.h"

#include <cstddef>

namespace quorvel {

namespace {

// What distinguishes the UTF-16 rating from the UTF-32 one.
struct utf16_rules_type {
    using unit_type = std::uint16_t;
    static constexpr NCharCodeDef::char_code_type code = NCharCodeDef::codeUtf16;
    static const std::vector<NCharCodeDef::char_type>& table() noexcept { return utf16CharTypes(); }
    // A final unit that is dropped once before rating (a terminator some writers append).
    static bool isEnd(unit_type u) noexcept { return u == 0xFFFF; }
    static bool isInvalid(unit_type u) noexcept { return u == 0xFFFE || u == 0xFFFF; }
};

struct utf32_rules_type {
    using unit_type = std::uint32_t;
    static constexpr NCharCodeDef::char_code_type code = NCharCodeDef::codeUtf32;
    static const std::vector<NCharCodeDef::char_type>& table() noexcept { return utf32CharTypes(); }
    static bool isEnd(unit_type u) noexcept { return u == 0xFFFF || u == 0x10FFFF; }
    static bool isInvalid(unit_type u) noexcept { return u == 0xFFFE || u == 0xFFFF || u > 0x10FFFF; }
};

// Rates code units. Surrogates and noncharacters other than FFFE and FFFF pass; units from
// 100 up are never looked up in the table.
template <class Rules>
NCharCodeRankItem rateUnits(const std::vector<typename Rules::unit_type>& units) {
    std::size_t n = units.size();
    if (n >= 1 && Rules::isEnd(units[n - 1])) --n;
    while (n >= 1 && units[n - 1] == 0) --n;
    if (n == 0) return NCharCodeRankItem(Rules::code, 0, 0, 0);

    const std::int32_t bom = units[0] == 0xFEFF ? 1 : 0;
    const std::vector<NCharCodeDef::char_type>& table = Rules::table();
    std::size_t zeroLow = 0;
    bool control = false;
    for (std::size_t i = bom; i < n; ++i) {
        const auto u = units[i];
        // A zero low byte is rare in real text except in U+3000, the ideographic space; many
        // of them suggest the other byte order or a wider unit.
        if ((u & 0xFF) == 0 && u != 0x3000) ++zeroLow;
        if (u < 0x100) {
            if (table[u] == NCharCodeDef::charControl) control = true;
        } else if (Rules::isInvalid(u)) {
            return NCharCodeRankItem(Rules::code, 0, 0, 0);
        }
    }
    if (control) return NCharCodeRankItem(Rules::code, 2, bom, 0);
    // n counts the byte-order mark too.
    if (zeroLow >= 1 && n < 10 * zeroLow) return NCharCodeRankItem(Rules::code, 3, bom, 0);
    // The census takes in the trailing units dropped above as well.
    const auto census = countLineBreaks(units.data(), 0, static_cast<std::uint32_t>(units.size()));
    return NCharCodeRankItem(Rules::code, NCharCodeBase::lineBreakScore(census), bom, 0);
}

}  // namespace

NCharCode16::NCharCode16(const std::uint16_t* units, std::uint32_t offset, std::uint32_t count)
    : units_(copyRange(units, offset, count)) {
    invalidate();
}

NCharCodeRankItem NCharCode16::rateUtf16() const {
    return rateUnits<utf16_rules_type>(units_);
}

bool NCharCode16::analyze(std::vector<NCharCodeRankItem>& list) {
    list.clear();
    if (const NCharCodeRankItem item = rateUtf16(); item.score() > 0) list.push_back(item);
    return true;
}

NCharCode32::NCharCode32(const std::uint32_t* units, std::uint32_t offset, std::uint32_t count)
    : units_(copyRange(units, offset, count)) {
    invalidate();
}

NCharCodeRankItem NCharCode32::rateUtf32() const {
    return rateUnits<utf32_rules_type>(units_);
}

bool NCharCode32::analyze(std::vector<NCharCodeRankItem>& list) {
    list.clear();
    if (const NCharCodeRankItem item = rateUtf32(); item.score() > 0) list.push_back(item);
    return true;
}

}  // namespace quorvel
