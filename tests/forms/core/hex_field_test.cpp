/*
 * Tests the hex-field helpers. The class tests judge single UTF-16 units, and the clean-up tests
 * turn typed or pasted text into bare hex digits, moving the caret and marking runs of invalid
 * units. The in-place form works within a span found beforehand, and further tests cover the
 * validity check, reading and writing octets, re-casing and the key filters. The clean-up is
 * checked on worked cases, then against model, a literal step-by-step rewrite, on random texts
 * from fixed seeds, and on one large paste. show prints any unit outside printable ASCII as four
 * hex digits in angle brackets.
 */
#include "forms/core/hex_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;
using quorvel::NOctetString;
using namespace vantaro::hexfield;

// Printable ASCII passes as it is; every other unit, CR and LF included, becomes <XXXX>, so
// invisible or wide characters show up in a failure message.
std::string show(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Character classes: every unit judged whole, so a unit whose low byte is a digit or a blank
// is neither when its high byte is set.

TEST(HexFieldCharClasses, BoundariesAndWideUnits) {
    struct Case { char16_t c; bool hex, blank, decimal; };
    const Case cases[] = {
        {u'\0', false, true, false},   {u'\t', false, true, false},  {u'\n', false, true, false},
        {u'\r', false, true, false},   {u' ', false, true, false},   {u'!', false, false, false},
        {u'/', false, false, false},   {u'0', true, false, true},    {u'9', true, false, true},
        {u':', false, false, false},   {u'@', false, false, false},  {u'A', true, false, false},
        {u'F', true, false, false},    {u'G', false, false, false},  {u'`', false, false, false},
        {u'a', true, false, false},    {u'f', true, false, false},   {u'g', false, false, false},
        {u'x', false, false, false},   {u',', false, false, false},  {u'~', false, false, false},
        {0x7F, false, true, false},    {0x80, false, false, false},  {0xA0, false, false, false},
        {0x0120, false, false, false}, {0x0130, false, false, false}, {0x0141, false, false, false},
        {0x0161, false, false, false}, {0x017F, false, false, false}, {0x0660, false, false, false},
        {0x3000, false, false, false}, {0x30A2, false, false, false}, {0xFF10, false, false, false},
        {0xFF21, false, false, false}, {0xFF41, false, false, false}, {0xD83D, false, false, false},
        {0xFFFF, false, false, false},
    };
    // 0x7F is a blank but 0x80 and 0xA0 are not, and only 0 to 9 count as decimal; the rows above
    // 0xFF have a low byte that is a digit, a letter or a space.
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<unsigned>(k.c));
        EXPECT_EQ(IsHexChar(k.c), k.hex);
        EXPECT_EQ(IsBlankChar(k.c), k.blank);
        EXPECT_EQ(IsDecimalChar(k.c), k.decimal);
    }
}

// ---------------------------------------------------------------------------------------------
// Normalisation: the worked cases.

struct NormCase {
    const char* what;
    std::u16string_view text;
    // The caret before the clean-up, counted in positions where a CR LF pair is one; values past
    // the end are allowed.
    std::size_t caret;
    // A negative bound means no bound.
    int minDigits, maxDigits;
    LetterCase letterCase;
    std::u16string_view expectText;
    std::size_t expectCaret;
    // Runs of units that are no hex digit, as start and length in the cleaned text; the list is
    // empty when every unit is a digit.
    std::vector<CharRun> expectRuns;
    // True when only digits remain and the length, judged before the cut, lies within the bounds.
    bool expectValid;
};

// Short names keep each table row on few lines.
constexpr LetterCase lo = LetterCase::Lower;
constexpr LetterCase up = LetterCase::Upper;

TEST(HexFieldNormalize, WorkedCases) {
    // First row worked: "0x01, 0x02,\n0x03" is 16 units with the caret at the end; once the line
    // break, the three prefixes, the commas and the blanks are gone, 010203 is left and the caret
    // follows to 6.
    const NormCase cases[] = {
        {"pasted list with prefixes, commas and a line break", u"0x01, 0x02,\n0x03"sv, 16, 6, 6, lo,
         u"010203"sv, 6, {}, true},
        {"same list, more digits required", u"0x01, 0x02,\n0x03"sv, 16, 8, -1, lo, u"010203"sv, 6, {}, false},
        {"mixed case to lower", u"AbCdEf"sv, 6, 0, -1, lo, u"abcdef"sv, 6, {}, true},
        {"mixed case to upper", u"AbCdEf"sv, 6, 0, -1, up, u"ABCDEF"sv, 6, {}, true},
        {"non-digits never re-cased", u"Gg1xE"sv, 5, 0, -1, up, u"Gg1xE"sv, 5, {{0, 2}, {3, 1}}, false},
        {"invalid letter stays, coloured", u"12g4"sv, 4, 0, -1, lo, u"12g4"sv, 4, {{2, 1}}, false},
        {"katakana letter", u"12\u30A24"sv, 4, 0, -1, lo, u"12\u30A24"sv, 4, {{2, 1}}, false},
        {"full-width digits", u"\uFF11\uFF12"sv, 2, 0, -1, lo, u"\uFF11\uFF12"sv, 2, {{0, 2}}, false},
        {"no-break space is no blank", u"ab\u00A0cd"sv, 5, 0, -1, lo, u"ab\u00A0cd"sv, 5, {{2, 1}}, false},
        {"surrogate pair is two invalid units", u"1\U0001F600"sv, 3, 0, -1, lo, u"1\U0001F600"sv, 3,
         {{1, 2}}, false},
        {"separate runs", u"g1hh2"sv, 5, 0, -1, lo, u"g1hh2"sv, 5, {{0, 1}, {2, 2}}, false},
        {"cut to maxDigits, still valid", u"0123456789"sv, 10, 0, 4, lo, u"0123"sv, 4, {}, true},
        {"cut drops an invalid tail", u"12345g"sv, 6, 0, 5, lo, u"12345"sv, 5, {}, true},
        {"cut keeps the caret before it", u"0123456789"sv, 3, 0, 4, lo, u"0123"sv, 3, {}, true},
        {"too short stays, invalid", u"abc"sv, 3, 4, -1, lo, u"abc"sv, 3, {}, false},
        {"blanks do not count to the length", u"ab cd"sv, 5, 4, 4, lo, u"abcd"sv, 4, {}, true},
        {"exact bound", u"abcd"sv, 4, 4, 4, up, u"ABCD"sv, 4, {}, true},
        {"length judged before the cut", u"abc"sv, 3, 3, 2, lo, u"ab"sv, 2, {}, true},
        {"negative bounds are no bounds", u"abc"sv, 3, -5, -2, lo, u"abc"sv, 3, {}, true},
        {"empty, no minimum", u""sv, 0, 0, -1, lo, u""sv, 0, {}, true},
        {"empty, one digit required", u""sv, 0, 1, -1, lo, u""sv, 0, {}, false},
        {"prefix split by a line break", u"0\nx12"sv, 5, 0, -1, lo, u"12"sv, 2, {}, true},
        // Whatever a removal brings together goes too: nothing is left for the next clean-up.
        {"prefix split by a blank", u"0 x12"sv, 5, 0, -1, lo, u"12"sv, 2, {}, true},
        {"prefix split by a comma", u"0,X12"sv, 5, 0, -1, lo, u"12"sv, 2, {}, true},
        {"nested prefixes", u"00xx"sv, 4, 0, -1, lo, u""sv, 0, {}, true},
        {"upper-case prefix", u"0X1f"sv, 4, 0, -1, up, u"1F"sv, 2, {}, true},
        {"0X removal brings a 0x together", u"00Xx"sv, 4, 0, -1, lo, u""sv, 0, {}, true},
        {"0x removal brings a 0X together", u"0X0x"sv, 4, 0, -1, lo, u""sv, 0, {}, true},
        {"prefix and blank removals bring a prefix together", u"aabbcc0 0xxdd"sv, 13, 0, -1, lo,
         u"aabbccdd"sv, 8, {}, true},
        {"a lone x stays", u"1x0"sv, 3, 0, -1, lo, u"1x0"sv, 3, {{1, 1}}, false},
        {"CR LF is one line break, one caret position", u"ab\r\ncd"sv, 5, 0, -1, lo, u"abcd"sv, 4, {}, true},
        {"CR, paragraph and line separators", u"ab\rcd\u2029ef\u2028"sv, 9, 0, -1, lo, u"abcdef"sv, 6, {},
         true},
        {"control characters, DEL and NUL are blanks", u"a\u0001b\u007f\0c\td"sv, 8, 0, -1, lo, u"abcd"sv, 4,
         {}, true},
        {"commas", u"ab,,cd,"sv, 7, 0, -1, lo, u"abcd"sv, 4, {}, true},
        // The caret stays after the kept characters that stood before it.
        {"removals after the caret leave it", u"ab, cd"sv, 2, 0, -1, lo, u"abcd"sv, 2, {}, true},
        {"typed prefix in the middle", u"12 0x34"sv, 5, 0, -1, lo, u"1234"sv, 2, {}, true},
        {"a 0 typed before a lone x goes with it", u"120x5"sv, 3, 0, -1, lo, u"125"sv, 2, {}, true},
        {"caret between a 0 and its x", u"ab0xcd"sv, 3, 0, -1, lo, u"abcd"sv, 2, {}, true},
        {"caret after a prefix that comes together after it", u"12g0 x"sv, 3, 0, -1, lo, u"12g"sv, 3,
         {{2, 1}}, false},
        {"the 0s before the first change", u"1000xxx"sv, 7, 0, -1, lo, u"1"sv, 1, {}, true},
        {"caret never before the start", u"0x0x0x"sv, 0, 0, -1, lo, u""sv, 0, {}, true},
        {"caret never past the end", u"abcd"sv, 100, 0, -1, lo, u"abcd"sv, 4, {}, true},
        {"caret far past the end, CR LF before it", u"a\r\nb"sv, SIZE_MAX, 0, -1, lo, u"ab"sv, 2, {}, true},
    };
    for (const NormCase& k : cases) {
        SCOPED_TRACE(k.what);
        // A chain of joins: in "1000xxx", removing 0x leaves 100xx, then 10x, then 1, so the caret
        // from the end lands after the one digit left.
        const NormalizedField got = NormalizeHexField(k.text, k.caret, k.minDigits, k.maxDigits, k.letterCase);
        EXPECT_EQ(show(got.text), show(k.expectText));
        EXPECT_EQ(got.caret, k.expectCaret);
        EXPECT_EQ(got.invalidRuns, k.expectRuns);
        EXPECT_EQ(got.valid, k.expectValid);
    }
}

// ---------------------------------------------------------------------------------------------
// Normalisation against a literal model of the clean-up: delete the first line break, then the
// first "0x", then the first "0X", each until none is left; then walk out blanks and commas;
// all of this again until it changes nothing; judge, cut, re-case, colour. Every character
// carries its caret position (a CR LF pair one), so the caret ends after the kept characters
// that stood before it. Quadratic, so small texts.

bool modelLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

// Applies the clean-up rules literally to a vector of units tagged with caret positions and builds
// the NormalizedField the real clean-up must give; each removal erases from the vector, so it
// suits only short texts.
NormalizedField model(std::u16string_view input, long caret, int minDigits, int maxDigits, LetterCase letterCase) {
    struct Unit {
        char16_t c;
        long position;
    };
    std::vector<Unit> text;
    long position = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        text.push_back({input[i], position});
        // The CR of a CR LF pair does not advance the position, so both units share one caret
        // position.
        if (!(input[i] == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n')) ++position;
    }
    // Returns the index of the first unit that passes test, or text.size() when none does, which
    // ends each erase loop below.
    auto find = [&](auto test) {
        std::size_t i = 0;
        while (i < text.size() && !test(i)) ++i;
        return i;
    };
    // Passes repeat until one leaves the size unchanged, because every removal can join units into
    // a new prefix; "0 x12" becomes "0x12" once the blank goes.
    for (bool changed = true; changed;) {
        const std::size_t before = text.size();
        for (std::size_t i; (i = find([&](std::size_t k) { return modelLineBreak(text[k].c); })) < text.size();) {
            // A CR followed by LF is erased as one pair, matching its single caret position.
            const bool pair = text[i].c == u'\r' && i + 1 < text.size() && text[i + 1].c == u'\n';
            text.erase(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(i + (pair ? 2 : 1)));
        }
        // Every 0x goes before any 0X; the outer loop then catches a 0X that an 0x removal brought
        // together, and the reverse.
        for (char16_t x : {u'x', u'X'}) {
            auto prefix = [&](std::size_t k) { return k + 1 < text.size() && text[k].c == u'0' && text[k + 1].c == x; };
            for (std::size_t i; (i = find(prefix)) < text.size();) {
                text.erase(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(i + 2));
            }
        }
        // Unlike the other steps this is one forward sweep; IsBlankChar decides the blanks, NUL,
        // control characters and DEL among them.
        for (std::size_t i = 0; i < text.size();) {
            if (IsBlankChar(text[i].c) || text[i].c == u',') {
                text.erase(text.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        changed = text.size() != before;
    }
    // The length is judged on the cleaned text before the cut, so "abc" with minDigits 3 and
    // maxDigits 2 becomes a valid "ab".
    const bool lengthOk = !(minDigits >= 0 && static_cast<long>(text.size()) < minDigits);
    if (maxDigits >= 0 && static_cast<long>(text.size()) > maxDigits) text.resize(static_cast<std::size_t>(maxDigits));
    NormalizedField out;
    bool digits = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i].c;
        // Counts the kept units that stood before the caret; a caret past the end therefore lands
        // at the end, since every position lies below it.
        if (text[i].position < caret) ++out.caret;
        // Only A to F and a to f change case; every other unit keeps its own.
        if (IsHexChar(c)) {
            if (letterCase == LetterCase::Lower && c >= u'A' && c <= u'F') c = static_cast<char16_t>(c + 32);
            if (letterCase == LetterCase::Upper && c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - 32);
        } else {
            digits = false;
            // An invalid unit that directly follows the last run extends it, so "g1hh2" gives the
            // runs {0,1} and {2,2}.
            if (!out.invalidRuns.empty() && out.invalidRuns.back().start + out.invalidRuns.back().length == i) {
                ++out.invalidRuns.back().length;
            } else {
                out.invalidRuns.push_back({i, 1});
            }
        }
        out.text += c;
    }
    out.valid = lengthOk && digits;
    return out;
}

// The clean-up's result is its own clean-up: same text, caret, runs.
void ExpectFixedPoint(const NormalizedField& field, int minDigits, int maxDigits, LetterCase letterCase,
                      const std::string& what) {
    // valid is not compared: a cut can fall short of minDigits on the second pass, as "abc" with
    // bounds 3 and 2 gives a valid "ab" that fails the minimum of 3 on its own.
    const NormalizedField again = NormalizeHexField(field.text, field.caret, minDigits, maxDigits, letterCase);
    ASSERT_EQ(show(again.text), show(field.text)) << what;
    ASSERT_EQ(again.caret, field.caret) << what;
    ASSERT_EQ(again.invalidRuns, field.invalidRuns) << what;
}

TEST(HexFieldNormalize, MatchesTheStepByStepClean) {
    // Zeros and x letters appear more than once to make prefixes, and joins across blanks, commas
    // and line breaks, frequent; g, DEL, 0x2029, a tab and a katakana letter supply the other
    // classes.
    const char16_t alphabet[] = {u'0', u'0', u'0', u'x', u'x', u'X', u'X', u' ', u',', u'\n', u'\r',
                                 u'a', u'F', u'g', u'1', 0x7F, 0x2029, u'\t', 0x30A2};
    const int bounds[] = {-1, 0, 2, 3, 6};
    // A fixed seed makes a failing text repeat on every run.
    std::mt19937 rng(20240611);
    for (int iteration = 0; iteration < 30000; ++iteration) {
        std::u16string text(rng() % 25, u' ');
        for (char16_t& c : text) c = alphabet[rng() % std::size(alphabet)];
        std::size_t positions = text.size();  // each CR LF pair is one caret position
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == u'\r' && text[i + 1] == u'\n') --positions;
        }
        // The caret may lie one position past the end, so clamping is exercised too.
        const std::size_t caret = rng() % (positions + 2);
        const int minDigits = bounds[rng() % std::size(bounds)];
        const int maxDigits = bounds[rng() % std::size(bounds)];
        const LetterCase letterCase = rng() % 2 ? LetterCase::Upper : LetterCase::Lower;

        const NormalizedField want = model(text, static_cast<long>(caret), minDigits, maxDigits, letterCase);
        const NormalizedField got = NormalizeHexField(text, caret, minDigits, maxDigits, letterCase);
        ASSERT_EQ(show(got.text), show(want.text)) << show(text);
        ASSERT_EQ(got.caret, want.caret) << show(text) << " caret " << caret;
        ASSERT_EQ(got.invalidRuns, want.invalidRuns) << show(text);
        ASSERT_EQ(got.valid, want.valid) << show(text) << " " << minDigits << " " << maxDigits;
        ExpectFixedPoint(got, minDigits, maxDigits, letterCase, show(text));
    }
}

// Long runs of digits already in the chosen case with a few other characters among them, as
// a field is after an edit: the clean-up in place skips the settled runs in blocks, so the
// edits sit at every offset of those blocks; some texts have long runs of '0's for the 'x's to
// take. It matches the step-by-step clean; the text before the first change it reports is the
// text it was given (all of it when it reports none); and it keeps the text before the span
// found beforehand and the text from the span's end on.
TEST(HexFieldNormalize, InPlaceOnSettledRunsMatchesTheStepByStepClean) {
    const char16_t edits[] = {u'0', u'x', u'X', u' ', u',', u'\n', u'\r', u'a', u'F', u'g', 0x7F, 0x2029, 0x30A2};
    const int bounds[] = {-1, 0, 40, 97, 300};
    std::mt19937 rng(77);
    for (int iteration = 0; iteration < 4000; ++iteration) {
        const LetterCase letterCase = rng() % 2 ? LetterCase::Upper : LetterCase::Lower;
        // The settled digits are already in the case the clean-up will use, so a text without
        // edits needs no change.
        const char16_t* settled = letterCase == LetterCase::Lower ? u"0123456789abcdef" : u"0123456789ABCDEF";
        std::u16string text(rng() % 300, u'0');
        for (char16_t& c : text) c = settled[rng() % 16];
        // One text in four gets a stretch replaced by up to 149 zeros, with the removed and
        // inserted lengths drawn separately, giving long zero runs for a later x to pair with.
        if (rng() % 4 == 0 && !text.empty()) {
            const std::size_t at = rng() % text.size();
            text.replace(at, std::min<std::size_t>(rng() % 150, text.size() - at), rng() % 150, u'0');
        }
        // Zero to three single-unit edits land at random offsets.
        for (unsigned k = rng() % 4; k > 0 && !text.empty(); --k) {
            text[rng() % text.size()] = edits[rng() % std::size(edits)];
        }
        std::size_t positions = text.size();
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == u'\r' && text[i + 1] == u'\n') --positions;
        }
        const std::size_t caret = rng() % (positions + 1);
        const int minDigits = bounds[rng() % std::size(bounds)];
        const int maxDigits = bounds[rng() % std::size(bounds)];

        const NormalizedField want = model(text, static_cast<long>(caret), minDigits, maxDigits, letterCase);
        std::u16string buffer = text;
        // The span is found on the untouched text and the in-place call runs on a copy, so the
        // result can be compared with the input.
        const CleanUpSpan span = FindHexFieldCleanUp(text.data(), text.size(), maxDigits, letterCase);
        ASSERT_LE(span.from, span.to);
        ASSERT_LE(span.to, text.size());
        const NormalizedInPlace got =
            NormalizeHexFieldInPlace(buffer.data(), buffer.size(), caret, minDigits, maxDigits, letterCase, span);
        // The in-place call reports the new length; the buffer is cut to it before any comparison.
        buffer.resize(got.length);
        // Outside the span nothing may change: the head before span.from stays, and the tail from
        // span.to ends the result.
        ASSERT_EQ(show(buffer.substr(0, span.from)), show(text.substr(0, span.from))) << show(text);
        const std::size_t kept = text.size() - span.to;
        ASSERT_GE(buffer.size(), kept);
        ASSERT_EQ(show(buffer.substr(buffer.size() - kept)), show(text.substr(span.to))) << show(text);
        if (span.from == span.to) {
            ASSERT_EQ(got.firstChange, std::u16string::npos) << show(text);
        }
        ASSERT_EQ(show(buffer), show(want.text)) << show(text);
        ASSERT_EQ(got.caret, want.caret) << show(text);
        ASSERT_EQ(got.invalidRuns, want.invalidRuns) << show(text);
        ASSERT_EQ(got.valid, want.valid) << show(text);
        // firstChange is npos for an unchanged text; otherwise both texts agree up to it and
        // differ as a whole.
        if (got.firstChange == std::u16string::npos) {
            ASSERT_EQ(show(buffer), show(text));
        } else {
            ASSERT_LE(got.firstChange, std::min(buffer.size(), text.size()));
            ASSERT_EQ(show(buffer.substr(0, got.firstChange)), show(text.substr(0, got.firstChange))) << show(text);
            ASSERT_NE(show(buffer), show(text)) << "a change reported where there was none";
        }
    }
}

// A large paste: two octets a line, each written "0xHH, ", CR LF line ends, caret at its end.
TEST(HexFieldNormalize, LargePasteKeepsEveryDigit) {
    std::u16string text, digits;
    const char16_t hex[] = u"0123456789ABCDEF";
    std::mt19937 rng(5);
    for (int line = 0; line < 100000; ++line) {
        for (int k = 0; k < 2; ++k) {
            const unsigned v = rng() & 0xFF;
            text += u"0x";
            text += hex[v >> 4];
            text += hex[v & 15];
            text += u", ";
            // OR-ing 0x20 into a letter digit turns A to F into a to f, giving the lower-case
            // digits the clean-up must produce; digits 0 to 9 are ORed with 0 and stay.
            digits += static_cast<char16_t>(hex[v >> 4] | 0x20 * (v >> 4 >= 10));
            digits += static_cast<char16_t>(hex[v & 15] | 0x20 * ((v & 15) >= 10));
        }
        text += u"\r\n";
    }
    // Each line ends in CR LF, two units but one caret position, so subtracting one for each of
    // the 100000 lines puts the caret at the end.
    const std::size_t caret = text.size() - 100000;  // CR LF counted once
    const NormalizedField got = NormalizeHexField(text, caret, 1, -1, LetterCase::Lower);
    EXPECT_TRUE(got.text == digits);
    // The caret ends after all 400000 digits.
    EXPECT_EQ(got.caret, digits.size());
    EXPECT_TRUE(got.invalidRuns.empty());
    EXPECT_TRUE(got.valid);
}

// ---------------------------------------------------------------------------------------------

TEST(HexFieldValidity, Bounds) {
    struct Case { std::u16string_view text; int minDigits, maxDigits; bool valid; };
    const Case cases[] = {
        {u""sv, 0, -1, true},          {u""sv, 1, -1, false},        {u"ab"sv, 3, -1, false},
        {u"abc"sv, 3, 3, true},        {u"abcd"sv, -1, 3, false},    {u"abcd"sv, -1, -1, true},
        {u"ab cd\n"sv, 0, -1, true},   {u"ab cd\n"sv, 0, 5, false},  {u"\u007f\u0001"sv, 0, -1, true},
        {u"12g4"sv, 0, -1, false},     {u"\uFF11"sv, 0, -1, false},  {u"0x12"sv, 0, -1, false},
        {u"12,34"sv, 0, -1, false},
    };
    // IsValidHexField judges the text as it stands, without cleaning it: blanks, DEL and control
    // characters are skipped, but a prefix, a comma or a full-width digit makes it invalid, and
    // the six-unit "ab cd\n" fails a maximum of 5 though it holds four digits.
    for (const Case& k : cases) {
        EXPECT_EQ(IsValidHexField(k.text, k.minDigits, k.maxDigits), k.valid)
            << show(k.text) << " " << k.minDigits << " " << k.maxDigits;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(HexFieldBytes, ReadingPadsOddDigitCounts) {
    // The output starts preset, so a failed read can be seen to leave it as it was.
    const NOctetString untouched = {0x55, 0x66};
    struct Case { std::u16string_view text; bool padLeft; bool ok; NOctetString octets; };
    const Case cases[] = {
        {u"abc"sv, true, true, {0x0A, 0xBC}},     // a number keeps its value
        {u"abc"sv, false, true, {0xAB, 0xC0}},    // an octet string is completed at the end
        {u"AbCd"sv, false, true, {0xAB, 0xCD}},   // both letter cases
        {u"f"sv, true, true, {0x0F}},
        {u"f"sv, false, true, {0xF0}},
        {u""sv, true, true, {}},                  // empty: true and no octets
        {u""sv, false, true, {}},
        // Blanks the converter skips do not count towards the digits' parity.
        {u"ab cd"sv, true, true, {0xAB, 0xCD}},
        {u"ab c"sv, true, true, {0x0A, 0xBC}},
        {u"ab c\n"sv, false, true, {0xAB, 0xC0}},
        // Invalid text: false and the output as it was.
        {u"12g4"sv, true, false, untouched},
        {u"\uFF10\uFF10"sv, false, false, untouched},
        {u"0x12"sv, true, false, untouched},
        {u"12,34"sv, false, false, untouched},
        // A blank the converter does not skip passes the check but fails the conversion.
        {u"ab\u0001cd"sv, true, false, untouched},
        {u"ab\u007fc"sv, true, false, untouched},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(show(k.text) + (k.padLeft ? " padLeft" : " padRight"));
        NOctetString octets = untouched;
        // With padLeft an odd count gets a leading zero, so abc reads as 0A BC; without it a
        // trailing zero gives AB C0.
        EXPECT_EQ(GetFieldBytes(k.text, octets, k.padLeft), k.ok);
        EXPECT_EQ(octets, k.octets);
    }
}

TEST(HexFieldBytes, WritingTwoDigitsAnOctetInTheChosenCase) {
    const NOctetString octets = {0x0A, 0xBC, 0xFF, 0x00, 0x5D};
    // The second argument comes back as selectAll; each octet is written as two digits, so 0x0A
    // keeps its leading zero as 0a.
    FieldInsertion lower = SetFieldBytes(octets, true, LetterCase::Lower);
    EXPECT_TRUE(lower.text == u"0abcff005d");
    EXPECT_TRUE(lower.selectAll);
    FieldInsertion upper = SetFieldBytes(octets, false, LetterCase::Upper);
    EXPECT_TRUE(upper.text == u"0ABCFF005D");
    EXPECT_FALSE(upper.selectAll);
    // Writing nothing over the whole text empties the field.
    FieldInsertion none = SetFieldBytes({}, true, LetterCase::Lower);
    EXPECT_TRUE(none.text.empty());
    EXPECT_TRUE(none.selectAll);
}

TEST(HexFieldBytes, RoundTrip) {
    std::mt19937 rng(77);
    for (std::size_t size = 0; size < 64; ++size) {
        NOctetString octets(size);
        for (auto& b : octets) b = static_cast<std::uint8_t>(rng());
        for (LetterCase letterCase : {LetterCase::Lower, LetterCase::Upper}) {
            const std::u16string text = SetFieldBytes(octets, true, letterCase).text;
            // Every octet gives exactly two digits, so the digit count is even and the padding
            // choice cannot matter on the way back.
            ASSERT_EQ(text.size(), 2 * size);
            // The written text is already normal: normalising changes nothing.
            const NormalizedField normal = NormalizeHexField(text, text.size(), 0, -1, letterCase);
            EXPECT_TRUE(normal.text == text);
            EXPECT_TRUE(normal.valid);
            for (bool padLeft : {false, true}) {
                NOctetString back;
                ASSERT_TRUE(GetFieldBytes(text, back, padLeft));
                EXPECT_EQ(back, octets);
            }
        }
    }
}

TEST(HexFieldRecase, OnlyHexLettersChange) {
    // Only A to F and a to f change; G, g, x, X, katakana and full-width letters keep their form.
    EXPECT_TRUE(RecaseHexField(u"AbCdEfGg01xX\u30A2\uFF21", LetterCase::Lower) == u"abcdefGg01xX\u30A2\uFF21");
    EXPECT_TRUE(RecaseHexField(u"AbCdEfGg01xX\u30A2\uFF41", LetterCase::Upper) == u"ABCDEFGg01xX\u30A2\uFF41");
    EXPECT_TRUE(RecaseHexField(u"", LetterCase::Upper).empty());
    // Blanks and line breaks pass through, since re-casing does no clean-up.
    EXPECT_TRUE(RecaseHexField(u"a b\nc", LetterCase::Upper) == u"A B\nC");
}

// ---------------------------------------------------------------------------------------------
// Key filters. Backspace, Delete and the shortcut characters pass everywhere; the other blanks
// are dropped from data fields, and everything but decimal digits from the salt length.

TEST(HexFieldKeys, Filters) {
    struct Case { char16_t key; bool dataKeeps; bool saltKeeps; };
    const Case cases[] = {
        {u'0', true, true},     {u'9', true, true},     {u'a', true, false},    {u'F', true, false},
        {u'x', true, false},    {u'g', true, false},    {u',', true, false},    {u'-', true, false},
        {u'/', true, false},    {u':', true, false},    {0x30A2, true, false},  {0xFF11, true, false},
        {0x80, true, false},    {0xA0, true, false},
        {u' ', false, false},   {u'\t', false, false},  {u'\n', false, false},  {u'\r', false, false},
        {0x02, false, false},   {0x19, false, false},   {0x1B, false, false},   {0x1F, false, false},
        {8, true, true},        {0x7F, true, true},     // backspace, delete
        {1, true, true},        {3, true, true},        {22, true, true},       // select all, copy, paste
        {24, true, true},       {26, true, true},       // cut, undo
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<unsigned>(k.key));
        char16_t data = k.key;
        // A filter drops a key by setting it to 0 and otherwise leaves it as it was; the data
        // filter keeps punctuation, non-hex letters and non-ASCII units.
        DataFieldKeyPress(data);
        EXPECT_EQ(data, k.dataKeeps ? k.key : 0);
        char16_t salt = k.key;
        // Besides the editing and shortcut codes, only 0 to 9 pass the salt-length filter.
        RsaSignSaltLenKeyPress(salt);
        EXPECT_EQ(salt, k.saltKeeps ? k.key : 0);
    }
}

}  // namespace
