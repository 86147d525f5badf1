#pragma once
// The probabilistic prime tests that a tester runs in order: the schedule entry naming a test
// and its round count, the abstract test interface, and the extended quadratic Frobenius slot.

#include <atomic>
#include <cstdint>
#include <memory>

#include "bigint/long_int.h"
#include "prime/terminateable.h"

namespace quorvel {

// One entry of a test schedule: which algorithm (0 Miller-Rabin, 1 extended quadratic
// Frobenius) and how many rounds. Any pair is stored; the tester judges the id.
class NPrimeTestScheduleItem {
public:
    NPrimeTestScheduleItem(std::int32_t algorithm, std::int32_t rounds) noexcept
        : algorithmId(algorithm), roundCount(rounds) {}

    std::int32_t algorithm() const noexcept { return algorithmId; }
    std::int32_t rounds() const noexcept { return roundCount; }

private:
    std::int32_t algorithmId;
    std::int32_t roundCount;
};

template <class T>
class NPrimeTestAlg : public NTerminateable {
public:
    NPrimeTestAlg(std::int32_t rounds, const std::atomic<bool>* externalFlag) noexcept
        : NTerminateable(externalFlag), roundCount(rounds) {}
    NPrimeTestAlg(const NPrimeTestAlg&) = default;
    NPrimeTestAlg& operator=(const NPrimeTestAlg&) = default;
    ~NPrimeTestAlg() override = default;

    std::int32_t rounds() const noexcept { return roundCount; }

    // The answer of the object's own test, unchanged; it checks nothing itself.
    bool isPrime(const T& n) { return test(n); }

    // true: n passed every round (a probable prime). false: n is composite, or the test saw a
    // stop request and gave up.
    virtual bool test(const T& n) = 0;
    // A heap copy of the object's own class, with the stop state and the round count.
    virtual std::unique_ptr<NPrimeTestAlg> clone() const = 0;

private:
    std::int32_t roundCount;
};

// A placeholder for the extended quadratic Frobenius test: no schedule of the class library
// selects it, and until it is carried out it declares every number composite, so that a
// schedule naming it can never let a composite through.
template <class T>
class NPrimeTestAlg_ExtendedQuadraticFrobenius : public NPrimeTestAlg<T> {
public:
    using NPrimeTestAlg<T>::NPrimeTestAlg;
    ~NPrimeTestAlg_ExtendedQuadraticFrobenius() override = default;

    bool test(const T& /*n*/) override { return false; }
    std::unique_ptr<NPrimeTestAlg<T>> clone() const override {
        return std::make_unique<NPrimeTestAlg_ExtendedQuadraticFrobenius>(*this);
    }
};

extern template class NPrimeTestAlg<NLongInt<32768>>;
extern template class NPrimeTestAlg_ExtendedQuadraticFrobenius<NLongInt<32768>>;

}  // namespace quorvel
