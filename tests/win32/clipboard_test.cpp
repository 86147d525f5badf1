/*
 * Tests NWin32Clipboard against an in-memory clipboard store that SetUp installs fresh for each
 * test and TearDown removes. Each test seeds the store directly, or arms it to refuse changes, be
 * held elsewhere or fail the next allocation. It then drives a clipboard object and checks both
 * the object's answers and the store's octets. A clipboard object that could not open refuses
 * every call. With the text flag, setData adds a terminator and getData leaves it out, and the
 * terminator's width depends on the format.
 */
#include "win32/clipboard.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_clipboard_store.h"

namespace {

using quorvel::NWin32Clipboard;
using quorvel::NWin32ClipboardEntry;
using Octets = platform::Octets;

// Format ids as the store and the class take them; in the cases TEXT, OEMTEXT, DSPTEXT and
// UNICODETEXT behave as text formats with terminators, BITMAP as one without.
constexpr std::uint32_t TEXT = 1, BITMAP = 2, OEMTEXT = 7, UNICODETEXT = 13, DSPTEXT = 129;

Octets octetsOf(const std::string& text) { return Octets(text.begin(), text.end()); }

class Win32Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ownership passes to the platform layer, so `store` is only a borrowed pointer, used
        // while this store is installed.
        auto owned = std::make_unique<platform::MemoryClipboardStore>();
        store = owned.get();
        platform::setClipboardStore(std::move(owned));
        // The id is whatever the store hands out at registration, so it lives in a field and the
        // case tables write 0 to stand for it.
        byteString = NWin32Clipboard::registerFormat(NWin32Clipboard::byteStringFormatName);
    }
    void TearDown() override { platform::setClipboardStore(nullptr); }

    // A value copy of one entry, so listings taken before and after a call can be compared with ==
    // field by field.
    struct Listed {
        std::uint32_t format;
        std::u16string name;
        std::uint32_t size;
        bool operator==(const Listed&) const = default;
    };
    static std::vector<Listed> listing(const NWin32Clipboard& clipboard)
    {
        std::vector<Listed> out;
        for (const NWin32ClipboardEntry& e : clipboard.entries()) out.push_back({e.format(), e.name(), e.size()});
        return out;
    }

    platform::MemoryClipboardStore* store = nullptr;
    std::uint32_t byteString = 0;
    // Only their addresses are used: two distinct window handles for two clipboard objects.
    int mainWindow = 0, otherWindow = 0;
};

// Runs twice, once with the hold taken by another object of this class on otherWindow and once
// with the store simulating another program. In both rounds an object for mainWindow fails to
// open, and each operation returns its empty result.
TEST_F(Win32Clipboard, HeldByAnotherWindow)
{
    store->put(TEXT, octetsOf(std::string("abc\0", 4)));
    for (bool heldInThisProgram : {false, true}) {
        SCOPED_TRACE(heldInThisProgram ? "held by another clipboard object" : "held by another program");
        std::unique_ptr<NWin32Clipboard> holder;
        if (heldInThisProgram) {
            holder = std::make_unique<NWin32Clipboard>(&otherWindow);
            ASSERT_TRUE(holder->isOpen());
        } else {
            store->holdElsewhere(true);
        }
        {
            NWin32Clipboard clipboard(&mainWindow);
            EXPECT_FALSE(clipboard.isOpen());
            EXPECT_TRUE(clipboard.entries().empty());
            EXPECT_FALSE(clipboard.enumerate());
            EXPECT_FALSE(clipboard.clear());
            EXPECT_EQ(clipboard.setData(TEXT, "x", 1, false), 0u);
            // Preset so that a refused getData can be shown to write nothing into the buffer.
            char buffer[8] = "unset";
            EXPECT_EQ(clipboard.getData(TEXT, buffer, sizeof buffer, false), 0u);
            EXPECT_STREQ(buffer, "unset");
            EXPECT_EQ(clipboard.indexOf(TEXT), -1);
        }
        // Destroying the refused object leaves the hold alone.
        if (heldInThisProgram) {
            EXPECT_TRUE(store->acquired());
            // The holder still works after the refused object is gone: three octets set as text
            // report 4 with the terminator.
            EXPECT_EQ(holder->setData(TEXT, "new", 3, true), 4u);
        } else {
            // While the outside hold lasts, a fresh object still cannot open; releasing it before
            // the next round lets the final checks succeed.
            EXPECT_FALSE(NWin32Clipboard(&mainWindow).isOpen());
            store->holdElsewhere(false);
        }
    }
    // The holder was destroyed at the end of its round, so nothing holds the store any more.
    EXPECT_FALSE(store->acquired());
    EXPECT_TRUE(NWin32Clipboard(&mainWindow).isOpen()) << "free again";
}

struct PlaceCase {
    const char* label;
    std::uint32_t format;  // 0: "Byte String"
    std::string data;
    bool asText;
    std::string placed;
};

// Each case places data and checks that the reported count, the store's octets and dataSize all
// equal `placed`. As text, TEXT, OEMTEXT and DSPTEXT gain one zero octet and UNICODETEXT gains
// two. A zero already at the end is not reused, so "ab\0" becomes four octets.
TEST_F(Win32Clipboard, SetDataAddsTheTextTerminator)
{
    const std::vector<PlaceCase> cases = {
        {"TEXT as text", TEXT, "abc", true, std::string("abc\0", 4)},
        {"TEXT as octets", TEXT, "abc", false, "abc"},
        {"OEMTEXT", OEMTEXT, "abc", true, std::string("abc\0", 4)},
        {"DSPTEXT", DSPTEXT, "abc", true, std::string("abc\0", 4)},
        {"UNICODETEXT", UNICODETEXT, std::string("a\0b\0c\0", 6), true, std::string("a\0b\0c\0\0\0", 8)},
        {"UNICODETEXT as octets", UNICODETEXT, std::string("a\0b\0c\0", 6), false, std::string("a\0b\0c\0", 6)},
        {"terminator present already", TEXT, std::string("ab\0", 3), true, std::string("ab\0\0", 4)},
        {"Byte String ignores the flag", 0, "abc", true, "abc"},
        {"BITMAP has no terminator", BITMAP, "abc", true, "abc"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The id for "Byte String" is known only after SetUp, hence the 0 in the table.
        const std::uint32_t format = c.format == 0 ? byteString : c.format;
        NWin32Clipboard clipboard(&mainWindow);
        // Each case starts from an emptied clipboard, so the store holds only this placement.
        ASSERT_TRUE(clipboard.clear());
        EXPECT_EQ(clipboard.setData(format, c.data.data(), static_cast<std::uint32_t>(c.data.size()), c.asText),
                  c.placed.size());
        EXPECT_EQ(store->data(format), octetsOf(c.placed));
        EXPECT_EQ(clipboard.dataSize(format), c.placed.size());
    }
}

// Every refusal must return 0 and leave both the object's listing and the store as they were: only
// the "kept" Byte String entry.
TEST_F(Win32Clipboard, SetDataRefusals)
{
    struct Case {
        const char* label;
        std::uint32_t format;
        const char* data;
        std::uint32_t count;
        // Prepares a failure in the store or the platform just before the call; `none` prepares
        // nothing.
        void (*arm)(platform::MemoryClipboardStore&);
    };
    const auto none = [](platform::MemoryClipboardStore&) {};
    const std::vector<Case> cases = {
        {"zero count", TEXT, "abc", 0, none},
        {"null data", TEXT, nullptr, 3, none},
        {"format 0", 0, "abc", 3, none},
        {"unnamed format", 200, "abc", 3, none},
        {"unregistered id", 0xFFFE, "abc", 3, none},
        {"allocation refused", TEXT, "abc", 3, [](platform::MemoryClipboardStore&) { platform::failNextGlobalAlloc(); }},
        {"clipboard refuses the block", TEXT, "abc", 3, [](platform::MemoryClipboardStore& s) { s.refuseChanges(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reset each round because the last case leaves the store refusing changes.
        store->refuseChanges(false);
        store->empty();
        store->put(byteString, octetsOf("kept"));
        NWin32Clipboard clipboard(&mainWindow);
        const auto before = listing(clipboard);
        c.arm(*store);
        EXPECT_EQ(clipboard.setData(c.format, c.data, c.count, true), 0u);
        EXPECT_EQ(listing(clipboard), before);
        EXPECT_EQ(store->formats(), std::vector<std::uint32_t>{byteString});
    }
}

// A refused clear returns false and keeps the object's list, so indexOf still finds the entry at
// 0. Once the store accepts changes, clear empties the list.
TEST_F(Win32Clipboard, ClearRefusedKeepsTheList)
{
    store->put(byteString, octetsOf("kept"));
    NWin32Clipboard clipboard(&mainWindow);
    store->refuseChanges(true);
    EXPECT_FALSE(clipboard.clear());
    EXPECT_EQ(clipboard.indexOf(byteString), 0);
    store->refuseChanges(false);
    EXPECT_TRUE(clipboard.clear());
    EXPECT_TRUE(clipboard.entries().empty());
}

// A copy places "Byte String" and TEXT; the list then holds each format once with the text
// formats derived from TEXT after them, each with its block size.
TEST_F(Win32Clipboard, ListingAfterACopy)
{
    store->put(BITMAP, octetsOf("old"));
    NWin32Clipboard clipboard(&mainWindow);
    ASSERT_TRUE(clipboard.clear());
    ASSERT_EQ(clipboard.setData(byteString, "\x01\x02\x03", 3, false), 3u);
    // Six octets as text become seven. The listing then shows UNICODETEXT at 14, two octets for
    // each of the seven characters including the terminator, and OEMTEXT at 7.
    ASSERT_EQ(clipboard.setData(TEXT, "010203", 6, true), 7u);
    EXPECT_EQ(listing(clipboard), (std::vector<Listed>{{byteString, u"Byte String", 3},
                                                       {TEXT, u"TEXT", 7},
                                                       {UNICODETEXT, u"UNICODETEXT", 14},
                                                       {OEMTEXT, u"OEMTEXT", 7}}));
    // Placed again: still once each.
    ASSERT_EQ(clipboard.setData(TEXT, "0102", 4, true), 5u);
    EXPECT_EQ(clipboard.entries().size(), 4u);
    // Derived sizes follow the latest TEXT: four characters plus the terminator give 10 octets of
    // UNICODETEXT.
    EXPECT_EQ(clipboard.dataSize(UNICODETEXT), 10u);
    // BITMAP was placed before the clear, so it is gone; an unlisted format has size 0.
    EXPECT_EQ(clipboard.indexOf(BITMAP), -1);
    EXPECT_EQ(clipboard.dataSize(BITMAP), 0u);
}

// Text placed as UNICODETEXT by one object is read as TEXT by a later one. The converted form is
// eight octets, and its terminator makes the size 9; getData as text returns the 8 without it.
TEST_F(Win32Clipboard, TextCopiedInOneFormPastesInTheOther)
{
    {
        NWin32Clipboard clipboard(&mainWindow);
        clipboard.clear();
        const std::u16string text = u"ハッシュ";
        // size() counts UTF-16 units, so twice it is the octet count.
        clipboard.setData(UNICODETEXT, text.data(), static_cast<std::uint32_t>(text.size() * 2), true);
    }
    NWin32Clipboard clipboard(&mainWindow);
    ASSERT_EQ(clipboard.dataSize(TEXT), 9u);
    char ansi[9];
    EXPECT_EQ(clipboard.getData(TEXT, ansi, sizeof ansi, true), 8u);
    EXPECT_EQ(std::string(ansi, 8), "\x83\x6E\x83\x62\x83\x56\x83\x85");
}

struct GetCase {
    const char* label;
    std::uint32_t format;
    std::string block;
    std::uint32_t capacity;
    bool asText;
    std::uint32_t copied;
};

// As text, the copy is the block size less the format's terminator width, capped by the capacity.
// It does not search for an earlier zero: "ab\0xyz" as TEXT copies 5, and a two-octet UNICODETEXT
// block copies 0. Without the flag, and for Byte String, the whole block is copied up to the
// capacity.
TEST_F(Win32Clipboard, GetDataLeavesOutTheTerminator)
{
    const std::vector<GetCase> cases = {
        {"TEXT of one octet", TEXT, std::string(1, '\0'), 100, true, 0},
        {"TEXT of one octet as octets", TEXT, std::string(1, '\0'), 100, false, 1},
        {"UNICODETEXT of eight", UNICODETEXT, std::string("a\0b\0c\0\0\0", 8), 100, true, 6},
        {"UNICODETEXT, small buffer", UNICODETEXT, std::string("a\0b\0c\0\0\0", 8), 4, true, 4},
        {"UNICODETEXT of two", UNICODETEXT, std::string(2, '\0'), 100, true, 0},
        {"UNICODETEXT as octets", UNICODETEXT, std::string("a\0b\0c\0\0\0", 8), 100, false, 8},
        {"block larger than its text", TEXT, std::string("ab\0xyz", 6), 100, true, 5},
        {"Byte String", 0, "abc", 100, true, 3},
        {"zero capacity", 0, "abc", 0, false, 0},
        {"format absent", 5, "", 100, false, 0},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::uint32_t format = c.format == 0 ? byteString : c.format;
        store->empty();
        if (!c.block.empty()) store->put(format, octetsOf(c.block));
        NWin32Clipboard clipboard(&mainWindow);
        // Prefilled with 0xEE so any octet written past the reported count shows.
        std::string buffer(100, '\xEE');
        EXPECT_EQ(clipboard.getData(format, buffer.data(), c.capacity, c.asText), c.copied);
        EXPECT_EQ(buffer.substr(0, c.copied), c.block.substr(0, c.copied));
        EXPECT_EQ(buffer.substr(c.copied), std::string(100 - c.copied, '\xEE')) << "beyond the copy untouched";
    }
    NWin32Clipboard clipboard(&mainWindow);
    // A null buffer copies nothing, even with a nonzero capacity.
    EXPECT_EQ(clipboard.getData(TEXT, nullptr, 10, false), 0u);
}

// An entry whose data is not a memory block is listed with size 0 and yields nothing.
TEST_F(Win32Clipboard, DataThatIsNoMemoryBlock)
{
    store->putWithoutMemoryBlock(BITMAP);
    NWin32Clipboard clipboard(&mainWindow);
    EXPECT_EQ(listing(clipboard), (std::vector<Listed>{{BITMAP, u"BITMAP", 0}}));
    char buffer[4];
    EXPECT_EQ(clipboard.getData(BITMAP, buffer, sizeof buffer, false), 0u);
}

// A block one octet over maxDataOctets stays listed, but has size 0 and reads nothing. When
// setting, maxDataOctets octets as TEXT with the flag are refused, because the terminator would
// pass the limit. The same count as Byte String gets no terminator and is placed whole.
TEST_F(Win32Clipboard, BlocksAboveTheLimitReadAsEmpty)
{
    store->put(byteString, Octets(platform::maxDataOctets + 1, 0x5A));
    NWin32Clipboard clipboard(&mainWindow);
    EXPECT_EQ(clipboard.indexOf(byteString), 0);
    EXPECT_EQ(clipboard.dataSize(byteString), 0u);
    char buffer[16];
    EXPECT_EQ(clipboard.getData(byteString, buffer, sizeof buffer, false), 0u);
    std::vector<char> tooMuch(platform::maxDataOctets);
    EXPECT_EQ(clipboard.setData(TEXT, tooMuch.data(), static_cast<std::uint32_t>(tooMuch.size()), true), 0u);
    EXPECT_EQ(clipboard.setData(byteString, tooMuch.data(), static_cast<std::uint32_t>(tooMuch.size()), true),
              platform::maxDataOctets);
}

// The 22 standard entries run from 1 to 142, each with size 0, and each name and id map both ways.
// Ids outside the list, such as 0 and 18, have an empty name. Registration is case-sensitive, an
// empty name gives 0, and a 300-character name is kept as its first 255.
TEST_F(Win32Clipboard, FormatNames)
{
    const auto& standard = NWin32Clipboard::standardFormats();
    ASSERT_EQ(standard.size(), 22u);
    EXPECT_EQ(standard.front().format(), 1u);
    EXPECT_EQ(standard.back().format(), 142u);
    for (const NWin32ClipboardEntry& entry : standard) {
        EXPECT_EQ(entry.size(), 0u);
        EXPECT_EQ(NWin32Clipboard::formatName(entry.format()), entry.name());
        EXPECT_EQ(NWin32Clipboard::registerFormat(entry.name()), entry.format());
    }
    EXPECT_EQ(NWin32Clipboard::formatName(13), u"UNICODETEXT");
    EXPECT_EQ(NWin32Clipboard::formatName(142), u"DSPENHMETAFILE");
    EXPECT_EQ(NWin32Clipboard::formatName(0), u"");
    EXPECT_EQ(NWin32Clipboard::formatName(18), u"");

    EXPECT_EQ(NWin32Clipboard::registerFormat(u"TEXT"), 1u);
    const std::uint32_t lower = NWin32Clipboard::registerFormat(u"text");
    EXPECT_GE(lower, platform::firstRegisteredFormat) << "letter case counts";
    EXPECT_EQ(NWin32Clipboard::formatName(lower), u"text");
    EXPECT_EQ(NWin32Clipboard::registerFormat(u"Byte String"), byteString);
    EXPECT_EQ(NWin32Clipboard::formatName(byteString), u"Byte String");
    EXPECT_EQ(NWin32Clipboard::registerFormat(u""), 0u);

    const std::u16string longName(300, u'n');
    const std::uint32_t longId = NWin32Clipboard::registerFormat(longName);
    EXPECT_EQ(NWin32Clipboard::formatName(longId), longName.substr(0, 255));
}

TEST_F(Win32Clipboard, Entries)
{
    // A default entry has format 0, size 0 and an empty name; setSize changes only the size.
    const NWin32ClipboardEntry empty;
    EXPECT_EQ(empty.format(), 0u);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.name(), u"");
    NWin32ClipboardEntry entry(13, u"UNICODETEXT", 8);
    EXPECT_EQ(entry.format(), 13u);
    EXPECT_EQ(entry.name(), u"UNICODETEXT");
    EXPECT_EQ(entry.size(), 8u);
    entry.setSize(4);
    EXPECT_EQ(entry.size(), 4u);
}

}  // namespace
