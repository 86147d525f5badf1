/*
 * Runs the inner multiply-and-accumulate loops of the big-integer code through a table of three
 * function pointers, held in one static Kernels that is built on first use. The table starts with
 * plain loops and is upgraded to the AVX-512 or AVX2 versions when the processor reports them.
 * Each kernel adds or subtracts, cell by cell, a multiplier times the low 32 bits of each cell of
 * b, all in 64-bit arithmetic. selectRowKernels can later swap the table to any level the
 * processor supports, which changes every call made after it.
 */
#include "bigint/cells.h"
#include "bigint/processor.h"

// The inner loops of multiplication, Montgomery reduction and division. Every factor is below
// 2^32, so each lane is one unsigned 32x32->64 multiply: vpmuludq handles four (AVX2) or eight
// (AVX-512) of them at once. The widest version the processor has is picked at first use.
// Ragged ends are done in scalar code rather than with masked stores: the next block of rows
// reads those cells at once, and masked stores do not forward to loads.

#if defined(__x86_64__)
#include <immintrin.h>
// Gates every vector kernel and the feature checks in supports; on other targets only the plain
// loops exist and plain is the only level accepted.
#define QUORVEL_X86_KERNELS 1
#endif

namespace quorvel::cells {

namespace {

using RowsFn = void (*)(cell_t*, const cell_t*, const cell_t*, std::uint32_t) noexcept;
using RowFn = void (*)(cell_t*, cell_t, const cell_t*, std::uint32_t) noexcept;

// The four-row sum for one output cell j, with b taken as zero outside [0, n).
inline cell_t rowsAt(const cell_t* u, const cell_t* b, std::uint32_t n, std::uint32_t j) noexcept {
    // Output cell j takes u[t] * b[j - t] for each t from 0 to 3 whose index lies in [0, n); with
    // n = 5 and j = 6 only t = 2 (b[4]) and t = 3 (b[3]) count.
    cell_t s = 0;
    for (std::uint32_t t = 0; t < 4; ++t) {
        // The j >= t test comes first because j - t is unsigned and would wrap to a huge value,
        // which the n bound then rejects anyway but only after the wrap.
        if (j >= t && j - t < n) s += u[t] * static_cast<std::uint32_t>(b[j - t]);
    }
    return s;
}

// The cells where fewer than four rows overlap: the first three and the last three.
inline void rowsEdges(cell_t* acc, const cell_t* u, const cell_t* b, std::uint32_t n) noexcept {
    // With n below 3 the fixed formulas would read b below index 0, so all n + 3 cells go through
    // rowsAt instead; the callers' main loops start at 3 and do nothing here, so no cell is
    // counted twice.
    if (n < 3) {
        for (std::uint32_t j = 0; j < n + 3; ++j) acc[j] += rowsAt(u, b, n, j);
        return;
    }
    auto m = [](cell_t x, cell_t y) { return x * static_cast<std::uint32_t>(y); };
    // Only cells 0 to 2 and n to n + 2 are summed here, and cells 3 to n - 1 are left to the
    // caller's loop; for n = 3, cell 3 gets u1*b2 + u2*b1 + u3*b0, which is its full sum, since
    // b[3] is outside the range.
    acc[0] += m(u[0], b[0]);
    acc[1] += m(u[0], b[1]) + m(u[1], b[0]);
    acc[2] += m(u[0], b[2]) + m(u[1], b[1]) + m(u[2], b[0]);
    acc[n] += m(u[1], b[n - 1]) + m(u[2], b[n - 2]) + m(u[3], b[n - 3]);
    acc[n + 1] += m(u[2], b[n - 1]) + m(u[3], b[n - 2]);
    acc[n + 2] += m(u[3], b[n - 1]);
}

// Every cell of acc from 0 to n + 2 receives its four-row sum exactly once, so acc must hold at
// least n + 3 cells.
void mulAddRowsPlain(cell_t* acc, const cell_t* u, const cell_t* b, std::uint32_t n) noexcept {
    for (std::uint32_t j = 3; j < n; ++j) acc[j] += rowsAt(u, b, n, j);
    rowsEdges(acc, u, b, n);
}

void mulAddRowPlain(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept {
    for (std::uint32_t j = 0; j < n; ++j) acc[j] += u * static_cast<std::uint32_t>(b[j]);
}

void mulSubRowPlain(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept {
    for (std::uint32_t j = 0; j < n; ++j) acc[j] -= u * static_cast<std::uint32_t>(b[j]);
}

#if defined(QUORVEL_X86_KERNELS)

__attribute__((target("avx2"))) void mulAddRowsAvx2(cell_t* acc, const cell_t* u, const cell_t* b,
                                                    std::uint32_t n) noexcept {
    // Each multiplier is broadcast to all four 64-bit lanes; _mm256_mul_epu32 multiplies only the
    // low 32 bits of each lane, which matches the scalar cast of b.
    const __m256i u0 = _mm256_set1_epi64x(static_cast<long long>(u[0]));
    const __m256i u1 = _mm256_set1_epi64x(static_cast<long long>(u[1]));
    const __m256i u2 = _mm256_set1_epi64x(static_cast<long long>(u[2]));
    const __m256i u3 = _mm256_set1_epi64x(static_cast<long long>(u[3]));
    std::uint32_t j = 3;
    // Starting at j = 3 keeps the load at b + j - 3 at or above b, and j + 4 <= n keeps b[j + 3]
    // below n; for n = 10 this covers cells 3 to 6, and then 7 + 4 > 10 leaves cells 7 to 9 to the
    // scalar tail.
    for (; j + 4 <= n; j += 4) {
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j - 1));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j - 2));
        const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j - 3));
        __m256i s = _mm256_add_epi64(_mm256_mul_epu32(u0, b0), _mm256_mul_epu32(u1, b1));
        s = _mm256_add_epi64(s, _mm256_add_epi64(_mm256_mul_epu32(u2, b2), _mm256_mul_epu32(u3, b3)));
        __m256i* out = reinterpret_cast<__m256i*>(acc + j);
        _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), s));
    }
    // The cells the vector loop could not fill are summed one at a time, and the edge cells are
    // added last.
    for (; j < n; ++j) acc[j] += rowsAt(u, b, n, j);
    rowsEdges(acc, u, b, n);
}

__attribute__((target("avx2"))) void mulAddRowAvx2(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept {
    const __m256i vu = _mm256_set1_epi64x(static_cast<long long>(u));
    std::uint32_t j = 0;
    // Four cells per step, then the remaining n mod 4 cells in scalar code; each lane is acc[j] +
    // u * low32(b[j]), wrapping modulo 2^64 like the scalar line.
    for (; j + 4 <= n; j += 4) {
        __m256i* out = reinterpret_cast<__m256i*>(acc + j);
        const __m256i p = _mm256_mul_epu32(vu, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j)));
        _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), p));
    }
    for (; j < n; ++j) acc[j] += u * static_cast<std::uint32_t>(b[j]);
}

__attribute__((target("avx2"))) void mulSubRowAvx2(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept {
    const __m256i vu = _mm256_set1_epi64x(static_cast<long long>(u));
    std::uint32_t j = 0;
    // Same layout as the addition loop, but it subtracts with _mm256_sub_epi64, so a cell that
    // goes below zero wraps modulo 2^64 exactly as the scalar tail does.
    for (; j + 4 <= n; j += 4) {
        __m256i* out = reinterpret_cast<__m256i*>(acc + j);
        const __m256i p = _mm256_mul_epu32(vu, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j)));
        _mm256_storeu_si256(out, _mm256_sub_epi64(_mm256_loadu_si256(out), p));
    }
    for (; j < n; ++j) acc[j] -= u * static_cast<std::uint32_t>(b[j]);
}

// GCC 12 warns that its own _mm512 helpers read an uninitialised vector; they do not.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

__attribute__((target("avx512f"))) void mulAddRowsAvx512(cell_t* acc, const cell_t* u, const cell_t* b,
                                                        std::uint32_t n) noexcept {
    const __m512i u0 = _mm512_set1_epi64(static_cast<long long>(u[0]));
    const __m512i u1 = _mm512_set1_epi64(static_cast<long long>(u[1]));
    const __m512i u2 = _mm512_set1_epi64(static_cast<long long>(u[2]));
    const __m512i u3 = _mm512_set1_epi64(static_cast<long long>(u[3]));
    // Cells 3 .. n - 1 take all four rows.
    std::uint32_t j = 3;
    // Eight cells per step from j = 3; for n = 20 the steps cover cells 3 to 18, and since 19 + 8
    // > 20, cell 19 goes to the scalar tail.
    for (; j + 8 <= n; j += 8) {
        __m512i s = _mm512_add_epi64(_mm512_mul_epu32(u0, _mm512_loadu_si512(b + j)),
                                     _mm512_mul_epu32(u1, _mm512_loadu_si512(b + j - 1)));
        s = _mm512_add_epi64(s, _mm512_add_epi64(_mm512_mul_epu32(u2, _mm512_loadu_si512(b + j - 2)),
                                                 _mm512_mul_epu32(u3, _mm512_loadu_si512(b + j - 3))));
        _mm512_storeu_si512(acc + j, _mm512_add_epi64(_mm512_loadu_si512(acc + j), s));
    }
    for (; j < n; ++j) acc[j] += rowsAt(u, b, n, j);
    rowsEdges(acc, u, b, n);
}

__attribute__((target("avx512f"))) void mulAddRowAvx512(cell_t* acc, cell_t u, const cell_t* b,
                                                       std::uint32_t n) noexcept {
    const __m512i vu = _mm512_set1_epi64(static_cast<long long>(u));
    std::uint32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m512i p = _mm512_mul_epu32(vu, _mm512_loadu_si512(b + j));
        _mm512_storeu_si512(acc + j, _mm512_add_epi64(_mm512_loadu_si512(acc + j), p));
    }
    for (; j < n; ++j) acc[j] += u * static_cast<std::uint32_t>(b[j]);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

// Plain is always available; a vector level needs the processor feature. The final return false
// catches any value outside the three named levels.
bool supports(RowKernels level) noexcept {
#if defined(QUORVEL_X86_KERNELS)
    switch (level) {
        case RowKernels::plain:
            return true;
        case RowKernels::avx2:
            return processor::usesFeature(processor::featureAvx2);
        case RowKernels::avx512:
            return processor::usesFeature(processor::featureAvx512);
    }
    return false;
#else
    return level == RowKernels::plain;
#endif
}

// The fields start as the plain loops, so the table can be used even when no vector level is
// supported; the constructor tries AVX-512 before AVX2 and takes the first one that is supported.
struct Kernels {
    RowsFn rows = mulAddRowsPlain;
    RowFn add = mulAddRowPlain;
    RowFn sub = mulSubRowPlain;

    Kernels() noexcept {
        for (RowKernels level : {RowKernels::avx512, RowKernels::avx2}) {
            if (supports(level)) {
                select(level);
                break;
            }
        }
    }

    // The plain loops are restored first so that choosing a lower level undoes an earlier vector
    // choice; at the AVX-512 level, rows and add move to 512 bits while sub keeps the AVX2 loop.
    void select(RowKernels level) noexcept {
        rows = mulAddRowsPlain;
        add = mulAddRowPlain;
        sub = mulSubRowPlain;
#if defined(QUORVEL_X86_KERNELS)
        if (level == RowKernels::avx2 || level == RowKernels::avx512) {
            rows = mulAddRowsAvx2;
            add = mulAddRowAvx2;
            sub = mulSubRowAvx2;
        }
        if (level == RowKernels::avx512) {
            rows = mulAddRowsAvx512;
            add = mulAddRowAvx512;
        }
#endif
    }
};

// A function-local static, so the table is built and the processor is queried once, on the first
// call from any kernel or from selectRowKernels.
Kernels& kernels() noexcept {
    static Kernels chosen;
    return chosen;
}

}  // namespace

// An unsupported level returns false and leaves the current table as it was; a supported one
// replaces all three pointers for every later call.
bool selectRowKernels(RowKernels level) noexcept {
    if (!supports(level)) return false;
    kernels().select(level);
    return true;
}

// Like the two functions below, this only forwards to whichever kernel the shared table holds at
// the moment of the call.
void mulAddRows4(cell_t* acc, const cell_t* u, const cell_t* b, std::uint32_t n) noexcept {
    kernels().rows(acc, u, b, n);
}

void mulAddRow(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept { kernels().add(acc, u, b, n); }

void mulSubRow(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept { kernels().sub(acc, u, b, n); }

}  // namespace quorvel::cells
