// AES with the AES-NI instructions: eight independent blocks in flight where the mode allows
// it (the instructions have a latency of several cycles but accept a new block every cycle),
// one block at a time where each block needs the one before. Where the processor has VAES
// with AVX-512, the independent blocks go 32 at a time, four to a 512-bit register.
//
// Everything below the target pragma is compiled for processors with AES-NI and SSE4.1 and is
// reached only after the run-time check; the file therefore defines no inline function or
// template that other files could share, and includes the standard headers before the pragma.

#include "cipher/rijndael_aesni.h"

#include <immintrin.h>

#include "bigint/processor.h"

namespace quorvel::aesni {
namespace {

// VAES on 512-bit registers.
bool wideAllowed() noexcept { return processor::usesFeature(processor::featureVaes); }

}  // namespace
}  // namespace quorvel::aesni

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("vaes,avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("vaes,avx512f")
#endif

namespace quorvel::aesni {
namespace {

constexpr std::size_t wideLanes = 8;             // registers in flight
constexpr std::size_t wideBlocks = 4 * wideLanes;  // blocks in flight

template <unsigned Nr>
struct WideRoundKeys {
    __m512i k[Nr + 1];
    explicit WideRoundKeys(const std::uint8_t* keys) {
        for (unsigned r = 0; r <= Nr; ++r) {
            // Four copies of the key, one per lane (the broadcast intrinsics of some compilers
            // warn of an undefined operand).
            alignas(64) std::uint8_t four[64];
            for (int lane = 0; lane < 4; ++lane) {
                for (int octet = 0; octet < 16; ++octet) four[16 * lane + octet] = keys[16 * r + octet];
            }
            k[r] = _mm512_load_si512(four);
        }
    }
};

inline __m512i load4(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
inline void store4(std::uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

template <unsigned Nr, bool decrypt, std::size_t lanes>
inline void cryptWide(__m512i (&s)[lanes], const WideRoundKeys<Nr>& k) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < lanes; ++j) s[j] = _mm512_xor_si512(s[j], k.k[0]);
#pragma GCC unroll 16
    for (unsigned r = 1; r < Nr; ++r) {
        const __m512i key = k.k[r];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) s[j] = decrypt ? _mm512_aesdec_epi128(s[j], key) : _mm512_aesenc_epi128(s[j], key);
    }
    const __m512i last = k.k[Nr];
#pragma GCC unroll 8
    for (std::size_t j = 0; j < lanes; ++j) s[j] = decrypt ? _mm512_aesdeclast_epi128(s[j], last) : _mm512_aesenclast_epi128(s[j], last);
}

// The wide form of parallel below over the blocks of n in whole groups of four: source(i) and
// sink(i, r) take the four blocks from block i on. Returns the blocks done, a multiple of four.
template <unsigned Nr, bool decrypt, class Source, class Sink>
std::size_t parallelWide(const std::uint8_t* keys, std::size_t n, Source source, Sink sink) {
    const WideRoundKeys<Nr> k(keys);
    std::size_t i = 0;
    for (; n - i >= wideBlocks; i += wideBlocks) {
        __m512i s[wideLanes];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < wideLanes; ++j) s[j] = source(i + 4 * j);
        cryptWide<Nr, decrypt>(s, k);
#pragma GCC unroll 8
        for (std::size_t j = 0; j < wideLanes; ++j) sink(i + 4 * j, s[j]);
    }
    for (; n - i >= 4; i += 4) {
        __m512i s[1] = {source(i)};
        cryptWide<Nr, decrypt>(s, k);
        sink(i, s[0]);
    }
    return i;
}

template <unsigned Nr, bool decrypt>
std::size_t blocksWide(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    return parallelWide<Nr, decrypt>(
        keys, n, [in](std::size_t i) { return load4(in + 16 * i); },
        [out](std::size_t i, __m512i r) { store4(out + 16 * i, r); });
}

template <unsigned Nr, bool decrypt>
std::size_t cryptXorWide(const std::uint8_t* keys, const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t n) {
    const std::uint8_t* crypted = decrypt ? in : x;
    const std::uint8_t* mask = decrypt ? x : in;
    return parallelWide<Nr, decrypt>(
        keys, n, [crypted](std::size_t i) { return load4(crypted + 16 * i); },
        [mask, out](std::size_t i, __m512i r) { store4(out + 16 * i, _mm512_xor_si512(r, load4(mask + 16 * i))); });
}

}  // namespace
}  // namespace quorvel::aesni

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("aes,sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("aes,sse4.1")
#endif

namespace quorvel::aesni {
namespace {

constexpr std::size_t lanes = 8;

template <unsigned Nr>
struct RoundKeys {
    __m128i k[Nr + 1];
    explicit RoundKeys(const std::uint8_t* keys) {
        for (unsigned r = 0; r <= Nr; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * r));
    }
};

inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The rounds after the first key has been added.
template <unsigned Nr, bool decrypt>
inline __m128i roundsAfterWhitening(__m128i s, const RoundKeys<Nr>& k) {
#pragma GCC unroll 16
    for (unsigned r = 1; r < Nr; ++r) s = decrypt ? _mm_aesdec_si128(s, k.k[r]) : _mm_aesenc_si128(s, k.k[r]);
    return decrypt ? _mm_aesdeclast_si128(s, k.k[Nr]) : _mm_aesenclast_si128(s, k.k[Nr]);
}

template <unsigned Nr, bool decrypt>
inline __m128i crypt1(__m128i s, const RoundKeys<Nr>& k) {
    return roundsAfterWhitening<Nr, decrypt>(_mm_xor_si128(s, k.k[0]), k);
}

template <unsigned Nr, bool decrypt>
inline void crypt8(__m128i (&s)[lanes], const RoundKeys<Nr>& k) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < lanes; ++j) s[j] = _mm_xor_si128(s[j], k.k[0]);
#pragma GCC unroll 16
    for (unsigned r = 1; r < Nr; ++r) {
        const __m128i key = k.k[r];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) s[j] = decrypt ? _mm_aesdec_si128(s[j], key) : _mm_aesenc_si128(s[j], key);
    }
    const __m128i last = k.k[Nr];
#pragma GCC unroll 8
    for (std::size_t j = 0; j < lanes; ++j) s[j] = decrypt ? _mm_aesdeclast_si128(s[j], last) : _mm_aesenclast_si128(s[j], last);
}

// n independent blocks: block i is read with source(i) and its result handed to sink(i, r),
// eight at a time while eight remain. All eight sources are read before any sink runs.
template <unsigned Nr, bool decrypt, class Source, class Sink>
inline void parallel(const std::uint8_t* keys, std::size_t n, Source source, Sink sink) {
    const RoundKeys<Nr> k(keys);
    std::size_t i = 0;
    for (; n - i >= lanes; i += lanes) {
        __m128i s[lanes];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) s[j] = source(i + j);
        crypt8<Nr, decrypt>(s, k);
#pragma GCC unroll 8
        for (std::size_t j = 0; j < lanes; ++j) sink(i + j, s[j]);
    }
    for (; i < n; ++i) sink(i, crypt1<Nr, decrypt>(source(i), k));
}

template <unsigned Nr, bool decrypt>
void blocks(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    if (n >= wideBlocks && wideAllowed()) {
        const std::size_t done = blocksWide<Nr, decrypt>(keys, in, out, n);
        in += 16 * done;
        out += 16 * done;
        n -= done;
    }
    parallel<Nr, decrypt>(
        keys, n, [in](std::size_t i) { return load(in + 16 * i); },
        [out](std::size_t i, __m128i r) { store(out + 16 * i, r); });
}

// out_i = in_i ^ crypt(x_i) (encryption) or crypt(in_i) ^ x_i (decryption).
template <unsigned Nr, bool decrypt>
void cryptXor(const std::uint8_t* keys, const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out,
              std::size_t n) {
    if (n >= wideBlocks && wideAllowed()) {
        const std::size_t done = cryptXorWide<Nr, decrypt>(keys, x, in, out, n);
        x += 16 * done;
        in += 16 * done;
        out += 16 * done;
        n -= done;
    }
    const std::uint8_t* crypted = decrypt ? in : x;
    const std::uint8_t* mask = decrypt ? x : in;
    parallel<Nr, decrypt>(
        keys, n, [crypted](std::size_t i) { return load(crypted + 16 * i); },
        [mask, out](std::size_t i, __m128i r) { store(out + 16 * i, _mm_xor_si128(r, load(mask + 16 * i))); });
}

constexpr int cbc = feedbackCbc, mac = feedbackMac, cfb = feedbackCfb, ofb = feedbackOfb;

template <unsigned Nr, int kind>
void feedback(const std::uint8_t* keys, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    const RoundKeys<Nr> k(keys);
    __m128i r = load(reg);
    for (std::size_t i = 0; i < n; ++i) {
        const __m128i m = load(in + 16 * i);
        if constexpr (kind == cbc || kind == mac) {
            // The message block meets the first round key off the chain of dependent steps.
            r = roundsAfterWhitening<Nr, false>(_mm_xor_si128(r, _mm_xor_si128(m, k.k[0])), k);
            if constexpr (kind == cbc) store(out + 16 * i, r);
        } else if constexpr (kind == cfb) {
            r = _mm_xor_si128(m, crypt1<Nr, false>(r, k));
            store(out + 16 * i, r);
        } else {
            r = crypt1<Nr, false>(r, k);
            store(out + 16 * i, _mm_xor_si128(m, r));
        }
    }
    store(reg, r);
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

// Calls f.template operator()<Nr>() for the round count of AES-128, -192 or -256.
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
    // AESKEYGENASSIST puts SubWord of its second 32-bit lane into its first.
    const __m128i x = _mm_set_epi32(0, 0, static_cast<int>(__builtin_bswap32(word)), 0);
    return __builtin_bswap32(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_aeskeygenassist_si128(x, 0))));
}

void invMixColumns(std::uint32_t* words) noexcept {
    const auto lane = [words](int c) { return static_cast<int>(__builtin_bswap32(words[c])); };
    const __m128i m = _mm_aesimc_si128(_mm_set_epi32(lane(3), lane(2), lane(1), lane(0)));
    words[0] = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(m, 0)));
    words[1] = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(m, 1)));
    words[2] = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(m, 2)));
    words[3] = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(m, 3)));
}

void encryptBlock(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { store(out, crypt1<Nr, false>(load(in), RoundKeys<Nr>(keys))); });
}

void decryptBlock(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { store(out, crypt1<Nr, true>(load(in), RoundKeys<Nr>(keys))); });
}

void encryptBlocks(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { blocks<Nr, false>(keys, in, out, n); });
}

void decryptBlocks(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { blocks<Nr, true>(keys, in, out, n); });
}

void encryptXor(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* x, const std::uint8_t* in,
                std::uint8_t* out, std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { cryptXor<Nr, false>(keys, x, in, out, n); });
}

void decryptXor(unsigned rounds, const std::uint8_t* keys, const std::uint8_t* in, const std::uint8_t* x,
                std::uint8_t* out, std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { cryptXor<Nr, true>(keys, x, in, out, n); });
}

void encryptFeedback(unsigned rounds, const std::uint8_t* keys, int kind, std::uint8_t* reg, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t n) noexcept {
    withRounds(rounds, [&]<unsigned Nr>() { feedbackOf<Nr>(kind, keys, reg, in, out, n); });
}

}  // namespace quorvel::aesni

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
