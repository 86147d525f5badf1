// ASN.1 identifier and length octets: DER writers and lenient BER readers.

#include "codec/asn1.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace quorvel {
namespace {

constexpr std::uint8_t kHighTagNumber = 0x1F;
constexpr std::uint8_t kLongForm = 0x80;  // also the whole indefinite length octet

// The part of the data a 32-bit position can address; every end position computed against
// it fits the position type.
std::size_t addressableSize(const NOctetString& data) {
    return std::min<std::size_t>(data.size(), std::numeric_limits<std::uint32_t>::max());
}

// The octets [begin, end) of data as a new string, so that an output may be the data itself.
NOctetString slice(const NOctetString& data, std::size_t begin, std::size_t end) {
    return NOctetString(data.begin() + static_cast<std::ptrdiff_t>(begin),
                        data.begin() + static_cast<std::ptrdiff_t>(end));
}

// Appends value big-endian in groups of `bits` bits without leading zero groups (at least one
// group); `mark` is or-ed into every group but the last.
void appendGroups(NOctetString& out, std::uint32_t value, unsigned bits, std::uint8_t mark) {
    unsigned groups = 1;
    while (groups * bits < 32 && (value >> (groups * bits)) != 0) ++groups;
    const std::uint32_t mask = (1u << bits) - 1;
    for (unsigned g = groups; g-- > 0;) {
        const auto group = static_cast<std::uint8_t>((value >> (g * bits)) & mask);
        out.push_back(g == 0 ? group : static_cast<std::uint8_t>(group | mark));
    }
}

}  // namespace

bool encodeAsn1Identifier(std::uint32_t tagClass, bool constructed, std::uint32_t tag,
                          NOctetString& out) {
    const auto first = static_cast<std::uint8_t>(((tagClass & 3) << 6) | (constructed ? 0x20 : 0));
    NOctetString result;
    if (tag < kHighTagNumber) {
        result.push_back(static_cast<std::uint8_t>(first | tag));
    } else {
        result.push_back(first | kHighTagNumber);
        appendGroups(result, tag, 7, 0x80);
    }
    out = std::move(result);
    return true;
}

bool encodeAsn1Length(std::uint32_t length, bool indefinite, NOctetString& out) {
    NOctetString result;
    if (indefinite) {
        result.push_back(kLongForm);
    } else if (length < kLongForm) {
        result.push_back(static_cast<std::uint8_t>(length));
    } else {
        result.push_back(kLongForm);
        appendGroups(result, length, 8, 0);
        result[0] = static_cast<std::uint8_t>(kLongForm + (result.size() - 1));
    }
    out = std::move(result);
    return true;
}

NOctetString encodeAsn1Element(std::uint8_t identifier, const NOctetString& contents) {
    NOctetString length;
    encodeAsn1Length(static_cast<std::uint32_t>(contents.size()), false, length);
    NOctetString out;
    out.reserve(1 + length.size() + contents.size());
    out.push_back(identifier);
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

bool decodeAsn1Length(const NOctetString& octets, std::uint32_t* length, bool* indefinite) {
    if (octets.empty()) return false;
    std::uint32_t value = 0;
    bool isIndefinite = false;
    const std::uint8_t first = octets[0];
    if (octets.size() == 1) {
        if (first > kLongForm) return false;  // a long form with its value octets missing
        isIndefinite = first == kLongForm;
        value = isIndefinite ? 0 : first;
    } else {
        // The first octet must announce exactly the octets that follow; this also rejects
        // strings of more than 128 octets, which no first octet can announce.
        if (first <= kLongForm || std::size_t{first} - kLongForm != octets.size() - 1) return false;
        for (std::size_t i = 1; i < octets.size(); ++i) {
            if (value > 0x00FFFFFF) return false;  // the value does not fit 32 bits
            value = (value << 8) | octets[i];
        }
    }
    if (length != nullptr) *length = value;
    if (indefinite != nullptr) *indefinite = isIndefinite;
    return true;
}

bool readAsn1IdentifierOctets(const NOctetString& data, std::uint32_t& position,
                              NOctetString& out) {
    const std::size_t size = addressableSize(data);
    if (position >= size) return false;
    std::size_t end = std::size_t{position} + 1;
    if ((data[position] & kHighTagNumber) == kHighTagNumber) {
        while (end < size && (data[end] & 0x80) != 0) ++end;
        if (end == size) return false;  // no closing octet with bit 8 clear
        ++end;
    }
    out = slice(data, position, end);
    position = static_cast<std::uint32_t>(end);
    return true;
}

bool readAsn1LengthOctets(const NOctetString& data, std::uint32_t& position, NOctetString& out) {
    const std::size_t size = addressableSize(data);
    if (position >= size) return false;
    const std::uint8_t first = data[position];
    // FF announces 127 further octets; X.690 reserves it, but it is read like any long form.
    const std::size_t count = first <= kLongForm ? 1 : 1 + std::size_t{first & 0x7Fu};
    if (count > size - position) return false;
    const std::size_t end = position + count;
    out = slice(data, position, end);
    position = static_cast<std::uint32_t>(end);
    return true;
}

bool readAsn1Element(const NOctetString& data, std::uint32_t& position, NOctetString& identifier,
                     NOctetString& length, NOctetString& contents) {
    const std::size_t size = addressableSize(data);
    std::uint32_t p = position;
    NOctetString identifierOctets;
    NOctetString lengthOctets;
    std::uint32_t contentLength = 0;
    bool indefinite = false;
    if (!readAsn1IdentifierOctets(data, p, identifierOctets) ||
        !readAsn1LengthOctets(data, p, lengthOctets) ||
        !decodeAsn1Length(lengthOctets, &contentLength, &indefinite)) {
        return false;
    }

    std::size_t contentEnd = 0;  // one past the contents
    std::size_t next = 0;        // the position after the element
    if (!indefinite) {
        if (contentLength > size - p) return false;
        contentEnd = std::size_t{p} + contentLength;
        next = contentEnd;
    } else {
        // The first 00 00 pair ends the contents, even one inside a nested element.
        std::size_t q = p;
        while (q + 1 < size && !(data[q] == 0 && data[q + 1] == 0)) ++q;
        if (q + 1 >= size) return false;
        contentEnd = q;
        next = q + 2;
    }

    contents = slice(data, p, contentEnd);
    identifier = std::move(identifierOctets);
    length = std::move(lengthOctets);
    position = static_cast<std::uint32_t>(next);
    return true;
}

}  // namespace quorvel
