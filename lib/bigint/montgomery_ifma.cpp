#include "bigint/montgomery_ifma.h"

#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUORVEL_IFMA_KERNELS 1
#endif

namespace quorvel::cells::ifma {

namespace {

#if defined(QUORVEL_IFMA_KERNELS)

#define QUORVEL_IFMA __attribute__((target("avx512f,avx512ifma,avx512vl,avx512bw")))

QUORVEL_IFMA inline __m512i load(const cell_t* p) noexcept { return _mm512_loadu_si512(p); }
// Lane i of x (a constant, as the extraction's immediate operand must be).
template <int i>
QUORVEL_IFMA inline cell_t lane(__m512i x) noexcept {
    const __m128i pair = _mm512_maskz_extracti32x4_epi32(0xF, x, i / 2);
    return static_cast<cell_t>(i % 2 == 0 ? _mm_cvtsi128_si64(pair) : _mm_extract_epi64(pair, 1));
}
// Lane 0 in every lane.
QUORVEL_IFMA inline __m512i broadcast0(__m512i x) noexcept {
    return _mm512_maskz_broadcastq_epi64(0xFF, _mm512_maskz_extracti32x4_epi32(0xF, x, 0));
}
QUORVEL_IFMA inline __m512i madd52lo(__m512i acc, __m512i x, __m512i y) noexcept {
    return _mm512_madd52lo_epu64(acc, x, y);
}
QUORVEL_IFMA inline __m512i madd52hi(__m512i acc, __m512i x, __m512i y) noexcept {
    return _mm512_madd52hi_epu64(acc, x, y);
}

// Word-serial almost Montgomery multiplication over b's limbs, with the accumulator in
// registers of eight limbs (registers = the lanes / 8, or read from mod when 0). Per limb b_i:
// the accumulator A gets a b_i, then u m with u = A_0 k0 mod 2^52 clears limb 0, and A moves
// down one limb, limb 0's carry going into the new limb 0. The high halves of the products
// belong one limb up; they are added before the move, from a and m read one limb lower (the
// guard limbs supply the zeros), and the products with b_(i+1) are formed alongside, ready
// for the next step, read one limb lower still. The registers hold L + 1 limbs or more.
// Limbs are left unsettled until the end: each step adds at most four values below 2^52 and
// a small carry to a limb.
//
// The steps form one chain through u, which the vector work of a step waits for. Up to eight
// registers that chain runs in scalar registers: limb 0 is kept there exactly (the vector's
// lane 0 falls behind until the end), and limb 1 comes from the vector one step ahead, before
// that step's u. With more registers the vector work dominates and u is formed in the
// vector, from limb 1 and limb 0's carry before the move.
template <unsigned registers>
QUORVEL_IFMA void almostMontgomery(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept {
    constexpr unsigned room = registers != 0 ? registers : maxLimbs / 8;
    constexpr bool scalarChain = registers != 0 && registers <= 8;
    const unsigned nz = registers != 0 ? registers : mod.lanes / 8;
    const std::uint32_t limbs = mod.limbs;
    const cell_t* m = mod.m;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i k0 = _mm512_set1_epi64(static_cast<long long>(mod.k0));
    // Products with a's two top limbs that reach one limb past the registers after a move;
    // only when L + 1 limbs fill them.
    const bool full = mod.lanes == limbs + 1;
    const __m512i aTop1 = _mm512_set1_epi64(static_cast<long long>(a[8 * nz - 1]));
    const __m512i aTop2 = _mm512_set1_epi64(static_cast<long long>(a[8 * nz - 2]));
    __m512i acc[room];
    __m512i sum[room];
    acc[0] = zero;  // (nz >= 1; said for the compiler's sake in the run-time version)

    __m512i bi = _mm512_set1_epi64(static_cast<long long>(b[0]));
#pragma GCC unroll 24
    for (unsigned j = 0; j < nz; ++j) {
        acc[j] = madd52hi(madd52lo(zero, load(a + 8 * j), bi), load(a + 8 * j - 1), bi);
    }
    cell_t limb0 = 0;
    cell_t limb1 = 0;
    __m512i u = zero;
    if constexpr (scalarChain) {
        limb0 = (a[0] * b[0]) & limbMask;
        limb1 = lane<1>(acc[0]);
    } else {
        u = madd52lo(zero, broadcast0(acc[0]), k0);
    }
    for (std::uint32_t i = 0; i < limbs; ++i) {
        cell_t bNext = 0;
        cell_t uScalar = 0;
        if constexpr (scalarChain) {
            bNext = i + 1 < limbs ? b[i + 1] : 0;
            uScalar = (limb0 * mod.k0) & limbMask;
            u = _mm512_set1_epi64(static_cast<long long>(uScalar));
            bi = _mm512_set1_epi64(static_cast<long long>(bNext));
        } else {
            bi = i + 1 < limbs ? _mm512_set1_epi64(static_cast<long long>(b[i + 1])) : zero;
        }
#pragma GCC unroll 24
        for (unsigned j = 0; j < nz; ++j) {
            const __m512i next = madd52hi(madd52lo(zero, load(a + 8 * j - 1), bi), load(a + 8 * j - 2), bi);
            if (j == 0 || !scalarChain) {
                // Both halves at once where they lead to the next u (and where the vector
                // work dominates, which this form schedules better).
                const __m512i low = madd52lo(next, load(m + 8 * j), u);
                const __m512i high = madd52hi(zero, load(m + 8 * j - 1), u);
                sum[j] = _mm512_add_epi64(acc[j], _mm512_add_epi64(low, high));
            } else {
                sum[j] = _mm512_add_epi64(acc[j], madd52hi(madd52lo(next, load(m + 8 * j), u), load(m + 8 * j - 1), u));
            }
        }
        __m512i carry = zero;
        if constexpr (scalarChain) {
            const unsigned __int128 um0 = static_cast<unsigned __int128>(uScalar) * m[0];
            const cell_t c = (limb0 + (static_cast<cell_t>(um0) & limbMask)) >> limbBits;
            limb0 = limb1 + ((uScalar * m[1]) & limbMask) + static_cast<cell_t>(um0 >> limbBits) + c +
                    ((a[0] * bNext) & limbMask);
            limb1 = lane<2>(sum[0]);
        } else {
            // New limb 0 = limb 1 + limb 0's carry, formed in lane 0 (in-lane moves only) and
            // spread to every lane.
            carry = _mm512_maskz_srli_epi64(0xFF, sum[0], limbBits);
            const __m512i newLimb0 = _mm512_add_epi64(_mm512_maskz_unpackhi_epi64(0xFF, sum[0], sum[0]), carry);
            u = madd52lo(zero, broadcast0(newLimb0), k0);
        }
#pragma GCC unroll 24
        for (unsigned j = 0; j + 1 < nz; ++j) acc[j] = _mm512_maskz_alignr_epi64(0xFF, sum[j + 1], sum[j], 1);
        const __m512i top = full ? madd52hi(madd52lo(zero, aTop1, bi), aTop2, bi) : zero;
        acc[nz - 1] = _mm512_maskz_alignr_epi64(0xFF, top, sum[nz - 1], 1);
        if constexpr (!scalarChain) acc[0] = _mm512_mask_add_epi64(acc[0], 1, acc[0], carry);
    }
    if constexpr (scalarChain) acc[0] = _mm512_mask_set1_epi64(acc[0], 1, static_cast<long long>(limb0));

    // Settling: two passes of each limb's carry into the next leave every limb at most 2^52;
    // a limb at 2^52 (all ones met by a carry) is settled one limb at a time.
    __mmask8 overflow = 0;
    for (int pass = 0; pass < 2; ++pass) {
        __m512i below = zero;
#pragma GCC unroll 24
        for (unsigned j = 0; j < nz; ++j) {
            const __m512i carries = _mm512_maskz_srli_epi64(0xFF, acc[j], limbBits);
            acc[j] = _mm512_add_epi64(_mm512_and_si512(acc[j], _mm512_set1_epi64(static_cast<long long>(limbMask))),
                                      _mm512_maskz_alignr_epi64(0xFF, carries, below, 7));
            below = carries;
        }
    }
#pragma GCC unroll 24
    for (unsigned j = 0; j < nz; ++j) {
        overflow |= _mm512_test_epi64_mask(acc[j], _mm512_set1_epi64(static_cast<long long>(~limbMask)));
        _mm512_storeu_si512(out + 8 * j, acc[j]);
    }
    if (overflow != 0) {
        cell_t c = 0;
        for (std::uint32_t k = 0; k < 8 * nz; ++k) {
            const cell_t v = out[k] + c;
            out[k] = v & limbMask;
            c = v >> limbBits;
        }
    }
    out[-1] = 0;
    out[-2] = 0;
}

// Accumulators of up to 20 registers (160 limbs, moduli of up to 8318 bits) with the register
// count fixed, so that they stay in registers; beyond that (index 0) the same code with the
// count read at run time.
constexpr Kernel fixedKernels[] = {almostMontgomery<0>,  almostMontgomery<1>,  almostMontgomery<2>,
                                   almostMontgomery<3>,  almostMontgomery<4>,  almostMontgomery<5>,
                                   almostMontgomery<6>,  almostMontgomery<7>,  almostMontgomery<8>,
                                   almostMontgomery<9>,  almostMontgomery<10>, almostMontgomery<11>,
                                   almostMontgomery<12>, almostMontgomery<13>, almostMontgomery<14>,
                                   almostMontgomery<15>, almostMontgomery<16>, almostMontgomery<17>,
                                   almostMontgomery<18>, almostMontgomery<19>, almostMontgomery<20>};

#endif

}  // namespace

void prepare(Modulus& mod) noexcept {
    cell_t inv = 1;  // m^-1 mod 2^64 by Newton's iteration
    for (int i = 0; i < 6; ++i) inv *= 2 - mod.m[0] * inv;
    mod.k0 = (0 - inv) & limbMask;
    mod.kernel = nullptr;
#if defined(QUORVEL_IFMA_KERNELS)
    const std::uint32_t registers = mod.lanes / 8;
    mod.kernel = registers < std::size(fixedKernels) ? fixedKernels[registers] : fixedKernels[0];
#endif
}

void reduceOnce(cell_t* x, const cell_t* m, std::uint32_t lanes) noexcept {
    std::uint32_t i = lanes;
    while (i > 0 && x[i - 1] == m[i - 1]) --i;
    if (i > 0 && x[i - 1] < m[i - 1]) return;
    cell_t borrow = 0;
    for (std::uint32_t k = 0; k < lanes; ++k) {
        const cell_t v = x[k] - m[k] - borrow;
        x[k] = v & limbMask;
        borrow = v >> 63;
    }
}

}  // namespace quorvel::cells::ifma
