#pragma once
// NSha1: the SHA-1 message digest of FIPS 180-4 section 6.1 (hash id 6).

#include "digest/block_digest.h"

namespace quorvel {

class NSha1 final : public NBlockDigest<std::uint32_t, 5, true> {
public:
    NSha1();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NSha1>(*this); }

protected:
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

}  // namespace quorvel
