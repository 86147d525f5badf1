/*
 * Keeps clipboard formats in memory as an ordered list of entries, each a format id with optional
 * octets. acquire() and release() only toggle a flag, and acquire() is refused while holdElsewhere
 * is set. empty() and put() are refused while refuseChanges is set, but putWithoutMemoryBlock is
 * not. Lookups scan the list and return a copy of the first match.
 */
#include "platform/memory_clipboard_store.h"

#include <algorithm>
#include <utility>

namespace platform {

bool MemoryClipboardStore::acquire()
{
    // A second acquire() without a release() in between also fails, so there is at most one holder
    // at a time.
    if (heldElsewhere_ || acquired_) return false;
    acquired_ = true;
    return true;
}

void MemoryClipboardStore::release() { acquired_ = false; }

std::vector<std::uint32_t> MemoryClipboardStore::formats()
{
    std::vector<std::uint32_t> ids;
    ids.reserve(entries_.size());
    for (const Entry& entry : entries_) ids.push_back(entry.format);
    return ids;
}

std::optional<Octets> MemoryClipboardStore::data(std::uint32_t format)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.format == format; });
    // An entry placed without a memory block also yields an empty optional below, the same as an
    // unknown format.
    if (it == entries_.end()) return std::nullopt;
    return it->octets;
}

bool MemoryClipboardStore::empty()
{
    if (refuseChanges_) return false;
    entries_.clear();
    return true;
}

bool MemoryClipboardStore::put(std::uint32_t format, Octets octets)
{
    if (refuseChanges_) return false;
    entryFor(format).octets = std::move(octets);
    return true;
}

void MemoryClipboardStore::putWithoutMemoryBlock(std::uint32_t format) { entryFor(format).octets.reset(); }

MemoryClipboardStore::Entry& MemoryClipboardStore::entryFor(std::uint32_t format)
{
    // A format placed again keeps its place in the order.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.format == format; });
    if (it != entries_.end()) return *it;
    return entries_.emplace_back(Entry{format, std::nullopt});
}

}  // namespace platform
