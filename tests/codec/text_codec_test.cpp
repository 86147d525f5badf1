// Hexadecimal text codec, line wrapping and the base64/base32 tables.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "codec/text_codec.h"

namespace quorvel {
namespace {

using Table = NTextCodecDef::table_type;

// The UTF-16 text of an ASCII (or Latin-1) string, one unit per character.
std::u16string widen(std::string_view text) {
    std::u16string wide;
    for (char c : text) wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

// Digit value of a unit by the ASCII chart, -1 for white space, -2 for anything else.
int classify(std::uint32_t unit, bool bothCases) {
    if (unit >= '0' && unit <= '9') return static_cast<int>(unit - '0');
    if (unit >= 'A' && unit <= 'F') return static_cast<int>(unit - 'A' + 10);
    if (bothCases && unit >= 'a' && unit <= 'f') return static_cast<int>(unit - 'a' + 10);
    if (unit == ' ' || (unit >= 0x09 && unit <= 0x0D)) return -1;
    return -2;
}

const NOctetString kSentinel = {0xDE, 0xAD};

// Checks hexToBytes in both forms, and hexToNibbles, against one expected outcome.
void expectHex(std::string_view narrow, std::u16string_view wide, bool bothCases, bool ok,
               const NOctetString& expected) {
    NOctetString fromNarrow = kSentinel;
    NOctetString fromWide = kSentinel;
    EXPECT_EQ(hexToBytes(narrow, fromNarrow, bothCases), ok);
    EXPECT_EQ(hexToBytes(wide, fromWide, bothCases), ok);
    EXPECT_EQ(fromNarrow, ok ? expected : kSentinel);
    EXPECT_EQ(fromWide, ok ? expected : kSentinel);

    std::u16string digits = u"\x7";
    EXPECT_EQ(hexToNibbles(wide, digits, bothCases), ok);
    std::u16string expectedDigits = u"\x7";
    if (ok) {
        expectedDigits.clear();
        for (std::uint8_t o : expected) {
            expectedDigits.push_back(static_cast<char16_t>(o >> 4));
            expectedDigits.push_back(static_cast<char16_t>(o & 0x0F));
        }
    }
    EXPECT_EQ(digits, expectedDigits);
}

// RFC 4648, section 10: the BASE16 test vectors, plus octets that reach every digit.
TEST(HexText, Rfc4648Vectors) {
    struct Case {
        std::string octets;
        std::string upper;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "66"},
        {"fo", "666F"},
        {"foo", "666F6F"},
        {"foob", "666F6F62"},
        {"fooba", "666F6F6261"},
        {"foobar", "666F6F626172"},
        {std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x00\x9F", 10), "0123456789ABCDEF009F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper);
        const NOctetString octets(c.octets.begin(), c.octets.end());
        std::string lower = c.upper;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

        std::string narrow = "stale";
        std::u16string wide = u"stale";
        EXPECT_TRUE(bytesToHex(octets, narrow, false));
        EXPECT_TRUE(bytesToHex(octets, wide, false));
        EXPECT_EQ(narrow, c.upper);
        EXPECT_EQ(wide, widen(c.upper));
        EXPECT_TRUE(bytesToHex(octets, narrow, true));
        EXPECT_TRUE(bytesToHex(octets, wide, true));
        EXPECT_EQ(narrow, lower);
        EXPECT_EQ(wide, widen(lower));

        expectHex(c.upper, widen(c.upper), false, true, octets);
        expectHex(lower, widen(lower), true, true, octets);
    }
}

TEST(HexText, ReadsWithWhiteSpaceAnywhere) {
    struct Case {
        std::string text;
        NOctetString octets;
    };
    const Case cases[] = {
        {"0a FF", {0x0A, 0xFF}},
        {"a B\tc\r\nD", {0xAB, 0xCD}},  // blanks even between the two digits of an octet
        {"\v0\f1\r", {0x01}},
        {"", {}},
        {" \t\r\n\v\f", {}},
        {"00", {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expectHex(c.text, widen(c.text), true, true, c.octets);
    }
}

TEST(HexText, RejectsBadText) {
    const std::string narrowBad[] = {
        "abc",            // three digits: an odd count
        "1 2 3",          // odd count with blanks between the digits
        "0x12",           // "x" of a prefix: clean-up is the caller's job
        "12,34",          // a comma between octets
        "12-34",          // a dash between octets
        "1g",             // "g" is no digit
        std::string("12\0" "34", 5),  // a zero character
        "12\x85",         // NEL (85) is no blank in this codec
        "12\xA0" "34",    // no-break space (A0) is no blank either
        "\xEF\xBC\x91\xEF\xBC\x92",  // UTF-8 full-width digits
    };
    for (const std::string& text : narrowBad) {
        SCOPED_TRACE(text);
        expectHex(text, widen(text), true, false, {});
    }

    const std::u16string wideBad[] = {
        u"\u4E30\u4E30",   // low eight bits 30: not the digit 0
        u"12\u2020" u"34", // low eight bits 20: not a blank
        u"\u0A0D12",       // low eight bits 0D: not a carriage return
        u"\u0141" u"1",    // low eight bits 41: not the digit A
        u"\uFF11\uFF12",   // full-width digits
        u"12\u3000" u"34", // ideographic space
        u"\xD83D\xDE00",   // a surrogate pair (U+1F600)
        u"\xFEFF" u"12",   // byte order mark
    };
    for (const std::u16string& text : wideBad) {
        std::string hexOfText;
        for (char16_t u : text) hexOfText += std::to_string(u) + " ";
        SCOPED_TRACE(hexOfText);
        NOctetString octets = kSentinel;
        EXPECT_FALSE(hexToBytes(text, octets, true));
        EXPECT_EQ(octets, kSentinel);
        std::u16string digits = u"\x7";
        EXPECT_FALSE(hexToNibbles(text, digits, true));
        EXPECT_EQ(digits, u"\x7");
    }
}

TEST(HexText, UpperCaseOnly) {
    expectHex("AB", u"AB", false, true, {0xAB});
    expectHex("ab", u"ab", false, false, {});
    expectHex("Ab", u"Ab", false, false, {});
}

// Every UTF-16 unit and every 8-bit character, doubled, read as one octet, as white space
// or as a failure according to the ASCII chart.
TEST(HexText, ClassifiesEveryCharacter) {
    for (bool bothCases : {false, true}) {
        for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            const int kind = classify(unit, bothCases);
            const std::u16string wide(2, static_cast<char16_t>(unit));
            NOctetString octets = kSentinel;
            const bool ok = hexToBytes(wide, octets, bothCases);
            ASSERT_EQ(ok, kind != -2) << "unit " << unit;
            if (ok) {
                const NOctetString expected =
                    kind < 0 ? NOctetString{} : NOctetString{static_cast<std::uint8_t>(kind * 17)};
                ASSERT_EQ(octets, expected) << "unit " << unit;
            }
            if (unit > 0xFF) continue;

            const std::string narrow(2, static_cast<char>(unit));
            NOctetString narrowOctets = kSentinel;
            ASSERT_EQ(hexToBytes(narrow, narrowOctets, bothCases), ok) << "char " << unit;
            ASSERT_EQ(narrowOctets, octets);
        }
    }
}

// Every octet string of up to two octets survives text and back, in both forms and cases.
TEST(HexText, RoundTripsEveryShortString) {
    NOctetString octets;
    auto check = [&] {
        for (bool lowerCase : {false, true}) {
            std::string narrow;
            std::u16string wide;
            ASSERT_TRUE(bytesToHex(octets, narrow, lowerCase));
            ASSERT_TRUE(bytesToHex(octets, wide, lowerCase));
            ASSERT_EQ(narrow.size(), 2 * octets.size());
            ASSERT_EQ(wide, widen(narrow));
            NOctetString back;
            ASSERT_TRUE(hexToBytes(narrow, back, true));
            ASSERT_EQ(back, octets);
            back.clear();
            // Upper-case text also reads with the upper-case-only table.
            ASSERT_TRUE(hexToBytes(wide, back, lowerCase));
            ASSERT_EQ(back, octets);
        }
    };
    check();
    for (int a = 0; a < 256; ++a) {
        octets = {static_cast<std::uint8_t>(a)};
        check();
        for (int b = 0; b < 256; ++b) {
            octets = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
            check();
        }
    }
}

// Longer random strings, written in mixed case with blanks strewn anywhere, read back.
TEST(HexText, RoundTripsRandomStrings) {
    std::mt19937 rng(20240611);
    const std::string blanks = " \t\r\n\v\f";
    for (int round = 0; round < 200; ++round) {
        NOctetString octets(rng() % 300);
        for (auto& o : octets) o = static_cast<std::uint8_t>(rng());
        std::string text;
        ASSERT_TRUE(bytesToHex(octets, text, rng() % 2 == 0));
        std::string messy;
        for (char c : text) {
            while (rng() % 4 == 0) messy += blanks[rng() % blanks.size()];
            messy += rng() % 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        }
        NOctetString back;
        ASSERT_TRUE(hexToBytes(messy, back, true));
        ASSERT_EQ(back, octets);
        back.clear();
        ASSERT_TRUE(hexToBytes(widen(messy), back, true));
        ASSERT_EQ(back, octets);
    }
}

TEST(WrapLines, BreaksEveryWidthCharacters) {
    const std::string digits128(128, '7');
    const std::string line64(64, '7');
    struct Case {
        std::string text;
        int kind;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdefgh", 0, 4, "abcd\nefgh\n"},
        {"abcdef", 1, 4, "abcd\ref"},
        {"ab\ncdef", 2, 4, "ab\ncdef\r\n"},      // an existing line end restarts the count
        {"abc\rdefgh", 0, 3, "abc\n\rdef\ngh"},  // CR restarts it too
        {"a\r\nbc", 0, 2, "a\r\nbc\n"},
        {"abc", 7, 1, "a\r\nb\r\nc\r\n"},       // every kind but 0 and 1 means CR LF
        {"", 0, 64, ""},
        // Data files: a line feed after every 64 characters.
        {line64, 0, 64, line64 + "\n"},
        {line64 + "7", 0, 64, line64 + "\n7"},
        {digits128, 0, 64, line64 + "\n" + line64 + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out = "stale";
        EXPECT_TRUE(wrapLines(c.text, out, c.kind, c.width));
        EXPECT_EQ(out, c.expected);

        std::u16string wideOut = u"stale";
        EXPECT_TRUE(wrapLines(widen(c.text), wideOut, c.kind, c.width));
        EXPECT_EQ(wideOut, widen(c.expected));

        // The text may be the output string itself.
        std::string inPlace = c.text;
        EXPECT_TRUE(wrapLines(inPlace, inPlace, c.kind, c.width));
        EXPECT_EQ(inPlace, c.expected);
        std::u16string wideInPlace = widen(c.text);
        EXPECT_TRUE(wrapLines(wideInPlace, wideInPlace, c.kind, c.width));
        EXPECT_EQ(wideInPlace, widen(c.expected));
    }
}

// Wrapped hexadecimal text reads back as the same octets, as a saved data file does.
TEST(WrapLines, WrappedHexReadsBack) {
    std::mt19937 rng(7);
    NOctetString octets(1000);
    for (auto& o : octets) o = static_cast<std::uint8_t>(rng());
    std::string text;
    ASSERT_TRUE(bytesToHex(octets, text, true));
    ASSERT_TRUE(wrapLines(text, text, 0, 64));
    EXPECT_EQ(text.size(), 2000u + 2000u / 64);
    NOctetString back;
    ASSERT_TRUE(hexToBytes(text, back, true));
    EXPECT_EQ(back, octets);
}

// The decode tables are the inverses of the RFC 4648 and hexadecimal alphabets, with blanks
// and padding marked and every other code invalid.
TEST(TextCodecTables, DecodeTablesInvertAlphabets) {
    struct Case {
        const char* name;
        Table alphabet;
        Table decode;
        std::string expectedAlphabet;
        std::string extraDigits;  // other codes that decode to the digit at the same index
        bool padding;
    };
    const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const Case cases[] = {
        {"hex upper", hexAlphabet(false), hexDecodeTable(false), "0123456789ABCDEF", "", false},
        {"hex both", hexAlphabet(true), hexDecodeTable(true), "0123456789abcdef",
         "0123456789ABCDEF", false},
        {"base64", base64Alphabet(false), base64DecodeTable(false), base64 + "+/", "", true},
        {"base64url", base64Alphabet(true), base64DecodeTable(true), base64 + "-_", "", true},
        {"base32", base32Alphabet(), base32DecodeTable(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.alphabet, Table(c.expectedAlphabet.begin(), c.expectedAlphabet.end()));
        Table expected(256, NTextCodecDef::entryInvalid);
        for (unsigned code : {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u}) {
            expected[code] = NTextCodecDef::entryWhiteSpace;
        }
        if (c.padding) expected['='] = NTextCodecDef::entryPadding;
        for (std::size_t i = 0; i < c.extraDigits.size(); ++i) {
            expected[static_cast<unsigned char>(c.extraDigits[i])] = static_cast<std::uint32_t>(i);
        }
        for (std::size_t i = 0; i < c.expectedAlphabet.size(); ++i) {
            const auto code = static_cast<unsigned char>(c.expectedAlphabet[i]);
            expected[code] = static_cast<std::uint32_t>(i);
        }
        EXPECT_EQ(c.decode, expected);
    }
}

// Released tables come back for the next conversion, and releasing twice is harmless.
TEST(TextCodecTables, ConversionsWorkAfterRelease) {
    for (int round = 0; round < 2; ++round) {
        releaseTextCodecTables();
        releaseTextCodecTables();
        NOctetString octets;
        ASSERT_TRUE(hexToBytes(std::string_view("0aFf"), octets, true));
        EXPECT_EQ(octets, (NOctetString{0x0A, 0xFF}));
        std::string text;
        ASSERT_TRUE(bytesToHex(octets, text, true));
        EXPECT_EQ(text, "0aff");
        if (round == 0) initTextCodecTables();
    }
}

}  // namespace
}  // namespace quorvel
