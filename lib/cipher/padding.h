#pragma once
// The six padding formats of the block cipher modes: appending padding up to a whole number
// of units before encryption, and checking and removing it after decryption.

#include <cstdint>

#include "bigint/octet_string.h"
#include "cipher/block_cipher_def.h"
#include "codec/pseudo_random.h"

namespace quorvel {

// Appends the padding of the format so that the data become a whole number of units: format 0
// only when they are not, formats 1 to 5 always (a whole unit when they are). Format 4 draws
// its random octets from the generator. False, leaving the data alone, for any other format.
// REQUIRES: 1 <= unit <= 255 (the pad length is written into one octet).
bool applyBlockPadding(NOctetString& data, NBlockCipherDef::block_cipher_format_type format, std::uint32_t unit,
                       NPseudoRandomAlg<std::uint64_t>& generator);

// Checks the padding of the format at the end of the data and removes it; false, leaving the
// data alone, when it is not valid. Format 0 and ids above 5 remove nothing and accept. The
// length octet of formats 3 to 5 is not compared with the unit: any length up to the data is
// accepted when the octets under it pass.
bool removeBlockPadding(NOctetString& data, NBlockCipherDef::block_cipher_format_type format);

}  // namespace quorvel
