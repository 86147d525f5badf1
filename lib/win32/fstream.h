#pragma once
// File streams: an input stream that reads a file octet by octet and an output stream that
// writes octets, both over a base that holds the file and a good flag. A stream opens its file
// when it is built and closes it when it is destroyed.
//
// An output stream that creates its file (mode_write or mode_create_always) writes into a
// temporary file and puts it in place of the old file only when it is complete: at close(),
// or at destruction when no write failed and no exception is leaving the stream's scope. A save
// that fails leaves the old file as it was; close() and fail() report it.

#include <cstdint>

#include "platform/file.h"

namespace quorvel {

class NWin32FstreamBase {
public:
    // Open modes, a set of bits.
    using open_mode_type = unsigned;
    static constexpr open_mode_type mode_read = 0x01;           // read access; the file must exist
    static constexpr open_mode_type mode_write = 0x02;          // write access; create or replace
    static constexpr open_mode_type mode_open_always = 0x08;    // open, or create
    static constexpr open_mode_type mode_create_always = 0x10;  // create or replace
    static constexpr open_mode_type mode_bytes = 0x80;          // raw octets (changes nothing)

    NWin32FstreamBase();
    // Closes the file as close() does; a file being replaced is discarded instead when a write
    // failed or an exception is unwinding through the stream's owner.
    ~NWin32FstreamBase();
    NWin32FstreamBase(const NWin32FstreamBase&) = delete;
    NWin32FstreamBase& operator=(const NWin32FstreamBase&) = delete;

    // Opens the file (once per stream); true when the stream holds it. The good flag is not
    // changed. Modes whose disposition is none of the platform's (mode_open_always with
    // mode_read or mode_write, or no mode bit at all) do not open.
    bool open(const char16_t* path, open_mode_type mode);
    // Whether the stream holds an open file.
    bool isOpen() const { return file_ != nullptr; }

    // One platform read or write; the result also becomes the good flag. Without a file both
    // fail and transfer nothing.
    bool read(void* buffer, std::uint32_t count, std::uint32_t& octetsRead);
    bool write(const void* data, std::uint32_t count, std::uint32_t& octetsWritten);

    // Ends the use of the file: a created file is put in place (see above). True when every
    // write succeeded and the file is complete; false for a stream without a file. The good
    // flag becomes the result; later reads and writes fail.
    bool close();

    void setGood(bool good) { good_ = good; }
    bool fail() const { return !good_; }

private:
    platform::FileHandle file_ = nullptr;
    bool good_ = false;
    bool damaged_ = false;       // a write failed or was cut short: the content is incomplete
    int uncaughtAtStart_ = 0;    // exceptions in flight when the stream was built
};

class NWin32Ifstream : public virtual NWin32FstreamBase {
public:
    NWin32Ifstream(const char16_t* path, open_mode_type mode);
    // Reads one octet into c; at the end of the file (or on failure) c is left as it was and
    // the good flag becomes false.
    void get(char& c);
};

class NWin32Ofstream : public virtual NWin32FstreamBase {
public:
    NWin32Ofstream(const char16_t* path, open_mode_type mode);
    // Writes one octet, or count octets in one platform call; a write that places nothing
    // clears the good flag.
    void put(char c);
    void write(const void* data, std::uint32_t count);
    using NWin32FstreamBase::write;
};

}  // namespace quorvel
