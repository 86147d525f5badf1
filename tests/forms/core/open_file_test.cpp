/*
 * Tests the helpers behind opening a file. DataFileText turns a data file's octets into field text
 * by filter index: 1 decodes them as text, 2 writes hex digits in the chosen letter case, and
 * other indexes give nothing. KeyFileOctets fills a key by index and reports failure for a
 * malformed hex key file. ReadWholeFile and ReadStream give the complete content or no value. Each
 * table of cases runs under SCOPED_TRACE, so a failing expectation names its case.
 */
#include "forms/core/open_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "file_test_support.h"
#include "platform/data_limit.h"
#include "win32/fstream.h"

namespace {

using quorvel::NOctetString;
using namespace vantaro::openfile;
using vantaro::hexfield::LetterCase;
using vantaro_test::TempFolder;

// Copies every char of the view as one octet, so a zero octet counts when the view was built with
// an explicit length.
NOctetString octetsOf(std::string_view text) { return {text.begin(), text.end()}; }

// The read and byte modes together, which is how the stream in the growing-file test is opened.
constexpr unsigned readBytes = quorvel::NWin32FstreamBase::mode_read | quorvel::NWin32FstreamBase::mode_bytes;

// ---------------------------------------------------------------------------------------------
// Data files: the text their content gives the field, by filter index.

TEST(OpenFileData, TextByFilterIndex) {
    struct Case {
        const char* what;
        std::string_view content;
        int index;
        LetterCase letterCase;
        std::u16string_view expect;
    };
    // Views with a zero octet are built with an explicit length of 3 or 5; without it the literal
    // would stop at the zero.
    const Case cases[] = {
        {"hex file: the text as it stands", "0x01, 0x02\n12 3g", 1, LetterCase::Upper, u"0x01, 0x02\n12 3g"},
        {"hex file: the ANSI code page", "\x83\x41\x5C", 1, LetterCase::Lower, u"\u30A2\\"},
        {"hex file: an invalid octet replaced", "a\x80" "b\x83", 1, LetterCase::Lower, u"a\uFFFDb\uFFFD"},
        {"hex file: a zero octet shown as a replacement", std::string_view("1\0" "2", 3), 1, LetterCase::Lower, u"1\uFFFD2"},
        {"binary file, lower case", std::string_view("\0\xFF\xAB", 3), 2, LetterCase::Lower, u"00ffab"},
        {"binary file, upper case", std::string_view("\0\xFF\xAB", 3), 2, LetterCase::Upper, u"00FFAB"},
        {"empty hex file", "", 1, LetterCase::Lower, u""},
        {"empty binary file", "", 2, LetterCase::Lower, u""},
        {"index 0 reads nothing", "12", 0, LetterCase::Lower, u""},
        {"index 3 reads nothing", "12", 3, LetterCase::Lower, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DataFileText(octetsOf(c.content), c.index, c.letterCase), c.expect);
    }
}

// ---------------------------------------------------------------------------------------------
// Key files: the octets, or a failure that hands on no part of a key.

TEST(OpenFileKey, OctetsByFilterIndex) {
    struct Case {
        const char* what;
        std::string_view content;
        int index;
        bool ok;
        NOctetString expect;
    };
    const Case cases[] = {
        {"raw key file", "\x80\x08" "ABCDEFGH", 1, true, octetsOf("\x80\x08" "ABCDEFGH")},
        {"raw key file holding digits is not decoded", "0a0b", 1, true, octetsOf("0a0b")},
        {"hex key file, lines of digits", "0a0B\n0c\r\n 0d\t", 2, true, {0x0A, 0x0B, 0x0C, 0x0D}},
        {"hex key file, white space inside an octet", "0\x0b" "a\x0c" "f\x0d" "f", 2, true, {0x0A, 0xFF}},
        {"empty hex key file", "", 2, true, {}},
        {"hex key file with 0x", "0x0a", 2, false, {}},
        {"hex key file with a comma", "0a,0b", 2, false, {}},
        {"hex key file with an odd digit count", "0a0b0", 2, false, {}},
        {"hex key file with a byte-order mark", "\xEF\xBB\xBF" "0a", 2, false, {}},
        {"hex key file with a zero octet", std::string_view("0a\0" "0b", 5), 2, false, {}},
        {"hex key file whose digits stop at a bad octet", "0a0b0c0d0e!", 2, false, {}},
        {"index 3 reads nothing", "0a", 3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts non-empty, so each case shows that it is overwritten. A failure leaves
        // it empty, never holding stale or partly decoded octets, and index 3 also leaves it
        // empty.
        NOctetString octets{0x55, 0x66};
        // Both the returned flag and the resulting octets are checked, since an empty key with
        // true is itself a valid result.
        EXPECT_EQ(KeyFileOctets(octetsOf(c.content), c.index, octets), c.ok);
        EXPECT_EQ(octets, c.expect);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading the chosen file: whole or not at all.

TEST(OpenFileRead, WholeFileOrNothing) {
    TempFolder folder;
    const std::string content = vantaro_test::countingOctets(200000);  // several read buffers
    vantaro_test::writeFileBytes(folder / "data.bin", content);
    vantaro_test::writeFileBytes(folder / "empty.bin", "");

    const std::optional<NOctetString> whole = ReadWholeFile(vantaro_test::widePath(folder / "data.bin"));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, octetsOf(content));

    const std::optional<NOctetString> empty = ReadWholeFile(vantaro_test::widePath(folder / "empty.bin"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    // A missing file and a folder given as the path both yield no value, not an empty one.
    EXPECT_FALSE(ReadWholeFile(vantaro_test::widePath(folder / "missing.bin")).has_value());
    EXPECT_FALSE(ReadWholeFile(vantaro_test::widePath(folder.path())).has_value());
}

// A file that grows past the platform's limit while it is read fails part way: the octets
// read up to then are not handed on as the file's content.
TEST(OpenFileRead, ReadFailingPartWayGivesNothing) {
    TempFolder folder;
    const std::filesystem::path path = folder / "growing.bin";
    // The file starts at exactly the platform's limit, so it can still be opened and read within
    // bounds.
    vantaro_test::writeFileBytes(path, std::string(platform::maxDataOctets, 'a'));
    const std::u16string name = vantaro_test::widePath(path);
    quorvel::NWin32Ifstream in(name.c_str(), readBytes);
    ASSERT_TRUE(in.isOpen());
    {
        // The appending stream closes at the end of this block, before the read starts, so the
        // open reader meets four octets beyond the limit.
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        grow << "more";
    }
    // ReadStream works on the stream already opened, so the growth happens after the open but
    // before any reading.
    EXPECT_FALSE(ReadStream(in).has_value());
}

}  // namespace
