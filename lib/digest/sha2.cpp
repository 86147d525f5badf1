// SHA-2: the block functions of FIPS 180-4 sections 6.2.2 and 6.4.2 and the constants of
// sections 4.2.2, 4.2.3 and 5.3. The SHA-256 one (also SHA-224's) uses the processor's SHA
// extensions where it has them; without them, and for SHA-512 and SHA-384, processors with
// AVX2 and BMI2 compute the message schedule of two blocks at a time in vector registers and
// the rounds with the BMI rotates.

#include "digest/sha2.h"

#include <array>
#include <utility>

#include "bigint/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEL_SHA256_NI 1
#define QUORVEL_SHA2_AVX2 1
#endif

namespace quorvel {

namespace {

using byte_order::rotateRight;

// clang-format off
constexpr NSha224::chain_type sha224Initial = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4,
};
constexpr NSha256::chain_type sha256Initial = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
constexpr NSha384::chain_type sha384Initial = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
constexpr NSha512::chain_type sha512Initial = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

constexpr std::uint8_t sha224Oid[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04};
constexpr std::uint8_t sha256Oid[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr std::uint8_t sha384Oid[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
constexpr std::uint8_t sha512Oid[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};

constexpr std::uint64_t sha512K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};
// clang-format on

// The word-size dependent part: round count, the rotation and shift amounts of the four
// sigma functions, and the round constants (the SHA-256 ones are the high halves of the
// first 64 SHA-512 ones).
template <class Word>
struct sha2_shape_type;

template <>
struct sha2_shape_type<std::uint32_t> {
    static constexpr std::size_t rounds = 64;
    static constexpr unsigned bigSigma0[3] = {2, 13, 22}, bigSigma1[3] = {6, 11, 25};
    static constexpr unsigned smallSigma0[3] = {7, 18, 3}, smallSigma1[3] = {17, 19, 10};
    static constexpr std::uint32_t k(std::size_t t) { return static_cast<std::uint32_t>(sha512K[t] >> 32); }
};

template <>
struct sha2_shape_type<std::uint64_t> {
    static constexpr std::size_t rounds = 80;
    static constexpr unsigned bigSigma0[3] = {28, 34, 39}, bigSigma1[3] = {14, 18, 41};
    static constexpr unsigned smallSigma0[3] = {1, 8, 7}, smallSigma1[3] = {19, 61, 6};
    static constexpr std::uint64_t k(std::size_t t) { return sha512K[t]; }
};

template <class Word>
inline Word bigSigma(Word x, const unsigned (&r)[3]) {
    return rotateRight(x, r[0]) ^ rotateRight(x, r[1]) ^ rotateRight(x, r[2]);
}

template <class Word>
inline Word smallSigma(Word x, const unsigned (&r)[3]) {
    return rotateRight(x, r[0]) ^ rotateRight(x, r[1]) ^ (x >> r[2]);
}

// Round T, with the message schedule kept as a window of 16 words. The registers keep their
// places and the roles a to h move one register back per round:
// T1 = Sigma1(e) + Ch(e, f, g) + K + W; h += T1; d += h; h += Sigma0(a) + Maj(a, b, c).
template <class Word, std::size_t T>
inline void sha2Round(Word (&v)[8], Word (&w)[16]) {
    using shape = sha2_shape_type<Word>;
    constexpr std::size_t a = (8 - T % 8) % 8, b = (a + 1) % 8, c = (a + 2) % 8, d = (a + 3) % 8;
    constexpr std::size_t e = (a + 4) % 8, f = (a + 5) % 8, g = (a + 6) % 8, h = (a + 7) % 8;
    if constexpr (T >= 16) {
        w[T % 16] += smallSigma(w[(T - 2) % 16], shape::smallSigma1) + w[(T - 7) % 16] +
                     smallSigma(w[(T - 15) % 16], shape::smallSigma0);
    }
    v[h] += bigSigma(v[e], shape::bigSigma1) + (v[g] ^ (v[e] & (v[f] ^ v[g]))) + shape::k(T) + w[T % 16];
    v[d] += v[h];
    v[h] += bigSigma(v[a], shape::bigSigma0) + ((v[a] & v[b]) | (v[c] & (v[a] | v[b])));
}

template <class Word, std::size_t... T>
inline void sha2Rounds(Word (&v)[8], Word (&w)[16], std::index_sequence<T...>) {
    (sha2Round<Word, T>(v, w), ...);
}

#ifdef QUORVEL_SHA256_NI

// The SHA-256 round constants in the order the SHA extensions take them, four per group.
alignas(16) constexpr auto sha256NiK = [] {
    std::array<std::uint32_t, 64> k{};
    for (std::size_t t = 0; t < 64; ++t) k[t] = sha2_shape_type<std::uint32_t>::k(t);
    return k;
}();

// The block function with the SHA extensions. sha256rnds2 runs two rounds on the halves
// ABEF and CDGH of the working variables (a and c in the top lanes), taking the two sums
// K + W from the low half of its third operand; each group of four rounds calls it twice. The
// message schedule is a window of four registers of four words, W[t] in the low lane:
// sha256msg1 adds sigma0 of the following words, the words seven back are added, and
// sha256msg2 adds sigma1 of the words two back, giving the words of group g + 4.
struct sha256_ni_state_type {
    __m128i abef;
    __m128i cdgh;
    __m128i w[4];
};

// Rounds 4G to 4G + 3 with the schedule work that they leave room for.
template <std::size_t G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void sha256NiGroup(sha256_ni_state_type& s,
                                                                                const std::uint8_t* block) {
    constexpr std::size_t cur = G % 4, next = (G + 1) % 4, previous = (G + 3) % 4;
    if constexpr (G < 4) {
        const __m128i swapWords = _mm_set_epi64x(0x0c0d0e0f08090a0b, 0x0405060700010203);
        s.w[cur] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * G)), swapWords);
    }
    __m128i kw = _mm_add_epi32(s.w[cur], _mm_load_si128(reinterpret_cast<const __m128i*>(sha256NiK.data() + 4 * G)));
    s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, kw);
    if constexpr (G >= 3 && G <= 14) {
        s.w[next] = _mm_add_epi32(s.w[next], _mm_alignr_epi8(s.w[cur], s.w[previous], 4));
        s.w[next] = _mm_sha256msg2_epu32(s.w[next], s.w[cur]);
    }
    kw = _mm_shuffle_epi32(kw, 0x0e);
    s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, kw);
    if constexpr (G >= 1 && G <= 12) s.w[previous] = _mm_sha256msg1_epu32(s.w[previous], s.w[cur]);
}

template <std::size_t... G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void sha256NiGroups(sha256_ni_state_type& s,
                                                                                 const std::uint8_t* block,
                                                                                 std::index_sequence<G...>) {
    (sha256NiGroup<G>(s, block), ...);
}

__attribute__((target("sha,sse4.1"))) void sha256NiCompress(std::uint32_t* chain, const std::uint8_t* blocks,
                                                            std::size_t count) {
    sha256_ni_state_type s;
    const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)), 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain + 4)), 0x1b);
    s.abef = _mm_alignr_epi8(cdab, efgh, 8);
    s.cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
    for (; count != 0; --count, blocks += 64) {
        const __m128i abefBefore = s.abef;
        const __m128i cdghBefore = s.cdgh;
        sha256NiGroups(s, blocks, std::make_index_sequence<16>());
        s.abef = _mm_add_epi32(s.abef, abefBefore);
        s.cdgh = _mm_add_epi32(s.cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(s.abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(s.cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif

#ifdef QUORVEL_SHA2_AVX2

// The message schedule of two blocks at a time: each 256-bit register holds four (SHA-256) or
// two (SHA-512) consecutive words of the schedule, those of the first block in its low half
// and the same words of the second block in its high half, so that the in-lane operations
// (shifts, alignr, shuffles) work on both blocks at once. A window of 16 words per block is
// kept in registers; each new group of words, with its round constants added, goes to a table
// from which the scalar rounds of the first block read the low halves, and then those of the
// second block the high halves. The schedule of a group is computed while the rounds of the
// group 16 words before run, where the processor finds independent work for its vector units.
//
// The rounds are the portable ones, compiled with BMI1 and BMI2: the rotates become rorx (no
// flags, the source kept) and Ch's ~e & g becomes andn. Maj is b ^ ((a ^ b) & (b ^ c)), whose
// b ^ c is the a ^ b of the round before.

#define QUORVEL_AVX2_BMI2 __attribute__((target("avx2,bmi,bmi2"), always_inline)) inline

// The round constants of each group repeated for the two halves of a register.
template <class Word>
constexpr auto pairedRoundConstants() {
    using shape = sha2_shape_type<Word>;
    constexpr std::size_t perGroup = 16 / sizeof(Word);
    std::array<Word, 2 * shape::rounds> k{};
    for (std::size_t t = 0; t < shape::rounds; ++t) {
        k[2 * perGroup * (t / perGroup) + t % perGroup] = shape::k(t);
        k[2 * perGroup * (t / perGroup) + perGroup + t % perGroup] = shape::k(t);
    }
    return k;
}

alignas(32) constexpr auto sha256PairedK = pairedRoundConstants<std::uint32_t>();
alignas(32) constexpr auto sha512PairedK = pairedRoundConstants<std::uint64_t>();

// Round T on the working variables with K + W given; bc carries b ^ c from round to round.
template <class Word, std::size_t T>
QUORVEL_AVX2_BMI2 void sha2TableRound(Word (&v)[8], Word& bc, Word kw) {
    using shape = sha2_shape_type<Word>;
    constexpr std::size_t a = (8 - T % 8) % 8, b = (a + 1) % 8;
    constexpr std::size_t d = (a + 3) % 8, e = (a + 4) % 8, f = (a + 5) % 8, g = (a + 6) % 8, h = (a + 7) % 8;
    v[h] += bigSigma(v[e], shape::bigSigma1) + ((v[e] & v[f]) + (~v[e] & v[g])) + kw;
    v[d] += v[h];
    const Word ab = v[a] ^ v[b];
    v[h] += bigSigma(v[a], shape::bigSigma0) + (v[b] ^ (ab & bc));
    bc = ab;
}

// The rounds of one block from the table, the half of each group given by Half.
template <class Word, std::size_t Half, std::size_t... T>
QUORVEL_AVX2_BMI2 void sha2TableRounds(Word (&v)[8], Word& bc, const Word* kw, std::index_sequence<T...>) {
    constexpr std::size_t perGroup = 16 / sizeof(Word);
    (sha2TableRound<Word, T>(v, bc, kw[2 * perGroup * (T / perGroup) + perGroup * Half + T % perGroup]), ...);
}

// Two blocks (or one, loaded into both halves) in the byte order of the words, one per half.
QUORVEL_AVX2_BMI2 __m256i loadPair(const std::uint8_t* first, const std::uint8_t* second, __m256i swap) {
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
    return _mm256_shuffle_epi8(both, swap);
}

// After the table is written: the rounds read it from memory, one word per addition, where the
// compiler would otherwise take the words out of the schedule's vector registers one by one.
QUORVEL_AVX2_BMI2 void tableWritten(const void* table) { __asm__ volatile("" : : "r"(table) : "memory"); }

QUORVEL_AVX2_BMI2 __m256i xor3(__m256i x, __m256i y, __m256i z) {
    return _mm256_xor_si256(_mm256_xor_si256(x, y), z);
}

// SHA-256's sigma0 (ROTR 7, ROTR 18, SHR 3) on 32-bit lanes.
QUORVEL_AVX2_BMI2 __m256i sha256Sigma0x8(__m256i x) {
    return xor3(_mm256_xor_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25)),
                _mm256_xor_si256(_mm256_srli_epi32(x, 18), _mm256_slli_epi32(x, 14)), _mm256_srli_epi32(x, 3));
}

// sigma1 of words that stand twice in a 64-bit lane (x, x): shifting the lane right by 17 and
// 19 leaves ROTR 17 and ROTR 19 of x in its low half, where the result is.
QUORVEL_AVX2_BMI2 __m256i sha256Sigma1Doubled(__m256i xx) {
    return xor3(_mm256_srli_epi64(xx, 17), _mm256_srli_epi64(xx, 19), _mm256_srli_epi32(xx, 10));
}

// Words 4G to 4G + 3 of both blocks (G from 4 to 15) in place of words 4G - 16 to 4G - 13, and
// into the table with their constants. The first two words need sigma1 of the last two of
// the group before; the other two need it of the first two of this group.
template <std::size_t G>
QUORVEL_AVX2_BMI2 void sha256ScheduleGroup(__m256i (&x)[4], std::uint32_t* kw) {
    __m256i& w = x[G % 4];
    const __m256i w15 = _mm256_alignr_epi8(x[(G + 1) % 4], w, 4);            // W[t-15..t-12]
    const __m256i w7 = _mm256_alignr_epi8(x[(G + 3) % 4], x[(G + 2) % 4], 4);  // W[t-7..t-4]
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(w, w7), sha256Sigma0x8(w15));
    // (W[t-2], W[t-2], W[t-1], W[t-1]): the two results in lanes 0 and 2, moved to lanes 0 and 1.
    const __m256i sigma1Before = sha256Sigma1Doubled(_mm256_shuffle_epi32(x[(G + 3) % 4], 0xfa));
    const __m256i low = _mm256_add_epi32(sum, _mm256_shuffle_epi32(sigma1Before, 0x08));
    // (W[t], W[t], W[t+1], W[t+1]): the results moved to lanes 2 and 3.
    const __m256i sigma1Here = sha256Sigma1Doubled(_mm256_shuffle_epi32(low, 0x50));
    w = _mm256_blend_epi32(low, _mm256_add_epi32(sum, _mm256_shuffle_epi32(sigma1Here, 0x80)), 0xcc);
    const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(sha256PairedK.data() + 8 * G));
    _mm256_store_si256(reinterpret_cast<__m256i*>(kw + 8 * G), _mm256_add_epi32(w, k));
    tableWritten(kw);
}

// Rounds 4G to 4G + 3 of the first block with the schedule of group G + 4.
template <std::size_t G>
QUORVEL_AVX2_BMI2 void sha256FirstBlockGroup(std::uint32_t (&v)[8], std::uint32_t& bc, __m256i (&x)[4],
                                             std::uint32_t* kw) {
    if constexpr (G + 4 < 16) sha256ScheduleGroup<G + 4>(x, kw);
    sha2TableRounds<std::uint32_t, 0>(v, bc, kw, std::index_sequence<4 * G, 4 * G + 1, 4 * G + 2, 4 * G + 3>());
}

template <std::size_t... G>
QUORVEL_AVX2_BMI2 void sha256FirstBlock(std::uint32_t (&v)[8], std::uint32_t& bc, __m256i (&x)[4], std::uint32_t* kw,
                                        std::index_sequence<G...>) {
    (sha256FirstBlockGroup<G>(v, bc, x, kw), ...);
}

__attribute__((target("avx2,bmi,bmi2"))) void sha256Avx2Compress(std::uint32_t* chain, const std::uint8_t* blocks,
                                                                  std::size_t count) {
    alignas(32) std::uint32_t kw[128];
    const __m256i swap = _mm256_set_epi64x(0x0c0d0e0f08090a0b, 0x0405060700010203, 0x0c0d0e0f08090a0b,
                                           0x0405060700010203);
    while (count != 0) {
        const std::size_t pair = count >= 2 ? 2 : 1;
        const std::uint8_t* second = blocks + 64 * (pair - 1);
        __m256i x[4];
        for (std::size_t i = 0; i < 4; ++i) {
            x[i] = loadPair(blocks + 16 * i, second + 16 * i, swap);
            _mm256_store_si256(reinterpret_cast<__m256i*>(kw + 8 * i),
                               _mm256_add_epi32(x[i], _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                          sha256PairedK.data() + 8 * i))));
        }
        tableWritten(kw);
        std::uint32_t v[8];
        for (std::size_t i = 0; i < 8; ++i) v[i] = chain[i];
        std::uint32_t bc = v[1] ^ v[2];
        sha256FirstBlock(v, bc, x, kw, std::make_index_sequence<16>());
        for (std::size_t i = 0; i < 8; ++i) chain[i] += v[i];
        if (pair == 2) {
            for (std::size_t i = 0; i < 8; ++i) v[i] = chain[i];
            bc = v[1] ^ v[2];
            sha2TableRounds<std::uint32_t, 1>(v, bc, kw, std::make_index_sequence<64>());
            for (std::size_t i = 0; i < 8; ++i) chain[i] += v[i];
        }
        blocks += 64 * pair;
        count -= pair;
    }
}

// SHA-512's sigma0 (ROTR 1, ROTR 8, SHR 7) and sigma1 (ROTR 19, ROTR 61, SHR 6) on 64-bit lanes;
// ROTR 8 moves whole octets, one shuffle.
QUORVEL_AVX2_BMI2 __m256i sha512Sigma0x4(__m256i x) {
    const __m256i rotateOctet = _mm256_set_epi64x(0x080f0e0d0c0b0a09, 0x0007060504030201, 0x080f0e0d0c0b0a09,
                                                  0x0007060504030201);
    return xor3(_mm256_xor_si256(_mm256_srli_epi64(x, 1), _mm256_slli_epi64(x, 63)),
                _mm256_shuffle_epi8(x, rotateOctet), _mm256_srli_epi64(x, 7));
}

QUORVEL_AVX2_BMI2 __m256i sha512Sigma1x4(__m256i x) {
    return xor3(_mm256_xor_si256(_mm256_srli_epi64(x, 19), _mm256_slli_epi64(x, 45)),
                _mm256_xor_si256(_mm256_srli_epi64(x, 61), _mm256_slli_epi64(x, 3)), _mm256_srli_epi64(x, 6));
}

// Words 2G and 2G + 1 of both blocks (G from 8 to 39) in place of words 2G - 16 and 2G - 15,
// and into the table with their constants.
template <std::size_t G>
QUORVEL_AVX2_BMI2 void sha512ScheduleGroup(__m256i (&x)[8], std::uint64_t* kw) {
    __m256i& w = x[G % 8];
    const __m256i w15 = _mm256_alignr_epi8(x[(G + 1) % 8], w, 8);            // W[t-15], W[t-14]
    const __m256i w7 = _mm256_alignr_epi8(x[(G + 5) % 8], x[(G + 4) % 8], 8);  // W[t-7], W[t-6]
    w = _mm256_add_epi64(_mm256_add_epi64(w, w7),
                         _mm256_add_epi64(sha512Sigma0x4(w15), sha512Sigma1x4(x[(G + 7) % 8])));
    const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(sha512PairedK.data() + 4 * G));
    _mm256_store_si256(reinterpret_cast<__m256i*>(kw + 4 * G), _mm256_add_epi64(w, k));
    tableWritten(kw);
}

// Rounds 2G and 2G + 1 of the first block with the schedule of group G + 8.
template <std::size_t G>
QUORVEL_AVX2_BMI2 void sha512FirstBlockGroup(std::uint64_t (&v)[8], std::uint64_t& bc, __m256i (&x)[8],
                                             std::uint64_t* kw) {
    if constexpr (G + 8 < 40) sha512ScheduleGroup<G + 8>(x, kw);
    sha2TableRounds<std::uint64_t, 0>(v, bc, kw, std::index_sequence<2 * G, 2 * G + 1>());
}

template <std::size_t... G>
QUORVEL_AVX2_BMI2 void sha512FirstBlock(std::uint64_t (&v)[8], std::uint64_t& bc, __m256i (&x)[8], std::uint64_t* kw,
                                        std::index_sequence<G...>) {
    (sha512FirstBlockGroup<G>(v, bc, x, kw), ...);
}

__attribute__((target("avx2,bmi,bmi2"))) void sha512Avx2Compress(std::uint64_t* chain, const std::uint8_t* blocks,
                                                                  std::size_t count) {
    alignas(32) std::uint64_t kw[160];
    const __m256i swap = _mm256_set_epi64x(0x08090a0b0c0d0e0f, 0x0001020304050607, 0x08090a0b0c0d0e0f,
                                           0x0001020304050607);
    while (count != 0) {
        const std::size_t pair = count >= 2 ? 2 : 1;
        const std::uint8_t* second = blocks + 128 * (pair - 1);
        __m256i x[8];
        for (std::size_t i = 0; i < 8; ++i) {
            x[i] = loadPair(blocks + 16 * i, second + 16 * i, swap);
            _mm256_store_si256(reinterpret_cast<__m256i*>(kw + 4 * i),
                               _mm256_add_epi64(x[i], _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                          sha512PairedK.data() + 4 * i))));
        }
        tableWritten(kw);
        std::uint64_t v[8];
        for (std::size_t i = 0; i < 8; ++i) v[i] = chain[i];
        std::uint64_t bc = v[1] ^ v[2];
        sha512FirstBlock(v, bc, x, kw, std::make_index_sequence<40>());
        for (std::size_t i = 0; i < 8; ++i) chain[i] += v[i];
        if (pair == 2) {
            for (std::size_t i = 0; i < 8; ++i) v[i] = chain[i];
            bc = v[1] ^ v[2];
            sha2TableRounds<std::uint64_t, 1>(v, bc, kw, std::make_index_sequence<80>());
            for (std::size_t i = 0; i < 8; ++i) chain[i] += v[i];
        }
        blocks += 128 * pair;
        count -= pair;
    }
}

#undef QUORVEL_AVX2_BMI2

#endif

}  // namespace

template <class Word>
void NSha2Base<Word>::compress(const std::uint8_t* blocks, std::size_t count) {
    auto& chain = this->chain_;
#ifdef QUORVEL_SHA256_NI
    if constexpr (sizeof(Word) == 4) {
        if (processor::usesFeature(processor::featureSha)) {
            sha256NiCompress(chain.data(), blocks, count);
            return;
        }
    }
#endif
#ifdef QUORVEL_SHA2_AVX2
    constexpr unsigned vectorSchedule = processor::featureAvx2 | processor::featureBmi2;
    if ((processor::allowedFeatures() & vectorSchedule) == vectorSchedule) {
        if constexpr (sizeof(Word) == 4)
            sha256Avx2Compress(chain.data(), blocks, count);
        else
            sha512Avx2Compress(chain.data(), blocks, count);
        return;
    }
#endif
    for (; count != 0; --count, blocks += 16 * sizeof(Word)) {
        Word w[16];
        byte_order::loadBlock<Word, true>(w, blocks);
        Word v[8];
        for (std::size_t i = 0; i < 8; ++i) v[i] = chain[i];
        sha2Rounds(v, w, std::make_index_sequence<sha2_shape_type<Word>::rounds>());
        for (std::size_t i = 0; i < 8; ++i) chain[i] += v[i];
    }
}

template class NSha2Base<std::uint32_t>;
template class NSha2Base<std::uint64_t>;

NSha224::NSha224() : NSha2Base(sha224Initial, 224, sha224Oid) {}
NSha256::NSha256() : NSha2Base(sha256Initial, 256, sha256Oid) {}
NSha384::NSha384() : NSha2Base(sha384Initial, 384, sha384Oid) {}
NSha512::NSha512() : NSha2Base(sha512Initial, 512, sha512Oid) {}

}  // namespace quorvel
