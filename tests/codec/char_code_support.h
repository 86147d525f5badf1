#pragma once
// Test helpers for the encoding detector: hexadecimal test input and readable candidate lists.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "codec/char_code.h"

namespace quorvel::testing {

// "41 0D 0A" -> {0x41, 0x0D, 0x0A}; also "FEFF 0041" for code units.
template <class T = std::uint8_t>
std::vector<T> parseHex(const std::string& text) {
    std::istringstream in(text);
    std::vector<T> out;
    unsigned long value = 0;
    while (in >> std::hex >> value) out.push_back(static_cast<T>(value));
    return out;
}

inline const char* codeName(std::int32_t code) {
    static const char* const names[] = {"none",      "UTF-32",      "UTF-16", "Shift_JIS",
                                        "EUC",       "ISO-2022-JP", "UTF-8",  "ASCII"};
    return code >= 0 && code <= 7 ? names[code] : "?";
}

// "5 LE BOM": the score, the byte order when there is one, and a found byte-order mark.
inline std::string describeRating(const NCharCodeRankItem& item) {
    std::string s = std::to_string(item.score());
    if (item.byteOrder() == NCharCodeDef::byteOrderLittle) s += " LE";
    if (item.byteOrder() == NCharCodeDef::byteOrderBig) s += " BE";
    if (item.bom() != 0) s += " BOM";
    return s;
}

// "UTF-16 5 BE, ASCII 2": a candidate list as the detector ranked it.
inline std::string describe(const std::vector<NCharCodeRankItem>& list) {
    std::string s;
    for (const NCharCodeRankItem& item : list) {
        if (!s.empty()) s += ", ";
        s += std::string(codeName(item.code())) + " " + describeRating(item);
    }
    return s;
}

}  // namespace quorvel::testing
