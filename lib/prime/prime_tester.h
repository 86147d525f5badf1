#pragma once
// The scheduled prime tester: trial division by the small-primes table, then every test of its
// schedule in order; and the tester the class library uses, ten Miller-Rabin rounds.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bigint/long_int.h"
#include "prime/miller_rabin.h"
#include "prime/prime_test_alg.h"
#include "prime/small_primes.h"
#include "prime/terminateable.h"

namespace quorvel {

template <class T>
class NPrimeTester : public NTerminateable {
public:
    // The table gets no outside flag: once begun, its trial division always runs to its end.
    explicit NPrimeTester(const std::atomic<bool>* externalFlag) : NTerminateable(externalFlag), smallPrimes(nullptr) {}

    // Shares the source's outside flag but starts with its own flag clear, builds a table of
    // its own and clones each test object (empty slots stay empty).
    NPrimeTester(const NPrimeTester& other) : NTerminateable(other.externalFlag()), smallPrimes(nullptr) {
        algorithms.resize(other.algorithms.size());
        for (std::size_t i = 0; i < other.algorithms.size(); ++i) {
            if (other.algorithms[i]) algorithms[i] = other.algorithms[i]->clone();
        }
    }
    NPrimeTester& operator=(const NPrimeTester&) = delete;

protected:
    // Terminates each test object, first to last; the table is left alone.
    void onTerminate() override {
        for (auto& algorithm : algorithms) {
            if (algorithm) algorithm->terminate();
        }
    }

public:
    ~NPrimeTester() override { releaseAlgorithms(); }

    virtual std::unique_ptr<NPrimeTester> clone() const { return std::make_unique<NPrimeTester>(*this); }

    // Replaces the test objects by new ones, one per item in the same order, each built from
    // the item's rounds and this tester's outside flag. Throws std::invalid_argument "Zero
    // length" for an empty schedule (nothing changes) and "Algorithm not supported" for an id
    // other than 0 and 1; then the items before it have their objects, and its slot and the
    // later ones stay empty (asked by nothing) until a schedule is set that succeeds.
    void setSchedule(const std::vector<NPrimeTestScheduleItem>& schedule) {
        if (schedule.empty()) throw std::invalid_argument("Zero length");
        releaseAlgorithms();
        algorithms.resize(schedule.size());
        for (std::size_t i = 0; i < schedule.size(); ++i) {
            const NPrimeTestScheduleItem& item = schedule[i];
            switch (item.algorithm()) {
                case 0:
                    algorithms[i] = std::make_unique<NPrimeTestAlg_MillerRabin<T>>(item.rounds(), externalFlag());
                    break;
                case 1:
                    algorithms[i] =
                        std::make_unique<NPrimeTestAlg_ExtendedQuadraticFrobenius<T>>(item.rounds(), externalFlag());
                    break;
                default:
                    throw std::invalid_argument("Algorithm not supported");
            }
        }
    }

    // Whether n is a probable prime: the table decides every n up to 4999 and every n with a
    // factor in it; what it leaves open must pass every scheduled test, asked in order up to
    // the first false. The tester itself reads no stop flag. Throws std::invalid_argument
    // "Invalid value" for n <= 0.
    bool isPrime(const T& n) {
        if (n <= T(0)) throw std::invalid_argument("Invalid value");
        switch (smallPrimes.check(n)) {
            case NSmallPrimes<T>::tableEntry:
                return true;
            case NSmallPrimes<T>::belowTable:
            case NSmallPrimes<T>::composite:
                return false;
            default:
                break;
        }
        for (auto& algorithm : algorithms) {
            if (algorithm && !algorithm->isPrime(n)) return false;
        }
        return true;
    }

    // Read-only views of the test objects (null for an empty slot) and of the table.
    std::size_t algorithmCount() const noexcept { return algorithms.size(); }
    const NPrimeTestAlg<T>* algorithm(std::size_t i) const { return algorithms.at(i).get(); }
    const NSmallPrimes<T>& smallPrimeTable() const noexcept { return smallPrimes; }

private:
    // Deletes the test objects, last slot first, and empties the list.
    void releaseAlgorithms() noexcept {
        for (auto it = algorithms.rbegin(); it != algorithms.rend(); ++it) it->reset();
        algorithms.clear();
    }

    std::vector<std::unique_ptr<NPrimeTestAlg<T>>> algorithms;
    NSmallPrimes<T> smallPrimes;
};

// The tester of the prime search: one Miller-Rabin test of 10 rounds after trial division.
template <class T>
class NPrimeTester_MR10 : public NPrimeTester<T> {
public:
    static constexpr std::int32_t millerRabinRounds = 10;

    explicit NPrimeTester_MR10(const std::atomic<bool>* externalFlag) : NPrimeTester<T>(externalFlag) {
        this->setSchedule({NPrimeTestScheduleItem(0, millerRabinRounds)});
    }
    NPrimeTester_MR10(const NPrimeTester_MR10&) = default;
    ~NPrimeTester_MR10() override = default;

    std::unique_ptr<NPrimeTester<T>> clone() const override { return std::make_unique<NPrimeTester_MR10>(*this); }
};

extern template class NPrimeTester<NLongInt<32768>>;
extern template class NPrimeTester_MR10<NLongInt<32768>>;

}  // namespace quorvel
