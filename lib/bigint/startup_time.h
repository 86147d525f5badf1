#pragma once
// The program start time, seed material of every pseudo-random generator.

#include <cstdint>

namespace quorvel {

// Reads the calendar time (seconds, as time() gives it) the first time it is called from
// any thread and returns that same value ever after.
std::int32_t initStartupTime() noexcept;

// The value fixed by initStartupTime, which runs during static initialisation of the library.
std::int32_t startupTime() noexcept;

}  // namespace quorvel
