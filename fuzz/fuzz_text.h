#pragma once
// Text for the targets that read what a user types or pastes: UTF-16 built from the fuzzer's
// octets so that ASCII, which every rule looks at, is cheap to reach, while every other unit
// (line and paragraph separators, surrogates paired or not, anything up to 0xFFFF) stays
// reachable.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzztext {

// One unit per octet below 0xFB; 0xFB gives a surrogate (0xD800 + the next octet, lone or
// paired as the octets fall), 0xFC U+2028, 0xFD U+2029, 0xFE any unit from the next two octets,
// 0xFF a wide unit whose low octet is a digit or a blank (0x0130, 0x0120 ...).
inline char16_t ConsumeUnit(FuzzedDataProvider& in) {
    const std::uint8_t o = in.ConsumeIntegral<std::uint8_t>();
    switch (o) {
    case 0xFB: return static_cast<char16_t>(0xD800 + in.ConsumeIntegral<std::uint8_t>() * 8);
    case 0xFC: return u'\u2028';
    case 0xFD: return u'\u2029';
    case 0xFE: return static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());
    case 0xFF: return static_cast<char16_t>(0x0100 * (1 + in.ConsumeIntegralInRange<int>(0, 0xFE)) +
                                            (in.ConsumeBool() ? 0x20 : 0x30));
    default: return o;
    }
}

// Up to maxUnits units.
inline std::u16string ConsumeText(FuzzedDataProvider& in, std::size_t maxUnits) {
    std::u16string text;
    while (text.size() < maxUnits && in.remaining_bytes() > 0) text.push_back(ConsumeUnit(in));
    return text;
}

// A length-prefixed short text (a prefix, a delimiter).
inline std::u16string ConsumeShortText(FuzzedDataProvider& in, std::size_t maxUnits) {
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, maxUnits);
    std::u16string text;
    for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) text.push_back(ConsumeUnit(in));
    return text;
}

// A count as a user may type it: mostly small (0 and negatives included), sometimes any
// 32-bit value.
inline std::int32_t ConsumeCount(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-2, 70) : in.ConsumeIntegral<std::int32_t>();
}

inline bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Octets as hexadecimal text, in the given case.
template <class Octets>
std::u16string HexOf(const Octets& octets, bool lower) {
    const char16_t* digits = lower ? u"0123456789abcdef" : u"0123456789ABCDEF";
    std::u16string text;
    for (std::uint8_t o : octets) {
        text.push_back(digits[o >> 4]);
        text.push_back(digits[o & 15]);
    }
    return text;
}

// Well-formed UTF-8 as the Unicode standard defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
inline bool IsValidUtf8(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i++];
        if (lead < 0x80) continue;
        int trail;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (; trail > 0; --trail, ++i) {
            if (i == size || data[i] < low || data[i] > high) return false;
            low = 0x80;
            high = 0xBF;
        }
    }
    return true;
}

// True when no unit is a surrogate without its partner.
inline bool HasNoLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace fuzztext
