// The largest run of octets the platform layer hands to the program in one piece.
#pragma once

#include <cstddef>

namespace platform {

// Clipboard blocks and files read are refused above this size: the program takes a clipboard
// format or a file into memory whole, so an outsized one would exhaust memory instead of being
// pasted or opened. A refused clipboard block looks like a format without data; a refused file
// does not open.
constexpr std::size_t maxDataOctets = std::size_t{64} << 20;  // 64 MiB

}  // namespace platform
