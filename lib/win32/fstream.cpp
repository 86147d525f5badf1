/*
 * Implements the streams over platform file calls. open turns the mode bits into access and
 * disposition flags and shares the file for reading and writing. Each read or write stores its
 * outcome in the good flag, and a short or failed write marks the content damaged. close and the
 * destructor then either close the handle, which completes the file, or abandon it, which discards
 * an incomplete replacement.
 */
#include "win32/fstream.h"

#include <exception>

namespace quorvel {

// Recording the exceptions already in flight lets a stream built during unwinding still close
// normally when it is destroyed.
NWin32FstreamBase::NWin32FstreamBase() : uncaughtAtStart_(std::uncaught_exceptions()) {}

NWin32FstreamBase::~NWin32FstreamBase()
{
    if (file_ == nullptr) return;
    // Abandoned when a write failed or when more exceptions are in flight than at construction,
    // which means this scope is being unwound.
    if (damaged_ || std::uncaught_exceptions() > uncaughtAtStart_)
        platform::abandonFile(file_);
    else
        platform::closeHandle(file_);
}

bool NWin32FstreamBase::open(const char16_t* path, open_mode_type mode)
{
    // A second open on the same stream fails and keeps the first file.
    if (file_ != nullptr) return false;
    std::uint32_t access = 0;
    if (mode & mode_read) access |= platform::GENERIC_READ;
    if (mode & mode_write) access |= platform::GENERIC_WRITE;
    std::uint32_t disposition = 0;
    if (mode & mode_read) disposition |= platform::OPEN_EXISTING;
    if (mode & (mode_write | mode_create_always)) disposition |= platform::CREATE_ALWAYS;
    if (mode & mode_open_always) disposition |= platform::OPEN_ALWAYS;
    file_ = platform::createFile(path, access, platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, disposition,
                                 platform::FILE_ATTRIBUTE_NORMAL);
    return file_ != nullptr;
}

bool NWin32FstreamBase::read(void* buffer, std::uint32_t count, std::uint32_t& octetsRead)
{
    octetsRead = 0;
    good_ = file_ != nullptr && platform::readFile(file_, buffer, count, &octetsRead);
    return good_;
}

bool NWin32FstreamBase::write(const void* data, std::uint32_t count, std::uint32_t& octetsWritten)
{
    octetsWritten = 0;
    good_ = file_ != nullptr && platform::writeFile(file_, data, count, &octetsWritten);
    // A failed or partial write marks the file damaged; nothing clears the flag, so close and the
    // destructor abandon the file.
    if (file_ != nullptr && (!good_ || octetsWritten < count)) damaged_ = true;
    return good_;
}

bool NWin32FstreamBase::close()
{
    if (file_ == nullptr) {
        good_ = false;
        return false;
    }
    if (damaged_) {
        platform::abandonFile(file_);
        good_ = false;
    } else {
        good_ = platform::closeHandle(file_);
    }
    file_ = nullptr;
    return good_;
}

NWin32Ifstream::NWin32Ifstream(const char16_t* path, open_mode_type mode) { open(path, mode); }

void NWin32Ifstream::get(char& c)
{
    unsigned char octet = 0;
    std::uint32_t n = 0;
    // A successful read of zero octets means the end of the file; c changes only when one octet
    // arrived.
    if (read(&octet, 1, n) && n == 0) setGood(false);
    if (n == 1) c = static_cast<char>(octet);
}

NWin32Ofstream::NWin32Ofstream(const char16_t* path, open_mode_type mode) { open(path, mode); }

void NWin32Ofstream::put(char c) { write(&c, 1); }

void NWin32Ofstream::write(const void* data, std::uint32_t count)
{
    std::uint32_t n = 0;
    if (NWin32FstreamBase::write(data, count, n) && n == 0) setGood(false);
}

}  // namespace quorvel
