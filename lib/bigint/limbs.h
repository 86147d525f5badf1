#pragma once
// Conversions between digit cells of `width` bits and the limbs of `limbBits` bits (up to 64)
// that the Montgomery multipliers on machine words work in. Both run through a 128-bit bit
// buffer, which holds a limb and a cell at once.

#include <bit>
#include <cstdint>

#include "bigint/cells.h"

namespace quorvel::cells::limbs {

// Products and sums of 64-bit limbs in 128 bits, and their halves.
using wide = unsigned __int128;
inline cell_t low(wide x) noexcept { return static_cast<cell_t>(x); }
inline cell_t high(wide x) noexcept { return static_cast<cell_t>(x >> 64); }

template <unsigned limbBits>
inline constexpr cell_t limbMask = ~cell_t{0} >> (64 - limbBits);

// The lx cells of `width` bits of x (x < 2^(limbBits count)) as `count` limbs.
template <unsigned limbBits>
void toLimbs(cell_t* out, std::uint32_t count, const cell_t* x, std::uint32_t lx, unsigned width) noexcept {
    unsigned __int128 bits = 0;
    unsigned held = 0;
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < lx && k < count; ++i) {
        bits |= static_cast<unsigned __int128>(x[i]) << held;
        held += width;
        for (; held >= limbBits && k < count; held -= limbBits) {
            out[k++] = static_cast<cell_t>(bits) & limbMask<limbBits>;
            bits >>= limbBits;
        }
    }
    for (; k < count; ++k) {
        out[k] = static_cast<cell_t>(bits) & limbMask<limbBits>;
        bits >>= limbBits;
    }
}

// The first n cells of `width` bits of the value in `count` limbs.
template <unsigned limbBits>
void fromLimbs(cell_t* out, std::uint32_t n, const cell_t* x, std::uint32_t count, unsigned width) noexcept {
    const cell_t mask = (cell_t{1} << width) - 1;
    unsigned __int128 bits = 0;
    unsigned held = 0;
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (; held < width && k < count; held += limbBits) bits |= static_cast<unsigned __int128>(x[k++]) << held;
        out[i] = static_cast<cell_t>(bits) & mask;
        bits >>= width;
        held = held > width ? held - width : 0;
    }
}

// The significant bits of a number of n cells of W bits, cells[n - 1] != 0.
template <unsigned W>
std::uint64_t significantBits(const cell_t* cells, std::uint32_t n) noexcept {
    return std::uint64_t{n - 1} * W + static_cast<std::uint64_t>(std::bit_width(cells[n - 1]));
}

// x mod m (x of lx cells of W bits, m of n cells with m[n - 1] != 0) as `count` limbs; x
// itself when it is shorter than m.
template <unsigned limbBits, unsigned W>
void residueToLimbs(cell_t* out, std::uint32_t count, const cell_t* x, std::uint32_t lx, const cell_t* m,
                    std::uint32_t n) {
    if (lx >= n) {
        ScratchFrame f(n);
        Digits<W>::div(nullptr, f.data(), x, lx, m, n);
        toLimbs<limbBits>(out, count, f.data(), n, W);
    } else {
        toLimbs<limbBits>(out, count, x, lx, W);
    }
}

// R^2 mod m for R = 2^(limbBits rLimbs), as `count` limbs: what a Montgomery product with R
// takes a value into its form with.
template <unsigned limbBits, unsigned W>
void radixSquaredToLimbs(cell_t* out, std::uint32_t count, std::uint32_t rLimbs, const cell_t* m, std::uint32_t n) {
    const std::uint64_t bit = 2 * std::uint64_t{limbBits} * rLimbs;
    const auto len = static_cast<std::uint32_t>(bit / W + 1);
    ScratchFrame f(std::size_t{len} + n);
    zero(f.data(), len);
    f.data()[len - 1] = cell_t{1} << (bit % W);
    Digits<W>::div(nullptr, f.data() + len, f.data(), len, m, n);
    toLimbs<limbBits>(out, count, f.data() + len, n, W);
}

// out := t - m when t (L limbs and a top limb) is at least m, else t; t < 2m.
inline void subtractOnce(cell_t* out, const cell_t* t, cell_t top, const cell_t* m, std::uint32_t limbs) noexcept {
    cell_t borrow = 0;
    for (std::uint32_t j = 0; j < limbs; ++j) {
        const wide d = static_cast<wide>(t[j]) - m[j] - borrow;
        out[j] = low(d);
        borrow = high(d) & 1;
    }
    if (borrow > top) {
        for (std::uint32_t j = 0; j < limbs; ++j) out[j] = t[j];
    }
}

// Squaring in two steps: t[0, 2 limbs) holds each cross product a_i a_j (i < j) once; this
// doubles them and adds the squares a_i^2, from the bottom up, so that t becomes a^2.
inline void addDoubledSquares(cell_t* t, const cell_t* a, std::uint32_t limbs) noexcept {
    cell_t shifted = 0;  // the bit moved out of the previous limb
    cell_t c = 0;
    for (std::uint32_t i = 0; i < limbs; ++i) {
        const wide sq = static_cast<wide>(a[i]) * a[i];
        const cell_t lo = t[2 * i];
        const cell_t hi = t[2 * i + 1];
        const wide x = static_cast<wide>((lo << 1) | shifted) + low(sq) + c;
        const wide y = static_cast<wide>((hi << 1) | (lo >> 63)) + high(sq) + high(x);
        shifted = hi >> 63;
        t[2 * i] = low(x);
        t[2 * i + 1] = low(y);
        c = high(y);
    }
}

}  // namespace quorvel::cells::limbs
