#include "platform/code_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::CP_ACP;
using platform::CP_UTF8;

std::u16string toWide(unsigned codePage, const std::string& octets)
{
    return platform::multiByteToWide(codePage, reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size());
}

struct WideCase {
    const char* label;
    std::string octets;
    std::u16string text;
};

// Each maximal ill-formed subpart becomes one U+FFFD (expected values as Python's UTF-8 decoder
// with errors="replace" gives them).
TEST(CodePage, Utf8DecodesAndReplacesEachIllFormedSubpartOnce)
{
    const std::vector<WideCase> cases = {
        {"ascii", "abc", u"abc"},
        {"two, three and four octets", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", u"\u00E9\u3042\U0001F600"},
        {"zero octet kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"lone continuation", "\x80", u"\uFFFD"},
        {"never a lead octet", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"cut by the end", "\xE3\x81", u"\uFFFD"},
        {"cut by another octet", "\xE3\x81" "A", u"\uFFFDA"},
        {"four octets cut", "\xF0\x9F\x98", u"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"invalid octets", "\xFF\xFE", u"\uFFFD\uFFFD"},
        {"lead at the end", "\xC2", u"\uFFFD"},
        {"lead above F4", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"valid around invalid", "a\xE3\x81\x82\x80z", u"a\u3042\uFFFDz"},
    };
    for (const WideCase& c : cases) EXPECT_EQ(toWide(CP_UTF8, c.octets), c.text) << c.label;
}

TEST(CodePage, Utf8EncodesPairsAndReplacesLoneSurrogates)
{
    EXPECT_EQ(platform::wideToMultiByte(CP_UTF8, u"a\u00E9\u3042\U0001F600"), "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::wideToMultiByte(CP_UTF8, std::u16string(u"\xD800" "a")), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(platform::wideToMultiByte(CP_UTF8, std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::wideToMultiByte(CP_UTF8, std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");
}

// Shift_JIS octets as Microsoft's code page 932 table gives them (Python's "cp932" codec).
TEST(CodePage, AnsiCodePageIsCp932BothWays)
{
    const std::vector<WideCase> cases = {
        {"katakana", "\x83\x6E\x83\x62\x83\x56\x83\x85", u"ハッシュ"},
        {"kanji", "\x8A\xBF\x8E\x9A", u"漢字"},
        {"half-width katakana", "\xB1", u"ｱ"},
        {"backslash and tilde stay ASCII", "\\~", u"\\~"},
        {"ascii", "abc", u"abc"},
    };
    for (const WideCase& c : cases) {
        EXPECT_EQ(toWide(CP_ACP, c.octets), c.text) << c.label;
        EXPECT_EQ(platform::wideToMultiByte(CP_ACP, c.text), c.octets) << c.label;
        EXPECT_EQ(toWide(platform::CP_OEMCP, c.octets), c.text) << c.label;
    }
}

// The clipboard converts ASCII text between TEXT and UNICODETEXT without the code page; that
// is only right while the code page keeps every ASCII character as it is.
TEST(CodePage, AnsiCodePageKeepsAscii)
{
    std::string ascii;
    std::u16string wide;
    for (char16_t c = 1; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
        wide.push_back(c);
    }
    EXPECT_EQ(toWide(CP_ACP, ascii), wide);
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, wide), ascii);
}

TEST(CodePage, AnsiCodePageReplacesWhatItCannotConvert)
{
    EXPECT_EQ(toWide(CP_ACP, "a\x80" "b"), u"a\uFFFDb");
    EXPECT_EQ(toWide(CP_ACP, "a\x83"), u"a\uFFFD");  // lead octet cut by the end
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, u"a\U0001F600b"), "a?b");
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, std::u16string(u"a\xDC00" "b")), "a?b");
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, std::u16string(u"a\xD800")), "a?");
    // The tag characters, which the system's converter would drop without a trace.
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, u"\U000E0001a\U000E000Ab\U000E007F"), "?a?b?");
}

// Nine characters are written as the octets of a near relative, and read back as that relative
// (which is then written as the same octets again); they do not become '?'.
TEST(CodePage, AnsiCodePageWritesNineCharactersAsTheirRelatives)
{
    const std::vector<WideCase> cases = {
        {"yen sign", "\\", u"\u00A5"},           {"overline", "~", u"\u203E"},
        {"cent sign", "\x81\x91", u"\u00A2"},     {"pound sign", "\x81\x92", u"\u00A3"},
        {"not sign", "\x81\xCA", u"\u00AC"},      {"em dash", "\x81\x5C", u"\u2014"},
        {"double vertical line", "\x81\x61", u"\u2016"}, {"minus sign", "\x81\x7C", u"\u2212"},
        {"wave dash", "\x81\x60", u"\u301C"},
    };
    for (const WideCase& c : cases) {
        const std::string octets = platform::wideToMultiByte(CP_ACP, c.text);
        EXPECT_EQ(octets, c.octets) << c.label;
        const std::u16string relative = toWide(CP_ACP, octets);
        EXPECT_EQ(relative.size(), 1u) << c.label;
        EXPECT_NE(relative, c.text) << c.label;
        EXPECT_EQ(platform::wideToMultiByte(CP_ACP, relative), octets) << c.label;
    }
}

TEST(CodePage, LongTextCrossesTheConverterBuffer)
{
    std::u16string text;
    std::string octets;
    for (int i = 0; i < 5000; ++i) {
        text += u"ハ";
        octets += "\x83\x6E";
    }
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, text), octets);
    EXPECT_EQ(toWide(CP_ACP, octets), text);
}

TEST(CodePage, UnknownCodePageAndEmptyInputGiveNothing)
{
    EXPECT_EQ(toWide(1252, "abc"), u"");
    EXPECT_EQ(platform::wideToMultiByte(1252, u"abc"), "");
    EXPECT_EQ(toWide(CP_UTF8, ""), u"");
    EXPECT_EQ(platform::wideToMultiByte(CP_ACP, u""), "");
}

}  // namespace
