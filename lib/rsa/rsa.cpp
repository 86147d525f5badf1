// NRsa: the guarded modular exponentiation, the random octets and the PKCS#1 encodings
// (EME-PKCS1-v1_5, EME-OAEP, EMSA-PKCS1-v1_5, EMSA-PSS and MGF1) of the RSA keys.

#include "rsa/rsa.h"

#include <algorithm>

#include "codec/asn1.h"

namespace quorvel {

template <std::uint32_t bits>
bool NRsa<bits>::modExp(const number_type& modulus, const number_type& exponent, const number_type& input,
                        number_type& output) {
    // The checks run before any arithmetic, so a rejected call returns false with output
    // untouched; an input that lost bits when it was made would give the residue of some other
    // number.
    if (modulus.sign() != NLongNum::signPositive || exponent.sign() != NLongNum::signPositive) return false;
    if (input.sign() == NLongNum::signNegative || input.status() != NLongNum::statusExact) return false;
    number_type result;
    // The power goes into a local first, so output stays unchanged when the result is not exact,
    // and output may be the same object as input.
    number_type::powMod(result, input, exponent, modulus);
    if (result.status() != NLongNum::statusExact) return false;
    output = result;
    return true;
}

template <std::uint32_t bits>
NOctetString NRsa<bits>::randomNonzeroOctets(std::uint32_t count) {
    // Octets fixed through the test seam are handed out first and erased as they are used, so each
    // one is given once; only the rest comes from the generator.
    const std::size_t fixed = std::min<std::size_t>(count, fixedOctets_.size());
    NOctetString out(fixedOctets_.begin(), fixedOctets_.begin() + static_cast<std::ptrdiff_t>(fixed));
    fixedOctets_.erase(fixedOctets_.begin(), fixedOctets_.begin() + static_cast<std::ptrdiff_t>(fixed));
    out.reserve(count);
    while (out.size() < count) {
        out.push_back(static_cast<std::uint8_t>(randomInRange<std::uint32_t>(generator, 0, 255) + 1));
    }
    return out;
}

namespace {

using status_type = NCipherDef::status_type;

// Octet lengths of a key of keyBits bits, and sums of lengths, in 64 bits: no sum wraps.
std::uint64_t octetsOfBits(std::uint32_t keyBits) { return (std::uint64_t{keyBits} + 7) / 8; }

// A new digest of the hash id and its length hLen in octets.
struct HashOf {
    explicit HashOf(digest_algorithm_type id) : digest(createDigest(id)), length((digest->digestBits() + 7) / 8) {}
    std::unique_ptr<NDigest> digest;
    std::uint32_t length;
};

// The one-shot digest of data; false when the digest refuses.
bool digestOf(NDigest& digest, const NOctetString& data, NOctetString& out) {
    // begin() runs before every digest, so one digest object can be reused across calls, as mgf1's
    // loop does with its single digest.
    return digest.begin() && digest.digest(data, out);
}

// 1 when the octet is 00, else 0, without a branch on its value.
std::uint32_t octetIsZero(std::uint8_t octet) { return (std::uint32_t{octet} - 1) >> 31; }

// Octets of `from` starting at `offset`, `count` of them. REQUIRES: offset + count <= size.
NOctetString slice(const NOctetString& from, std::size_t offset, std::size_t count) {
    const auto start = from.begin() + static_cast<std::ptrdiff_t>(offset);
    return NOctetString(start, start + static_cast<std::ptrdiff_t>(count));
}

// The mask of the bits of an emLen-octet PSS block's first octet that lie at or below emBits:
// 8 emLen - emBits bits on the left are cleared.
std::uint8_t pssTopMask(std::uint32_t emBits) {
    // For emBits 2047 the kept count is 7 and the mask is 7F, clearing the one top bit; for emBits
    // 2048 the whole first octet is kept and the mask is FF.
    const std::uint32_t kept = emBits % 8;
    return kept == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF >> (8 - kept));
}

// M' = 00 x 8 || mHash || salt, digested: the value H of a PSS block.
bool pssHash(NDigest& digest, const NOctetString& mHash, const NOctetString& salt, NOctetString& out) {
    NOctetString prefixed(8 + mHash.size() + salt.size(), 0);
    // The inner copy puts mHash after the eight zero octets and returns the position just past it,
    // where the outer copy places the salt.
    std::copy(salt.begin(), salt.end(), std::copy(mHash.begin(), mHash.end(), prefixed.begin() + 8));
    return digestOf(digest, prefixed, out);
}

}  // namespace

template <std::uint32_t bits>
bool NRsa<bits>::mgf1(digest_algorithm_type mgfHash, const NOctetString& seed, NOctetString& mask,
                      std::uint32_t maskLen) {
    const std::unique_ptr<NDigest> digest = createDigest(mgfHash);
    NOctetString out;
    out.reserve(maskLen);
    NOctetString input(seed);
    input.resize(seed.size() + 4);
    NOctetString block;
    // Each round appends one digest block, the last one cut to fit: maskLen 100 with a 32-octet
    // digest uses counters 0 to 3 and takes 32 + 32 + 32 + 4 octets.
    for (std::uint32_t counter = 0; out.size() < maskLen; ++counter) {
        // The counter is written big-endian after the seed: i = 0 takes bits 31 to 24, so counter
        // 1 gives 00 00 00 01.
        for (int i = 0; i < 4; ++i) input[seed.size() + i] = static_cast<std::uint8_t>(counter >> (24 - 8 * i));
        // An empty block would add nothing and the loop would never end, so it counts as a
        // failure.
        if (!digestOf(*digest, input, block) || block.empty()) return false;
        const std::size_t take = std::min<std::size_t>(block.size(), maskLen - out.size());
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
    }
    mask = std::move(out);
    return true;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::encodeEmePkcs1v15(const NOctetString& message, NOctetString& encoded,
                                                      std::uint32_t keyBits) {
    const std::uint64_t k = octetsOfBits(keyBits);
    // The check runs before any draw, so the generator is untouched on failure; k - 11 octets is
    // the longest M that still leaves eight padding octets.
    if (message.size() + 11 > k) return NCipherDef::statusBadLength;
    NOctetString block{0x00, 0x02};
    // PS fills the block to k octets: k = 128 with a 20-octet message gives 105 padding octets,
    // and 2 + 105 + 1 + 20 = 128.
    const NOctetString padding = randomNonzeroOctets(static_cast<std::uint32_t>(k - message.size() - 3));
    block.insert(block.end(), padding.begin(), padding.end());
    block.push_back(0x00);
    block.insert(block.end(), message.begin(), message.end());
    encoded = std::move(block);
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::decodeEmePkcs1v15(const NOctetString& encoded, NOctetString& message) {
    if (encoded.size() < 11) return NCipherDef::statusBadLength;
    if (encoded[0] != 0x00 || encoded[1] != 0x02) return NCipherDef::statusBadEncoding;
    // The search starts after the two type octets and takes the first 00, so the octets before it
    // contain no zero by construction.
    const auto separator = std::find(encoded.begin() + 2, encoded.end(), 0x00);
    // The first zero after the block type ends the padding, which needs eight octets.
    if (separator == encoded.end() || separator - encoded.begin() < 10) return NCipherDef::statusBadEncoding;
    message.assign(separator + 1, encoded.end());
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::encodeEmeOaep(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                                  const NOctetString& label, const NOctetString& message,
                                                  NOctetString& encoded, std::uint32_t keyBits) {
    const std::uint64_t k = octetsOfBits(keyBits);
    const HashOf digest(hash);
    const std::uint32_t hLen = digest.length;
    // hLen is widened to 64 bits so that 2 hLen + 2 cannot wrap before it meets k.
    if (message.size() + 2 * std::uint64_t{hLen} + 2 > k) return NCipherDef::statusBadLength;
    const auto dbLen = static_cast<std::uint32_t>(k - hLen - 1);

    // DB = lHash || 00 .. 00 || 01 || M
    NOctetString block;
    if (!digestOf(*digest.digest, label, block)) return NCipherDef::statusNotReady;
    // block holds lHash; zero-padding to dbLen - mLen - 1 leaves room for 01 and M: k = 256, hLen
    // 32 and a 50-octet M give dbLen 223, zeros up to 172, then 1 + 50 octets.
    block.resize(dbLen - message.size() - 1, 0x00);
    block.push_back(0x01);
    block.insert(block.end(), message.begin(), message.end());

    NOctetString seed = randomNonzeroOctets(hLen);
    NOctetString mask;
    // The order matters: DB is masked with MGF1(seed) first, then the seed is masked with MGF1 of
    // the already masked DB, which is what the decoder can recompute from the received block.
    if (!mgf1(mgfHash, seed, mask, dbLen)) return NCipherDef::statusNotReady;
    xorOctets(block.data(), mask.data(), mask.size());
    if (!mgf1(mgfHash, block, mask, hLen)) return NCipherDef::statusNotReady;
    xorOctets(seed.data(), mask.data(), mask.size());

    NOctetString out{0x00};
    out.insert(out.end(), seed.begin(), seed.end());
    out.insert(out.end(), block.begin(), block.end());
    encoded = std::move(out);
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::decodeEmeOaep(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                                  const NOctetString& label, const NOctetString& encoded,
                                                  NOctetString& message, std::uint32_t keyBits) {
    const std::uint64_t k = octetsOfBits(keyBits);
    const HashOf digest(hash);
    const std::uint32_t hLen = digest.length;
    // This check comes before slicing: it keeps both slices inside the block and leaves dbLen at
    // least hLen + 1, so the label hash fits in DB.
    if (encoded.size() != k || k < 2 * std::uint64_t{hLen} + 2) return NCipherDef::statusBadLength;
    const std::size_t dbLen = encoded.size() - hLen - 1;

    NOctetString seed = slice(encoded, 1, hLen);
    NOctetString block = slice(encoded, 1 + hLen, dbLen);
    NOctetString mask;
    // Unmasking reverses the encoder: the seed first, from MGF1 of the masked DB as received, then
    // DB from MGF1 of the recovered seed.
    if (!mgf1(mgfHash, block, mask, hLen)) return NCipherDef::statusNotReady;
    xorOctets(seed.data(), mask.data(), mask.size());
    if (!mgf1(mgfHash, seed, mask, static_cast<std::uint32_t>(dbLen))) return NCipherDef::statusNotReady;
    xorOctets(block.data(), mask.data(), mask.size());
    NOctetString labelHash;
    if (!digestOf(*digest.digest, label, labelHash)) return NCipherDef::statusNotReady;

    // EM = 00 || maskedSeed || maskedDB with DB = lHash || 00 .. 00 || 01 || M. Every octet is
    // looked at whatever the earlier ones held, and every fault folds into one flag: a wrong
    // first octet, label hash, padding octet or a missing 01 all give the same answer by the
    // same path, so none of them can be told from the others.
    std::uint32_t bad = encoded[0];
    for (std::uint32_t i = 0; i < hLen; ++i) bad |= block[i] ^ labelHash[i];
    std::size_t separator = 0;
    std::uint32_t before = 1;  // 1 while the 01 is still to come
    // before stays 1 until the first 01, so here is 1 at that octet only, and its index alone
    // enters separator through the all-ones mask 0 - 1. With hLen 32, 00 at indexes 32 to 40 and
    // 01 at 41, separator becomes 41 and the message starts at 42.
    for (std::size_t i = hLen; i < dbLen; ++i) {
        const std::uint32_t isOne = octetIsZero(block[i] ^ 0x01);
        const std::uint32_t here = before & isOne;
        separator |= i & (std::size_t{0} - here);
        bad |= before & ~isOne & (1u - octetIsZero(block[i]));  // PS octets other than 00
        before &= ~isOne & 1u;
    }
    // A before still at 1 means no 01 was found, which marks the block bad.
    bad |= before;
    if (bad != 0) return NCipherDef::statusBadEncoding;
    message.assign(block.begin() + static_cast<std::ptrdiff_t>(separator) + 1, block.end());
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::encodeDigestInfo(digest_algorithm_type hash, const NOctetString& digestValue,
                                                     NOctetString& digestInfo) {
    const std::unique_ptr<NDigest> digest = createDigest(hash);
    // The digest object supplies the size, identifier and parameters; H must be exactly digestBits
    // / 8 octets.
    if (digest->digestBits() / 8 != digestValue.size()) return NCipherDef::statusBadLength;
    NOctetString algorithm = digest->oid();
    const NOctetString parameters = digest->parameters();
    algorithm.insert(algorithm.end(), parameters.begin(), parameters.end());
    NOctetString body = encodeAsn1Element(0x30, algorithm);
    const NOctetString octetString = encodeAsn1Element(0x04, digestValue);
    body.insert(body.end(), octetString.begin(), octetString.end());
    digestInfo = encodeAsn1Element(0x30, body);
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::encodeEmsaPkcs1v15(digest_algorithm_type hash, const NOctetString& digestValue,
                                                       NOctetString& encoded, std::uint32_t emLen) {
    NOctetString digestInfo;
    const status_type status = encodeDigestInfo(hash, digestValue, digestInfo);
    if (status != NCipherDef::statusOk) return status;
    // emLen must hold 00 01, eight FF octets and 00 around T, so at least T + 11 octets.
    if (emLen < digestInfo.size() + 11) return NCipherDef::statusBadLength;
    NOctetString block{0x00, 0x01};
    // Filling with FF up to emLen - T - 1 leaves room for 00 and T: emLen 256 with a 51-octet T
    // gives 202 FF octets, and 2 + 202 + 1 + 51 = 256.
    block.resize(emLen - digestInfo.size() - 1, 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), digestInfo.begin(), digestInfo.end());
    encoded = std::move(block);
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::verifyEmsaPkcs1v15(digest_algorithm_type hash, const NOctetString& digestValue,
                                                       const NOctetString& encoded, std::uint32_t emLen) {
    // Encoding again and comparing whole blocks leaves no field of the untrusted block to parse.
    NOctetString expected;
    const status_type status = encodeEmsaPkcs1v15(hash, digestValue, expected, emLen);
    if (status != NCipherDef::statusOk) return status;
    return constantTimeEqual(expected, encoded) ? NCipherDef::statusOk : NCipherDef::statusMismatch;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::encodeEmsaPss(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                                  std::uint32_t saltLength, const NOctetString& digestValue,
                                                  NOctetString& encoded, std::uint32_t emBits) {
    const HashOf digest(hash);
    const std::uint32_t hLen = digest.length;
    const std::uint32_t emLen = static_cast<std::uint32_t>(emBits + 7) / 8;
    // The length is checked before the salt is drawn, so the generator is untouched on failure;
    // the 64-bit sum keeps a large saltLength from wrapping.
    if (emLen < std::uint64_t{hLen} + saltLength + 2) return NCipherDef::statusBadLength;
    const NOctetString salt = randomNonzeroOctets(saltLength);
    NOctetString h;
    if (!pssHash(*digest.digest, digestValue, salt, h)) return NCipherDef::statusNotReady;

    // DB = 00 .. 00 || 01 || salt, masked with MGF1(H).
    const std::uint32_t dbLen = emLen - hLen - 1;
    // DB is dbLen octets: emBits 2047, hLen 32 and a 32-octet salt give emLen 256, dbLen 223, then
    // 190 zeros, the 01 and the salt.
    NOctetString block(dbLen - saltLength - 1, 0x00);
    block.push_back(0x01);
    block.insert(block.end(), salt.begin(), salt.end());
    NOctetString mask;
    if (!mgf1(mgfHash, h, mask, dbLen)) return NCipherDef::statusNotReady;
    xorOctets(block.data(), mask.data(), mask.size());
    // Clearing after masking keeps the block's value below 2^emBits; for emBits 2047 the mask is
    // 7F.
    block[0] &= pssTopMask(emBits);
    block.insert(block.end(), h.begin(), h.end());
    block.push_back(0xBC);
    encoded = std::move(block);
    return NCipherDef::statusOk;
}

template <std::uint32_t bits>
NCipherDef::status_type NRsa<bits>::verifyEmsaPss(digest_algorithm_type hash, digest_algorithm_type mgfHash,
                                                  std::uint32_t saltLength, const NOctetString& digestValue,
                                                  const NOctetString& encoded, std::uint32_t emBits) {
    const std::uint32_t emLen = static_cast<std::uint32_t>(emBits + 7) / 8;
    const HashOf digest(hash);
    const std::uint32_t hLen = digest.length;
    // This check comes first: it makes dbLen at least saltLength + 1, which keeps both slices and
    // the position of the 01 inside the block.
    if (encoded.size() != emLen || emLen < std::uint64_t{hLen} + saltLength + 2) return NCipherDef::statusMismatch;
    if (encoded.back() != 0xBC) return NCipherDef::statusMismatch;
    const std::uint32_t dbLen = emLen - hLen - 1;
    const std::uint8_t top = pssTopMask(emBits);
    if ((encoded[0] & ~top) != 0) return NCipherDef::statusMismatch;

    NOctetString block = slice(encoded, 0, dbLen);
    const NOctetString h = slice(encoded, dbLen, hLen);
    NOctetString mask;
    if (!mgf1(mgfHash, h, mask, dbLen)) return NCipherDef::statusNotReady;
    xorOctets(block.data(), mask.data(), mask.size());
    // The unmasked first octet gets the same clearing the encoder applied, so bits it masked away
    // do not count as padding.
    block[0] &= top;

    // DB = 00 .. 00 || 01 || salt
    const std::uint32_t one = dbLen - saltLength - 1;
    // The 01 belongs at dbLen - saltLength - 1: with dbLen 223 and a 32-octet salt, octets 0 to
    // 189 must be 00 and octet 190 must be 01.
    const auto oneAt = block.begin() + one;
    if (std::any_of(block.begin(), oneAt, [](std::uint8_t octet) { return octet != 0; }) || *oneAt != 0x01) {
        return NCipherDef::statusMismatch;
    }
    NOctetString expected;
    // The salt is the saltLength octets after the 01; H is recomputed from mHash and that salt and
    // compared with the received H.
    if (!pssHash(*digest.digest, digestValue, NOctetString(oneAt + 1, block.end()), expected)) {
        return NCipherDef::statusNotReady;
    }
    return constantTimeEqual(expected, h) ? NCipherDef::statusOk : NCipherDef::statusMismatch;
}

template class NRsa<16384>;

namespace rsa_detail {

NOctetString rsaEncryptionOid() { return {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01}; }

NOctetString rsaEncryptionParameters() { return {0x05, 0x00}; }

std::uint32_t messageBits(std::uint32_t keyBits, NRsaDef::rsa_format_type format,
                          const NRsaDef::rsa_param_type& param) {
    // With keyBits 2048 and a 256-bit OAEP hash the result is 2048 - 528 = 1520 bits, the same 190
    // octets as the encoder's k - 2 hLen - 2 limit.
    switch (format) {
        case NRsaDef::formatNone:
            return keyBits;
        case NRsaDef::formatPkcs1V15:
            return positiveDifference(keyBits, 88);  // 00 02, eight padding octets at least, 00
        case NRsaDef::formatPkcs1V21:
            return positiveDifference(keyBits, 2 * digestBitsOf(param.hash()) + 16);  // 00, seed, label hash, 01
        default:
            return 0;
    }
}

NCipherDef::status_type running_digest_type::begin(digest_algorithm_type hash) {
    // The old digest is released before createDigest, so a throw for an unknown id leaves digest_
    // null and every later step fails instead of using the old digest.
    digest_.reset();
    digest_ = createDigest(hash);
    return digest_->begin() ? NCipherDef::statusOk : NCipherDef::statusNotReady;
}

}  // namespace rsa_detail

}  // namespace quorvel
