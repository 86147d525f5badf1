// Reading the X11 CLIPBOARD selection of another program over a connection of our own.
//
// Qt's clipboard answers a request for another program's data by waiting up to five seconds
// for each transfer, on the GUI thread; one listing asks for the target list, the text and
// every other format in turn. This reader asks the owner itself, with a deadline for every
// request: a target list or data that does not come in time is reported as such, and the
// request is abandoned (its window destroyed, so a late answer goes nowhere). Data larger than
// a limit the caller gives is refused without being read whole: the size is taken from the
// property before its octets are fetched, and an incremental (INCR) transfer is stopped once
// it passes the limit.
//
// The reader has its own connection and takes no lock; one thread uses it at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform {

class XSelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    enum class Status { ok, absent, tooLarge, timedOut };
    struct Data {
        Status status = Status::absent;
        std::vector<std::uint8_t> octets;  // with ok: all of the data
    };

    // A reader on the display named in DISPLAY; null when it cannot be reached.
    static std::unique_ptr<XSelectionReader> connect();
    ~XSelectionReader();
    XSelectionReader(const XSelectionReader&) = delete;
    XSelectionReader& operator=(const XSelectionReader&) = delete;

    // The names of the targets the clipboard's owner offers; nullopt when the clipboard has no
    // owner, the owner refuses or its answer did not come before the deadline.
    std::optional<std::vector<std::string>> targets(Clock::time_point deadline);
    // The data of one target: ok with the octets when it came whole before the deadline and
    // holds at most limit octets; tooLarge when it holds more (read no further than that);
    // absent when the owner refuses or there is none; timedOut otherwise.
    Data read(const std::string& target, std::size_t limit, Clock::time_point deadline);

private:
    explicit XSelectionReader(xcb_connection_t* connection, std::uint32_t root);
    std::uint32_t atom(const std::string& name);

    struct Request;
    Data transfer(std::uint32_t target, std::size_t limit, Clock::time_point deadline);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::uint32_t clipboard_;
    std::uint32_t targets_;
    std::uint32_t incr_;
    std::uint32_t property_;
    std::deque<std::uint32_t> abandoned_;  // requestor windows of unanswered requests
};

}  // namespace platform
