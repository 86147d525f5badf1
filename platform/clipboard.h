// Windows-style clipboard and global memory functions over the installed clipboard store.
//
// One window at a time opens the clipboard; while it is open it may empty it, list the formats,
// read a format's data as a global memory block the clipboard owns, and hand over blocks of its
// own. TEXT, OEMTEXT and UNICODETEXT stand in for each other: when one of them was placed, the
// others are listed after the placed formats and their data is converted on request (TEXT and
// OEMTEXT through the ANSI code page, with a one-octet terminator; UNICODETEXT UTF-16 LE with a
// two-octet terminator). Blocks larger than maxDataOctets (data_limit.h) are neither made nor
// handed out. Only the GUI thread uses these functions.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clipboard_store.h"
#include "platform/data_limit.h"

namespace platform {

// A window as the platform functions see it; never dereferenced.
using WindowHandle = void*;

// A global memory block, or the handle of clipboard data that is no memory block (a bitmap):
// such a handle has size 0 and cannot be locked.
struct GlobalMemory;
using GlobalHandle = GlobalMemory*;

constexpr std::uint32_t GMEM_MOVEABLE = 0x0002;
constexpr std::uint32_t GMEM_ZEROINIT = 0x0040;
constexpr std::uint32_t GMEM_DDESHARE = 0x2000;

// A block of size octets, zero-filled whatever the flags; null when it cannot be had (larger
// than maxDataOctets, out of memory, or a refusal armed by failNextGlobalAlloc).
GlobalHandle globalAlloc(std::uint32_t flags, std::size_t size);
// The address of the block's octets, valid until the matching unlock; null for a null handle or
// one that is no memory block.
void* globalLock(GlobalHandle block);
// True while the block stays locked by earlier locks; false once it is unlocked (or for a
// handle that was not locked).
bool globalUnlock(GlobalHandle block);
// The block's size in octets; 0 for a null handle or one that is no memory block.
std::size_t globalSize(GlobalHandle block);
// Frees a block of the caller's; null on success. A block the clipboard owns is left alone and
// returned (failure).
GlobalHandle globalFree(GlobalHandle block);

// Opens the clipboard for a window: false while another window (of this program or through
// the store, another program) holds it open.
bool openClipboard(WindowHandle owner);
// Closes what openClipboard opened; the blocks the clipboard handed out become invalid.
bool closeClipboard();
// Removes every format; false when the clipboard is not open or the store refuses.
bool emptyClipboard();
// Given 0, the first format listed; given a listed format, the next one; 0 after the last, for
// a format not listed and while the clipboard is not open. The placed formats come first, in
// order, then the text formats derived from them.
std::uint32_t enumClipboardFormats(std::uint32_t previous);
// The data of a listed format: a block the clipboard owns (valid until the format changes or
// the clipboard closes), or a handle that is no memory block; null when the format is absent,
// when the clipboard is not open, or when its data exceeds maxDataOctets.
GlobalHandle getClipboardData(std::uint32_t format);
// Places a block under a format, replacing that format's data. On success the clipboard owns
// the block (the caller must not free it) and the block is returned; on failure null and the
// block stays the caller's. Fails while the clipboard is not open, for format 0, a null
// handle, a block the clipboard already owns, and when the store refuses.
GlobalHandle setClipboardData(std::uint32_t format, GlobalHandle block);
// Copies a registered format's name into buffer (at most capacity - 1 characters, then a NUL)
// and returns the number of characters copied; 0 for a format without a registered name.
int getClipboardFormatName(std::uint32_t format, char16_t* buffer, int capacity);

// Whether the size of a format's data is known without reading it: true for the formats this
// program placed (and text derived from them), for absent formats and while the clipboard is
// not open; false for another program's data, which the store reads only when asked to
// (copyClipboardData or getClipboardData).
bool clipboardDataSizeKnown(std::uint32_t format);
// A format's data (derived text included) when it holds at most limit octets, read from
// another program if need be without handing out a block; tooLarge when it holds more, absent
// when the clipboard is not open, the format is absent, has no memory block or its data did
// not come in time.
ClipboardRead copyClipboardData(std::uint32_t format, std::size_t limit);

// The longest another program's clipboard data is waited for: by default a few seconds from
// each request (defaultClipboardWait); while a ClipboardDeadline lives, until its time point,
// shared by every request made meanwhile (a right click classifies the clipboard and lists its
// formats within one short deadline). Only the GUI thread sets deadlines.
constexpr std::chrono::milliseconds defaultClipboardWait{3000};
std::chrono::steady_clock::time_point clipboardDeadline();
class ClipboardDeadline {
public:
    explicit ClipboardDeadline(std::chrono::milliseconds wait);
    ~ClipboardDeadline();
    ClipboardDeadline(const ClipboardDeadline&) = delete;
    ClipboardDeadline& operator=(const ClipboardDeadline&) = delete;

private:
    std::chrono::steady_clock::time_point previous_;
    bool hadPrevious_;
};

// Test hook: the next globalAlloc fails.
void failNextGlobalAlloc();

}  // namespace platform
