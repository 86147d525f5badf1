#pragma once
// NBlockCipherKeyGenerator: random keys for a block cipher, drawn until a candidate has no run
// of eight equal bits.

#include <atomic>
#include <cstdint>

#include "bigint/octet_string.h"
#include "cipher/block_cipher.h"
#include "codec/pseudo_random.h"

namespace quorvel {

// A worker thread runs generate while another thread reads tries() and may set the stop flag;
// both are atomic, and relaxed access is enough: the reader may see a slightly older count,
// and the worker sees the stop at its next octet.
class NBlockCipherKeyGenerator {
public:
    // stop: a flag owned by the caller, polled after every drawn octet; may be null.
    explicit NBlockCipherKeyGenerator(const std::atomic<bool>* stop = nullptr) : stop_(stop) {}
    NBlockCipherKeyGenerator(const NBlockCipherKeyGenerator&) = delete;
    NBlockCipherKeyGenerator& operator=(const NBlockCipherKeyGenerator&) = delete;

    // Draws candidates of count keys of the cipher's algorithm (parity bits of DES included
    // and not adjusted) until one is acceptable, and sets it as the cipher's keys. False,
    // leaving the cipher untouched, when stopped or for a count outside 1 to 3. The tries
    // start again from 0 in every call, a refused one included.
    bool generate(NBlockCipher& cipher, std::int32_t count);

    // The candidates completely drawn by the current or last generate.
    std::uint32_t tries() const noexcept { return tries_.load(std::memory_order_relaxed); }

    // False when the candidate holds eight equal bits in a row, read from the most significant
    // bit of its first octet on, as if a 0 bit stood before it (so seven leading zero bits
    // already refuse it).
    static bool isAcceptable(const NOctetString& candidate);

private:
    std::atomic<std::uint32_t> tries_{0};
    const std::atomic<bool>* stop_;
    NPseudoRandomGenerator63 generator_;
};

}  // namespace quorvel
