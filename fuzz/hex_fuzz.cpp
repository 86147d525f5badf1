// The hexadecimal readers (narrow and UTF-16) and line wrapping; octets written as text read
// back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/text_codec.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    // The narrow text is the input as it stands.
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    std::u16string wide(size / 2, u'\0');
    // The UTF-16 text pairs the octets low one first, so 0x41 0x00 gives u'A'; an odd last octet
    // is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2) wide[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    // The readers only have to get through any input without a failure; their results are not
    // looked at, and octets is reused across every call.
    NOctetString octets;
    for (bool bothCases : {false, true}) {
        hexToBytes(narrow, octets, bothCases);
        hexToBytes(wide, octets, bothCases);
        std::u16string digits;
        hexToNibbles(wide, digits, bothCases);
    }

    // Every octet string, written as hexadecimal in either case, narrow or UTF-16, must read back
    // unchanged.
    const NOctetString raw(data, data + size);
    for (bool lowerCase : {false, true}) {
        std::string text;
        std::u16string wideText;
        FUZZ_CHECK(bytesToHex(raw, text, lowerCase) && bytesToHex(raw, wideText, lowerCase));
        NOctetString back;
        FUZZ_CHECK(hexToBytes(text, back, lowerCase) && back == raw);
        FUZZ_CHECK(hexToBytes(wideText, back, lowerCase) && back == raw);
    }

    // The width (0 to 79) comes from the first octet and the line kind (0 to 2) from the second;
    // shorter inputs use 64 and 0.
    const int width = size > 0 ? data[0] % 80 : 64;
    const int kind = size > 1 ? data[1] % 3 : 0;
    std::string wrapped;
    std::u16string wrappedWide;
    wrapLines(narrow, wrapped, kind, width);
    wrapLines(wide, wrappedWide, kind, width);
    return 0;
}
