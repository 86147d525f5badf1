#pragma once
// The table of the 669 primes below 5000 and the exact first stage of every primality test:
// it settles every number up to 4999 and weeds out every larger number with a factor in the
// table before the probabilistic tests run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "bigint/long_int.h"
#include "prime/terminateable.h"

namespace quorvel {

// The primes below `limit` in ascending order, by the sieve of Eratosthenes.
std::vector<std::int32_t> primesBelow(std::int32_t limit);

class NSmallPrimesBase {
public:
    virtual ~NSmallPrimesBase() = 0;
};

inline NSmallPrimesBase::~NSmallPrimesBase() = default;

template <class T>
class NSmallPrimes : public NSmallPrimesBase, public NTerminateable {
public:
    static constexpr std::int32_t tableLimit = 5000;

    // The result codes of check and checkFrom.
    static constexpr int belowTable = 0;
    static constexpr int composite = 1;  // also the answer of a stopped check
    static constexpr int noSmallFactor = 2;
    static constexpr int tableEntry = 3;

    explicit NSmallPrimes(const std::atomic<bool>* externalFlag)
        : NTerminateable(externalFlag), primeTable(makeSmallPrimeTable()) {}
    ~NSmallPrimes() override = default;

    static std::vector<T> makeSmallPrimeTable() {
        const std::vector<std::int32_t> primes = primesBelow(tableLimit);
        std::vector<T> table;
        table.reserve(primes.size());
        for (std::int32_t p : primes) table.emplace_back(p);
        return table;
    }

    int check(const T& n) const { return checkFrom(n, 0); }

    // Sorts n by the entries from index `start` on: below the start entry, composite (or
    // stopped), above the table without a divisor among those entries, or equal to an entry.
    // The stop flags are read after every entry examined. Throws std::invalid_argument
    // "Invalid value" when start is not the index of an entry.
    int checkFrom(const T& n, std::size_t start) const {
        if (start >= primeTable.size()) throw std::invalid_argument("Invalid value");
        if (n < primeTable[start]) return belowTable;
        if (n <= primeTable.back()) {
            for (std::size_t i = start; i < primeTable.size(); ++i) {
                const bool equal = n == primeTable[i];
                if (isTerminated()) return composite;
                if (equal) return tableEntry;
            }
            return composite;
        }
        T r(1);
        for (std::size_t i = start; i < primeTable.size() && r.isNotZero(); ++i) {
            r = n;
            r %= primeTable[i];
            if (isTerminated()) return composite;
        }
        return r.isZero() ? composite : noSmallFactor;
    }

    const std::vector<T>& table() const noexcept { return primeTable; }

protected:
    void onTerminate() override {}

private:
    std::vector<T> primeTable;
};

extern template class NSmallPrimes<NLongInt<32768>>;

}  // namespace quorvel
