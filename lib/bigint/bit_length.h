#pragma once
// bitLength: the number of significant bits of a machine integer.

#include <bit>
#include <cstdint>
#include <type_traits>

namespace quorvel {

// The position of the highest set bit plus one, 0 for 0; a negative value gives the width of
// its type.
template <class T>
    requires std::is_integral_v<T>
constexpr std::uint32_t bitLength(T x) noexcept {
    if (x > 0) return static_cast<std::uint32_t>(std::bit_width(static_cast<std::make_unsigned_t<T>>(x)));
    if (x == 0) return 0;
    return static_cast<std::uint32_t>(sizeof(T) * 8);
}

}  // namespace quorvel
