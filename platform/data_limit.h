// The largest runs of octets the platform layer hands to the program in one piece.
#pragma once

#include <cstddef>

namespace platform {

// Clipboard blocks and files read are refused above this size: the program takes a clipboard
// format or a file into memory whole, so an outsized one would exhaust memory instead of being
// pasted or opened. A refused clipboard block looks like a format without data; a refused file
// does not open. 16 MiB of octets are 32 Mi hexadecimal digits, which a data field holds and
// edits at once (it shows 16 MiB pasted in about a second and a half, most of it the transfer).
constexpr std::size_t maxDataOctets = std::size_t{16} << 20;  // 16 MiB

// The text a paste takes is refused above this many octets as it travels (counted as they
// come, before any decoding; this program's own text two octets a character): the largest
// value the program holds, 16 MiB of octets, written as hexadecimal text in the usual layouts
// ("hh " with line breaks, about three characters an octet) comes to about 48 MiB in UTF-8 and
// 96 MiB in UTF-16, and pastes whole; anything larger is refused without being read whole.
constexpr std::size_t maxTextTransferOctets = std::size_t{128} << 20;  // 128 MiB

}  // namespace platform
