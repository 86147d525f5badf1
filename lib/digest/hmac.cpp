// HMAC: key preparation, the inner and outer hash, and truncation.

#include "digest/hmac.h"

#include <iterator>

namespace quorvel {

namespace {

// XORed into every octet of K0: innerPad for the inner hash, outerPad for the outer one.
constexpr std::uint8_t innerPad = 0x36;
constexpr std::uint8_t outerPad = 0x5c;

// Works on a copy, so k0_ stays unchanged between the inner pad at begin and the outer pad at
// final.
NOctetString xorPad(const NOctetString& k0, std::uint8_t pad) {
    NOctetString padded(k0);
    for (auto& octet : padded) octet ^= pad;
    return padded;
}

}  // namespace

// The base mask starts at zero, under which canOperate refuses begin, so the MAC operations are
// set here.
NHmac::NHmac() { setSupportedOperations(opMac | opMacStream | opReservedA | opReservedB); }

NHmac::NHmac(const NHmac& other) : NKeyedDigest(other), k0_(other.k0_), macBits_(other.macBits_) {
    setSupportedOperations(opMac | opMacStream | opReservedA | opReservedB);
}

NOctetString NHmac::doOid() const {
    static constexpr std::uint8_t prefixRsadsi[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02};
    static constexpr std::uint8_t prefixIpsec[] = {0x06, 0x08, 0x2b, 0x06, 0x01, 0x05, 0x05, 0x08, 0x01};
    auto with = [](const std::uint8_t(&prefix)[9], std::uint8_t last) {
        NOctetString oid(std::begin(prefix), std::end(prefix));
        oid.push_back(last);
        return oid;
    };
    // When the object is not ready, or the hash id has no listed identifier, the result is the
    // empty identifier 06 00.
    if (!isReady()) return {0x06, 0x00};
    switch (digestAlgorithm()) {
        case 1: return with(prefixIpsec, 0x01);   // HMAC-MD5, 1.3.6.1.5.5.8.1.1
        case 3: return with(prefixIpsec, 0x04);   // HMAC-RIPEMD-160, 1.3.6.1.5.5.8.1.4
        case 6: return with(prefixRsadsi, 0x07);  // hmacWithSHA1, 1.2.840.113549.2.7
        case 7: return with(prefixRsadsi, 0x08);  // hmacWithSHA224
        case 8: return with(prefixRsadsi, 0x09);  // hmacWithSHA256
        case 9: return with(prefixRsadsi, 0x0a);  // hmacWithSHA384
        case 10: return with(prefixRsadsi, 0x0b); // hmacWithSHA512
        default: return {0x06, 0x00};
    }
}

NOctetString NHmac::doParameters() const { return {0x05, 0x00}; }

bool NHmac::doBegin(const NOctetString& key, std::uint32_t requestedBits) {
    NDigest& h = *digest();
    const std::uint32_t digestBits = h.digestBits();
    const std::size_t blockOctets = (h.blockBits() + 7) / 8;

    // Compared in octets, so that no key length wraps around.
    NOctetString k0;
    // A key longer than a block is replaced by its digest; h is begun again below, so this hashing
    // leaves nothing in the inner computation.
    if (key.size() > blockOctets) {
        if (!h.begin() || !h.digest(key, k0)) return false;
    } else {
        k0 = key;
    }
    // With 64-octet blocks, a 20-octet key gains 44 zeros, and a 32-octet key digest gains 32.
    k0.resize(blockOctets, 0);
    k0_ = std::move(k0);

    // With a 256-bit digest, requests of 0 or 300 give 256, and 100 stays 100.
    macBits_ = requestedBits >= 1 && requestedBits <= digestBits ? requestedBits : digestBits;
    if (!h.begin()) return false;
    // The inner digest now holds K0 ^ ipad; doUpdate appends the message to it.
    return h.update(xorPad(k0_, innerPad));
}

bool NHmac::doMac(const NOctetString& message, NOctetString& out) {
    if (!doUpdate(message)) return false;
    return doFinal(out);
}

bool NHmac::doUpdate(const NOctetString& data) { return digest()->update(data); }

bool NHmac::doResult(NOctetString& out) const { return digest() != nullptr && digest()->result(out); }

bool NHmac::doFinal(NOctetString& out) {
    NDigest& h = *digest();
    NOctetString inner;
    if (!h.final(inner)) return false;
    NOctetString outer;
    if (!h.begin() || !h.update(xorPad(k0_, outerPad)) || !h.update(inner) || !h.final(outer)) return false;

    // Example: 100 bits give n = 13 and spare = 4, so the last kept octet loses its four low bits;
    // 96 bits give 12 octets and spare 0, and the full length leaves outer uncut.
    const std::size_t n = (macBits_ + 7) / 8;
    if (n < outer.size()) outer.resize(n);
    const unsigned spare = (8 - macBits_ % 8) % 8;
    if (spare != 0) outer[n - 1] = static_cast<std::uint8_t>(outer[n - 1] >> spare << spare);
    out = std::move(outer);
    return true;
}

}  // namespace quorvel
