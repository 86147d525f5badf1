// The clipboard owner that the tests of our X11 clipboard reader start does what its options
// say: seen through xclip, an ordinary client, and through a plain requestor that shows each
// answer as it came. Each test has an Xvfb of its own; without Xvfb (or xclip) they skip.
#include "x_test_display.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

using x11_test::OwnerProcess;
using x11_test::SelectionRequestor;
using x11_test::XTestDisplay;

namespace {

std::vector<std::uint8_t> octets(const std::string& text) { return {text.begin(), text.end()}; }

// A 32-bit item as it lies in memory.
std::string item32(std::uint32_t value) { return {reinterpret_cast<const char*>(&value), sizeof value}; }

// Each test gets a fresh fixture: SetUp skips the test before anything is built when Xvfb is
// missing, otherwise it constructs display_ in place, so the optional stays empty in skipped
// tests.
class ClipboardOwner : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XTestDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
        display_.emplace();
    }

    // The clipboard's target as xclip reads it (it follows INCR transfers); nullopt when xclip
    // failed.
    static std::optional<std::string> xclip(const std::string& target) {
        // The output is compared verbatim, so for TARGETS the expected text has one name per line,
        // each ending in a newline; any nonzero exit code becomes nullopt.
        const auto result = x11_test::run({"xclip", "-o", "-selection", "clipboard", "-t", target});
        if (result.exitCode != 0) return std::nullopt;
        return result.output;
    }
    // Only the tests that run xclip call this; the others talk to the owner through
    // SelectionRequestor alone.
    static bool haveXclip() { return x11_test::installed("xclip"); }

    std::optional<XTestDisplay> display_;
};

TEST_F(ClipboardOwner, ServesItsTextToAnOrdinaryClient) {
    if (!haveXclip()) GTEST_SKIP() << "xclip is not installed";
    // The extra targets appear in the expected list after TARGETS and UTF8_STRING, in the order
    // the options give them.
    OwnerProcess owner({"--text", "0011 鍵", "--also-target", "STRING", "--also-target", "text/plain"});
    ASSERT_TRUE(owner.waitFor("ready"));
    EXPECT_EQ(xclip("TARGETS"), "TARGETS\nUTF8_STRING\nSTRING\ntext/plain\n");
    EXPECT_EQ(xclip("UTF8_STRING"), "0011 鍵");
    EXPECT_EQ(xclip("text/plain"), "0011 鍵");
    // The owner's log lines confirm that it saw xclip's TARGETS request and finished answering
    // text/plain.
    EXPECT_TRUE(owner.waitFor("request TARGETS 1"));
    EXPECT_TRUE(owner.waitFor("sent text/plain"));
}

TEST_F(ClipboardOwner, AnswersWithTheItemSizeAndTypeAsked) {
    // A refusal shows as property 0 (checked below), with format 0 and no octets.
    struct Case {
        std::vector<std::string> options;
        std::string target;
        std::string type;  // empty: a refusal
        unsigned format;
        std::string octets;
    };
    // Padding, worked: "abc" is 3 octets, so as 16-bit items it is 2 items or 4 octets, one zero
    // added; "abcde" as 32-bit items is 2 items or 8 octets, three zeros added; "abcdefgh" fills 2
    // items exactly. The INCR answers hold one 32-bit item: 3 for "abc", or 70000 when
    // --incr-bound gives it.
    const Case cases[] = {
        {{"--text", "0011 鍵"}, "UTF8_STRING", "UTF8_STRING", 8, "0011 鍵"},
        {{"--text", "abc", "--also-target", "STRING"}, "STRING", "STRING", 8, "abc"},
        // Items of 16 or 32 bits: the octets as they are, the last item padded with zeros.
        {{"--format", "16", "--type", "VANTARO_WORDS", "--text", "abc"}, "UTF8_STRING", "VANTARO_WORDS", 16,
         std::string("abc\0", 4)},
        {{"--format", "32", "--text", "abcdefgh"}, "UTF8_STRING", "UTF8_STRING", 32, "abcdefgh"},
        {{"--format", "32", "--text", "abcde"}, "UTF8_STRING", "UTF8_STRING", 32, std::string("abcde\0\0\0", 8)},
        // An incremental answer announces the size, the true one or the one given.
        {{"--text", "abc", "--incr", "2"}, "UTF8_STRING", "INCR", 32, item32(3)},
        {{"--text", "abc", "--incr", "2", "--incr-bound", "70000"}, "UTF8_STRING", "INCR", 32, item32(70000)},
        {{"--text", "abc"}, "text/html", "", 0, ""},
        {{"--text", "abc", "--refuse"}, "UTF8_STRING", "", 0, ""},
    };
    for (const Case& c : cases) {
        // Failures are labelled by the last option and the target, for example "--refuse as
        // UTF8_STRING".
        SCOPED_TRACE(c.options.back() + " as " + c.target);
        // A new owner per case, started and checked for readiness before the requestor asks.
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        SelectionRequestor requestor;
        const auto answer = requestor.ask(c.target);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->target, c.target);
        // Property 0 is the refusal; any answer with data names a nonzero property.
        EXPECT_EQ(answer->property != 0, !c.type.empty());
        EXPECT_EQ(answer->type, c.type);
        EXPECT_EQ(answer->format, c.format);
        EXPECT_EQ(answer->octets, octets(c.octets));
        EXPECT_TRUE(owner.waitFor("request " + c.target + " 1"));
    }
}

TEST_F(ClipboardOwner, IncrementalTransfersDeliverTheWholeData) {
    if (!haveXclip()) GTEST_SKIP() << "xclip is not installed";
    struct Case {
        std::size_t size;
        std::vector<std::string> options;
        // With chunks set, the log must hold "chunk N" once and no "chunk N+1"; with 0 it only
        // needs a "chunk 2".
        unsigned chunks;  // 0: more than one, as many as the server's request size makes
    };
    const Case cases[] = {
        {100'000, {"--incr", "4096"}, 25},
        // Larger than one request (Xvfb takes 16 MiB): incrementally without being asked to.
        {20 << 20, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string data(c.size, '\0');
        // A linear congruential generator seeded with 12345 gives the same data on every run;
        // unsigned arithmetic wraps modulo 2^32, and the top 8 bits of each state become one
        // octet, so the data is not one repeated value.
        std::uint32_t state = 12345;
        for (char& octet : data) {
            state = state * 1103515245 + 12345;
            octet = static_cast<char>(state >> 24);
        }
        // The process id keeps concurrent test runs from writing the same file.
        const std::string path = ::testing::TempDir() + "vantaro_owner_data_" + std::to_string(::getpid()) + ".bin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the owner starts and reads it.
        std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--data-file", path});
        OwnerProcess owner(options);
        ASSERT_TRUE(owner.waitFor("ready"));
        const auto read = xclip("UTF8_STRING");
        ASSERT_TRUE(read.has_value());
        // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints two sizes instead of megabytes
        // of data.
        EXPECT_TRUE(*read == data) << "read " << read->size() << " octets of " << data.size();
        EXPECT_TRUE(owner.waitFor("sent UTF8_STRING"));
        const auto lines = owner.lines();
        // First case, worked: 100000 / 4096 rounded up is 25, that is 24 chunks of 4096 and one of
        // 1696, so "chunk 25" appears once and "chunk 26" never.
        if (c.chunks > 0) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "chunk " + std::to_string(c.chunks)), 1);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "chunk " + std::to_string(c.chunks + 1)), 0);
        } else {
            // 20 << 20 is 20971520 octets, above the 16 MiB request size, so at least two chunks
            // must be logged.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "chunk 2"), 1);
        }
        std::remove(path.c_str());
    }
}

// Properties longer than one request (Xvfb takes 16 MiB): a whole answer, and an INCR property
// padded after its size.
TEST_F(ClipboardOwner, WritesLongPropertiesPieceByPiece) {
    // The +3 leaves the size one octet short of a multiple of 4, which the padded INCR property
    // below must round up.
    const std::size_t size = (20 << 20) + 3;
    std::string data(size, '\0');
    // The value changes with every octet and also with each 64 KiB block, so a piece written twice
    // or in the wrong place fails the comparison.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 65536);
    const std::string path = ::testing::TempDir() + "vantaro_owner_whole_" + std::to_string(::getpid()) + ".bin";
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    {
        // Inside its own block, so this owner and its requestor go out of scope before the second
        // owner is started.
        OwnerProcess owner({"--whole", "--data-file", path});
        ASSERT_TRUE(owner.waitFor("ready"));
        SelectionRequestor requestor;
        const auto answer = requestor.ask("UTF8_STRING");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->type, "UTF8_STRING");
        EXPECT_TRUE(answer->octets == octets(data)) << answer->octets.size() << " octets";
    }
    std::remove(path.c_str());
    // The owner pads the 4-octet INCR size item with size further octets.
    OwnerProcess owner({"--text", "abc", "--incr", "16", "--incr-padding", std::to_string(size)});
    ASSERT_TRUE(owner.waitFor("ready"));
    SelectionRequestor requestor;
    const auto answer = requestor.ask("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, "INCR");
    std::string expected = item32(3);
    // Worked: size is 20971523; rounded up to whole 32-bit items it is 20971524, plus the 4-octet
    // size item gives 20971528 octets, all zero after the value 3.
    expected.resize(4 + (size + 3) / 4 * 4, '\0');
    EXPECT_TRUE(answer->octets == octets(expected)) << answer->octets.size() << " octets";
}

TEST_F(ClipboardOwner, ListsAQuarterMillionExtraTargets) {
    // 262144 names follow TARGETS and UTF8_STRING, so the list holds 262146 atoms.
    OwnerProcess owner({"--extra-targets", "262144"});
    ASSERT_TRUE(owner.waitFor("ready"));
    SelectionRequestor requestor;
    const auto answer = requestor.ask("TARGETS");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, "ATOM");
    EXPECT_EQ(answer->format, 32u);
    const auto names = requestor.atomNames(*answer);
    ASSERT_EQ(names.size(), 262146u);
    EXPECT_EQ(names[0], "TARGETS");
    EXPECT_EQ(names[1], "UTF8_STRING");
    EXPECT_EQ(names[2], "VANTARO_TEST_1");
    EXPECT_EQ(names.back(), "VANTARO_TEST_262144");
    // The set has as many members as the list only when no name repeats.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST_F(ClipboardOwner, ShapesItsTargetList) {
    // "VANTARO_" is 8 characters, so longName is 1024 characters long, the length named in
    // "@1024:3".
    const std::string longName = "VANTARO_" + std::string(1024 - 8, 'x');
    struct Case {
        std::vector<std::string> options;
        std::string type;
        unsigned format;
        std::vector<std::string> names;  // the list read as 32-bit atoms
    };
    // The first case expects three copies of longName from "@1024:3", and UTF8_STRING moved to the
    // end by --text-target-last.
    const Case cases[] = {
        {{"--also-target", "STRING", "--repeat-target", "@1024:3", "--text-target-last"},
         "ATOM",
         32,
         {"TARGETS", "STRING", longName, longName, longName, "UTF8_STRING"}},
        {{"--repeat-target", "STRING:2"}, "ATOM", 32, {"TARGETS", "UTF8_STRING", "STRING", "STRING"}},
        // Malformed: the same octets as items of another size, under another type.
        {{"--targets-format", "16", "--targets-type", "STRING"}, "STRING", 16, {"TARGETS", "UTF8_STRING"}},
        {{"--targets-format", "8"}, "ATOM", 8, {"TARGETS", "UTF8_STRING"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        SelectionRequestor requestor;
        auto answer = requestor.ask("TARGETS");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->type, c.type);
        EXPECT_EQ(answer->format, c.format);
        // The octets are read as 32-bit atoms whatever format was declared, so the check shows the
        // misdeclared lists carry the same octets as a well-formed one.
        answer->format = 32;
        EXPECT_EQ(requestor.atomNames(*answer), c.names);
    }
}

TEST_F(ClipboardOwner, AnswersTargetsWhileADataAnswerWaits) {
    // Both requests reach the stopped owner together: it takes the data request first; a
    // waiting or missing data answer holds up nothing, so the target list comes first.
    struct Case {
        std::vector<std::string> options;
        bool dataComes;
    };
    const Case cases[] = {
        {{"--text", "late", "--data-delay-ms", "300"}, true},
        {{"--text", "never", "--never-answer-data"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        OwnerProcess owner(c.options);
        ASSERT_TRUE(owner.waitFor("ready"));
        SelectionRequestor requestor;
        // Stopping the owner before both requests are sent makes them wait in its queue together
        // until resume.
        owner.stop();
        requestor.request("UTF8_STRING");
        requestor.request("TARGETS");
        owner.resume();
        const auto first = requestor.next();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->target, "TARGETS");
        // The owner did receive the data request, even though its answer came second or never.
        EXPECT_TRUE(owner.waitFor("request UTF8_STRING 1"));
        // The never-answering case has no second answer to wait for, so only the delayed case
        // reads one.
        if (c.dataComes) {
            const auto second = requestor.next();
            ASSERT_TRUE(second.has_value());
            EXPECT_EQ(second->target, "UTF8_STRING");
            EXPECT_EQ(second->octets, octets("late"));
        }
    }
}

TEST_F(ClipboardOwner, SurvivesARequestorThatVanishesMidTransfer) {
    if (!haveXclip()) GTEST_SKIP() << "xclip is not installed";
    // 64 octets with --incr 16 make the first answer an INCR announcement rather than the data.
    const std::string text(64, 'v');
    OwnerProcess owner({"--incr", "16", "--text", text});
    ASSERT_TRUE(owner.waitFor("ready"));
    {
        SelectionRequestor requestor;
        const auto answer = requestor.ask("UTF8_STRING");
        ASSERT_TRUE(answer.has_value());
        ASSERT_EQ(answer->type, "INCR");
        // The owner writes the first chunk only after the window is gone.
        owner.stop();
        // The property is deleted while the owner is stopped; the requestor's window then goes out
        // of scope at the end of the block.
        requestor.deleteProperty(answer->property);
    }
    owner.resume();
    // After resuming, the owner logs its attempt at the first chunk; xclip then still gets the
    // whole text, so the owner kept serving.
    EXPECT_TRUE(owner.waitFor("chunk 1"));
    EXPECT_EQ(xclip("UTF8_STRING"), text);
    EXPECT_TRUE(owner.waitFor("sent UTF8_STRING"));
}

TEST_F(ClipboardOwner, EndsWhenAnotherClientTakesTheSelectionOrAfterItsData) {
    OwnerProcess first({"--text", "first"});
    ASSERT_TRUE(first.waitFor("ready"));
    OwnerProcess second({"--text", "second", "--exit-after-data"});
    ASSERT_TRUE(second.waitFor("ready"));
    // Taking the selection with a second owner makes the first log "lost" and exit with status 0.
    EXPECT_TRUE(first.waitFor("lost"));
    EXPECT_EQ(first.waitForExit(), 0);

    SelectionRequestor requestor;
    const auto answer = requestor.ask("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->octets, octets("second"));
    EXPECT_EQ(second.waitForExit(), 0);
    // The second owner exits after one data answer, and the last line it logged is that answer.
    EXPECT_EQ(second.lines().back(), "sent UTF8_STRING");
}

}  // namespace
