#include "x_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace platform {

namespace {

// Requestor windows of abandoned requests are kept (a late answer then lands in a window
// nobody reads instead of failing in the owner); the oldest go beyond this count.
constexpr std::size_t keptWindows = 16;

struct EventFree {
    void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventFree>;

template <class Reply>
std::unique_ptr<Reply, EventFree> owned(Reply* reply) {
    return std::unique_ptr<Reply, EventFree>(reply);
}

}  // namespace

// One conversion request: its requestor window and the events that reached it.
struct XSelectionReader::Request {
    xcb_connection_t* connection;
    xcb_window_t window;

    // The next event for this window, waiting until the deadline; null when none came or the
    // connection broke.
    Event next(Clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
                Event event(raw);
                const auto type = event->response_type & 0x7F;
                if (type == XCB_SELECTION_NOTIFY &&
                    reinterpret_cast<xcb_selection_notify_event_t*>(raw)->requestor == window)
                    return event;
                if (type == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t*>(raw)->window == window)
                    return event;
            }
            if (xcb_connection_has_error(connection)) return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return nullptr;
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        }
    }
};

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
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    incr_ = atom("INCR");
    property_ = atom("VANTARO_SELECTION");
}

XSelectionReader::~XSelectionReader() { xcb_disconnect(connection_); }

std::uint32_t XSelectionReader::atom(const std::string& name) {
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const auto reply = owned(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

std::optional<std::vector<std::string>> XSelectionReader::targets(Clock::time_point deadline) {
    const Data data = transfer(targets_, std::size_t{1} << 20, deadline);
    if (data.status != Status::ok) return std::nullopt;
    std::vector<std::uint32_t> atoms(data.octets.size() / 4);
    std::memcpy(atoms.data(), data.octets.data(), atoms.size() * 4);
    // All name requests first, then their replies: one round trip for the list.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (std::uint32_t a : atoms) cookies.push_back(xcb_get_atom_name(connection_, a));
    std::vector<std::string> names;
    for (auto cookie : cookies) {
        const auto reply = owned(xcb_get_atom_name_reply(connection_, cookie, nullptr));
        if (!reply) continue;
        names.emplace_back(xcb_get_atom_name_name(reply.get()),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    }
    return names;
}

XSelectionReader::Data XSelectionReader::read(const std::string& target, std::size_t limit,
                                              Clock::time_point deadline) {
    const std::uint32_t id = atom(target);
    if (id == XCB_ATOM_NONE) return {};
    return transfer(id, limit, deadline);
}

XSelectionReader::Data XSelectionReader::transfer(std::uint32_t target, std::size_t limit,
                                                  Clock::time_point deadline) {
    std::deque<std::uint32_t>& abandoned = abandoned_;
    Request request{connection_, xcb_generate_id(connection_)};
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, request.window, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    bool finished = false;
    struct Cleanup {
        XSelectionReader* reader;
        xcb_window_t window;
        bool& finished;
        std::deque<std::uint32_t>& abandoned;
        ~Cleanup() {
            if (finished) {
                xcb_destroy_window(reader->connection_, window);
            } else {
                abandoned.push_back(window);
                if (abandoned.size() > keptWindows) {
                    xcb_destroy_window(reader->connection_, abandoned.front());
                    abandoned.pop_front();
                }
            }
            xcb_flush(reader->connection_);
        }
    } cleanup{this, request.window, finished, abandoned};

    // A server timestamp for the request, as the owner may refuse one older than its
    // ownership: the time of an empty append to our own window's property.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, request.window, property_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    for (;;) {
        const Event event = request.next(deadline);
        if (!event) return {Status::timedOut, {}};
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            time = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
            break;
        }
    }
    xcb_convert_selection(connection_, request.window, clipboard_, target, property_, time);
    xcb_flush(connection_);

    xcb_atom_t property = XCB_ATOM_NONE;
    for (;;) {
        const Event event = request.next(deadline);
        if (!event) return {Status::timedOut, {}};
        if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
            property = reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property;
            break;
        }
    }
    finished = true;  // the owner answered: nothing more of it comes unasked
    if (property == XCB_ATOM_NONE) return {};

    // The size first, from a fetch of no octets.
    auto sizeReply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, request.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    if (!sizeReply) return {};
    const std::size_t size = sizeReply->bytes_after;
    const auto fetch = [&](std::size_t octets) {
        const auto units = static_cast<std::uint32_t>(std::min<std::size_t>((octets + 3) / 4, 0x3FFFFFFF));
        return owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 1, request.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
            nullptr));
    };
    const auto append = [](std::vector<std::uint8_t>& out, xcb_get_property_reply_t* reply) {
        const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        out.insert(out.end(), begin, begin + xcb_get_property_value_length(reply) * (reply->format / 8));
    };

    if (sizeReply->type != incr_) {
        if (size > limit) {
            xcb_delete_property(connection_, request.window, property);
            return {Status::tooLarge, {}};
        }
        const auto reply = fetch(size);
        if (!reply) return {};
        Data data{Status::ok, {}};
        data.octets.reserve(size);
        append(data.octets, reply.get());
        return data;
    }

    // Incremental transfer: the INCR property holds a lower bound of the size; deleting it
    // asks for the first chunk, deleting each chunk for the next, and an empty chunk ends it.
    finished = false;
    {
        const auto reply = fetch(size);
        if (!reply) return {};
        if (xcb_get_property_value_length(reply.get()) >= 1 && reply->format == 32) {
            const std::uint32_t bound = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            if (bound > limit) return {Status::tooLarge, {}};
        }
    }
    xcb_flush(connection_);
    Data data{Status::ok, {}};
    for (;;) {
        const Event event = request.next(deadline);
        if (!event) return {Status::timedOut, {}};
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
        if (notify->atom != property || notify->state != XCB_PROPERTY_NEW_VALUE) continue;
        auto chunkSize = owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, request.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        if (!chunkSize) return {};
        if (chunkSize->bytes_after == 0) {
            xcb_delete_property(connection_, request.window, property);
            finished = true;
            return data;
        }
        if (data.octets.size() + chunkSize->bytes_after > limit) return {Status::tooLarge, {}};
        const auto chunk = fetch(chunkSize->bytes_after);
        if (!chunk) return {};
        append(data.octets, chunk.get());
        xcb_flush(connection_);
    }
}

}  // namespace platform
