#include "forms/core/hex_field.h"

#include <algorithm>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::size_t npos = std::u16string_view::npos;

// True for a hexadecimal digit already in the chosen case: the characters no step changes.
constexpr bool isSettled(char16_t c, LetterCase letterCase) {
    const char16_t a = letterCase == LetterCase::Lower ? u'a' : u'A';
    return static_cast<char16_t>(c - u'0') <= 9 || static_cast<char16_t>(c - a) <= 5;
}

// What a pass looks for: a character test, and the same test on eight units at once (all
// ones in the lanes that match).
struct Unsettled {
    LetterCase letterCase;
    bool operator()(char16_t c) const { return !isSettled(c, letterCase); }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const {
        // Zero lanes where c - '0' <= 9 or c - a <= 5 (unsigned): a saturating subtraction of
        // the bound leaves zero exactly for the values within it.
        const __m128i zero = _mm_setzero_si128();
        const __m128i a = _mm_set1_epi16(static_cast<short>(letterCase == LetterCase::Lower ? u'a' : u'A'));
        const __m128i d = _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(u'0')), _mm_set1_epi16(9));
        const __m128i l = _mm_subs_epu16(_mm_sub_epi16(v, a), _mm_set1_epi16(5));
        return _mm_xor_si128(_mm_or_si128(_mm_cmpeq_epi16(d, zero), _mm_cmpeq_epi16(l, zero)),
                             _mm_cmpeq_epi16(zero, zero));
    }
#endif
};

// Line breaks and 'x' (the first pass), or 'X' alone (the second).
struct LineBreakOrLowerX {
    bool operator()(char16_t c) const { return isLineBreak(c) || c == u'x'; }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const {
        const __m128i lf = _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\n'));
        const __m128i cr = _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\r'));
        // U+2028 and U+2029 differ in the lowest bit only.
        const __m128i separators = _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(1)), _mm_set1_epi16(0x2029));
        const __m128i x = _mm_cmpeq_epi16(v, _mm_set1_epi16(u'x'));
        return _mm_or_si128(_mm_or_si128(lf, cr), _mm_or_si128(separators, x));
    }
#endif
};
struct UpperX {
    bool operator()(char16_t c) const { return c == u'X'; }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const { return _mm_cmpeq_epi16(v, _mm_set1_epi16(u'X')); }
#endif
};

// The first position in [from, to) whose character the test matches, or `to`.
template <class Test>
std::size_t findFirst(const char16_t* s, std::size_t from, std::size_t to, Test test) {
    // Pasted text has short runs between blanks: a few characters are looked at one by one
    // before the blocks.
    std::size_t i = from;
    const std::size_t quick = std::min(to, from + 8);
    while (i < quick && !test(s[i])) ++i;
    if (i < quick || i == to) return i;
#if defined(__SSE2__)
    auto load = [s](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
    for (; i + 32 <= to; i += 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(test(load(i)), test(load(i + 8))),
                                         _mm_or_si128(test(load(i + 16)), test(load(i + 24))));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    for (; i + 8 <= to; i += 8) {
        const int mask = _mm_movemask_epi8(test(load(i)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    while (i < to && !test(s[i])) ++i;
    return i;
}

// The end of the last character in [from, to) that the test matches, or `from`.
template <class Test>
std::size_t findLastEnd(const char16_t* s, std::size_t from, std::size_t to, Test test) {
    std::size_t i = to;
#if defined(__SSE2__)
    auto load = [s](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
    while (i >= from + 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(test(load(i - 32)), test(load(i - 24))),
                                         _mm_or_si128(test(load(i - 16)), test(load(i - 8))));
        if (_mm_movemask_epi8(any) != 0) break;
        i -= 32;
    }
#endif
    while (i > from && !test(s[i - 1])) --i;
    return i;
}

// One pass over s[from, scanEnd): the characters the test does not match are moved down in
// blocks, every other one goes to `handle(c, r, w)`, which writes, drops or pops and returns
// the next read position. s[scanEnd, length) follows at the end, moved as a block. Returns the
// new length; `scanEnd` becomes where its old position lies now, `low` the lowest position
// written differently.
template <class Test, class Handle>
std::size_t runPass(char16_t* s, std::size_t from, std::size_t& scanEnd, std::size_t length, Test test,
                    std::size_t& low, Handle handle) {
    scanEnd = std::max(scanEnd, from);
    std::size_t r = from;
    std::size_t w = from;
    while (r < scanEnd) {
        const std::size_t next = findFirst(s, r, scanEnd, test);
        if (next > r) {
            if (w != r) {
                if (next - r <= 8) {
                    for (std::size_t k = r; k < next; ++k) s[w + (k - r)] = s[k];
                } else {
                    std::char_traits<char16_t>::move(s + w, s + r, next - r);
                }
            }
            w += next - r;
            r = next;
        }
        if (r >= scanEnd) break;
        r = handle(s[r], r, w);
    }
    if (w != r) {
        std::char_traits<char16_t>::move(s + w, s + r, length - r);
        low = std::min(low, w);
    }
    scanEnd = w;
    return w + (length - r);
}

}  // namespace

NormalizedInPlace NormalizeHexFieldInPlace(char16_t* s, std::size_t length, std::size_t caret, int minDigits,
                                           int maxDigits, LetterCase letterCase) {
    NormalizedInPlace out;
    std::size_t removed = 0;  // caret positions given up by the removals
    std::size_t low = npos;   // the first position written differently
    // Only s[start, end) holds characters that any step may change: digits in the chosen
    // case around it are read once, from both ends, and then left alone (but for being moved
    // down as a block, and a '0' right before `start` that a 'x' may take).
    const Unsettled unsettled{letterCase};
    const std::size_t start = findFirst(s, 0, length, unsettled);
    std::size_t end = findLastEnd(s, start, length, unsettled);

    // Line breaks out, and every "0x" with them. Deleting the first "0x" again and again
    // until none is left ends in one text whatever the order of deletion (two occurrences
    // can never overlap), so a stack does it in one pass: a 'x' cancels the '0' on top. A
    // line break dropped before the stack sees the next character lets "0" LF "x" meet, as
    // removing all line breaks first does.
    // A prefix's 'x' (or 'X') cancels the '0' on top of the stack; without one it stays.
    auto cancelOrKeep = [&](char16_t c, std::size_t& w) {
        if (w > 0 && s[w - 1] == u'0') {
            --w;
            removed += 2;
            low = std::min(low, w);
        } else {
            s[w++] = c;
        }
    };
    std::size_t n = runPass(s, start, end, length, LineBreakOrLowerX{}, low,
                            [&](char16_t c, std::size_t r, std::size_t& w) {
                                if (isLineBreak(c)) {
                                    if (c == u'\r' && r + 1 < length && s[r + 1] == u'\n') ++r;
                                    removed += 1;
                                    low = std::min(low, w);
                                } else {
                                    cancelOrKeep(c, w);
                                }
                                return r + 1;
                            });

    // Then every "0X" the same way, on what is left: a "0x" that this uncovers stays.
    std::size_t from = std::min(start, low);
    n = runPass(s, from, end, n, UpperX{}, low, [&](char16_t c, std::size_t r, std::size_t& w) {
        cancelOrKeep(c, w);
        return r + 1;
    });

    // Blanks and commas out, letters re-cased, every other character listed as invalid.
    from = std::min(from, low);
    n = runPass(s, from, end, n, unsettled, low, [&](char16_t c, std::size_t r, std::size_t& w) {
        if (IsBlankChar(c) || c == u',') {
            removed += 1;
            low = std::min(low, w);
        } else if (IsHexChar(c)) {
            low = std::min(low, w);
            s[w++] = recased(c, letterCase);
        } else {
            if (!out.invalidRuns.empty() && out.invalidRuns.back().start + out.invalidRuns.back().length == w) {
                ++out.invalidRuns.back().length;
            } else {
                out.invalidRuns.push_back({w, 1});
            }
            s[w++] = c;
        }
        return r + 1;
    });

    // The length is judged on what is left, before the cut to maxDigits; only what survives
    // the cut is judged as digits.
    const bool lengthAcceptable = !(minDigits >= 0 && n < static_cast<std::size_t>(minDigits));
    if (maxDigits >= 0 && n > static_cast<std::size_t>(maxDigits)) {
        n = static_cast<std::size_t>(maxDigits);
        low = std::min(low, n);
        while (!out.invalidRuns.empty() && out.invalidRuns.back().start >= n) out.invalidRuns.pop_back();
        if (!out.invalidRuns.empty()) {
            CharRun& last = out.invalidRuns.back();
            last.length = std::min(last.length, n - last.start);
        }
    }
    out.length = n;
    out.firstChange = low;
    out.valid = lengthAcceptable && out.invalidRuns.empty();
    // Removals may lie after the caret (or a whole new text may lose characters before a
    // caret at its start): the caret then stops at the start of the text.
    out.caret = caret > removed ? std::min(caret - removed, n) : 0;
    return out;
}

NormalizedField NormalizeHexField(std::u16string_view text, std::size_t caret, int minDigits,
                                  int maxDigits, LetterCase letterCase) {
    NormalizedField out;
    out.text.assign(text);
    NormalizedInPlace result =
        NormalizeHexFieldInPlace(out.text.data(), out.text.size(), caret, minDigits, maxDigits, letterCase);
    out.text.resize(result.length);
    out.caret = result.caret;
    out.invalidRuns = std::move(result.invalidRuns);
    out.valid = result.valid;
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
