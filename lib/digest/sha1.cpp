// SHA-1: the block function of FIPS 180-4 section 6.1.2, portable and with the processor's
// SHA extensions where it has them.

#include "digest/sha1.h"

#include <utility>

#include "bigint/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEL_SHA1_NI 1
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

}  // namespace

NSha1::NSha1() : NBlockDigest(sha1Initial, 160, sha1Oid) {}

void NSha1::compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef QUORVEL_SHA1_NI
    if (processor::usesFeature(processor::featureSha)) {
        sha1NiCompress(chain_, blocks, count);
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
