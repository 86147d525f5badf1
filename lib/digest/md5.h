#pragma once
// NMd5: the MD5 message digest of RFC 1321 (hash id 1).

#include "digest/block_digest.h"

namespace quorvel {

class NMd5 final : public NBlockDigest<std::uint32_t, 4, false> {
public:
    NMd5();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NMd5>(*this); }

protected:
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

}  // namespace quorvel
