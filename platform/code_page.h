// Conversions between multibyte text and UTF-16 for the two code pages the program uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr unsigned CP_ACP = 0;       // the ANSI code page: CP932 (Shift_JIS) here
constexpr unsigned CP_OEMCP = 1;     // the OEM code page: the same CP932
constexpr unsigned CP_SHIFT_JIS = 932;
constexpr unsigned CP_UTF8 = 65001;

// What an octet sequence that is no character of the code page becomes.
constexpr char16_t replacementCharacter = 0xFFFD;

// Multibyte text to UTF-16; an invalid sequence becomes U+FFFD (replacementCharacter). An unknown code page gives
// the empty string.
std::u16string multiByteToWide(unsigned codePage, const std::uint8_t* data, std::size_t count);
// UTF-16 to multibyte; a character the code page cannot hold becomes '?' (in UTF-8, which holds
// every character, a lone surrogate becomes U+FFFD). CP932 writes nine characters as the near
// relatives its table gives them, which is what they read back as: U+00A5 as '\', U+203E as
// '~', U+00A2, U+00A3, U+00AC, U+2014, U+2016, U+2212 and U+301C as their Microsoft forms
// (U+FFE0, U+FFE1, U+FFE2, U+2015, U+2225, U+FF0D, U+FF5E).
std::string wideToMultiByte(unsigned codePage, std::u16string_view text);

}  // namespace platform
