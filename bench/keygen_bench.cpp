// RSA key-pair generation beside OpenSSL's, as the median over several keys of each size.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdint>

#include "instruction_runs.h"
#include "median_timing.h"
#include "prime/rsa_key_generator.h"

namespace {

using Generator = quorvel::NRsaKeyGenerator<16384>;

// Without the vector and multiply-add instructions on either side first: OpenSSL's AVX2,
// BMI2, AVX-512 F, ADX and IFMA bits of its second capability word (instruction_runs.h); then
// with IFMA masked on both sides and the rest as the processor has it, as on processors with
// AVX2, BMI2 and ADX but no IFMA.
const vantaro::bench::PartialRun withoutIfma{":~0x200000",
                                             quorvel::processor::featureAll & ~quorvel::processor::featureAvx512Ifma};
const bool labelled = vantaro::bench::runWithoutInstructionsFirst(":~0x290120", "vector and multiply-add instructions",
                                                                   quorvel::processor::featureAvx512Ifma, &withoutIfma);

constexpr int keysPerSize = 9;  // the reported time is the median of these keys

// A key generator whose prime searches start from a fixed state, so that every run of the
// benchmark makes the same keys.
class SeededGenerator : public Generator {
public:
    SeededGenerator() : Generator(nullptr) {}
    void seed(std::uint64_t state) { randomSource().setState(state); }
};

// A plain key (n, d, e) with e = 65537, as the key-pair dialog asks for.
void keyGenerationQuorvel(benchmark::State& state) {
    const auto bits = static_cast<std::uint32_t>(state.range(0));
    SeededGenerator generator;
    vantaro_bench::reportMedian(state, keysPerSize, [&](int i) {
        quorvel::NRsaPrivateKey<16384> privateKey;
        quorvel::NRsaPublicKey<16384> publicKey;
        generator.seed(0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i + 1));
        if (!generator.generate(privateKey, publicKey, bits, 0, Generator::number_type(0))) {
            state.SkipWithError("no key");
        }
    });
}

// OpenSSL's two-prime key with e = 65537, which also computes the CRT values.
void keyGenerationOpenssl(benchmark::State& state) {
    const auto bits = static_cast<int>(state.range(0));
    vantaro_bench::reportMedian(state, keysPerSize, [&](int) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY* key = nullptr;
        if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) != 1 ||
            EVP_PKEY_keygen(ctx, &key) != 1) {
            state.SkipWithError("no key");
        }
        EVP_PKEY_free(key);
        EVP_PKEY_CTX_free(ctx);
    });
}

// One registration per implementation, at the sizes of the comparison.
void keySizes(benchmark::internal::Benchmark* b) {
    b->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(keyGenerationQuorvel)->Name("RsaKeyGeneration/quorvel")->Apply(keySizes);
BENCHMARK(keyGenerationOpenssl)->Name("RsaKeyGeneration/openssl")->Apply(keySizes);
