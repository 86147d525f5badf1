/*
 * Starts helper programs by fork and exec with one chosen descriptor redirected into a pipe, and
 * builds the test fixtures on top of that. XTestDisplay reads the display number Xvfb prints and
 * points DISPLAY at it. OwnerProcess hands its pipe to a reader thread that splits it into lines
 * under a mutex and wakes waiters through a condition variable. run gathers output until the pipe
 * closes or a deadline passes. SelectionRequestor talks to whatever DISPLAY names over xcb, using
 * a get-input-focus round trip to know that earlier requests were handled.
 */
#include "x_test_display.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace x11_test {

namespace {

// The caller owns both: it must close output and reap pid.
struct Spawned {
    pid_t pid;
    int output;  // the read end of the pipe the child writes into
};

// Starts command[0] (found on PATH) with standard input from /dev/null; its file descriptor
// `into` is the write end of a new pipe, whose read end is returned. The child is killed when
// the thread that started it ends, so that no server or owner outlives a test that crashed
// (and keeps CTest waiting on the output they share with it).
Spawned spawn(const std::vector<std::string>& command, int into) {
    // O_CLOEXEC keeps both ends out of this and any other exec; the write end reaches the child
    // only through the descriptor `into`.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    std::vector<char*> argv;
    // argv is built before the fork because allocating between fork and exec is not
    // async-signal-safe.
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Taken before the fork so the child can tell whether its parent died before prctl took
    // effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the test process may have threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent already ended, no death signal would ever come, so the child gives up.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(::open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
        // dup2 onto the same number would do nothing and leave close-on-exec set, so the flag is
        // cleared instead; a dup2 to another number makes a copy without the flag.
        if (pipe[1] == into)
            ::fcntl(into, F_SETFD, 0);
        else
            ::dup2(pipe[1], into);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    // The write end is closed in the parent either way, so the read end sees end of file once the
    // child's copy closes.
    if (pid < 0) {
        ::close(pipe[0]);
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(errno));
    }
    return {pid, pipe[0]};
}

// closed covers both end of file and a read or poll error.
enum class Read { some, closed, timedOut };

// Appends what the pipe holds to `into`, waiting until the deadline for something to come.
Read readSome(int fd, std::string& into, Clock::time_point deadline) {
    for (;;) {
        // Rounded up so a sub-millisecond remainder still waits instead of polling with a zero
        // timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{fd, POLLIN, 0};
        // The clamp keeps the timeout within int and rechecks at least every second; for 2500 ms
        // left, poll waits 1000.
        const int ready = ::poll(&readable, 1, static_cast<int>(std::clamp<long long>(left, 0, 1000)));
        // EINTR falls through to the deadline check and loops.
        if (ready < 0 && errno != EINTR) return Read::closed;
        if (ready > 0) {
            char buffer[65536];
            // One read per call; the caller loops for more.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Read::closed;
            into.append(buffer, static_cast<std::size_t>(n));
            return Read::some;
        }
        // Checked after poll, so data already waiting is still taken when the deadline has passed.
        if (left <= 0) return Read::timedOut;
    }
}

// The exit code, or minus the number of the signal that ended the process.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

// xcb replies and events are malloc'd and freed with free.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

}  // namespace

// Empty PATH entries are skipped, not taken as the current folder.
bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // at may reach size, so a trailing empty entry is seen; for "a:b" the folders are "a" and "b",
    // then at becomes 4 and the loop ends.
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string folder = folders.substr(at, end - at);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// ---- XTestDisplay ----

bool XTestDisplay::available() { return installed("Xvfb"); }

XTestDisplay::XTestDisplay() {
    // The server writes the number it chose on descriptor 3 once it takes connections.
    const Spawned server = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
                                  "800x600x24"},
                                 3);
    // Set before waiting so the failure path below can kill it.
    pid_ = server.pid;
    std::string number;
    const auto deadline = Clock::now() + generousWaitLimit;
    // The number may arrive in pieces; only a newline ends it.
    while (number.find('\n') == std::string::npos) {
        // A throwing constructor runs no destructor, so the server is killed and reaped here.
        if (readSome(server.output, number, deadline) != Read::some) {
            ::close(server.output);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            throw std::runtime_error("Xvfb did not report a display number");
        }
    }
    ::close(server.output);
    // For "1\n" the name is ":1".
    name_ = ':' + number.substr(0, number.find('\n'));
    if (const char* display = std::getenv("DISPLAY")) previousDisplay_ = display;
    ::setenv("DISPLAY", name_.c_str(), 1);
}

// Blocks until the server has ended.
XTestDisplay::~XTestDisplay() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    if (previousDisplay_)
        ::setenv("DISPLAY", previousDisplay_->c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

// ---- OwnerProcess ----

OwnerProcess::OwnerProcess(const std::vector<std::string>& options) {
    std::vector<std::string> command{VANTARO_TEST_CLIPBOARD_OWNER};
    command.insert(command.end(), options.begin(), options.end());
    // The owner's stdout goes into the pipe.
    const Spawned owner = spawn(command, 1);
    pid_ = owner.pid;
    // The reader thread takes the descriptor by value and closes it itself.
    reader_ = std::thread([this, output = owner.output] { read(output); });
}

// Killing first makes the pipe close, which ends the reader's loop; otherwise join would wait for
// the owner to end.
OwnerProcess::~OwnerProcess() {
    kill();
    reader_.join();  // the pipe closed with the owner's end
}

void OwnerProcess::read(int output) {
    // Bytes after the last newline stay here and are never added as a line.
    std::string partial;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Locked only after read returns, so the blocking read never holds the mutex.
        const std::lock_guard lock(mutex_);
        if (n <= 0) {
            closed_ = true;
            changed_.notify_all();
            break;
        }
        partial.append(buffer, static_cast<std::size_t>(n));
        // For "ab\ncd", "ab" becomes a line and "cd" waits for its newline.
        for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
            lines_.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        changed_.notify_all();
    }
    ::close(output);
}

bool OwnerProcess::waitFor(const std::string& line, Clock::duration limit) {
    std::unique_lock lock(mutex_);
    // Each wakeup scans only lines added since the last check; the first scan covers every earlier
    // line.
    std::size_t checked = 0;
    bool found = false;
    changed_.wait_until(lock, Clock::now() + limit, [&] {
        found = std::find(lines_.begin() + static_cast<std::ptrdiff_t>(checked), lines_.end(), line) != lines_.end();
        checked = lines_.size();
        // A closed stdout ends the wait, but found still reports a match seen before it.
        return found || closed_;
    });
    return found;
}

std::vector<std::string> OwnerProcess::lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
}

// pid_ -1 makes later stop, resume, kill and waitForExit leave alone a number the system may
// reuse.
void OwnerProcess::reaped(int status) {
    exitCode_ = exitCode(status);
    pid_ = -1;
}

std::optional<int> OwnerProcess::waitForExit(Clock::duration limit) {
    bool ended = false;
    {
        // Its stdout closes when it ends.
        std::unique_lock lock(mutex_);
        // Only a closed stdout allows a blocking waitpid; otherwise one non-blocking check is
        // made.
        ended = changed_.wait_until(lock, Clock::now() + limit, [&] { return closed_; });
    }
    if (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, ended ? 0 : WNOHANG) == pid_) reaped(status);
    }
    // Once reaped, later calls return the stored code.
    return exitCode_;
}

void OwnerProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    // WUNTRACED returns when the owner stops; if it ended instead, that is recorded.
    if (::waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status)) reaped(status);
}

void OwnerProcess::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void OwnerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) reaped(status);
}

// ---- run ----

RunResult run(const std::vector<std::string>& command, Clock::duration limit) {
    const Spawned child = spawn(command, 1);
    RunResult result;
    const auto deadline = Clock::now() + limit;
    Read read;
    // Loops until the pipe closes or the deadline passes.
    while ((read = readSome(child.output, result.output, deadline)) == Read::some) {
    }
    ::close(child.output);
    // A killed child leaves exitCode empty; only a closed pipe records one.
    if (read == Read::timedOut) ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (read == Read::closed) result.exitCode = exitCode(status);
    return result;
}

// ---- SelectionRequestor ----

SelectionRequestor::SelectionRequestor() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
        // A failed connection from xcb_connect must still be freed with xcb_disconnect.
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot connect to the display");
    }
    // The first screen's root.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // A 1x1 input-only window, never mapped, that serves as requestor and holds the answer
    // properties.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
}

SelectionRequestor::~SelectionRequestor() {
    xcb_destroy_window(connection_, window_);
    // Makes sure the destroy reached the server before the connection goes.
    sync();
    xcb_disconnect(connection_);
}

std::uint32_t SelectionRequestor::atom(const std::string& name) {
    // only_if_exists is 0, so the atom is created when missing.
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!reply) throw std::runtime_error("cannot intern " + name);
    return reply->atom;
}

void SelectionRequestor::request(const std::string& target, const std::string& selection) {
    // Each request gets its own property, so answers cannot overwrite each other; the third
    // request uses VANTARO_ANSWER_3.
    const std::uint32_t property = atom("VANTARO_ANSWER_" + std::to_string(++requests_));
    xcb_convert_selection(connection_, window_, atom(selection), atom(target), property, XCB_CURRENT_TIME);
    sync();
}

void SelectionRequestor::sync() {
    // The server has handled every request before this one when its reply comes.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::optional<SelectionRequestor::Answer> SelectionRequestor::next(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Drains every queued event, dropping all but SelectionNotify.
        while (const Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            // The top bit marks events sent with SendEvent, as owners send their notifications.
            if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            Answer answer;
            answer.target = names({notify->target}).at(0);
            answer.property = notify->property;
            if (answer.property == XCB_ATOM_NONE) return answer;
            const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window_, answer.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x3FFFFFFF),
                nullptr));
            if (!reply) throw std::runtime_error("the connection to the display broke");
            // Type None means the property does not exist.
            if (reply->type == XCB_ATOM_NONE) return answer;
            answer.type = names({reply->type}).at(0);
            answer.format = reply->format;
            const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
            answer.octets.assign(begin, begin + xcb_get_property_value_length(reply.get()));  // in octets
            return answer;
        }
        // A broken connection brings no more events, so it is checked before waiting.
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("the connection to the display broke");
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        // Waits until the server sends something, then the next pass reads it.
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::min<long long>(left, 1000)));
    }
}

std::optional<SelectionRequestor::Answer> SelectionRequestor::ask(const std::string& target,
                                                                 const std::string& selection) {
    request(target, selection);
    return next();
}

void SelectionRequestor::deleteProperty(std::uint32_t property) {
    xcb_delete_property(connection_, window_, property);
    sync();
}

std::vector<std::string> SelectionRequestor::atomNames(const Answer& answer) {
    // Only format 32 yields atoms, four octets each in host order; other formats give an empty
    // list.
    std::vector<std::uint32_t> atoms(answer.format == 32 ? answer.octets.size() / 4 : 0);
    if (!atoms.empty()) std::memcpy(atoms.data(), answer.octets.data(), atoms.size() * 4);
    return names(atoms);
}

std::vector<std::string> SelectionRequestor::names(const std::vector<std::uint32_t>& atoms) {
    // All requests first, then their replies: one round trip for the list.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (const std::uint32_t a : atoms) cookies.push_back(xcb_get_atom_name(connection_, a));
    std::vector<std::string> names;
    for (const auto cookie : cookies) {
        const Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
        // An atom whose name cannot be fetched gives an empty string.
        names.push_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                            static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())))
                              : std::string());
    }
    return names;
}

}  // namespace x11_test
