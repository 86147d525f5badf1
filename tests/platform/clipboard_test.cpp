/*
 * Tests the platform clipboard calls against an in-memory store that each test installs fresh and
 * removes afterwards. The calls follow a fixed order: openClipboard by one window, then placing,
 * listing and reading formats, then closeClipboard. Memory blocks come from globalAlloc, and
 * setClipboardData takes ownership of a block only when it accepts it. Blocks larger than
 * maxDataOctets are neither made nor handed out. TEXT, OEMTEXT and UNICODETEXT are filled in from
 * one another. The fixture helpers wrap the allocate/lock/copy/unlock steps so that the tests can
 * compare plain octet vectors.
 */
#include "platform/clipboard.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_clipboard_store.h"

namespace {

using platform::CF_OEMTEXT;
using platform::CF_TEXT;
using platform::CF_UNICODETEXT;
using platform::Octets;

// The string's octets, with no terminator added.
Octets octetsOf(const std::string& text) { return Octets(text.begin(), text.end()); }

// UTF-16 little-endian, low octet first: u"a" (0x0061) gives the octets 0x61, 0x00.
Octets utf16Octets(const std::u16string& text)
{
    Octets out;
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

class PlatformClipboard : public ::testing::Test {
protected:
    // Keeps a plain pointer to the store after ownership moves to the platform; it stays valid
    // until TearDown installs nullptr.
    void SetUp() override
    {
        auto owned = std::make_unique<platform::MemoryClipboardStore>();
        store = owned.get();
        platform::setClipboardStore(std::move(owned));
    }
    void TearDown() override { platform::setClipboardStore(nullptr); }

    // enumClipboardFormats(0) gives the first format, passing the previous one gives the next, and
    // 0 ends the walk. The tests compare the resulting order, not only the set.
    std::vector<std::uint32_t> listed()
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t f = platform::enumClipboardFormats(0); f != 0; f = platform::enumClipboardFormats(f))
            out.push_back(f);
        return out;
    }

    // Copies globalSize octets while the block is locked. A missing block gives an empty vector,
    // so "absent" and "empty" compare equal.
    Octets dataOf(std::uint32_t format)
    {
        platform::GlobalHandle block = platform::getClipboardData(format);
        if (block == nullptr) return {};
        const auto* octets = static_cast<const std::uint8_t*>(platform::globalLock(block));
        Octets out(octets, octets + platform::globalSize(block));
        platform::globalUnlock(block);
        return out;
    }

    // On success the clipboard owns the block. On refusal it stays with the caller, who must free
    // it here.
    bool place(std::uint32_t format, const Octets& octets)
    {
        platform::GlobalHandle block = platform::globalAlloc(platform::GMEM_DDESHARE, octets.size());
        std::memcpy(platform::globalLock(block), octets.data(), octets.size());
        platform::globalUnlock(block);
        if (platform::setClipboardData(format, block) == block) return true;
        platform::globalFree(block);
        return false;
    }

    platform::MemoryClipboardStore* store = nullptr;
    // Only its address is passed, as the identity of the opening window.
    int window = 0;
};

TEST_F(PlatformClipboard, OneWindowAtATime)
{
    ASSERT_TRUE(platform::openClipboard(&window));
    EXPECT_TRUE(store->acquired());
    // Only one open at a time, even by the same window; closing an already closed clipboard also
    // fails.
    EXPECT_FALSE(platform::openClipboard(&window)) << "already open";
    EXPECT_TRUE(platform::closeClipboard());
    EXPECT_FALSE(store->acquired());
    EXPECT_FALSE(platform::closeClipboard());

    // While another owner holds the clipboard, opening fails, and the calls that need it open
    // refuse or return nothing.
    store->holdElsewhere(true);
    EXPECT_FALSE(platform::openClipboard(&window));
    EXPECT_FALSE(platform::emptyClipboard());
    EXPECT_EQ(platform::enumClipboardFormats(0), 0u);
    EXPECT_EQ(platform::getClipboardData(CF_TEXT), nullptr);
    store->holdElsewhere(false);
    EXPECT_TRUE(platform::openClipboard(&window));
    EXPECT_TRUE(platform::closeClipboard());
}

TEST_F(PlatformClipboard, PlacedBlockBelongsToTheClipboard)
{
    ASSERT_TRUE(platform::openClipboard(&window));
    platform::GlobalHandle block = platform::globalAlloc(platform::GMEM_DDESHARE, 3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(platform::globalSize(block), 3u);
    void* octets = platform::globalLock(block);
    ASSERT_NE(octets, nullptr);
    // A fresh block reads as zeros: three zero octets.
    EXPECT_EQ(Octets(static_cast<std::uint8_t*>(octets), static_cast<std::uint8_t*>(octets) + 3), Octets(3, 0));
    std::memcpy(octets, "xyz", 3);
    // Unlocking the only lock returns false; a further unlock of an unlocked block also returns
    // false.
    EXPECT_FALSE(platform::globalUnlock(block));
    EXPECT_FALSE(platform::globalUnlock(block)) << "not locked";

    // Format 0 and a null block are both refused.
    EXPECT_EQ(platform::setClipboardData(0, block), nullptr);
    EXPECT_EQ(platform::setClipboardData(5, nullptr), nullptr);
    EXPECT_EQ(platform::setClipboardData(5, block), block);
    // globalFree returns the handle it could not free; the block now belongs to the clipboard.
    EXPECT_EQ(platform::globalFree(block), block) << "the clipboard's block is not freed";
    // A block already handed over cannot be placed again under another format.
    EXPECT_EQ(platform::setClipboardData(6, block), nullptr) << "already handed over";
    EXPECT_EQ(store->data(5), octetsOf("xyz"));
    EXPECT_EQ(platform::getClipboardData(5), block);
    EXPECT_EQ(platform::getClipboardData(6), nullptr);
    EXPECT_TRUE(platform::closeClipboard());
}

TEST_F(PlatformClipboard, RefusalsLeaveTheBlockWithTheCaller)
{
    // Only the next allocation fails; the one after it succeeds.
    platform::failNextGlobalAlloc();
    EXPECT_EQ(platform::globalAlloc(0, 1), nullptr);
    platform::GlobalHandle block = platform::globalAlloc(0, 1);
    ASSERT_NE(block, nullptr);

    EXPECT_EQ(platform::setClipboardData(CF_TEXT, block), nullptr) << "clipboard not open";
    ASSERT_TRUE(platform::openClipboard(&window));
    store->refuseChanges(true);
    EXPECT_EQ(platform::setClipboardData(CF_TEXT, block), nullptr);
    EXPECT_FALSE(platform::emptyClipboard());
    // globalFree returns nullptr when it frees, which shows the refused block was still the
    // caller's.
    EXPECT_EQ(platform::globalFree(block), nullptr);
    EXPECT_TRUE(store->formats().empty());
    platform::closeClipboard();
}

TEST_F(PlatformClipboard, BlocksAboveTheLimitAreNeitherMadeNorHandedOut)
{
    // The limit is inclusive: maxDataOctets octets are allowed, one more is refused.
    EXPECT_EQ(platform::globalAlloc(0, platform::maxDataOctets + 1), nullptr);
    platform::GlobalHandle largest = platform::globalAlloc(0, platform::maxDataOctets);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(platform::globalSize(largest), platform::maxDataOctets);
    platform::globalFree(largest);

    store->put(0xC123, Octets(platform::maxDataOctets + 1, 0x41));
    // Worked size: maxDataOctets/2 one-octet characters become maxDataOctets UTF-16 octets, plus a
    // 2-octet terminator, which is 2 over the limit. OEMTEXT needs only a 1-octet terminator,
    // giving maxDataOctets/2 + 1.
    store->put(CF_TEXT, Octets(platform::maxDataOctets / 2, 0x41));  // its UTF-16 form is 2 octets too large
    ASSERT_TRUE(platform::openClipboard(&window));
    // Formats too large to hand out are still listed; only getClipboardData refuses them.
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{0xC123, CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT}));
    EXPECT_EQ(platform::getClipboardData(0xC123), nullptr);
    EXPECT_EQ(platform::getClipboardData(CF_UNICODETEXT), nullptr);
    // TEXT comes back exactly as placed, with no terminator added.
    EXPECT_EQ(platform::globalSize(platform::getClipboardData(CF_TEXT)), platform::maxDataOctets / 2);
    EXPECT_EQ(platform::globalSize(platform::getClipboardData(CF_OEMTEXT)), platform::maxDataOctets / 2 + 1);
    platform::closeClipboard();
}

TEST_F(PlatformClipboard, DataThatIsNoMemoryBlock)
{
    // The handle for this format is not a memory block: it has size 0, cannot be locked, and
    // globalFree gives it back unfreed.
    store->putWithoutMemoryBlock(2);
    ASSERT_TRUE(platform::openClipboard(&window));
    EXPECT_EQ(listed(), std::vector<std::uint32_t>{2});
    platform::GlobalHandle handle = platform::getClipboardData(2);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(platform::globalSize(handle), 0u);
    EXPECT_EQ(platform::globalLock(handle), nullptr);
    EXPECT_EQ(platform::globalFree(handle), handle);
    platform::closeClipboard();
}

// placed is put into the store in order, listing is the expected enumeration order, and read holds
// the expected contents per format.
struct DerivedCase {
    const char* label;
    std::vector<std::pair<std::uint32_t, Octets>> placed;
    std::vector<std::uint32_t> listing;
    std::vector<std::pair<std::uint32_t, Octets>> read;
};

// TEXT, OEMTEXT and UNICODETEXT stand in for each other, after the placed formats, converted
// through code page 932 and each with its own terminator.
TEST_F(PlatformClipboard, TextFormatsAreDerivedFromEachOther)
{
    // Code page 932 octets, used in both conversion directions in the cases below.
    const Octets hashSjis = octetsOf(std::string("\x83\x6E\x83\x62\x83\x56\x83\x85", 8));
    // Appends n zero octets: 1 for a TEXT or OEMTEXT terminator, 2 for a UTF-16 one.
    const auto withZero = [](Octets o, std::size_t n) {
        o.insert(o.end(), n, 0);
        return o;
    };
    // In every listing the placed formats come first, in placement order, and the derived ones
    // follow. In the third case, conversion stops at the first terminator, and TEXT reads as the
    // OEMTEXT "xy" with a terminator added.
    const std::vector<DerivedCase> cases = {
        {"TEXT placed",
         {{0xC001, octetsOf("raw")}, {CF_TEXT, withZero(hashSjis, 1)}},
         {0xC001, CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT},
         {{CF_UNICODETEXT, withZero(utf16Octets(u"ハッシュ"), 2)}, {CF_OEMTEXT, withZero(hashSjis, 1)}}},
        {"UNICODETEXT placed",
         {{CF_UNICODETEXT, withZero(utf16Octets(u"ハッシュ"), 2)}},
         {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT},
         {{CF_TEXT, withZero(hashSjis, 1)}, {CF_OEMTEXT, withZero(hashSjis, 1)}}},
        {"text up to the terminator only; terminator added when missing",
         {{CF_UNICODETEXT, utf16Octets(std::u16string(u"ab\0cd", 5))}, {CF_OEMTEXT, octetsOf("xy")}},
         {CF_UNICODETEXT, CF_OEMTEXT, CF_TEXT},
         {{CF_TEXT, octetsOf(std::string("xy\0", 3))}}},
        {"what code page 932 lacks becomes a question mark",
         {{CF_UNICODETEXT, withZero(utf16Octets(u"a\U0001F600"), 2)}},
         {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT},
         {{CF_TEXT, octetsOf(std::string("a?\0", 3))}}},
        {"both placed: nothing derived",
         {{CF_TEXT, octetsOf("A")}, {CF_UNICODETEXT, utf16Octets(u"B")}},
         {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT},
         {{CF_TEXT, octetsOf("A")}, {CF_UNICODETEXT, utf16Octets(u"B")}, {CF_OEMTEXT, octetsOf(std::string("A\0", 2))}}},
        {"no text: nothing derived", {{0xC001, octetsOf("raw")}}, {0xC001}, {{CF_TEXT, {}}}},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the store between cases so that no format carries over.
        store->empty();
        for (const auto& [format, octets] : c.placed) store->put(format, octets);
        ASSERT_TRUE(platform::openClipboard(&window));
        EXPECT_EQ(listed(), c.listing);
        for (const auto& [format, octets] : c.read) EXPECT_EQ(dataOf(format), octets) << format;
        platform::closeClipboard();
    }
}

// Placing TEXT a second time replaces the UNICODETEXT derived from the first; emptying removes
// both placed and derived formats.
TEST_F(PlatformClipboard, PlacingTextRenewsWhatIsDerivedFromIt)
{
    ASSERT_TRUE(platform::openClipboard(&window));
    ASSERT_TRUE(place(CF_TEXT, octetsOf(std::string("old\0", 4))));
    EXPECT_EQ(dataOf(CF_UNICODETEXT), utf16Octets(std::u16string(u"old\0", 4)));
    ASSERT_TRUE(place(CF_TEXT, octetsOf(std::string("new\0", 4))));
    EXPECT_EQ(dataOf(CF_UNICODETEXT), utf16Octets(std::u16string(u"new\0", 4)));
    ASSERT_TRUE(platform::emptyClipboard());
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(platform::getClipboardData(CF_UNICODETEXT), nullptr);
    platform::closeClipboard();
}

// The same name gives the same id, names are case-sensitive, and an empty name gives 0. Predefined
// and unknown ids have an empty name.
TEST_F(PlatformClipboard, RegisteredNames)
{
    const std::uint32_t id = platform::registerClipboardFormat(u"Platform test format");
    EXPECT_GE(id, platform::firstRegisteredFormat);
    EXPECT_EQ(platform::registerClipboardFormat(u"Platform test format"), id);
    const std::uint32_t other = platform::registerClipboardFormat(u"platform test format");
    EXPECT_NE(other, id) << "letter case counts";
    EXPECT_GE(other, platform::firstRegisteredFormat);
    EXPECT_EQ(platform::registerClipboardFormat(u""), 0u);
    EXPECT_EQ(platform::registeredClipboardFormatName(id), u"Platform test format");
    EXPECT_EQ(platform::registeredClipboardFormatName(CF_TEXT), u"") << "predefined, not registered";
    EXPECT_EQ(platform::registeredClipboardFormatName(0xFFFF), u"");

    char16_t buffer[8];
    // An 8-unit buffer takes 7 characters plus a terminator, and the call returns 7. A zero-size
    // buffer and id 0 both give 0.
    EXPECT_EQ(platform::getClipboardFormatName(id, buffer, 8), 7);
    EXPECT_EQ(std::u16string(buffer), u"Platfor");
    EXPECT_EQ(platform::getClipboardFormatName(id, buffer, 0), 0);
    EXPECT_EQ(platform::getClipboardFormatName(0, buffer, 8), 0);
}

}  // namespace
