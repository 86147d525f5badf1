// NCharCode8 on real text: a Japanese and an English passage converted with iconv into each
// encoding the detector knows, whole, cut off and mixed.

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>

#include "char_code_support.h"
#include "codec/char_code8.h"

namespace quorvel {
namespace {

using testing::describe;
using testing::describeRating;
using Def = NCharCodeDef;

// The opening of Natsume Soseki's "I Am a Cat" (public domain); no half-width katakana.
const std::string japanese =
    "\u543E\u8F29\u306F\u732B\u3067\u3042\u308B\u3002\u540D\u524D\u306F\u307E\u3060\u7121\u3044\u3002\n"
    "\u3069\u3053\u3067\u751F\u308C\u305F\u304B\u3068\u3093\u3068\u898B\u5F53\u304C\u3064\u304B\u306C\u3002\n";
const std::string english =
    "The quick brown fox jumps over the lazy dog.\n"
    "Pack my box with five dozen liquor jugs.\n";

// The UTF-8 text in the given iconv character set, ending in the initial shift state.
NOctetString convert(const std::string& utf8, const char* charset) {
    const iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot convert to " << charset;
        return {};
    }
    std::string in = utf8;
    char* inNext = in.data();
    std::size_t inLeft = in.size();
    NOctetString out(in.size() * 4 + 16);
    char* outNext = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size();
    std::size_t result = iconv(cd, &inNext, &inLeft, &outNext, &outLeft);
    if (result != static_cast<std::size_t>(-1)) result = iconv(cd, nullptr, nullptr, &outNext, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) ADD_FAILURE() << "iconv failed for " << charset;
    out.resize(out.size() - outLeft);
    return out;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

const std::string byteOrderMark = "\uFEFF";

TEST(CharCode8Text, GuessesConvertedText) {
    enum line_end_type { lf, crlf };
    struct Case {
        const std::string& text;
        const char* charset;
        bool mark;          // U+FEFF put in front before converting
        line_end_type lineEnd;
        std::size_t cut;    // octets dropped from the end
        bool best;          // the candidate below must come first; else only be listed so
        Def::char_code_type code;
        const char* rating;
    };
    const Case cases[] = {
        {japanese, "SHIFT_JIS", false, lf, 0, true, Def::codeShiftJis, "5"},
        {japanese, "EUC-JP", false, lf, 0, true, Def::codeEuc, "5"},
        // EUC also accepts ISO-2022-JP text; the larger code wins the tie.
        {japanese, "ISO-2022-JP", false, lf, 0, true, Def::codeIso2022Jp, "5"},
        {japanese, "UTF-8", false, lf, 0, true, Def::codeUtf8, "5"},
        {japanese, "UTF-8", true, lf, 0, true, Def::codeUtf8, "5 BOM"},
        {japanese, "UTF-16BE", false, lf, 0, true, Def::codeUtf16, "5 BE"},
        // No unit of this text is invalid, or has a zero low byte often enough, in either byte
        // order, so both readings score 5 and the tie goes to big-endian; the mark decides.
        {japanese, "UTF-16LE", false, lf, 0, true, Def::codeUtf16, "5 BE"},
        {japanese, "UTF-16LE", true, lf, 0, true, Def::codeUtf16, "5 LE BOM"},
        {japanese, "UTF-32BE", false, lf, 0, true, Def::codeUtf32, "5 BE"},
        {japanese, "UTF-32LE", false, lf, 0, true, Def::codeUtf32, "5 LE"},
        // The octet census sees CR LF as one kind of break.
        {japanese, "SHIFT_JIS", false, crlf, 0, true, Def::codeShiftJis, "5"},
        // The unit census counts the LF of each CR LF once more, so the true reading scores 4;
        // the swapped reading has four zero-low units (the CRs and LFs) in 37 and scores 3.
        {japanese, "UTF-16BE", false, crlf, 0, true, Def::codeUtf16, "4 BE"},

        // Pure ASCII: ASCII outranks every other candidate at equal scores.
        {english, "SHIFT_JIS", false, lf, 0, true, Def::codeAscii, "5"},
        {english, "EUC-JP", false, lf, 0, true, Def::codeAscii, "5"},
        {english, "ISO-2022-JP", false, lf, 0, true, Def::codeAscii, "5"},
        {english, "UTF-8", false, lf, 0, true, Def::codeAscii, "5"},
        {english, "UTF-8", false, crlf, 0, true, Def::codeAscii, "5"},
        {english, "UTF-8", true, lf, 0, true, Def::codeUtf8, "5 BOM"},
        {english, "UTF-16BE", false, lf, 0, true, Def::codeUtf16, "5 BE"},
        {english, "UTF-16LE", false, lf, 0, true, Def::codeUtf16, "5 LE"},
        {english, "UTF-16LE", true, lf, 0, true, Def::codeUtf16, "5 LE BOM"},
        {english, "UTF-16LE", false, crlf, 0, true, Def::codeUtf16, "4 LE"},
        {english, "UTF-32BE", false, lf, 0, true, Def::codeUtf32, "5 BE"},
        {english, "UTF-32LE", false, lf, 0, true, Def::codeUtf32, "5 LE"},

        // Cut off inside the last character (the final line feed and one more octet gone).
        {japanese, "UTF-8", false, lf, 2, false, Def::codeUtf8, "1"},
        {japanese, "UTF-8", true, lf, 2, false, Def::codeUtf8, "1 BOM"},
        {japanese, "SHIFT_JIS", false, lf, 2, false, Def::codeShiftJis, "1"},
        {japanese, "UTF-32BE", false, lf, 5, false, Def::codeUtf32, "1 BE"},
        {english, "UTF-16LE", false, lf, 3, true, Def::codeUtf16, "1 LE"},
    };
    for (const Case& c : cases) {
        const std::string source = (c.mark ? byteOrderMark : "") + (c.lineEnd == crlf ? withCrLf(c.text) : c.text);
        NOctetString octets = convert(source, c.charset);
        ASSERT_GT(octets.size(), c.cut);
        octets.resize(octets.size() - c.cut);
        NCharCode8 detector(octets.data(), 0, static_cast<std::uint32_t>(octets.size()));
        const auto& list = detector.evaluate();
        const std::string what = std::string(c.text == japanese ? "Japanese " : "English ") + c.charset +
                                 (c.mark ? " with mark" : "") + (c.lineEnd == crlf ? " CRLF" : "") + " cut " +
                                 std::to_string(c.cut) + ": " + describe(list);
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const NCharCodeRankItem& item) { return item.code() == c.code; });
        ASSERT_NE(found, list.end()) << what;
        EXPECT_EQ(describeRating(*found), c.rating) << what;
        if (c.best) {
            EXPECT_EQ(detector.bestCandidate().code(), c.code) << what;
        }
    }
}

TEST(CharCode8Text, MixedText) {
    // UTF-8 followed by Shift_JIS: each part breaks the other's encoding (a Shift_JIS lead
    // byte cannot start a UTF-8 sequence, and UTF-8 octets hit single-byte katakana positions
    // in Shift_JIS); EUC sees C1 controls; with an even length free of 00 and FF octets, both
    // UTF-16 readings are valid, and no UTF-32 unit is.
    NOctetString mixed = convert("\u543E\u8F29\u306F\u732B\u3067\u3042\u308B\u3002", "UTF-8");
    const NOctetString tail = convert("\u540D\u524D\u306F\u307E\u3060\u7121\u3044\u3002", "SHIFT_JIS");
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    NCharCode8 twoEncodings(mixed.data(), 0, static_cast<std::uint32_t>(mixed.size()));
    EXPECT_EQ(describe(twoEncodings.evaluate()), "UTF-16 5 BE, EUC 2");

    // CR LF and LF line ends in one text; its odd length cuts off both wide readings.
    const std::string lines = "The quick brown fox jumps over the lazy dog.\r\nPack my box with five dozen liquor jugs.\n";
    NCharCode8 mixedBreaks(reinterpret_cast<const std::uint8_t*>(lines.data()), 0,
                           static_cast<std::uint32_t>(lines.size()));
    EXPECT_EQ(describe(mixedBreaks.evaluate()),
              "ASCII 4, UTF-8 4, ISO-2022-JP 4, EUC 4, Shift_JIS 4, UTF-16 1 BE");
}

}  // namespace
}  // namespace quorvel
