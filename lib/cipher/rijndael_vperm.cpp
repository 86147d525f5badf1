// AES with SSSE3 byte shuffles.
//
// Between the rounds the state lives in the tower field GF(2^8) = GF(2^4)[Y]/(Y^2 + cY + c),
// GF(2^4) = GF(2)[z]/(z^4 + z + 1), reached from AES's field by the isomorphism that sends x to
// a root of x^8 + x^4 + x^3 + x + 1 there (decryption keeps the state after the inverse of the
// S-box's affine map as well). An octet h·16 + l stands for hY + l. Its norm is
// N = l^2 + c·hl + c·h^2, and with j = h + l the same form holds in j: N = l^2 + c·jl + c·j^2.
// From one table of inverses in GF(2^4) (with 1/0 an index that PSHUFB turns into 0) and one of
// c/l, five lookups give
//     io = j + 1/(1/h + c/l) = N/(l + ch)      jo = h + 1/(1/j + c/l) = N/(l + cj),
// and the inverse of hY + l is (h/N)Y + (l + ch)/N, whose two halves are linear in 1/io and
// 1/jo: (l + ch)/N = 1/io and h/N = (1/io)(1/c + 1/c^2) + (1/jo)/c^2. So every GF(2)-linear map
// of the inverse (the affine map of the S-box, a product of MixColumns, the change back to the
// usual basis) is the XOR of one lookup by io and one by jo. The tables are computed here by
// the compiler, which also checks them against the S-box of all 256 octets.
//
// A round permutes the octets (ShiftRows), inverts, and looks up S and 2S (encryption) or
// 9, 11, 13 and 14 times the inverse S (decryption); MixColumns is then rotations of the
// columns, PSHUFB again. The S-box constant and the changes of basis go into the round keys.
//
// Everything below the target pragma is compiled for processors with SSSE3 and is reached only
// after the run-time check.

#include "cipher/rijndael_vperm.h"

#include <immintrin.h>

#include <array>

namespace quorvel::vperm {
namespace {

using Table = std::array<std::uint8_t, 16>;

constexpr unsigned mul16(unsigned a, unsigned b) {
    unsigned r = 0;
    for (int i = 0; i < 4; ++i) {
        if ((b >> i) & 1) r ^= a << i;
    }
    for (int i = 6; i >= 4; --i) {
        if ((r >> i) & 1) r ^= 0x13u << (i - 4);
    }
    return r;
}

constexpr unsigned inv16(unsigned a) {
    for (unsigned b = 1; b < 16; ++b) {
        if (mul16(a, b) == 1) return b;
    }
    return 0;
}

// The smallest c for which Y^2 + cY + c has no root in GF(2^4).
constexpr unsigned findC() {
    for (unsigned c = 1; c < 16; ++c) {
        bool root = false;
        for (unsigned y = 0; y < 16; ++y) root = root || (mul16(y, y) ^ mul16(c, y) ^ c) == 0;
        if (!root) return c;
    }
    return 0;
}

constexpr unsigned c = findC();
static_assert(c != 0);

constexpr unsigned towerMul(unsigned x, unsigned y) {
    const unsigned h1 = x >> 4, l1 = x & 15, h2 = y >> 4, l2 = y & 15;
    const unsigned hh = mul16(mul16(h1, h2), c);
    return (hh ^ mul16(h1, l2) ^ mul16(l1, h2)) << 4 | (hh ^ mul16(l1, l2));
}

constexpr unsigned aesMul(unsigned a, unsigned b) {
    unsigned r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((b >> i) & 1) r ^= a << i;
    }
    for (int i = 14; i >= 8; --i) {
        if ((r >> i) & 1) r ^= 0x11Bu << (i - 8);
    }
    return r;
}

// a^254, which is 1/a for a != 0 and 0 for 0.
constexpr unsigned aesInv(unsigned a) {
    unsigned r = 1;
    for (int bit = 7; bit >= 0; --bit) {
        r = aesMul(r, r);
        if ((254 >> bit) & 1) r = aesMul(r, a);
    }
    return r;
}

// The linear part of the S-box's affine map.
constexpr unsigned affine(unsigned x) {
    const auto rotl = [x](int n) { return ((x << n) | (x >> (8 - n))) & 0xFF; };
    return x ^ rotl(1) ^ rotl(2) ^ rotl(3) ^ rotl(4);
}

struct Tables {
    Table inverse{};       // 1/x in GF(2^4), 1/0 = 0x80
    Table cOver{};         // c/x, c/0 = 0x80
    Table toTowerLow{};    // the usual basis to the tower basis, by low and high nibble
    Table toTowerHigh{};
    Table toInvTowerLow{}; // the same after the inverse of the affine map (decryption's basis)
    Table toInvTowerHigh{};
    Table sbox[2]{};       // by io and jo: the affine map's linear part, in the tower basis
    Table sbox2[2]{};      // twice that
    Table sboxLast[2]{};   // the affine map's linear part in the usual basis
    Table invSbox[4][2]{}; // 9, 13, 11 and 14 times the inverse, in decryption's basis
    Table invSboxLast[2]{};// the inverse in the usual basis
    Table shiftRows{};
    Table invShiftRows{};
    Table rotate{};        // row r of each column takes row r + 1
    Table rotate3{};       // row r takes row r + 3
    std::uint8_t towerConstant = 0;    // 0x63 in the tower basis
    std::uint8_t invTowerConstant = 0; // 0x63 in decryption's basis
};

// Octet 4c + r of the state is row r of column c.
constexpr Table permutation(int columnStep, int rowShift) {
    Table t{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            const int from = rowShift == 0 ? ((col + columnStep * row) & 3) * 4 + row : col * 4 + ((row + rowShift) & 3);
            t[static_cast<std::size_t>(4 * col + row)] = static_cast<std::uint8_t>(from);
        }
    }
    return t;
}

struct Maps {
    unsigned toTower[256]{};
    unsigned fromTower[256]{};
    unsigned invAffine[256]{};
};

constexpr Maps makeMaps() {
    Maps m{};
    // A root of the AES polynomial x^8 + x^4 + x^3 + x + 1 in the tower field, and the
    // isomorphism that sends x to it.
    unsigned root = 0;
    for (unsigned t = 2; t < 256 && root == 0; ++t) {
        unsigned p[9] = {1};
        for (int i = 1; i <= 8; ++i) p[i] = towerMul(p[i - 1], t);
        if ((p[8] ^ p[4] ^ p[3] ^ p[1] ^ p[0]) == 0) root = t;
    }
    unsigned power[8] = {1};
    for (int i = 1; i < 8; ++i) power[i] = towerMul(power[i - 1], root);
    for (unsigned b = 0; b < 256; ++b) {
        unsigned t = 0;
        for (int i = 0; i < 8; ++i) {
            if ((b >> i) & 1) t ^= power[i];
        }
        m.toTower[b] = t;
        m.fromTower[t] = b;
        m.invAffine[affine(b)] = b;
    }
    return m;
}

constexpr Maps maps = makeMaps();

// The tables by io and by jo of the linear map f of the inverse (given in the tower basis).
template <class F>
constexpr void byInverse(Table (&t)[2], F f) {
    const unsigned ic = inv16(c), ic2 = mul16(ic, ic);
    for (unsigned n = 1; n < 16; ++n) {
        const unsigned a = inv16(n);
        t[0][n] = static_cast<std::uint8_t>(f((mul16(a, ic) ^ mul16(a, ic2)) << 4 | a));
        t[1][n] = static_cast<std::uint8_t>(f(mul16(a, ic2) << 4));
    }
}

constexpr Tables makeTables() {
    Tables t{};
    const auto tower = [](unsigned b) { return maps.toTower[b]; };
    const auto invTower = [](unsigned b) { return maps.toTower[maps.invAffine[b]]; };
    for (unsigned n = 0; n < 16; ++n) {
        t.inverse[n] = static_cast<std::uint8_t>(n == 0 ? 0x80 : inv16(n));
        t.cOver[n] = static_cast<std::uint8_t>(n == 0 ? 0x80 : mul16(c, inv16(n)));
        t.toTowerLow[n] = static_cast<std::uint8_t>(tower(n));
        t.toTowerHigh[n] = static_cast<std::uint8_t>(tower(n << 4));
        t.toInvTowerLow[n] = static_cast<std::uint8_t>(invTower(n));
        t.toInvTowerHigh[n] = static_cast<std::uint8_t>(invTower(n << 4));
    }
    const auto usual = [](unsigned y) { return maps.fromTower[y]; };
    byInverse(t.sbox, [&](unsigned y) { return tower(affine(usual(y))); });
    byInverse(t.sbox2, [&](unsigned y) { return tower(aesMul(2, affine(usual(y)))); });
    byInverse(t.sboxLast, [&](unsigned y) { return affine(usual(y)); });
    const unsigned factors[4] = {9, 13, 11, 14};
    for (int f = 0; f < 4; ++f) {
        byInverse(t.invSbox[f], [&](unsigned y) { return invTower(aesMul(factors[f], usual(y))); });
    }
    byInverse(t.invSboxLast, usual);
    t.shiftRows = permutation(1, 0);
    t.invShiftRows = permutation(3, 0);
    t.rotate = permutation(0, 1);
    t.rotate3 = permutation(0, 3);
    t.towerConstant = static_cast<std::uint8_t>(tower(0x63));
    t.invTowerConstant = static_cast<std::uint8_t>(invTower(0x63));
    return t;
}

alignas(16) constexpr Tables tables = makeTables();

// The lookups of the vector code on one octet, PSHUFB's zero for indices with bit 7 set.
constexpr unsigned look(const Table& t, unsigned index) { return (index & 0x80) != 0 ? 0 : t[index & 15]; }

constexpr unsigned inverted(const Table (&out)[2], unsigned x) {
    const unsigned l = x & 15, h = x >> 4, j = h ^ l;
    const unsigned cl = look(tables.cOver, l);
    const unsigned io = look(tables.inverse, look(tables.inverse, h) ^ cl) ^ j;
    const unsigned jo = look(tables.inverse, look(tables.inverse, j) ^ cl) ^ h;
    return look(out[0], io) ^ look(out[1], jo);
}

constexpr bool tablesHold() {
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned x = maps.toTower[b];
        const unsigned inv = aesInv(b);
        if (inverted(tables.sboxLast, x) != affine(inv)) return false;
        if (inverted(tables.sbox, x) != maps.toTower[affine(inv)]) return false;
        if (inverted(tables.sbox2, x) != maps.toTower[aesMul(2, affine(inv))]) return false;
        // Decryption's basis: the inverse S-box of s is the inverse of invAffine(s + 0x63).
        const unsigned y = maps.toTower[maps.invAffine[b]] ^ tables.invTowerConstant;
        const unsigned invS = aesInv(maps.invAffine[b ^ 0x63]);
        if (inverted(tables.invSboxLast, y) != invS) return false;
        if (inverted(tables.invSbox[0], y) != maps.toTower[maps.invAffine[aesMul(9, invS)]]) return false;
    }
    return maps.fromTower[maps.toTower[0x80]] == 0x80;
}

static_assert(tablesHold(), "the shuffle tables compute the S-box and its inverse");

}  // namespace
}  // namespace quorvel::vperm

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

namespace quorvel::vperm {
namespace {

inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i table(const Table& t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())); }
inline __m128i shuffle(__m128i t, __m128i index) { return _mm_shuffle_epi8(t, index); }
inline __m128i x(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }

// The tables as registers: made once per call, kept by the compiler where it has room.
struct Registers {
    __m128i low = _mm_set1_epi8(15);
    __m128i inverse = table(tables.inverse);
    __m128i cOver = table(tables.cOver);
};

// The two indices io and jo of an octet in the tower basis.
struct Inverted {
    __m128i io, jo;
};

inline Inverted invert(__m128i s, const Registers& r) {
    const __m128i l = _mm_and_si128(s, r.low);
    const __m128i h = _mm_and_si128(_mm_srli_epi16(s, 4), r.low);
    const __m128i j = x(h, l);
    const __m128i cl = shuffle(r.cOver, l);
    const __m128i hc = x(shuffle(r.inverse, h), cl);
    const __m128i jc = x(shuffle(r.inverse, j), cl);
    return {x(shuffle(r.inverse, hc), j), x(shuffle(r.inverse, jc), h)};
}

inline __m128i output(const Table (&t)[2], Inverted v) {
    return x(shuffle(table(t[0]), v.io), shuffle(table(t[1]), v.jo));
}

// A linear map of octets by its low and high nibble tables.
inline __m128i linear(__m128i s, const Table& low, const Table& high, __m128i mask) {
    return x(shuffle(table(low), _mm_and_si128(s, mask)), shuffle(table(high), _mm_and_si128(_mm_srli_epi16(s, 4), mask)));
}

inline __m128i keyAt(const std::uint8_t* keys, unsigned r) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * r));
}

// L independent blocks through the cipher, in the usual basis in and out.
template <unsigned Nr, std::size_t L>
inline void encryptN(__m128i (&s)[L], const std::uint8_t* keys) {
    const Registers r;
#pragma GCC unroll 8
    for (std::size_t b = 0; b < L; ++b) {
        s[b] = x(linear(s[b], tables.toTowerLow, tables.toTowerHigh, r.low), keyAt(keys, 0));
    }
    for (unsigned round = 1; round < Nr; ++round) {
        const __m128i key = keyAt(keys, round);
#pragma GCC unroll 8
        for (std::size_t b = 0; b < L; ++b) {
            const Inverted v = invert(shuffle(s[b], table(tables.shiftRows)), r);
            const __m128i a = output(tables.sbox, v);
            const __m128i e = x(output(tables.sbox2, v), shuffle(a, table(tables.rotate)));
            s[b] = x(x(e, shuffle(e, table(tables.rotate))), x(shuffle(a, table(tables.rotate3)), key));
        }
    }
    const __m128i last = keyAt(keys, Nr);
#pragma GCC unroll 8
    for (std::size_t b = 0; b < L; ++b) {
        s[b] = x(output(tables.sboxLast, invert(shuffle(s[b], table(tables.shiftRows)), r)), last);
    }
}

// The equivalent inverse cipher; InvMixColumns by Horner's rule over the column rotation.
template <unsigned Nr, std::size_t L>
inline void decryptN(__m128i (&s)[L], const std::uint8_t* keys) {
    const Registers r;
#pragma GCC unroll 8
    for (std::size_t b = 0; b < L; ++b) {
        s[b] = x(linear(s[b], tables.toInvTowerLow, tables.toInvTowerHigh, r.low), keyAt(keys, 0));
    }
    for (unsigned round = 1; round < Nr; ++round) {
        const __m128i key = keyAt(keys, round);
#pragma GCC unroll 8
        for (std::size_t b = 0; b < L; ++b) {
            const Inverted v = invert(shuffle(s[b], table(tables.invShiftRows)), r);
            const __m128i rot = table(tables.rotate);
            __m128i acc = output(tables.invSbox[0], v);
            acc = x(shuffle(acc, rot), output(tables.invSbox[1], v));
            acc = x(shuffle(acc, rot), output(tables.invSbox[2], v));
            acc = x(shuffle(acc, rot), output(tables.invSbox[3], v));
            s[b] = x(acc, key);
        }
    }
    const __m128i last = keyAt(keys, Nr);
#pragma GCC unroll 8
    for (std::size_t b = 0; b < L; ++b) {
        s[b] = x(output(tables.invSboxLast, invert(shuffle(s[b], table(tables.invShiftRows)), r)), last);
    }
}

constexpr std::size_t lanes = 4;

template <unsigned Nr, bool decrypt, std::size_t L>
inline void cryptN(__m128i (&s)[L], const std::uint8_t* keys) {
    if constexpr (decrypt) {
        decryptN<Nr, L>(s, keys);
    } else {
        encryptN<Nr, L>(s, keys);
    }
}

// n independent blocks, four at a time while four remain: block i is read with source(i) and
// its result handed to sink(i, r); the four sources are read before any sink runs.
template <unsigned Nr, bool decrypt, class Source, class Sink>
inline void parallel(const std::uint8_t* keys, std::size_t n, Source source, Sink sink) {
    std::size_t i = 0;
    for (; n - i >= lanes; i += lanes) {
        __m128i s[lanes];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) s[j] = source(i + j);
        cryptN<Nr, decrypt>(s, keys);
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) sink(i + j, s[j]);
    }
    for (; i < n; ++i) {
        __m128i s[1] = {source(i)};
        cryptN<Nr, decrypt>(s, keys);
        sink(i, s[0]);
    }
}

template <unsigned Nr, bool decrypt>
void blocks(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    parallel<Nr, decrypt>(
        keys, n, [in](std::size_t i) { return load(in + 16 * i); },
        [out](std::size_t i, __m128i r) { store(out + 16 * i, r); });
}

// out_i = in_i ^ crypt(x_i) (encryption) or crypt(in_i) ^ x_i (decryption).
template <unsigned Nr, bool decrypt>
void cryptXor(const std::uint8_t* keys, const std::uint8_t* xs, const std::uint8_t* in, std::uint8_t* out,
              std::size_t n) {
    const std::uint8_t* crypted = decrypt ? in : xs;
    const std::uint8_t* mask = decrypt ? xs : in;
    parallel<Nr, decrypt>(
        keys, n, [crypted](std::size_t i) { return load(crypted + 16 * i); },
        [mask, out](std::size_t i, __m128i r) { store(out + 16 * i, x(r, load(mask + 16 * i))); });
}

// The kinds of aesni::FeedbackKind.
constexpr int cbc = 0, mac = 1, cfb = 2, ofb = 3;

template <unsigned Nr, int kind>
void feedback(const std::uint8_t* keys, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    __m128i r[1] = {load(reg)};
    for (std::size_t i = 0; i < n; ++i) {
        const __m128i m = load(in + 16 * i);
        if constexpr (kind == cbc || kind == mac) {
            r[0] = x(r[0], m);
            encryptN<Nr>(r, keys);
            if constexpr (kind == cbc) store(out + 16 * i, r[0]);
        } else if constexpr (kind == cfb) {
            encryptN<Nr>(r, keys);
            r[0] = x(r[0], m);
            store(out + 16 * i, r[0]);
        } else {
            encryptN<Nr>(r, keys);
            store(out + 16 * i, x(m, r[0]));
        }
    }
    store(reg, r[0]);
}

template <unsigned Nr>
void feedbackOf(int kind, const std::uint8_t* keys, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out,
                std::size_t n) {
    switch (kind) {
        case cbc: feedback<Nr, cbc>(keys, reg, in, out, n); break;
        case mac: feedback<Nr, mac>(keys, reg, in, out, n); break;
        case cfb: feedback<Nr, cfb>(keys, reg, in, out, n); break;
        default: feedback<Nr, ofb>(keys, reg, in, out, n); break;
    }
}

template <class F>
inline void withRounds(unsigned rounds, F f) {
    switch (rounds) {
        case 10: f.template operator()<10>(); break;
        case 12: f.template operator()<12>(); break;
        default: f.template operator()<14>(); break;
    }
}

}  // namespace

std::uint32_t subWord(std::uint32_t word) noexcept {
    const Registers r;
    const __m128i s = linear(_mm_cvtsi32_si128(static_cast<int>(word)), tables.toTowerLow, tables.toTowerHigh, r.low);
    const __m128i out = x(output(tables.sboxLast, invert(s, r)), _mm_set1_epi8(0x63));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(out));
}

void prepareEncryptKeys(unsigned rounds, const std::uint8_t* keys, std::uint8_t* out) noexcept {
    const __m128i mask = _mm_set1_epi8(15);
    const __m128i constant = _mm_set1_epi8(static_cast<char>(tables.towerConstant));
    for (unsigned r = 0; r <= rounds; ++r) {
        const __m128i k = load(keys + 16 * r);
        __m128i v = x(k, _mm_set1_epi8(0x63));  // the last round works in the usual basis
        if (r < rounds) v = linear(k, tables.toTowerLow, tables.toTowerHigh, mask);
        if (r > 0 && r < rounds) v = x(v, constant);
        store(out + 16 * r, v);
    }
}

void prepareDecryptKeys(unsigned rounds, const std::uint8_t* keys, std::uint8_t* out) noexcept {
    const __m128i mask = _mm_set1_epi8(15);
    const __m128i constant = _mm_set1_epi8(static_cast<char>(tables.invTowerConstant));
    for (unsigned r = 0; r < rounds; ++r) {
        store(out + 16 * r, x(linear(load(keys + 16 * r), tables.toInvTowerLow, tables.toInvTowerHigh, mask), constant));
    }
    store(out + 16 * rounds, load(keys + 16 * rounds));
}

void encryptBlock(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() {
        __m128i s[1] = {load(in)};
        encryptN<Nr>(s, keys);
        store(out, s[0]);
    });
}

void decryptBlock(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() {
        __m128i s[1] = {load(in)};
        decryptN<Nr>(s, keys);
        store(out, s[0]);
    });
}

void encryptBlocks(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { blocks<Nr, false>(keys, in, out, n); });
}

void decryptBlocks(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { blocks<Nr, true>(keys, in, out, n); });
}

void encryptXor(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* xs, const std::uint8_t* in,
                std::uint8_t* out, std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { cryptXor<Nr, false>(keys, xs, in, out, n); });
}

void decryptXor(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, const std::uint8_t* xs,
                std::uint8_t* out, std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { cryptXor<Nr, true>(keys, xs, in, out, n); });
}

void encryptFeedback(unsigned rounds, const std::uint8_t* keys, int kind, std::uint8_t* reg, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { feedbackOf<Nr>(kind, keys, reg, in, out, n); });
}

}  // namespace quorvel::vperm

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
