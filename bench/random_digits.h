#pragma once
// Random lower-case hexadecimal digits, the same for the same seed, as a data field holds them.

#include <cstddef>
#include <random>
#include <string>

namespace bench {

inline std::u16string randomHexDigits(std::size_t count, unsigned seed) {
    const char16_t hex[] = u"0123456789abcdef";
    std::mt19937 rng(seed);
    std::u16string text(count, u'0');
    for (char16_t& c : text) c = hex[rng() & 15];
    return text;
}

}  // namespace bench
