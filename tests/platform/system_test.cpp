/*
 * Tests the platform layer's recursive critical section, its millisecond tick counter and its
 * system colour table. The lock is probed only from fresh threads through tryEnter, because the
 * holding thread would simply re-enter. The tick tests plant a count just below the 32-bit wrap
 * and rely on unsigned subtraction to measure time across it.
 */
#include "platform/system.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    platform::CriticalSection section;
    section.enter();
    section.enter();  // the holder enters again
    std::atomic<bool> otherGotIt{true};
    // A second thread is needed here, since tryEnter on the owning thread succeeds. join makes the
    // result final before it is checked.
    std::thread([&] { otherGotIt = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
    section.leave();
    std::thread([&] { otherGotIt = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt) << "still held once";
    section.leave();
    std::thread([&] {
        otherGotIt = section.tryEnter();
        // This probe does acquire the section, so it leaves again before its thread ends.
        if (otherGotIt) section.leave();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(TickCount, WrapsAndElapsedTimeSurvivesTheWrap)
{
    // This is 16 ticks below 2^32. After the wrap, elapsed is computed modulo 2^32: a reading of 4
    // gives 4 - 0xFFFFFFF0 = 20.
    const std::uint32_t start = 0xFFFFFFF0u;
    platform::setTickCountForTesting(start);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::uint32_t now = platform::getTickCount();
    // The 30-second deadline turns a counter that never wraps into a failed ASSERT instead of a
    // hang.
    while (now >= start && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        now = platform::getTickCount();
    }
    ASSERT_LT(now, start) << "the count did not wrap";
    const std::uint32_t elapsed = now - start;
    EXPECT_GE(elapsed, 16u);
    EXPECT_LT(elapsed, 60000u);
}

TEST(TickCount, RunsInMilliseconds)
{
    const std::uint32_t first = platform::getTickCount();
    const auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(20)) std::this_thread::yield();
    const std::uint32_t elapsed = platform::getTickCount() - first;
    // The bound of 19 leaves one millisecond of slack below the 20 ms waited.
    EXPECT_GE(elapsed, 19u);
}

TEST(SystemColours, WindowTextAndButtonFace)
{
    EXPECT_EQ(platform::getSysColor(platform::COLOR_WINDOW), 0x00FFFFFFu);
    EXPECT_EQ(platform::getSysColor(platform::COLOR_WINDOWTEXT), 0x00000000u);
    EXPECT_EQ(platform::getSysColor(platform::COLOR_BTNFACE), 0x00F0F0F0u);
    // An unknown index yields 0.
    EXPECT_EQ(platform::getSysColor(99), 0u);
    // The required-field tint: white XOR 0x220033 is a pale green (red CC, green FF, blue DD).
    const platform::ColorRef tint = platform::getSysColor(platform::COLOR_WINDOW) ^ 0x220033u;
    EXPECT_EQ(platform::redOf(tint), 0xCC);
    EXPECT_EQ(platform::greenOf(tint), 0xFF);
    EXPECT_EQ(platform::blueOf(tint), 0xDD);
    // Red sits in the low byte and blue in the third. So white ^ 0x220033 is 0x00DDFFCC, which rgb
    // rebuilds from its three parts.
    EXPECT_EQ(platform::rgb(0xCC, 0xFF, 0xDD), tint);
}

}  // namespace
