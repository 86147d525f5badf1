#pragma once
// AES with the processor's AES instructions. Only call these while
// processor::usesFeature(processor::featureAes) holds.
//
// The round keys are Nr+1 keys of 16 octets, 16-octet aligned: the FIPS 197 schedule words,
// each stored with its first octet first. The decryption keys are those of the equivalent
// inverse cipher in the same layout. Every function takes the same time whatever the key and
// the data: no branch or memory address depends on them.

#include <cstddef>
#include <cstdint>

namespace quorvel::aesni {

// SubWord of FIPS 197 on a word whose first octet is its most significant one.
std::uint32_t subWord(std::uint32_t word) noexcept;
// InvMixColumns on the four words of one round key, in place.
void invMixColumns(std::uint32_t* words) noexcept;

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
// The serial feedback of NBlockCipherAlg::encryptFeedback; kind is one of these, the values of
// its Feedback.
enum FeedbackKind : int { feedbackCbc = 0, feedbackMac = 1, feedbackCfb = 2, feedbackOfb = 3 };
void encryptFeedback(unsigned rounds, const std::uint8_t* keys, int kind, std::uint8_t* reg, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t n) noexcept;

}  // namespace quorvel::aesni
