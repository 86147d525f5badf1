// The data fields' clean-up over any UTF-16 text, caret and digit bounds, checked against the
// rules worked step by step (each removal done one at a time), with the reading of a field as
// octets and the writing of octets back.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/core/hex_field.h"
#include "fuzz_check.h"
#include "fuzz_text.h"

namespace {

using namespace vantaro::hexfield;

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029'; }

// The clean-up as the rules state it, one removal at a time and again until nothing changes
// (quadratic, so for short texts). Every unit carries its caret position (a CR LF pair one):
// the caret ends after the kept characters that stood before it.
NormalizedField stepByStep(std::u16string_view input, std::size_t caret, int minDigits, int maxDigits,
                           LetterCase letterCase) {
    std::u16string text(input);
    std::vector<std::size_t> positions;
    for (std::size_t i = 0, at = 0; i < text.size(); ++i) {
        positions.push_back(at);
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ++at;
    }
    auto erase = [&](std::size_t i, std::size_t n) {
        text.erase(i, n);
        positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i),
                        positions.begin() + static_cast<std::ptrdiff_t>(i + n));
    };
    for (std::size_t before = text.size() + 1; text.size() != before;) {
        before = text.size();
        for (;;) {
            const auto it = std::find_if(text.begin(), text.end(), isLineBreak);
            if (it == text.end()) break;
            const bool pair = *it == u'\r' && it + 1 != text.end() && *(it + 1) == u'\n';
            erase(static_cast<std::size_t>(it - text.begin()), pair ? 2 : 1);
        }
        for (const char16_t* prefix : {u"0x", u"0X"}) {
            for (std::size_t i; (i = text.find(prefix)) != std::u16string::npos;) erase(i, 2);
        }
        for (std::size_t i = 0; i < text.size();) {
            if (IsBlankChar(text[i]) || text[i] == u',') {
                erase(i, 1);
            } else {
                ++i;
            }
        }
    }
    NormalizedField out;
    const bool lengthAcceptable = !(minDigits >= 0 && text.size() < static_cast<std::size_t>(minDigits));
    if (maxDigits >= 0 && text.size() > static_cast<std::size_t>(maxDigits)) text.resize(maxDigits);
    out.caret = static_cast<std::size_t>(
        std::count_if(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(text.size()),
                      [caret](std::size_t at) { return at < caret; }));
    bool allDigits = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t& c = text[i];
        if (IsHexChar(c)) {
            if (letterCase == LetterCase::Lower && c >= u'A' && c <= u'F') c += u'a' - u'A';
            if (letterCase == LetterCase::Upper && c >= u'a' && c <= u'f') c -= u'a' - u'A';
        } else {
            allDigits = false;
            if (i > 0 && !IsHexChar(text[i - 1])) {
                ++out.invalidRuns.back().length;
            } else {
                out.invalidRuns.push_back({i, 1});
            }
        }
    }
    out.text = text;
    out.valid = lengthAcceptable && allDigits;
    return out;
}

int digitValue(char16_t c) {
    if (c <= u'9') return c - u'0';
    if (c <= u'F') return c - u'A' + 10;
    return c - u'a' + 10;
}

bool sameField(const NormalizedField& a, const NormalizedField& b) {
    return a.text == b.text && a.caret == b.caret && a.invalidRuns == b.invalidRuns && a.valid == b.valid;
}

int consumeBound(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return -1;
    case 1: return INT_MIN;
    case 2: return INT_MAX;
    default: return in.ConsumeIntegralInRange<int>(-3, 80);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int minDigits = consumeBound(in);
    const int maxDigits = consumeBound(in);
    const LetterCase letterCase = in.ConsumeBool() ? LetterCase::Upper : LetterCase::Lower;
    const std::size_t caret = in.ConsumeBool() ? in.ConsumeIntegral<std::size_t>() : in.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::u16string text = fuzztext::ConsumeText(in, 8192);

    const NormalizedField field = NormalizeHexField(text, caret, minDigits, maxDigits, letterCase);

    // The rules worked one removal at a time give the same field.
    if (text.size() <= 512) FUZZ_CHECK(sameField(field, stepByStep(text, caret, minDigits, maxDigits, letterCase)));

    // The caret lies within the text; no line break, blank or comma is left; the cut holds.
    FUZZ_CHECK(field.caret <= field.text.size());
    FUZZ_CHECK(std::none_of(field.text.begin(), field.text.end(),
                            [](char16_t c) { return isLineBreak(c) || IsBlankChar(c) || c == u','; }));
    if (maxDigits >= 0) FUZZ_CHECK(field.text.size() <= static_cast<std::size_t>(maxDigits));

    // The invalid runs are the maximal runs of non-digits, in order; the digits are in the case.
    std::size_t next = 0;
    for (const CharRun& run : field.invalidRuns) {
        FUZZ_CHECK(run.length > 0 && run.start >= next && run.start + run.length <= field.text.size());
        FUZZ_CHECK(run.start == 0 || run.start > next);
        for (std::size_t i = next; i < run.start; ++i) FUZZ_CHECK(IsHexChar(field.text[i]));
        for (std::size_t i = run.start; i < run.start + run.length; ++i) FUZZ_CHECK(!IsHexChar(field.text[i]));
        next = run.start + run.length;
    }
    for (std::size_t i = next; i < field.text.size(); ++i) FUZZ_CHECK(IsHexChar(field.text[i]));
    for (char16_t c : field.text) {
        FUZZ_CHECK(!(letterCase == LetterCase::Lower && c >= u'A' && c <= u'F'));
        FUZZ_CHECK(!(letterCase == LetterCase::Upper && c >= u'a' && c <= u'f'));
    }
    if (field.valid) FUZZ_CHECK(field.invalidRuns.empty());

    // Normalising the result again changes nothing: no removal is left for the next clean-up.
    const NormalizedField again = NormalizeHexField(field.text, field.caret, minDigits, maxDigits, letterCase);
    FUZZ_CHECK(again.text == field.text && again.caret == field.caret && again.invalidRuns == field.invalidRuns);

    // In place, on the span found beforehand: the same field, the text before the span and from
    // its end on kept.
    std::u16string buffer = text;
    const CleanUpSpan span = FindHexFieldCleanUp(text.data(), text.size(), maxDigits, letterCase);
    FUZZ_CHECK(span.from <= span.to && span.to <= text.size());
    const NormalizedInPlace inPlace =
        NormalizeHexFieldInPlace(buffer.data(), buffer.size(), caret, minDigits, maxDigits, letterCase, span);
    buffer.resize(inPlace.length);
    FUZZ_CHECK(buffer == field.text && inPlace.caret == field.caret);
    FUZZ_CHECK(buffer.compare(0, span.from, text, 0, span.from) == 0);
    FUZZ_CHECK(buffer.size() >= text.size() - span.to &&
               buffer.compare(buffer.size() - (text.size() - span.to), std::u16string::npos, text, span.to) == 0);

    // Without invalid runs the text holds only digits, and reading its octets and writing them
    // back gives the same digits (an odd count completed on the side asked for).
    if (field.invalidRuns.empty()) {
        for (bool padLeft : {false, true}) {
            quorvel::NOctetString octets{0x5A};
            FUZZ_CHECK(GetFieldBytes(field.text, octets, padLeft));
            FUZZ_CHECK(octets.size() == (field.text.size() + 1) / 2);
            std::u16string expect = field.text;
            if (expect.size() % 2 != 0) expect.insert(padLeft ? expect.begin() : expect.end(), u'0');
            FUZZ_CHECK(SetFieldBytes(octets, true, letterCase).text == expect);
            FUZZ_CHECK(SetFieldBytes(octets, false, letterCase).selectAll == false);
        }
    }

    // Reading the raw text: digits and the six skipped blanks only, else false and the octets
    // untouched.
    for (bool padLeft : {false, true}) {
        bool readable = true;
        std::u16string digits;
        for (char16_t c : text) {
            if (IsHexChar(c)) {
                digits.push_back(c);
            } else if (!(c == u' ' || (c >= u'\t' && c <= u'\r'))) {
                readable = false;
            }
        }
        if (digits.size() % 2 != 0) digits.insert(padLeft ? digits.begin() : digits.end(), u'0');
        quorvel::NOctetString octets{0xA5, 0x5A};
        const bool read = GetFieldBytes(text, octets, padLeft);
        FUZZ_CHECK(read == readable);
        if (!read) {
            FUZZ_CHECK((octets == quorvel::NOctetString{0xA5, 0x5A}));
        } else {
            FUZZ_CHECK(octets.size() == digits.size() / 2);
            for (std::size_t i = 0; i < octets.size(); ++i)
                FUZZ_CHECK(octets[i] == (digitValue(digits[2 * i]) << 4 | digitValue(digits[2 * i + 1])));
        }
    }

    // Re-casing touches the hexadecimal letters only.
    const std::u16string recased = RecaseHexField(text, letterCase);
    FUZZ_CHECK(recased.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHexChar(text[i])) {
            FUZZ_CHECK(digitValue(recased[i]) == digitValue(text[i]));
        } else {
            FUZZ_CHECK(recased[i] == text[i]);
        }
    }
    return 0;
}
