#pragma once
// The Miller-Rabin strong probable-prime test with random bases in [1, n - 1], repeated for a
// fixed number of rounds. The split n - 1 = d 2^s of the last odd number is kept, so the rounds
// on one candidate split it once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "codec/pseudo_random.h"
#include "prime/prime_test_alg.h"

namespace quorvel {

// REQUIRES: every number tested is below the square root of T's capacity (2^16384 for
// NLongInt<32768>), so that a product of two residues fits.
template <class T>
class NPrimeTestAlg_MillerRabin : public NPrimeTestAlg<T> {
public:
    NPrimeTestAlg_MillerRabin(std::int32_t rounds, const std::atomic<bool>* externalFlag)
        : NPrimeTestAlg<T>(rounds, externalFlag) {}
    // Copies the stop state, rounds and the cached split; the copy seeds a generator of its own.
    NPrimeTestAlg_MillerRabin(const NPrimeTestAlg_MillerRabin& other)
        : NPrimeTestAlg<T>(other), cachedN(other.cachedN), cachedS(other.cachedS), cachedD(other.cachedD) {}
    // As the copy: the target keeps its own generator.
    NPrimeTestAlg_MillerRabin& operator=(const NPrimeTestAlg_MillerRabin& other) {
        if (this != &other) {
            NPrimeTestAlg<T>::operator=(other);
            cachedN = other.cachedN;
            cachedS = other.cachedS;
            cachedD = other.cachedD;
        }
        return *this;
    }
    ~NPrimeTestAlg_MillerRabin() override = default;

    // Up to rounds() rounds (the count read as unsigned), ending at the first false; no round
    // at all answers true.
    bool test(const T& n) override {
        bool answer = true;
        const auto rounds = static_cast<std::uint32_t>(this->rounds());
        for (std::uint32_t count = 0; count < rounds && answer; ++count) answer = round(n);
        return answer;
    }

    std::unique_ptr<NPrimeTestAlg<T>> clone() const override {
        return std::make_unique<NPrimeTestAlg_MillerRabin>(*this);
    }

protected:
    // One round: false for 1, true for 2 and 3, else the witness test to one random base of
    // [1, n - 1] (even n included, which draws its base and then fails).
    // Throws std::invalid_argument "Invalid value" for n <= 0.
    bool round(const T& n) {
        if (n <= T(0)) throw std::invalid_argument("Invalid value");
        if (n == T(1)) return false;
        if (n <= T(3)) return true;
        const T base = randomInRange<T>(generator, T(1), n);
        return witness(n, base);
    }

    // Whether n is a strong probable prime to `base`: false for an even n, and false when a
    // stop is seen (after each halving of n - 1, after the power, after each squaring).
    // Throws std::invalid_argument "Invalid value" for n < 2 or base >= n.
    bool witness(const T& n, const T& base) {
        if (n < T(2) || base >= n) throw std::invalid_argument("Invalid value");
        if (!n.testBit(0)) return false;
        if (n != cachedN) {
            // A stop during the split leaves the previous split in place.
            T d(n);
            --d;
            std::int32_t s = 0;
            while (!d.testBit(0)) {
                d >>= 1;
                ++s;
                if (this->isTerminated()) return false;
            }
            cachedN = n;
            cachedS = s;
            cachedD = d;
        }
        T x;
        powMod(x, base, cachedD, n);
        if (this->isTerminated()) return false;
        T nMinusOne(n);
        --nMinusOne;
        bool found = x == T(1) || x == nMinusOne;
        // At most s - 1 squarings; once x reaches 1 it stays there and the answer is false.
        for (T i(1); i < cachedS && !found; ++i) {
            x *= x;
            x %= n;
            found = x == nMinusOne;
            if (this->isTerminated()) return false;
        }
        return found;
    }

    // result := base^exponent mod modulus by square-and-multiply with a remainder after every
    // product, asking for a stop after every exponent bit; false, with result unwritten, for a
    // negative base or exponent, a modulus below 2, or a stop. A zero exponent gives 1.
    bool powMod(T& result, const T& base, const T& exponent, const T& modulus) {
        const T zero;
        if (base < zero || exponent < zero || modulus < T(2)) return false;
        if (exponent.isZero()) {
            result = T(1);
            return true;
        }
        return T::powModStepwise(result, base, exponent, modulus, [this] { return !this->isTerminated(); });
    }

    // The source of the bases, for tests that need to know the next draws.
    NPseudoRandomAlg<std::uint64_t>& randomSource() noexcept { return generator; }

    // The split of the last odd n >= 3 seen by witness: cachedN - 1 = cachedD 2^cachedS with
    // cachedD odd; all zero until the first split. The three change only together.
    T cachedN;
    T cachedS;
    T cachedD;

private:
    NPseudoRandomGenerator63 generator;
};

extern template class NPrimeTestAlg_MillerRabin<NLongInt<32768>>;

}  // namespace quorvel
