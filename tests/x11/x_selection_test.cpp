// Our X11 selection reader against live owners on an Xvfb of the test's own: it takes exactly
// the octets each answer holds (8-, 16- and 32-bit items, incremental parts), refuses what
// passes the limit without reading it whole or holding more than the limit, drains the
// transfers it gave up (also those answered late) to their end, names a bounded number of
// targets whatever the owner lists, and never takes one owner's answer as another's. Without
// Xvfb the tests skip.
#include "x_selection.h"
#include "x_test_display.h"

#include <xcb/xcb.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// While set, every xcb_poll_for_reply of this program first waits (a while at most) until the
// connection's socket holds the notice of a property's new value (an owner's next part), so
// that the read that fetches a reply brings that notice into xcb's queue too: a reader that
// looks only at the socket before it sleeps then sleeps with the part unseen.
std::atomic<bool> replyReadsBringEvents{false};

// Whether the octets waiting on the socket hold a notice of a new property value. X messages
// are 32 octets, replies (type 1) longer by the length they give.
bool newValueWaiting(int fd) {
    static thread_local std::uint8_t buffer[1 << 16];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    for (ssize_t at = 0; at + 32 <= n;) {
        const int type = buffer[at] & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY && buffer[at + 16] == XCB_PROPERTY_NEW_VALUE) return true;
        std::uint32_t length = 0;
        if (type == 1) std::memcpy(&length, buffer + at + 4, 4);
        at += 32 + 4 * static_cast<ssize_t>(length);
    }
    return false;
}

}  // namespace

extern "C" int xcb_poll_for_reply(xcb_connection_t* c, unsigned int request, void** reply,
                                  xcb_generic_error_t** error) {
    using Poll = int (*)(xcb_connection_t*, unsigned int, void**, xcb_generic_error_t**);
    static const auto real = reinterpret_cast<Poll>(::dlsym(RTLD_NEXT, "xcb_poll_for_reply"));
    if (replyReadsBringEvents) {
        // A notice that never comes (after the last part) only ends the wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!newValueWaiting(xcb_get_file_descriptor(c)) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    return real(c, request, reply, error);
}

using platform::XSelectionReader;
using x11_test::OwnerProcess;
using x11_test::XTestDisplay;
using Status = XSelectionReader::Status;
using Selection = XSelectionReader::Selection;

namespace {

std::vector<std::uint8_t> octets(const std::string& text) { return {text.begin(), text.end()}; }

// Octets that differ from their neighbours' at every offset.
std::string pattern(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t state = 2463534242u;
    for (char& octet : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        octet = static_cast<char>(state);
    }
    return data;
}

// A far deadline for answers that come, a near one for those that never do: the outcome of
// either does not depend on the machine's speed.
XSelectionReader::Clock::time_point far() { return XSelectionReader::Clock::now() + x11_test::generousWaitLimit; }
XSelectionReader::Clock::time_point near() { return XSelectionReader::Clock::now() + std::chrono::milliseconds(300); }

// The process's resident memory in KiB, now ("VmRSS") or at its peak ("VmHWM").
std::size_t residentKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1));
    return 0;
}
#ifdef __SANITIZE_ADDRESS__
constexpr bool addressSanitizer = true;  // it keeps freed memory aside a while: peaks tell little
#else
constexpr bool addressSanitizer = false;
#endif

// Counts the peak anew from the present; false where the system does not let it.
bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return clear.good() && residentKiB("VmHWM") != 0;
}

class XSelection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XTestDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
        display_.emplace();
        reader_ = XSelectionReader::connect();
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override {
        reader_.reset();
        for (const std::string& path : files_) std::remove(path.c_str());
    }

    // A file holding data, for an owner's --data-file.
    std::string file(const std::string& data) {
        // Tests run side by side in processes of their own.
        const std::string path = ::testing::TempDir() + "vantaro_selection_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(files_.size()) + ".bin";
        std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        files_.push_back(path);
        return path;
    }

    XSelectionReader::Targets targets(Selection selection = Selection::clipboard) {
        return reader_->targets(selection, far());
    }
    // The owner of a listing of the clipboard, which must succeed.
    XSelectionReader::Ownership listedOwner() {
        const XSelectionReader::Targets listed = targets();
        EXPECT_EQ(listed.status, Status::ok);
        return listed.owner;
    }
    // The text target of the current owner, read under the limit.
    XSelectionReader::Data readText(std::size_t limit, XSelectionReader::Clock::time_point deadline,
                                    const std::string& target = "UTF8_STRING") {
        return reader_->read(Selection::clipboard, target, listedOwner(), limit, deadline);
    }

    std::optional<XTestDisplay> display_;
    std::unique_ptr<XSelectionReader> reader_;
    std::vector<std::string> files_;
};

TEST_F(XSelection, TakesExactlyTheOctetsOfEveryItemSize) {
    struct Case {
        std::vector<std::string> options;
        int format;
        std::string data;
    };
    const Case cases[] = {
        {{"--text", "00ff 鍵"}, 8, "00ff 鍵"},
        {{"--format", "16", "--text", "00ff1234"}, 16, "00ff1234"},
        {{"--format", "32", "--text", "00ff1234"}, 32, "00ff1234"},
        {{"--format", "32", "--text", "00ff1234", "--incr", "4"}, 32, "00ff1234"},
        {{"--format", "16", "--text", "00ff1234abcd", "--incr", "6"}, 16, "00ff1234abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1] + (c.options.size() > 4 ? " incremental" : ""));
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Targets listed = targets();
        ASSERT_EQ(listed.status, Status::ok);
        EXPECT_EQ(listed.names, (std::vector<std::string>{"TARGETS", "UTF8_STRING"}));
        const XSelectionReader::Data data =
            reader_->read(Selection::clipboard, "UTF8_STRING", listed.owner, 1024, far());
        EXPECT_EQ(data.status, Status::ok);
        EXPECT_EQ(data.format, c.format);
        EXPECT_EQ(data.octets, octets(c.data));
        // Exactly the limit is taken; one octet less is refused.
        EXPECT_EQ(readText(c.data.size(), far()).octets, octets(c.data));
        EXPECT_EQ(readText(c.data.size() - 1, far()).status, Status::tooLarge);
    }
}

TEST_F(XSelection, IncrementalTransfersWithinTheLimit) {
    const std::string data = pattern(100'000);
    const std::string path = file(data);
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::size_t limit;
        Status status;
    };
    const Case cases[] = {
        {"the true size announced", {"--incr", "4096"}, 100'000, Status::ok},
        {"a size announced too low", {"--incr", "4096", "--incr-bound", "1"}, 100'000, Status::ok},
        {"no size announced", {"--incr", "4096", "--incr-bound", "0"}, 100'000, Status::ok},
        {"parts of one octet", {"--incr", "1", "--incr-bound", "0"}, 1'000, Status::tooLarge},
        {"the true size above the limit", {"--incr", "4096"}, 99'999, Status::tooLarge},
        {"too low a size, the parts above the limit", {"--incr", "4096", "--incr-bound", "1"}, 99'999,
         Status::tooLarge},
        {"a size announced above the limit", {"--incr", "4096", "--incr-bound", "200000"}, 150'000,
         Status::tooLarge},
        {"at once, above the limit", {}, 99'999, Status::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--data-file", path});
        OwnerProcess owner(options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Data read = readText(c.limit, far());
        EXPECT_EQ(read.status, c.status);
        if (c.status == Status::ok) {
            EXPECT_TRUE(read.octets == octets(data)) << read.octets.size() << " octets";
        } else {
            EXPECT_TRUE(read.octets.empty());
        }
    }
}

// A transfer given up as too large is drained: the owner gets to its end and answers the next
// request, also one that serves a single transfer at a time (as xclip does).
TEST_F(XSelection, ARefusedIncrementalTransferIsDrained) {
    const std::string data = pattern(100'000);
    OwnerProcess owner({"--incr", "4096", "--data-file", file(data)});
    ASSERT_TRUE(owner.waitFor("ready"));
    EXPECT_EQ(readText(1000, far()).status, Status::tooLarge);
    EXPECT_TRUE(owner.waitFor("sent UTF8_STRING")) << "the owner did not get to the end";
    EXPECT_TRUE(quorvel::testing::waitUntil([&] { return reader_->draining() == 0; }));
    EXPECT_TRUE(readText(100'000, far()).octets == octets(data));

    if (!x11_test::installed("xclip")) return;
    const std::string text = pattern(3 << 20);
    const std::string path = file(text);
    std::thread xclip([&] { x11_test::run({"sh", "-c", "xclip -quiet -selection clipboard -i < " + path + " 2>/dev/null"}); });
    ASSERT_TRUE(owner.waitFor("lost"));
    ASSERT_TRUE(quorvel::testing::waitUntil(
        [&] { return reader_->targets(Selection::clipboard, far()).status == Status::ok; }));
    EXPECT_EQ(readText(1000, far()).status, Status::tooLarge);
    const XSelectionReader::Data whole = readText(text.size(), far());
    EXPECT_EQ(whole.status, Status::ok);
    EXPECT_TRUE(whole.octets == octets(text)) << whole.octets.size() << " octets";
    owner.kill();
    OwnerProcess last({"--text", "end"});  // takes the clipboard: xclip ends
    ASSERT_TRUE(last.waitFor("ready"));
    xclip.join();
}

// Whatever the owner writes, a read holds its limit and a piece of a property at most: of an
// INCR property only the announced size is read, however long the owner made it, and a long
// property is fetched a piece at a time.
TEST_F(XSelection, AReadHoldsNoMoreThanItsLimitAndAPiece) {
    const std::string whole = pattern(48 << 20);
    const std::string wholePath = file(whole);
    const std::string padding = std::to_string(64 << 20);
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::size_t limit;
        Status status;
        std::string data;
    };
    const Case cases[] = {
        {"a 64 MiB INCR property announcing 3 octets",
         {"--text", "abc", "--incr", "4096", "--incr-bound", "3", "--incr-padding", padding}, 1 << 20, Status::ok,
         "abc"},
        {"a 64 MiB INCR property announcing more than the limit",
         {"--text", "abc", "--incr", "4096", "--incr-bound", "2000000", "--incr-padding", padding}, 1 << 20,
         Status::tooLarge, ""},
        {"48 MiB in one property, read at the limit", {"--whole", "--data-file", wholePath}, whole.size(), Status::ok,
         whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Ownership listed = listedOwner();
        const bool measured = !addressSanitizer && resetPeakMemory();
        const std::size_t before = residentKiB("VmRSS");
        const XSelectionReader::Data read = reader_->read(Selection::clipboard, "UTF8_STRING", listed, c.limit, far());
        const std::size_t peak = residentKiB("VmHWM");
        EXPECT_EQ(read.status, c.status);
        EXPECT_TRUE(read.octets == octets(c.data)) << read.octets.size() << " octets";
        const std::size_t slackKiB = 8 << 10;
        if (measured) {
            EXPECT_LE(peak - before, (c.limit + XSelectionReader::maxPieceOctets) / 1024 + slackKiB)
                << "the read raised the peak by " << (peak - before) / 1024 << " MiB";
        }
    }
}

TEST_F(XSelection, AnOwnerThatStopsOrNeverAnswersTimesOut) {
    const std::string path = file(pattern(100'000));
    struct Case {
        const char* label;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"parts stop coming", {"--incr", "4096", "--stop-after-chunks", "3", "--data-file", path}},
        {"no data answer", {"--never-answer-data", "--data-file", path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Data read = readText(1 << 20, near());
        EXPECT_EQ(read.status, Status::timedOut);
        EXPECT_TRUE(read.octets.empty());
    }
    // The reader goes on with the next owner; the abandoned answer lands nowhere.
    OwnerProcess next({"--text", "after"});
    ASSERT_TRUE(next.waitFor("ready"));
    EXPECT_EQ(readText(64, far()).octets, octets("after"));
}

// An answer that comes only after the read gave up (its owner was stopped meanwhile) is a
// transfer given up too: an incremental one is drained to its end, a plain one deleted, and
// the owner serves the next read.
TEST_F(XSelection, AnAnswerAfterTheDeadlineIsDrained) {
    const std::string data = pattern(100'000);
    const std::string path = file(data);
    struct Case {
        const char* label;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"incremental", {"--incr", "4096", "--data-file", path}},
        {"plain", {"--data-file", path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Ownership listed = listedOwner();
        // The request has to reach the owner before the read gives up. A listing asked after the
        // read reaches the owner after it, so the owner's lines tell whether it did; a later try
        // waits longer.
        bool late = false;
        int listings = 1;
        for (const auto wait : {std::chrono::seconds(1), std::chrono::seconds(10)}) {
            owner.stop();
            EXPECT_EQ(reader_->read(Selection::clipboard, "UTF8_STRING", listed, data.size(),
                                    XSelectionReader::Clock::now() + wait)
                          .status,
                      Status::timedOut);
            owner.resume();
            ASSERT_EQ(targets().status, Status::ok);
            ASSERT_TRUE(owner.waitFor("request TARGETS " + std::to_string(++listings)));
            const auto lines = owner.lines();
            late = std::find(lines.begin(), lines.end(), "request UTF8_STRING 1") != lines.end();
            if (late) break;
        }
        ASSERT_TRUE(late) << "no request reached the owner before the read gave up";
        EXPECT_TRUE(owner.waitFor("sent UTF8_STRING")) << "the late answer was not taken to its end";
        EXPECT_TRUE(quorvel::testing::waitUntil([&] { return reader_->draining() == 0; }));
        EXPECT_TRUE(readText(data.size(), far()).octets == octets(data));
    }
}

// A drained transfer goes on when each reply the reader waits for comes together with the
// owner's next part: the events read with a reply are not left until something else comes.
TEST_F(XSelection, ADrainGoesOnWhenEventsComeWithReplies) {
    const std::string data = pattern(100'000);
    OwnerProcess owner({"--incr", "4096", "--data-file", file(data)});
    ASSERT_TRUE(owner.waitFor("ready"));
    EXPECT_EQ(readText(1000, far()).status, Status::tooLarge);
    replyReadsBringEvents = true;
    const bool ended = owner.waitFor("sent UTF8_STRING");
    replyReadsBringEvents = false;
    EXPECT_TRUE(ended) << "the drain stopped at " << owner.lines().back();
    EXPECT_TRUE(quorvel::testing::waitUntil([&] { return reader_->draining() == 0; }));
    EXPECT_TRUE(readText(data.size(), far()).octets == octets(data));
}

TEST_F(XSelection, RefusalsAndAbsences) {
    EXPECT_EQ(targets().status, Status::absent) << "no owner";
    OwnerProcess owner({"--text", "abc", "--refuse"});
    ASSERT_TRUE(owner.waitFor("ready"));
    EXPECT_EQ(readText(64, far()).status, Status::absent);
    const XSelectionReader::Targets listed = targets();
    EXPECT_EQ(reader_->read(Selection::clipboard, "VANTARO_NEVER_NAMED", listed.owner, 64, far()).status,
              Status::absent);
}

TEST_F(XSelection, TargetListsAreNamedWithinBounds) {
    const std::string longName = "VANTARO_" + std::string(1024 - 8, 'x');
    struct Case {
        const char* label;
        std::vector<std::string> options;
        Status status;
        std::vector<std::string> names;  // empty: checked below
    };
    const Case cases[] = {
        {"one long name 262,144 times", {"--repeat-target", "@1024:262144"}, Status::ok,
         {"TARGETS", "UTF8_STRING", longName}},
        {"262,144 names, the text last", {"--extra-targets", "262144", "--text-target-last"}, Status::ok, {}},
        {"STRING twice", {"--repeat-target", "STRING:2"}, Status::ok, {"TARGETS", "UTF8_STRING", "STRING"}},
        {"items of 8 bits", {"--targets-format", "8"}, Status::absent, {}},
        {"items of 16 bits", {"--targets-format", "16"}, Status::absent, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Targets listed = targets();
        EXPECT_EQ(listed.status, c.status);
        if (!c.names.empty() || c.status != Status::ok) {
            EXPECT_EQ(listed.names, c.names);
            continue;
        }
        // The list is cut at the bound, the text target named wherever it stands.
        ASSERT_EQ(listed.names.size(), XSelectionReader::maxNamedTargets + 1);
        EXPECT_EQ(listed.names.front(), "TARGETS");
        EXPECT_EQ(listed.names[1], "VANTARO_TEST_1");
        EXPECT_EQ(listed.names.back(), "UTF8_STRING");
    }
}

// The names of the targets listed are remembered within bounds, however many distinct ones
// owners list one after the other.
TEST_F(XSelection, RememberedTargetNamesStayWithinBounds) {
    // Each owner lists as many targets as are named, each a name of its own of about 4 KiB
    // ("@L": a generated name of L characters).
    const std::size_t listing = XSelectionReader::maxNamedTargets * 6000;
    std::size_t length = 4096;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> options;
        for (std::size_t n = 0; n < XSelectionReader::maxNamedTargets; ++n) {
            options.emplace_back("--repeat-target");
            options.push_back('@' + std::to_string(length++));
            options.back() += ":1";
        }
        OwnerProcess owner(options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const XSelectionReader::Targets listed = targets();
        ASSERT_EQ(listed.status, Status::ok);
        EXPECT_EQ(listed.names.size(), XSelectionReader::maxNamedTargets + 1);
        EXPECT_LE(reader_->rememberedNameOctets(), XSelectionReader::maxKnownNameOctets + listing);
    }
}

TEST_F(XSelection, PrimarySelection) {
    OwnerProcess owner({"--selection", "PRIMARY", "--text", "0a0b"});
    ASSERT_TRUE(owner.waitFor("ready"));
    EXPECT_EQ(targets(Selection::clipboard).status, Status::absent);
    const XSelectionReader::Targets listed = targets(Selection::primary);
    ASSERT_EQ(listed.status, Status::ok);
    EXPECT_EQ(reader_->read(Selection::primary, "UTF8_STRING", listed.owner, 64, far()).octets, octets("0a0b"));
}

// Takes the clipboard as a client of the test process does (as this program does when it
// copies), from a window of its own, and keeps it while the object lives.
class TestOwner {
public:
    TestOwner() : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        take();
    }
    ~TestOwner() { xcb_disconnect(connection_); }
    // Takes it (again), and returns once the server has.
    void take() {
        const auto cookie = xcb_intern_atom(connection_, 0, 9, "CLIPBOARD");
        xcb_intern_atom_reply_t* clipboard = xcb_intern_atom_reply(connection_, cookie, nullptr);
        xcb_set_selection_owner(connection_, window_, clipboard->atom, XCB_CURRENT_TIME);
        std::free(clipboard);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

// A read is ended by any change of the owner while it waits, and a listing's owner is not
// read once it has changed, even when the new owner offers the same target.
TEST_F(XSelection, AReadBelongsToTheOwnerThatWasListed) {
    struct Case {
        const char* label;
        std::function<void(OwnerProcess& first, std::optional<OwnerProcess>& second, std::optional<TestOwner>& us)>
            change;
    };
    const Case cases[] = {
        {"another program copies",
         [](OwnerProcess&, std::optional<OwnerProcess>& second, std::optional<TestOwner>&) {
             second.emplace(std::vector<std::string>{"--text", "bbbb"});
             ASSERT_TRUE(second->waitFor("ready"));
         }},
        {"this program copies",
         [](OwnerProcess&, std::optional<OwnerProcess>&, std::optional<TestOwner>& us) { us.emplace(); }},
        {"the owner dies", [](OwnerProcess& first, std::optional<OwnerProcess>&, std::optional<TestOwner>&) {
             first.kill();
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            // While the read waits for the owner's answer.
            OwnerProcess first({"--text", "aaaa", "--never-answer-data"});
            ASSERT_TRUE(first.waitFor("ready"));
            const XSelectionReader::Targets listed = targets();
            ASSERT_EQ(listed.status, Status::ok);
            auto read = std::async(std::launch::async, [&] {
                return reader_->read(Selection::clipboard, "UTF8_STRING", listed.owner, 64, far());
            });
            ASSERT_TRUE(first.waitFor("request UTF8_STRING 1"));
            std::optional<OwnerProcess> second;
            std::optional<TestOwner> us;
            c.change(first, second, us);
            const XSelectionReader::Data data = read.get();
            EXPECT_EQ(data.status, Status::ownerChanged);
            EXPECT_TRUE(data.octets.empty());
        }
        {
            // Between the listing and the read.
            OwnerProcess first({"--text", "aaaa"});
            ASSERT_TRUE(first.waitFor("ready"));
            const XSelectionReader::Targets listed = targets();
            ASSERT_EQ(listed.status, Status::ok);
            std::optional<OwnerProcess> second;
            std::optional<TestOwner> us;
            c.change(first, second, us);
            EXPECT_EQ(reader_->read(Selection::clipboard, "UTF8_STRING", listed.owner, 64, far()).status,
                      Status::ownerChanged);
        }
    }
}

TEST_F(XSelection, AListingEndsWhenTheOwnerChangesWhileItIsAsked) {
    OwnerProcess first({"--text", "aaaa", "--never-answer"});
    ASSERT_TRUE(first.waitFor("ready"));
    auto listing = std::async(std::launch::async, [&] { return targets(); });
    ASSERT_TRUE(first.waitFor("request TARGETS 1"));
    OwnerProcess second({"--text", "bbbb"});
    ASSERT_TRUE(second.waitFor("ready"));
    const XSelectionReader::Targets listed = listing.get();
    EXPECT_EQ(listed.status, Status::ownerChanged);
    EXPECT_TRUE(listed.names.empty());
}

// The same window taking the clipboard again (a program copying anew) is another owner too.
TEST_F(XSelection, TheSameWindowTakingTheClipboardAgainIsANewOwner) {
    TestOwner us;
    const XSelectionReader::Clock::time_point deadline = far();
    const XSelectionReader::Ownership before = reader_->ownership(Selection::clipboard);
    us.take();
    // Any read under the old owner fails at once: no conversion is asked of anybody.
    EXPECT_EQ(reader_->read(Selection::clipboard, "UTF8_STRING", before, 64, deadline).status, Status::ownerChanged);
    EXPECT_NE(reader_->ownership(Selection::clipboard), before);
}

}  // namespace
