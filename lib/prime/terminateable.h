#pragma once
// NTerminateable: the cancellation base of the long computations of prime testing and prime
// search. A stop comes either from terminate() on the object (passed down the ownership tree
// through onTerminate) or from an outside flag that another thread may set at any time.

#include <atomic>

namespace quorvel {

class NTerminateable {
public:
    // REQUIRES: the outside flag, when not null, outlives the object; it is only read.
    explicit NTerminateable(const std::atomic<bool>* externalFlag) noexcept : external(externalFlag) {}
    // Copies both the own flag and the outside flag pointer: a copy of a stopped object is
    // stopped and watches the same outside flag.
    NTerminateable(const NTerminateable& other) noexcept
        : terminated(other.terminated.load(std::memory_order_relaxed)), external(other.external) {}
    NTerminateable& operator=(const NTerminateable& other) noexcept {
        if (this != &other) {
            terminated.store(other.terminated.load(std::memory_order_relaxed), std::memory_order_relaxed);
            external = other.external;
        }
        return *this;
    }

protected:
    // Called by terminate() after the own flag is set, so isTerminated() already answers true.
    virtual void onTerminate() {}

public:
    virtual ~NTerminateable() = 0;

    // Sets the own flag for good, then lets the object pass the stop on. Every call runs the
    // hook again.
    void terminate() {
        terminated.store(true, std::memory_order_relaxed);
        onTerminate();
    }

    // Polled in the innermost loops, so it reads only the two flags. The flags carry no data:
    // nothing is read on the strength of their value, so relaxed loads suffice.
    bool isTerminated() const noexcept {
        if (terminated.load(std::memory_order_relaxed)) return true;
        return external != nullptr && external->load(std::memory_order_relaxed);
    }

    const std::atomic<bool>* externalFlag() const noexcept { return external; }

private:
    std::atomic<bool> terminated{false};
    const std::atomic<bool>* external;
};

inline NTerminateable::~NTerminateable() = default;

}  // namespace quorvel
