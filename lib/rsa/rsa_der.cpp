// The DER elements of the RSA key formats.

#include "rsa/rsa_der.h"

#include "codec/asn1.h"

namespace quorvel::rsa_der {
namespace {

NOctetString identifierOctets(bool constructed, std::uint32_t tag) {
    NOctetString out;
    encodeAsn1Identifier(0, constructed, tag, out);
    return out;
}

}  // namespace

const NOctetString& sequenceIdentifier() {
    static const NOctetString identifier = identifierOctets(true, 16);
    return identifier;
}

const NOctetString& integerIdentifier() {
    static const NOctetString identifier = identifierOctets(false, 2);
    return identifier;
}

bool readElement(const NOctetString& data, std::uint32_t& position, const NOctetString& identifier,
                 NOctetString& contents) {
    NOctetString readIdentifier;
    NOctetString lengthOctets;
    NOctetString readContents;
    // Parsing works on a copy of position, so a failed read or an identifier mismatch leaves
    // position and contents as they were.
    std::uint32_t next = position;
    if (!readAsn1Element(data, next, readIdentifier, lengthOctets, readContents)) return false;
    // The identifier octets must match exactly; any other tag, class or form is refused.
    if (readIdentifier != identifier) return false;
    contents = std::move(readContents);
    position = next;
    return true;
}

std::uint32_t significantLength(const NOctetString& contents) {
    std::size_t start = 0;
    // At least one octet is always kept. For example, 00 7F gives 1, 00 80 gives 2 (the 00 keeps
    // it positive), and FF FF 80 gives 1.
    while (start + 1 < contents.size()) {
        const std::uint8_t first = contents[start];
        const bool nextHigh = contents[start + 1] >= 0x80;
        if (!((first == 0x00 && !nextHigh) || (first == 0xFF && nextHigh))) break;
        ++start;
    }
    return static_cast<std::uint32_t>(contents.size() - start);
}

}  // namespace quorvel::rsa_der
