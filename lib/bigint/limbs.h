#pragma once
// Conversions between digit cells of `width` bits and the limbs of `limbBits` bits (up to 64)
// that the Montgomery multipliers on machine words work in. Both run through a 128-bit bit
// buffer, which holds a limb and a cell at once.

#include <cstdint>

#include "bigint/scratch.h"

namespace quorvel::cells::limbs {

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

}  // namespace quorvel::cells::limbs
