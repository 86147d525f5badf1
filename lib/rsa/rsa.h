#pragma once
// NRsaDef, the constants and scheme parameters of the RSA keys, and NRsa, the base that both
// key classes share: their pseudo-random generator, the guarded modular exponentiation and the
// PKCS#1 encodings.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "bigint/long_int.h"
#include "bigint/octet_string.h"
#include "cipher/cipher.h"
#include "codec/pseudo_random.h"
#include "digest/digest.h"

namespace quorvel {

struct NRsaDef {
    using rsa_mode_type = std::uint32_t;  // 0 is the only mode
    using rsa_format_type = std::uint32_t;
    using rsa_public_key_struct_type = std::uint32_t;
    using rsa_private_key_struct_type = std::uint32_t;

    static constexpr rsa_format_type formatNone = 0;      // raw RSA
    static constexpr rsa_format_type formatPkcs1V15 = 1;  // EME- and EMSA-PKCS1-v1_5
    static constexpr rsa_format_type formatPkcs1V21 = 2;  // EME-OAEP and EMSA-PSS

    static constexpr std::uint32_t keyNone = 0;
    static constexpr std::uint32_t keyModulusExponent = 1;  // n with e (public) or d (private)
    static constexpr std::uint32_t keyCrt = 2;              // the prime triplets (private only)

    // What one operation needs besides the key: the message hash (for OAEP also the hash of the
    // label), the MGF1 hash, the OAEP label and the PSS salt length. Ids are stored unchecked;
    // the operation that creates a digest from an unknown one throws.
    class rsa_param_type {
    public:
        rsa_param_type() = default;
        explicit rsa_param_type(digest_algorithm_type hash) : hash_(hash) {}
        rsa_param_type(digest_algorithm_type hash, digest_algorithm_type mgfHash, const NOctetString& label)
            : hash_(hash), mgfHash_(mgfHash), label_(label) {}
        rsa_param_type(digest_algorithm_type hash, digest_algorithm_type mgfHash, std::uint32_t saltLength)
            : hash_(hash), mgfHash_(mgfHash), saltLength_(saltLength) {}

        digest_algorithm_type hash() const noexcept { return hash_; }
        digest_algorithm_type mgfHash() const noexcept { return mgfHash_; }
        const NOctetString& label() const noexcept { return label_; }
        std::uint32_t saltLength() const noexcept { return saltLength_; }

    private:
        digest_algorithm_type hash_ = 0;
        digest_algorithm_type mgfHash_ = 0;
        NOctetString label_;
        std::uint32_t saltLength_ = 0;
    };
};

// Defined by the tests only: hands fixed octets to the random draws of an RSA key, so that
// randomized encodings can be compared with published vectors.
class NRsaTestSeam;

template <std::uint32_t bits>
class NRsa : public NRsaDef {
public:
    // Every key number, input, output and temporary: twice the largest key, so that the product
    // of two residues of a key of up to `bits` bits fits.
    using number_type = NLongInt<2 * bits>;

    // The most primes a key may have: the key generator makes primes of at least 8 bits.
    static constexpr std::uint32_t maxPrimeCount = bits / 8;

    virtual ~NRsa() = default;

    // output := input^exponent mod modulus; an input at or above the modulus counts as its
    // residue. False, with output untouched, when the modulus or the exponent is not positive,
    // the input is negative, or the result would not be exact: an input that lost bits when it
    // was made, or a modulus so long that a product of two residues overflows number_type
    // (keys beyond `bits` bits, which imports accept). output may be input.
    static bool modExp(const number_type& modulus, const number_type& exponent, const number_type& input,
                       number_type& output);

    // count octets, each from 01 to FF, drawn from the generator: randomInRange(0, 255) + 1 per
    // octet, so 80 comes twice as often as every other value. Octets fixed through the test
    // seam come first, as they were given.
    NOctetString randomNonzeroOctets(std::uint32_t count);

    // ---- PKCS#1 encodings (RFC 8017). Each takes every length as an argument, answers an
    // NCipherDef status and writes its output only on statusOk; input and output may be the
    // same string. Blocks of the encryption schemes are k = (keyBits + 7) / 8 octets long. Hash
    // ids outside 0 to 10 throw std::invalid_argument "Algorithm not supported". The decoders
    // and verifiers read untrusted octets: every malformed input gives a status.

    // MGF1 over the digest mgfHash: the first maskLen octets of Hash(seed || counter) for the
    // 32-bit counters 0, 1, ... False, with mask unchanged, when a digest fails.
    static bool mgf1(digest_algorithm_type mgfHash, const NOctetString& seed, NOctetString& mask,
                     std::uint32_t maskLen);

    // EME-PKCS1-v1_5: EM = 00 02 PS 00 M with at least eight random non-zero octets PS;
    // statusBadLength when M is longer than k - 11 octets (nothing drawn then).
    NCipherDef::status_type encodeEmePkcs1v15(const NOctetString& message, NOctetString& encoded,
                                              std::uint32_t keyBits);
    // statusBadLength for fewer than 11 octets; statusBadEncoding unless the block is 00 02,
    // eight or more non-zero octets, 00 and the message.
    static NCipherDef::status_type decodeEmePkcs1v15(const NOctetString& encoded, NOctetString& message);

    // EME-OAEP with the label hashed by `hash`, MGF1 over mgfHash and a seed of hLen random
    // non-zero octets: statusBadLength when M is longer than k - 2 hLen - 2 octets;
    // statusNotReady when a digest fails.
    NCipherDef::status_type encodeEmeOaep(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                          const NOctetString& label, const NOctetString& message,
                                          NOctetString& encoded, std::uint32_t keyBits);
    // statusBadLength when the block is not k octets or k < 2 hLen + 2; statusNotReady when a
    // digest fails; statusBadEncoding, by one path for every cause, for a first octet other
    // than 00, another label hash, an octet other than 00 between the label hash and the 01,
    // or no 01 at all.
    static NCipherDef::status_type decodeEmeOaep(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                                 const NOctetString& label, const NOctetString& encoded,
                                                 NOctetString& message, std::uint32_t keyBits);

    // The DER DigestInfo of a digest value: SEQUENCE { SEQUENCE { the digest's OID element,
    // its parameters element }, OCTET STRING H }. statusBadLength when H is not the digest's
    // length. RIPEMD-320 carries its empty identifier element 06 00.
    static NCipherDef::status_type encodeDigestInfo(digest_algorithm_type hash, const NOctetString& digestValue,
                                                    NOctetString& digestInfo);
    // EMSA-PKCS1-v1_5: EM = 00 01 FF..FF 00 DigestInfo in emLen octets; statusBadLength when
    // emLen is below the DigestInfo's length + 11 or H has the wrong length.
    static NCipherDef::status_type encodeEmsaPkcs1v15(digest_algorithm_type hash, const NOctetString& digestValue,
                                                      NOctetString& encoded, std::uint32_t emLen);
    // statusOk when EM is exactly the encoding of H, statusMismatch otherwise; the encoder's
    // statusBadLength when no encoding can be made.
    static NCipherDef::status_type verifyEmsaPkcs1v15(digest_algorithm_type hash, const NOctetString& digestValue,
                                                      const NOctetString& encoded, std::uint32_t emLen);

    // EMSA-PSS of the digest value mHash into emLen = (emBits + 7) / 8 octets (32-bit, so
    // emBits 2^32 - 1 gives 0), with a salt of saltLength random non-zero octets and MGF1 over
    // mgfHash; the bits above emBits are cleared. statusBadLength when emLen < hLen +
    // saltLength + 2 (nothing drawn then); statusNotReady when a digest fails.
    NCipherDef::status_type encodeEmsaPss(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                          std::uint32_t saltLength, const NOctetString& digestValue,
                                          NOctetString& encoded, std::uint32_t emBits);
    // statusOk when EM (exactly emLen octets) is a PSS encoding of mHash with this salt length;
    // statusMismatch for every inconsistency; statusNotReady when a digest fails.
    static NCipherDef::status_type verifyEmsaPss(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                                 std::uint32_t saltLength, const NOctetString& digestValue,
                                                 const NOctetString& encoded, std::uint32_t emBits);

protected:
    NRsa() = default;
    // The copy seeds a generator of its own; it does not continue the source's sequence.
    NRsa(const NRsa&) : NRsaDef() {}
    NRsa& operator=(const NRsa&) = delete;

    NPseudoRandomGenerator63 generator;

private:
    friend class NRsaTestSeam;
    NOctetString fixedOctets_;  // handed out by randomNonzeroOctets before the generator's
};

namespace rsa_detail {

// The DER OBJECT IDENTIFIER of rsaEncryption and the DER NULL of its parameters.
NOctetString rsaEncryptionOid();
NOctetString rsaEncryptionParameters();

// The largest message in bits that the format fits into a key of keyBits bits: keyBits raw,
// keyBits - 88 for EME-PKCS1-v1_5, keyBits - 2 digestBits - 16 for EME-OAEP with the
// parameter's hash (an unknown hash id throws std::invalid_argument), 0 for any other format
// and for a key too short for the format's overhead.
std::uint32_t messageBits(std::uint32_t keyBits, NRsaDef::rsa_format_type format,
                          const NRsaDef::rsa_param_type& param);

// The input rule of every RSA operation: the octets as an unsigned big-endian number (an
// empty string is 0). False, with value unchanged, when the value does not fit Number exactly;
// leading zero octets cost nothing, and octets beyond the capacity are not converted at all.
template <class Number>
bool octetsToNumber(const NOctetString& octets, Number& value) {
    auto first = octets.begin();
    while (first != octets.end() && *first == 0) ++first;
    const auto significant = static_cast<std::size_t>(octets.end() - first);
    if (significant > Number::capacityBits() / 8) return false;
    // Octets whose first bit is clear read as the same non-negative number as they are; any
    // other string needs a 00 in front to keep the value positive.
    const bool firstBitSet = !octets.empty() && (octets.front() & 0x80) != 0;
    NOctetString unsignedOctets;
    if (firstBitSet) {
        unsignedOctets.assign(significant + 1, 0);
        std::copy(first, octets.end(), unsignedOctets.begin() + 1);
    }
    const Number read(firstBitSet ? unsignedOctets : octets, true);
    if (read.status() != NLongNum::statusExact) return false;
    value = read;
    return true;
}

// The digest of the message of a signature or verification under way, which the RSA key
// classes share: begun with the operation, fed by its one-shot or update calls, and copied
// with its key. Every step fails while none has been begun.
class running_digest_type {
public:
    running_digest_type() = default;
    running_digest_type(const running_digest_type& other)
        : digest_(other.digest_ ? cloneDigest(*other.digest_) : nullptr) {}
    running_digest_type& operator=(const running_digest_type&) = delete;

    // The old digest is released first, then a new one for the hash id is made and begun
    // (statusOk, or statusNotReady when it cannot begin). An unknown id throws
    // std::invalid_argument and leaves no digest.
    NCipherDef::status_type begin(digest_algorithm_type hash);
    // The digest of the whole message, from a fresh begin.
    bool digest(const NOctetString& message, NOctetString& out) {
        return digest_ && digest_->begin() && digest_->digest(message, out);
    }
    bool update(const NOctetString& part) { return digest_ && digest_->update(part); }
    bool final(NOctetString& out) { return digest_ && digest_->final(out); }

private:
    std::unique_ptr<NDigest> digest_;  // null before the first begin
};

}  // namespace rsa_detail

extern template class NRsa<16384>;

}  // namespace quorvel
