#pragma once
// NRsaKeyGenerator: RSA key pairs whose modulus has exactly the requested number of bits, as a
// plain key (n, d, e) or as a CRT key of two or more primes, with a running count of the prime
// candidates tried and a stop through an outside flag that another thread may set.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "bigint/long_int.h"
#include "codec/pseudo_random.h"
#include "prime/prime_generator.h"
#include "prime/prime_tester.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

namespace quorvel {

// maxBits is the largest modulus width; every number is an NLongInt of twice that capacity,
// the number type of the key classes.
template <std::uint32_t maxBits>
class NRsaKeyGenerator {
public:
    using number_type = NLongInt<2 * maxBits>;
    using private_key_type = NRsaPrivateKey<maxBits>;
    using public_key_type = NRsaPublicKey<maxBits>;
    using prime_triplet_type = typename private_key_type::prime_triplet_type;

    // The smallest width of a prime of a key: a key needs at least this many bits per prime.
    static constexpr std::uint32_t minimumPrimeBits = 8;

    // REQUIRES: the outside flag, when not null, outlives the object. It is only read, before
    // each candidate of a prime search and after each search.
    explicit NRsaKeyGenerator(const std::atomic<bool>* externalFlag)
        : one(1), two(2), primeGenerator(externalFlag), external(externalFlag) {}
    NRsaKeyGenerator(const NRsaKeyGenerator&) = delete;
    NRsaKeyGenerator& operator=(const NRsaKeyGenerator&) = delete;

    // A new key pair of exactly `bits` bits into both keys: a plain key for a prime count of 0
    // or 1, a CRT key of that many primes otherwise. e zero or negative asks for the default
    // exponent (17 up to 323 bits, 65537 above); a positive e must be an odd probable prime.
    // False, with neither key touched, for a refused request (bits above maxBits, or below 8
    // per prime and at least 16; e of 1, 2 or a composite) or a stop.
    bool generate(private_key_type& privateKey, public_key_type& publicKey, std::uint32_t bits,
                  std::uint32_t primeCount, const number_type& e) {
        if (bits > maxBits) return false;
        if (std::uint64_t{bits} < std::uint64_t{minimumPrimeBits} * std::max<std::uint64_t>(2, primeCount)) {
            return false;
        }
        number_type exponent(e);
        if (e == one || e == two) return false;
        if (e.sign() == NLongNum::signPositive) {
            if (!primeGenerator.isPrime(e)) return false;
        } else {
            exponent = bits <= 323 ? 17 : 65537;
        }
        if (primeCount < 2) return generateTwoPrime(privateKey, publicKey, bits, exponent);
        return generateMultiPrime(privateKey, publicKey, bits, primeCount, exponent);
    }

    // A plain key: p of bits / 2 bits with its two top bits set, q of (bits + 1) / 2 bits above
    // 2^(bits - 1) / p, so that 2^(bits - 1) < p q < 2^bits; d = e^-1 mod lcm(p - 1, q - 1).
    // False for bits below 16 or a stop. REQUIRES: e an odd prime.
    bool generateTwoPrime(private_key_type& privateKey, public_key_type& publicKey, std::uint32_t bits,
                          const number_type& e) {
        if (bits < 2 * minimumPrimeBits) return false;
        finishedTries.store(0, std::memory_order_relaxed);
        const std::uint32_t k = bits / 2;
        const std::uint32_t m = (bits + 1) / 2;
        number_type p;
        do {
            if (!searchPrime(p, topTwoBits(k), powerOfTwo(k))) return false;
        } while (!isAcceptablePrime(p, one, e));
        number_type q;
        number_type d;
        do {
            if (!searchPrime(q, lowestCofactor(bits, p, m), powerOfTwo(m))) return false;
            const number_type pMinusOne(p - one);
            const number_type qMinusOne(q - one);
            d = modInverse(e, lcm(pMinusOne, qMinusOne));
        } while (!isAcceptablePrime(q, p, e));
        const number_type n(p * q);
        if (privateKey.setKey(n, d, e) != NCipherDef::statusOk) return false;
        return publicKey.setKey(n, e) == NCipherDef::statusOk;
    }

    // A CRT key of primeCount primes r_0, r_1, ... in the order found: triplet i holds r_i,
    // e^-1 mod (r_i - 1) and (r_0 ... r_(i-1))^-1 mod r_i (0 for the first). The widths of the
    // primes add up to bits: bits / primeCount each, one more for the last bits % primeCount.
    // Every prime after the first is drawn above the bound that keeps the product on course
    // for exactly bits bits (see primeFloor), and the last one completes it.
    // False for fewer than 2 primes, fewer than 8 bits per prime, or a stop.
    // REQUIRES: e an odd prime.
    bool generateMultiPrime(private_key_type& privateKey, public_key_type& publicKey, std::uint32_t bits,
                            std::uint32_t primeCount, const number_type& e) {
        if (primeCount < 2 || std::uint64_t{bits} < std::uint64_t{primeCount} * minimumPrimeBits) return false;
        const std::uint32_t c = primeCount;
        std::vector<prime_triplet_type> triplets(c);
        finishedTries.store(0, std::memory_order_relaxed);
        const std::vector<std::int32_t> headroom = headroomFactors(c);
        const std::uint32_t g = bits / c;
        const std::uint32_t firstWider = c - bits % c;  // primes from this index on get g + 1 bits
        number_type h;  // the product of the primes found so far
        bool complete = false;
        while (!complete) {
            prime_triplet_type& first = triplets[0];
            do {
                if (!searchPrime(first.prime, topTwoBits(g), powerOfTwo(g))) return false;
                first.exponent = modInverse(e, number_type(first.prime - one));
            } while (!isAcceptablePrime(first.prime, one, e));
            h = first.prime;
            std::uint32_t widthSoFar = g;
            complete = true;
            for (std::uint32_t i = 1; i < c; ++i) {
                const std::uint32_t width = i >= firstWider ? g + 1 : g;
                widthSoFar += width;
                const number_type high = powerOfTwo(width);
                const number_type low = i + 1 == c ? lowestCofactor(bits, h, width)
                                                   : primeFloor(h, widthSoFar, width, headroom[c - 1 - i]);
                // A range of fewer than two values cannot be searched: the primes found so far
                // have too small a product to reach exactly bits bits, so the key starts over.
                // The floors make this unreachable unless the primes are very many and small.
                if (low >= high - one) {
                    complete = false;
                    break;
                }
                prime_triplet_type& next = triplets[i];
                do {
                    if (!searchPrime(next.prime, low, high)) return false;
                    next.exponent = modInverse(e, number_type(next.prime - one));
                    next.coefficient = modInverse(h, next.prime);
                } while (!isAcceptablePrime(next.prime, h, e) || next.coefficient.sign() != NLongNum::signPositive);
                h *= next.prime;
            }
        }
        if (privateKey.setCrtKey(triplets, e) != NCipherDef::statusOk) return false;
        return publicKey.setKey(h, e) == NCipherDef::statusOk;
    }

    // Whether a prime found for a key may be used: at least 8 bits, positive, prime to `other`
    // (1 for the first prime, else the product of the primes chosen before) and with
    // gcd(candidate - 1, e) = 1, so that e is invertible modulo candidate - 1.
    bool isAcceptablePrime(const number_type& candidate, const number_type& other, const number_type& e) const {
        if (candidate.bitLength() < minimumPrimeBits) return false;
        if (candidate.sign() != NLongNum::signPositive) return false;
        if (gcd(candidate, other) != one) return false;
        return gcd(number_type(candidate - one), e) == one;
    }

    // Whether the outside flag is set, read afresh.
    bool isTerminated() const noexcept { return external != nullptr && external->load(std::memory_order_relaxed); }

    // The candidates formed by the searches of the current or last run, for a progress display
    // on another thread. The total of a finished run stays until the next run begins to build a
    // key; a refused request leaves it. While a search ends or begins the figure may be off by
    // that search's count for a moment.
    std::uint32_t tries() const noexcept {
        std::uint32_t running = 0;
        if (searching.load(std::memory_order_relaxed)) running = primeGenerator.tries();
        return running + finishedTries.load(std::memory_order_relaxed);
    }

protected:
    // The source of the first candidate of every prime search, for tests that fix the draws.
    NPseudoRandomAlg<std::uint64_t>& randomSource() noexcept { return primeGenerator.randomSource(); }

private:
    // The prime search with its random source opened to the key generator.
    class prime_search_type : public NPrimeGenerator<number_type, NPrimeTester_MR10<number_type>> {
    public:
        using NPrimeGenerator<number_type, NPrimeTester_MR10<number_type>>::NPrimeGenerator;
        using NPrimeGenerator<number_type, NPrimeTester_MR10<number_type>>::randomSource;
    };

    // Fixed-point scale of the headroom factors.
    static constexpr std::int32_t headroomOne = std::int32_t{1} << 30;

    // One prime search in [low, high) into `prime`, its candidates added to the count. False when
    // the outside flag is set afterwards; the prime is then not looked at.
    bool searchPrime(number_type& prime, const number_type& low, const number_type& high) {
        searching.store(true, std::memory_order_relaxed);
        try {
            prime = primeGenerator.generate(low, high);
        } catch (...) {
            searching.store(false, std::memory_order_relaxed);
            throw;
        }
        finishedTries.fetch_add(primeGenerator.tries(), std::memory_order_relaxed);
        searching.store(false, std::memory_order_relaxed);
        return !isTerminated();
    }

    number_type powerOfTwo(std::uint32_t k) const { return one << static_cast<std::int32_t>(k); }

    // 3 * 2^(k-2): the smallest number of k bits with its two top bits set. REQUIRES: k >= 2.
    number_type topTwoBits(std::uint32_t k) const { return number_type(3) << static_cast<std::int32_t>(k - 2); }

    // The smallest cofactor of `product` of `width` bits that brings it above 2^(bits - 1):
    // max(floor(2^(bits - 1) / product) + 1, 2^(width - 1)).
    number_type lowestCofactor(std::uint32_t bits, const number_type& product, std::uint32_t width) const {
        number_type low;
        low = powerOfTwo(bits - 1) / product;
        ++low;
        return std::max(low, powerOfTwo(width - 1));
    }

    // The primes of a CRT key of c primes each lie in the window of their width, and their
    // product must reach 2^(bits - 1). Let a = 1 - 1/(3(c - 1)). Each prime after the first is
    // drawn at or above the bound that keeps h, the product so far of W bits of widths, at
    // h >= 2^(W - 1) / a^k, where k primes are still to come: then the bound of the next prime
    // of width w is at most a 2^w, so its range holds the top 1 - a of its window whatever came
    // before, and after the last prime h exceeds 2^(bits - 1). The first prime, of its width
    // with the two top bits set, starts it: 3/2 >= 1/a^(c - 1), since a^(c - 1) >= 2/3.
    // For two primes only the last bound applies, and it is lowestCofactor.
    //
    // headroomFactors(c)[k] is floor(a^k 2^30), the scale of headroomOne.
    static std::vector<std::int32_t> headroomFactors(std::uint32_t c) {
        std::vector<std::int32_t> factors(c);
        std::uint64_t factor = headroomOne;
        const std::uint64_t denominator = 3 * std::uint64_t{c} - 3;
        for (std::uint32_t k = 0; k < c; ++k) {
            factors[k] = static_cast<std::int32_t>(factor);
            factor = factor * (denominator - 1) / denominator;
        }
        return factors;
    }

    // The bound of a prime of `width` bits that follows the primes of product h, when the
    // widths up to and including it add up to widthSoFar: max(ceil(2^(widthSoFar - 1) / (a^k h)),
    // 2^(width - 1)), with a^k given as headroom / headroomOne.
    number_type primeFloor(const number_type& h, std::uint32_t widthSoFar, std::uint32_t width,
                           std::int32_t headroom) const {
        number_type divisor(headroom);
        divisor *= h;
        number_type dividend = powerOfTwo(widthSoFar + 29);  // 2^(widthSoFar - 1) headroomOne
        dividend += divisor;
        --dividend;
        number_type low;
        low = dividend / divisor;
        return std::max(low, powerOfTwo(width - 1));
    }

    const number_type one;
    const number_type two;  // refused as a public exponent
    prime_search_type primeGenerator;
    std::atomic<std::uint32_t> finishedTries{0};  // of the finished searches of the current run
    std::atomic<bool> searching{false};            // whether primeGenerator's count is part of tries()
    const std::atomic<bool>* external;
};

extern template class NRsaKeyGenerator<16384>;

}  // namespace quorvel
