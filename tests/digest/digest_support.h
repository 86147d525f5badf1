#pragma once
// What the digest tests share: octet helpers, seeded random octets, the hash ids with
// their block sizes, and OpenSSL's EVP digests as the oracle.

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/provider.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bigint/octet_string.h"
#include "bigint/processor.h"
#include "digest/digest.h"
#include "processor_paths.h"

namespace quorvel::testing {

// The feature set without the SHA extensions: SHA-1 and SHA-256 then take the vector message
// schedule with BMI2 rounds where the processor has AVX2 and BMI2 (SHA-512 takes it with all).
inline constexpr unsigned withoutShaExtensions = processor::featureAll & ~processor::featureSha;

// The body on each way the digests compute here: with every feature, without the SHA
// extensions, and with the portable code (forEachProcessorPath).
template <class Body>
void forEachDigestPath(Body&& body) {
    forEachProcessorPath(body, {withoutShaExtensions});
}

inline NOctetString fromHex(std::string_view hex) {
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        throw std::invalid_argument("bad hex digit");
    };
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
    NOctetString out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

inline std::string toHex(const NOctetString& octets) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t o : octets) {
        out += digits[o >> 4];
        out += digits[o & 15];
    }
    return out;
}

inline NOctetString text(std::string_view s, std::size_t repeat = 1) {
    NOctetString out;
    out.reserve(s.size() * repeat);
    for (std::size_t i = 0; i < repeat; ++i) out.insert(out.end(), s.begin(), s.end());
    return out;
}

inline NOctetString slice(const NOctetString& m, std::size_t from, std::size_t to) {
    return NOctetString(m.begin() + static_cast<std::ptrdiff_t>(from), m.begin() + static_cast<std::ptrdiff_t>(to));
}

inline NOctetString randomOctets(std::mt19937_64& rng, std::size_t n) {
    NOctetString out(n);
    for (auto& o : out) o = static_cast<std::uint8_t>(rng());
    return out;
}

inline const char* hashName(digest_algorithm_type id) {
    static const char* const names[] = {"MD2",  "MD5",    "RIPEMD128", "RIPEMD160", "RIPEMD256", "RIPEMD320",
                                        "SHA1", "SHA224", "SHA256",    "SHA384",    "SHA512"};
    return id >= hashFirst && id <= hashLast ? names[id] : "unknown";
}

// The one-shot digest through the public protocol.
inline NOctetString digestOf(digest_algorithm_type id, const NOctetString& message) {
    auto d = createDigest(id);
    NOctetString out;
    if (!d->begin() || !d->digest(message, out)) throw std::runtime_error("digest refused");
    return out;
}

// OpenSSL's digest for a hash id, or null where OpenSSL has none. RIPEMD-160 may live in the
// legacy provider, which is loaded once when the default provider lacks it.
inline const EVP_MD* opensslDigest(digest_algorithm_type id) {
    switch (id) {
        case hashMd5: return EVP_md5();
        case hashSha1: return EVP_sha1();
        case hashSha224: return EVP_sha224();
        case hashSha256: return EVP_sha256();
        case hashSha384: return EVP_sha384();
        case hashSha512: return EVP_sha512();
        case hashRipemd160: {
            static const EVP_MD* const ripemd160 = [] {
                EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
                // Loading one provider by hand stops the default one from loading by itself.
                if (md == nullptr && OSSL_PROVIDER_load(nullptr, "default") != nullptr &&
                    OSSL_PROVIDER_load(nullptr, "legacy") != nullptr)
                    md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
                return md;
            }();
            return ripemd160;
        }
        default: return nullptr;
    }
}

inline NOctetString opensslDigestOf(const EVP_MD* md, const NOctetString& message) {
    NOctetString out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    if (EVP_Digest(message.data(), message.size(), out.data(), &length, md, nullptr) != 1)
        throw std::runtime_error("EVP_Digest failed");
    out.resize(length);
    return out;
}

// The dotted form of a DER OBJECT IDENTIFIER as OpenSSL reads it; "" when it cannot.
inline std::string dottedOid(const NOctetString& der) {
    const unsigned char* p = der.data();
    ASN1_OBJECT* object = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(der.size()));
    if (object == nullptr) return "";
    char buffer[128];
    const int n = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    ASN1_OBJECT_free(object);
    return n > 0 && p == der.data() + der.size() ? std::string(buffer) : "";
}

// The ids that OpenSSL can check; RIPEMD-160 only when a provider has it.
inline constexpr digest_algorithm_type opensslIds[] = {hashMd5, hashRipemd160, hashSha1, hashSha224,
                                                       hashSha256, hashSha384, hashSha512};

}  // namespace quorvel::testing
