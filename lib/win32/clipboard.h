#pragma once
// The clipboard wrapper: one object stands for one use of the clipboard by a window. It opens
// the clipboard when it is built, lists the formats present with their names and data sizes,
// empties the clipboard, places data and copies data out, and closes the clipboard when it is
// destroyed. Failures are reported as false or a count of 0; nothing is thrown but the standard
// out-of-memory exception.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace quorvel {

// One clipboard format: its id, its name and the size of its data.
class NWin32ClipboardEntry {
public:
    NWin32ClipboardEntry() = default;
    NWin32ClipboardEntry(std::uint32_t format, std::u16string name, std::uint32_t size);

    std::uint32_t format() const { return format_; }
    // The size in octets of the format's data block; 0 when none was learned (no data, data
    // that is no memory block, such as a bitmap, or data of another program whose size only
    // reading it tells: see sizeKnown).
    std::uint32_t size() const { return size_; }
    // False for another program's data, listed without being read: it may hold data although
    // size() is 0 (NWin32Clipboard::readData reads it).
    bool sizeKnown() const { return sizeKnown_; }
    void setSizeUnknown() { sizeKnown_ = false; size_ = 0; }
    // The predefined name, else the registered one; empty when the format has neither.
    const std::u16string& name() const { return name_; }
    void setSize(std::uint32_t size) { size_ = size; }

private:
    std::uint32_t format_ = 0;
    std::uint32_t size_ = 0;
    bool sizeKnown_ = true;
    std::u16string name_;
};

class NWin32Clipboard {
public:
    using entry_list_type = std::vector<NWin32ClipboardEntry>;

    // The name of the program's private format for raw octets.
    static constexpr const char16_t* byteStringFormatName = u"Byte String";

    // Opens the clipboard for the owner; ask isOpen whether that worked.
    explicit NWin32Clipboard(platform::WindowHandle owner);
    ~NWin32Clipboard();
    NWin32Clipboard(const NWin32Clipboard&) = delete;
    NWin32Clipboard& operator=(const NWin32Clipboard&) = delete;

    // Opens the clipboard (once) and lists its formats; the open flag after the call.
    bool open(platform::WindowHandle owner);
    bool isOpen() const { return open_; }

    // The formats as of the last listing, each once, in the platform's order.
    const entry_list_type& entries() const { return entries_; }
    // Position of the first entry with the format, -1 when none has it.
    std::int32_t indexOf(std::uint32_t format) const;
    // The listed size of the format's data, 0 when it is not listed or its size is unknown.
    std::uint32_t dataSize(std::uint32_t format) const;
    // Whether the format is listed with data or with data of unknown size.
    bool hasData(std::uint32_t format) const;

    // Lists the formats again; false when the clipboard is not open.
    bool enumerate();
    // Empties the clipboard and the list; false when not open or refused (list unchanged).
    bool clear();
    // Places count octets under the format; with asText, the format's text terminator is added.
    // Returns the number of octets placed (terminator included), 0 on failure. Only predefined
    // and registered formats can be placed.
    std::uint32_t setData(std::uint32_t format, const void* data, std::uint32_t count, bool asText);
    // Copies up to capacity octets of the format's data into buffer; with asText, the last
    // octets of the block that the format's terminator takes are left out. Returns the number
    // of octets copied, 0 on failure (buffer untouched).
    std::uint32_t getData(std::uint32_t format, void* buffer, std::uint32_t capacity, bool asText);

    enum class ReadResult { none, ok, tooLarge };
    // The whole data of a format into octets (with asText, without the format's terminator),
    // also of a format whose size the listing did not learn: ok when it holds at most limit
    // octets (before the terminator is left out), tooLarge when it holds more (then nothing
    // beyond the limit is read and octets stay empty), none when it has no data, the data did
    // not come in time or the clipboard is not open.
    ReadResult readData(std::uint32_t format, std::uint32_t limit, bool asText, std::vector<std::uint8_t>& octets);

    // The 22 predefined formats in id order, each with size 0.
    static const entry_list_type& standardFormats();
    // The predefined name of a format, else the name it was registered under, else empty.
    static std::u16string formatName(std::uint32_t format);
    // The id of a predefined name (exact match), else the id registered for the name; 0 when
    // the platform refuses it.
    static std::uint32_t registerFormat(const std::u16string& name);

private:
    entry_list_type entries_;
    bool open_ = false;
};

}  // namespace quorvel
