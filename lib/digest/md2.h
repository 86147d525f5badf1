#pragma once
// NMd2: the MD2 message digest of RFC 1319 (hash id 0). It has no length counter: its saved
// state carries the running checksum in the counter's place.

#include <array>

#include "digest/digest.h"

namespace quorvel {

class NMd2 final : public NDigest {
public:
    NMd2();
    NMd2(const NMd2& other);

    bool isAvailable() const override { return true; }
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NMd2>(*this); }

protected:
    NOctetString doOid() const override;
    NOctetString doParameters() const override;
    std::uint32_t doBlockBits() const override { return 128; }
    std::uint32_t doDigestBits() const override { return 128; }
    bool doBegin() override;
    // Any number of pending octets is taken; whole blocks among them go at the next update.
    bool doBeginFromState(const NOctetString& chainingValue, const NOctetString& checksum,
                          const NOctetString& pending) override;
    bool doDigest(const NOctetString& message, NOctetString& out) override;
    bool doUpdate(const NOctetString& data) override;
    bool doResult(NOctetString& out) const override;
    bool doExportState(NOctetString& chainingValue, NOctetString& checksum, NOctetString& pending) const override;
    bool doFinal(NOctetString& out) override;

private:
    using block_type = std::array<std::uint8_t, 16>;

    void absorb(const std::uint8_t* data, std::size_t n);
    void compress(const std::uint8_t* block);
    void pad();

    block_type checksum_{};
    block_type state_{};  // X, the first third of the RFC's buffer
    NOctetString pending_;
};

}  // namespace quorvel
