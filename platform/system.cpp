/*
 * A steady-clock millisecond tick count shifted by a test offset, and fixed colours for three
 * system colour indices.
 */
#include "platform/system.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

std::atomic<std::uint64_t> tickShift{0};

std::uint64_t steadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::uint32_t getTickCount() { return static_cast<std::uint32_t>(steadyMilliseconds() + tickShift.load()); }

// The difference wraps in 64 bits and wraps back when added, so at steady 5000 with now 100 the
// stored shift brings 5000 to 100.
void setTickCountForTesting(std::uint32_t now) { tickShift = now - steadyMilliseconds(); }

ColorRef getSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW:
        return rgb(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWTEXT:
        return rgb(0x00, 0x00, 0x00);
    case COLOR_BTNFACE:
        return rgb(0xF0, 0xF0, 0xF0);
    default:
        return 0;
    }
}

}  // namespace platform
