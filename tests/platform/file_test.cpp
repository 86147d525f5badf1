/*
 * Tests the platform file calls (createFile, readFile, writeFile, closeHandle, abandonFile) on
 * real temporary folders. The cases cover each disposition, refusal of anything but regular files,
 * the read size limit, buffered reads and writes, and the replacing save. For that save,
 * CREATE_ALWAYS on an existing file writes a temporary file, and the target changes only when
 * closeHandle succeeds. When refuseNextTemporaryFile makes the folder refuse new files, the file
 * is written in place instead. Hooks such as failNextFileWrite, refuseNextTemporaryFile and
 * beforeNextInPlaceOpen act on the next matching step only, so each test arms them right before
 * the call. A tmpfs in a private mount namespace is used to fill a disk.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_test_support.h"

namespace {

using namespace platform;
using vantaro_test::readFileBytes;
using vantaro_test::TempFolder;
using vantaro_test::writeFileBytes;

// Converts the path to UTF-16 and shares reading and writing, so the tests' own reads of the path
// are not blocked.
FileHandle openFile(const std::filesystem::path& path, std::uint32_t access, std::uint32_t disposition)
{
    const std::u16string wide = vantaro_test::widePath(path);
    return createFile(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition, FILE_ATTRIBUTE_NORMAL);
}

// Appends chunk after chunk until readFile fails or reports 0 octets, which marks the end.
std::string readAll(FileHandle file, std::uint32_t chunk)
{
    std::string out;
    std::vector<char> buffer(chunk);
    std::uint32_t n = 0;
    while (readFile(file, buffer.data(), chunk, &n) && n > 0) out.append(buffer.data(), n);
    return out;
}

// True only when every octet was written.
bool writeText(FileHandle file, const std::string& text)
{
    std::uint32_t n = 0;
    return writeFile(file, text.data(), static_cast<std::uint32_t>(text.size()), &n) && n == text.size();
}

struct DispositionCase {
    std::uint32_t disposition;
    bool exists;
    bool opens;
    // For example, "ABd content" is "AB" written over the first two octets of "old content"
    // without truncating.
    std::string afterWrite;  // content after writing "AB" and closing (when it opens)
};

TEST(PlatformFile, Dispositions)
{
    // Dispositions 0 and 6 are not valid and are refused, leaving the old file untouched.
    const std::vector<DispositionCase> cases = {
        {CREATE_NEW, false, true, "AB"},          {CREATE_NEW, true, false, "old content"},
        {CREATE_ALWAYS, false, true, "AB"},       {CREATE_ALWAYS, true, true, "AB"},
        {OPEN_EXISTING, false, false, ""},        {OPEN_EXISTING, true, true, "ABd content"},
        {OPEN_ALWAYS, false, true, "AB"},         {OPEN_ALWAYS, true, true, "ABd content"},
        {TRUNCATE_EXISTING, false, false, ""},    {TRUNCATE_EXISTING, true, true, "AB"},
        {0, true, false, "old content"},          {6, true, false, "old content"},
    };
    for (const DispositionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "disposition " << c.disposition << (c.exists ? " on a file" : " on nothing"));
        TempFolder folder;
        const auto path = folder / "file.dat";
        if (c.exists) writeFileBytes(path, "old content");
        FileHandle file = openFile(path, GENERIC_WRITE, c.disposition);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file != nullptr) {
            EXPECT_TRUE(writeText(file, "AB"));
            EXPECT_TRUE(closeHandle(file));
        }
        // The file exists afterwards exactly when it opened or already existed.
        EXPECT_EQ(std::filesystem::exists(path), c.opens || c.exists);
        if (std::filesystem::exists(path)) {
            EXPECT_EQ(readFileBytes(path), c.afterWrite);
        }
        // The replacing save's temporary file must be gone once closing is done.
        EXPECT_EQ(folder.names().size(), std::filesystem::exists(path) ? 1u : 0u) << "no temporary file left";
    }
}

TEST(PlatformFile, OnlyRegularFilesOpen)
{
    TempFolder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto dir = folder / "dir";
    std::filesystem::create_directory(dir);
    // A FIFO, a directory and a device are refused under every disposition and access: 3 × 4 × 3 =
    // 36 opens.
    for (const std::filesystem::path& path : {fifo, dir, std::filesystem::path("/dev/null")}) {
        for (std::uint32_t disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
            for (std::uint32_t access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
                FileHandle file = openFile(path, access, disposition);
                EXPECT_EQ(file, nullptr) << path << " disposition " << disposition << " access " << access;
                // Abandoned rather than closed, so an unexpected open leaves nothing replaced.
                if (file != nullptr) abandonFile(file);
            }
        }
    }
    // Nothing was created beside the two entries made here, not even by CREATE_ALWAYS.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dir", "fifo"}));
}

TEST(PlatformFile, ReadingIsRefusedAboveTheLimit)
{
    TempFolder folder;
    const auto path = folder / "large.dat";
    writeFileBytes(path, "");
    // One octet over the limit, which refuses every open with read access.
    std::filesystem::resize_file(path, maxDataOctets + 1);  // sparse: takes no disk space
    EXPECT_EQ(openFile(path, GENERIC_READ, OPEN_EXISTING), nullptr);
    EXPECT_EQ(openFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), nullptr);
    FileHandle writer = openFile(path, GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_NE(writer, nullptr) << "writing is not limited";
    closeHandle(writer);

    // Exactly at the limit it opens, and a sparse file reads as zero octets.
    std::filesystem::resize_file(path, maxDataOctets);
    FileHandle file = openFile(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    char octet = 1;
    std::uint32_t n = 0;
    EXPECT_TRUE(readFile(file, &octet, 1, &n));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(octet, 0);
    closeHandle(file);
}

TEST(PlatformFile, BufferedReadsGiveTheFileInOrder)
{
    TempFolder folder;
    const auto path = folder / "data.dat";
    const std::string content = vantaro_test::countingOctets(200000);
    writeFileBytes(path, content);
    // Chunks smaller than, around and larger than the 200000-octet file and the 65536 size.
    for (std::uint32_t chunk : {1u, 7u, 65536u, 100000u, 300000u}) {
        FileHandle file = openFile(path, GENERIC_READ, OPEN_EXISTING);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(readAll(file, chunk), content) << "chunk " << chunk;
        std::uint32_t n = 5;
        char octet;
        // At the end, readFile still succeeds and sets n to 0, overwriting the 5.
        EXPECT_TRUE(readFile(file, &octet, 1, &n)) << "the end again";
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(writeText(file, "x")) << "no write access";
        EXPECT_TRUE(closeHandle(file));
    }
}

TEST(PlatformFile, WriteAfterReadContinuesWhereTheReaderStopped)
{
    TempFolder folder;
    const auto path = folder / "data.dat";
    writeFileBytes(path, "0123456789");
    FileHandle file = openFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    char three[3];
    std::uint32_t n = 0;
    // Reading 3 octets moves the position to 3, so "ab" lands on octets 3 and 4, and reading
    // resumes at 5.
    ASSERT_TRUE(readFile(file, three, 3, &n));
    EXPECT_TRUE(writeText(file, "ab"));
    EXPECT_EQ(readAll(file, 4), "56789");
    EXPECT_TRUE(closeHandle(file));
    EXPECT_EQ(readFileBytes(path), "012ab56789");
}

TEST(PlatformFile, ReplacementKeepsTheOldFileUntilItIsComplete)
{
    TempFolder folder;
    const auto path = folder / "key.dat";
    writeFileBytes(path, "old content");
    ::chmod(path.c_str(), 0640);

    FileHandle file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    // 100000 octets are written, but the path still shows the old content until closeHandle
    // succeeds.
    EXPECT_TRUE(writeText(file, vantaro_test::countingOctets(100000)));
    EXPECT_EQ(readFileBytes(path), "old content") << "not replaced before it is complete";
    EXPECT_TRUE(closeHandle(file));
    EXPECT_EQ(readFileBytes(path), vantaro_test::countingOctets(100000));
    // The replacement keeps the old file's mode, and no temporary file remains.
    EXPECT_EQ(vantaro_test::permissionBits(path), 0640u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"key.dat"});

    const auto fresh = folder / "new.dat";
    file = openFile(fresh, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(closeHandle(file));
    // A new file gets 0666 minus the umask; with umask 022 that is 0644.
    EXPECT_EQ(vantaro_test::permissionBits(fresh), 0666u & ~vantaro_test::currentUmask());
}

// A lost write (buffered or not), or an abandoned file, leaves the old file and no temporary.
TEST(PlatformFile, FailedReplacementLeavesTheOldFile)
{
    struct Case {
        const char* label;
        // For 10 octets the write is buffered, so the armed failure shows only at close; 100000
        // octets go out at once and fail in writeText.
        std::size_t length;  // octets written before the failure shows
        bool abandon;
        bool writeFails;     // the write itself reports the failure (unbuffered)
    };
    for (const Case& c : {Case{"buffered write lost at close", 10, false, false},
                          Case{"large write fails at once", 100000, false, true},
                          Case{"abandoned", 10, true, false}}) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const auto path = folder / "key.dat";
        writeFileBytes(path, "old content");
        FileHandle file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(file, nullptr);
        if (!c.abandon) failNextFileWrite();
        EXPECT_EQ(writeText(file, vantaro_test::countingOctets(c.length)), !c.writeFails);
        if (c.abandon) {
            abandonFile(file);
        } else {
            if (c.writeFails) {
                // Once a write is lost, later writes on the same handle also fail.
                EXPECT_FALSE(writeText(file, "more")) << "a lost write stays lost";
            }
            // Closing reports the loss and does not replace the file.
            EXPECT_FALSE(closeHandle(file));
        }
        EXPECT_EQ(readFileBytes(path), "old content");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"key.dat"});
    }
}

// Octets unlike countingOctets of any length, so that old and new content never agree.
std::string oldOctets(std::size_t length)
{
    std::string out = vantaro_test::countingOctets(length);
    for (char& c : out) c = static_cast<char>(c ^ 0x5A);
    return out;
}

// Saves `content` over the file at path; true when every step reported success.
bool save(const std::filesystem::path& path, const std::string& content)
{
    FileHandle file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (file == nullptr) return false;
    const bool written = writeText(file, content);
    return closeHandle(file) && written;
}

// Where the folder refuses new files, an existing file is written in place. Its old content
// stays until the new one is complete: a save that fails half-way or is abandoned leaves it
// byte for byte, whether the new content is shorter or longer. A file that does not exist yet
// cannot be made there.
TEST(PlatformFile, WritingInPlaceKeepsTheOldContentUntilComplete)
{
    enum class End { saved, abandoned, writeFailsHalfWay, bufferedWriteLost };
    struct Case {
        const char* label;
        std::size_t oldLength, newLength;
        End end;
    };
    // Shorter and longer new content check that truncation and growth both wait for success;
    // "nothing written" saves an empty file over 100 octets.
    const std::vector<Case> cases = {
        {"shorter, saved", 100000, 10, End::saved},
        {"longer, saved", 10, 100000, End::saved},
        {"nothing written, saved", 100, 0, End::saved},
        {"shorter, abandoned", 100000, 10, End::abandoned},
        {"longer, abandoned", 10, 100000, End::abandoned},
        {"nothing written, abandoned", 100, 0, End::abandoned},
        {"longer, write fails half-way", 100000, 300000, End::writeFailsHalfWay},
        {"shorter, write fails half-way", 200000, 100000, End::writeFailsHalfWay},
        {"buffered write lost at close", 100000, 10, End::bufferedWriteLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const auto path = folder / "key.dat";
        const std::string old = oldOctets(c.oldLength);
        const std::string fresh = vantaro_test::countingOctets(c.newLength);
        writeFileBytes(path, old);
        ::chmod(path.c_str(), 0640);
        // Forces the in-place path for the next open only.
        refuseNextTemporaryFile();
        // Read access as well, so the test can read past the new content before closing.
        FileHandle file = openFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(file, nullptr);
        if (c.end == End::writeFailsHalfWay) failNextFileWrite();
        EXPECT_EQ(writeText(file, fresh), c.end != End::writeFailsHalfWay);
        if (c.end == End::saved) {
            // After a write of the whole new content, nothing of the old content follows it.
            EXPECT_EQ(readAll(file, 4096), "") << "nothing of the old content after the new";
        }
        // Armed after the write, so the failure hits the flush at close.
        if (c.end == End::bufferedWriteLost) failNextFileWrite();
        if (c.end == End::abandoned) {
            abandonFile(file);
        } else {
            EXPECT_EQ(closeHandle(file), c.end == End::saved);
        }
        // Compared with == inside EXPECT_TRUE so a failure does not print hundreds of kilobytes.
        EXPECT_TRUE(readFileBytes(path) == (c.end == End::saved ? fresh : old)) << "content of the file";
        EXPECT_EQ(vantaro_test::permissionBits(path), 0640u);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"key.dat"});
    }

    TempFolder folder;
    refuseNextTemporaryFile();
    // In-place writing needs an existing file, so a new one cannot be made while the folder
    // refuses new files.
    EXPECT_EQ(openFile(folder / "new.dat", GENERIC_WRITE, CREATE_ALWAYS), nullptr);
}

// The file written in place is the one checked: a symbolic link or another file put in its
// place between the check and the open is refused, and neither it nor its target is touched.
std::filesystem::path swapFolder;

TEST(PlatformFile, WritingInPlaceRefusesAFileSwappedIn)
{
    struct Case {
        const char* label;
        // A plain function pointer cannot capture, so the swaps read the global swapFolder set
        // below.
        void (*swap)();
    };
    const std::vector<Case> cases = {
        {"symbolic link",
         [] {
             std::filesystem::remove(swapFolder / "key.dat");
             std::filesystem::create_symlink(swapFolder / "other.dat", swapFolder / "key.dat");
         }},
        {"another file", [] { std::filesystem::rename(swapFolder / "other.dat", swapFolder / "key.dat"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        swapFolder = folder.path();
        writeFileBytes(folder / "key.dat", "old content");
        writeFileBytes(folder / "other.dat", "other content");
        refuseNextTemporaryFile();
        // Runs the swap between the check of key.dat and its in-place open.
        beforeNextInPlaceOpen(c.swap);
        FileHandle file = openFile(folder / "key.dat", GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) closeHandle(file);
        // The open is refused and the swapped-in entry is left alone: through the link or the
        // renamed file, key.dat reads "other content".
        EXPECT_EQ(readFileBytes(folder / "key.dat"), "other content");
    }
}

// A small disk of its own for a test (a tmpfs, in a mount namespace of the test process so that
// nothing of it is seen or left outside), which can be filled so that no inode or no block is free.
class SmallDisk {
public:
    SmallDisk(std::filesystem::path path, const std::string& options) : path_(std::move(path))
    {
        // Leaves the mount namespace only once per process, caching the result; private
        // propagation keeps the tmpfs from showing outside. On failure the reason is kept and the
        // test is skipped.
        static const std::string noNamespace = [] {
            const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            return own ? std::string() : std::string("no mount namespace of its own: ") + std::strerror(errno);
        }();
        notMounted_ = noNamespace;
        if (!notMounted_.empty()) return;
        std::filesystem::create_directory(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            notMounted_ = std::string("no tmpfs mounted: ") + std::strerror(errno);
        }
    }
    ~SmallDisk()
    {
        // Unmounts only what was mounted, detaching in case anything still refers to it.
        if (notMounted_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when mounted, else why not.
    const std::string& notMounted() const { return notMounted_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Creates empty files until no inode is left.
    void useEveryInode() const
    {
        // O_EXCL on new names until creation fails, which should be with ENOSPC.
        for (int i = 0;; ++i) {
            const int fd = ::open((path_ / ("inode-" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0) {
                EXPECT_EQ(errno, ENOSPC);
                return;
            }
            ::close(fd);
        }
    }

    // Writes a file until no block is left.
    void useEveryBlock() const
    {
        // Writes 4096-octet chunks until write fails, which should be with ENOSPC.
        const int fd = ::open((path_ / "blocks").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'f');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    std::vector<std::string> names() const { return vantaro_test::folderNames(path_); }

private:
    std::filesystem::path path_;
    std::string notMounted_;
};

// A full disk fails the save and leaves the old file byte for byte, and every other file as it
// was: no temporary file can be made (no inode) or filled (no block), and a folder that refuses
// new files does not make a full disk a reason to write in place.
TEST(PlatformFile, FullDiskLeavesTheOldFile)
{
    struct Case {
        const char* label;
        bool noInode, noBlock, folderRefuses;
    };
    const std::vector<Case> cases = {
        {"no free inode", true, false, false},
        {"no free block", false, true, false},
        {"no free inode nor block", true, true, false},
        {"no free block, written in place", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        // Worked size: a 256 KiB tmpfs holds the 100000-octet old file, but not that plus a
        // 200000-octet temporary (300000 > 262144).
        const SmallDisk disk(folder / "disk", "size=256k,nr_inodes=40,mode=0700");
        // Skipping here ends the whole test, remaining cases included.
        if (!disk.notMounted().empty()) GTEST_SKIP() << disk.notMounted();
        const auto path = disk / "key.dat";
        const std::string old = oldOctets(100000);
        writeFileBytes(path, old);
        ASSERT_EQ(readFileBytes(path), old);
        // Blocks are filled first, because the "blocks" file itself needs an inode.
        if (c.noBlock) disk.useEveryBlock();
        if (c.noInode) disk.useEveryInode();
        // Taken after filling, so that the filler files count as the state that must not change.
        const std::vector<std::string> before = disk.names();

        // Even with the folder refusing new files, the full disk must fail the save rather than
        // overwrite in place.
        if (c.folderRefuses) refuseNextTemporaryFile();
        EXPECT_FALSE(save(path, vantaro_test::countingOctets(200000)));
        EXPECT_TRUE(readFileBytes(path) == old) << "content of the old file";
        EXPECT_EQ(disk.names(), before);
    }
}

// A save killed half-way leaves its temporary file; the next save of the same file removes
// it, but not one that a save under way holds, nor those of other files or other names.
TEST(PlatformFile, StaleTemporariesGoAtTheNextSave)
{
    TempFolder folder;
    const auto path = folder / "key.dat";
    writeFileBytes(path, "old");
    // Names of this file's temporaries. The kept ones differ by a non-hex letter, a short tag,
    // another file's name, or a missing leading dot.
    const std::string stale = ".key.dat.vantaro-0123456789abcdef.tmp";
    const std::string held = ".key.dat.vantaro-fedcba9876543210.tmp";
    const std::vector<std::string> kept = {".key.dat.vantaro-0123456789abcdeg.tmp", ".key.dat.vantaro-01234.tmp",
                                           ".other.dat.vantaro-0123456789abcdef.tmp", "key.dat.vantaro-0123456789abcdef.tmp"};
    for (const std::string& name : kept) writeFileBytes(folder / name, "x");
    writeFileBytes(folder / stale, "half");
    writeFileBytes(folder / held, "busy");
    const int holder = ::open((folder / held).c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // An exclusive flock marks a temporary as held by a save under way, so it must survive.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    FileHandle file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    // The save's own temporary file has the recognisable name.
    std::size_t ours = 0;
    // Counts the entries that are neither kept, held nor the stale one: the save's own temporary.
    for (const std::string& name : folder.names()) {
        if (name.rfind(".key.dat.vantaro-", 0) == 0 && name != held &&
            std::find(kept.begin(), kept.end(), name) == kept.end()) {
            ++ours;
            EXPECT_NE(name, stale);
        }
    }
    // Exactly one, and the stale temporary is already gone at open.
    EXPECT_EQ(ours, 1u);
    EXPECT_TRUE(writeText(file, "new"));
    EXPECT_TRUE(closeHandle(file));
    ::close(holder);
    std::vector<std::string> expected = kept;
    expected.push_back(held);
    expected.push_back("key.dat");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = folder.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFileBytes(path), "new");
}

// The replaced file keeps its owner and group where the process may set them (as root).
TEST(PlatformFile, ReplacementKeepsOwnerAndGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged user may give a file away";
    TempFolder folder;
    const auto path = folder / "key.dat";
    writeFileBytes(path, "old");
    // Arbitrary ids that differ from root's, so a kept owner can be told apart.
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
    ::chmod(path.c_str(), 0604);
    FileHandle file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(writeText(file, "new"));
    EXPECT_TRUE(closeHandle(file));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST(PlatformFile, ReplacingThroughALinkKeepsTheLink)
{
    TempFolder folder;
    const auto real = folder / "real.dat";
    const auto link = folder / "link.dat";
    writeFileBytes(real, "old");
    std::filesystem::create_symlink(real, link);
    // Replacing through the link writes the target's content and leaves the link itself a link.
    FileHandle file = openFile(link, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(writeText(file, "new"));
    EXPECT_TRUE(closeHandle(file));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFileBytes(real), "new");
}

TEST(PlatformFile, PathsThatNameNoFile)
{
    TempFolder folder;
    // A lone surrogate cannot name a file.
    const std::u16string lone = vantaro_test::widePath(folder / "x") + u'\xD800';
    EXPECT_EQ(createFile(lone.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0), nullptr);
    EXPECT_EQ(createFile(u"", GENERIC_READ, 0, OPEN_EXISTING, 0), nullptr);
    EXPECT_EQ(createFile(nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0), nullptr);
    // A missing parent folder is refused, not created.
    EXPECT_EQ(openFile(folder / "missing" / "x.dat", GENERIC_WRITE, CREATE_ALWAYS), nullptr);
    const std::u16string japanese = vantaro_test::widePath(folder.path()) + u"/鍵.key";
    FileHandle file = createFile(japanese.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(closeHandle(file));
    // The UTF-16 name is stored on disk as the UTF-8 name the listing shows.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"鍵.key"});
    // Closing a null handle fails.
    EXPECT_FALSE(closeHandle(nullptr));
}

}  // namespace
