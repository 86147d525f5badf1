#pragma once
// NRsaPublicKey: an RSA public key (n, e) as a cipher that encrypts and verifies, with the
// public primitive and the DER RSAPublicKey export and import.

#include <cstdint>
#include <memory>

#include "cipher/cipher.h"
#include "digest/digest.h"
#include "rsa/rsa.h"

namespace quorvel {

template <std::uint32_t bits>
class NRsaPublicKey : public NCipher<NOctetString, NRsaDef::rsa_public_key_struct_type, NOctetString,
                                           NRsaDef::rsa_mode_type, NRsaDef::rsa_format_type, NRsaDef::rsa_param_type>,
                            public NRsa<bits> {
public:
    using cipher_type = NCipher<NOctetString, NRsaDef::rsa_public_key_struct_type, NOctetString, NRsaDef::rsa_mode_type,
                                NRsaDef::rsa_format_type, NRsaDef::rsa_param_type>;
    using number_type = typename NRsa<bits>::number_type;
    using rsa_mode_type = NRsaDef::rsa_mode_type;
    using rsa_format_type = NRsaDef::rsa_format_type;
    using rsa_param_type = NRsaDef::rsa_param_type;

    static constexpr operation_type supportedMask =
        NCipherDef::opEncrypt | NCipherDef::opEncryptB | NCipherDef::opVerify | NCipherDef::opVerifyStream;

    NRsaPublicKey();
    // The same key, format, mode, parameter and operation under way, a clone of the running
    // digest, and a generator of its own.
    NRsaPublicKey(const NRsaPublicKey& other);
    NRsaPublicKey& operator=(const NRsaPublicKey&) = delete;
    ~NRsaPublicKey() override = default;
    std::unique_ptr<cipher_type> clone() const override;

    // statusOk when n and e are positive. Otherwise statusBadLength, and the key is no longer
    // set (n and e keep their old values, but nothing uses them).
    status_type setKey(const number_type& modulus, const number_type& exponent);
    const number_type& modulus() const noexcept { return n; }
    const number_type& publicExponent() const noexcept { return e; }

    // RSAEP and RSAVP1: output := input^e mod n. False, with output untouched, when no key is
    // set or NRsa::modExp refuses. output may be input.
    bool publicOperation(const number_type& input, number_type& output) const;

    NOctetString doOid() const override { return rsa_detail::rsaEncryptionOid(); }
    NOctetString doParameters() const override { return rsa_detail::rsaEncryptionParameters(); }
    operation_type doCapabilitiesFor(rsa_mode_type) const override { return opEncrypt; }
    std::uint32_t doBlockBits() const override;
    // The DER RSAPublicKey of n and e, whether or not a key is set.
    NOctetString doExportKey() const override;
    // The key's bit length while a key is set and the stored mode is 0, else 0.
    std::uint32_t doKeyBits() const override;
    bool doIsKeySet() const override { return keyStruct() != NRsaDef::keyNone; }

protected:
    // Reads a DER RSAPublicKey from the start of the octets (anything after it is ignored):
    // statusOk, or statusBadEncoding for every defect, the key then unchanged. Zero, and a
    // value too large for number_type, are defects; a negative value is kept, and the
    // primitive refuses it later. The size is not compared with `bits`.
    status_type doImportKey(const NOctetString& encoded) override;

    status_type doBeginEncrypt(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusOk;
    }
    // The message encoded by the stored format (0 raw, 1 EME-PKCS1-v1_5, 2 EME-OAEP; any other
    // statusBadMode), then the public operation, written as k octets. statusBadLength for a
    // message the encoding cannot take or whose raw value exceeds the numbers' capacity;
    // statusNotReady when the primitive or a digest refuses. A raw value at or above n counts
    // as its residue.
    status_type doEncrypt(const NOctetString& input, NOctetString& output) override;
    status_type doEncryptUpdate(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doEncryptFinal(NOctetString&) override { return statusNotReady; }
    status_type doBeginDecrypt(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doDecrypt(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doDecryptUpdate(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doDecryptFinal(NOctetString&) override { return statusNotReady; }
    status_type doBeginSign(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doSign(const NOctetString&, NOctetString&) override { return statusNotReady; }
    status_type doSignUpdate(const NOctetString&) override { return statusNotReady; }
    status_type doSignFinal(NOctetString&) override { return statusNotReady; }
    status_type doBeginReservedA(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doReservedA() override { return statusNotReady; }
    status_type doBeginEncryptB(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusOk;
    }
    // The second entry of encryption: the same operation.
    status_type doEncryptB(const NOctetString& input, NOctetString& output) override { return doEncrypt(input, output); }
    status_type doBeginDecryptB(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doDecryptB(const NOctetString&, NOctetString&) override { return statusNotReady; }
    // Replaces the running digest by a new one of param's hash, begun; an unknown hash id throws
    // std::invalid_argument, and the key then holds no running digest.
    status_type doBeginVerify(rsa_mode_type mode, rsa_format_type format, rsa_param_type param,
                              const NOctetString& iv) override;
    // statusOk for a valid signature of the message, statusMismatch for an invalid one. The
    // signature counts as a number (leading zero octets change nothing); a number at or above
    // n, however long, is never valid: it answers statusMismatch where it would have matched.
    // Then by the stored format: 0 compares m with the digest as numbers, 1 compares m as k
    // octets with the EMSA-PKCS1-v1_5 block (statusBadLength when the key is too short for
    // it), 2 runs the EMSA-PSS verification on m as (keyBits + 6) / 8 octets with emBits =
    // keyBits - 1; any other format statusBadMode. statusNotReady when the primitive or the
    // running digest refuses.
    status_type doVerify(const NOctetString& signature, const NOctetString& message) override;
    // Feeds the running digest: statusOk, or statusNotReady when it refuses.
    status_type doVerifyUpdate(const NOctetString& part) override;
    // As doVerify, against the digest of everything fed since the begin.
    status_type doVerifyFinal(const NOctetString& signature) override;
    status_type doBeginReservedB(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doReservedB() override { return statusNotReady; }
    status_type doBeginEncryptC(rsa_mode_type, rsa_format_type, rsa_param_type, const NOctetString&) override {
        return statusNotReady;
    }
    status_type doEncryptC(const NOctetString&, NOctetString&) override { return statusNotReady; }

private:
    // n and e become the key: statusOk.
    status_type storeKey(const number_type& modulus, const number_type& exponent);
    // The last step of both verifications: the message representative m = s^e mod n against
    // the digest H by the stored format; a match from an s at or above n is a mismatch.
    status_type verifyDigest(const number_type& representative, bool belowModulus,
                             const NOctetString& digestValue) const;
    // m against H by the stored format alone.
    status_type compareWithDigest(const number_type& representative, const NOctetString& digestValue) const;
    // s from the signature octets, then m = s^e mod n; belowModulus tells whether the signature
    // is at most k octets and s < n (octets beyond the numbers' capacity are not, and leave m
    // that of 0).
    status_type recoverRepresentative(const NOctetString& signature, number_type& representative,
                                      bool& belowModulus) const;

    rsa_detail::running_digest_type runningDigest;  // of the verification begun last
    std::uint32_t keyBitLength = 0;          // of n; 0 without a key
    number_type n;
    number_type e;
};

extern template class NRsaPublicKey<16384>;

}  // namespace quorvel
