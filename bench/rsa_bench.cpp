// RSA with keys of 2048 to 16384 bits beside OpenSSL, on the same key pair: CRT signing
// (EMSA-PKCS1-v1_5 with SHA-256), CRT decryption (EME-PKCS1-v1_5) and verification. CRT
// signing also with the key set without its public exponent, as the RSA page sets it when the
// exponent field is empty.

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instruction_runs.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

namespace {

using quorvel::NCipherDef;
using quorvel::NOctetString;
using quorvel::NRsaDef;
using PublicKey = quorvel::NRsaPublicKey<16384>;
using PrivateKey = quorvel::NRsaPrivateKey<16384>;
using Number = PrivateKey::number_type;

// Without the vector and multiply-add instructions on either side first: OpenSSL's AVX2,
// BMI2, AVX-512 F, ADX and IFMA bits of its second capability word (instruction_runs.h); then
// with IFMA masked on both sides and the rest as the processor has it, as on processors with
// AVX2, BMI2 and ADX but no IFMA.
const vantaro::bench::PartialRun withoutIfma{":~0x200000",
                                             quorvel::processor::featureAll & ~quorvel::processor::featureAvx512Ifma};
const bool labelled = vantaro::bench::runWithoutInstructionsFirst(":~0x290120", "vector and multiply-add instructions",
                                                                   quorvel::processor::featureAvx512Ifma, &withoutIfma);

const NOctetString message(100, 0x5A);

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// One OpenSSL key pair per size, made once, and the same key in our two classes, the private
// one also without its public exponent.
struct KeyPair {
    Pkey openssl;
    PublicKey pub;
    PrivateKey priv;
    PrivateKey privWithoutE;
};

Number keyNumber(const EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    NOctetString octets(static_cast<std::size_t>(BN_num_bytes(bn)) + 1, 0);  // a 00 in front: unsigned
    BN_bn2bin(bn, octets.data() + 1);
    BN_free(bn);
    return Number(octets, true);
}

// OpenSSL's key of `bits` bits: the one kept in the temporary folder by an earlier run
// (the runs without the instructions and this one share it), else a new one, which is kept.
EVP_PKEY* cachedOrNewKey(int bits) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path(error) / ("vantaro_bench_rsa_" + std::to_string(bits) + ".pem");
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        if (key != nullptr && EVP_PKEY_get_bits(key) == bits) return key;
        EVP_PKEY_free(key);
    }
    EVP_PKEY* key = nullptr;
    const PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits);
    EVP_PKEY_keygen(ctx.get(), &key);
    const std::filesystem::path partial = path.string() + "." + std::to_string(getpid());
    if (FILE* out = std::fopen(partial.c_str(), "wb")) {
        const bool written = PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (std::fclose(out) == 0 && written) {
            std::filesystem::rename(partial, path, error);
        } else {
            std::filesystem::remove(partial, error);
        }
    }
    return key;
}

KeyPair& keyPair(int bits) {
    static std::map<int, std::unique_ptr<KeyPair>> pairs;
    std::unique_ptr<KeyPair>& pair = pairs[bits];
    if (pair) return *pair;
    pair = std::make_unique<KeyPair>();
    pair->openssl.reset(cachedOrNewKey(bits));
    EVP_PKEY* key = pair->openssl.get();
    const Number e = keyNumber(key, OSSL_PKEY_PARAM_RSA_E);
    pair->pub.setKey(keyNumber(key, OSSL_PKEY_PARAM_RSA_N), e);
    // Stored order: (q, dQ, unused), (p, dP, qInv).
    const std::vector<PrivateKey::prime_triplet_type> triplets = {
        {keyNumber(key, OSSL_PKEY_PARAM_RSA_FACTOR2), keyNumber(key, OSSL_PKEY_PARAM_RSA_EXPONENT2), 0},
        {keyNumber(key, OSSL_PKEY_PARAM_RSA_FACTOR1), keyNumber(key, OSSL_PKEY_PARAM_RSA_EXPONENT1),
         keyNumber(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1)}};
    pair->priv.setCrtKey(triplets, e);
    pair->privWithoutE.setCrtKey(triplets, Number());
    return *pair;
}

NOctetString opensslSignature(EVP_PKEY* key) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t length = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(ctx, nullptr, &length, message.data(), message.size());
    NOctetString signature(length);
    EVP_DigestSign(ctx, signature.data(), &length, message.data(), message.size());
    EVP_MD_CTX_free(ctx);
    return signature;
}

NOctetString opensslCiphertext(EVP_PKEY* key) {
    const PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    std::size_t length = 0;
    EVP_PKEY_encrypt_init(ctx.get());
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
    EVP_PKEY_encrypt(ctx.get(), nullptr, &length, message.data(), 32);
    NOctetString ciphertext(length);
    EVP_PKEY_encrypt(ctx.get(), ciphertext.data(), &length, message.data(), 32);
    return ciphertext;
}

void sign(PrivateKey& key, benchmark::State& state) {
    NOctetString signature;
    for (auto _ : state) {
        key.beginSign(0, NRsaDef::formatPkcs1V15, NRsaDef::rsa_param_type(quorvel::hashSha256), {});
        if (key.sign(message, signature) != NCipherDef::statusOk) state.SkipWithError("signing failed");
        benchmark::DoNotOptimize(signature.data());
    }
}

void signQuorvel(benchmark::State& state) { sign(keyPair(static_cast<int>(state.range(0))).priv, state); }

void signWithoutExponentQuorvel(benchmark::State& state) {
    sign(keyPair(static_cast<int>(state.range(0))).privWithoutE, state);
}

void signOpenssl(benchmark::State& state) {
    EVP_PKEY* key = keyPair(static_cast<int>(state.range(0))).openssl.get();
    for (auto _ : state) benchmark::DoNotOptimize(opensslSignature(key));
}

void decryptQuorvel(benchmark::State& state) {
    KeyPair& pair = keyPair(static_cast<int>(state.range(0)));
    const NOctetString ciphertext = opensslCiphertext(pair.openssl.get());
    NOctetString plaintext;
    for (auto _ : state) {
        pair.priv.beginDecrypt(0, NRsaDef::formatPkcs1V15, {}, {});
        if (pair.priv.decrypt(ciphertext, plaintext) != NCipherDef::statusOk) state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(plaintext.data());
    }
}

void decryptOpenssl(benchmark::State& state) {
    EVP_PKEY* key = keyPair(static_cast<int>(state.range(0))).openssl.get();
    const NOctetString ciphertext = opensslCiphertext(key);
    NOctetString plaintext(ciphertext.size());
    for (auto _ : state) {
        const PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
        std::size_t length = plaintext.size();
        EVP_PKEY_decrypt_init(ctx.get());
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
        if (EVP_PKEY_decrypt(ctx.get(), plaintext.data(), &length, ciphertext.data(), ciphertext.size()) != 1) {
            state.SkipWithError("decryption failed");
        }
    }
}

void verifyQuorvel(benchmark::State& state) {
    KeyPair& pair = keyPair(static_cast<int>(state.range(0)));
    const NOctetString signature = opensslSignature(pair.openssl.get());
    for (auto _ : state) {
        pair.pub.beginVerify(0, NRsaDef::formatPkcs1V15, NRsaDef::rsa_param_type(quorvel::hashSha256), {});
        if (pair.pub.verify(signature, message) != NCipherDef::statusOk) state.SkipWithError("verification failed");
    }
}

void verifyOpenssl(benchmark::State& state) {
    EVP_PKEY* key = keyPair(static_cast<int>(state.range(0))).openssl.get();
    const NOctetString signature = opensslSignature(key);
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        if (EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) != 1) {
            state.SkipWithError("verification failed");
        }
        EVP_MD_CTX_free(ctx);
    }
}

// Each size's key pair is made once in each run (an 8192-bit one takes OpenSSL seconds, a
// 16384-bit one minutes) and serves all of that run's benchmarks.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(signQuorvel)->Name("RsaSignCrt/quorvel")->Apply(sizes);
BENCHMARK(signOpenssl)->Name("RsaSignCrt/openssl")->Apply(sizes);
BENCHMARK(signWithoutExponentQuorvel)->Name("RsaSignCrtWithoutE/quorvel")->Apply(sizes);
BENCHMARK(decryptQuorvel)->Name("RsaDecryptCrt/quorvel")->Apply(sizes);
BENCHMARK(decryptOpenssl)->Name("RsaDecryptCrt/openssl")->Apply(sizes);
BENCHMARK(verifyQuorvel)->Name("RsaVerify/quorvel")->Apply(sizes);
BENCHMARK(verifyOpenssl)->Name("RsaVerify/openssl")->Apply(sizes);
