// MD5: the block function of RFC 1321 section 3.4.

#include "digest/md5.h"

#include <utility>

namespace quorvel {

namespace {

using byte_order::rotateLeft;

constexpr NMd5::chain_type md5Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
constexpr std::uint8_t md5Oid[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05};

// clang-format off
// T[i] = floor(2^32 |sin(i + 1)|), the message word of each step, and the shifts per round.
constexpr std::uint32_t md5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr unsigned md5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// clang-format on

constexpr std::size_t md5Word(std::size_t i) {
    switch (i / 16) {
        case 0: return i;
        case 1: return (1 + 5 * i) % 16;
        case 2: return (5 + 3 * i) % 16;
        default: return (7 * i) % 16;
    }
}

// Step I of the 64: the registers keep their places and the roles a, b, c, d move one
// register back per step, as in the RFC's [abcd k s i], [dabc ...], [cdab ...], [bcda ...].
template <std::size_t I>
inline void md5Step(std::uint32_t (&v)[4], const std::uint32_t (&x)[16]) {
    constexpr std::size_t a = (64 - I) % 4, b = (a + 1) % 4, c = (a + 2) % 4, d = (a + 3) % 4;
    std::uint32_t f;
    if constexpr (I < 16) {
        f = v[d] ^ (v[b] & (v[c] ^ v[d]));  // F: (b AND c) OR (NOT b AND d)
    } else if constexpr (I < 32) {
        f = v[c] ^ (v[d] & (v[b] ^ v[c]));  // G: (b AND d) OR (c AND NOT d)
    } else if constexpr (I < 48) {
        f = v[b] ^ v[c] ^ v[d];  // H
    } else {
        f = v[c] ^ (v[b] | ~v[d]);  // I
    }
    v[a] = v[b] + rotateLeft(v[a] + f + x[md5Word(I)] + md5T[I], md5Shift[I / 16][I % 4]);
}

template <std::size_t... I>
inline void md5Steps(std::uint32_t (&v)[4], const std::uint32_t (&x)[16], std::index_sequence<I...>) {
    (md5Step<I>(v, x), ...);
}

}  // namespace

NMd5::NMd5() : NBlockDigest(md5Initial, 128, md5Oid) {}

void NMd5::compress(const std::uint8_t* blocks, std::size_t count) {
    for (; count != 0; --count, blocks += 64) {
        std::uint32_t x[16];
        byte_order::loadBlock<std::uint32_t, false>(x, blocks);
        std::uint32_t v[4] = {chain_[0], chain_[1], chain_[2], chain_[3]};
        md5Steps(v, x, std::make_index_sequence<64>());
        for (std::size_t i = 0; i < 4; ++i) chain_[i] += v[i];
    }
}

}  // namespace quorvel
