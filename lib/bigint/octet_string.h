#pragma once
// The octet string that carries every key, message, digest and encoding of the class library,
// and the two operations on runs of octets that the ciphers, MACs and encodings share.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

using NOctetString = std::vector<std::uint8_t>;

// target[i] ^= source[i] for i < n; the runs may be the same.
inline void xorOctets(std::uint8_t* target, const std::uint8_t* source, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) target[i] ^= source[i];
}

// True when a and b hold the same octets. Strings of equal length are compared over every octet
// whatever the first difference, so the time says nothing of where it is: the comparison for
// MACs, tags and signature encodings.
inline bool constantTimeEqual(const NOctetString& a, const NOctetString& b) noexcept {
    if (a.size() != b.size()) return false;
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace quorvel
