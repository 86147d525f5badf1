// Windows-style critical sections, tick count and system colours.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform {

// A recursive lock: the thread that holds it may enter it again and leaves it as often.
class CriticalSection {
public:
    void enter() { mutex_.lock(); }
    bool tryEnter() { return mutex_.try_lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Milliseconds on a steady clock, in 32 bits: the count wraps to 0 after about 49.7 days, so
// an elapsed time is the difference of two counts in unsigned 32-bit arithmetic.
std::uint32_t getTickCount();
// Test hook: moves the count so that it reads now at this moment (it keeps running from there).
void setTickCountForTesting(std::uint32_t now);

// A colour as 0x00BBGGRR.
using ColorRef = std::uint32_t;

constexpr ColorRef rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<ColorRef>(r) | static_cast<ColorRef>(g) << 8 | static_cast<ColorRef>(b) << 16;
}
constexpr std::uint8_t redOf(ColorRef c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t greenOf(ColorRef c) { return static_cast<std::uint8_t>(c >> 8 & 0xFF); }
constexpr std::uint8_t blueOf(ColorRef c) { return static_cast<std::uint8_t>(c >> 16 & 0xFF); }

// System colour indices.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;

// The colour of a system element: the window background white, the window text black, the
// button face light grey (0x00F0F0F0); 0 for any other index.
ColorRef getSysColor(int index);

}  // namespace platform
