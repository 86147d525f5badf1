/*
 * Emulates the platform clipboard calls in process over a replaceable ClipboardStore. One session,
 * guarded by a recursive mutex, holds the open flag, the owner, the formats the store placed, and
 * the listing that adds the text formats convertible from them. It also holds the blocks handed
 * out per format. Handles are GlobalMemory objects; once the clipboard owns one, only the session
 * deletes it, on close, empty, replacement or a store change. Format names come from a
 * process-wide registry, and ClipboardDeadline scopes nest a shared deadline.
 */
#include "platform/clipboard.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/memory_clipboard_store.h"

namespace platform {

// The object behind a GlobalHandle; once ownedByClipboard is set, globalFree leaves it alone and
// only the session's dropBlocks deletes it.
struct GlobalMemory {
    bool isMemory = true;            // false: clipboard data of another kind (a bitmap)
    bool ownedByClipboard = false;
    Octets octets;  // never without storage, so that a lock of an empty block is not null
    // Raised by globalLock and lowered by globalUnlock; setClipboardData resets it to 0.
    unsigned locks = 0;
};

namespace {

// ---- Registered format names ------------------------------------------------------------

constexpr std::uint32_t lastRegisteredFormat = 0xFFFF;

// ids lets the same name get the same id on every registration; names turns an id back into its
// name.
struct Registry {
    std::mutex mutex;
    std::vector<std::u16string> names;  // names[i] has the id firstRegisteredFormat + i
    std::unordered_map<std::u16string, std::uint32_t> ids;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// ---- Global memory ------------------------------------------------------------------------

std::atomic<bool> allocationRefused{false};

// A block that takes the octets over (no copy).
GlobalHandle blockOf(Octets&& octets)
{
    // An oversized block is refused before the move, so the caller's octets stay intact.
    if (octets.size() > maxDataOctets) return nullptr;
    try {
        auto block = std::make_unique<GlobalMemory>();
        // Gives an empty vector storage so that data() is not null. If reserve throws, the
        // unique_ptr frees the block.
        if (octets.capacity() == 0) octets.reserve(1);
        block->octets = std::move(octets);
        return block.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

GlobalHandle newBlock(std::size_t size)
{
    if (size > maxDataOctets) return nullptr;
    try {
        // Zero-filled; a bad_alloc from building the vector is caught here as well.
        return blockOf(Octets(size, 0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- The open clipboard -------------------------------------------------------------------

bool isTextFormat(std::uint32_t format)
{
    return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

// The mutex is recursive because copyClipboardData calls getClipboardData while it already holds
// the lock.
struct Session {
    std::recursive_mutex mutex;
    std::unique_ptr<ClipboardStore> store = std::make_unique<MemoryClipboardStore>();
    bool open = false;
    WindowHandle owner = nullptr;
    std::vector<std::uint32_t> listing;                // as of the last enumeration from 0
    std::vector<std::uint32_t> placed;                 // the store's formats at that time
    std::map<std::uint32_t, GlobalHandle> handedOut;  // clipboard-owned data, by format

    ~Session() { dropBlocks([](std::uint32_t) { return true; }); }

    template <class Which>
    void dropBlocks(Which which)
    {
        // erase returns the next iterator, so the walk survives removal.
        for (auto it = handedOut.begin(); it != handedOut.end();) {
            if (which(it->first)) {
                delete it->second;
                it = handedOut.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Drops format 0 and duplicates but keeps the store's order. If any text format is placed, the
    // missing ones are appended. Example: store {TEXT, 0, TEXT, X} gives placed {TEXT, X} and
    // listing {TEXT, X, UNICODETEXT, OEMTEXT}.
    void refreshListing()
    {
        placed.clear();
        for (std::uint32_t format : store->formats())
            if (format != 0 && std::find(placed.begin(), placed.end(), format) == placed.end())
                placed.push_back(format);
        listing = placed;
        const bool anyText = std::any_of(placed.begin(), placed.end(), isTextFormat);
        if (anyText)
            for (std::uint32_t format : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
                if (!isPlaced(format)) listing.push_back(format);
    }

    bool isPlaced(std::uint32_t format) const
    {
        return std::find(placed.begin(), placed.end(), format) != placed.end();
    }

    // The placed text format that a text format not placed is converted from; 0 when none.
    std::uint32_t derivedSource(std::uint32_t format) const
    {
        // Each row lists the preferred source first. Example: asking for UNICODETEXT with only
        // OEMTEXT placed takes row 0, finds TEXT absent and falls to OEMTEXT. When neither
        // candidate is placed, the result is 0.
        if (!isTextFormat(format) || isPlaced(format)) return 0;
        // The nearest placed relative: TEXT and OEMTEXT share the code page.
        const std::uint32_t order[3][2] = {{CF_TEXT, CF_OEMTEXT}, {CF_OEMTEXT, CF_UNICODETEXT}, {CF_TEXT, CF_UNICODETEXT}};
        const auto& candidates = order[format == CF_UNICODETEXT ? 0 : format == CF_TEXT ? 1 : 2];
        const std::uint32_t source = isPlaced(candidates[0]) ? candidates[0] : candidates[1];
        return isPlaced(source) ? source : 0;
    }

    // The octets of a text format that was not placed, converted from one that was.
    std::optional<Octets> derivedText(std::uint32_t format)
    {
        const std::uint32_t source = derivedSource(format);
        if (source == 0) return std::nullopt;
        // The whole source is read up to maxDataOctets; any status but ok yields no derived text.
        ClipboardRead read = store->read(source, maxDataOctets);
        if (read.status != ClipboardRead::Status::ok) return std::nullopt;
        return convertText(source, read.octets, format);
    }

    // Whether the store holds a format's data itself (derived text: its source's).
    bool atHand(std::uint32_t format)
    {
        // A block already handed out counts as at hand. A format that is neither placed nor
        // derivable also returns true, since there is nothing to fetch.
        if (handedOut.count(format) != 0) return true;
        if (isPlaced(format)) return store->dataAtHand(format);
        const std::uint32_t source = derivedSource(format);
        return source == 0 || store->dataAtHand(source);
    }

    // The conversion of a text that is ASCII up to its terminator (the code page keeps ASCII
    // as it is): units narrowed or widened; nullopt for any other text.
    static std::optional<Octets> convertAsciiText(std::uint32_t from, const Octets& octets, std::uint32_t to)
    {
        // Example: UNICODETEXT octets 'H',0,'i',0,0,0 narrow to 'H','i',0. A trailing odd octet is
        // ignored. Pairs of two narrow formats, or of UNICODETEXT with itself, return nullopt.
        Octets out;
        if (from == CF_UNICODETEXT && to != CF_UNICODETEXT) {
            out.reserve(octets.size() / 2 + 1);
            for (std::size_t i = 0; i + 1 < octets.size(); i += 2) {
                // A single unit above 0x7F rejects the whole fast path, and convertText then goes
                // through the code page.
                if (octets[i + 1] != 0 || octets[i] >= 0x80) return std::nullopt;
                if (octets[i] == 0) break;
                out.push_back(octets[i]);
            }
            out.push_back(0);
        } else if (from != CF_UNICODETEXT && to == CF_UNICODETEXT) {
            out.reserve(octets.size() * 2 + 2);
            for (std::uint8_t o : octets) {
                if (o >= 0x80) return std::nullopt;
                if (o == 0) break;
                out.push_back(o);
                out.push_back(0);
            }
            out.insert(out.end(), 2, 0);
        } else {
            return std::nullopt;
        }
        return out;
    }

    // Text up to its terminator (or the end of the block) in one text format, converted to
    // another with that format's terminator. TEXT and OEMTEXT share the ANSI code page.
    static Octets convertText(std::uint32_t from, const Octets& octets, std::uint32_t to)
    {
        if (std::optional<Octets> ascii = convertAsciiText(from, octets, to)) return std::move(*ascii);
        std::u16string text;
        if (from == CF_UNICODETEXT) {
            for (std::size_t i = 0; i + 1 < octets.size(); i += 2) {
                // Units are little-endian: the low octet comes first.
                const auto unit = static_cast<char16_t>(octets[i] | octets[i + 1] << 8);
                if (unit == 0) break;
                text.push_back(unit);
            }
        } else {
            const auto end = std::find(octets.begin(), octets.end(), std::uint8_t{0});
            // TEXT and OEMTEXT convert by copying octets up to the terminator and adding a fresh
            // one.
            if (to != CF_UNICODETEXT) {  // TEXT and OEMTEXT: the same octets
                Octets out(octets.begin(), end);
                out.push_back(0);
                return out;
            }
            text = multiByteToWide(CP_ACP, octets.data(), static_cast<std::size_t>(end - octets.begin()));
        }
        Octets out;
        if (to == CF_UNICODETEXT) {
            out.reserve(text.size() * 2 + 2);
            for (char16_t unit : text) {
                out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                out.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            // UNICODETEXT ends with a two-octet zero unit; the narrow formats end with one zero
            // octet.
            out.insert(out.end(), 2, 0);
        } else {
            const std::string ansi = wideToMultiByte(CP_ACP, text);
            out.assign(ansi.begin(), ansi.end());
            out.push_back(0);
        }
        return out;
    }
};

Session& session()
{
    static Session instance;
    return instance;
}

}  // namespace

// ---- Store installation and format names ----------------------------------------------------

void setClipboardStore(std::unique_ptr<ClipboardStore> store)
{
    // The old store is released when open. Every handed-out block is deleted, so handles from
    // getClipboardData are gone. A null store installs a fresh MemoryClipboardStore.
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.open) {
        s.store->release();
        s.open = false;
    }
    s.dropBlocks([](std::uint32_t) { return true; });
    s.listing.clear();
    s.placed.clear();
    s.store = store ? std::move(store) : std::make_unique<MemoryClipboardStore>();
}

ClipboardStore& clipboardStore()
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    // The reference outlives the lock; setClipboardStore destroys the store it refers to.
    return *s.store;
}

std::uint32_t registerClipboardFormat(const std::u16string& name)
{
    if (name.empty()) return 0;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again returns its first id and records nothing.
    if (const auto it = r.ids.find(name); it != r.ids.end()) return it->second;
    // Ids are handed out in sequence from firstRegisteredFormat. Past 0xFFFF, registration returns
    // 0 and nothing is recorded.
    const std::uint32_t id = firstRegisteredFormat + static_cast<std::uint32_t>(r.names.size());
    if (id > lastRegisteredFormat) return 0;
    r.names.push_back(name);
    r.ids.emplace(name, id);
    return id;
}

std::u16string registeredClipboardFormatName(std::uint32_t format)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The range check comes before the unsigned subtraction is used as an index.
    if (format < firstRegisteredFormat || format - firstRegisteredFormat >= r.names.size()) return {};
    return r.names[format - firstRegisteredFormat];
}

int getClipboardFormatName(std::uint32_t format, char16_t* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0) return 0;
    const std::u16string name = registeredClipboardFormatName(format);
    // The name is cut to capacity - 1 units and always terminated. Example: capacity 4 with an
    // 11-unit name copies 3 units and returns 3.
    const std::size_t count = std::min(name.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(name.begin(), count, buffer);
    buffer[count] = 0;
    return static_cast<int>(count);
}

// ---- Global memory ------------------------------------------------------------------------

void failNextGlobalAlloc() { allocationRefused = true; }

GlobalHandle globalAlloc(std::uint32_t, std::size_t size)
{
    // exchange clears the flag, so failNextGlobalAlloc refuses only the next allocation. The flags
    // argument is ignored.
    if (allocationRefused.exchange(false)) return nullptr;
    return newBlock(size);
}

void* globalLock(GlobalHandle block)
{
    // A block marked as not memory, such as present non-memory data, cannot be locked.
    if (block == nullptr || !block->isMemory) return nullptr;
    ++block->locks;
    return block->octets.data();
}

bool globalUnlock(GlobalHandle block)
{
    if (block == nullptr || block->locks == 0) return false;
    // True while other locks remain; false when the count reaches 0 or was already 0.
    return --block->locks > 0;
}

std::size_t globalSize(GlobalHandle block)
{
    return block != nullptr && block->isMemory ? block->octets.size() : 0;
}

GlobalHandle globalFree(GlobalHandle block)
{
    // A clipboard-owned block comes back unchanged and stays alive; any other block is deleted and
    // null is returned.
    if (block == nullptr || block->ownedByClipboard) return block;
    delete block;
    return nullptr;
}

// ---- Clipboard ----------------------------------------------------------------------------

bool openClipboard(WindowHandle owner)
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    // Fails while already open, even for the same owner, or when the store refuses.
    if (s.open || !s.store->acquire()) return false;
    s.open = true;
    s.owner = owner;
    // The listing is built here so that isPlaced and derivedSource work before any enumeration.
    s.refreshListing();
    return true;
}

bool closeClipboard()
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.open) return false;
    // Every handed-out block is deleted, so handles from getClipboardData must not be used after
    // close.
    s.dropBlocks([](std::uint32_t) { return true; });
    s.listing.clear();
    s.placed.clear();
    s.open = false;
    s.owner = nullptr;
    s.store->release();
    return true;
}

bool emptyClipboard()
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    // When the store refuses, the blocks and the listing stay as they were.
    if (!s.open || !s.store->empty()) return false;
    s.dropBlocks([](std::uint32_t) { return true; });
    s.refreshListing();
    return true;
}

std::uint32_t enumClipboardFormats(std::uint32_t previous)
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.open) return 0;
    // Starting from 0 rebuilds the listing; later calls walk that snapshot. Example: with listing
    // {TEXT, X, UNICODETEXT}, previous X gives UNICODETEXT, and previous UNICODETEXT or an
    // unlisted format gives 0.
    if (previous == 0) {
        s.refreshListing();
        return s.listing.empty() ? 0 : s.listing.front();
    }
    const auto it = std::find(s.listing.begin(), s.listing.end(), previous);
    if (it == s.listing.end() || it + 1 == s.listing.end()) return 0;
    return *(it + 1);
}

GlobalHandle getClipboardData(std::uint32_t format)
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.open || format == 0) return nullptr;
    // The same handle is returned again until close, empty or a new setClipboardData drops it.
    if (const auto it = s.handedOut.find(format); it != s.handedOut.end()) return it->second;

    GlobalHandle handle = nullptr;
    // Tried in order: readable data becomes a block; data too large gives null; a placed format
    // that could not be read gets a block that is not memory; otherwise text is derived from a
    // placed text format.
    if (ClipboardRead read = s.store->read(format, maxDataOctets); read.status == ClipboardRead::Status::ok) {
        handle = blockOf(std::move(read.octets));
        if (handle == nullptr) return nullptr;
    } else if (read.status == ClipboardRead::Status::tooLarge) {
        return nullptr;
    } else if (const std::vector<std::uint32_t> placed = s.store->formats();
               std::find(placed.begin(), placed.end(), format) != placed.end()) {
        handle = new GlobalMemory{};  // present, but no memory block
        handle->isMemory = false;
    } else {
        // Refreshed so that derivedSource judges against the store's current formats.
        s.refreshListing();
        if (std::optional<Octets> derived = s.derivedText(format)) handle = blockOf(std::move(*derived));
    }
    if (handle == nullptr) return nullptr;
    // The session now owns the block: globalFree refuses it and dropBlocks deletes it.
    handle->ownedByClipboard = true;
    s.handedOut.emplace(format, handle);
    return handle;
}

bool clipboardDataSizeKnown(std::uint32_t format)
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    // With the clipboard closed or format 0, the size counts as known, since nothing can be read.
    return !s.open || format == 0 || s.atHand(format);
}

ClipboardRead copyClipboardData(std::uint32_t format, std::size_t limit)
{
    using Status = ClipboardRead::Status;
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (!s.open || format == 0) return {};
    if (s.atHand(format)) {
        // Goes through getClipboardData, which caches the block, and returns a copy of its octets;
        // the recursive mutex allows the nested lock.
        const GlobalHandle handle = getClipboardData(format);
        if (handle == nullptr || !handle->isMemory) return {};
        if (handle->octets.size() > limit) return {Status::tooLarge, {}};
        return {Status::ok, handle->octets};
    }
    // Another program's placed data is read straight from the store and is not cached.
    if (s.isPlaced(format)) return s.store->read(format, std::min(limit, maxDataOctets));
    // Text derived from another program's text. Every unit of UNICODETEXT (two octets) gives
    // at least one octet of TEXT and at most three, so the source is read up to the units that
    // the limit can take.
    const std::uint32_t source = s.derivedSource(format);
    if (source == 0) return {};
    const std::size_t sourceLimit =
        source == CF_UNICODETEXT ? 2 * std::min(limit, maxDataOctets) + 2 : std::min(limit, maxDataOctets);
    ClipboardRead read = s.store->read(source, sourceLimit);
    if (read.status != Status::ok) return {read.status, {}};
    Octets converted = Session::convertText(source, read.octets, format);
    // The converted text, terminator included, is checked against the caller's limit.
    if (converted.size() > limit) return {Status::tooLarge, {}};
    return {Status::ok, std::move(converted)};
}

// ---- Deadlines ----

namespace {

struct DeadlineState {
    std::mutex mutex;
    // Empty while no ClipboardDeadline scope is alive.
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

DeadlineState& deadlineState()
{
    static DeadlineState instance;
    return instance;
}

}  // namespace

std::chrono::steady_clock::time_point clipboardDeadline()
{
    DeadlineState& d = deadlineState();
    std::lock_guard lock(d.mutex);
    // With no scope alive, each call computes a fresh now + defaultClipboardWait.
    return d.deadline ? *d.deadline : std::chrono::steady_clock::now() + defaultClipboardWait;
}

ClipboardDeadline::ClipboardDeadline(std::chrono::milliseconds wait)
{
    DeadlineState& d = deadlineState();
    std::lock_guard lock(d.mutex);
    hadPrevious_ = d.deadline.has_value();
    if (hadPrevious_) previous_ = *d.deadline;
    // A deadline set inside another never reaches beyond it.
    const auto mine = std::chrono::steady_clock::now() + wait;
    // Example: an outer scope of 500 ms set at t and an inner one of 2000 ms set at t+100 give the
    // inner scope t+500.
    d.deadline = hadPrevious_ ? std::min(mine, previous_) : mine;
}

ClipboardDeadline::~ClipboardDeadline()
{
    DeadlineState& d = deadlineState();
    std::lock_guard lock(d.mutex);
    // Restores the deadline seen at construction, so scopes must end in the reverse order of their
    // creation.
    if (hadPrevious_) {
        d.deadline = previous_;
    } else {
        d.deadline.reset();
    }
}

// ---- Stores ----

ClipboardRead ClipboardStore::read(std::uint32_t format, std::size_t limit)
{
    // The whole data is fetched before its size is compared with the limit.
    std::optional<Octets> octets = data(format);
    if (!octets) return {};
    if (octets->size() > limit) return {ClipboardRead::Status::tooLarge, {}};
    return {ClipboardRead::Status::ok, std::move(*octets)};
}

GlobalHandle setClipboardData(std::uint32_t format, GlobalHandle block)
{
    Session& s = session();
    std::lock_guard lock(s.mutex);
    // Refused when the clipboard is closed, the format is 0, the block is null or not memory, or
    // the clipboard already owns the block. After any refusal the caller keeps the block.
    if (!s.open || format == 0 || block == nullptr || !block->isMemory || block->ownedByClipboard)
        return nullptr;
    if (!s.store->put(format, block->octets)) return nullptr;
    // The old data of this format, and text derived from an older text, are gone.
    s.dropBlocks([&](std::uint32_t f) { return f == format || (isTextFormat(format) && isTextFormat(f)); });
    block->ownedByClipboard = true;
    block->locks = 0;
    // The entry for this format was just dropped, so emplace always inserts.
    s.handedOut.emplace(format, block);
    // Refreshed so that text formats derived from the new data appear in the listing.
    s.refreshListing();
    return block;
}

}  // namespace platform
