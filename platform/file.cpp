#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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
};

namespace {

constexpr std::size_t bufferSize = 64 * 1024;

std::atomic<bool> writeRefused{false};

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
    if (writeRefused.exchange(false)) {
        errno = ENOSPC;
        return false;
    }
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

bool flushWrites(FileObject& file)
{
    if (file.writeBuffer.empty()) return !file.failed;
    if (!file.failed && !writeAll(file.fd, file.writeBuffer.data(), file.writeBuffer.size())) file.failed = true;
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

    auto file = new FileObject;
    file->canRead = canRead;
    file->canWrite = canWrite;
    file->target = target;
    for (int attempt = 0; attempt < 100 && file->fd < 0; ++attempt) {
        // Short enough for a name of any length to leave room in NAME_MAX.
        file->temporary = folder + "/." + name.substr(0, 200) + "." + randomSuffix() + ".tmp";
        file->fd = openRetrying(file->temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (file->fd < 0 && errno != EEXIST) break;
    }
    if (file->fd < 0) {
        file->temporary.clear();
        delete file;
        return nullptr;
    }
    if (exists) {
        // Keeping the owner works only for a privileged user; the permission bits always.
        if (::fchown(file->fd, old.st_uid, old.st_gid) != 0) {
        }
        if (::fchmod(file->fd, old.st_mode & 07777) != 0) {
            discardTemporary(*file);
            delete file;
            return nullptr;
        }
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
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        !(canRead && static_cast<std::uint64_t>(info.st_size) > maxDataOctets) &&
                        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                        (disposition != TRUNCATE_EXISTING || ::ftruncate(fd, 0) == 0);
    if (!usable) {
        ::close(fd);
        return nullptr;
    }
    auto file = new FileObject;
    file->fd = fd;
    file->canRead = canRead;
    file->canWrite = canWrite;
    return file;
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
        const ssize_t n = direct ? readSome(file->fd, out + done, count - done)
                                 : readSome(file->fd, file->readBuffer.data(), bufferSize);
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
        if (!writeAll(file->fd, octets, count)) {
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
    discardTemporary(*file);
    delete file;
}

}  // namespace platform
