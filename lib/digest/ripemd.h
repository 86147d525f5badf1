#pragma once
// The RIPEMD family (hash ids 2 to 5): NRipemd128 and NRipemd160, and their double-width
// forms NRipemd256 and NRipemd320, which keep the two lines apart and exchange one register
// between them after every round. Words, the length field and the saved chaining value are
// little-endian.

#include "digest/block_digest.h"

namespace quorvel {

// The frame as every RIPEMD digest uses it: 64-octet blocks, little-endian words and length.
class NRipemdBase : public NBlockDigestFrame {
protected:
    using NBlockDigestFrame::NBlockDigestFrame;
};

class NRipemd128 final : public NBlockDigest<std::uint32_t, 4, false, NRipemdBase> {
public:
    NRipemd128();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NRipemd128>(*this); }

protected:
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

class NRipemd160 final : public NBlockDigest<std::uint32_t, 5, false, NRipemdBase> {
public:
    NRipemd160();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NRipemd160>(*this); }

protected:
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

class NRipemd256 final : public NBlockDigest<std::uint32_t, 8, false, NRipemdBase> {
public:
    NRipemd256();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NRipemd256>(*this); }

protected:
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

// RIPEMD-320 has no object identifier: its oid is the empty OBJECT IDENTIFIER 06 00.
class NRipemd320 final : public NBlockDigest<std::uint32_t, 10, false, NRipemdBase> {
public:
    NRipemd320();
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NRipemd320>(*this); }

protected:
    void compress(const std::uint8_t* blocks, std::size_t count) override;
};

}  // namespace quorvel
