#pragma once
// NHmac: HMAC of RFC 2104 over any digest of the factory, with the MAC cut to a chosen
// number of bits.

#include "digest/keyed_digest.h"

namespace quorvel {

class NHmac final : public NKeyedDigest {
public:
    NHmac();
    NHmac(const NHmac& other);

    bool isAvailable() const override { return true; }
    std::unique_ptr<NKeyedDigest> clone() const override { return std::make_unique<NHmac>(*this); }

protected:
    NOctetString doOid() const override;
    NOctetString doParameters() const override;
    std::uint32_t doMacBits() const override { return isReady() ? macBits_ : 0; }
    // K0 is the key padded with zeros to one block of the inner digest, or the digest of the
    // key so padded when the key is longer than a block. MAC bits: the request when it lies in
    // 1 to the digest length, else the digest length.
    bool doBegin(const NOctetString& key, std::uint32_t requestedBits) override;
    bool doMac(const NOctetString& message, NOctetString& out) override;
    bool doUpdate(const NOctetString& data) override;
    bool doResult(NOctetString& out) const override;
    // H((K0 ^ opad) || H((K0 ^ ipad) || message)), cut to the MAC bits with the bits beyond
    // them in the last octet cleared.
    bool doFinal(NOctetString& out) override;

private:
    NOctetString k0_;
    std::uint32_t macBits_ = 0;
};

}  // namespace quorvel
