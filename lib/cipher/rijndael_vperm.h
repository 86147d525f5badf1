#pragma once
// AES with SSSE3 byte shuffles, for processors without the AES instructions: the S-box is an
// inversion in GF(2^8) taken as a quadratic extension of GF(2^4), where every step is a lookup
// of 4-bit indices in 16-octet tables held in registers (PSHUFB) or an XOR. No branch or memory
// address depends on the key or the data, so every function takes the same time whatever they
// are. Only call these on a processor with SSSE3 (processor::detectedFeatures()); the block
// functions are meant for while processor::usesFeature(processor::featureSsse3) holds.
//
// The round keys of these functions are Nr+1 keys of 16 octets in their own layout, made by
// prepareEncryptKeys from the FIPS 197 schedule (first octet first) and by prepareDecryptKeys
// from the schedule of the equivalent inverse cipher.

#include <cstddef>
#include <cstdint>

namespace quorvel::vperm {

// SubWord of FIPS 197 on a word whose first octet is its most significant one.
std::uint32_t subWord(std::uint32_t word) noexcept;

// keys: Nr+1 round keys of 16 octets, each word's first octet first; out: the same number of
// keys for the functions below (16-octet aligned). out may be keys.
void prepareEncryptKeys(unsigned rounds, const std::uint8_t* keys, std::uint8_t* out) noexcept;
void prepareDecryptKeys(unsigned rounds, const std::uint8_t* keys, std::uint8_t* out) noexcept;

// One block; in and out may be the same memory.
void encryptBlock(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out) noexcept;
void decryptBlock(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out) noexcept;

// ECB over n blocks; in and out may be the same memory.
void encryptBlocks(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n) noexcept;
void decryptBlocks(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n) noexcept;
// out_i = in_i ^ E(x_i); out may be in, x overlaps neither.
void encryptXor(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* x, const std::uint8_t* in,
                std::uint8_t* out, std::size_t n) noexcept;
// out_i = D(in_i) ^ x_i; out may be in, x overlaps neither.
void decryptXor(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, const std::uint8_t* x,
                std::uint8_t* out, std::size_t n) noexcept;
// The serial feedback of NBlockCipherAlg::encryptFeedback, kind as in aesni::FeedbackKind.
void encryptFeedback(unsigned rounds, const std::uint8_t* keys, int kind, std::uint8_t* reg, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t n) noexcept;

}  // namespace quorvel::vperm
