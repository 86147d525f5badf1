// NRsaPublicKey: key setting, the public primitive, the key queries and RSAPublicKey DER.

#include "rsa/rsa_public_key.h"

#include "rsa/rsa_der.h"

namespace quorvel {

template <std::uint32_t bits>
NRsaPublicKey<bits>::NRsaPublicKey() {
    setSupportedOperations(supportedMask);
}

template <std::uint32_t bits>
NRsaPublicKey<bits>::NRsaPublicKey(const NRsaPublicKey& other)
    : cipher_type(other), NRsa<bits>(other), keyBitLength(other.keyBitLength), n(other.n), e(other.e) {
    setSupportedOperations(supportedMask);
    if (other.runningDigest) runningDigest = cloneDigest(*other.runningDigest);
}

template <std::uint32_t bits>
std::unique_ptr<typename NRsaPublicKey<bits>::cipher_type> NRsaPublicKey<bits>::clone() const {
    return std::make_unique<NRsaPublicKey>(*this);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::setKey(const number_type& modulus, const number_type& exponent) {
    if (modulus.sign() != NLongNum::signPositive || exponent.sign() != NLongNum::signPositive) {
        setKeyStruct(NRsaDef::keyNone);
        keyBitLength = 0;
        return statusBadLength;
    }
    return storeKey(modulus, exponent);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::storeKey(const number_type& modulus, const number_type& exponent) {
    n = modulus;
    e = exponent;
    setKeyStruct(NRsaDef::keyModulusExponent);
    keyBitLength = n.bitLength();
    return statusOk;
}

template <std::uint32_t bits>
bool NRsaPublicKey<bits>::publicOperation(const number_type& input, number_type& output) const {
    return isReady() && NRsa<bits>::modExp(n, e, input, output);
}

template <std::uint32_t bits>
std::uint32_t NRsaPublicKey<bits>::doBlockBits() const {
    if (!isReady() || mode() != 0) return 0;
    return rsa_detail::messageBits(keyBits(), format(), param());
}

template <std::uint32_t bits>
std::uint32_t NRsaPublicKey<bits>::doKeyBits() const {
    return isReady() && mode() == 0 ? keyBitLength : 0;
}

template <std::uint32_t bits>
NOctetString NRsaPublicKey<bits>::doExportKey() const {
    NOctetString body = rsa_der::integer(n);
    rsa_der::append(body, rsa_der::integer(e));
    return rsa_der::sequence(body);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doImportKey(const NOctetString& encoded) {
    std::uint32_t position = 0;
    NOctetString body;
    if (!rsa_der::readElement(encoded, position, rsa_der::sequenceIdentifier(), body)) return statusBadEncoding;
    position = 0;
    number_type modulus;
    number_type exponent;
    for (number_type* value : {&modulus, &exponent}) {
        if (rsa_der::readInteger(body, position, *value) != statusOk || value->isZero()) return statusBadEncoding;
    }
    return storeKey(modulus, exponent);
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doBeginVerify(rsa_mode_type, rsa_format_type, rsa_param_type param,
                                                           const NOctetString&) {
    return rsa_detail::beginRunningDigest(runningDigest, param.hash());
}

// Encryption and verification need the PKCS#1 encodings, which are not in place yet; until
// then these steps refuse.
template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doEncrypt(const NOctetString&, NOctetString&) {
    return statusNotReady;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doVerify(const NOctetString&, const NOctetString&) {
    return statusNotReady;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doVerifyUpdate(const NOctetString&) {
    return statusNotReady;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsaPublicKey<bits>::doVerifyFinal(const NOctetString&) {
    return statusNotReady;
}

template class NRsaPublicKey<16384>;

}  // namespace quorvel
