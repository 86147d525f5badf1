#pragma once
// Test support for the ciphers: hexadecimal octets, the known-answer files under
// $VANTARO_VECTORS/cipher, seeded random octets and OpenSSL's ciphers as an independent oracle.

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bigint/octet_string.h"
#include "bigint/processor.h"
#include "processor_paths.h"

namespace quorvel::testing {

// Hexadecimal digits to octets; blanks between them are skipped.
inline NOctetString hexOctets(const std::string& text) {
    NOctetString out;
    std::string digits;
    for (char ch : text) {
        if (ch != ' ') digits += ch;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// One record of a known-answer file: the fields "name = value" between blank lines; a name
// given on several lines holds their values joined by a blank. '#' starts a comment line.
using VectorRecord = std::map<std::string, std::string>;

inline std::vector<VectorRecord> readVectorFile(const std::string& name) {
    const char* root = std::getenv("VANTARO_VECTORS");
    const std::string path = std::string(root != nullptr ? root : "tests/vectors") + "/cipher/" + name;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::vector<VectorRecord> records;
    VectorRecord current;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') continue;
        const std::size_t eq = line.find(" = ");
        if (eq == std::string::npos) {
            if (!current.empty()) records.push_back(current);
            current.clear();
            continue;
        }
        std::string& value = current[line.substr(0, eq)];
        if (!value.empty()) value += ' ';
        value += line.substr(eq + 3);
    }
    if (!current.empty()) records.push_back(current);
    return records;
}

// Runs body with the instructions of the processor that the library can use, then with the
// AES instructions alone (the 128-bit kernels, where the processor has wider ones), then with
// SSSE3 alone (AES by byte shuffles), then with its portable code alone; a failure names the
// run.
template <class Body>
void forEachPath(Body&& body) {
    forEachProcessorPath(body, {processor::featureAes, processor::featureSsse3});
}

inline NOctetString randomOctets(std::mt19937_64& rng, std::size_t n) {
    NOctetString out(n);
    for (std::uint8_t& octet : out) octet = static_cast<std::uint8_t>(rng());
    return out;
}

// OpenSSL's default provider and its legacy one, which holds DES, for the life of the program;
// unloaded at exit so that the leak checker sees nothing of them.
class OpensslProviders {
public:
    OpensslProviders() : legacy_(OSSL_PROVIDER_load(nullptr, "legacy")), default_(OSSL_PROVIDER_load(nullptr, "default")) {}
    ~OpensslProviders() {
        if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
        if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    }
    OpensslProviders(const OpensslProviders&) = delete;
    OpensslProviders& operator=(const OpensslProviders&) = delete;
    bool loaded() const { return legacy_ != nullptr && default_ != nullptr; }

private:
    OSSL_PROVIDER* legacy_;
    OSSL_PROVIDER* default_;
};

// Loads the providers on first use; true when both are there.
inline bool opensslProvidersLoaded() {
    static const OpensslProviders providers;
    return providers.loaded();
}

// A cipher of OpenSSL's EVP interface without padding, with an IV where the mode takes one.
inline NOctetString opensslCrypt(const EVP_CIPHER* cipher, const NOctetString& key, const NOctetString& iv,
                                 const NOctetString& in, bool encrypt) {
    EXPECT_TRUE(opensslProvidersLoaded()) << "OpenSSL providers not loaded";
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    NOctetString out(in.size() + 32);
    int n = 0;
    int total = 0;
    const bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                                      encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
                    (total = n, EVP_CipherFinal_ex(ctx, out.data() + total, &n) == 1);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_TRUE(ok) << "OpenSSL refused the operation";
    out.resize(ok ? static_cast<std::size_t>(total + n) : 0);
    return out;
}

// ECB without padding through OpenSSL's EVP interface.
inline NOctetString opensslEcb(const EVP_CIPHER* cipher, const NOctetString& key, const NOctetString& in,
                               bool encrypt) {
    return opensslCrypt(cipher, key, {}, in, encrypt);
}

// The full CMAC of OpenSSL with the named CBC cipher.
inline NOctetString opensslCmac(const char* cipher, const NOctetString& key, const NOctetString& message) {
    EXPECT_TRUE(opensslProvidersLoaded());
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
    EVP_MAC_CTX* ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipher), 0),
        OSSL_PARAM_construct_end(),
    };
    NOctetString tag(16);
    std::size_t length = 0;
    const bool done = ctx != nullptr && EVP_MAC_init(ctx, key.data(), key.size(), params) == 1 &&
                      EVP_MAC_update(ctx, message.data(), message.size()) == 1 &&
                      EVP_MAC_final(ctx, tag.data(), &length, tag.size()) == 1;
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    EXPECT_TRUE(done) << "OpenSSL CMAC with " << cipher;
    tag.resize(done ? length : 0);
    return tag;
}

}  // namespace quorvel::testing
