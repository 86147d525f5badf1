#pragma once
// Copies of a data field's octets as the text they encode: the choice of encoding, the decoder
// and the guess of the encoding.

#include <cstdint>
#include <string>
#include <string_view>

// The encodings a field can be decoded from.
enum CopyStrEncoding : std::int32_t {
    CopyStrUtf16Le = 0,
    CopyStrUtf16Be = 1,
    CopyStrUtf8 = 2,
    CopyStrAnsi = 3,  // the ANSI code page (CP932); also every value other than 0 to 2
};

struct TCopyStrConfiguration {
    explicit TCopyStrConfiguration(std::int32_t encoding) : Encoding(encoding) {}
    std::int32_t Encoding;

    friend bool operator==(const TCopyStrConfiguration&, const TCopyStrConfiguration&) = default;
};

// The text that the field's octets encode. Both letter cases and white space are accepted; a
// text that is no hexadecimal octet string (another character, an odd digit count) gives the
// empty text. UTF-16 drops an odd last octet and keeps every unit as it is (a byte-order mark,
// a lone surrogate, U+0000); UTF-8 and the ANSI code page go through the platform's conversions,
// which put U+FFFD where a sequence is invalid. A U+0000 stays in the result.
std::u16string DecodeHexAsString(const TCopyStrConfiguration& configuration, std::u16string_view text);

// The encoding (0 to 3) that the character-code detector rates best for the field's octets:
// UTF-16 in its byte order, UTF-8, and the ANSI code page for everything else (ASCII,
// Shift_JIS, EUC, ISO-2022-JP, UTF-32, no candidate) and for a text that is no octet string.
std::int32_t GuessStringEncoding(std::u16string_view text);
