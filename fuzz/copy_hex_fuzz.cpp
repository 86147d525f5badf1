// The formatted copy over any text and any settings (block and line counts of 0, negative or
// huge included): the length of the result is what the settings make of the text, the result
// starts with the prefix and ends with the postfix, and where no frame holds a digit the
// digits of the result read back, block by block, to the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "forms/core/copy_hex_format.h"
#include "fuzz_check.h"
#include "fuzz_text.h"

namespace {

bool holdsDigit(std::u16string_view text) {
    for (char16_t c : text)
        if (fuzztext::IsHexDigit(c)) return true;
    return false;
}

std::u16string_view separatorOf(const TCopyHexConfiguration& c) {
    switch (c.DelimiterKind) {
    case 0: return c.Delimiter;
    case 1: return u"\t";
    case 2: return u"\r\n";
    default: return {};
    }
}

void check(const TCopyHexConfiguration& configuration, const std::u16string& text) {
    const std::u16string result = FormatHex(configuration, text);
    const std::size_t n = text.size();
    if (n == 0) {
        FUZZ_CHECK(result.empty());
        return;
    }

    // A block of fewer than one octet is one octet.
    const std::uint64_t blockChars = 2 * static_cast<std::uint64_t>(std::max<std::int32_t>(configuration.BlockBytes, 1));
    const std::uint64_t blocks = (n + blockChars - 1) / blockChars;
    std::uint64_t lineBreaks = 0;
    if (configuration.WrapLines && configuration.BlocksPerLine >= 1 &&
        blockChars * static_cast<std::uint64_t>(configuration.BlocksPerLine) <= std::numeric_limits<std::uint32_t>::max())
        lineBreaks = (blocks - 1) / static_cast<std::uint64_t>(configuration.BlocksPerLine);
    const std::u16string_view separator = separatorOf(configuration);
    const std::uint64_t expected = n + blocks * (configuration.Prefix.size() + configuration.Postfix.size()) +
                                   (blocks - 1 - lineBreaks) * separator.size() + 2 * lineBreaks;
    FUZZ_CHECK(result.size() == expected);
    FUZZ_CHECK(result.compare(0, configuration.Prefix.size(), configuration.Prefix) == 0);
    FUZZ_CHECK(result.size() >= configuration.Postfix.size() &&
               result.compare(result.size() - configuration.Postfix.size(), configuration.Postfix.size(),
                              configuration.Postfix) == 0);

    // The digits read back when the text is digits and nothing around them holds one.
    if (holdsDigit(configuration.Prefix) || holdsDigit(configuration.Postfix) || holdsDigit(separator)) return;
    for (char16_t c : text)
        if (!fuzztext::IsHexDigit(c)) return;
    std::u16string digits;
    for (char16_t c : result)
        if (fuzztext::IsHexDigit(c)) digits.push_back(c);
    FUZZ_CHECK(digits.size() == n);
    // Left to right the digits are the text; right to left each block holds its pairs last one
    // first (a lone last digit is a pair of its own).
    std::u16string expect;
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(blockChars, n));
    for (std::size_t p = 0; p < n; p += step) {
        const std::size_t length = std::min(step, n - p);
        if (!configuration.RightToLeft) {
            expect.append(text, p, length);
        } else {
            for (std::size_t i = (length + 1) / 2; i-- > 0;) expect.append(text, p + 2 * i, std::min<std::size_t>(2, length - 2 * i));
        }
    }
    FUZZ_CHECK(digits == expect);
    if (!configuration.RightToLeft || blockChars == 2) FUZZ_CHECK(digits == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::u16string prefix = fuzztext::ConsumeShortText(in, 4);
    const std::u16string postfix = fuzztext::ConsumeShortText(in, 4);
    const std::u16string delimiter = fuzztext::ConsumeShortText(in, 4);
    const std::int32_t blockBytes = fuzztext::ConsumeCount(in);
    const std::int32_t blocksPerLine = fuzztext::ConsumeCount(in);
    const std::int32_t delimiterKind = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-1, 3)
                                                        : in.ConsumeIntegral<std::int32_t>();
    const bool rightToLeft = in.ConsumeBool();
    const bool wrapLines = in.ConsumeBool();
    const bool digitsOnly = in.ConsumeBool();
    const bool lower = in.ConsumeBool();
    const bool oddDigits = in.ConsumeBool();  // a lone digit in the last block
    std::u16string text;
    if (digitsOnly) {
        text = fuzztext::HexOf(in.ConsumeRemainingBytesAsString(), lower);
        if (oddDigits && !text.empty()) text.pop_back();
    } else {
        text = fuzztext::ConsumeText(in, 8192);
    }

    check(TCopyHexConfiguration(prefix, blockBytes, rightToLeft, postfix, delimiterKind, delimiter, wrapLines,
                                blocksPerLine),
          text);
    check(CopyHexByteConfiguration(), text);
    check(CopyHexByteCConfiguration(), text);
    return 0;
}
