#pragma once
// ASN.1 (ITU-T X.690) identifier and length octets: DER writers and lenient BER readers.
//
// The writers produce definite lengths in the shortest form. The readers also accept lengths
// in a longer form than needed and the indefinite form, whose contents end at the first pair
// of zero octets (nested elements are not parsed). Contents are never interpreted.
//
// Every reader returns false on a shortfall or a malformed length and then changes neither
// its outputs nor the position. Positions are 32-bit, so only the first 2^32 - 1 octets of
// the data can be read.

#include <cstdint>

#include "bigint/octet_string.h"

namespace quorvel {

// Identifier octets for a class (0 universal, 1 application, 2 context-specific, 3 private;
// only its two low bits count), a constructed flag and a tag number; tags from 31 on use the
// base-128 high-tag-number form. Always returns true.
bool encodeAsn1Identifier(std::uint32_t tagClass, bool constructed, std::uint32_t tag,
                          NOctetString& out);

// Length octets: 80 when indefinite is set (length ignored), else the short form below 128
// and the long form with the fewest length octets. Always returns true.
bool encodeAsn1Length(std::uint32_t length, bool indefinite, NOctetString& out);

// One DER element whose identifier is a single octet: the identifier, the definite length
// octets of the contents (as encodeAsn1Length writes them), the contents.
NOctetString encodeAsn1Element(std::uint8_t identifier, const NOctetString& contents);

// Decodes one complete set of length octets (as readAsn1LengthOctets hands them out).
// A single octet 80 is the indefinite form (length 0). A long form must announce exactly the
// octets that follow and its value must fit 32 bits; leading zero octets are allowed.
// Either output pointer may be null; the outputs are written only when true is returned.
bool decodeAsn1Length(const NOctetString& octets, std::uint32_t* length, bool* indefinite);

// The identifier octets at position: one octet, or for a low five bits of 1F that octet and
// the following ones up to the first with bit 8 clear.
bool readAsn1IdentifierOctets(const NOctetString& data, std::uint32_t& position,
                              NOctetString& out);

// The length octets at position: one octet up to 80, else 1 + (first AND 7F) octets, which
// must all lie inside the data.
bool readAsn1LengthOctets(const NOctetString& data, std::uint32_t& position, NOctetString& out);

// One whole element at position: identifier octets, length octets and contents. A definite
// length must fit the octets that are left; an indefinite one needs a 00 00 pair, which ends
// the contents and is skipped.
bool readAsn1Element(const NOctetString& data, std::uint32_t& position, NOctetString& identifier,
                     NOctetString& length, NOctetString& contents);

}  // namespace quorvel
