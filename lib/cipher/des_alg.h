#pragma once
// NBlockCipherAlg_Des: DES (FIPS 46-3) as a block algorithm, one 64-bit block under one 64-bit
// key; the triple cascades are built on three of them.

#include <array>
#include <cstdint>
#include <memory>

#include "cipher/block_cipher_alg.h"

namespace quorvel {

// Bit 1 of the standard is the most significant bit of octet 0. The least significant bit of
// every key octet is a parity bit: it is kept in key() but never read, so keys that differ only
// there encrypt alike. Any 8 octets are a key (no parity, weak- or semi-weak-key test).
class NBlockCipherAlg_Des final : public NBlockCipherAlg {
public:
    static constexpr std::uint32_t blockBitCount = 64;
    static constexpr std::uint32_t keyBitCount = 64;
    static constexpr std::uint32_t effectiveKeyBitCount = 56;

    NBlockCipherAlg_Des() = default;
    NBlockCipherAlg_Des(const NBlockCipherAlg_Des&) = default;
    NBlockCipherAlg_Des& operator=(const NBlockCipherAlg_Des&) = default;

    std::unique_ptr<NBlockCipherAlg> clone() const override;
    status_type decryptBlock(const NOctetString& in, NOctetString& out) const override;
    status_type encryptBlock(const NOctetString& in, NOctetString& out) const override;
    std::uint32_t blockBits() const override { return blockBitCount; }
    NOctetString key() const override { return key_; }
    std::uint32_t effectiveKeyBits() const override { return effectiveKeyBitCount; }
    std::uint32_t keyBits() const override { return keyBitCount; }
    bool isKeySet() const override { return keySet_; }
    status_type setKey(const NOctetString& key) override;

private:
    // Round key K_i (i = 1..16, the 48 bits PC-2 gives) as two words: the 6-bit groups for
    // S-boxes 1, 3, 5, 7 in the low 6 bits of each octet of the first word, those for S-boxes
    // 2, 4, 6, 8 likewise in the second, where the rounds find the expanded half block.
    using round_key_type = std::array<std::uint32_t, 32>;

    static round_key_type keySchedule(const std::uint8_t* key);
    void crypt(const NOctetString& in, NOctetString& out, bool decrypt) const;

    NOctetString key_;
    round_key_type roundKeys_{};
    bool keySet_ = false;
};

}  // namespace quorvel
