#pragma once
// Formatted copies of a data field's hexadecimal text: the settings of one copy and the
// formatter. The text is cut into blocks of a number of octets (two characters each); every
// block is framed by a prefix and a postfix, its octets kept in order or reversed, and the
// blocks are joined by a separator, with an optional line break after every so many blocks.

#include <cstdint>
#include <string>
#include <string_view>

// The settings of one formatted copy; a plain value that owns its texts.
struct TCopyHexConfiguration {
    TCopyHexConfiguration(std::u16string_view prefix, std::int32_t blockBytes, bool rightToLeft,
                          std::u16string_view postfix, std::int32_t delimiterKind,
                          std::u16string_view delimiter, bool wrapLines, std::int32_t blocksPerLine)
        : Prefix(prefix), BlockBytes(blockBytes), RightToLeft(rightToLeft), Postfix(postfix),
          DelimiterKind(delimiterKind), Delimiter(delimiter), WrapLines(wrapLines),
          BlocksPerLine(blocksPerLine) {}

    // Put before every block.
    std::u16string Prefix;
    // Octets per block: a block is 2 × BlockBytes characters of the text. A count below 1 makes
    // blocks of one octet.
    std::int32_t BlockBytes;
    // true: the block's character pairs in reverse order, each pair's two characters as they are.
    bool RightToLeft;
    // Put after every block.
    std::u16string Postfix;
    // Between two blocks: 0 the Delimiter text, 1 a TAB, 2 CR LF, any other value nothing.
    std::int32_t DelimiterKind;
    std::u16string Delimiter;
    // CR LF instead of the separator after every BlocksPerLine-th block. A count below 1, or
    // one whose line of 2 × BlockBytes × BlocksPerLine characters exceeds 32 bits, breaks no line.
    bool WrapLines;
    std::int32_t BlocksPerLine;

    friend bool operator==(const TCopyHexConfiguration&, const TCopyHexConfiguration&) = default;
};

// The two fixed settings of the data fields' popup menu: octets separated by a space
// ("01 23 ab") and C style ("0x01, 0x23, 0xab").
TCopyHexConfiguration CopyHexByteConfiguration();
TCopyHexConfiguration CopyHexByteCConfiguration();

// Formats a field's text as the configuration says. Characters are copied as they stand,
// whatever they are; an odd count leaves the last character alone in the last block. An empty
// text gives an empty result; nothing follows the last block's postfix.
std::u16string FormatHex(const TCopyHexConfiguration& configuration, std::u16string_view text);
