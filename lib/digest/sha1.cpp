// SHA-1: the block function of FIPS 180-4 section 6.1.2.

#include "digest/sha1.h"

#include <utility>

namespace quorvel {

namespace {

using byte_order::rotateLeft;

constexpr NSha1::chain_type sha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr std::uint8_t sha1Oid[] = {0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a};

// Step T of the 80, with the message schedule kept as a window of 16 words. The registers
// keep their places and the roles a to e move one register back per step, so the step
// T := ROTL5(a) + f(b, c, d) + e + K + W; e := d; d := c; c := ROTL30(b); b := a; a := T
// becomes e += ROTL5(a) + f(b, c, d) + K + W; b := ROTL30(b).
template <std::size_t T>
inline void sha1Step(std::uint32_t (&v)[5], std::uint32_t (&w)[16]) {
    constexpr std::size_t a = (80 - T) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5, e = (a + 4) % 5;
    if constexpr (T >= 16)
        w[T % 16] = rotateLeft(w[(T - 3) % 16] ^ w[(T - 8) % 16] ^ w[(T - 14) % 16] ^ w[T % 16], 1);
    std::uint32_t f;
    std::uint32_t k;
    if constexpr (T < 20) {
        f = v[d] ^ (v[b] & (v[c] ^ v[d]));  // Ch
        k = 0x5a827999;
    } else if constexpr (T < 40) {
        f = v[b] ^ v[c] ^ v[d];  // Parity
        k = 0x6ed9eba1;
    } else if constexpr (T < 60) {
        f = (v[b] & v[c]) | (v[d] & (v[b] | v[c]));  // Maj
        k = 0x8f1bbcdc;
    } else {
        f = v[b] ^ v[c] ^ v[d];
        k = 0xca62c1d6;
    }
    v[e] += rotateLeft(v[a], 5) + f + k + w[T % 16];
    v[b] = rotateLeft(v[b], 30);
}

template <std::size_t... T>
inline void sha1Steps(std::uint32_t (&v)[5], std::uint32_t (&w)[16], std::index_sequence<T...>) {
    (sha1Step<T>(v, w), ...);
}

}  // namespace

NSha1::NSha1() : NBlockDigest(sha1Initial, 160, sha1Oid) {}

void NSha1::compress(const std::uint8_t* blocks, std::size_t count) {
    for (; count != 0; --count, blocks += 64) {
        std::uint32_t w[16];
        byte_order::loadBlock<std::uint32_t, true>(w, blocks);
        std::uint32_t v[5] = {chain_[0], chain_[1], chain_[2], chain_[3], chain_[4]};
        sha1Steps(v, w, std::make_index_sequence<80>());
        for (std::size_t i = 0; i < 5; ++i) chain_[i] += v[i];
    }
}

}  // namespace quorvel
