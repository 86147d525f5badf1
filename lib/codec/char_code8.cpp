#include "codec/char_code8.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>

#include "codec/char_code_wide.h"

namespace quorvel {

namespace {

using table_type = std::vector<NCharCodeDef::char_type>;

// The length the 8-bit raters examine: without one final FF, then without trailing 00s.
std::size_t examinedLength(const NOctetString& octets) noexcept {
    std::size_t n = octets.size();
    if (n >= 1 && octets[n - 1] == 0xFF) --n;
    while (n >= 1 && octets[n - 1] == 0x00) --n;
    return n;
}

NCharCodeRankItem scored(NCharCodeDef::char_code_type code, std::int32_t score, std::int32_t bom = 0) {
    return NCharCodeRankItem(code, score, bom, NCharCodeDef::byteOrderNone);
}

// 4 or 5 from the line breaks of all the octets, the trimmed ones included.
std::int32_t octetBreakScore(const NOctetString& octets) {
    return NCharCodeBase::lineBreakScore(countLineBreaks(octets.data(), 0, static_cast<std::uint32_t>(octets.size())));
}

// The three-octet designations that ESC may start (ESC $ @, ESC $ B, ESC ( B, ESC ( J,
// ESC $ J, ESC ( I); longer ones such as ESC $ ( D are not accepted.
bool isAcceptedEscape(std::uint8_t first, std::uint8_t second) noexcept {
    static constexpr std::uint8_t pairs[][2] = {{0x24, 0x40}, {0x24, 0x42}, {0x28, 0x42},
                                                {0x28, 0x4A}, {0x24, 0x4A}, {0x28, 0x49}};
    return std::any_of(std::begin(pairs), std::end(pairs),
                       [&](const std::uint8_t(&p)[2]) { return p[0] == first && p[1] == second; });
}

// ASCII, ISO-2022-JP and EUC: one table lookup per octet, with no shift state. Where the table
// marks ESC as an escape, it must be followed by one of the accepted designations, which are
// then stepped over.
NCharCodeRankItem rateByTable(const NOctetString& octets, NCharCodeDef::char_code_type code, const table_type& table) {
    const std::size_t n = examinedLength(octets);
    if (n == 0) return scored(code, 0);
    bool control = false;
    for (std::size_t i = 0; i < n; ++i) {
        switch (table[octets[i]]) {
        case NCharCodeDef::charInvalid: return scored(code, 0);
        case NCharCodeDef::charControl: control = true; break;
        case NCharCodeDef::charEscape:
            if (i + 2 < n && isAcceptedEscape(octets[i + 1], octets[i + 2])) {
                i += 2;
            } else {
                control = true;
            }
            break;
        default: break;
        }
    }
    return scored(code, control ? 2 : octetBreakScore(octets));
}

// Reads the octets as units of Unit (2 or 4 octets) in both byte orders and rates each with
// the unit detector; trailing octets that are all 00 or FF are dropped, any others mean the
// text was cut off.
template <class Detector, class Unit>
NCharCodeRankItem rateWide(const NOctetString& octets, NCharCodeDef::char_code_type code,
                           NCharCodeRankItem (Detector::*rate)() const) {
    constexpr std::size_t w = sizeof(Unit);
    std::size_t n = octets.size();
    const bool cutOff = std::any_of(octets.begin() + static_cast<std::ptrdiff_t>(n - n % w), octets.end(),
                                    [](std::uint8_t b) { return b != 0x00 && b != 0xFF; });
    n -= n % w;
    if (n == 0) return scored(code, cutOff ? 1 : 0);

    std::vector<Unit> units(n / w);
    const auto rateIn = [&](NCharCodeDef::byte_order_type order) {
        for (std::size_t k = 0; k < units.size(); ++k) {
            Unit u = 0;
            for (std::size_t j = 0; j < w; ++j) {
                const std::size_t at = order == NCharCodeDef::byteOrderBig ? j : w - 1 - j;
                u = static_cast<Unit>((u << 8) | octets[w * k + at]);
            }
            units[k] = u;
        }
        const Detector detector(units.data(), 0, static_cast<std::uint32_t>(units.size()));
        NCharCodeRankItem item = (detector.*rate)();
        item.setByteOrder(order);
        return item;
    };
    const NCharCodeRankItem big = rateIn(NCharCodeDef::byteOrderBig);
    const NCharCodeRankItem little = rateIn(NCharCodeDef::byteOrderLittle);
    NCharCodeRankItem chosen = big.score() >= little.score() ? big : little;
    if (cutOff && chosen.score() > 1) chosen.setScore(1);
    return chosen;
}

}  // namespace

NCharCode8::NCharCode8(const std::uint8_t* data, std::uint32_t offset, std::uint32_t count)
    : octets_(copyRange(data, offset, count)) {
    invalidate();
}

bool NCharCode8::analyze(std::vector<NCharCodeRankItem>& list) {
    list = {rateAscii(), rateUtf8(), rateIso2022Jp(), rateEuc(), rateShiftJis(), rateUtf16(), rateUtf32()};
    // The seven codes differ, so the order is total.
    std::sort(list.begin(), list.end(), std::greater<NCharCodeRankItem>());
    list.erase(std::find_if(list.begin(), list.end(), [](const NCharCodeRankItem& c) { return c.score() == 0; }),
               list.end());
    return true;
}

NCharCodeRankItem NCharCode8::rateAscii() const { return rateByTable(octets_, codeAscii, asciiCharTypes()); }

// Checks the structure only: overlong forms, values above U+10FFFF and encoded surrogates
// pass, and so do the old five- and six-octet forms.
NCharCodeRankItem NCharCode8::rateUtf8() const {
    const std::size_t n = examinedLength(octets_);
    if (n == 0) return scored(codeUtf8, 0);
    const std::int32_t bom = n >= 3 && octets_[0] == 0xEF && octets_[1] == 0xBB && octets_[2] == 0xBF ? 1 : 0;
    const table_type& table = asciiCharTypes();
    bool control = false;
    std::size_t i = bom ? 3 : 0;
    while (i < n) {
        const std::uint8_t b = octets_[i];
        if (b < 0x80) {
            const char_type cls = table[b];
            if (cls == charInvalid) return scored(codeUtf8, 0);
            if (cls == charControl) control = true;
            ++i;
            continue;
        }
        std::size_t t = 0;  // continuation octets after the lead
        if ((b & 0xE0) == 0xC0) t = 1;
        else if ((b & 0xF0) == 0xE0) t = 2;
        else if ((b & 0xF8) == 0xF0) t = 3;
        else if ((b & 0xFC) == 0xF8) t = 4;
        else if ((b & 0xFE) == 0xFC) t = 5;
        else return scored(codeUtf8, 0);
        const bool cutOff = i + t >= n;
        const std::size_t last = cutOff ? n - 1 : i + t;
        for (std::size_t j = i + 1; j <= last; ++j)
            if ((octets_[j] & 0xC0) != 0x80) return scored(codeUtf8, 0);
        if (cutOff) return scored(codeUtf8, 1, bom);
        i += t + 1;
    }
    if (control) return scored(codeUtf8, 2, bom);
    return scored(codeUtf8,
                  lineBreakScore(countLineBreaksUtf8(octets_.data(), 0, static_cast<std::uint32_t>(octets_.size()))),
                  bom);
}

NCharCodeRankItem NCharCode8::rateIso2022Jp() const { return rateByTable(octets_, codeIso2022Jp, jisCharTypes()); }

NCharCodeRankItem NCharCode8::rateEuc() const { return rateByTable(octets_, codeEuc, eucCharTypes()); }

NCharCodeRankItem NCharCode8::rateShiftJis() const {
    const std::size_t n = examinedLength(octets_);
    if (n == 0) return scored(codeShiftJis, 0);
    const table_type& lead = sjisLeadCharTypes();
    const table_type& trail = sjisTrailCharTypes();
    bool control = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char_type cls = lead[octets_[i]];
        if (cls == charInvalid) return scored(codeShiftJis, 0);
        if (cls == charControl) control = true;
        if (cls == charLead) {
            if (i == n - 1) return scored(codeShiftJis, 1);
            const char_type second = trail[octets_[++i]];
            if (second == charInvalid) return scored(codeShiftJis, 0);
            if (second == charControl) control = true;
        }
    }
    return scored(codeShiftJis, control ? 2 : octetBreakScore(octets_));
}

NCharCodeRankItem NCharCode8::rateUtf16() const {
    return rateWide<NCharCode16, std::uint16_t>(octets_, codeUtf16, &NCharCode16::rateUtf16);
}

NCharCodeRankItem NCharCode8::rateUtf32() const {
    return rateWide<NCharCode32, std::uint32_t>(octets_, codeUtf32, &NCharCode32::rateUtf32);
}

}  // namespace quorvel
