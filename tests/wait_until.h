#pragma once
// Waiting on another thread in a test: a condition is polled until it holds, never a fixed
// time, so that a slow or busy machine only makes the wait longer. The limit only keeps a
// broken run from hanging the suite; it is far beyond what any run needs.

#include <chrono>
#include <thread>

namespace quorvel::testing {

inline constexpr std::chrono::seconds generousWaitLimit{120};

// Polls `condition` until it holds (true) or the limit has passed without it (false).
template <class Condition>
bool waitUntil(Condition condition, std::chrono::steady_clock::duration limit = generousWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::yield();
    }
    return true;
}

// Whether the limit, counted from `start`, has not passed yet: for tests that retry a run
// until one of them shows what they look for.
inline bool withinWaitLimit(std::chrono::steady_clock::time_point start,
                            std::chrono::steady_clock::duration limit = generousWaitLimit) {
    return std::chrono::steady_clock::now() - start < limit;
}

}  // namespace quorvel::testing
