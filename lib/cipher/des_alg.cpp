// DES with the cipher function f as eight lookups in tables that fold each S-box into the
// permutation P, built by the compiler from the tables of FIPS 46-3.

#include "cipher/des_alg.h"

#include <bit>

#include "bigint/byte_order.h"

namespace quorvel {
namespace {

// The tables of FIPS 46-3; entries are bit positions counted from 1 at the most significant
// end of the input.
// clang-format off
constexpr std::uint8_t pc1[56] = {
    57, 49, 41, 33, 25, 17,  9,  1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27, 19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,  7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29, 21, 13,  5, 28, 20, 12,  4,
};
constexpr std::uint8_t pc2[48] = {
    14, 17, 11, 24,  1,  5,  3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8, 16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
constexpr std::uint8_t leftShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t p[32] = {
    16,  7, 20, 21, 29, 12, 28, 17,  1, 15, 23, 26,  5, 18, 31, 10,
     2,  8, 24, 14, 32, 27,  3,  9, 19, 13, 30,  6, 22, 11,  4, 25,
};
// S1 to S8, each four rows of sixteen columns.
constexpr std::uint8_t sboxes[8][64] = {
    {14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
      0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
      4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
     15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13},
    {15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
      3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
      0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
     13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9},
    {10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
     13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
     13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
      1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12},
    { 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
     13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
     10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
      3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14},
    { 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
     14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
      4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
     11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3},
    {12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
     10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
      9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
      4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13},
    { 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
     13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
      1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
      6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12},
    {13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
      1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
      7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
      2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11},
};
// clang-format on

// Selects bits of an n-bit value: output bit k (from the most significant end) is input bit
// table[k].
template <std::size_t size>
constexpr std::uint64_t permute(std::uint64_t x, const std::uint8_t (&table)[size], unsigned n) {
    std::uint64_t r = 0;
    for (std::uint8_t position : table) r = r << 1 | ((x >> (n - position)) & 1);
    return r;
}

// sp[k][g]: P applied to the output of S-box k+1 for the 6-bit group g, rotated left by one
// bit like the half blocks in the rounds below.
struct SpTables {
    std::uint32_t sp[8][64];
};

constexpr SpTables makeSpTables() {
    SpTables t{};
    for (unsigned k = 0; k < 8; ++k) {
        for (unsigned g = 0; g < 64; ++g) {
            const unsigned row = (g >> 4 & 2) | (g & 1);
            const unsigned col = g >> 1 & 0xF;
            const std::uint32_t nibble = static_cast<std::uint32_t>(sboxes[k][16 * row + col]) << (28 - 4 * k);
            t.sp[k][g] = std::rotl(static_cast<std::uint32_t>(permute(nibble, p, 32)), 1);
        }
    }
    return t;
}

constexpr SpTables spTables = makeSpTables();

// The rounds keep each half block rotated left by one bit: then the expansion E puts the
// group for S-box 1, 3, 5, 7 in the low 6 bits of each octet of the half rotated right by 4,
// and the group for S-box 2, 4, 6, 8 in those of the half itself.
inline std::uint32_t f(std::uint32_t half, const std::uint32_t* roundKey) {
    const std::uint32_t odd = std::rotr(half, 4) ^ roundKey[0];
    const std::uint32_t even = half ^ roundKey[1];
    const auto& sp = spTables.sp;
    return sp[0][odd >> 24 & 0x3F] ^ sp[2][odd >> 16 & 0x3F] ^ sp[4][odd >> 8 & 0x3F] ^ sp[6][odd & 0x3F] ^
           sp[1][even >> 24 & 0x3F] ^ sp[3][even >> 16 & 0x3F] ^ sp[5][even >> 8 & 0x3F] ^ sp[7][even & 0x3F];
}

// Exchanges the bits of a selected by mask << shift with the bits of b selected by mask.
inline void swapBits(std::uint32_t& a, std::uint32_t& b, unsigned shift, std::uint32_t mask) {
    const std::uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// IP as a sequence of bit-group exchanges between the two 32-bit halves of the block; the
// halves come out rotated left by one bit.
inline void initialPermutation(std::uint32_t& left, std::uint32_t& right) {
    swapBits(left, right, 4, 0x0F0F0F0F);
    swapBits(left, right, 16, 0x0000FFFF);
    swapBits(right, left, 2, 0x33333333);
    swapBits(right, left, 8, 0x00FF00FF);
    right = std::rotl(right, 1);
    swapBits(left, right, 0, 0xAAAAAAAA);
    left = std::rotl(left, 1);
}

// IP^-1 of the pre-output R16 L16 (given as right and left, each rotated left by one bit), the
// first output word in right: the exchanges of initialPermutation undone in reverse order.
inline void finalPermutation(std::uint32_t& left, std::uint32_t& right) {
    right = std::rotr(right, 1);
    swapBits(left, right, 0, 0xAAAAAAAA);
    left = std::rotr(left, 1);
    swapBits(left, right, 8, 0x00FF00FF);
    swapBits(left, right, 2, 0x33333333);
    swapBits(right, left, 16, 0x0000FFFF);
    swapBits(right, left, 4, 0x0F0F0F0F);
}

}  // namespace

std::unique_ptr<NBlockCipherAlg> NBlockCipherAlg_Des::clone() const { return std::make_unique<NBlockCipherAlg_Des>(*this); }

NCipherDef::status_type NBlockCipherAlg_Des::setKey(const NOctetString& key) {
    if (key.size() < 8) return NCipherDef::statusBadLength;
    const round_key_type roundKeys = keySchedule(key.data());
    key_.assign(key.begin(), key.begin() + 8);
    roundKeys_ = roundKeys;
    keySet_ = true;
    return NCipherDef::statusOk;
}

NBlockCipherAlg_Des::round_key_type NBlockCipherAlg_Des::keySchedule(const std::uint8_t* key) {
    std::uint64_t k = 0;
    for (int i = 0; i < 8; ++i) k = k << 8 | key[i];
    const std::uint64_t cd = permute(k, pc1, 64);
    std::uint32_t c = static_cast<std::uint32_t>(cd >> 28);
    std::uint32_t d = static_cast<std::uint32_t>(cd & 0x0FFFFFFF);
    constexpr auto rotate28 = [](std::uint32_t x, unsigned n) { return ((x << n) | (x >> (28 - n))) & 0x0FFFFFFF; };

    round_key_type roundKeys{};
    for (int i = 0; i < 16; ++i) {
        c = rotate28(c, leftShifts[i]);
        d = rotate28(d, leftShifts[i]);
        const std::uint64_t ki = permute(static_cast<std::uint64_t>(c) << 28 | d, pc2, 56);
        const auto group = [ki](unsigned g) { return static_cast<std::uint32_t>(ki >> (42 - 6 * g) & 0x3F); };
        roundKeys[2 * i] = group(0) << 24 | group(2) << 16 | group(4) << 8 | group(6);
        roundKeys[2 * i + 1] = group(1) << 24 | group(3) << 16 | group(5) << 8 | group(7);
    }
    return roundKeys;
}

// The 16 rounds in place, without exchanging the halves after each: L ^= f(R, K_odd), then
// R ^= f(L, K_even). Decryption takes the round keys from K16 down.
void NBlockCipherAlg_Des::crypt(const NOctetString& in, NOctetString& out, bool decrypt) const {
    std::uint32_t left = byte_order::loadWord<std::uint32_t, true>(in.data());
    std::uint32_t right = byte_order::loadWord<std::uint32_t, true>(in.data() + 4);
    initialPermutation(left, right);
    // K_i is at roundKeys_[2(i-1)].
    if (!decrypt) {
        for (int i = 1; i <= 16; i += 2) {
            left ^= f(right, &roundKeys_[2 * (i - 1)]);
            right ^= f(left, &roundKeys_[2 * i]);
        }
    } else {
        for (int i = 16; i >= 2; i -= 2) {
            left ^= f(right, &roundKeys_[2 * (i - 1)]);
            right ^= f(left, &roundKeys_[2 * (i - 2)]);
        }
    }
    finalPermutation(left, right);
    byte_order::storeWord<std::uint32_t, true>(out.data(), right);
    byte_order::storeWord<std::uint32_t, true>(out.data() + 4, left);
}

NCipherDef::status_type NBlockCipherAlg_Des::encryptBlock(const NOctetString& in, NOctetString& out) const {
    const status_type status = checkBlock(keySet_, blockBitCount / 8, in, out);
    if (status == NCipherDef::statusOk) crypt(in, out, false);
    return status;
}

NCipherDef::status_type NBlockCipherAlg_Des::decryptBlock(const NOctetString& in, NOctetString& out) const {
    const status_type status = checkBlock(keySet_, blockBitCount / 8, in, out);
    if (status == NCipherDef::statusOk) crypt(in, out, true);
    return status;
}

}  // namespace quorvel
