#pragma once
// NBlockCipherDef: the mode, padding format and key-count types of the block ciphers, their
// constants, and the CMAC subkeys and chaining register.

#include <cstdint>

#include "bigint/octet_string.h"

namespace quorvel {

struct NBlockCipherDef {
    // The mode of a block cipher operation: how the keys are combined and how blocks are chained.
    struct block_cipher_mode_type {
        std::int32_t cascade = 0;
        std::int32_t chaining = 0;

        constexpr block_cipher_mode_type() = default;
        constexpr block_cipher_mode_type(std::int32_t cascadeKind, std::int32_t chainingMode)
            : cascade(cascadeKind), chaining(chainingMode) {}
        bool operator==(const block_cipher_mode_type&) const = default;
    };
    // A padding format id; ids other than the six formats below are refused when padding and
    // remove nothing when unpadding.
    using block_cipher_format_type = std::uint32_t;
    // The number of keys set, 0 to 3.
    using block_cipher_key_struct_type = std::int32_t;

    // The algorithm ids of createBlockCipher.
    static constexpr std::int32_t algorithmDes = 0;
    static constexpr std::int32_t algorithmAes128 = 1;
    static constexpr std::int32_t algorithmAes192 = 2;
    static constexpr std::int32_t algorithmAes256 = 3;

    static constexpr std::int32_t cascadeSingle = 0;  // K1 alone; one key or more
    static constexpr std::int32_t cascadeEde = 1;     // encrypt, decrypt, encrypt; two or three keys
    static constexpr std::int32_t cascadeEee = 2;     // encrypt three times; two or three keys

    static constexpr std::int32_t chainingEcb = 0;
    static constexpr std::int32_t chainingCbc = 1;
    static constexpr std::int32_t chainingCfb = 2;   // parameter: the segment width in bits
    static constexpr std::int32_t chainingOfb = 3;
    static constexpr std::int32_t chainingCtr = 4;   // the IV holds every counter block
    static constexpr std::int32_t chainingCmac = 5;  // parameter: the tag width in bits

    static constexpr block_cipher_format_type formatZeroFill = 0;         // zeros up to the unit; none when whole
    static constexpr block_cipher_format_type formatZeroBytes = 1;        // 00 ... 00
    static constexpr block_cipher_format_type formatOneAndZeros = 2;      // 80 00 ... 00
    static constexpr block_cipher_format_type formatZerosAndLength = 3;   // 00 ... 00 p
    static constexpr block_cipher_format_type formatRandomAndLength = 4;  // random ... p
    static constexpr block_cipher_format_type formatRepeatedLength = 5;   // p p ... p

    // The subkeys K1 and K2 of NIST SP 800-38B and the running CBC value C (after the last block
    // the full-length MAC). Valid when k1 is not empty and all three have the same length.
    class cmac_register_type {
    public:
        NOctetString& k1() noexcept { return k1_; }
        NOctetString& k2() noexcept { return k2_; }
        NOctetString& chain() noexcept { return chain_; }
        const NOctetString& k1() const noexcept { return k1_; }
        const NOctetString& k2() const noexcept { return k2_; }
        const NOctetString& chain() const noexcept { return chain_; }

        bool isValid() const noexcept;
        // Zeroes the chaining register when the register is valid; always true.
        bool clearChain() noexcept;
        // False, changing nothing, when the register is not valid or the value's length differs.
        bool setChain(const NOctetString& value);
        // From L, the encryption of the all-zero block of 8 or 16 octets: K1, K2 and a zero
        // chaining register. False, changing nothing, for any other length.
        bool deriveSubkeys(const NOctetString& l);

    private:
        NOctetString k1_;
        NOctetString k2_;
        NOctetString chain_;
    };
};

}  // namespace quorvel
