// NRsaPublicKey: key setting, the public primitive, the key queries and RSAPublicKey DER.

#include "rsa/rsa_public_key.h"

#include "rsa/rsa_der.h"

namespace quorvel {

// Declares to the cipher base which operations this key supports: encrypt, the second encrypt
// entry, verify and streamed verify.
template <std::uint32_t bits>
NRsaPublicKey<bits>::NRsaPublicKey() {
    setSupportedOperations(supportedMask);
}

template <std::uint32_t bits>
NRsaPublicKey<bits>::NRsaPublicKey(const NRsaPublicKey& other)
    : cipher_type(other),
      NRsa<bits>(other),
      runningDigest(other.runningDigest),
      keyBitLength(other.keyBitLength),
      n(other.n),
      e(other.e) {
    // The mask is set again after the bases and members are copied, so a copy supports exactly
    // what a newly constructed public key does.
    setSupportedOperations(supportedMask);
}

template <std::uint32_t bits>
std::unique_ptr<typename NRsaPublicKey<bits>::cipher_type> NRsaPublicKey<bits>::clone() const {
    // The copy constructor does the work, so the clone carries the key, the stored settings and
    // the state of the running digest.
    return std::make_unique<NRsaPublicKey>(*this);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::setKey(const number_type& modulus, const number_type& exponent) {
    // A zero or negative n or e is refused. Marking the key as none and zeroing the bit length
    // makes doIsKeySet and doKeyBits report no key, while n and e keep their old values.
    if (modulus.sign() != NLongNum::signPositive || exponent.sign() != NLongNum::signPositive) {
        setKeyStruct(NRsaDef::keyNone);
        keyBitLength = 0;
        return statusBadLength;
    }
    // Shared with doImportKey, which applies its own checks before calling it.
    return storeKey(modulus, exponent);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::storeKey(const number_type& modulus, const number_type& exponent) {
    n = modulus;
    e = exponent;
    setKeyStruct(NRsaDef::keyModulusExponent);
    // For example, n = 3233 has 12 bits, so k = (12 + 7) / 8 = 2 octets for every output and
    // signature.
    keyBitLength = n.bitLength();
    return statusOk;
}

template <std::uint32_t bits>
bool NRsaPublicKey<bits>::publicOperation(const number_type& input, number_type& output) const {
    // isReady is tested first, so modExp never runs on a key that is not set; any refusal from
    // modExp also comes back as false.
    return isReady() && NRsa<bits>::modExp(n, e, input, output);
}

template <std::uint32_t bits>
std::uint32_t NRsaPublicKey<bits>::doBlockBits() const {
    // A block size is given only while a key is set and the stored mode is 0; it is derived from
    // the key bits, format and parameter.
    if (!isReady() || mode() != 0) return 0;
    return rsa_detail::messageBits(keyBits(), format(), param());
}

template <std::uint32_t bits>
std::uint32_t NRsaPublicKey<bits>::doKeyBits() const {
    return isReady() && mode() == 0 ? keyBitLength : 0;
}

template <std::uint32_t bits>
NOctetString NRsaPublicKey<bits>::doExportKey() const {
    // RSAPublicKey is SEQUENCE { INTEGER n, INTEGER e }, written from the fields whether or not a
    // key is set.
    NOctetString body = rsa_der::integer(n);
    rsa_der::append(body, rsa_der::integer(e));
    return rsa_der::sequence(body);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doImportKey(const NOctetString& encoded) {
    std::uint32_t position = 0;
    NOctetString body;
    // Only the outer SEQUENCE is read, and position is reset because the integers are read from
    // its body rather than from the input.
    if (!rsa_der::readElement(encoded, position, rsa_der::sequenceIdentifier(), body)) return statusBadEncoding;
    position = 0;
    number_type modulus;
    number_type exponent;
    // n is read first, then e, into locals, so any failure returns before the stored key changes.
    for (number_type* value : {&modulus, &exponent}) {
        if (rsa_der::readInteger(body, position, *value) != statusOk || value->isZero()) return statusBadEncoding;
    }
    return storeKey(modulus, exponent);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doBeginVerify(rsa_mode_type, rsa_format_type, rsa_param_type param,
                                                           const NOctetString&) {
    // Only the hash in param matters here; mode, format and iv are ignored.
    return runningDigest.begin(param.hash());
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doEncrypt(const NOctetString& input, NOctetString& output) {
    const std::uint32_t keyBits = this->keyBits();
    NOctetString encoded;
    const NOctetString* block = &encoded;
    status_type status = statusOk;
    switch (format()) {
        case NRsaDef::formatNone:
            // A raw message is used as it stands, with no copy or padding.
            block = &input;
            break;
        case NRsaDef::formatPkcs1V15:
            status = this->encodeEmePkcs1v15(input, encoded, keyBits);
            break;
        case NRsaDef::formatPkcs1V21:
            status = this->encodeEmeOaep(param().hash(), param().mgfHash(), param().label(), input, encoded, keyBits);
            break;
        default:
            return statusBadMode;
    }
    if (status != statusOk) return status;
    number_type x;
    // A value too large for number_type fails here; a raw value at or above n is not refused and
    // is reduced by the exponentiation.
    if (!rsa_detail::octetsToNumber(*block, x)) return statusBadLength;
    // Works in place, which publicOperation allows.
    if (!publicOperation(x, x)) return statusNotReady;
    // Padded to k octets, so a 2048-bit key always gives 256 octets, whatever the size of the
    // result.
    output = x.toOctets((keyBits + 7) / 8, true);
    return statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::recoverRepresentative(const NOctetString& signature,
                                                                   number_type& representative,
                                                                   bool& belowModulus) const {
    number_type s;  // stays 0 for octets beyond the numbers' capacity
    // A signature is k octets (RFC 8017, 8.1.2 and 8.2.2): one that is longer is refused even
    // when its extra octets are zero; a shorter one is read as the number it spells.
    const std::size_t k = (this->keyBits() + 7) / 8;
    // With more than k octets, octetsToNumber is never called and s stays 0. The primitive still
    // runs, so the status reports only whether the key is ready, and the verdict comes later from
    // belowModulus.
    belowModulus = signature.size() <= k && rsa_detail::octetsToNumber(signature, s) && s < n;
    return publicOperation(s, representative) ? statusOk : statusNotReady;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::verifyDigest(const number_type& representative, bool belowModulus,
                                                          const NOctetString& digestValue) const {
    const status_type status = compareWithDigest(representative, digestValue);
    // RSAVP1 takes no signature at or above n (RFC 8017, 5.2.2): read as its residue, s + n
    // would verify like s, and one valid signature would give endless others.
    return status == statusOk && !belowModulus ? statusMismatch : status;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::compareWithDigest(const number_type& representative,
                                                               const NOctetString& digestValue) const {
    const std::uint32_t keyBits = this->keyBits();
    switch (format()) {
        case NRsaDef::formatNone: {
            number_type h;
            if (!rsa_detail::octetsToNumber(digestValue, h)) return statusBadLength;
            return representative == h ? statusOk : statusMismatch;
        }
        case NRsaDef::formatPkcs1V15: {
            // The EMSA-PKCS1-v1_5 check works on m written as k octets with leading zeros.
            const std::uint32_t k = (keyBits + 7) / 8;
            return NRsa<bits>::verifyEmsaPkcs1v15(param().hash(), digestValue, representative.toOctets(k, true), k);
        }
        case NRsaDef::formatPkcs1V21: {
            // For a key of 8j + 1 bits the block is one octet shorter than the key; a
            // representative that does not fit it is no PSS block (RFC 8017, 8.1.2), and must
            // not be cut to fit.
            const std::uint32_t emLen = (keyBits + 6) / 8;
            // The product is computed in 64 bits, so it cannot wrap for a very large emLen.
            if (representative.bitLength() > 8 * std::uint64_t{emLen}) return statusMismatch;
            return NRsa<bits>::verifyEmsaPss(param().hash(), param().mgfHash(), param().saltLength(), digestValue,
                                             representative.toOctets(emLen, true), keyBits - 1);
        }
        default:
            return statusBadMode;
    }
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doVerify(const NOctetString& signature, const NOctetString& message) {
    number_type m;
    bool belowModulus = false;
    // The signature is recovered before the message is digested, so a refusal by the primitive
    // returns before the digest is computed.
    const status_type status = recoverRepresentative(signature, m, belowModulus);
    if (status != statusOk) return status;
    NOctetString h;
    if (!runningDigest.digest(message, h)) return statusNotReady;
    return verifyDigest(m, belowModulus, h);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doVerifyUpdate(const NOctetString& part) {
    return runningDigest.update(part) ? statusOk : statusNotReady;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doVerifyFinal(const NOctetString& signature) {
    number_type m;
    bool belowModulus = false;
    const status_type status = recoverRepresentative(signature, m, belowModulus);
    if (status != statusOk) return status;
    NOctetString h;
    // The running digest is finished only after the primitive has succeeded.
    if (!runningDigest.final(h)) return statusNotReady;
    return verifyDigest(m, belowModulus, h);
}

// The one instantiation; the header's extern template makes other units use this one.
template class NRsaPublicKey<16384>;

}  // namespace quorvel
