#include "bigint/startup_time.h"

#include <ctime>

namespace quorvel {

std::int32_t initStartupTime() noexcept {
    // A function-local static is initialised exactly once, whichever caller comes first.
    static const std::int32_t value = static_cast<std::int32_t>(std::time(nullptr));
    return value;
}

std::int32_t startupTime() noexcept { return initStartupTime(); }

namespace {
// Fix the start time while the program starts, not at the first seeding.
[[maybe_unused]] const std::int32_t fixedAtStart = initStartupTime();
}  // namespace

}  // namespace quorvel
