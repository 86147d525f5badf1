#pragma once
// NBlockCipherAlg_Rijndael<Nk,Nb,Nr>: AES (FIPS 197) as a block algorithm; <4,4,10> is AES-128,
// <6,4,12> AES-192 and <8,4,14> AES-256.
//
// Each operation checks the processor's features in use when it runs: with the processor's AES
// instructions, or else with SSSE3's byte shuffles (rijndael_vperm.h), it takes the same time
// whatever the key and data; the portable code, for processors with neither, looks up tables at
// addresses that depend on them, so its timing can reveal the key to a program sharing the
// processor's caches.

#include <array>
#include <cstdint>
#include <memory>

#include "cipher/block_cipher_alg.h"

namespace quorvel {

// Nk key words, Nb block words and Nr rounds, as FIPS 197 names them.
template <unsigned Nk, unsigned Nb, unsigned Nr>
class NBlockCipherAlg_Rijndael final : public NBlockCipherAlg {
    static_assert(Nb == 4, "the block is the 16-octet state of AES");
    static_assert((Nk == 4 || Nk == 6 || Nk == 8) && Nr == Nk + 6, "AES-128, AES-192 or AES-256");

public:
    static constexpr std::uint32_t blockBitCount = 32 * Nb;
    static constexpr std::uint32_t keyBitCount = 32 * Nk;
    static constexpr std::uint32_t effectiveKeyBitCount = 32 * Nk;
    // The field of MixColumns and of the round constants: x^8 + x^4 + x^3 + x + 1.
    static constexpr std::uint32_t reductionPolynomial = 0x11B;

    // The key schedule w[0 .. Nb(Nr+1)-1] of FIPS 197, each word's first octet most significant.
    using round_key_type = std::array<std::uint32_t, Nb*(Nr + 1)>;

    NBlockCipherAlg_Rijndael() = default;
    NBlockCipherAlg_Rijndael(const NBlockCipherAlg_Rijndael&) = default;
    NBlockCipherAlg_Rijndael& operator=(const NBlockCipherAlg_Rijndael&) = default;

    std::unique_ptr<NBlockCipherAlg> clone() const override;
    status_type decryptBlock(const NOctetString& in, NOctetString& out) const override;
    status_type encryptBlock(const NOctetString& in, NOctetString& out) const override;
    std::uint32_t blockBits() const override { return blockBitCount; }
    NOctetString key() const override { return key_; }
    std::uint32_t effectiveKeyBits() const override { return effectiveKeyBitCount; }
    std::uint32_t keyBits() const override { return keyBitCount; }
    bool isKeySet() const override { return keySet_; }
    status_type setKey(const NOctetString& key) override;

    void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const override;
    void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const override;
    void encryptXor(const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out, std::size_t n) const override;
    void decryptXor(const std::uint8_t* in, const std::uint8_t* x, std::uint8_t* out, std::size_t n) const override;
    void encryptFeedback(Feedback kind, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t n) const override;

    // The expanded key (all zero before the first key).
    const round_key_type& roundKeyWords() const noexcept { return encryptKeys_; }

private:
    NOctetString key_;
    round_key_type encryptKeys_{};
    // The schedule of the equivalent inverse cipher: encryptKeys_ in reverse round order, the
    // inner rounds' words passed through InvMixColumns, so that decryption runs on the same
    // combined tables as encryption.
    round_key_type decryptKeys_{};
    // The same two schedules with each word's first octet first, as the AES instructions take
    // their round keys.
    using round_key_octets = std::array<std::uint8_t, 4 * Nb * (Nr + 1)>;
    alignas(16) round_key_octets encryptOctets_{};
    alignas(16) round_key_octets decryptOctets_{};
    // Both schedules in the layout of the byte-shuffle code, made wherever the processor has
    // SSSE3, whichever path set the key.
    alignas(16) round_key_octets shuffleEncrypt_{};
    alignas(16) round_key_octets shuffleDecrypt_{};
    bool keySet_ = false;
};

extern template class NBlockCipherAlg_Rijndael<4, 4, 10>;
extern template class NBlockCipherAlg_Rijndael<6, 4, 12>;
extern template class NBlockCipherAlg_Rijndael<8, 4, 14>;

}  // namespace quorvel
