#pragma once
// Random probable-prime search: in a half-open range [low, high), or of an exact bit width.
// A search draws one random start of the wanted parity, then walks upwards in steps of two,
// wrapping from the top of its window to the bottom, until its tester accepts a candidate or a
// stop is requested; it counts the candidates it forms for a progress display on another thread.

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "bigint/long_int.h"
#include "codec/pseudo_random.h"
#include "prime/prime_tester.h"
#include "prime/terminateable.h"

namespace quorvel {

class NPrimeGeneratorBase {
public:
    virtual ~NPrimeGeneratorBase() = 0;
};

inline NPrimeGeneratorBase::~NPrimeGeneratorBase() = default;

// T is the number type, Tester the prime tester type (an NPrimeTester of T).
template <class T, class Tester>
class NPrimeGenerator : public NPrimeGeneratorBase, public NTerminateable {
public:
    // The parity codes of the candidate steps.
    static constexpr int parityEven = 0;
    static constexpr int parityOdd = 1;
    static constexpr int parityAny = 2;

    // The outside flag stops a search between candidates, and the tester watches it too: a
    // stop ends a candidate's test between Miller-Rabin steps (the test then answers "not
    // prime" and the search answers 0), so whoever waits for a stopped search waits for one
    // step, not for a whole test of a large candidate.
    explicit NPrimeGenerator(const std::atomic<bool>* externalFlag)
        : NTerminateable(externalFlag), tester(externalFlag) {}
    NPrimeGenerator(const NPrimeGenerator&) = delete;
    NPrimeGenerator& operator=(const NPrimeGenerator&) = delete;
    ~NPrimeGenerator() override = default;

    // An odd probable prime p with low <= p < high, or 0 when the search was stopped (also
    // when the stop came while an accepted candidate was being tested). A range without an odd
    // prime is walked until a stop. Throws std::invalid_argument "Invalid range" for low < 3
    // or low >= high, before anything changes, and for a range of a single value.
    T generate(const T& low, const T& high) {
        if (low < T(3) || low >= high) throw std::invalid_argument("Invalid range");
        return search([&](T& candidate) { firstCandidate(candidate, low, high, parityOdd); },
                      [&](T& candidate) { nextCandidate(candidate, low, high, parityOdd); });
    }

    // An odd probable prime of exactly `width` bits, or 0 when the search was stopped.
    // Throws std::invalid_argument "Width less than two" for a width below 2 and "Invalid
    // value" for a width whose window the number type cannot hold (T's capacity or more);
    // neither changes anything.
    T generateOfWidth(std::uint32_t width) {
        if (width < 2) throw std::invalid_argument("Width less than two");
        if (width >= T::capacityBits()) throw std::invalid_argument("Invalid value");
        return search([&](T& candidate) { firstCandidateOfWidth(candidate, width, parityOdd); },
                      [&](T& candidate) { nextCandidateOfWidth(candidate, width, parityOdd); });
    }

    // The candidates formed by the running or last search, the accepted one included. Safe
    // to call from another thread while a search runs.
    std::uint32_t tries() const noexcept { return triesCount.load(std::memory_order_relaxed); }

    // The tester's answer for n; throws std::invalid_argument "Invalid value" for n <= 0.
    bool isPrime(const T& n) { return tester.isPrime(n); }

    const Tester& primeTester() const noexcept { return tester; }

protected:
    void onTerminate() override { tester.terminate(); }

    // The source of each search's first candidate, for tests that need to know the next draws.
    NPseudoRandomAlg<std::uint64_t>& randomSource() noexcept { return generator; }

    // A random start in [low, high) of the wanted parity: a draw of the wrong parity moves to
    // its lower neighbour, or up from low itself. Throws std::invalid_argument "Invalid range"
    // for low <= 0 or a range of fewer than two values; the candidate is then unchanged.
    void firstCandidate(T& candidate, const T& low, const T& high, int parity) {
        checkStepRange(low, high);
        T value = randomInRange<T>(generator, low, high);
        if (wrongParity(value, parity)) {
            if (value == low) {
                ++value;
            } else {
                --value;
            }
        }
        candidate = value;
    }

    // The next candidate of the walk: up by 2 (by 1 for parityAny); from high on, back to low,
    // moved up by one when its parity is wrong. The candidate itself is not range-checked.
    void nextCandidate(T& candidate, const T& low, const T& high, int parity) {
        checkStepRange(low, high);
        auto value = candidate + T(parity == parityAny ? 1 : 2);
        if (value >= high) {
            value = low;
            if (wrongParity(value, parity)) ++value;
        }
        candidate = value;
    }

    // 2^(width - 1) with width - 1 random bits below it, then bit 0 cleared (parityEven) or
    // set (parityOdd). Throws std::invalid_argument "Zero width" for width 0.
    // REQUIRES: width < T::capacityBits().
    void firstCandidateOfWidth(T& candidate, std::uint32_t width, int parity) {
        if (width == 0) throw std::invalid_argument("Zero width");
        T value(1);
        value <<= static_cast<std::int32_t>(width - 1);
        value |= randomBits<T>(generator, width - 1);
        if (parity == parityEven) {
            value &= T(-2);
        } else if (parity == parityOdd) {
            value |= T(1);
        }
        candidate = value;
    }

    // The next candidate of the width window [2^(width - 1), 2^width), wrapping as
    // nextCandidate does. Throws std::invalid_argument "Zero width" for width 0.
    void nextCandidateOfWidth(T& candidate, std::uint32_t width, int parity) {
        if (width == 0) throw std::invalid_argument("Zero width");
        auto value = candidate + T(parity == parityAny ? 1 : 2);
        if (bitLength(value) > width) {
            value = T(1) << static_cast<std::int32_t>(width - 1);
            if (wrongParity(value, parity)) ++value;
        }
        candidate = value;
    }

private:
    // The walk shared by both searches: the count restarts, every candidate formed is counted
    // before its test, and the stop flags are read before each test and once after the loop.
    template <class First, class Next>
    T search(First first, Next next) {
        triesCount.store(0, std::memory_order_relaxed);
        T candidate;
        first(candidate);
        triesCount.fetch_add(1, std::memory_order_relaxed);
        while (!isTerminated() && !tester.isPrime(candidate)) {
            next(candidate);
            triesCount.fetch_add(1, std::memory_order_relaxed);
        }
        return isTerminated() ? T() : candidate;
    }

    static void checkStepRange(const T& low, const T& high) {
        if (low <= T(0) || low >= high - T(1)) throw std::invalid_argument("Invalid range");
    }

    // Whether a non-negative value has the parity that the code rejects.
    template <class V>
    static bool wrongParity(const V& value, int parity) {
        const bool odd = value.testBit(0);
        return (parity == parityEven && odd) || (parity == parityOdd && !odd);
    }

    std::atomic<std::uint32_t> triesCount{0};
    NPseudoRandomGenerator63 generator;
    Tester tester;
};

extern template class NPrimeGenerator<NLongInt<32768>, NPrimeTester_MR10<NLongInt<32768>>>;

}  // namespace quorvel
