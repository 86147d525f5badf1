// SHA-1: the block function of FIPS 180-4 section 6.1.2, portable, with the processor's SHA
// extensions where it has them, and otherwise where it has AVX2 and BMI2 with the message
// schedule of two blocks at a time in vector registers and the steps with the BMI rotates.

#include "digest/sha1.h"

#include <utility>

#include "bigint/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEL_SHA1_NI 1
#define QUORVEL_SHA1_AVX2 1
#endif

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

#ifdef QUORVEL_SHA1_NI

// The block function with the SHA extensions. The registers hold a to d with a in the top
// lane, and e (plus the first message word of the next four steps) in the top lane of one
// of two registers in turn. sha1rnds4 runs four steps; sha1nexte takes e from the a of
// four steps back (ROTL30) and adds the next message words. The message schedule is a
// window of four registers of four words, W[t] in the top lane: sha1msg1, an exclusive or
// and sha1msg2 make the words of group g + 4 from those of groups g to g + 3.
struct sha1_ni_state_type {
    __m128i abcd;
    __m128i e[2];
    __m128i w[4];
};

// Steps 4G to 4G + 3 with the schedule work that they leave room for.
template <std::size_t G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void sha1NiGroup(sha1_ni_state_type& s,
                                                                              const std::uint8_t* block) {
    constexpr std::size_t cur = G % 4, next = (G + 1) % 4, previous = (G + 3) % 4, before = (G + 2) % 4;
    if constexpr (G < 4) {
        const __m128i reverse = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
        s.w[cur] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * G)), reverse);
    }
    if constexpr (G == 0)
        s.e[0] = _mm_add_epi32(s.e[0], s.w[0]);
    else
        s.e[G % 2] = _mm_sha1nexte_epu32(s.e[G % 2], s.w[cur]);
    s.e[(G + 1) % 2] = s.abcd;
    if constexpr (G >= 3 && G <= 18) s.w[next] = _mm_sha1msg2_epu32(s.w[next], s.w[cur]);
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, s.e[G % 2], G / 5);
    if constexpr (G >= 1 && G <= 16) s.w[previous] = _mm_sha1msg1_epu32(s.w[previous], s.w[cur]);
    if constexpr (G >= 2 && G <= 17) s.w[before] = _mm_xor_si128(s.w[before], s.w[cur]);
}

template <std::size_t... G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void sha1NiGroups(sha1_ni_state_type& s,
                                                                               const std::uint8_t* block,
                                                                               std::index_sequence<G...>) {
    (sha1NiGroup<G>(s, block), ...);
}

__attribute__((target("sha,sse4.1"))) void sha1NiCompress(NSha1::chain_type& chain, const std::uint8_t* blocks,
                                                          std::size_t count) {
    sha1_ni_state_type s;
    s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain.data())), 0x1b);
    __m128i e = _mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0);
    for (; count != 0; --count, blocks += 64) {
        const __m128i abcdBefore = s.abcd;
        const __m128i eBefore = e;
        s.e[0] = e;
        sha1NiGroups(s, blocks, std::make_index_sequence<20>());
        e = _mm_sha1nexte_epu32(s.e[0], eBefore);
        s.abcd = _mm_add_epi32(s.abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain.data()), _mm_shuffle_epi32(s.abcd, 0x1b));
    chain[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

#endif

#ifdef QUORVEL_SHA1_AVX2

// The message schedule of two blocks at a time: each 256-bit register holds four consecutive
// words of the schedule, those of the first block in its low half and those of the second in
// its high half. Words 16 to 31 follow the definition, W[t] = ROTL1(W[t-3] ^ W[t-8] ^ W[t-14]
// ^ W[t-16]), where the last word of a group needs the first one of the same group; from word
// 32 on the equivalent W[t] = ROTL2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]) reaches back at
// least six words, so that a group of four takes no word of itself. A window of 32 words per
// block stays in registers; each group with its constant added goes to a table from which the
// steps of the first block read the low halves and then those of the second block the high
// halves. The steps are the portable ones compiled with BMI1 and BMI2 (rorx, andn).

#define QUORVEL_AVX2_BMI2 __attribute__((target("avx2,bmi,bmi2"), always_inline)) inline

constexpr std::uint32_t sha1K[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

// Step T with K + W given.
template <std::size_t T>
QUORVEL_AVX2_BMI2 void sha1TableStep(std::uint32_t (&v)[5], std::uint32_t kw) {
    constexpr std::size_t a = (80 - T) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5, e = (a + 4) % 5;
    std::uint32_t f;
    if constexpr (T < 20)
        f = (v[b] & v[c]) + (~v[b] & v[d]);  // Ch
    else if constexpr (T < 40 || T >= 60)
        f = v[b] ^ v[c] ^ v[d];  // Parity
    else
        f = (v[b] & v[c]) + (v[d] & (v[b] ^ v[c]));  // Maj
    v[e] += rotateLeft(v[a], 5) + f + kw;
    v[b] = rotateLeft(v[b], 30);
}

// The steps of one block from the table, the half of each group given by Half.
template <std::size_t Half, std::size_t... T>
QUORVEL_AVX2_BMI2 void sha1TableSteps(std::uint32_t (&v)[5], const std::uint32_t* kw, std::index_sequence<T...>) {
    (sha1TableStep<T>(v, kw[8 * (T / 4) + 4 * Half + T % 4]), ...);
}

// After the table is written: the steps read it from memory, one word per addition, where the
// compiler would otherwise take the words out of the schedule's vector registers one by one.
QUORVEL_AVX2_BMI2 void tableWritten(const void* table) { __asm__ volatile("" : : "r"(table) : "memory"); }

template <int N>
QUORVEL_AVX2_BMI2 __m256i rotateLeftx8(__m256i x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N));
}

// Words 4G to 4G + 3 of both blocks (G from 4 to 19) in place of words 4G - 32 to 4G - 29, and
// into the table with their constant.
template <std::size_t G>
QUORVEL_AVX2_BMI2 void sha1ScheduleGroup(__m256i (&x)[8], std::uint32_t* kw) {
    __m256i& w = x[G % 8];
    if constexpr (G < 8) {
        // W[t-16..t-13] ^ W[t-14..t-11] ^ W[t-8..t-5] ^ (W[t-3], W[t-2], W[t-1], 0); then W[t],
        // rotated once more, goes into the last lane.
        const __m256i w16 = x[(G + 4) % 8];
        __m256i sum = _mm256_xor_si256(w16, _mm256_alignr_epi8(x[(G + 5) % 8], w16, 8));
        sum = _mm256_xor_si256(_mm256_xor_si256(sum, x[(G + 6) % 8]), _mm256_srli_si256(x[(G + 7) % 8], 4));
        const __m256i rotated = rotateLeftx8<1>(sum);
        w = _mm256_xor_si256(rotated, rotateLeftx8<1>(_mm256_slli_si256(rotated, 12)));
    } else {
        // W[t-6..t-3] ^ W[t-16..t-13] ^ W[t-28..t-25] ^ W[t-32..t-29].
        const __m256i w6 = _mm256_alignr_epi8(x[(G + 7) % 8], x[(G + 6) % 8], 8);
        w = rotateLeftx8<2>(
            _mm256_xor_si256(_mm256_xor_si256(w6, x[(G + 4) % 8]), _mm256_xor_si256(x[(G + 1) % 8], w)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(kw + 8 * G),
                       _mm256_add_epi32(w, _mm256_set1_epi32(static_cast<int>(sha1K[G / 5]))));
    tableWritten(kw);
}

// Steps 4G to 4G + 3 of the first block with the schedule of group G + 4.
template <std::size_t G>
QUORVEL_AVX2_BMI2 void sha1FirstBlockGroup(std::uint32_t (&v)[5], __m256i (&x)[8], std::uint32_t* kw) {
    if constexpr (G + 4 < 20) sha1ScheduleGroup<G + 4>(x, kw);
    sha1TableSteps<0>(v, kw, std::index_sequence<4 * G, 4 * G + 1, 4 * G + 2, 4 * G + 3>());
}

template <std::size_t... G>
QUORVEL_AVX2_BMI2 void sha1FirstBlock(std::uint32_t (&v)[5], __m256i (&x)[8], std::uint32_t* kw,
                                      std::index_sequence<G...>) {
    (sha1FirstBlockGroup<G>(v, x, kw), ...);
}

__attribute__((target("avx2,bmi,bmi2"))) void sha1Avx2Compress(NSha1::chain_type& chain, const std::uint8_t* blocks,
                                                                std::size_t count) {
    alignas(32) std::uint32_t kw[160];
    const __m256i swap = _mm256_set_epi64x(0x0c0d0e0f08090a0b, 0x0405060700010203, 0x0c0d0e0f08090a0b,
                                           0x0405060700010203);
    while (count != 0) {
        const std::size_t pair = count >= 2 ? 2 : 1;
        const std::uint8_t* second = blocks + 64 * (pair - 1);
        __m256i x[8];
        for (std::size_t i = 0; i < 4; ++i) {
            const __m256i both = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * i)), 1);
            x[i] = _mm256_shuffle_epi8(both, swap);
            _mm256_store_si256(reinterpret_cast<__m256i*>(kw + 8 * i),
                               _mm256_add_epi32(x[i], _mm256_set1_epi32(static_cast<int>(sha1K[0]))));
        }
        tableWritten(kw);
        std::uint32_t v[5] = {chain[0], chain[1], chain[2], chain[3], chain[4]};
        sha1FirstBlock(v, x, kw, std::make_index_sequence<20>());
        for (std::size_t i = 0; i < 5; ++i) chain[i] += v[i];
        if (pair == 2) {
            std::uint32_t u[5] = {chain[0], chain[1], chain[2], chain[3], chain[4]};
            sha1TableSteps<1>(u, kw, std::make_index_sequence<80>());
            for (std::size_t i = 0; i < 5; ++i) chain[i] += u[i];
        }
        blocks += 64 * pair;
        count -= pair;
    }
}

#undef QUORVEL_AVX2_BMI2

#endif

}  // namespace

NSha1::NSha1() : NBlockDigest(sha1Initial, 160, sha1Oid) {}

void NSha1::compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef QUORVEL_SHA1_NI
    if (processor::usesFeature(processor::featureSha)) {
        sha1NiCompress(chain_, blocks, count);
        return;
    }
#endif
#ifdef QUORVEL_SHA1_AVX2
    constexpr unsigned vectorSchedule = processor::featureAvx2 | processor::featureBmi2;
    if ((processor::allowedFeatures() & vectorSchedule) == vectorSchedule) {
        sha1Avx2Compress(chain_, blocks, count);
        return;
    }
#endif
    for (; count != 0; --count, blocks += 64) {
        std::uint32_t w[16];
        byte_order::loadBlock<std::uint32_t, true>(w, blocks);
        std::uint32_t v[5] = {chain_[0], chain_[1], chain_[2], chain_[3], chain_[4]};
        sha1Steps(v, w, std::make_index_sequence<80>());
        for (std::size_t i = 0; i < 5; ++i) chain_[i] += v[i];
    }
}

}  // namespace quorvel
