#pragma once
// The DER elements of the RSA key formats (RSAPublicKey, RSAPrivateKey): strict writers and
// lenient readers of SEQUENCE and INTEGER elements that never read past their input.

#include <cstdint>

#include "bigint/long_int.h"
#include "bigint/octet_string.h"
#include "cipher/cipher.h"
#include "codec/asn1.h"

namespace quorvel::rsa_der {

// The identifier octets an import accepts, exactly: 30 and 02.
const NOctetString& sequenceIdentifier();
const NOctetString& integerIdentifier();

inline NOctetString sequence(const NOctetString& contents) { return encodeAsn1Element(0x30, contents); }
// The INTEGER of x in its shortest two's complement form.
template <std::uint32_t B>
NOctetString integer(const NLongInt<B>& x) {
    return encodeAsn1Element(0x02, x.toOctets(0, true));
}
inline void append(NOctetString& out, const NOctetString& part) { out.insert(out.end(), part.begin(), part.end()); }

// Reads the element at position into contents and moves position past it. False when none can
// be read there (the data ends, or its length runs past the data) or when its identifier
// octets are not exactly `identifier`; position and contents are then unchanged.
bool readElement(const NOctetString& data, std::uint32_t& position, const NOctetString& identifier,
                 NOctetString& contents);

// The number of octets of INTEGER contents once redundant leading octets (00 before an octet
// below 80, FF before one of 80 or more) are left out; the value needs all of them.
std::uint32_t significantLength(const NOctetString& contents);

// INTEGER contents (two's complement, most significant first, empty for zero) as a number.
// False, with value unchanged, when the value is too large for NLongInt<B>'s octet reading;
// contents longer than the capacity are refused before anything is converted.
template <std::uint32_t B>
bool integerValue(const NOctetString& contents, NLongInt<B>& value) {
    const std::uint32_t length = significantLength(contents);
    if (length > B / 8) return false;
    const NLongInt<B> read(NOctetString(contents.end() - length, contents.end()), true);
    if (read.status() != NLongNum::statusExact) return false;
    value = read;
    return true;
}

// The INTEGER at position as a number: statusOk; statusBadEncoding when no INTEGER can be read
// there; statusBadLength when it is too large (see integerValue).
template <std::uint32_t B>
NCipherDef::status_type readInteger(const NOctetString& data, std::uint32_t& position, NLongInt<B>& value) {
    NOctetString contents;
    if (!readElement(data, position, integerIdentifier(), contents)) return NCipherDef::statusBadEncoding;
    return integerValue(contents, value) ? NCipherDef::statusOk : NCipherDef::statusBadLength;
}

}  // namespace quorvel::rsa_der
