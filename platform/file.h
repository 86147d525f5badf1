// Windows-style file functions over POSIX, for regular files only.
//
// A file is opened with an access, a disposition and a share mode and read and written in
// runs of octets. Reading is buffered, so reading a file octet by octet is cheap; writing is
// buffered too, and a buffered write that later fails is reported by the next write or by
// closeHandle. Other kinds of file (directories, FIFOs, devices) do not open, and neither does
// a file for reading that is larger than maxDataOctets (data_limit.h).
//
// CREATE_ALWAYS replaces a file safely: the new content goes to a temporary file in the same
// folder (".<name>.vantaro-<16 hex digits>.tmp"), and closeHandle moves it over the old file
// only once it is complete and on disk, keeping the old file's permission bits and, where the
// process may, its owner and group. Until then, and when anything fails, the old file stays as
// it was. Temporary files that earlier saves of the same file left behind (a save killed
// half-way) are removed at its next save. Only where the folder refuses new files (no
// permission to create them) is an existing file that the user may read and write written in
// place instead: its old content is kept in memory, it is cut to the new length only once the
// new content is complete, and a save that fails or is abandoned puts the old content back as
// it was. The file written in place must be the one checked (not a symbolic link or another
// file put in its place meanwhile). On a full disk, a quota reached or any other failure to
// make the temporary file, the save fails and the old file stays untouched.
#pragma once

#include <cstdint>

#include "platform/data_limit.h"

namespace platform {

struct FileObject;
using FileHandle = FileObject*;  // null: no file

constexpr std::uint32_t GENERIC_READ = 0x80000000u;
constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;

// Share modes are accepted and not enforced: POSIX has no mandatory sharing; every file is
// shared for reading and writing.
constexpr std::uint32_t FILE_SHARE_READ = 0x1;
constexpr std::uint32_t FILE_SHARE_WRITE = 0x2;

// Dispositions.
constexpr std::uint32_t CREATE_NEW = 1;         // create; fails when the file exists
constexpr std::uint32_t CREATE_ALWAYS = 2;      // replace (see above), or create
constexpr std::uint32_t OPEN_EXISTING = 3;      // open; fails when the file is missing
constexpr std::uint32_t OPEN_ALWAYS = 4;        // open, or create
constexpr std::uint32_t TRUNCATE_EXISTING = 5;  // open and empty; needs write access

constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// Opens or creates a file; null when it cannot be had. path is UTF-16 and NUL-terminated (a
// lone surrogate cannot name a file). Any disposition other than the five above fails.
// Attributes are ignored; a new file gets the permission bits 0666 less the umask.
FileHandle createFile(const char16_t* path, std::uint32_t access, std::uint32_t shareMode,
                      std::uint32_t disposition, std::uint32_t attributes);

// Reads up to count octets; true on success with *octetsRead the number read, 0 at the end of
// the file. False (0 octets read) without read access, on an error, and once more than
// maxDataOctets have been read through the handle (a file that grew while open).
bool readFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* octetsRead);

// Writes count octets; true with *octetsWritten == count on success, false (0 written) without
// write access or when this or an earlier buffered write failed.
bool writeFile(FileHandle file, const void* data, std::uint32_t count, std::uint32_t* octetsWritten);

// Flushes and closes. For a file opened with CREATE_ALWAYS this completes the replacement:
// false, with the temporary file removed and the old file left (written in place: its old
// content put back), when any write failed or the content could not be made durable and moved
// into place. Always releases the handle.
bool closeHandle(FileHandle file);

// Closes without completing: a CREATE_ALWAYS replacement is discarded and the old file left as
// it was (written in place: its old content put back). Releases the handle.
void abandonFile(FileHandle file);

// Test hook: the next system write made for a file fails as if the disk were full, after
// writing the first half of its octets.
void failNextFileWrite();

// Test hook: the next CREATE_ALWAYS finds no temporary file creatable, as in a folder where
// the user may not create files.
void refuseNextTemporaryFile();

// Test hook: the next in-place open runs action first, after the file was checked, as another
// process could change the file in between.
void beforeNextInPlaceOpen(void (*action)());

}  // namespace platform
