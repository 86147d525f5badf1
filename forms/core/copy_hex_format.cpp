#include "forms/core/copy_hex_format.h"

#include <algorithm>
#include <cstddef>
#include <limits>

TCopyHexConfiguration CopyHexByteConfiguration() {
    return TCopyHexConfiguration(u"", 1, false, u"", 0, u" ", false, 0);
}

TCopyHexConfiguration CopyHexByteCConfiguration() {
    return TCopyHexConfiguration(u"0x", 1, false, u"", 0, u", ", false, 0);
}

namespace {

std::u16string_view separatorOf(const TCopyHexConfiguration& configuration) {
    switch (configuration.DelimiterKind) {
    case 0: return configuration.Delimiter;
    case 1: return u"\t";
    case 2: return u"\r\n";
    default: return {};
    }
}

// Characters per line while lines are wrapped; 0 when no line is broken: wrapping off, a count
// below 1, or a line longer than 32 bits can count (no text of the program is that long).
std::uint64_t lineLengthOf(const TCopyHexConfiguration& configuration, std::uint64_t blockChars) {
    if (!configuration.WrapLines || configuration.BlocksPerLine < 1) return 0;
    const std::uint64_t length = blockChars * static_cast<std::uint64_t>(configuration.BlocksPerLine);
    return length > std::numeric_limits<std::uint32_t>::max() ? 0 : length;
}

}  // namespace

std::u16string FormatHex(const TCopyHexConfiguration& configuration, std::u16string_view text) {
    const std::size_t n = text.size();
    // A count below 1 would make blocks of no characters (or, converted, of nearly 2^64): the
    // smallest block, one octet, stands in for it.
    const std::size_t blockChars = 2 * static_cast<std::size_t>(std::max<std::int32_t>(configuration.BlockBytes, 1));
    const std::u16string_view separator = separatorOf(configuration);
    const std::uint64_t lineLength = lineLengthOf(configuration, blockChars);
    const std::u16string_view prefix = configuration.Prefix;
    const std::u16string_view postfix = configuration.Postfix;

    std::u16string result;
    if (n == 0) return result;
    const std::size_t blocks = (n + blockChars - 1) / blockChars;
    result.reserve(n + blocks * (prefix.size() + postfix.size() + std::max<std::size_t>(separator.size(), 2)));

    for (std::size_t p = 0; p < n;) {
        result += prefix;
        const std::size_t end = std::min(n, p + blockChars);
        if (!configuration.RightToLeft) {
            result += text.substr(p, end - p);
        } else {
            // The block's pairs from the last one that lies in the text back to the first.
            for (std::size_t i = (end - p + 1) / 2; i-- > 0;) result += text.substr(p + 2 * i, 2);
        }
        result += postfix;
        p += blockChars;
        if (p < n) {
            if (lineLength != 0 && p % lineLength == 0) {
                result += u"\r\n";
            } else {
                result += separator;
            }
        }
    }
    return result;
}
