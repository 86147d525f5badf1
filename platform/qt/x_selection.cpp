#include "x_selection.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace platform {

namespace {

// Requestor windows of abandoned requests are kept (a late answer then lands in a window
// nobody reads instead of failing in the owner); the oldest go beyond this count.
constexpr std::size_t keptWindows = 16;
// The X server's own replies (no other program takes part in them) are waited for at least
// this long, however little of the deadline is left.
constexpr std::chrono::seconds serverWait{2};
// The most room taken ahead for the parts of an incremental transfer.
constexpr std::size_t maxReservedOctets = std::size_t{256} << 20;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

template <class Event>
const Event* as(const void* event) {
    return static_cast<const Event*>(event);
}

int responseType(const void* event) { return as<xcb_generic_event_t>(event)->response_type & 0x7F; }

int millisecondsLeft(XSelectionReader::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - XSelectionReader::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

}  // namespace

void XSelectionReader::Free::operator()(void* p) const { std::free(p); }

const std::vector<std::string>& XSelectionReader::textTargets() {
    static const std::vector<std::string> names = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
    return names;
}

std::unique_ptr<XSelectionReader> XSelectionReader::connect() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (connection == nullptr || xcb_connection_has_error(connection)) {
        if (connection != nullptr) xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<XSelectionReader>(new XSelectionReader(connection, screen->root));
}

XSelectionReader::XSelectionReader(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection), root_(root) {
    selections_[0] = atom("CLIPBOARD", false);
    selections_[1] = XCB_ATOM_PRIMARY;
    targets_ = atom("TARGETS", false);
    incr_ = atom("INCR", false);
    property_ = atom("VANTARO_SELECTION", false);
    for (const std::string& name : textTargets()) textAtoms_.push_back(atom(name, false));
    rememberTextTargets();

    // Owner changes of both selections come as XFixes events; the version must be asked for
    // before the extension's other requests.
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (fixes != nullptr && fixes->present) {
        const Owned<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
        if (version && version->major_version >= 1) {
            const std::uint32_t mask = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                       XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                       XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
            for (std::uint32_t selection : selections_)
                xcb_xfixes_select_selection_input(connection_, root_, selection, mask);
            fixesEvent_ = static_cast<std::uint8_t>(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        }
    }
    xcb_flush(connection_);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) pumper_ = std::thread([this] { pumpWhileIdle(); });
}

XSelectionReader::~XSelectionReader() {
    if (pumper_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const char wake = 0;
        [[maybe_unused]] const auto written = ::write(wake_[1], &wake, 1);
        pumper_.join();
    }
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
    events_.clear();
    xcb_disconnect(connection_);
}

void XSelectionReader::pumpWhileIdle() {
    for (;;) {
        pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        std::lock_guard lock(mutex_);
        if (stopping_ || xcb_connection_has_error(connection_)) return;
        pump();
    }
}

XSelectionReader::Ownership XSelectionReader::ownership(Selection selection) {
    std::lock_guard lock(mutex_);
    pump();
    return changes_[index(selection)];
}

std::size_t XSelectionReader::draining() {
    std::lock_guard lock(mutex_);
    pump();
    return drains_.size();
}

std::size_t XSelectionReader::rememberedNameOctets() {
    std::lock_guard lock(mutex_);
    return knownNameOctets_;
}

void XSelectionReader::dropWindow(std::uint32_t window) {
    xcb_destroy_window(connection_, window);
    abandoned_.erase(std::remove_if(abandoned_.begin(), abandoned_.end(),
                                    [&](const Abandoned& kept) { return kept.window == window; }),
                     abandoned_.end());
}

void XSelectionReader::drainPart(std::uint32_t window) {
    drainSizes_.emplace_back(
        xcb_get_property(connection_, 0, window, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0).sequence, window);
    xcb_delete_property(connection_, window, property_);
    xcb_flush(connection_);
}

std::uint32_t XSelectionReader::atom(const std::string& name, bool onlyIfExists) {
    const auto cookie =
        xcb_intern_atom(connection_, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data());
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

void XSelectionReader::pump() {
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) handle(Event(raw));
        takeDrainSizes();
        // Looking for a reply reads the socket and may bring events along; they are taken here
        // (without reading again), or they would wait until something else woke the reader.
        Event queued(xcb_poll_for_queued_event(connection_));
        if (!queued) return;
        handle(std::move(queued));
    }
}

void XSelectionReader::handle(Event event) {
    const void* raw = event.get();
    const int type = responseType(raw);
    if (fixesEvent_ != 0 && type == fixesEvent_) {
        const auto* notify = as<xcb_xfixes_selection_notify_event_t>(raw);
        for (int i = 0; i < 2; ++i)
            if (notify->selection == selections_[i]) ++changes_[i];
    } else if (watched_ != 0 &&
               ((type == XCB_SELECTION_NOTIFY && as<xcb_selection_notify_event_t>(raw)->requestor == watched_) ||
                (type == XCB_PROPERTY_NOTIFY && as<xcb_property_notify_event_t>(raw)->window == watched_))) {
        events_.push_back(std::move(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notify = as<xcb_property_notify_event_t>(raw);
        if (notify->atom == property_ && notify->state == XCB_PROPERTY_NEW_VALUE && drains_.count(notify->window))
            drainPart(notify->window);
    } else if (type == XCB_SELECTION_NOTIFY) {
        // The answer to a request given up before it came. An incremental one is drained from
        // its start: deleting the property asks for the first part, and its size tells which
        // kind of answer it was. Nothing more comes after a refusal.
        const auto* notify = as<xcb_selection_notify_event_t>(raw);
        const auto kept = std::find_if(abandoned_.begin(), abandoned_.end(),
                                       [&](const Abandoned& a) { return a.window == notify->requestor; });
        if (kept == abandoned_.end() || drains_.count(kept->window)) return;
        if (notify->property != property_) {
            dropWindow(kept->window);
            xcb_flush(connection_);
            return;
        }
        drains_.emplace(kept->window, Drain{kept->selection, kept->owner, 0, true});
        drainPart(kept->window);
    }
}

void XSelectionReader::takeDrainSizes() {
    // A drain whose owner is no longer the owner is left (its window stays abandoned).
    for (auto it = drains_.begin(); it != drains_.end();)
        it = changes_[it->second.selection] != it->second.owner ? drains_.erase(it) : std::next(it);
    bool sent = false;
    // Replies come in the order asked: when the oldest has not come, none after it has.
    while (!drainSizes_.empty()) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, drainSizes_.front().first, &answer, &error) == 0) break;
        const std::uint32_t window = drainSizes_.front().second;
        drainSizes_.pop_front();
        std::free(error);
        const Owned<xcb_get_property_reply_t> size(static_cast<xcb_get_property_reply_t*>(answer));
        const auto it = drains_.find(window);
        if (!size || it == drains_.end()) continue;  // a failure, or a drain ended or left before
        Drain& drain = it->second;
        bool ended = false;
        if (drain.answer) {
            // A late answer: a plain one is all there is; an incremental one goes on with parts.
            drain.answer = false;
            ended = size->type != incr_;
        } else {
            if (size->type == XCB_ATOM_NONE) continue;  // nothing there: an old notice
            ended = size->bytes_after == 0;
            drain.octets += size->bytes_after;
        }
        if (ended) {
            drains_.erase(it);
            dropWindow(window);
            sent = true;
        } else if (drain.octets > maxDrainOctets) {
            drains_.erase(it);  // given up for good: its window stays abandoned
        }
    }
    if (sent) xcb_flush(connection_);
}

template <class Ready>
bool XSelectionReader::await(Ready ready, Clock::time_point deadline) {
    for (;;) {
        pump();
        if (ready()) return true;
        if (xcb_connection_has_error(connection_) || Clock::now() >= deadline) return false;
        // ready() may have read the socket (a reply check does): what that brought is taken
        // before sleeping.
        if (Event queued{xcb_poll_for_queued_event(connection_)}) {
            handle(std::move(queued));
            continue;
        }
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&fd, 1, millisecondsLeft(deadline));
    }
}

XSelectionReader::Event XSelectionReader::next(Clock::time_point deadline) {
    const auto changed = [&] { return changes_[watchedSelection_] != watchedOwner_; };
    if (!await([&] { return changed() || !events_.empty(); }, deadline) || changed()) return nullptr;
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void* XSelectionReader::reply(unsigned int sequence, Clock::time_point deadline) {
    xcb_flush(connection_);
    void* answer = nullptr;
    const bool came = await(
        [&] {
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(connection_, sequence, &answer, &error) == 0) return false;
            std::free(error);
            return true;
        },
        deadline);
    if (!came && !xcb_connection_has_error(connection_)) xcb_discard_reply(connection_, sequence);
    return answer;
}

XSelectionReader::Status XSelectionReader::sync(Selection selection, Clock::time_point deadline,
                                                std::uint32_t* owner) {
    const int i = index(selection);
    const auto cookie = xcb_get_selection_owner(connection_, selections_[i]);
    xcb_flush(connection_);
    const Owned<xcb_get_selection_owner_reply_t> answer(
        static_cast<xcb_get_selection_owner_reply_t*>(reply(cookie.sequence, deadline)));
    if (!answer) return xcb_connection_has_error(connection_) ? Status::absent : Status::timedOut;
    // The events the server sent before its reply have been read with it.
    pump();
    if (fixesEvent_ == 0 && answer->owner != lastOwner_[i]) {
        // Without XFixes only a change of the owner's window is seen.
        lastOwner_[i] = answer->owner;
        ++changes_[i];
    }
    if (owner != nullptr) *owner = answer->owner;
    return Status::ok;
}

XSelectionReader::Status XSelectionReader::ownerCheck(Selection selection, Ownership owner,
                                                      Clock::time_point deadline) {
    const Status status = sync(selection, deadline, nullptr);
    if (status != Status::ok) return status;
    return changes_[index(selection)] == owner ? Status::ok : Status::ownerChanged;
}

void XSelectionReader::rememberTextTargets() {
    for (std::size_t i = 0; i < textAtoms_.size(); ++i)
        if (textAtoms_[i] != XCB_ATOM_NONE) atomNames_.emplace(textAtoms_[i], textTargets()[i]);
}

std::vector<std::string> XSelectionReader::names(const std::vector<std::uint32_t>& atoms,
                                                 Clock::time_point deadline) {
    // The names remembered stay within bounds: past them they are forgotten, and asked again
    // when they are listed again.
    if (atomNames_.size() > maxKnownNames || knownNameOctets_ > maxKnownNameOctets) {
        atomNames_.clear();
        knownNameOctets_ = 0;
        rememberTextTargets();
    }
    // All requests first, then their replies: one round trip for the list.
    std::vector<std::pair<std::uint32_t, unsigned int>> asked;
    for (std::uint32_t a : atoms)
        if (atomNames_.count(a) == 0) asked.emplace_back(a, xcb_get_atom_name(connection_, a).sequence);
    xcb_flush(connection_);
    for (const auto& [a, sequence] : asked) {
        const Owned<xcb_get_atom_name_reply_t> answer(static_cast<xcb_get_atom_name_reply_t*>(reply(sequence, deadline)));
        if (!answer) continue;  // a bad atom, or no time left (the later replies are discarded too)
        const auto length = static_cast<std::size_t>(xcb_get_atom_name_name_length(answer.get()));
        atomNames_.emplace(a, std::string(xcb_get_atom_name_name(answer.get()), length));
        knownNameOctets_ += length;
    }
    std::vector<std::string> result;
    for (std::uint32_t a : atoms)
        if (const auto it = atomNames_.find(a); it != atomNames_.end()) result.push_back(it->second);
    return result;
}

// Held by each call: the reader's lock, and at the end a last look at the events the call
// read but did not take (the parts of drained transfers among them).
struct XSelectionReader::Call {
    explicit Call(XSelectionReader& reader) : reader(reader), lock(reader.mutex_) {}
    ~Call() { reader.pump(); }
    XSelectionReader& reader;
    std::lock_guard<std::mutex> lock;
};

XSelectionReader::Targets XSelectionReader::targets(Selection selection, Clock::time_point deadline) {
    const Call call(*this);
    std::uint32_t owner = XCB_WINDOW_NONE;
    if (const Status status = sync(selection, deadline, &owner); status != Status::ok) return {status, 0, {}};
    if (owner == XCB_WINDOW_NONE) return {};
    const Ownership ownership = changes_[index(selection)];
    const Data list = transfer(selection, ownership, targets_, maxTargetListOctets, true, deadline);
    if (list.status != Status::ok) return {list.status, 0, {}};
    if (list.format != 32) return {};

    // Distinct atoms in the owner's order: the known text targets wherever they stand, the
    // others up to the bound. Only the atoms kept need remembering: an atom passed over is
    // passed over again wherever it is repeated.
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> kept;
    std::size_t others = 0;
    for (std::size_t offset = 0; offset + 4 <= list.octets.size(); offset += 4) {
        std::uint32_t a = 0;
        std::memcpy(&a, list.octets.data() + offset, 4);
        if (a == XCB_ATOM_NONE || seen.count(a) != 0) continue;
        const bool text = std::find(textAtoms_.begin(), textAtoms_.end(), a) != textAtoms_.end();
        if (!text && others == maxNamedTargets) continue;
        if (!text) ++others;
        seen.insert(a);
        kept.push_back(a);
    }
    return {Status::ok, ownership, names(kept, deadline)};
}

XSelectionReader::Data XSelectionReader::read(Selection selection, const std::string& target, Ownership owner,
                                              std::size_t limit, Clock::time_point deadline) {
    const Call call(*this);
    const std::uint32_t id = atom(target, true);
    if (id == XCB_ATOM_NONE) return {};  // no program ever named it: no owner offers it
    return transfer(selection, owner, id, limit, false, deadline);
}

XSelectionReader::Data XSelectionReader::transfer(Selection selection, Ownership owner, std::uint32_t target,
                                                  std::size_t limit, bool cut, Clock::time_point deadline) {
    const auto start = Clock::now();
    const auto span = deadline - start;
    const int i = index(selection);
    if (const Status status = ownerCheck(selection, owner, deadline); status != Status::ok) return {status, {}};
    // An owner still busy with a transfer given up answers nothing else: that ends first.
    const auto busy = [&] {
        return std::any_of(drains_.begin(), drains_.end(),
                           [&](const auto& drain) { return drain.second.selection == i && drain.second.owner == owner; });
    };
    const bool free = await([&] { return changes_[i] != owner || !busy(); }, deadline);
    if (changes_[i] != owner) return {Status::ownerChanged, {}};
    if (!free) return {Status::timedOut, {}};

    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    watched_ = window;
    watchedSelection_ = i;
    watchedOwner_ = owner;
    // The window is destroyed once the owner has nothing more to send to it unasked; until
    // then it is kept among the abandoned ones.
    bool finished = false;
    bool parts = false;  // the parts of an incremental transfer were asked for
    struct Cleanup {
        XSelectionReader* reader;
        xcb_window_t window;
        bool& finished;
        bool& parts;
        int selection;
        Ownership owner;
        ~Cleanup() {
            reader->watched_ = 0;
            reader->events_.clear();
            if (finished) {
                xcb_destroy_window(reader->connection_, window);
            } else {
                reader->abandoned_.push_back({window, selection, owner});
                if (reader->abandoned_.size() > keptWindows) {
                    const std::uint32_t oldest = reader->abandoned_.front().window;
                    reader->drains_.erase(oldest);
                    reader->dropWindow(oldest);
                }
                if (parts) {
                    // Whatever part stands in the property now goes, and those after it.
                    reader->drains_.emplace(window, Drain{selection, owner});
                    reader->drainPart(window);
                }
            }
            xcb_flush(reader->connection_);
        }
    } cleanup{this, window, finished, parts, i, owner};
    const auto changed = [&] { return changes_[i] != owner; };

    // A server timestamp for the request, as the owner may refuse one older than its
    // ownership: the time of an empty append to our own window's property.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, property_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    for (;;) {
        const Event event = next(deadline);
        if (changed()) return {Status::ownerChanged, {}};
        if (!event) return {Status::timedOut, {}};
        if (responseType(event.get()) == XCB_PROPERTY_NOTIFY) {
            time = as<xcb_property_notify_event_t>(event.get())->time;
            break;
        }
    }
    xcb_convert_selection(connection_, window, selections_[i], target, property_, time);
    xcb_flush(connection_);

    xcb_atom_t property = XCB_ATOM_NONE;
    for (;;) {
        const Event event = next(deadline);
        if (changed()) return {Status::ownerChanged, {}};
        if (!event) return {Status::timedOut, {}};
        if (responseType(event.get()) == XCB_SELECTION_NOTIFY) {
            const auto* notify = as<xcb_selection_notify_event_t>(event.get());
            property = notify->target == target ? notify->property : xcb_atom_t{XCB_ATOM_NONE};
            break;
        }
    }
    finished = true;  // the owner answered: nothing more of it comes unasked
    if (property != property_) return {};  // a refusal, or an answer somewhere we did not ask

    // A property's size, from a fetch of no octets; nullopt when it is gone.
    struct Size {
        std::uint32_t type;
        std::size_t octets;
    };
    const auto sizeOf = [&]() -> std::optional<Size> {
        const Owned<xcb_get_property_reply_t> answer(static_cast<xcb_get_property_reply_t*>(
            reply(xcb_get_property(connection_, 0, window, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0).sequence,
                  Clock::now() + std::max<Clock::duration>(span, serverWait))));
        if (!answer || answer->type == XCB_ATOM_NONE) return std::nullopt;
        return Size{answer->type, answer->bytes_after};
    };
    // Appends exactly the first `octets` octets of the property and deletes it; with `whole`,
    // those must be all it holds. They are fetched a piece at a time, so that a reply never
    // holds more than a piece beside the octets taken. False when the property holds something
    // else than it did when its size was learned.
    const auto take = [&](Data& data, std::size_t octets, bool whole) {
        std::size_t offset = 0;
        do {
            const std::size_t piece = std::min(octets - offset, maxPieceOctets);
            const std::size_t after = octets - offset - piece;
            // The last fetch of a whole property deletes it (the server does when nothing is
            // left after it).
            const Owned<xcb_get_property_reply_t> answer(static_cast<xcb_get_property_reply_t*>(
                reply(xcb_get_property(connection_, whole && after == 0 ? 1 : 0, window, property_,
                                       XCB_GET_PROPERTY_TYPE_ANY, static_cast<std::uint32_t>(offset / 4),
                                       static_cast<std::uint32_t>((piece + 3) / 4))
                          .sequence,
                      Clock::now() + std::max<Clock::duration>(span, serverWait))));
            if (!answer) return false;
            const auto length = static_cast<std::size_t>(xcb_get_property_value_length(answer.get()));
            if (length != piece || (whole && answer->bytes_after != after)) return false;
            if (offset > 0 && (answer->type != data.type || answer->format != data.format)) return false;
            const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(answer.get()));
            data.octets.insert(data.octets.end(), begin, begin + length);
            data.type = answer->type;
            data.format = answer->format;
            offset += piece;
        } while (offset < octets);
        if (!whole) xcb_delete_property(connection_, window, property_);
        return true;
    };

    const std::optional<Size> size = sizeOf();
    if (!size) return {};
    Data data{Status::ok, {}};
    if (size->type != incr_) {
        std::size_t octets = size->octets;
        const bool whole = octets <= limit;
        if (!whole) {
            if (!cut) {
                xcb_delete_property(connection_, window, property_);
                return {Status::tooLarge, {}};
            }
            octets = limit & ~std::size_t{3};
        }
        data.octets.reserve(octets);
        if (!take(data, octets, whole)) return {};
    } else {
        // Incremental transfer: the INCR property holds a lower bound of the size as its first
        // item (some owners leave it empty; what follows that item is not read, however long);
        // deleting it asks for the first part, deleting each part for the next, and an empty
        // part ends it. Every new value of the property is looked at, whichever notice announced
        // it: a notice of a value that was read already finds no property and is passed over.
        {
            Data bound;
            if (!take(bound, std::min<std::size_t>(size->octets, 4), false)) return {};
            // From here on the owner sends parts: a transfer given up now is drained.
            finished = false;
            parts = true;
            if (bound.format == 32 && bound.octets.size() >= 4) {
                std::uint32_t lowest = 0;
                std::memcpy(&lowest, bound.octets.data(), 4);
                if (lowest > limit) return {Status::tooLarge, {}};
            }
            // Room for all the limit allows, so that the parts are not moved as they come: only
            // the pages written take memory.
            data.octets.reserve(std::min(limit, maxReservedOctets));
        }
        xcb_flush(connection_);
        const auto cap = start + maxTransferSpans * span;
        auto partDeadline = deadline;
        for (;;) {
            const Event event = next(partDeadline);
            if (changed()) return {Status::ownerChanged, {}};
            if (!event) return {Status::timedOut, {}};
            if (responseType(event.get()) != XCB_PROPERTY_NOTIFY) continue;
            const auto* notify = as<xcb_property_notify_event_t>(event.get());
            if (notify->atom != property_ || notify->state != XCB_PROPERTY_NEW_VALUE) continue;
            const std::optional<Size> part = sizeOf();
            if (!part) continue;
            if (part->type == incr_) return {};
            if (part->octets == 0) {
                xcb_delete_property(connection_, window, property_);
                finished = true;
                break;
            }
            if (data.octets.size() + part->octets > limit) return {Status::tooLarge, {}};
            if (!take(data, part->octets, true)) return {};
            xcb_flush(connection_);
            partDeadline = std::min(std::max(deadline, Clock::now() + span), cap);
        }
    }
    // The owner must still be the one asked at the end.
    if (const Status status = ownerCheck(selection, owner, Clock::now() + std::max<Clock::duration>(span, serverWait)); status != Status::ok)
        return {status, {}};
    return data;
}

}  // namespace platform
