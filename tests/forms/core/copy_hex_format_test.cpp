/*
 * Checks FormatHex, which lays out a field's hex digits as copy text. The digits are cut into
 * blocks of BlockBytes octets (two digits an octet), and each block may be reversed octet by
 * octet. Each block is wrapped in Prefix and Postfix, blocks are joined by the separator
 * DelimiterKind picks, and CR LF breaks can be added every BlocksPerLine blocks. Tables of named
 * cases all go through the same comparison, and the last test checks that a TCopyHexConfiguration
 * holds its own texts.
 */
#include "forms/core/copy_hex_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Spells out CR, LF and TAB so that a wrong line break reads plainly in a failure message; every
// other unit is narrowed to one char on both sides of each comparison.
std::string show(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c == u'\r') out += "<CR>";
        else if (c == u'\n') out += "<LF>";
        else if (c == u'\t') out += "<TAB>";
        else out += static_cast<char>(c);
    }
    return out;
}

// Defaults the last two constructor arguments to no wrapping and zero blocks a line, so most cases
// spell out only the six settings that matter to them.
TCopyHexConfiguration config(std::u16string_view prefix, std::int32_t blockBytes, bool rightToLeft,
                             std::u16string_view postfix, std::int32_t kind, std::u16string_view delimiter,
                             bool wrap = false, std::int32_t perLine = 0) {
    return TCopyHexConfiguration(prefix, blockBytes, rightToLeft, postfix, kind, delimiter, wrap, perLine);
}

struct FormatCase {
    const char* what;
    std::u16string text;
    TCopyHexConfiguration configuration;
    std::u16string expected;
};

TEST(FormatHex, Examples) {
    // Worked row: "0123456789AB" in two-octet blocks is 0123, 4567 and 89AB, which read as 2301,
    // 6745 and AB89 when reversed by octet; after the second block a CR LF takes the place of the
    // ", " delimiter.
    const FormatCase cases[] = {
        {"byte blocks", u"0123ab", CopyHexByteConfiguration(), u"01 23 ab"},
        {"C style", u"0123ab", CopyHexByteCConfiguration(), u"0x01, 0x23, 0xab"},
        {"C style, odd count", u"ABC", CopyHexByteCConfiguration(), u"0xAB, 0xC"},
        {"two-octet blocks reversed, two a line", u"0123456789AB",
         config(u"0x", 2, true, u"", 0, u", ", true, 2), u"0x2301, 0x6745\r\n0xAB89"},
        {"one block reversed", u"a1b2c3", config(u"", 3, true, u"", 0, u""), u"c3b2a1"},
        {"short last block reversed, TAB", u"0a1b2c3d4e", config(u"", 4, true, u"", 1, u"ignored"),
         u"3d2c1b0a\t4e"},
        {"short last block framed", u"0a1b2c3d4e", config(u"[", 4, false, u"]", 0, u" "), u"[0a1b2c3d] [4e]"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(FormatHex(c.configuration, c.text)), show(c.expected)) << c.what;
}

TEST(FormatHex, EdgeCases) {
    // A short last block keeps its lone digit as an octet of its own: "abc" in four-octet blocks
    // holds ab and c, so reversing gives <cab>, and "0a1b2c3d4" gives 1b0a, 3d2c and 4. Kind 0
    // joins with Delimiter, 1 with TAB and 2 with CR LF; any other value joins with nothing, and
    // Delimiter is read only for kind 0.
    const FormatCase cases[] = {
        {"empty text: no prefix or postfix", u"", config(u"<", 2, false, u">", 0, u","), u""},
        {"shorter than a block", u"abc", config(u"<", 4, false, u">", 0, u","), u"<abc>"},
        {"shorter than a block, reversed: lone digit first", u"abc", config(u"<", 4, true, u">", 0, u","),
         u"<cab>"},
        {"block size 1 reversed as left to right", u"0123ab", config(u"", 1, true, u"", 0, u" "), u"01 23 ab"},
        {"odd count reversed", u"0a1b2c3d4", config(u"", 2, true, u"", 0, u" "), u"1b0a 3d2c 4"},
        {"kind 2", u"010203", config(u"", 1, false, u"", 2, u"x"), u"01\r\n02\r\n03"},
        {"kind 2 wrapped: CR LF everywhere, never doubled", u"01020304", config(u"", 1, false, u"", 2, u"x", true, 2),
         u"01\r\n02\r\n03\r\n04"},
        {"one block a line", u"010203", config(u"", 1, false, u"", 1, u"", true, 1), u"01\r\n02\r\n03"},
        {"kind outside 0 to 2 joins with nothing", u"010203", config(u"(", 1, false, u")", 7, u"x"),
         u"(01)(02)(03)"},
        {"negative kind", u"0102", config(u"", 1, false, u"", -1, u"x"), u"0102"},
        {"line count not read while wrapping is off", u"01020304", config(u"", 1, false, u"", 0, u" ", false, 1),
         u"01 02 03 04"},
        {"characters copied as they stand", u"zz\u00e9q", config(u"", 1, false, u"", 0, u"-"), u"zz-\u00e9q"},
        {"line break only between blocks, not at the end", u"01020304", config(u"", 1, false, u"", 0, u",", true, 2),
         u"01,02\r\n03,04"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(FormatHex(c.configuration, c.text)), show(c.expected)) << c.what;
}

// A line count below 1 would make the line length 0 (a division by zero); a line length beyond
// 32 bits wraps around, to 0 as well for 64 octets × 2^26 blocks. Both break no line.
TEST(FormatHex, LineCountWithoutAUsableLineLengthBreaksNoLine) {
    // 256 digits in 64-octet blocks make two blocks of 128 digits; plain is the reference, with
    // one space between the blocks and no line break.
    const std::u16string text(256, u'a');
    const std::u16string plain = FormatHex(config(u"", 64, false, u"", 0, u" "), text);
    ASSERT_EQ(plain.find(u'\r'), std::u16string::npos);
    // Zero, negative and overflowing line lengths must all give exactly the unwrapped text.
    for (std::int32_t perLine : {0, -1, -2147483647 - 1, 1 << 25, 1 << 26, 2147483647}) {
        EXPECT_EQ(show(FormatHex(config(u"", 64, false, u"", 0, u" ", true, perLine), text)), show(plain))
            << "blocks per line " << perLine;
    }
    // The largest line that still fits in 32 bits works as usual: its first break lies beyond
    // the text, and a short line count next to it still breaks.
    EXPECT_EQ(FormatHex(config(u"", 1, false, u"", 0, u" ", true, 2147483647), text).find(u'\r'),
              std::u16string::npos);
    // With one block a line, the single break replaces the space delimiter: 128 digits, CR LF,
    // then 128 digits.
    EXPECT_EQ(show(FormatHex(config(u"", 64, false, u"", 0, u" ", true, 1), text)),
              show(std::u16string(128, u'a') + u"\r\n" + std::u16string(128, u'a')));
}

// A block count below 1 divided by zero (0) or made one block of the whole text (negative, the
// count converted to nearly 2^64 characters); it now makes blocks of one octet, either way.
TEST(FormatHex, BlockCountBelowOneMakesOneOctetBlocks) {
    for (std::int32_t blockBytes : {0, -1, -2, -2147483647 - 1}) {
        SCOPED_TRACE(blockBytes);
        // "0123a" in one-octet blocks is 01, 23 and the lone digit a, each framed on its own.
        EXPECT_EQ(show(FormatHex(config(u"<", blockBytes, false, u">", 0, u" "), u"0123a")), "<01> <23> <a>");
        // Reversing a one-octet block changes nothing, so this reads left to right and breaks
        // after the second block.
        EXPECT_EQ(show(FormatHex(config(u"", blockBytes, true, u"", 0, u",", true, 2), u"010203")), "01,02<CR><LF>03");
    }
}

TEST(TCopyHexConfiguration, IsAPlainValueOwningItsTexts) {
    std::u16string prefix = u"0x";
    TCopyHexConfiguration original(prefix, 2, true, u"h", 1, u";", true, 3);
    // Changing the source string after construction, and the original after the copy, must both
    // leave copy as it was, so the configuration holds its texts by value and a copy shares none
    // of them.
    prefix = u"changed";
    TCopyHexConfiguration copy = original;
    original.Prefix = u"other";
    EXPECT_EQ(copy.Prefix, u"0x");
    EXPECT_EQ(copy.BlockBytes, 2);
    EXPECT_TRUE(copy.RightToLeft);
    EXPECT_EQ(copy.Postfix, u"h");
    EXPECT_EQ(copy.DelimiterKind, 1);
    EXPECT_EQ(copy.Delimiter, u";");
    EXPECT_TRUE(copy.WrapLines);
    EXPECT_EQ(copy.BlocksPerLine, 3);
}

}  // namespace
