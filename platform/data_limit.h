// The largest run of octets the platform layer hands to the program in one piece.
#pragma once

#include <cstddef>

namespace platform {

// Clipboard blocks and files read are refused above this size: the program takes a clipboard
// format or a file into memory whole, so an outsized one would exhaust memory instead of being
// pasted or opened. A refused clipboard block looks like a format without data; a refused file
// does not open. 16 MiB of octets are 32 Mi hexadecimal digits, already far more than a data
// field lays out in reasonable time (1 MiB takes about a second, 4 MiB about six).
constexpr std::size_t maxDataOctets = std::size_t{16} << 20;  // 16 MiB

}  // namespace platform
