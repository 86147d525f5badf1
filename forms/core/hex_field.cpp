#include "forms/core/hex_field.h"

#include <algorithm>

#include "codec/text_codec.h"

namespace vantaro::hexfield {

namespace {

constexpr bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

constexpr char16_t recased(char16_t c, LetterCase letterCase) {
    if (letterCase == LetterCase::Lower) {
        if (c >= u'A' && c <= u'F') return static_cast<char16_t>(c + (u'a' - u'A'));
    } else {
        if (c >= u'a' && c <= u'f') return static_cast<char16_t>(c - (u'a' - u'A'));
    }
    return c;
}

// Characters that pass every key filter: backspace, delete, and the editing shortcuts
// select all, copy, paste, cut and undo, which arrive as control characters.
constexpr bool isEditingKey(char16_t c) {
    switch (c) {
    case 1: case 3: case 8: case 22: case 24: case 26: case 0x7F:
        return true;
    default:
        return false;
    }
}

}  // namespace

NormalizedField NormalizeHexField(std::u16string_view text, std::size_t caret, int minDigits,
                                  int maxDigits, LetterCase letterCase) {
    NormalizedField out;
    std::u16string& buf = out.text;
    buf.assign(text);
    std::size_t removed = 0;  // caret positions given up by the removals

    // Line breaks out, and every "0x" with them. Deleting the first "0x" again and again
    // until none is left ends in one text whatever the order of deletion (two occurrences
    // can never overlap), so a stack does it in one pass: a 'x' cancels the '0' on top. A
    // line break dropped before the stack sees the next character lets "0" LF "x" meet, as
    // removing all line breaks first does.
    std::size_t w = 0;
    for (std::size_t r = 0; r < buf.size(); ++r) {
        const char16_t c = buf[r];
        if (isLineBreak(c)) {
            if (c == u'\r' && r + 1 < buf.size() && buf[r + 1] == u'\n') ++r;
            removed += 1;
        } else if (c == u'x' && w > 0 && buf[w - 1] == u'0') {
            --w;
            removed += 2;
        } else {
            buf[w++] = c;
        }
    }
    const std::size_t afterLowerPrefixes = w;

    // Then every "0X" the same way, on what is left: a "0x" that this uncovers stays.
    w = 0;
    for (std::size_t r = 0; r < afterLowerPrefixes; ++r) {
        const char16_t c = buf[r];
        if (c == u'X' && w > 0 && buf[w - 1] == u'0') {
            --w;
            removed += 2;
        } else {
            buf[w++] = c;
        }
    }
    const std::size_t afterPrefixes = w;

    // Blanks and commas out; the length is judged on what is left, before the cut to
    // maxDigits, and only the characters that survive the cut are re-cased and judged.
    const std::size_t limit = maxDigits >= 0 ? static_cast<std::size_t>(maxDigits) : afterPrefixes;
    std::size_t length = 0;
    bool allDigits = true;
    w = 0;
    for (std::size_t r = 0; r < afterPrefixes; ++r) {
        const char16_t c = buf[r];
        if (IsBlankChar(c) || c == u',') {
            removed += 1;
            continue;
        }
        ++length;
        if (w >= limit) continue;
        if (IsHexChar(c)) {
            buf[w] = recased(c, letterCase);
        } else {
            buf[w] = c;
            allDigits = false;
            if (!out.invalidRuns.empty() && out.invalidRuns.back().start + out.invalidRuns.back().length == w) {
                ++out.invalidRuns.back().length;
            } else {
                out.invalidRuns.push_back({w, 1});
            }
        }
        ++w;
    }
    buf.resize(w);

    const bool lengthAcceptable = !(minDigits >= 0 && length < static_cast<std::size_t>(minDigits));
    out.valid = lengthAcceptable && allDigits;
    // Removals may lie after the caret (or a whole new text may lose characters before a
    // caret at its start): the caret then stops at the start of the text.
    out.caret = caret > removed ? std::min(caret - removed, buf.size()) : 0;
    return out;
}

bool IsValidHexField(std::u16string_view text, int minDigits, int maxDigits) {
    if (minDigits >= 0 && text.size() < static_cast<std::size_t>(minDigits)) return false;
    if (maxDigits >= 0 && text.size() > static_cast<std::size_t>(maxDigits)) return false;
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return IsHexChar(c) || IsBlankChar(c); });
}

bool GetFieldBytes(std::u16string_view text, quorvel::NOctetString& octets, bool padLeft) {
    if (!IsValidHexField(text, 0, -1)) return false;
    if (std::count_if(text.begin(), text.end(), IsHexChar) % 2 == 0) {
        return quorvel::hexToBytes(text, octets, true);
    }
    std::u16string padded;
    padded.reserve(text.size() + 1);
    if (padLeft) padded += u'0';
    padded += text;
    if (!padLeft) padded += u'0';
    return quorvel::hexToBytes(padded, octets, true);
}

FieldInsertion SetFieldBytes(const quorvel::NOctetString& octets, bool replaceAll,
                             LetterCase letterCase) {
    FieldInsertion insertion;
    quorvel::bytesToHex(octets, insertion.text, letterCase == LetterCase::Lower);
    insertion.selectAll = replaceAll;
    return insertion;
}

std::u16string RecaseHexField(std::u16string_view text, LetterCase letterCase) {
    std::u16string out(text);
    for (char16_t& c : out) c = recased(c, letterCase);
    return out;
}

void DataFieldKeyPress(char16_t& key) {
    if (IsBlankChar(key) && !isEditingKey(key)) key = 0;
}

void RsaSignSaltLenKeyPress(char16_t& key) {
    if (!IsDecimalChar(key) && !isEditingKey(key)) key = 0;
}

}  // namespace vantaro::hexfield
