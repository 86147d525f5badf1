// RIPEMD-128, -160, -256 and -320: the two parallel lines of the compression function as
// Dobbertin, Bosselaers and Preneel published them.

#include "digest/ripemd.h"

#include <utility>

namespace quorvel {

namespace {

using byte_order::rotateLeft;

constexpr NRipemd128::chain_type ripemd128Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
constexpr NRipemd160::chain_type ripemd160Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr NRipemd256::chain_type ripemd256Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                                     0x76543210, 0xfedcba98, 0x89abcdef, 0x01234567};
constexpr NRipemd320::chain_type ripemd320Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0,
                                                     0x76543210, 0xfedcba98, 0x89abcdef, 0x01234567, 0x3c2d1e0f};

constexpr std::uint8_t ripemd128Oid[] = {0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x02};
constexpr std::uint8_t ripemd160Oid[] = {0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x01};
constexpr std::uint8_t ripemd256Oid[] = {0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x03};
constexpr std::uint8_t ripemd320Oid[] = {0x06, 0x00};

// clang-format off
// Message word and rotation of each step, left line then right line; RIPEMD-128 and -256
// use the first four rounds.
constexpr std::uint8_t leftWord[80] = {
     0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
     7,  4, 13,  1, 10,  6, 15,  3, 12,  0,  9,  5,  2, 14, 11,  8,
     3, 10, 14,  4,  9, 15,  8,  1,  2,  7,  0,  6, 13, 11,  5, 12,
     1,  9, 11, 10,  0,  8, 12,  4, 13,  3,  7, 15, 14,  5,  6,  2,
     4,  0,  5,  9,  7, 12,  2, 10, 14,  1,  3,  8, 11,  6, 15, 13,
};
constexpr std::uint8_t rightWord[80] = {
     5, 14,  7,  0,  9,  2, 11,  4, 13,  6, 15,  8,  1, 10,  3, 12,
     6, 11,  3,  7,  0, 13,  5, 10, 14, 15,  8, 12,  4,  9,  1,  2,
    15,  5,  1,  3,  7, 14,  6,  9, 11,  8, 12,  2, 10,  0,  4, 13,
     8,  6,  4,  1,  3, 11, 15,  0,  5, 12,  2, 13,  9,  7, 10, 14,
    12, 15, 10,  4,  1,  5,  8,  7,  6,  2, 13, 14,  0,  3,  9, 11,
};
constexpr std::uint8_t leftShift[80] = {
    11, 14, 15, 12,  5,  8,  7,  9, 11, 13, 14, 15,  6,  7,  9,  8,
     7,  6,  8, 13, 11,  9,  7, 15,  7, 12, 15,  9, 11,  7, 13, 12,
    11, 13,  6,  7, 14,  9, 13, 15, 14,  8, 13,  6,  5, 12,  7,  5,
    11, 12, 14, 15, 14, 15,  9,  8,  9, 14,  5,  6,  8,  6,  5, 12,
     9, 15,  5, 11,  6,  8, 13, 12,  5, 12, 13, 14, 11,  8,  5,  6,
};
constexpr std::uint8_t rightShift[80] = {
     8,  9,  9, 11, 13, 15, 15,  5,  7,  7,  8, 11, 14, 14, 12,  6,
     9, 13, 15,  7, 12,  8,  9, 11,  7,  7, 12,  7,  6, 15, 13, 11,
     9,  7, 15, 11,  8,  6,  6, 14, 12, 13,  5, 14, 13, 13,  7,  5,
    15,  5,  8, 11, 14, 14,  6, 14,  6,  9, 12,  9, 12,  5, 15,  8,
     8,  5, 12,  9, 12,  5, 14,  6,  8, 13,  6,  5, 15, 13, 11, 11,
};
// clang-format on

constexpr std::uint32_t leftConstant[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr std::uint32_t rightConstant128[4] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x00000000};
constexpr std::uint32_t rightConstant160[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

template <unsigned F>
inline std::uint32_t roundFunction(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    if constexpr (F == 1) return x ^ y ^ z;
    if constexpr (F == 2) return z ^ (x & (y ^ z));  // (x AND y) OR (NOT x AND z)
    if constexpr (F == 3) return (x | ~y) ^ z;
    if constexpr (F == 4) return y ^ (z & (x ^ y));  // (x AND z) OR (y AND NOT z)
    if constexpr (F == 5) return x ^ (y | ~z);
}

// Step I of a line of N words (N is also its number of rounds). The roles a, b, c, ... move
// one register back per step: (A, B, C, D[, E]) become (D or E, the new A, B, C, D).
template <std::size_t N, bool Right, std::size_t I>
inline void lineStep(std::uint32_t (&v)[N], const std::uint32_t (&x)[16]) {
    constexpr std::size_t round = I / 16;
    constexpr unsigned f = Right ? static_cast<unsigned>(N - round) : static_cast<unsigned>(round + 1);
    constexpr std::uint32_t k =
        !Right ? leftConstant[round] : N == 4 ? rightConstant128[round] : rightConstant160[round];
    constexpr std::size_t w = Right ? rightWord[I] : leftWord[I];
    constexpr unsigned s = Right ? rightShift[I] : leftShift[I];
    constexpr std::size_t a = (N * 16 - I) % N, b = (a + 1) % N, c = (a + 2) % N, d = (a + 3) % N;
    if constexpr (N == 4) {
        v[a] = rotateLeft(v[a] + roundFunction<f>(v[b], v[c], v[d]) + x[w] + k, s);
    } else {
        constexpr std::size_t e = (a + 4) % N;
        v[a] = rotateLeft(v[a] + roundFunction<f>(v[b], v[c], v[d]) + x[w] + k, s) + v[e];
        v[c] = rotateLeft(v[c], 10);
    }
}

template <std::size_t N, bool Right, std::size_t Round, std::size_t... J>
inline void lineRound(std::uint32_t (&v)[N], const std::uint32_t (&x)[16], std::index_sequence<J...>) {
    (lineStep<N, Right, Round * 16 + J>(v, x), ...);
}

// In the double-width forms, after round j (from 0) register j of the left line is exchanged
// with register j of the right line: A after the first round, B after the second, and so on.
// The registers keep their places while the roles move over them, and with five-word lines
// the roles end every round one register further on; the exchanged registers are therefore
// not those that held roles A, B, C, ... at the start of the round.
template <std::size_t N, bool Exchange, std::size_t Round>
inline void roundPair(std::uint32_t (&left)[N], std::uint32_t (&right)[N], const std::uint32_t (&x)[16]) {
    lineRound<N, false, Round>(left, x, std::make_index_sequence<16>());
    lineRound<N, true, Round>(right, x, std::make_index_sequence<16>());
    if constexpr (Exchange) std::swap(left[Round], right[Round]);
}

// Runs both lines over one block's words x; with Exchange, the double-width forms.
template <std::size_t N, bool Exchange, std::size_t... Round>
inline void lines(std::uint32_t (&left)[N], std::uint32_t (&right)[N], const std::uint32_t (&x)[16],
                  std::index_sequence<Round...>) {
    (roundPair<N, Exchange, Round>(left, right, x), ...);
}

// The single-width forms start both lines from the chaining value and fold them back into
// it crosswise; the double-width forms run one line on each half and add per line.
template <std::size_t N, bool Exchange, std::size_t Words>
void compressBlocks(std::array<std::uint32_t, Words>& chain, const std::uint8_t* blocks, std::size_t count) {
    for (; count != 0; --count, blocks += 64) {
        std::uint32_t x[16];
        byte_order::loadBlock<std::uint32_t, false>(x, blocks);
        std::uint32_t left[N], right[N];
        for (std::size_t i = 0; i < N; ++i) {
            left[i] = chain[i];
            right[i] = chain[Exchange ? N + i : i];
        }
        lines<N, Exchange>(left, right, x, std::make_index_sequence<N>());
        if constexpr (Exchange) {
            for (std::size_t i = 0; i < N; ++i) {
                chain[i] += left[i];
                chain[N + i] += right[i];
            }
        } else {
            const std::uint32_t t = chain[1] + left[2] + right[3];
            for (std::size_t i = 1; i < N; ++i) chain[i] = chain[(i + 1) % N] + left[(i + 2) % N] + right[(i + 3) % N];
            chain[0] = t;
        }
    }
}

}  // namespace

NRipemd128::NRipemd128() : NBlockDigest(ripemd128Initial, 128, ripemd128Oid) {}
NRipemd160::NRipemd160() : NBlockDigest(ripemd160Initial, 160, ripemd160Oid) {}
NRipemd256::NRipemd256() : NBlockDigest(ripemd256Initial, 256, ripemd256Oid) {}
NRipemd320::NRipemd320() : NBlockDigest(ripemd320Initial, 320, ripemd320Oid) {}

void NRipemd128::compress(const std::uint8_t* blocks, std::size_t count) {
    compressBlocks<4, false>(chain_, blocks, count);
}

void NRipemd160::compress(const std::uint8_t* blocks, std::size_t count) {
    compressBlocks<5, false>(chain_, blocks, count);
}

void NRipemd256::compress(const std::uint8_t* blocks, std::size_t count) {
    compressBlocks<4, true>(chain_, blocks, count);
}

void NRipemd320::compress(const std::uint8_t* blocks, std::size_t count) {
    compressBlocks<5, true>(chain_, blocks, count);
}

}  // namespace quorvel
