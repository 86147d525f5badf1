#pragma once
// The octet string that carries every key, message, digest and encoding of the class library.

#include <cstdint>
#include <vector>

namespace quorvel {

using NOctetString = std::vector<std::uint8_t>;

}  // namespace quorvel
