/*
 * Tests NWin32Ifstream and NWin32Ofstream on real files in temporary folders. Reading is checked
 * the way the program reads: one octet per get() until fail(). Streams start out failed before
 * their first operation, and a failed get leaves its argument unchanged. Writing is checked as a
 * save, where the new content appears only once the stream closes or is destroyed after complete
 * writes. A failed write, a failed close or an exception leaves the old content, its permission
 * bits and no temporary file; platform hooks force these failures and in-place writing.
 */
#include "win32/fstream.h"

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_test_support.h"

namespace {

using quorvel::NWin32FstreamBase;
using quorvel::NWin32Ifstream;
using quorvel::NWin32Ofstream;
using vantaro_test::readFileBytes;
using vantaro_test::TempFolder;
using vantaro_test::writeFileBytes;

constexpr NWin32FstreamBase::open_mode_type readBytes = NWin32FstreamBase::mode_read | NWin32FstreamBase::mode_bytes;
constexpr NWin32FstreamBase::open_mode_type writeBytes = NWin32FstreamBase::mode_write | NWin32FstreamBase::mode_bytes;
// Lacks mode_bytes; the Modes and WritesAsTheProgramSaves tests show it writes the same octets.
constexpr NWin32FstreamBase::open_mode_type writeText = NWin32FstreamBase::mode_write;

// Reads as the program's file opening does: octet by octet until the stream fails.
std::string readAsTheProgramDoes(const std::filesystem::path& path)
{
    const std::u16string wide = vantaro_test::widePath(path);
    NWin32Ifstream in(wide.c_str(), readBytes);
    std::string content;
    char c = '\0';
    // Stops at the first failed get, so an empty file yields an empty string and nothing from the
    // failed read is appended.
    for (in.get(c); !in.fail(); in.get(c)) content.push_back(c);
    return content;
}

TEST(Win32Ifstream, ReadsEveryOctetThenFails)
{
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{200000}}) {
        TempFolder folder;
        const auto path = folder / "data.dat";
        const std::string content = vantaro_test::countingOctets(length);
        writeFileBytes(path, content);
        EXPECT_EQ(readAsTheProgramDoes(path), content) << length << " octets";

        const std::u16string wide = vantaro_test::widePath(path);
        NWin32Ifstream in(wide.c_str(), readBytes);
        EXPECT_TRUE(in.isOpen());
        EXPECT_TRUE(in.fail()) << "not good before the first read";
        // Reads exactly `length` octets into throwaway chars; only the read after the last octet
        // is checked.
        for (std::size_t i = 0; i < length; ++i) in.get(*std::make_unique<char>());
        char c = 'u';
        in.get(c);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(c, 'u') << "left as it was at the end";
    }
}

// A missing file, a FIFO, a directory and a file one octet above maxDataOctets all fail to open.
// The stream then fails each get without writing to its argument, and close returns false.
TEST(Win32Ifstream, FilesThatDoNotOpen)
{
    TempFolder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto large = folder / "large.dat";
    writeFileBytes(large, "");
    // resize_file makes the file large without writing its octets.
    std::filesystem::resize_file(large, platform::maxDataOctets + 1);
    for (const std::filesystem::path& path : {folder / "missing.dat", fifo, folder.path(), large}) {
        const std::u16string wide = vantaro_test::widePath(path);
        NWin32Ifstream in(wide.c_str(), readBytes);
        EXPECT_FALSE(in.isOpen()) << path;
        char c = 'u';
        in.get(c);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(c, 'u');
        EXPECT_FALSE(in.close());
    }
}

struct ModeCase {
    NWin32FstreamBase::open_mode_type mode;
    bool opens;
    std::string after;  // the file after "old content" was there and "AB" was put
};

// Only mode_write gives write access: mode_create_always alone opens, but the puts fail. mode_read
// with mode_write overwrites in place from the start, giving "ABd content". Adding
// mode_open_always, or giving mode_bytes or no flag alone, fails to open. Every case leaves only
// file.dat in the folder.
TEST(Win32Fstream, Modes)
{
    const std::vector<ModeCase> cases = {
        {writeBytes, true, "AB"},
        {writeText, true, "AB"},
        {NWin32FstreamBase::mode_create_always, true, "old content"},  // no write access: the put fails
        {NWin32FstreamBase::mode_read | NWin32FstreamBase::mode_write, true, "ABd content"},
        {NWin32FstreamBase::mode_read | NWin32FstreamBase::mode_create_always, true, "old content"},
        {readBytes, true, "old content"},
        {NWin32FstreamBase::mode_read | NWin32FstreamBase::mode_open_always, false, "old content"},
        {NWin32FstreamBase::mode_write | NWin32FstreamBase::mode_open_always, false, "old content"},
        {NWin32FstreamBase::mode_bytes, false, "old content"},
        {0, false, "old content"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode 0x" << std::hex << c.mode);
        TempFolder folder;
        const auto path = folder / "file.dat";
        writeFileBytes(path, "old content");
        const std::u16string wide = vantaro_test::widePath(path);
        {
            NWin32Ofstream out(wide.c_str(), c.mode);
            EXPECT_EQ(out.isOpen(), c.opens);
            out.put('A');
            out.put('B');
        }
        EXPECT_EQ(readFileBytes(path), c.after);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"file.dat"});
    }
}

// The byte stream is written octet by octet, the text stream in one write; both files must end
// with identical octets.
TEST(Win32Ofstream, WritesAsTheProgramSaves)
{
    TempFolder folder;
    const std::string octets = vantaro_test::countingOctets(100000);
    const auto bytesPath = folder / "bytes.dat";
    const auto textPath = folder / "text.dat";
    {
        const std::u16string wide = vantaro_test::widePath(bytesPath);
        NWin32Ofstream out(wide.c_str(), writeBytes);
        EXPECT_TRUE(out.fail()) << "not good before the first write";
        for (char c : octets) out.put(c);
        EXPECT_FALSE(out.fail());
    }
    {
        const std::u16string wide = vantaro_test::widePath(textPath);
        NWin32Ofstream out(wide.c_str(), writeText);
        out.write(octets.data(), static_cast<std::uint32_t>(octets.size()));
        EXPECT_FALSE(out.fail());
        out.write(octets.data(), 0);
        // A write of zero octets sets fail(), yet close still returns true because the content
        // written before it is complete.
        EXPECT_TRUE(out.fail()) << "a write of nothing";
        EXPECT_TRUE(out.close()) << "the save itself is complete";
    }
    EXPECT_EQ(readFileBytes(bytesPath), octets);
    EXPECT_EQ(readFileBytes(textPath), octets) << "mode_bytes changes nothing";
}

// Destroying a write stream with nothing written empties the old file. This holds both normally
// and when a refused temporary file makes the stream write in place.
TEST(Win32Ofstream, ExistingFileIsEmptiedEvenWhenNothingIsWritten)
{
    for (bool inPlace : {false, true}) {
        TempFolder folder;
        const auto path = folder / "key.key";
        writeFileBytes(path, "old content");
        const std::u16string wide = vantaro_test::widePath(path);
        if (inPlace) platform::refuseNextTemporaryFile();
        { NWin32Ofstream out(wide.c_str(), writeBytes); }
        EXPECT_EQ(readFileBytes(path), "") << (inPlace ? "in place" : "replaced");
    }
}

// A path in a missing folder cannot be created; the stream stays failed through put and close, and
// close returns false.
TEST(Win32Ofstream, FileThatCannotBeCreatedIsAFailedSave)
{
    TempFolder folder;
    const std::u16string wide = vantaro_test::widePath(folder / "missing" / "key.key");
    NWin32Ofstream out(wide.c_str(), writeBytes);
    EXPECT_FALSE(out.isOpen());
    out.put('x');
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.fail());
}

// A save that does not complete leaves the old file as it was, and no temporary file; so does
// one written in place, in a folder that refuses new files.
TEST(Win32Ofstream, IncompleteSaveLeavesTheOldFile)
{
    struct Case {
        const char* label;
        void (*save)(const char16_t* path);
        bool closeReported;  // close() was called and must report failure
    };
    // A large write whose file write fails, after which puts fail too; a put whose write fails at
    // close, so close returns false; and an exception that destroys the stream during unwinding.
    const std::vector<Case> cases = {
        {"write fails at once",
         [](const char16_t* path) {
             NWin32Ofstream out(path, writeText);
             const std::string text(100000, 'a');
             platform::failNextFileWrite();
             out.write(text.data(), static_cast<std::uint32_t>(text.size()));
             EXPECT_TRUE(out.fail());
             out.put('b');
             EXPECT_TRUE(out.fail()) << "the content has a gap: later writes fail too";
         },
         false},
        {"buffered write lost, reported by close",
         [](const char16_t* path) {
             NWin32Ofstream out(path, writeBytes);
             out.put('a');
             platform::failNextFileWrite();
             EXPECT_FALSE(out.close());
             EXPECT_TRUE(out.fail());
             out.put('b');
             EXPECT_TRUE(out.fail()) << "closed";
         },
         true},
        {"exception while saving",
         [](const char16_t* path) {
             try {
                 NWin32Ofstream out(path, writeBytes);
                 out.put('a');
                 throw std::runtime_error("interrupted");
             } catch (const std::runtime_error&) {
             }
         },
         false},
    };
    // Each case runs with and without the temporary file refused. Both times the file keeps its
    // content and mode 0600, and the folder holds only key.key.
    for (const Case& c : cases) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.label << (inPlace ? ", in place" : ""));
            TempFolder folder;
            const auto path = folder / "key.key";
            writeFileBytes(path, "old content");
            ::chmod(path.c_str(), 0600);
            const std::u16string wide = vantaro_test::widePath(path);
            if (inPlace) platform::refuseNextTemporaryFile();
            c.save(wide.c_str());
            EXPECT_EQ(readFileBytes(path), "old content");
            EXPECT_EQ(vantaro_test::permissionBits(path), 0600u);
            EXPECT_EQ(folder.names(), std::vector<std::string>{"key.key"});
        }
    }
}

TEST(Win32Ofstream, OldFileStaysUntilTheNewOneIsComplete)
{
    TempFolder folder;
    const auto path = folder / "data.txt";
    writeFileBytes(path, "old content");
    ::chmod(path.c_str(), 0640);
    const std::u16string wide = vantaro_test::widePath(path);
    // Inside a handler of an exception: the stream's own scope ends normally, so it completes.
    try {
        throw std::runtime_error("earlier");
    } catch (const std::runtime_error&) {
        NWin32Ofstream out(wide.c_str(), writeText);
        out.write("new content", 11);
        // Checked while the stream is still open: the new content is not yet in the file.
        EXPECT_EQ(readFileBytes(path), "old content");
    }
    // After the scope ends, the new content is in place and keeps the old 0640 mode, and it reads
    // back through NWin32Ifstream as well.
    EXPECT_EQ(readFileBytes(path), "new content");
    EXPECT_EQ(vantaro_test::permissionBits(path), 0640u);
    EXPECT_EQ(readAsTheProgramDoes(path), "new content");
}

}  // namespace
