#pragma once
// The serial feedback modes of NBlockCipherAlg::Feedback over any one-block encryption: shared by
// the algorithms' default and by the triple cascades, which encrypt a block in three steps.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bigint/octet_string.h"
#include "cipher/block_cipher_alg.h"

namespace quorvel {

// The largest block of any algorithm, in octets.
constexpr std::size_t maxBlockOctets = 16;

// encrypt(from, to) encrypts one block of b octets; from and to may be the same memory.
// REQUIRES: b <= maxBlockOctets.
template <class Encrypt>
void feedbackBlocks(NBlockCipherAlg::Feedback kind, std::size_t b, std::uint8_t* reg, const std::uint8_t* in,
                    std::uint8_t* out, std::size_t n, Encrypt&& encrypt) {
    using Feedback = NBlockCipherAlg::Feedback;
    std::uint8_t stream[maxBlockOctets];
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* m = in + i * b;
        switch (kind) {
            case Feedback::cbc:
            case Feedback::mac:
                xorOctets(reg, m, b);
                encrypt(reg, reg);
                if (kind == Feedback::cbc) std::memcpy(out + i * b, reg, b);
                break;
            case Feedback::cfb:
                encrypt(reg, stream);
                for (std::size_t j = 0; j < b; ++j) reg[j] = static_cast<std::uint8_t>(m[j] ^ stream[j]);
                std::memcpy(out + i * b, reg, b);
                break;
            case Feedback::ofb:
                encrypt(reg, reg);
                for (std::size_t j = 0; j < b; ++j) out[i * b + j] = static_cast<std::uint8_t>(m[j] ^ reg[j]);
                break;
        }
    }
}

}  // namespace quorvel
