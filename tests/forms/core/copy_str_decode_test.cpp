/*
 * Checks DecodeHexAsString, which reads a field's hex digits as octets and decodes them in the
 * encoding a TCopyStrConfiguration names. The encodings are 0 for UTF-16LE, 1 for UTF-16BE, 2 for
 * UTF-8 and any other value for the ANSI code page, which the tests feed with CP932 and Shift_JIS.
 * GuessStringEncoding is checked too; it picks one of the same four values for a hex text. Samples
 * are encoded at run time by glibc's iconv through encode and turned into digits by hexOf. Results
 * are compared through units, and text that is no whole octet string decodes to nothing and is
 * guessed as 3.
 */
#include "forms/core/copy_str_decode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Octets = std::vector<std::uint8_t>;

// glibc's converter makes the samples: the text in another encoding.
Octets encode(const char* charset, std::u16string_view text) {
    // iconv_open takes the target charset first and the source second; the source is UTF-16LE so
    // the text can be fed as raw little-endian units.
    iconv_t cd = iconv_open(charset, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no converter for ") + charset);
    std::string in;
    // Each char16_t is written low byte first, then high byte, which is the layout the converter
    // was opened for.
    for (char16_t c : text) {
        in += static_cast<char>(c & 0xFF);
        in += static_cast<char>(c >> 8);
    }
    // Four output octets for each input octet, plus a margin for a closing sequence, is room
    // enough for the encodings used here; for UTF-32, each two-octet unit becomes four octets.
    std::string out(in.size() * 4 + 16, '\0');
    char* input = in.data();
    char* output = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t done = iconv(cd, &input, &inLeft, &output, &outLeft);
    iconv(cd, nullptr, nullptr, &output, &outLeft);  // ISO-2022-JP returns to ASCII at the end
    iconv_close(cd);
    // The result is checked only after the flush and iconv_close, so the converter is released
    // before the exception on the failure path too.
    if (done == static_cast<std::size_t>(-1)) throw std::runtime_error(std::string("cannot encode in ") + charset);
    // outLeft is the unused part of the buffer, so the written length is the buffer size minus
    // outLeft.
    out.resize(out.size() - outLeft);
    return Octets(out.begin(), out.end());
}

// Octets as a field's text; `upper` picks the letter case.
std::u16string hexOf(const Octets& octets, bool upper = false) {
    // Each octet gives two digits, the high nibble first, so 0x0A becomes "0a".
    const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text;
    for (std::uint8_t o : octets) {
        text += digits[o >> 4];
        text += digits[o & 15];
    }
    return text;
}

std::string units(std::u16string_view text) {
    std::string out;
    char buf[8];
    for (char16_t c : text) {
        // Four hex digits and a space for each unit, so a failure shows code units and not text
        // the terminal may not display.
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// Both samples end in CR LF, so line breaks must survive every round trip; english is plain ASCII.
const std::u16string japanese = u"暗号とハッシュの作業台。\r\n鍵の生成、署名と検証を行います。\r\n";
const std::u16string english = u"The quick brown fox jumps over the lazy dog.\r\nCopy as string.\r\n";

TEST(DecodeHexAsString, FixedSamples) {
    // "日本語の文字列です。" as glibc's iconv wrote it in each encoding.
    const std::u16string expected = u"日本語の文字列です。";
    struct Case { std::int32_t encoding; std::u16string hex; };
    const Case cases[] = {
        {0, u"e5652c679e8a6e308765575b1752673059300230"},
        {1, u"65e5672c8a9e306e65875b575217306730593002"},
        {2, u"e697a5e69cace8aa9ee381aee69687e5ad97e58897e381a7e38199e38082"},
        {3, u"93fa967b8cea82cc95b68e9a97f182c582b78142"},
        {3, u"93FA 967B 8CEA 82CC\r\n95B6 8E9A 97F1 82C5\t82B7 8142"},  // upper case, white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(units(DecodeHexAsString(TCopyStrConfiguration(c.encoding), c.hex)), units(expected))
            << "encoding " << c.encoding;
}

TEST(DecodeHexAsString, JapaneseAndEnglishInTheFourEncodings) {
    struct Case { const char* charset; std::int32_t encoding; };
    // CP932 and SHIFT_JIS both feed encoding 3; each text is tried with lower-case and upper-case
    // digits.
    const Case cases[] = {{"UTF-16LE", 0}, {"UTF-16BE", 1}, {"UTF-8", 2}, {"CP932", 3}, {"SHIFT_JIS", 3}};
    for (const auto& c : cases) {
        for (const std::u16string* text : {&japanese, &english}) {
            for (bool upper : {false, true}) {
                const std::u16string hex = hexOf(encode(c.charset, *text), upper);
                EXPECT_EQ(units(DecodeHexAsString(TCopyStrConfiguration(c.encoding), hex)), units(*text))
                    << c.charset << (upper ? " upper case" : " lower case");
            }
        }
    }
    // Every encoding value outside 0 to 2 is the ANSI code page.
    const std::u16string sjis = hexOf(encode("CP932", japanese));
    // The values 4, -1 and 1000 lie just above, below and far above the named range.
    for (std::int32_t encoding : {4, -1, 1000})
        EXPECT_EQ(units(DecodeHexAsString(TCopyStrConfiguration(encoding), sjis)), units(japanese)) << encoding;
}

TEST(DecodeHexAsString, EdgeCases) {
    struct Case { const char* what; std::int32_t encoding; std::u16string hex; std::u16string expected; };
    // The UTF-16 paths keep a byte-order mark and a lone surrogate as plain units, while the UTF-8
    // path turns an invalid or cut-off sequence into U+FFFD. A 00 octet becomes U+0000 on every
    // path.
    const Case cases[] = {
        {"LE pairs", 0, u"41004200", u"AB"},
        {"BE pairs", 1, u"41004200", u"\u4100\u4200"},
        {"byte-order mark kept", 0, u"FFFE4100", u"\uFEFFA"},
        {"byte-order mark kept, BE", 1, u"feff0041", u"\uFEFFA"},
        {"odd octet count drops the last octet", 0, u"410042", u"A"},
        {"a single octet gives nothing", 1, u"41", u""},
        {"lone surrogate kept", 0, u"00D84100", std::u16string{char16_t(0xD800), u'A'}},
        {"U+0000 kept in UTF-16", 0, u"410000004200", std::u16string(u"A\0B", 3)},
        {"00 octet through UTF-8", 2, u"410042", std::u16string(u"A\0B", 3)},
        {"00 octet through the ANSI code page", 3, u"410042", std::u16string(u"A\0B", 3)},
        {"UTF-8 surrogate pair", 2, u"f09f9880", u"\U0001F600"},
        {"invalid UTF-8 becomes U+FFFD", 2, u"41ff42", u"A\uFFFDB"},
        {"UTF-8 cut short at the end", 2, u"41e381", u"A\uFFFD"},
        {"no octets", 2, u"", u""},
        {"no octets, ANSI", 3, u"", u""},
        {"only white space", 0, u" \r\n\t", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(units(DecodeHexAsString(TCopyStrConfiguration(c.encoding), c.hex)), units(c.expected)) << c.what;
}

TEST(DecodeHexAsString, TextThatIsNoOctetStringGivesNothing) {
    for (std::int32_t encoding : {0, 1, 2, 3}) {
        // Each text fails a different way: an odd digit count ("414", and "41 4" once the blank is
        // skipped), a 0x prefix, a comma, a non-hex letter, a NUL between the pairs (not skipped
        // as white space here), and full-width digits.
        for (const std::u16string& hex : std::initializer_list<std::u16string>{u"414", u"41 4", u"0x41", u"41,42", u"4g", std::u16string(u"41\0" "42", 5),
                                   u"４１"}) {
            EXPECT_EQ(DecodeHexAsString(TCopyStrConfiguration(encoding), hex), u"") << encoding;
        }
    }
}

TEST(GuessStringEncoding, RealTextInEachEncoding) {
    struct Case { const char* charset; const std::u16string* text; std::int32_t guess; };
    // UTF-32, EUC-JP and ISO-2022-JP are none of the four answers, so they land on 3 along with
    // the ANSI code page.
    const Case cases[] = {
        {"UTF-16LE", &japanese, 0}, {"UTF-16LE", &english, 0},
        {"UTF-16BE", &japanese, 1}, {"UTF-16BE", &english, 1},
        {"UTF-8", &japanese, 2},
        // Plain ASCII is rated best as ASCII, which falls to the ANSI code page.
        {"UTF-8", &english, 3},
        {"CP932", &japanese, 3}, {"EUC-JP", &japanese, 3}, {"ISO-2022-JP", &japanese, 3},
        {"UTF-32LE", &japanese, 3}, {"UTF-32BE", &english, 3},
    };
    for (const auto& c : cases) {
        const Octets octets = encode(c.charset, *c.text);
        EXPECT_EQ(GuessStringEncoding(hexOf(octets)), c.guess) << c.charset;
        // Both letter cases of the same octets must give the same guess.
        EXPECT_EQ(GuessStringEncoding(hexOf(octets, true)), c.guess) << c.charset << " upper case";
    }
}

TEST(GuessStringEncoding, TextThatIsNoOctetStringIsTheAnsiCodePage) {
    const std::u16string utf16 = hexOf(encode("UTF-16LE", japanese));
    ASSERT_EQ(GuessStringEncoding(utf16), 0);
    // Dropping the first digit shifts every pair and leaves an odd count, and appending zz adds
    // non-hex letters; these, like the empty text, give 3 where the intact text gave 0.
    EXPECT_EQ(GuessStringEncoding(utf16.substr(1)), 3) << "odd digit count";
    EXPECT_EQ(GuessStringEncoding(utf16 + u"zz"), 3);
    EXPECT_EQ(GuessStringEncoding(u""), 3);
}

}  // namespace
