#pragma once
// The SHA-2 message digests of FIPS 180-4: NSha224, NSha256, NSha384 and NSha512 (hash ids 7
// to 10). SHA-224 and SHA-384 are SHA-256 and SHA-512 from their own initial value with the
// result cut to 28 and 48 octets; their saved state carries the whole chaining value.

#include "digest/block_digest.h"

namespace quorvel {

// The SHA-256 (32-bit words) or SHA-512 (64-bit words) block function over eight words.
template <class Word>
class NSha2Base : public NBlockDigest<Word, 8, true> {
protected:
    using NBlockDigest<Word, 8, true>::NBlockDigest;
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

extern template class NSha2Base<std::uint32_t>;
extern template class NSha2Base<std::uint64_t>;

class NSha224 final : public NSha2Base<std::uint32_t> {
public:
    NSha224();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NSha224>(*this); }
};

class NSha256 final : public NSha2Base<std::uint32_t> {
public:
    NSha256();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NSha256>(*this); }
};

class NSha384 final : public NSha2Base<std::uint64_t> {
public:
    NSha384();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NSha384>(*this); }
};

class NSha512 final : public NSha2Base<std::uint64_t> {
public:
    NSha512();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NSha512>(*this); }
};

}  // namespace quorvel
