// The digests beside OpenSSL's EVP digests over 16 KiB and 1 MiB messages, with the SHA
// instructions of the processor turned off on both sides and as the processor has them.
//
// OpenSSL reads OPENSSL_ia32cap once, when libcrypto is loaded, and the library reads
// QUORVEL_PORTABLE when it first asks for the processor's features. So unless OPENSSL_ia32cap
// is set already, this program first runs itself again with OpenSSL's SHA extension bit masked
// out and QUORVEL_PORTABLE=1, then runs as the processor is; each run prints its own ratios.
// Set OPENSSL_ia32cap (and QUORVEL_PORTABLE as wanted) to choose a single run.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bigint/processor.h"
#include "digest/digest.h"

namespace {

using quorvel::NOctetString;

constexpr const char* capabilityVariable = "OPENSSL_ia32cap";
// The SHA extensions are bit 29 of the second capability word (CPUID leaf 7, EBX).
constexpr const char* withoutShaInstructions = ":~0x20000000";

void runWithoutShaInstructionsFirst() {
    if (std::getenv(capabilityVariable) != nullptr) return;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv(capabilityVariable, withoutShaInstructions, 1);
        setenv("QUORVEL_PORTABLE", "1", 1);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        std::_Exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

const bool labelled = [] {
    runWithoutShaInstructionsFirst();
    const char* mask = std::getenv(capabilityVariable);
    benchmark::AddCustomContext("OpenSSL SHA instructions",
                                mask == nullptr ? "as the processor has them" : std::string("masked: ") + mask);
    benchmark::AddCustomContext("quorvel SHA instructions",
                                quorvel::processor::usesFeature(quorvel::processor::featureSha)
                                    ? "in use"
                                    : "not in use (portable code)");
    return true;
}();

struct algorithm_type {
    const char* name;
    quorvel::digest_algorithm_type id;
    const char* opensslName;
};

constexpr algorithm_type algorithms[] = {
    {"MD5", quorvel::hashMd5, "MD5"},          {"SHA1", quorvel::hashSha1, "SHA1"},
    {"SHA256", quorvel::hashSha256, "SHA256"}, {"SHA512", quorvel::hashSha512, "SHA512"},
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
