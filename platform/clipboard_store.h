// The clipboard behind the program's Windows-style clipboard functions.
//
// A store holds the formats that were placed, in the order they were placed, each with its
// octets. The clipboard functions (clipboard.h) open and close it for a window, derive TEXT and
// UNICODETEXT from each other and hand out memory blocks; the store only keeps octets. The
// in-memory store is installed until another is set; the desktop program installs one over the
// system clipboard.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using Octets = std::vector<std::uint8_t>;

// A format's data read with a limit: ok with all of its octets, tooLarge when it holds more
// octets than the limit (they are not kept), absent when the format is not there, has no
// memory block or its data did not come in time.
struct ClipboardRead {
    enum class Status { absent, ok, tooLarge };
    Status status = Status::absent;
    Octets octets;
};

// Predefined format ids that the clipboard functions treat specially.
constexpr std::uint32_t CF_TEXT = 1;
constexpr std::uint32_t CF_OEMTEXT = 7;
constexpr std::uint32_t CF_UNICODETEXT = 13;
constexpr std::uint32_t CF_DSPTEXT = 0x81;
// Registered format names get ids from here on.
constexpr std::uint32_t firstRegisteredFormat = 0xC000;

class ClipboardStore {
public:
    virtual ~ClipboardStore() = default;

    // Taken when a window opens the clipboard and given back when it closes it; false while
    // another window or program holds it open.
    virtual bool acquire() = 0;
    virtual void release() = 0;

    // The ids of the formats placed, in order, each once (no derived text formats).
    virtual std::vector<std::uint32_t> formats() = 0;
    // A format's octets; nullopt when it is absent or its data is no memory block.
    virtual std::optional<Octets> data(std::uint32_t format) = 0;
    // Removes every format; false when refused.
    virtual bool empty() = 0;
    // Places (or replaces) one format; false when refused.
    virtual bool put(std::uint32_t format, Octets octets) = 0;

    // Whether a format's data is held by this program, so that its size is known without
    // asking anyone; false for the data of another program, which is read only when a caller
    // asks for it (read()), never to list it.
    virtual bool dataAtHand(std::uint32_t) { return true; }
    // A format's data when it holds at most limit octets. Another program's data is waited for
    // until clipboardDeadline() (clipboard.h) at the latest; data beyond the limit is not read
    // whole.
    virtual ClipboardRead read(std::uint32_t format, std::size_t limit);
};

// Installs the store the clipboard functions use from now on (the in-memory store when none
// was set). Only while no clipboard is open.
void setClipboardStore(std::unique_ptr<ClipboardStore> store);
ClipboardStore& clipboardStore();

// The id registered for a name: the same id for the same name (case significant), ids from
// firstRegisteredFormat on; 0 for the empty name.
std::uint32_t registerClipboardFormat(const std::u16string& name);
// The name a format id was registered under; empty when it was not registered.
std::u16string registeredClipboardFormatName(std::uint32_t format);

}  // namespace platform
