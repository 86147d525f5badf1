// The ASN.1 readers: walk the input element by element; every element read accounts exactly
// for the octets it moved over, and its length octets decode and re-encode consistently.

#include <cstddef>
#include <cstdint>

#include "codec/asn1.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    const NOctetString input(data, data + size);
    std::uint32_t position = 0;
    for (;;) {
        const std::uint32_t before = position;
        NOctetString identifier, length, contents;
        if (!readAsn1Element(input, position, identifier, length, contents)) {
            FUZZ_CHECK(position == before);
            break;
        }
        std::uint32_t value = 0;
        bool indefinite = false;
        FUZZ_CHECK(decodeAsn1Length(length, &value, &indefinite));
        const std::size_t moved = identifier.size() + length.size() + contents.size() + (indefinite ? 2 : 0);
        FUZZ_CHECK(position - before == moved);
        if (!indefinite) {
            FUZZ_CHECK(value == contents.size());
            NOctetString encoded;
            encodeAsn1Length(value, false, encoded);
            std::uint32_t again = 0;
            FUZZ_CHECK(decodeAsn1Length(encoded, &again, nullptr) && again == value);
        }
        // The element's contents, read as elements in their own right.
        std::uint32_t inner = 0;
        while (readAsn1Element(contents, inner, identifier, length, contents)) {
        }
    }
    std::uint32_t p = 0;
    NOctetString octets;
    readAsn1IdentifierOctets(input, p, octets);
    p = 0;
    readAsn1LengthOctets(input, p, octets);
    decodeAsn1Length(input, nullptr, nullptr);
    return 0;
}
