// One-block encryption of DES, AES-128 and AES-256 beside OpenSSL's ECB, and AES-128 and
// AES-256 over 1 MiB in ECB, CBC, CFB-128, OFB, CTR and CMAC (AES-128 in CFB-8 too) beside
// OpenSSL, with the AES instructions turned off and on in both libraries.
//
// The one-block runs call encryptBlock through the algorithm interface once per block, while
// OpenSSL's ECB gets the whole batch in one call and keeps eight blocks in flight. More pairs
// compare like with like: our ECB mode over the same batch in one call (".../ECB-batch/..."),
// OpenSSL's EVP update called once per block (".../per-call/..."), and the bare one-block
// calls of both, our algorithm's encryptBlocks for one block beside EVP_Cipher for one block
// (".../one-block/...").
//
// Both libraries run first without the AES instructions, then with them (instruction_runs.h).
// Without them OpenSSL keeps its SSSE3 code, and we keep ours (the byte-shuffle AES). CTR also
// runs on our other paths beside the same OpenSSL run: ".../CTR-aesni128/..." without VAES
// (the AES instructions on 128-bit registers, as most processors with them have) and
// ".../CTR-tables/..." on the portable tables.

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bigint/processor.h"
#include "instruction_runs.h"
#include "cipher/block_ciphers.h"
#include "cipher/des_alg.h"
#include "cipher/rijndael_alg.h"

namespace {

using quorvel::NBlockCipherAlg;
using quorvel::NBlockCipherDef;
using quorvel::NOctetString;
using Aes128Alg = quorvel::NBlockCipherAlg_Rijndael<4, 4, 10>;

constexpr int batch = 1024;  // blocks per timed iteration

// Without OpenSSL's AES and carry-less multiply instructions first.
const bool labelled = vantaro::bench::runWithoutInstructionsFirst(
    "~0x200000200000000", "AES instructions", quorvel::processor::featureAes, nullptr,
    quorvel::processor::featureAll & ~(quorvel::processor::featureAes | quorvel::processor::featureVaes));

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

bool opensslProviders() {
    static const bool loaded =
        OSSL_PROVIDER_load(nullptr, "legacy") != nullptr && OSSL_PROVIDER_load(nullptr, "default") != nullptr;
    return loaded;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// An EVP context for ECB encryption without padding under the bench key; null, the run
// skipped, when OpenSSL refuses.
CipherContext ecbContext(benchmark::State& state, const EVP_CIPHER* (*cipher)(), std::size_t keyOctets) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const NOctetString key(keyOctets, 0x2B);
    if (!opensslProviders() || EVP_EncryptInit_ex(ctx.get(), cipher(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        state.SkipWithError("OpenSSL refused the cipher");
        ctx.reset();
    }
    return ctx;
}

// The same blocks through EVP in ECB without padding, one update for the whole batch.
void encryptOpenssl(benchmark::State& state, const EVP_CIPHER* (*cipher)(), std::size_t keyOctets,
                    std::size_t octets) {
    const CipherContext ctx = ecbContext(state, cipher, keyOctets);
    if (!ctx) return;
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

// OpenSSL's ECB called once per block, as the one-block runs call us.
void encryptOpensslPerCall(benchmark::State& state, const EVP_CIPHER* (*cipher)(), std::size_t keyOctets) {
    const CipherContext ctx = ecbContext(state, cipher, keyOctets);
    if (!ctx) return;
    const std::vector<NOctetString> blocks = randomBlocks(16);
    NOctetString out(16);
    for (auto _ : state) {
        for (const NOctetString& block : blocks) {
            int n = 0;
            EVP_EncryptUpdate(ctx.get(), out.data(), &n, block.data(), 16);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * batch * 16);
}

// Our algorithm object called once per block on raw memory, as OpenSSL's EVP_Cipher below.
void oneBlockQuorvel(benchmark::State& state) {
    Aes128Alg keyed;
    if (keyed.setKey(NOctetString(16, 0x2B)) != quorvel::NCipherDef::statusOk) {
        state.SkipWithError("key refused");
        return;
    }
    const std::unique_ptr<NBlockCipherAlg> alg = keyed.clone();
    NOctetString in;
    for (const NOctetString& block : randomBlocks(16)) in.insert(in.end(), block.begin(), block.end());
    NOctetString out(16);
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            alg->encryptBlocks(in.data() + 16 * i, out.data(), 1);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * batch * 16);
}

// OpenSSL's ECB context called once per block through EVP_Cipher, its call without the
// bookkeeping of partial blocks.
void oneBlockOpenssl(benchmark::State& state) {
    const CipherContext ctx = ecbContext(state, EVP_aes_128_ecb, 16);
    if (!ctx) return;
    NOctetString in;
    for (const NOctetString& block : randomBlocks(16)) in.insert(in.end(), block.begin(), block.end());
    NOctetString out(16);
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            EVP_Cipher(ctx.get(), out.data(), in.data() + 16 * i, 16);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * batch * 16);
}

// The batch of the one-block runs through our ECB mode: a begin and one one-shot call.
template <class Cipher>
void ecbBatchQuorvel(benchmark::State& state) {
    Cipher aes;
    NOctetString in;
    for (const NOctetString& block : randomBlocks(16)) in.insert(in.end(), block.begin(), block.end());
    const NBlockCipherDef::block_cipher_mode_type mode{NBlockCipherDef::cascadeSingle, NBlockCipherDef::chainingEcb};
    if (aes.setKeyBytes(NOctetString(aes.keyBitsFor(1) / 8, 0x2B)) != quorvel::NCipherDef::statusOk) {
        state.SkipWithError("key refused");
        return;
    }
    NOctetString out;
    for (auto _ : state) {
        if (aes.beginEncrypt(mode, 0, 0, {}) != quorvel::NCipherDef::statusOk ||
            aes.encrypt(in, out) != quorvel::NCipherDef::statusOk) {
            state.SkipWithError("refused");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

constexpr std::size_t mebibyte = std::size_t{1} << 20;

NOctetString randomMebibyte() {
    std::mt19937_64 rng(0x3E61);
    NOctetString data(mebibyte);
    for (std::uint8_t& octet : data) octet = static_cast<std::uint8_t>(rng());
    return data;
}

// The counter blocks of a message of n blocks, counted up from 0F 0F ... 0F as OpenSSL counts.
NOctetString counterBlocks(std::size_t n) {
    NOctetString counter(16, 0x0F);
    NOctetString blocks;
    blocks.reserve(16 * n);
    for (std::size_t i = 0; i < n; ++i) {
        blocks.insert(blocks.end(), counter.begin(), counter.end());
        for (std::size_t j = 16; j-- > 0 && ++counter[j] == 0;) {
        }
    }
    return blocks;
}

// 1 MiB through an AES block cipher: a begin and one one-shot call per iteration, as the
// desktop program runs them. CTR takes every counter block from the IV; CFB runs segments of
// the given width. The features in `without` are left out for the run.
template <class Cipher>
void modeQuorvel(benchmark::State& state, std::int32_t chaining, std::uint32_t width, unsigned without = 0) {
    const quorvel::processor::ScopedFeatures features(quorvel::processor::allowedFeatures() & ~without);
    Cipher aes;
    const NOctetString data = randomMebibyte();
    const NOctetString iv = chaining == NBlockCipherDef::chainingCtr ? counterBlocks(mebibyte / 16) : NOctetString(16, 0x0F);
    if (aes.setKeyBytes(NOctetString(aes.keyBitsFor(1) / 8, 0x2B)) != quorvel::NCipherDef::statusOk) {
        state.SkipWithError("key refused");
        return;
    }
    const NBlockCipherDef::block_cipher_mode_type mode{NBlockCipherDef::cascadeSingle, chaining};
    NOctetString out;
    for (auto _ : state) {
        const bool done = chaining == NBlockCipherDef::chainingCmac
                              ? aes.beginSign(mode, 0, 128, {}) == 0 && aes.sign(data, out) == 0
                              : aes.beginEncrypt(mode, 0, width, iv) == 0 && aes.encrypt(data, out) == 0;
        if (!done) {
            state.SkipWithError("refused");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mebibyte));
}

// The same through EVP without padding, initialised with key and IV each iteration.
void modeOpenssl(benchmark::State& state, const EVP_CIPHER* (*cipher)(), std::size_t keyOctets) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const NOctetString key(keyOctets, 0x2B);
    const NOctetString iv(16, 0x0F);
    const NOctetString data = randomMebibyte();
    NOctetString out(data.size() + 16);
    for (auto _ : state) {
        int n = 0;
        int last = 0;
        if (!opensslProviders() || EVP_EncryptInit_ex(ctx.get(), cipher(), nullptr, key.data(), iv.data()) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
            EVP_EncryptUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1 ||
            EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &last) != 1) {
            state.SkipWithError("OpenSSL refused the cipher");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mebibyte));
}

void cmacOpenssl(benchmark::State& state, const char* cbcCipher, std::size_t keyOctets) {
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "CMAC", nullptr), EVP_MAC_free);
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr,
                                                                  EVP_MAC_CTX_free);
    std::string cipherName = cbcCipher;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipherName.data(), 0),
                                 OSSL_PARAM_construct_end()};
    const NOctetString key(keyOctets, 0x2B);
    const NOctetString data = randomMebibyte();
    NOctetString tag(16);
    for (auto _ : state) {
        std::size_t n = 0;
        if (!ctx || EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1 ||
            EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1 ||
            EVP_MAC_final(ctx.get(), tag.data(), &n, tag.size()) != 1) {
            state.SkipWithError("OpenSSL refused CMAC");
            return;
        }
        benchmark::DoNotOptimize(tag.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mebibyte));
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

BENCHMARK(encryptQuorvel<Aes128>)->Name("AES128-per-call/quorvel/1024");
BENCHMARK_CAPTURE(encryptOpensslPerCall, aes128, EVP_aes_128_ecb, 16)->Name("AES128-per-call/openssl/1024");
BENCHMARK(oneBlockQuorvel)->Name("AES128-one-block/quorvel/1024");
BENCHMARK(oneBlockOpenssl)->Name("AES128-one-block/openssl/1024");
BENCHMARK(ecbBatchQuorvel<quorvel::NAes128>)->Name("AES128-ECB-batch/quorvel/1024");
BENCHMARK_CAPTURE(encryptOpenssl, aes128batch, EVP_aes_128_ecb, 16, 16)->Name("AES128-ECB-batch/openssl/1024");

void modeAes128(benchmark::State& state, std::int32_t chaining, std::uint32_t width = 0, unsigned without = 0) {
    modeQuorvel<quorvel::NAes128>(state, chaining, width, without);
}
void modeAes256(benchmark::State& state, std::int32_t chaining, std::uint32_t width = 0) {
    modeQuorvel<quorvel::NAes256>(state, chaining, width);
}
constexpr std::int32_t ecb = NBlockCipherDef::chainingEcb, cbc = NBlockCipherDef::chainingCbc,
                       cfb = NBlockCipherDef::chainingCfb, ofb = NBlockCipherDef::chainingOfb,
                       ctr = NBlockCipherDef::chainingCtr, cmac = NBlockCipherDef::chainingCmac;

BENCHMARK_CAPTURE(modeAes128, ecb, ecb)->Name("AES128-ECB/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ecb, EVP_aes_128_ecb, 16)->Name("AES128-ECB/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, cbc, cbc)->Name("AES128-CBC/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, cbc, EVP_aes_128_cbc, 16)->Name("AES128-CBC/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, cfb8, cfb, 8)->Name("AES128-CFB8/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, cfb8, EVP_aes_128_cfb8, 16)->Name("AES128-CFB8/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, cfb, cfb, 128)->Name("AES128-CFB128/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, cfb, EVP_aes_128_cfb128, 16)->Name("AES128-CFB128/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, ofb, ofb)->Name("AES128-OFB/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ofb, EVP_aes_128_ofb, 16)->Name("AES128-OFB/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, ctr, ctr)->Name("AES128-CTR/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ctr, EVP_aes_128_ctr, 16)->Name("AES128-CTR/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, ctr128, ctr, 0, quorvel::processor::featureVaes)->Name("AES128-CTR-aesni128/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ctr128, EVP_aes_128_ctr, 16)->Name("AES128-CTR-aesni128/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, ctrTables, ctr, 0, quorvel::processor::featureAll)->Name("AES128-CTR-tables/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ctrTables, EVP_aes_128_ctr, 16)->Name("AES128-CTR-tables/openssl/1048576");
BENCHMARK_CAPTURE(modeAes128, cmac, cmac)->Name("AES128-CMAC/quorvel/1048576");
BENCHMARK_CAPTURE(cmacOpenssl, aes128, "AES-128-CBC", 16)->Name("AES128-CMAC/openssl/1048576");

BENCHMARK_CAPTURE(modeAes256, ecb, ecb)->Name("AES256-ECB/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ecb, EVP_aes_256_ecb, 32)->Name("AES256-ECB/openssl/1048576");
BENCHMARK_CAPTURE(modeAes256, cbc, cbc)->Name("AES256-CBC/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, cbc, EVP_aes_256_cbc, 32)->Name("AES256-CBC/openssl/1048576");
BENCHMARK_CAPTURE(modeAes256, cfb, cfb, 128)->Name("AES256-CFB128/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, cfb, EVP_aes_256_cfb128, 32)->Name("AES256-CFB128/openssl/1048576");
BENCHMARK_CAPTURE(modeAes256, ofb, ofb)->Name("AES256-OFB/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ofb, EVP_aes_256_ofb, 32)->Name("AES256-OFB/openssl/1048576");
BENCHMARK_CAPTURE(modeAes256, ctr, ctr)->Name("AES256-CTR/quorvel/1048576");
BENCHMARK_CAPTURE(modeOpenssl, ctr, EVP_aes_256_ctr, 32)->Name("AES256-CTR/openssl/1048576");
BENCHMARK_CAPTURE(modeAes256, cmac, cmac)->Name("AES256-CMAC/quorvel/1048576");
BENCHMARK_CAPTURE(cmacOpenssl, aes256, "AES-256-CBC", 32)->Name("AES256-CMAC/openssl/1048576");

}  // namespace
