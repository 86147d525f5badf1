// vantaro_test_clipboard_owner: an X11 selection owner for the tests of our clipboard reader.
//
// It takes the selection on $DISPLAY and answers conversion requests as its options say: the
// way an ordinary owner does, or oddly and hostilely (malformed or huge target lists, lying
// INCR sizes, chunks that stop coming, slow answers, refusals, no answers at all).
//
//   --selection CLIPBOARD|PRIMARY  the selection to own (CLIPBOARD)
//   --target NAME          the data target offered (UTF8_STRING)
//   --type NAME            the property type of data answers (the target asked for)
//   --format 8|16|32       the item size of data answers (8); data whose octet count is no
//                          multiple of the item's is padded with zero octets to whole items
//   --text STRING          the data (empty text) ...
//   --data-file PATH       ... or the octets of a file
//   --also-target NAME     another target answered with the same data (repeatable)
//   --extra-targets N      lists N more atoms, VANTARO_TEST_1 ... VANTARO_TEST_<N>
//   --repeat-target NAME:COUNT  lists atom NAME COUNT times (repeatable); NAME "@L" stands for
//                          a generated name of L characters: VANTARO_ and then x's (cut to L)
//   --text-target-last     lists the data target last instead of second (after TARGETS)
//   --targets-format 8|16|32, --targets-type NAME  the item size (32) and type (ATOM) of the list
//   --incr CHUNK           answers data always incrementally, in chunks of CHUNK octets
//   --incr-bound N         the size announced in the INCR property (the true size)
//   --incr-padding N       the INCR property of a data answer holds N more octets (zeros, whole
//                          items) after the announced size, appended piece by piece
//   --whole                answers data in one property however large (never incrementally),
//                          appended piece by piece where it does not fit in one request
//   --stop-after-chunks K  sends no more than K chunks of a data transfer, then stays silent
//   --chunk-delay-ms N     waits N ms before each chunk of a data transfer
//   --targets-delay-ms N   delays TARGETS answers by N ms ...
//   --targets-delay-from K ... from the K-th TARGETS request on (1)
//   --data-delay-ms N      delays data answers by N ms
//   --never-answer-data    answers no data request (TARGETS still)
//   --never-answer         answers no request at all
//   --refuse               answers every data request with a refusal (property None)
//   --exit-after-data      exits 0 once a data answer went out whole
//
// Without --incr, an answer goes incrementally only when it does not fit in one request. Delays
// never hold up other requests: answers wait in a queue with their due times.
//
// On stdout, one line each, flushed at once (after the requests it tells of were sent):
//   ready                 it owns the selection
//   request <target> <n>  the n-th request for that target (TARGETS included) came
//   chunk <i>             the i-th chunk of an incremental transfer went out
//   sent <target>         an answer with data went out whole (incrementally: its closing empty
//                         chunk)
//   lost                  another client took the selection; the program exits 0
// Errors go to stderr. Exit codes: 0 after "lost" or --exit-after-data, 1 when the display
// fails, 2 for a wrong command line or an unreadable data file.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wrong command line or data file: exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The display failed: exit code 1.
struct DisplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string selection = "CLIPBOARD";
    std::string target = "UTF8_STRING";
    std::optional<std::string> type;
    unsigned format = 8;
    std::optional<std::string> text;
    std::optional<std::string> dataFile;
    std::vector<std::string> alsoTargets;
    std::size_t extraTargets = 0;
    std::vector<std::pair<std::string, std::size_t>> repeatedTargets;
    bool textTargetLast = false;
    unsigned targetsFormat = 32;
    std::string targetsType = "ATOM";
    std::size_t incrChunk = 0;  // 0: incrementally only what does not fit in one request
    std::optional<std::uint32_t> incrBound;
    std::uint64_t incrPadding = 0;
    bool whole = false;
    std::optional<std::uint64_t> stopAfterChunks;
    milliseconds chunkDelay{0};
    milliseconds targetsDelay{0};
    std::uint64_t targetsDelayFrom = 1;
    milliseconds dataDelay{0};
    bool neverAnswerData = false;
    bool neverAnswer = false;
    bool refuse = false;
    bool exitAfterData = false;
};

// The most atoms one list option may add (a list of 64 MiB).
constexpr std::uint64_t maxListed = std::uint64_t{1} << 24;

std::uint64_t number(const std::string& option, const std::string& text, std::uint64_t min, std::uint64_t max) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(option + " wants a number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    return value;
}

unsigned itemSize(const std::string& option, const std::string& text) {
    const auto bits = number(option, text, 8, 32);
    if (bits != 8 && bits != 16 && bits != 32) throw UsageError(option + " wants 8, 16 or 32");
    return static_cast<unsigned>(bits);
}

// "@L" names a generated atom name of L characters; any other text is the name itself.
std::string targetName(const std::string& text) {
    if (text.empty() || text[0] != '@') return text;
    const auto length = number("--repeat-target @L", text.substr(1), 1, 65535);
    std::string name = "VANTARO_";
    name.resize(length, 'x');
    return name;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(option + " wants a value");
            return argv[++i];
        };
        const auto count = [&](std::uint64_t min, std::uint64_t max) { return number(option, value(), min, max); };
        const auto delay = [&] { return milliseconds(count(0, 3'600'000)); };
        if (option == "--selection") {
            o.selection = value();
            if (o.selection != "CLIPBOARD" && o.selection != "PRIMARY")
                throw UsageError("--selection wants CLIPBOARD or PRIMARY");
        } else if (option == "--target") {
            o.target = value();
        } else if (option == "--type") {
            o.type = value();
        } else if (option == "--format") {
            o.format = itemSize(option, value());
        } else if (option == "--text") {
            o.text = value();
        } else if (option == "--data-file") {
            o.dataFile = value();
        } else if (option == "--also-target") {
            o.alsoTargets.push_back(value());
        } else if (option == "--extra-targets") {
            o.extraTargets = count(0, maxListed);
        } else if (option == "--repeat-target") {
            const std::string entry = value();
            const auto colon = entry.rfind(':');
            if (colon == std::string::npos || colon == 0) throw UsageError("--repeat-target wants NAME:COUNT");
            o.repeatedTargets.emplace_back(targetName(entry.substr(0, colon)),
                                           number(option, entry.substr(colon + 1), 0, maxListed));
        } else if (option == "--text-target-last") {
            o.textTargetLast = true;
        } else if (option == "--targets-format") {
            o.targetsFormat = itemSize(option, value());
        } else if (option == "--targets-type") {
            o.targetsType = value();
        } else if (option == "--incr") {
            o.incrChunk = count(1, std::numeric_limits<std::uint32_t>::max());
        } else if (option == "--incr-bound") {
            o.incrBound = static_cast<std::uint32_t>(count(0, std::numeric_limits<std::uint32_t>::max()));
        } else if (option == "--incr-padding") {
            o.incrPadding = count(0, std::uint64_t{1} << 32);
        } else if (option == "--whole") {
            o.whole = true;
        } else if (option == "--stop-after-chunks") {
            o.stopAfterChunks = count(0, std::numeric_limits<std::uint64_t>::max());
        } else if (option == "--chunk-delay-ms") {
            o.chunkDelay = delay();
        } else if (option == "--targets-delay-ms") {
            o.targetsDelay = delay();
        } else if (option == "--targets-delay-from") {
            o.targetsDelayFrom = count(1, std::numeric_limits<std::uint64_t>::max());
        } else if (option == "--data-delay-ms") {
            o.dataDelay = delay();
        } else if (option == "--never-answer-data") {
            o.neverAnswerData = true;
        } else if (option == "--never-answer") {
            o.neverAnswer = true;
        } else if (option == "--refuse") {
            o.refuse = true;
        } else if (option == "--exit-after-data") {
            o.exitAfterData = true;
        } else {
            throw UsageError("unknown option \"" + option + "\"");
        }
    }
    if (o.text && o.dataFile) throw UsageError("--text and --data-file exclude each other");
    if (o.whole && o.incrChunk > 0) throw UsageError("--whole and --incr exclude each other");
    return o;
}

// The data served: the text given, or a file mapped into memory (it may be large; it is never
// copied whole).
class Data {
public:
    explicit Data(const Options& options) {
        if (!options.dataFile) {
            text_ = options.text.value_or("");
            return;
        }
        const int fd = ::open(options.dataFile->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status{};
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            if (fd >= 0) ::close(fd);
            throw UsageError("cannot read " + *options.dataFile + ": " + std::strerror(errno));
        }
        size_ = static_cast<std::size_t>(status.st_size);
        if (size_ > 0) {
            map_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map_ == MAP_FAILED) map_ = nullptr;
        }
        ::close(fd);
        if (size_ > 0 && map_ == nullptr) throw UsageError("cannot map " + *options.dataFile);
    }
    ~Data() {
        if (map_ != nullptr) ::munmap(map_, size_);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    std::span<const std::uint8_t> octets() const {
        if (map_ != nullptr) return {static_cast<const std::uint8_t*>(map_), size_};
        return {reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()};
    }

private:
    std::string text_;
    void* map_ = nullptr;
    std::size_t size_ = 0;
};

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Room left in a request for its own header when an answer is sized to fit in one.
constexpr std::size_t requestHeadroom = 256;

class Owner {
public:
    Owner(const Options& options, std::span<const std::uint8_t> data) : options_(options), data_(data) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            throw DisplayError("cannot open the display");
        }
        const std::size_t maxRequest = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
        onePiece_ = (maxRequest - requestHeadroom) / 4 * 4;
        internAtoms();
    }
    ~Owner() { xcb_disconnect(connection_); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    int run() {
        takeSelection();
        report("ready");
        const int fd = xcb_get_file_descriptor(connection_);
        while (!exitCode_) {
            runDue();
            xcb_flush(connection_);
            bool handled = false;
            while (!exitCode_) {
                const Owned<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
                if (!event) break;
                handle(*event);
                handled = true;
            }
            if (exitCode_) break;
            if (xcb_connection_has_error(connection_)) throw DisplayError("the connection to the display broke");
            if (handled) continue;  // handling may have queued requests and answers
            int timeout = -1;
            if (!due_.empty())
                timeout = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<milliseconds>(due_.begin()->first - Clock::now()).count()));
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, timeout);
        }
        // A round trip before going: the server may drop the requests of a client that went
        // away before it read them, our last answer among them.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return *exitCode_;
    }

private:
    // A conversion request as it came (the property given by an obsolete requestor as None is
    // the target's name, as ICCCM has it).
    struct Request {
        xcb_window_t requestor;
        xcb_atom_t selection;
        xcb_atom_t target;
        xcb_atom_t property;
        xcb_timestamp_t time;
    };
    // What an answer carries: octets written as items of `format` bits under `type`.
    struct Payload {
        std::string name;  // of the target, for the report
        std::span<const std::uint8_t> octets;
        xcb_atom_t type;
        unsigned format;
        bool isData;  // data rather than the target list: the transfer options apply
    };
    // An incremental transfer under way: waits for the requestor to delete each chunk.
    struct Transfer {
        Request request;
        Payload payload;
        std::size_t chunk;  // octets per chunk, whole items
        std::size_t offset = 0;
        std::uint64_t sent = 0;  // chunks sent
    };

    // Prints a line on stdout once the requests it tells of went out.
    void report(const std::string& line) {
        xcb_flush(connection_);
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    std::vector<xcb_atom_t> intern(std::size_t count, const std::function<std::string(std::size_t)>& name) {
        // Requests go out a batch at a time and their replies are collected after it: a long
        // list takes a few round trips, not one for each name.
        constexpr std::size_t batch = 4096;
        std::vector<xcb_atom_t> atoms;
        atoms.reserve(count);
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (std::size_t first = 0; first < count; first += batch) {
            cookies.clear();
            for (std::size_t i = first; i < std::min(count, first + batch); ++i) {
                const std::string n = name(i);
                if (n.size() > std::numeric_limits<std::uint16_t>::max()) throw UsageError("atom name too long: " + n);
                cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(n.size()), n.data()));
            }
            for (const auto cookie : cookies) {
                const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
                if (!reply) throw DisplayError("an atom could not be interned");
                atoms.push_back(reply->atom);
            }
        }
        return atoms;
    }

    xcb_atom_t atom(const std::string& name) {
        const xcb_atom_t a = intern(1, [&](std::size_t) { return name; })[0];
        names_[a] = name;
        return a;
    }

    void internAtoms() {
        selection_ = atom(options_.selection);
        targets_ = atom("TARGETS");
        incr_ = atom("INCR");
        target_ = atom(options_.target);
        if (options_.type) type_ = atom(*options_.type);
        targetsType_ = atom(options_.targetsType);
        timeProperty_ = atom("VANTARO_OWNER_TIME");
        for (const std::string& name : options_.alsoTargets) alsoTargets_.push_back(atom(name));

        // The target list: TARGETS, the data target (unless it goes last), the other targets,
        // the extra ones, the repeated ones.
        targetList_ = {targets_};
        if (!options_.textTargetLast) targetList_.push_back(target_);
        targetList_.insert(targetList_.end(), alsoTargets_.begin(), alsoTargets_.end());
        const auto extra = intern(options_.extraTargets,
                                  [](std::size_t i) { return "VANTARO_TEST_" + std::to_string(i + 1); });
        targetList_.insert(targetList_.end(), extra.begin(), extra.end());
        for (const auto& [name, count] : options_.repeatedTargets) targetList_.insert(targetList_.end(), count, atom(name));
        if (options_.textTargetLast) targetList_.push_back(target_);
    }

    const std::string& atomName(xcb_atom_t a) {
        auto known = names_.find(a);
        if (known != names_.end()) return known->second;
        const Owned<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, a), nullptr));
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                               static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())))
                                 : std::to_string(a);
        return names_.emplace(a, std::move(name)).first->second;
    }

    // Takes the selection with a server timestamp: the time of an empty append to a property
    // of our own window.
    void takeSelection() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, timeProperty_, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection_);
        for (;;) {
            const Owned<xcb_generic_event_t> event(xcb_wait_for_event(connection_));
            if (!event) throw DisplayError("the connection to the display broke");
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && notify->window == window_) {
                ownedSince_ = notify->time;
                break;
            }
        }
        xcb_set_selection_owner(connection_, window_, selection_, ownedSince_);
        const Owned<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
        if (!owner || owner->owner != window_) throw DisplayError("the selection could not be taken");
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
            case 0: {
                // A failed request: on a requestor's window that is gone, most likely. Its
                // transfer is abandoned; the owner goes on.
                const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
                std::fprintf(stderr, "X error %u of request %u on resource 0x%x\n", unsigned{error.error_code},
                             unsigned{error.major_code}, error.resource_id);
                abandon(error.resource_id);
                break;
            }
            case XCB_SELECTION_REQUEST:
                onRequest(reinterpret_cast<const xcb_selection_request_event_t&>(event));
                break;
            case XCB_SELECTION_CLEAR:
                if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection == selection_) {
                    report("lost");
                    exitCode_ = 0;
                }
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (notify.state == XCB_PROPERTY_DELETE) onDelete(notify.window, notify.atom);
                break;
            }
            case XCB_DESTROY_NOTIFY:
                abandon(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
                break;
            default:
                break;
        }
    }

    void onRequest(const xcb_selection_request_event_t& event) {
        const Request request{event.requestor, event.selection, event.target,
                              event.property == XCB_ATOM_NONE ? event.target : event.property, event.time};
        const std::string name = atomName(event.target);
        const std::uint64_t n = ++requests_[name];
        report("request " + name + " " + std::to_string(n));
        if (options_.neverAnswer) return;
        // A request from before our ownership is refused, as ICCCM asks.
        const bool stale = event.time != XCB_CURRENT_TIME && static_cast<std::int32_t>(event.time - ownedSince_) < 0;
        if (event.selection != selection_ || stale) return notify(request, XCB_ATOM_NONE);
        if (event.target == targets_) {
            const std::span<const std::uint8_t> octets(reinterpret_cast<const std::uint8_t*>(targetList_.data()),
                                                       targetList_.size() * sizeof(xcb_atom_t));
            const Payload list{name, octets, targetsType_, options_.targetsFormat, false};
            later(n >= options_.targetsDelayFrom ? options_.targetsDelay : milliseconds(0),
                  [this, request, list] { answer(request, list); });
        } else if (event.target == target_ ||
                   std::find(alsoTargets_.begin(), alsoTargets_.end(), event.target) != alsoTargets_.end()) {
            if (options_.neverAnswerData) return;
            const Payload data{name, data_, type_ != XCB_ATOM_NONE ? type_ : event.target, options_.format, true};
            later(options_.dataDelay, [this, request, data] {
                if (options_.refuse)
                    notify(request, XCB_ATOM_NONE);
                else
                    answer(request, data);
            });
        } else {
            notify(request, XCB_ATOM_NONE);
        }
    }

    void later(milliseconds delay, std::function<void()> action) {
        if (delay.count() == 0)
            action();
        else
            due_.emplace(Clock::now() + delay, std::move(action));
    }

    void runDue() {
        while (!exitCode_ && !due_.empty() && due_.begin()->first <= Clock::now()) {
            const auto action = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            action();
        }
    }

    void notify(const Request& request, xcb_atom_t property) {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = property;
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }

    // Writes length octets of the payload from offset into the requestor's property. Items of
    // 16 or 32 bits need an octet count that is a multiple of 2 or 4: the data's last piece is
    // padded with zero octets to whole items (a copy of that piece alone).
    void writePiece(const Request& request, const Payload& payload, std::size_t offset, std::size_t length,
                    std::uint8_t mode = XCB_PROP_MODE_REPLACE) {
        const std::size_t unit = payload.format / 8;
        std::span<const std::uint8_t> piece = payload.octets.subspan(offset, length);
        if (length % unit != 0) {
            padded_.assign(piece.begin(), piece.end());
            padded_.resize((length + unit - 1) / unit * unit, 0);
            piece = padded_;
        }
        xcb_change_property(connection_, mode, request.requestor, request.property, payload.type,
                            static_cast<std::uint8_t>(payload.format), static_cast<std::uint32_t>(piece.size() / unit),
                            piece.data());
    }

    // Writes the whole payload into the requestor's property: the first piece replaces what is
    // there, the others are appended to it.
    void writeWhole(const Request& request, const Payload& payload) {
        const std::size_t size = payload.octets.size();
        std::size_t offset = 0;
        do {
            const std::size_t length = std::min(onePiece_, size - offset);
            writePiece(request, payload, offset, length, offset == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND);
            offset += length;
        } while (offset < size);
    }

    void answer(const Request& request, const Payload& payload) {
        const std::size_t unit = payload.format / 8;
        const std::size_t size = payload.octets.size();
        const bool forced = payload.isData && options_.incrChunk > 0;
        if ((payload.isData && options_.whole) || (!forced && (size + unit - 1) / unit * unit <= onePiece_)) {
            writeWhole(request, payload);
            notify(request, request.property);
            sent(payload);
            return;
        }
        // Incrementally: the requestor's property changes are watched (and its window's end),
        // the INCR property announces a size, and each deletion asks for the next chunk.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
        const std::uint32_t bound = payload.isData && options_.incrBound
                                        ? *options_.incrBound
                                        : static_cast<std::uint32_t>(std::min<std::size_t>(
                                              size, std::numeric_limits<std::uint32_t>::max()));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr_, 32, 1, &bound);
        if (payload.isData) {
            const std::uint64_t padding = (options_.incrPadding + 3) / 4 * 4;
            const std::vector<std::uint8_t> zeros(std::min<std::uint64_t>(padding, onePiece_));
            for (std::uint64_t left = padding; left > 0;) {
                const std::size_t length = std::min<std::uint64_t>(left, zeros.size());
                xcb_change_property(connection_, XCB_PROP_MODE_APPEND, request.requestor, request.property, incr_, 32,
                                    static_cast<std::uint32_t>(length / 4), zeros.data());
                left -= length;
            }
        }
        notify(request, request.property);
        const std::size_t chunk = forced ? options_.incrChunk : onePiece_;
        transfers_.push_back({request, payload, std::max(unit, chunk / unit * unit)});
    }

    void sent(const Payload& payload) {
        report("sent " + payload.name);
        if (payload.isData && options_.exitAfterData) exitCode_ = 0;
    }

    std::vector<Transfer>::iterator transferOf(xcb_window_t window, xcb_atom_t property) {
        return std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
            return t.request.requestor == window && t.request.property == property;
        });
    }

    void onDelete(xcb_window_t window, xcb_atom_t property) {
        const auto transfer = transferOf(window, property);
        if (transfer == transfers_.end()) return;
        const bool data = transfer->payload.isData;
        if (data && options_.stopAfterChunks && transfer->sent >= *options_.stopAfterChunks &&
            transfer->offset < transfer->payload.octets.size()) {
            transfers_.erase(transfer);  // stalls: nothing more comes for it
            return;
        }
        later(data ? options_.chunkDelay : milliseconds(0), [this, window, property] { nextChunk(window, property); });
    }

    void nextChunk(xcb_window_t window, xcb_atom_t property) {
        const auto transfer = transferOf(window, property);
        if (transfer == transfers_.end()) return;  // abandoned meanwhile
        Transfer& t = *transfer;
        const std::size_t size = t.payload.octets.size();
        if (t.offset < size) {
            const std::size_t length = std::min(t.chunk, size - t.offset);
            writePiece(t.request, t.payload, t.offset, length);
            t.offset += length;
            report("chunk " + std::to_string(++t.sent));
            return;
        }
        // The closing empty chunk; the requestor's window is watched no more.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, t.payload.type,
                            static_cast<std::uint8_t>(t.payload.format), 0, nullptr);
        const Payload payload = t.payload;
        transfers_.erase(transfer);
        if (std::none_of(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& other) { return other.request.requestor == window; })) {
            const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &none);
        }
        sent(payload);
    }

    void abandon(xcb_window_t window) {
        const auto gone = std::remove_if(transfers_.begin(), transfers_.end(),
                                         [&](const Transfer& t) { return t.request.requestor == window; });
        if (gone == transfers_.end()) return;
        std::fprintf(stderr, "requestor 0x%x is gone: its transfer is abandoned\n", window);
        transfers_.erase(gone, transfers_.end());
    }

    const Options& options_;
    std::span<const std::uint8_t> data_;
    xcb_connection_t* connection_ = nullptr;
    std::size_t onePiece_ = 0;  // the most octets an answer in one request carries
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    xcb_atom_t selection_ = XCB_ATOM_NONE, targets_ = XCB_ATOM_NONE, incr_ = XCB_ATOM_NONE;
    xcb_atom_t target_ = XCB_ATOM_NONE, type_ = XCB_ATOM_NONE, targetsType_ = XCB_ATOM_NONE;
    xcb_atom_t timeProperty_ = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> alsoTargets_;
    std::vector<xcb_atom_t> targetList_;
    std::map<xcb_atom_t, std::string> names_;
    std::map<std::string, std::uint64_t> requests_;  // requests so far, by target name
    std::multimap<Clock::time_point, std::function<void()>> due_;
    std::vector<Transfer> transfers_;
    std::vector<std::uint8_t> padded_;
    std::optional<int> exitCode_;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        const Data data(options);
        Owner owner(options, data.octets());
        return owner.run();
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vantaro_test_clipboard_owner: %s\n", error.what());
        return 2;
    } catch (const DisplayError& error) {
        std::fprintf(stderr, "vantaro_test_clipboard_owner: %s\n", error.what());
        return 1;
    }
}
