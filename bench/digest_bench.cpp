// The digests beside OpenSSL's EVP digests over 16 KiB and 1 MiB messages, in three runs
// (instruction_runs.h): without the processor's own instructions on both sides, then with AVX2
// and BMI2 but without the SHA extensions on both sides, then as the processor has them.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bigint/processor.h"
#include "instruction_runs.h"
#include "digest/digest.h"

namespace {

using quorvel::NOctetString;

// OpenSSL's capability bits (OPENSSL_ia32cap): in the first word SSSE3 (bit 41) and AVX (bit 60),
// in the second BMI1 (3), AVX2 (5), BMI2 (8), AVX-512 F (16), DQ (17), ADX (19), IFMA (21),
// the SHA extensions (29), AVX-512 BW (30) and VL (31). Without them its digests take their
// plain integer code, as ours do their portable code.
constexpr unsigned withoutSha = quorvel::processor::featureAll & ~quorvel::processor::featureSha;
const bool labelled = vantaro::bench::runInstructionRunsFirst(
    {{"without instructions", "~0x1000020000000000:~0xe02b0128", 0},
     {"AVX2 and BMI2 without the SHA extensions", ":~0x20000000", withoutSha}},
    "digest instructions");

struct algorithm_type {
    const char* name;
    quorvel::digest_algorithm_type id;
    const char* opensslName;
};

constexpr algorithm_type algorithms[] = {
    {"MD5", quorvel::hashMd5, "MD5"},
    {"SHA1", quorvel::hashSha1, "SHA1"},
    {"SHA224", quorvel::hashSha224, "SHA224"},
    {"SHA256", quorvel::hashSha256, "SHA256"},
    {"SHA384", quorvel::hashSha384, "SHA384"},
    {"SHA512", quorvel::hashSha512, "SHA512"},
    {"RIPEMD160", quorvel::hashRipemd160, "RIPEMD160"},
};

const NOctetString& message(std::size_t n) {
    static NOctetString data = [] {
        std::mt19937_64 rng(1);
        NOctetString d(std::size_t{1} << 20);
        for (auto& o : d) o = static_cast<std::uint8_t>(rng());
        return d;
    }();
    static NOctetString small(data.begin(), data.begin() + 16384);
    return n == data.size() ? data : small;
}

void quorvelDigest(benchmark::State& state, quorvel::digest_algorithm_type id) {
    const NOctetString& m = message(static_cast<std::size_t>(state.range(0)));
    auto d = quorvel::createDigest(id);
    NOctetString out;
    for (auto _ : state) {
        d->begin();
        d->digest(m, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void opensslDigest(benchmark::State& state, const EVP_MD* md) {
    const NOctetString& m = message(static_cast<std::size_t>(state.range(0)));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, m.data(), m.size());
        EVP_DigestFinal_ex(ctx, out, &length);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// RIPEMD-160 may live in OpenSSL's legacy provider; loading a provider by hand stops the
// default one from loading by itself, so both are loaded.
EVP_MD* fetch(const char* name) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr && OSSL_PROVIDER_load(nullptr, "default") != nullptr &&
        OSSL_PROVIDER_load(nullptr, "legacy") != nullptr)
        md = EVP_MD_fetch(nullptr, name, nullptr);
    return md;
}

const bool registered = [] {
    for (const algorithm_type& a : algorithms) {
        benchmark::RegisterBenchmark((std::string(a.name) + "/quorvel").c_str(), quorvelDigest, a.id)
            ->Arg(16384)
            ->Arg(1 << 20);
        EVP_MD* md = fetch(a.opensslName);
        if (md == nullptr) {
            std::printf("OpenSSL offers no %s here; it runs without a reference.\n", a.name);
            continue;
        }
        benchmark::RegisterBenchmark((std::string(a.name) + "/openssl").c_str(), opensslDigest, md)
            ->Arg(16384)
            ->Arg(1 << 20);
    }
    return true;
}();

}  // namespace
