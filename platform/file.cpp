#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace platform {

struct FileObject {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool failed = false;              // a write was lost; the content is incomplete
    std::uint64_t readTotal = 0;
    std::vector<std::uint8_t> readBuffer;
    std::size_t readPos = 0, readEnd = 0;
    std::vector<std::uint8_t> writeBuffer;
    std::string target;               // CREATE_ALWAYS: the file to replace
    std::string temporary;            // CREATE_ALWAYS: where the new content is written
    // CREATE_ALWAYS without a temporary file: the target itself is written, its old content
    // kept until the new one is complete.
    bool inPlace = false;
    bool touched = false;             // in place: a write was made, the old content may be changed
    std::vector<std::uint8_t> oldContent;
    std::uint64_t end = 0;            // in place: the length of the new content
};

namespace {

constexpr std::size_t bufferSize = 64 * 1024;

std::atomic<bool> writeRefused{false};
std::atomic<bool> temporaryRefused{false};
std::atomic<void (*)()> inPlaceOpenAction{nullptr};

bool toLocalPath(const char16_t* path, std::string& out)
{
    if (path == nullptr || *path == 0) return false;
    const std::u16string_view text(path);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
    }
    out = wideToMultiByte(CP_UTF8, text);
    return true;
}

int openRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t readSome(int fd, std::uint8_t* buffer, std::size_t count)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

// One system write of the file's content where the file stands. In place, the new content's
// length follows what is written.
bool writeOut(FileObject& file, const std::uint8_t* data, std::size_t count)
{
    file.touched = true;
    if (writeRefused.exchange(false)) {
        // A full disk takes part of a write before it refuses the rest.
        [[maybe_unused]] const bool part = writeAll(file.fd, data, count / 2);
        errno = ENOSPC;
        return false;
    }
    if (!writeAll(file.fd, data, count)) return false;
    if (!file.inPlace) return true;
    const off_t at = ::lseek(file.fd, 0, SEEK_CUR);
    if (at < 0) return false;
    file.end = std::max(file.end, static_cast<std::uint64_t>(at));
    return true;
}

// In place, reading stops at the end of the new content: the old octets after it are no longer
// the file's.
std::size_t readable(const FileObject& file, std::size_t count)
{
    if (!file.inPlace) return count;
    const off_t at = ::lseek(file.fd, 0, SEEK_CUR);
    if (at < 0 || static_cast<std::uint64_t>(at) >= file.end) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, file.end - static_cast<std::uint64_t>(at)));
}

bool flushWrites(FileObject& file)
{
    if (file.writeBuffer.empty()) return !file.failed;
    if (!file.failed && !writeOut(file, file.writeBuffer.data(), file.writeBuffer.size())) file.failed = true;
    file.writeBuffer.clear();
    return !file.failed;
}

// A write after buffered reads continues where the reader stopped, not where the read-ahead did.
bool dropReadAhead(FileObject& file)
{
    if (file.readPos == file.readEnd) return true;
    const off_t back = static_cast<off_t>(file.readEnd - file.readPos);
    file.readPos = file.readEnd = 0;
    return ::lseek(file.fd, -back, SEEK_CUR) >= 0;
}

void closeDescriptor(FileObject& file)
{
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

void discardTemporary(FileObject& file)
{
    closeDescriptor(file);
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}

std::string randomSuffix()
{
    static std::atomic<std::uint64_t> counter{0};
    std::random_device device;
    const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ ++counter;
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix;
    for (int shift = 60; shift >= 0; shift -= 4) suffix.push_back(digits[(value >> shift) & 0xF]);
    return suffix;
}

// The temporary file of a save of `name`: ".<name>.vantaro-<16 hex digits>.tmp" in the same
// folder. The prefix of the name (cut so that a name of any length leaves room in NAME_MAX).
std::string temporaryPrefix(const std::string& name)
{
    std::string prefix(1, '.');
    prefix.append(name, 0, 200);
    prefix.append(".vantaro-");
    return prefix;
}

bool isTemporaryOf(const std::string& entry, const std::string& prefix)
{
    constexpr std::size_t digits = 16;
    if (entry.size() != prefix.size() + digits + 4 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(prefix.size() + digits, 4, ".tmp") != 0) {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       entry.begin() + static_cast<std::ptrdiff_t>(prefix.size() + digits),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes what earlier saves of the same target left behind when they were killed half-way:
// regular files of ours named like its temporary files that no save holds. A save holds its
// temporary file under an exclusive lock until it ends, and the lock goes with the process, so
// a file that can be locked belongs to no save under way.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryOf(entry->d_name, prefix)) stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& entry : stale) {
        const std::string path = folder + "/" + entry;
        const int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

// The file object of a descriptor opened with O_NONBLOCK (so that opening a FIFO or a device
// never waits): only a regular file is taken, within the platform's size limit where that is
// asked, and only the very file checked before where one was (`checked`: a file written in
// place); then made blocking again and emptied where asked. Anything else is closed.
FileHandle adoptRegularFile(int fd, bool canRead, bool canWrite, bool sizeLimited, bool truncate,
                            const struct stat* checked = nullptr)
{
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        !(sizeLimited && static_cast<std::uint64_t>(info.st_size) > maxDataOctets) &&
                        (checked == nullptr || (info.st_dev == checked->st_dev && info.st_ino == checked->st_ino)) &&
                        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                        (!truncate || ::ftruncate(fd, 0) == 0);
    if (!usable) {
        ::close(fd);
        return nullptr;
    }
    auto file = new FileObject;
    file->fd = fd;
    file->canRead = canRead;
    file->canWrite = canWrite;
    file->inPlace = checked != nullptr;
    return file;
}

// Reads the whole old content of a file about to be written in place, and goes back to its start.
bool keepOldContent(FileObject& file)
{
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return false;
    try {
        file.oldContent.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t done = 0; done < file.oldContent.size();) {
        const ssize_t n = readSome(file.fd, file.oldContent.data() + done, file.oldContent.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::lseek(file.fd, 0, SEEK_SET) == 0;
}

// Writes the target itself when the folder refuses new files but the file may be written (and
// read: its old content is kept in memory). The file keeps its length until the new content is
// complete; a save that fails or is abandoned puts the old content back. The file opened must
// be the one checked: neither a symbolic link nor another file put in its place since.
FileHandle openInPlace(const std::string& target, const struct stat& checked, bool canRead, bool canWrite)
{
    if (void (*action)() = inPlaceOpenAction.exchange(nullptr)) action();
    const int fd = openRetrying(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    FileHandle file = adoptRegularFile(fd, canRead, canWrite, false, false, &checked);
    if (file != nullptr && !keepOldContent(*file)) {
        closeDescriptor(*file);
        delete file;
        return nullptr;
    }
    return file;
}

// Puts the old content back into a file written in place, with its old length.
bool restoreOldContent(FileObject& file)
{
    file.writeBuffer.clear();
    if (!file.touched) return true;
    return ::lseek(file.fd, 0, SEEK_SET) == 0 && writeAll(file.fd, file.oldContent.data(), file.oldContent.size()) &&
           ::ftruncate(file.fd, static_cast<off_t>(file.oldContent.size())) == 0 && ::fsync(file.fd) == 0;
}

// Ends a save in place: the file cut to the new content's length and on disk, or, when any of
// that fails, the old content back.
bool completeInPlace(FileObject& file)
{
    bool ok = flushWrites(file);
    file.touched = true;
    ok = ok && ::ftruncate(file.fd, static_cast<off_t>(file.end)) == 0 && ::fsync(file.fd) == 0;
    if (!ok) restoreOldContent(file);
    ok = ::close(file.fd) == 0 && ok;
    file.fd = -1;
    return ok;
}

// Opens a temporary file beside the target (which, when it exists, must be a writable regular
// file; a symbolic link is followed, so that the link stays and its file is replaced).
FileHandle openReplacement(const std::string& path, bool canRead, bool canWrite)
{
    std::string target = path;
    struct stat old {};
    bool exists = false;
    if (::lstat(path.c_str(), &old) == 0) {
        if (S_ISLNK(old.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (resolved == nullptr) return nullptr;
            target = resolved;
            std::free(resolved);
            if (::stat(target.c_str(), &old) != 0) return nullptr;
        }
        if (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;
        exists = true;
    } else if (errno != ENOENT) {
        return nullptr;
    }

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return nullptr;
    const std::string prefix = temporaryPrefix(name);
    removeStaleTemporaries(folder, prefix);

    auto file = new FileObject;
    file->canRead = canRead;
    file->canWrite = canWrite;
    file->target = target;
    // A replaced file starts private and gets the old file's permission bits once its owner
    // is set, so that no other user can open it in between; a new file gets 0666 less the umask.
    const mode_t startMode = exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && file->fd < 0; ++attempt) {
        file->temporary = folder + "/" + prefix + randomSuffix() + ".tmp";
        if (temporaryRefused.exchange(false)) {
            errno = EACCES;
        } else {
            file->fd = openRetrying(file->temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, startMode);
        }
        if (file->fd < 0 && errno != EEXIST) break;
    }
    if (file->fd < 0) {
        // Only a folder that refuses new files is written around. A full disk, a quota reached
        // or any other failure fails the save, and the old file stays as it was.
        const bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
        file->temporary.clear();
        delete file;
        return exists && refused ? openInPlace(target, old, canRead, canWrite) : nullptr;
    }
    // Held until the save ends: it tells the next save that this file is in use.
    ::flock(file->fd, LOCK_EX | LOCK_NB);
    if (exists) {
        // The owner and group where the process may (a privileged user), else the group alone
        // (one the user belongs to); then the permission bits. None of these fails the save:
        // the content is what is saved, and a file whose bits could not be set stays private.
        if (::fchown(file->fd, old.st_uid, old.st_gid) != 0 && old.st_gid != ::getegid()) {
            [[maybe_unused]] const int groupOnly = ::fchown(file->fd, static_cast<uid_t>(-1), old.st_gid);
        }
        [[maybe_unused]] const int modeKept = ::fchmod(file->fd, old.st_mode & 07777);
    }
    return file;
}

bool completeReplacement(FileObject& file)
{
    bool ok = flushWrites(file) && ::fsync(file.fd) == 0;
    ok = ::close(file.fd) == 0 && ok;
    file.fd = -1;
    if (ok) ok = ::rename(file.temporary.c_str(), file.target.c_str()) == 0;
    if (!ok) {
        discardTemporary(file);
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
    const std::size_t slash = file.target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.target.substr(0, slash);
    const int dir = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

void failNextFileWrite() { writeRefused = true; }
void refuseNextTemporaryFile() { temporaryRefused = true; }
void beforeNextInPlaceOpen(void (*action)()) { inPlaceOpenAction = action; }

FileHandle createFile(const char16_t* path, std::uint32_t access, std::uint32_t, std::uint32_t disposition,
                      std::uint32_t)
{
    std::string local;
    if (!toLocalPath(path, local)) return nullptr;
    const bool canRead = (access & GENERIC_READ) != 0;
    const bool canWrite = (access & GENERIC_WRITE) != 0;

    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // O_NONBLOCK: a FIFO must not hang the open
    flags |= canRead && canWrite ? O_RDWR : canWrite ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        return openReplacement(local, canRead, canWrite);
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!canWrite) return nullptr;
        break;  // emptied once it is known to be a regular file
    default:
        return nullptr;
    }

    const int fd = openRetrying(local.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    return adoptRegularFile(fd, canRead, canWrite, canRead, disposition == TRUNCATE_EXISTING);
}

bool readFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* octetsRead)
{
    if (octetsRead != nullptr) *octetsRead = 0;
    if (file == nullptr || file->fd < 0 || !file->canRead || (buffer == nullptr && count > 0)) return false;
    if (!flushWrites(*file)) return false;
    if (file->readBuffer.empty()) file->readBuffer.resize(bufferSize);

    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (file->readPos < file->readEnd) {
            const std::size_t n = std::min<std::size_t>(file->readEnd - file->readPos, count - done);
            std::memcpy(out + done, file->readBuffer.data() + file->readPos, n);
            file->readPos += n;
            done += n;
            continue;
        }
        const bool direct = count - done >= bufferSize;
        const ssize_t n = direct ? readSome(file->fd, out + done, readable(*file, count - done))
                                 : readSome(file->fd, file->readBuffer.data(), readable(*file, bufferSize));
        if (n < 0) return false;
        if (n == 0) break;
        if (direct) {
            done += static_cast<std::size_t>(n);
        } else {
            file->readPos = 0;
            file->readEnd = static_cast<std::size_t>(n);
        }
    }
    file->readTotal += done;
    if (file->readTotal > maxDataOctets) return false;
    if (octetsRead != nullptr) *octetsRead = static_cast<std::uint32_t>(done);
    return true;
}

bool writeFile(FileHandle file, const void* data, std::uint32_t count, std::uint32_t* octetsWritten)
{
    if (octetsWritten != nullptr) *octetsWritten = 0;
    if (file == nullptr || file->fd < 0 || !file->canWrite || (data == nullptr && count > 0)) return false;
    if (file->failed || !dropReadAhead(*file)) return false;
    const auto* octets = static_cast<const std::uint8_t*>(data);
    if (file->writeBuffer.size() + count > bufferSize && !flushWrites(*file)) return false;
    if (count >= bufferSize) {
        if (!writeOut(*file, octets, count)) {
            file->failed = true;
            return false;
        }
    } else {
        file->writeBuffer.insert(file->writeBuffer.end(), octets, octets + count);
    }
    if (octetsWritten != nullptr) *octetsWritten = count;
    return true;
}

bool closeHandle(FileHandle file)
{
    if (file == nullptr) return false;
    bool ok;
    if (!file->temporary.empty()) {
        ok = completeReplacement(*file);
    } else if (file->inPlace) {
        ok = completeInPlace(*file);
    } else {
        ok = flushWrites(*file);
        ok = ::close(file->fd) == 0 && ok;
    }
    delete file;
    return ok;
}

void abandonFile(FileHandle file)
{
    if (file == nullptr) return;
    if (file->inPlace) restoreOldContent(*file);
    discardTemporary(*file);
    delete file;
}

}  // namespace platform
