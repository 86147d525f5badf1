#pragma once
// Test support for the X11 clipboard: an X server of the test's own (Xvfb, on a display number
// the server picks itself), clipboard owners started in it (vantaro_test_clipboard_owner; its
// options and the lines it prints are described in clipboard_owner.cpp), other programs run
// to their end (xclip, say), and a plain requestor that shows an owner's answers as they come.
//
// Nothing here waits a fixed time: every wait ends as soon as what it waits for happened, or
// at its limit. The programs started here die with the thread that started them, even when
// the test crashes.

#include "wait_until.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace x11_test {

using Clock = std::chrono::steady_clock;
using quorvel::testing::generousWaitLimit;

// Whether a program of this name is on PATH.
bool installed(const std::string& program);

// An Xvfb for the lifetime of the object, named in DISPLAY meanwhile.
class XTestDisplay {
public:
    // Whether the server can be started (Xvfb is installed); tests skip without it.
    static bool available();

    // Starts the server and waits until it takes clients, then sets DISPLAY to it; throws
    // std::runtime_error when it does not come up.
    XTestDisplay();
    // Stops the server and puts DISPLAY back as it was.
    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":<number>"

private:
    pid_t pid_ = -1;
    std::string name_;
    std::optional<std::string> previousDisplay_;
};

// A vantaro_test_clipboard_owner started on the current DISPLAY. Its stdout is read all the
// time by a thread of its own, so that the owner never waits for the test to read its lines.
class OwnerProcess {
public:
    // Starts the owner with these options (see clipboard_owner.cpp); throws std::runtime_error
    // when it cannot be started.
    explicit OwnerProcess(const std::vector<std::string>& options);
    // Kills the owner (if it still runs) and reaps it.
    ~OwnerProcess();
    OwnerProcess(const OwnerProcess&) = delete;
    OwnerProcess& operator=(const OwnerProcess&) = delete;

    // Waits until the owner printed this line (now or before); false when it did not within
    // the limit or ended without it.
    bool waitFor(const std::string& line, Clock::duration limit = generousWaitLimit);
    // The lines printed so far.
    std::vector<std::string> lines() const;
    // Waits until the owner ends: its exit code (minus the signal's number when a signal ended
    // it), nullopt when it still runs at the limit.
    std::optional<int> waitForExit(Clock::duration limit = generousWaitLimit);

    void stop();    // SIGSTOP; returns once the owner is stopped
    void resume();  // SIGCONT
    void kill();    // SIGKILL, and reaps it
    pid_t pid() const { return pid_; }

private:
    void read(int output);
    void reaped(int status);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;  // under mutex_, as is closed_
    bool closed_ = false;             // the owner's stdout closed: it ended
    std::thread reader_;
};

// What a program run to its end printed on stdout, and its exit code (nullopt: it was killed
// at the limit).
struct RunResult {
    std::optional<int> exitCode;
    std::string output;
};
// Runs a program (found on PATH) with these arguments on the current DISPLAY, say
// {"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}; kills it at the limit.
RunResult run(const std::vector<std::string>& command, Clock::duration limit = generousWaitLimit);

// A plain client that asks the selection's owner for conversions into properties of a window
// of its own (one new property for each request, at CurrentTime) and shows each answer as it
// came: the notification in order of arrival and the property as it was then.
class SelectionRequestor {
public:
    struct Answer {
        std::string target;         // as named in the notification
        std::uint32_t property = 0;  // 0 (None): the owner refused
        std::string type;           // the property's type name; empty when there is none
        unsigned format = 0;        // 8, 16 or 32
        std::vector<std::uint8_t> octets;  // the property's items as they lie in memory
    };

    // Connects to the display in DISPLAY; throws std::runtime_error when it cannot.
    SelectionRequestor();
    // Destroys the window, waits until the server has, and disconnects.
    ~SelectionRequestor();
    SelectionRequestor(const SelectionRequestor&) = delete;
    SelectionRequestor& operator=(const SelectionRequestor&) = delete;

    // Asks for a conversion; returns once the server has passed the request on to the owner.
    void request(const std::string& target, const std::string& selection = "CLIPBOARD");
    // The next answer to any request; nullopt when none came within the limit. An INCR answer
    // is shown as such and not followed.
    std::optional<Answer> next(Clock::duration limit = generousWaitLimit);
    // A request and the next answer.
    std::optional<Answer> ask(const std::string& target, const std::string& selection = "CLIPBOARD");
    // Deletes a property of the window (with an INCR answer: asks the owner for a chunk);
    // returns once the server has.
    void deleteProperty(std::uint32_t property);
    // The names of the atoms in a 32-bit answer (a target list), asked for all at once.
    std::vector<std::string> atomNames(const Answer& answer);

private:
    std::uint32_t atom(const std::string& name);
    std::vector<std::string> names(const std::vector<std::uint32_t>& atoms);
    void sync();  // a round trip

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    unsigned requests_ = 0;
};

}  // namespace x11_test
