#pragma once
// The octet string that carries every key, message, digest and encoding of the class library,
// and the XOR of octet runs that the ciphers, MACs and encodings share.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

using NOctetString = std::vector<std::uint8_t>;

// target[i] ^= source[i] for i < n; the runs may be the same.
inline void xorOctets(std::uint8_t* target, const std::uint8_t* source, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) target[i] ^= source[i];
}

}  // namespace quorvel
