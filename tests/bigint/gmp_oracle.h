#pragma once
// GMP as an independent oracle for the big integers: conversions both ways and seeded random
// operands of chosen shapes.

#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "bigint/cells.h"
#include "bigint/long_int.h"

namespace quorvel::testing {

// 2^e.
inline mpz_class power(std::uint32_t e) { return mpz_class(1) << e; }

inline mpz_class octetsToMpz(const NOctetString& octets) {
    mpz_class v;
    if (!octets.empty()) mpz_import(v.get_mpz_t(), octets.size(), 1, 1, 1, 0, octets.data());
    if (!octets.empty() && (octets[0] & 0x80) != 0) v -= mpz_class(1) << (8 * octets.size());
    return v;
}

template <std::uint32_t bits>
mpz_class toMpz(const NLongInt<bits>& x) {
    return octetsToMpz(x.toOctets(0, true));
}

template <std::uint32_t bits>
NLongInt<bits> fromMpz(const mpz_class& v) {
    mpz_class magnitude = abs(v);
    NOctetString octets(1, 0);  // a leading 00 keeps the reading non-negative
    const std::size_t size = (mpz_sizeinbase(magnitude.get_mpz_t(), 2) + 7) / 8;
    octets.resize(1 + size);
    std::size_t written = 0;
    if (magnitude != 0) mpz_export(octets.data() + 1, &written, 1, 1, 1, 0, magnitude.get_mpz_t());
    octets.resize(1 + written);
    NLongInt<bits> x(octets, true);
    if (v < 0) x.negate();
    return x;
}

// Seeded operands: random bits, all ones, a single bit, or runs of ones and zeros, which
// exercise carries and borrows across cells.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : rng_(seed) { gmp_randinit_default(state_); gmp_randseed_ui(state_, seed); }
    ~Operands() { gmp_randclear(state_); }
    Operands(const Operands&) = delete;
    Operands& operator=(const Operands&) = delete;

    // A value of exactly `bitCount` significant bits (0 gives 0), of a random shape.
    mpz_class magnitude(std::uint32_t bitCount) {
        if (bitCount == 0) return 0;
        mpz_class v;
        switch (rng_() % 5) {
            case 0:
                v = (mpz_class(1) << bitCount) - 1;
                break;
            case 1:
                v = mpz_class(1) << (bitCount - 1);
                break;
            case 2: {  // long runs
                v = 0;
                std::uint32_t pos = 0;
                bool ones = true;
                while (pos < bitCount) {
                    const std::uint32_t run = 1 + static_cast<std::uint32_t>(rng_() % 97);
                    if (ones) v += ((mpz_class(1) << std::min(run, bitCount - pos)) - 1) << pos;
                    pos += run;
                    ones = !ones;
                }
                break;
            }
            default:
                mpz_urandomb(v.get_mpz_t(), state_, bitCount);
                break;
        }
        mpz_setbit(v.get_mpz_t(), bitCount - 1);
        return v;
    }
    mpz_class signedValue(std::uint32_t bitCount) {
        mpz_class v = magnitude(bitCount);
        return (rng_() & 1) != 0 ? mpz_class(-v) : v;
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

private:
    std::mt19937_64 rng_;
    gmp_randstate_t state_;
};

// Runs `body` with every row-kernel level this processor has (plain, AVX2, AVX-512), then
// returns to the widest.
template <class Body>
void forEachRowKernel(Body body) {
    using cells::RowKernels;
    const std::pair<RowKernels, const char*> levels[] = {
        {RowKernels::plain, "plain kernels"}, {RowKernels::avx2, "AVX2 kernels"}, {RowKernels::avx512, "AVX-512 kernels"}};
    for (const auto& [level, name] : levels) {
        if (!cells::selectRowKernels(level)) continue;
        SCOPED_TRACE(name);
        body();
    }
    cells::selectRowKernels(RowKernels::avx512) || cells::selectRowKernels(RowKernels::avx2);
}

}  // namespace quorvel::testing
