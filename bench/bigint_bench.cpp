// Multiplication and modular exponentiation of the big integers beside GMP.

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <random>

#include "bigint/long_int.h"
#include "instruction_runs.h"

namespace {

using quorvel::NLongInt;
using quorvel::NOctetString;
using Int = NLongInt<32768>;

// Our portable code first, then without IFMA (the products on 64-bit limbs with MULX, ADCX
// and ADOX where the processor has them), then as the processor has it. GMP chooses its own
// code in every run; the OpenSSL capability masks that the runs set do not reach it.
const vantaro::bench::PartialRun withoutIfma{":~0x200000",
                                             quorvel::processor::featureAll & ~quorvel::processor::featureAvx512Ifma};
const bool labelled = vantaro::bench::runWithoutInstructionsFirst(":~0x290120", "vector and multiply-add instructions",
                                                                   quorvel::processor::featureAvx512Ifma, &withoutIfma);

// A random non-negative value of exactly `bits` bits, as octets (with a leading 00).
NOctetString randomOctets(std::uint32_t bits, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    NOctetString octets(1 + (bits + 7) / 8);
    for (std::size_t i = 1; i < octets.size(); ++i) octets[i] = static_cast<std::uint8_t>(rng());
    const unsigned spare = static_cast<unsigned>(octets.size() - 1) * 8 - bits;
    octets[1] &= static_cast<std::uint8_t>(0xFF >> spare);
    octets[1] |= static_cast<std::uint8_t>(0x80 >> spare);
    octets[0] = 0;
    return octets;
}

void toGmp(mpz_t out, const NOctetString& octets) { mpz_import(out, octets.size(), 1, 1, 1, 0, octets.data()); }

void mulQuorvel(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    const Int a(randomOctets(bits, 1), true);
    const Int b(randomOctets(bits, 2), true);
    Int r;
    for (auto _ : state) {
        r = a;
        r *= b;
        benchmark::DoNotOptimize(r);
    }
}

void mulGmp(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    mpz_t a, b, r;
    mpz_inits(a, b, r, nullptr);
    toGmp(a, randomOctets(bits, 1));
    toGmp(b, randomOctets(bits, 2));
    for (auto _ : state) {
        mpz_mul(r, a, b);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(a, b, r, nullptr);
}

// The remainder of a 2n-bit number by an n-bit one, the reduction step of a modular product.
void modQuorvel(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    const Int a(randomOctets(2 * bits, 6), true);
    const Int m(randomOctets(bits, 7), true);
    Int r;
    for (auto _ : state) {
        r = a;
        r %= m;
        benchmark::DoNotOptimize(r);
    }
}

void modGmp(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    mpz_t a, m, r;
    mpz_inits(a, m, r, nullptr);
    toGmp(a, randomOctets(2 * bits, 6));
    toGmp(m, randomOctets(bits, 7));
    for (auto _ : state) {
        mpz_tdiv_r(r, a, m);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(a, m, r, nullptr);
}

void powModQuorvel(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    NOctetString modulus = randomOctets(bits, 3);
    modulus.back() |= 1;
    const Int m(modulus, true);
    const Int b(randomOctets(bits - 1, 4), true);
    const Int e(randomOctets(bits, 5), true);
    Int r;
    for (auto _ : state) {
        Int::powMod(r, b, e, m);
        benchmark::DoNotOptimize(r);
    }
}

void powModGmp(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    NOctetString modulus = randomOctets(bits, 3);
    modulus.back() |= 1;
    mpz_t m, b, e, r;
    mpz_inits(m, b, e, r, nullptr);
    toGmp(m, modulus);
    toGmp(b, randomOctets(bits - 1, 4));
    toGmp(e, randomOctets(bits, 5));
    for (auto _ : state) {
        mpz_powm(r, b, e, m);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(m, b, e, r, nullptr);
}

BENCHMARK(mulQuorvel)->Name("Mul/quorvel")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384);
BENCHMARK(mulGmp)->Name("Mul/gmp")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384);
BENCHMARK(modQuorvel)->Name("Mod/quorvel")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384);
BENCHMARK(modGmp)->Name("Mod/gmp")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384);
BENCHMARK(powModQuorvel)->Name("PowMod/quorvel")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(powModGmp)->Name("PowMod/gmp")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace
