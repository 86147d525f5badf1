// The raw multi-block operations of a block algorithm, built on its one-block calls for the
// algorithms that have nothing faster.

#include "cipher/block_cipher_alg.h"

#include <cstring>

#include "cipher/block_feedback.h"

namespace quorvel {

namespace {

// Runs each block of n through the algorithm's one-block call in one reused string.
template <class Crypt>
void eachBlock(const NBlockCipherAlg& alg, const std::uint8_t* in, std::uint8_t* out, std::size_t n, Crypt crypt) {
    // One block-sized string is built per call and reused for every block, so the loop makes no
    // string per block.
    const std::size_t b = alg.blockBits() / 8;
    NOctetString block(b);
    for (std::size_t i = 0; i < n; ++i) {
        // Block i is copied out of in before anything is written to out, so in and out may be the
        // same memory, as the ECB contract allows.
        std::memcpy(block.data(), in + i * b, b);
        crypt(block);
        std::memcpy(out + i * b, block.data(), b);
    }
}

// out_i = crypt(crypted_i) ^ mask_i; out may be mask.
template <class Crypt>
void eachBlockXor(const NBlockCipherAlg& alg, const std::uint8_t* crypted, const std::uint8_t* mask, std::uint8_t* out,
                  std::size_t n, Crypt crypt) {
    // i counts the blocks already handled, and eachBlock calls the lambda once per block in order,
    // so mask + b * i is always the mask block that matches the current block.
    const std::size_t b = alg.blockBits() / 8;
    std::size_t i = 0;
    eachBlock(alg, crypted, out, n, [&](NOctetString& block) {
        crypt(block);
        // Mask block i is read here, before eachBlock writes out block i, which is why out may be
        // mask.
        xorOctets(block.data(), mask + b * i++, b);
    });
}

}  // namespace

// The one-block call runs in place with block as both in and out, which its contract permits.
void NBlockCipherAlg::encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    eachBlock(*this, in, out, n, [this](NOctetString& block) { encryptBlock(block, block); });
}

void NBlockCipherAlg::decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    eachBlock(*this, in, out, n, [this](NOctetString& block) { decryptBlock(block, block); });
}

void NBlockCipherAlg::encryptXor(const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out,
                                 std::size_t n) const {
    // x is the data encrypted and in is the mask, giving out_i = in_i ^ E(x_i).
    eachBlockXor(*this, x, in, out, n, [this](NOctetString& block) { encryptBlock(block, block); });
}

void NBlockCipherAlg::decryptXor(const std::uint8_t* in, const std::uint8_t* x, std::uint8_t* out,
                                 std::size_t n) const {
    // in is decrypted and x is the mask, giving out_i = D(in_i) ^ x_i.
    eachBlockXor(*this, in, x, out, n, [this](NOctetString& block) { decryptBlock(block, block); });
}

void NBlockCipherAlg::encryptFeedback(Feedback kind, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out,
                                      std::size_t n) const {
    const std::size_t b = blockBits() / 8;
    NOctetString block(b);
    // Each call of the lambda copies from into the reused block before writing to, so from and to
    // may point to the same memory.
    feedbackBlocks(kind, b, reg, in, out, n, [&](const std::uint8_t* from, std::uint8_t* to) {
        std::memcpy(block.data(), from, b);
        encryptBlock(block, block);
        std::memcpy(to, block.data(), b);
    });
}

}  // namespace quorvel
