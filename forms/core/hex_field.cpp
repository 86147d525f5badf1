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

// 'x' or 'X', the second character of a prefix.
struct PrefixX {
    bool operator()(char16_t c) const { return (c | 0x20) == u'x'; }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const {
        return _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(0x20)), _mm_set1_epi16(u'x'));
    }
#endif
};

// The characters the clean-up removes one by one.
constexpr bool isRemoved(char16_t c) { return IsBlankChar(c) || c == u',' || isLineBreak(c); }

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

}  // namespace

CleanUpSpan FindHexFieldCleanUp(const char16_t* s, std::size_t length, int maxDigits, LetterCase letterCase) {
    const Unsettled unsettled{letterCase};
    CleanUpSpan span;
    span.first = findFirst(s, 0, length, unsettled);
    span.last = findLastEnd(s, span.first, length, unsettled);
    span.from = span.first;
    span.to = span.last;
    if (span.first < span.last) {
        // A 'x' or 'X' takes the '0' before it, and the '0' before that with the next one:
        // the digits before the first unsettled character lose at most their last run of
        // '0's, and no more of them than there are such letters to take them.
        constexpr std::size_t few = 64;
        std::size_t zeros = 0;
        while (zeros < span.first && zeros < few && s[span.first - 1 - zeros] == u'0') ++zeros;
        if (zeros == few) {
            std::size_t letters = 0;
            for (std::size_t i = findFirst(s, span.first, span.last, PrefixX{}); i < span.last;
                 i = findFirst(s, i + 1, span.last, PrefixX{})) {
                ++letters;
            }
            while (zeros < span.first && zeros < letters && s[span.first - 1 - zeros] == u'0') ++zeros;
            zeros = std::min(zeros, letters);
        }
        span.from -= zeros;
    }
    // The cut keeps the first maxDigits characters: the lost ones lie at maxDigits or later.
    if (maxDigits >= 0 && length > static_cast<std::size_t>(maxDigits)) {
        span.from = std::min(span.from, static_cast<std::size_t>(maxDigits));
        span.to = length;
    }
    return span;
}

NormalizedInPlace NormalizeHexFieldInPlace(char16_t* s, std::size_t length, std::size_t caret, int minDigits,
                                           int maxDigits, LetterCase letterCase) {
    return NormalizeHexFieldInPlace(s, length, caret, minDigits, maxDigits, letterCase,
                                    FindHexFieldCleanUp(s, length, maxDigits, letterCase));
}

NormalizedInPlace NormalizeHexFieldInPlace(char16_t* s, std::size_t length, std::size_t caret, int minDigits,
                                           int maxDigits, LetterCase letterCase, const CleanUpSpan& span) {
    NormalizedInPlace out;
    const Unsettled unsettled{letterCase};
    std::size_t low = npos;  // the first position written differently
    // Only s[first, last) holds characters that the clean-up removes or rewrites: the digits
    // in the chosen case around it are read once, from both ends, and then left alone (but
    // for being moved down as a block, and the '0's right before `first` that a 'x' may take).
    //
    // One walk does every removal: the text written so far is a stack, and a 'x' or 'X'
    // cancels a '0' on top of it, so a prefix that a removal brings together (across a blank,
    // or around a prefix removed between its two characters) goes too.
    //
    // The caret is a unit index plus one for every CR LF pair before it (those count one
    // position); it lands after the kept characters before it: where the walk reaches it,
    // and one less for every '0' taken from before it afterwards.
    std::size_t caretAt = caret;
    std::size_t caretOut = caret <= span.first ? caret : npos;
    std::size_t r = span.first;
    std::size_t w = span.first;
    const std::size_t end = span.last;
    while (r < end) {
        const std::size_t next = findFirst(s, r, end, unsettled);
        if (caretOut == npos && caretAt <= next) caretOut = w + (caretAt - r);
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
        if (r >= end) break;
        const char16_t c = s[r++];
        if (isRemoved(c)) {
            if (c == u'\r' && r < length && s[r] == u'\n') {
                ++r;
                // The pair lies before the caret (past the text's end it stays at the end).
                if (caretOut == npos && caretAt < length) ++caretAt;
            }
            low = std::min(low, w);
        } else if (IsHexChar(c)) {
            low = std::min(low, w);
            s[w++] = recased(c, letterCase);
        } else if (PrefixX{}(c) && w > 0 && s[w - 1] == u'0') {
            --w;
            low = std::min(low, w);
            if (caretOut != npos) caretOut = std::min(caretOut, w);
        } else {
            if (!out.invalidRuns.empty() && out.invalidRuns.back().start + out.invalidRuns.back().length == w) {
                ++out.invalidRuns.back().length;
            } else {
                out.invalidRuns.push_back({w, 1});
            }
            s[w++] = c;
        }
    }
    if (caretOut == npos) caretOut = w + (std::min(caretAt, length) - r);
    if (w != r) {
        std::char_traits<char16_t>::move(s + w, s + r, length - r);
        low = std::min(low, w);
    }
    std::size_t n = w + (length - r);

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
    out.caret = std::min(caretOut, n);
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
