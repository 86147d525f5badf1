// Probable-prime search and one Miller-Rabin round beside OpenSSL.

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <cstdint>
#include <vector>

#include "instruction_runs.h"
#include "median_timing.h"
#include "prime/prime_generator.h"

namespace {

using quorvel::NLongInt;
using Int = NLongInt<32768>;
using Tester = quorvel::NPrimeTester_MR10<Int>;
using Generator = quorvel::NPrimeGenerator<Int, Tester>;

// Without the vector and multiply-add instructions on either side first: OpenSSL's AVX2,
// BMI2, AVX-512 F, ADX and IFMA bits of its second capability word (instruction_runs.h); then
// with IFMA masked on both sides and the rest as the processor has it, as on processors with
// AVX2, BMI2 and ADX but no IFMA.
const vantaro::bench::PartialRun withoutIfma{":~0x200000",
                                             quorvel::processor::featureAll & ~quorvel::processor::featureAvx512Ifma};
const bool labelled = vantaro::bench::runWithoutInstructionsFirst(":~0x290120", "vector and multiply-add instructions",
                                                                   quorvel::processor::featureAvx512Ifma, &withoutIfma);

constexpr int searchesPerSize = 9;  // the reported time is the median of these searches

// A prime search whose start the benchmark fixes, so that every run walks the same candidates.
class SeededGenerator : public Generator {
public:
    SeededGenerator() : Generator(nullptr) {}
    void seed(std::uint64_t state) { randomSource().setState(state); }
};

class SeededMillerRabin : public quorvel::NPrimeTestAlg_MillerRabin<Int> {
public:
    SeededMillerRabin() : NPrimeTestAlg_MillerRabin(1, nullptr) {}
    using NPrimeTestAlg_MillerRabin::witness;
};

// A prime of exactly `bits` bits with its two top bits set, as the RSA key generator asks.
void primeSearchQuorvel(benchmark::State& state) {
    const auto bits = static_cast<std::int32_t>(state.range(0));
    SeededGenerator generator;
    Int high(1);
    high <<= bits;
    Int low(3);
    low <<= bits - 2;
    vantaro_bench::reportMedian(state, searchesPerSize, [&](int i) {
        generator.seed(0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i + 1));
        const Int p = generator.generate(low, high);
        benchmark::DoNotOptimize(p);
    });
}

void primeSearchOpenssl(benchmark::State& state) {
    const auto bits = static_cast<int>(state.range(0));
    BIGNUM* p = BN_new();
    vantaro_bench::reportMedian(state, searchesPerSize, [&](int) {
        if (BN_generate_prime_ex(p, bits, 0, nullptr, nullptr, nullptr) != 1) state.SkipWithError("no prime");
    });
    BN_free(p);
}

// An odd modulus of exactly `bits` bits and a base below it, from a fixed seed.
std::vector<std::uint8_t> fixedOctets(int bits, std::uint64_t seed) {
    std::vector<std::uint8_t> octets(1 + static_cast<std::size_t>(bits) / 8);
    for (std::size_t i = 1; i < octets.size(); ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        octets[i] = static_cast<std::uint8_t>(seed >> 56);
    }
    octets[0] = 0;
    octets[1] |= 0x80;
    octets.back() |= 1;
    return octets;
}

// One strong probable-prime test to a fixed base: the power with exponent d, then the squarings.
void millerRabinRoundQuorvel(benchmark::State& state) {
    const auto bits = static_cast<int>(state.range(0));
    const Int n(fixedOctets(bits, 1), true);
    Int base(fixedOctets(bits - 8, 2), true);
    SeededMillerRabin test;
    for (auto _ : state) benchmark::DoNotOptimize(test.witness(n, base));
}

void millerRabinRoundOpenssl(benchmark::State& state) {
    const auto bits = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> nOctets = fixedOctets(bits, 1);
    const std::vector<std::uint8_t> baseOctets = fixedOctets(bits - 8, 2);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* n = BN_bin2bn(nOctets.data(), static_cast<int>(nOctets.size()), nullptr);
    BIGNUM* base = BN_bin2bn(baseOctets.data(), static_cast<int>(baseOctets.size()), nullptr);
    BIGNUM* d = BN_dup(n);
    BN_sub_word(d, 1);
    int s = 0;
    while (!BN_is_odd(d)) {
        BN_rshift1(d, d);
        ++s;
    }
    BIGNUM* x = BN_new();
    for (auto _ : state) {
        BN_mod_exp(x, base, d, n, ctx);
        for (int i = 1; i < s; ++i) BN_mod_sqr(x, x, n, ctx);
        benchmark::DoNotOptimize(x);
    }
    BN_free(x);
    BN_free(d);
    BN_free(base);
    BN_free(n);
    BN_CTX_free(ctx);
}

}  // namespace

BENCHMARK(primeSearchQuorvel)
    ->Name("PrimeSearch/quorvel")
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(primeSearchOpenssl)
    ->Name("PrimeSearch/openssl")
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(millerRabinRoundQuorvel)->Name("MillerRabinRound/quorvel")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(millerRabinRoundOpenssl)->Name("MillerRabinRound/openssl")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
