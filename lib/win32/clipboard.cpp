/*
 * Wraps the platform clipboard for an owner window: construction opens it, destruction closes it
 * if this object opened it, and opening fills a list of entries (format, name, size) by
 * enumerating the formats present. Sizes are read from the data block only for formats whose size
 * the platform reports as known. setData copies octets into a newly allocated global block, adding
 * a zero terminator for text formats when asked, hands it to the clipboard and enumerates again.
 * readData and getData remove that terminator on request. Names come from a fixed table of
 * standard formats, otherwise from the platform's registered names.
 */
#include "win32/clipboard.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel {

namespace {

// Octets of the zero terminator that a text format carries.
std::uint32_t terminatorLength(std::uint32_t format)
{
    // The narrow text formats end in one zero octet and UTF-16 text in two; any other format gets
    // 0, so asText has no effect on it.
    switch (format) {
    case platform::CF_TEXT:
    case platform::CF_OEMTEXT:
    case platform::CF_DSPTEXT:
        return 1;
    case platform::CF_UNICODETEXT:
        return 2;
    default:
        return 0;
    }
}

// Size of a clipboard data handle's block, 0 when it is no memory block.
std::uint32_t blockSize(platform::GlobalHandle handle)
{
    // Capped at platform::maxDataOctets before narrowing to 32 bits, so the cast cannot cut a
    // larger size.
    return static_cast<std::uint32_t>(std::min(platform::globalSize(handle), platform::maxDataOctets));
}

}  // namespace

NWin32ClipboardEntry::NWin32ClipboardEntry(std::uint32_t format, std::u16string name, std::uint32_t size)
    : format_(format), size_(size), name_(std::move(name))
{
}

// If opening fails, open_ stays false and every read and write answers none, 0 or false.
NWin32Clipboard::NWin32Clipboard(platform::WindowHandle owner) { open(owner); }

NWin32Clipboard::~NWin32Clipboard()
{
    if (open_) platform::closeClipboard();
}

bool NWin32Clipboard::open(platform::WindowHandle owner)
{
    // An already open clipboard is not listed again.
    if (open_) return true;
    open_ = platform::openClipboard(owner);
    // Runs after the open; when the open failed, it returns at once and the list stays empty.
    enumerate();
    return open_;
}

std::int32_t NWin32Clipboard::indexOf(std::uint32_t format) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const NWin32ClipboardEntry& entry) { return entry.format() == format; });
    return it == entries_.end() ? -1 : static_cast<std::int32_t>(it - entries_.begin());
}

std::uint32_t NWin32Clipboard::dataSize(std::uint32_t format) const
{
    const std::int32_t index = indexOf(format);
    // 0 for a format that is not in the list.
    return index < 0 ? 0 : entries_[static_cast<std::size_t>(index)].size();
}

bool NWin32Clipboard::hasData(std::uint32_t format) const
{
    const std::int32_t index = indexOf(format);
    if (index < 0) return false;
    const NWin32ClipboardEntry& entry = entries_[static_cast<std::size_t>(index)];
    // A listed format whose size is known to be 0, as when no data handle was returned during
    // enumeration, counts as having no data.
    return entry.size() > 0 || !entry.sizeKnown();
}

NWin32Clipboard::ReadResult NWin32Clipboard::readData(std::uint32_t format, std::uint32_t limit, bool asText,
                                                      std::vector<std::uint8_t>& octets)
{
    // Cleared first, so every failure leaves octets empty.
    octets.clear();
    if (!open_) return ReadResult::none;
    platform::ClipboardRead read = platform::copyClipboardData(format, limit);
    if (read.status == platform::ClipboardRead::Status::tooLarge) return ReadResult::tooLarge;
    if (read.status != platform::ClipboardRead::Status::ok) return ReadResult::none;
    const std::size_t terminator = asText ? terminatorLength(format) : 0;
    // For example, 10 octets of UNICODETEXT read as text keep 8; a read no longer than its
    // terminator leaves nothing.
    read.octets.resize(read.octets.size() > terminator ? read.octets.size() - terminator : 0);
    octets = std::move(read.octets);
    return ReadResult::ok;
}

bool NWin32Clipboard::enumerate()
{
    if (!open_) return false;
    // Formats come in the order the platform gives them: starting from 0, each call returns the
    // next format after the one passed, and 0 ends the list.
    entries_.clear();
    for (std::uint32_t format = platform::enumClipboardFormats(0); format != 0;
         format = platform::enumClipboardFormats(format))
        entries_.emplace_back(format, formatName(format), 0);
    // Another program's data is not read to learn its size: it stays unknown until a reader
    // asks for the data.
    for (NWin32ClipboardEntry& entry : entries_) {
        if (!platform::clipboardDataSizeKnown(entry.format()))
            entry.setSizeUnknown();
        else if (platform::GlobalHandle handle = platform::getClipboardData(entry.format()))
            entry.setSize(blockSize(handle));
    }
    return true;
}

bool NWin32Clipboard::clear()
{
    // The list is cleared only when the platform has emptied the clipboard.
    if (!open_ || !platform::emptyClipboard()) return false;
    entries_.clear();
    return true;
}

std::uint32_t NWin32Clipboard::setData(std::uint32_t format, const void* data, std::uint32_t count, bool asText)
{
    if (!open_ || data == nullptr || count == 0) return 0;
    // Formats with no name, neither standard nor registered, are refused.
    if (formatName(format).empty()) return 0;

    const std::uint32_t terminator = asText ? terminatorLength(format) : 0;
    // Summed in size_t so it cannot wrap; for example, 5 octets of UNICODETEXT as text become 7
    // before the maxDataOctets check.
    const std::size_t n = std::size_t{count} + terminator;
    if (n > platform::maxDataOctets) return 0;
    std::vector<std::uint8_t> terminated;  // the data and its terminator, when one is added
    const void* source = data;
    if (terminator > 0) {
        terminated.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count);
        // resize appends the zero terminator after the copied data.
        terminated.resize(n, 0);
        source = terminated.data();
    }

    platform::GlobalHandle block = platform::globalAlloc(platform::GMEM_DDESHARE, n);
    if (block == nullptr) return 0;
    void* octets = platform::globalLock(block);
    if (octets == nullptr) {
        platform::globalFree(block);
        return 0;
    }
    std::memcpy(octets, source, n);
    platform::globalUnlock(block);
    // The block is freed only on the failure paths; once setClipboardData accepts it, the code
    // keeps no handle to it.
    if (platform::setClipboardData(format, block) == nullptr) {
        platform::globalFree(block);
        return 0;
    }
    enumerate();
    // The count written includes any terminator that was added.
    return static_cast<std::uint32_t>(n);
}

std::uint32_t NWin32Clipboard::getData(std::uint32_t format, void* buffer, std::uint32_t capacity, bool asText)
{
    if (!open_ || buffer == nullptr || capacity == 0) return 0;
    platform::GlobalHandle handle = platform::getClipboardData(format);
    if (handle == nullptr) return 0;
    const void* octets = platform::globalLock(handle);
    if (octets == nullptr) return 0;
    std::uint32_t available = blockSize(handle);
    const std::uint32_t terminator = asText ? terminatorLength(format) : 0;
    // For example, a 12-octet TEXT block read as text gives 11 octets before the capacity limit;
    // no terminator is written into the buffer.
    available = available > terminator ? available - terminator : 0;
    const std::uint32_t n = std::min(capacity, available);
    if (n > 0) std::memcpy(buffer, octets, n);
    platform::globalUnlock(handle);
    return n;
}

const NWin32Clipboard::entry_list_type& NWin32Clipboard::standardFormats()
{
    // Built on the first call; the sizes are unused placeholders of 0.
    static const entry_list_type formats = {
        {1, u"TEXT", 0},          {2, u"BITMAP", 0},        {3, u"METAFILEPICT", 0},  {4, u"SYLK", 0},
        {5, u"DIF", 0},           {6, u"TIFF", 0},          {7, u"OEMTEXT", 0},       {8, u"DIB", 0},
        {9, u"PALETTE", 0},       {10, u"PENDATA", 0},      {11, u"RIFF", 0},         {12, u"WAVE", 0},
        {13, u"UNICODETEXT", 0},  {14, u"ENHMETAFILE", 0},  {15, u"HDROP", 0},        {16, u"LOCALE", 0},
        {17, u"DIBV5", 0},        {128, u"OWNERDISPLAY", 0}, {129, u"DSPTEXT", 0},    {130, u"DSPBITMAP", 0},
        {131, u"DSPMETAFILEPICT", 0}, {142, u"DSPENHMETAFILE", 0},
    };
    return formats;
}

std::u16string NWin32Clipboard::formatName(std::uint32_t format)
{
    for (const NWin32ClipboardEntry& entry : standardFormats())
        if (entry.format() == format) return entry.name();
    char16_t buffer[256];
    const int count = platform::getClipboardFormatName(format, buffer, 256);
    // A count of zero or less gives an empty name, which setData treats as an unknown format.
    return std::u16string(buffer, static_cast<std::size_t>(std::max(count, 0)));
}

std::uint32_t NWin32Clipboard::registerFormat(const std::u16string& name)
{
    // Standard names return their fixed ids without registering anything; any other name is
    // registered by the platform.
    for (const NWin32ClipboardEntry& entry : standardFormats())
        if (entry.name() == name) return entry.format();
    return platform::registerClipboardFormat(name);
}

}  // namespace quorvel
