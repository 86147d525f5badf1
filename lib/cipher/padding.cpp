// Padding formats: zero fill, zero octets, 80 00 ... 00 (ISO/IEC 9797-1 method 2), zeros and
// a length (ANSI X9.23), random octets and a length (ISO 10126), the repeated length (PKCS#7).

#include "cipher/block_cipher.h"

#include <algorithm>

namespace quorvel {

// Pads to a whole number of units. With unit 8 and 13 octets, rest is 5 and p is 3. With 16
// octets, rest is 0 and p is 8: every format except zero fill then adds a whole unit.
bool NBlockCipher::applyPadding(NOctetString& data, block_cipher_format_type format, std::uint32_t unit) {
    const std::size_t rest = data.size() % unit;
    const auto p = static_cast<std::uint8_t>(unit - rest);  // 1 to unit
    switch (format) {
        case NBlockCipherDef::formatZeroFill:
            if (rest != 0) data.insert(data.end(), p, 0);
            return true;
        case NBlockCipherDef::formatZeroBytes:
            data.insert(data.end(), p, 0);
            return true;
        case NBlockCipherDef::formatOneAndZeros:
            data.push_back(0x80);
            // The 0x80 marker plus p - 1 zeros make p octets in all.
            data.insert(data.end(), p - 1u, 0);
            return true;
        case NBlockCipherDef::formatZerosAndLength:
            data.insert(data.end(), p - 1u, 0);
            // The length octet itself counts, so p - 1 zeros come before it.
            data.push_back(p);
            return true;
        case NBlockCipherDef::formatRandomAndLength:
            for (unsigned i = 1; i < p; ++i) {
                data.push_back(static_cast<std::uint8_t>(randomInRange<std::uint32_t>(generator_, 0, 256)));
            }
            data.push_back(p);
            return true;
        case NBlockCipherDef::formatRepeatedLength:
            data.insert(data.end(), p, p);
            return true;
        default:
            return false;
    }
}

bool NBlockCipher::removePadding(NOctetString& data, block_cipher_format_type format) {
    using Def = NBlockCipherDef;
    // Zero fill cannot be told apart from trailing zero data, so it, like any unknown id, accepts
    // the data unchanged.
    if (format == Def::formatZeroFill || format > Def::formatRepeatedLength) return true;
    if (data.empty()) return false;
    switch (format) {
        case Def::formatZeroBytes:
            if (data.back() != 0) return false;
            data.pop_back();
            return true;
        case Def::formatOneAndZeros: {
            // Walks back over the trailing zeros to the last nonzero octet, which must be the 0x80
            // marker. For ... 41 80 00 00, prev(marker.base()) is the 80, so three octets are
            // erased.
            const auto marker = std::find_if(data.rbegin(), data.rend(), [](std::uint8_t o) { return o != 0; });
            if (marker == data.rend() || *marker != 0x80) return false;
            data.erase(std::prev(marker.base()), data.end());
            return true;
        }
        default: {
            // Formats 3 to 5: the last octet is the length of the padding.
            const std::size_t n = data.back();
            // For data ending 03 03 03, n is 3 and under points at the first 03; the all_of checks
            // only the octets before the length octet.
            if (n == 0 || n > data.size()) return false;
            const auto under = data.end() - static_cast<std::ptrdiff_t>(n);
            // Format 4's octets are random draws from 0 to 255, so every value passes.
            const bool valid = format == Def::formatRandomAndLength ||
                               std::all_of(under, data.end() - 1, [&](std::uint8_t o) {
                                   // X9.23 wants zeros under the length; PKCS#7 wants each octet
                                   // equal to n.
                                   return o == (format == Def::formatZerosAndLength ? 0 : n);
                               });
            if (!valid) return false;
            data.erase(under, data.end());
            return true;
        }
    }
}

}  // namespace quorvel
