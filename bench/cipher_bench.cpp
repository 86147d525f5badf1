// One-block encryption of DES, AES-128 and AES-256 beside OpenSSL's ECB, with OpenSSL's AES
// instructions turned off and on.
//
// OpenSSL reads OPENSSL_ia32cap once, when libcrypto is loaded. So unless the variable is set
// already, this program first runs itself again with the AES and carry-less multiply
// instructions masked out, then runs with them as the processor has them; each run prints its
// own ratios. Set the variable to choose a single run.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cipher/des_alg.h"
#include "cipher/rijndael_alg.h"

namespace {

using quorvel::NBlockCipherAlg;
using quorvel::NOctetString;

constexpr const char* capabilityVariable = "OPENSSL_ia32cap";
constexpr const char* withoutAesInstructions = "~0x200000200000000";
constexpr int batch = 1024;  // blocks per timed iteration

void runWithoutAesInstructionsFirst() {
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
        setenv(capabilityVariable, withoutAesInstructions, 1);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        std::_Exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

const bool labelled = [] {
    runWithoutAesInstructionsFirst();
    const char* mask = std::getenv(capabilityVariable);
    benchmark::AddCustomContext("OpenSSL AES instructions",
                                mask == nullptr ? "as the processor has them" : std::string("masked: ") + mask);
    return true;
}();

std::vector<NOctetString> randomBlocks(std::size_t octets) {
    std::mt19937_64 rng(0xC1F4);
    std::vector<NOctetString> blocks(batch, NOctetString(octets));
    for (NOctetString& block : blocks) {
        for (std::uint8_t& octet : block) octet = static_cast<std::uint8_t>(rng());
    }
    return blocks;
}

// The block algorithm object reached through its interface, as the block cipher will call it.
template <class Alg>
void encryptQuorvel(benchmark::State& state) {
    constexpr std::size_t octets = Alg::blockBitCount / 8;
    Alg keyed;
    if (keyed.setKey(NOctetString(Alg::keyBitCount / 8, 0x2B)) != quorvel::NCipherDef::statusOk) {
        state.SkipWithError("key refused");
        return;
    }
    const std::unique_ptr<NBlockCipherAlg> alg = keyed.clone();
    const std::vector<NOctetString> blocks = randomBlocks(octets);
    NOctetString out(octets);
    for (auto _ : state) {
        for (const NOctetString& block : blocks) {
            alg->encryptBlock(block, out);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * batch * static_cast<std::int64_t>(octets));
}

// The same blocks through EVP in ECB without padding, one update for the whole batch.
void encryptOpenssl(benchmark::State& state, const EVP_CIPHER* (*cipher)(), std::size_t keyOctets,
                    std::size_t octets) {
    static const bool providers =
        OSSL_PROVIDER_load(nullptr, "legacy") != nullptr && OSSL_PROVIDER_load(nullptr, "default") != nullptr;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const NOctetString key(keyOctets, 0x2B);
    if (!providers || EVP_EncryptInit_ex(ctx.get(), cipher(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        state.SkipWithError("OpenSSL refused the cipher");
        return;
    }
    NOctetString in;
    for (const NOctetString& block : randomBlocks(octets)) in.insert(in.end(), block.begin(), block.end());
    NOctetString out(in.size());
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

using Aes128 = quorvel::NBlockCipherAlg_Rijndael<4, 4, 10>;
using Aes256 = quorvel::NBlockCipherAlg_Rijndael<8, 4, 14>;
using Des = quorvel::NBlockCipherAlg_Des;

BENCHMARK(encryptQuorvel<Des>)->Name("DES/quorvel/1024");
BENCHMARK_CAPTURE(encryptOpenssl, des, EVP_des_ecb, 8, 8)->Name("DES/openssl/1024");
BENCHMARK(encryptQuorvel<Aes128>)->Name("AES128/quorvel/1024");
BENCHMARK_CAPTURE(encryptOpenssl, aes128, EVP_aes_128_ecb, 16, 16)->Name("AES128/openssl/1024");
BENCHMARK(encryptQuorvel<Aes256>)->Name("AES256/quorvel/1024");
BENCHMARK_CAPTURE(encryptOpenssl, aes256, EVP_aes_256_ecb, 32, 16)->Name("AES256/openssl/1024");

}  // namespace
