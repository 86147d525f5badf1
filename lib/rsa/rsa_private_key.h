#pragma once
// NRsaPrivateKey: an RSA private key, as (n, d) or as CRT prime triplets over two or more
// primes, as a cipher that decrypts and signs, with the private primitive and the DER
// RSAPrivateKey export and import.

#include <cstdint>
#include <memory>
#include <vector>

#include "cipher/cipher.h"
#include "digest/digest.h"
#include "rsa/rsa.h"

namespace quorvel {

template <std::uint32_t bits>
class NRsaPrivateKey : public NCipher<NOctetString, NRsaDef::rsa_private_key_struct_type, NOctetString,
                                            NRsaDef::rsa_mode_type, NRsaDef::rsa_format_type, NRsaDef::rsa_param_type>,
                             public NRsa<bits> {
public:
    using cipher_type = NCipher<NOctetString, NRsaDef::rsa_private_key_struct_type, NOctetString,
                                NRsaDef::rsa_mode_type, NRsaDef::rsa_format_type, NRsaDef::rsa_param_type>;
    using number_type = typename NRsa<bits>::number_type;
    using rsa_mode_type = NRsaDef::rsa_mode_type;
    using rsa_format_type = NRsaDef::rsa_format_type;
    using rsa_param_type = NRsaDef::rsa_param_type;

    // One prime of a CRT key. A key stores triplet 0 = (q, dQ, a coefficient nothing reads),
    // triplet 1 = (p, dP, qInv = q^-1 mod p), then one (r, d mod (r - 1), t) per further prime
    // in otherPrimeInfos order, where t is the inverse, modulo r, of the product of the primes
    // stored before it.
    struct prime_triplet_type {
        number_type prime;
        number_type exponent;
        number_type coefficient;
    };

    static constexpr operation_type supportedMask = NCipherDef::opDecrypt | NCipherDef::opSign |
                                                    NCipherDef::opSignStream | NCipherDef::opDecryptB |
                                                    NCipherDef::opReserved;

    NRsaPrivateKey();
    // The same key, format, mode, parameter and operation under way, a clone of the running
    // digest, and a generator of its own.
    NRsaPrivateKey(const NRsaPrivateKey& other);
    NRsaPrivateKey& operator=(const NRsaPrivateKey&) = delete;
    ~NRsaPrivateKey() override = default;
    std::unique_ptr<cipher_type> clone() const override;

    // Stores n, d and e untested (the primitive refuses what it cannot use), removes the
    // triplets (and a private exponent kept from an import) and answers statusOk.
    status_type setKey(const number_type& modulus, const number_type& privateExponent,
                       const number_type& publicExponent);
    // statusBadEncoding, the key unchanged, for fewer than two triplets. Otherwise stores e and
    // a copy of the triplets in their order, sets d to 0 (dropping a private exponent kept
    // from an import) and n to the product of the primes (0 when e is not positive), and
    // answers statusOk. Nothing checks the triplets here (the private operation checks every
    // result).
    status_type setCrtKey(const std::vector<prime_triplet_type>& primes, const number_type& publicExponent);

    const number_type& modulus() const noexcept { return n; }
    const number_type& publicExponent() const noexcept { return e; }
    const number_type& privateExponent() const noexcept { return d; }  // 0 for a CRT key
    const std::vector<prime_triplet_type>& primes() const noexcept { return triplets; }

    // RSADP and RSASP1: output := input^d mod n, or for a CRT key Garner's recombination of
    // input^d[i] mod r[i] over the triplets in stored order. False, with output untouched,
    // when no key is set, the input is negative, n or d (plain) or a prime or exponent (CRT)
    // is not positive, or the result would not be exact (a key too long for number_type).
    // Every CRT result is checked with the public operation before it leaves: a key whose parts
    // do not fit together would otherwise give a wrong result, and one wrong CRT result gives
    // away a prime of n (gcd(output^e - input, n)). A result that does not map back to input
    // mod n is refused; a key that holds no n is checked modulo the product of its primes, and
    // one that holds no positive e with the exponent its CRT exponents imply: the number below
    // every r[i] - 1 that each d[i] inverts modulo r[i] - 1. A key without such a number (one
    // with a wrong exponent, or whose e is not below every r[i] - 1) refuses every result.
    // output may be input.
    bool privateOperation(const number_type& input, number_type& output) const;

    // Whether CRT triplets can give right results at all: every prime odd and at least 3, no
    // two primes equal and, where n is not zero, their product equal to n. Exponents and
    // coefficients are not looked at (the check of every result covers them).
    static bool consistentPrimes(const std::vector<prime_triplet_type>& primes, const number_type& modulus);

    NOctetString doOid() const override { return rsa_detail::rsaEncryptionOid(); }
    NOctetString doParameters() const override { return rsa_detail::rsaEncryptionParameters(); }
    operation_type doCapabilitiesFor(rsa_mode_type) const override { return opEncrypt; }
    std::uint32_t doBlockBits() const override;
    // The DER RSAPrivateKey of the key as it is held, whether or not a key is set. A CRT key
    // holds no private exponent: one imported with its primes from a file exports the
    // (non-zero) private exponent of that file, so that opening and saving a key keeps its
    // octets; any other, when e is positive, exports d = e^-1 mod lcm(r[i] - 1), so that other
    // software accepts the file.
    NOctetString doExportKey() const override;
    // The key's bit length in every mode; 0 without a key.
    std::uint32_t doKeyBits() const override { return keyBitLength; }
    bool doIsKeySet() const override { return keyStruct() != NRsaDef::keyNone; }

protected:
    // Reads a DER RSAPrivateKey from the start of the octets (anything after it is ignored).
    // With prime1, prime2, exponent1, exponent2 and coefficient all positive the key becomes a
    // CRT key (n and e as read, d 0, the triplets (q, dQ, 0), (p, dP, qInv) and one per
    // OtherPrimeInfo; the private exponent read is kept aside for the export only), unless its
    // primes fail consistentPrimes (statusBadEncoding);
    // otherwise, with n and d positive, a plain key; otherwise
    // statusBadEncoding. A missing or misnamed element gives statusBadEncoding; a value too
    // large for number_type, or more than maxPrimeCount primes, statusBadLength. The key is
    // changed only on statusOk. The size is not compared with `bits`.
    status_type doImportKey(const NOctetString& encoded) override;

    status_type doBeginEncrypt(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doEncrypt(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doEncryptUpdate(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doEncryptFinal(NOctetString&) override { return statusNotReady; }
    status_type doBeginDecrypt(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusOk;
    }
    // The private operation on the ciphertext as a number (leading zero octets change nothing;
    // statusBadEncoding, before the key is used, for a number at or above n, or the product of
    // the primes for a CRT key stored without n), its k octets decoded by the stored format:
    // 0 raw, 1 EME-PKCS1-v1_5, 2 EME-OAEP, any other statusBadMode.
    // statusNotReady when the primitive or a digest refuses; the decoder's status otherwise.
    status_type doDecrypt(const NOctetString& input, NOctetString& output) override;
    status_type doDecryptUpdate(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doDecryptFinal(NOctetString&) override { return statusNotReady; }
    // Replaces the running digest by a new one of param's hash, begun; an unknown hash id throws
    // std::invalid_argument, and the key then holds no running digest.
    status_type doBeginSign(rsa_mode_type mode, rsa_format_type format, rsa_param_type param,
                            const NOctetString& iv) override;
    // The message digested by the running digest and encoded by the stored format (0 the
    // digest itself, 1 EMSA-PKCS1-v1_5 in k octets, 2 EMSA-PSS with emBits = keyBits - 1; any
    // other statusBadMode; the encoder's status), then the private operation, written as k
    // octets. statusNotReady when the running digest or the primitive refuses.
    status_type doSign(const NOctetString& message, NOctetString& signature) override;
    // Feeds the running digest: statusOk, or statusNotReady when it refuses.
    status_type doSignUpdate(const NOctetString& part) override;
    // As doSign, for the digest of everything fed since the begin.
    status_type doSignFinal(NOctetString& signature) override;
    status_type doBeginReservedA(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doReservedA() override { return statusNotReady; }
    status_type doBeginEncryptB(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doEncryptB(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doBeginDecryptB(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusOk;
    }
    // The second entry of decryption: the same operation.
    status_type doDecryptB(const NOctetString& input, NOctetString& output) override { return doDecrypt(input, output); }
    status_type doBeginVerify(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doVerify(const NOctetString&, const NOctetString&) override { return statusNotReady; }
    status_type doVerifyUpdate(const NOctetString&) override { return statusNotReady; }
    status_type doVerifyFinal(const NOctetString&) override { return statusNotReady; }
    status_type doBeginReservedB(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doReservedB() override { return statusNotReady; }
    status_type doBeginEncryptC(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doEncryptC(const NOctetString&, NOctetString&) override { return statusNotReady; }

private:
    friend class NRsaTestSeam;  // runs crtOperation on numbers that are no key

    bool crtOperation(const number_type& input, number_type& output) const;
    // The last step of both signings: the digest H encoded by the stored format, then the
    // private operation, written as k octets.
    status_type signDigest(const NOctetString& digestValue, NOctetString& signature);
    // The private exponent that the export writes.
    number_type exportedPrivateExponent() const;

    rsa_detail::running_digest_type runningDigest;  // of the signature begun last
    std::uint32_t keyBitLength = 0;          // of n, or of the product of the primes; 0 without a key
    number_type n;
    number_type e;
    number_type d;
    std::vector<prime_triplet_type> triplets;  // empty unless set in CRT form
    // The private exponent of the file a CRT key was imported from, written back by the
    // export; 0 when the key was set in any other way.
    number_type importedPrivateExponent;
};

extern template class NRsaPrivateKey<16384>;

}  // namespace quorvel
