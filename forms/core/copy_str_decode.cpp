/*
 * Turns a field's hexadecimal text into octets and then either decodes them with the chosen
 * encoding or asks the character-code detector which encoding fits them best. Both entry points
 * start with the same hexToBytes call; when it fails, the result is the empty text or the ANSI
 * choice.
 */
#include "forms/core/copy_str_decode.h"

#include "codec/char_code8.h"
#include "codec/text_codec.h"
#include "platform/code_page.h"

#include <cstddef>

namespace {

std::u16string decodeUtf16(const quorvel::NOctetString& octets, bool bigEndian) {
    // Halving the size drops an odd last octet. For the octets 41 00, little-endian gives unit
    // 0x0041 and big-endian gives 0x4100.
    std::u16string text(octets.size() / 2, u'\0');
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned first = octets[2 * k];
        const unsigned second = octets[2 * k + 1];
        text[k] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return text;
}

}  // namespace

std::u16string DecodeHexAsString(const TCopyStrConfiguration& configuration, std::u16string_view text) {
    quorvel::NOctetString octets;
    if (!quorvel::hexToBytes(text, octets, true)) return {};
    switch (configuration.Encoding) {
    case CopyStrUtf16Le: return decodeUtf16(octets, false);
    case CopyStrUtf16Be: return decodeUtf16(octets, true);
    case CopyStrUtf8: return platform::multiByteToWide(platform::CP_UTF8, octets.data(), octets.size());
    // Covers CopyStrAnsi and every encoding value outside 0 to 2.
    default: return platform::multiByteToWide(platform::CP_ACP, octets.data(), octets.size());
    }
}

std::int32_t GuessStringEncoding(std::u16string_view text) {
    quorvel::NOctetString octets;
    if (!quorvel::hexToBytes(text, octets, true)) return CopyStrAnsi;
    quorvel::NCharCode8 detector(octets.data(), 0, static_cast<std::uint32_t>(octets.size()));
    const quorvel::NCharCodeRankItem best = detector.bestCandidate();
    // A UTF-16 candidate with neither byte order falls through to the ANSI result.
    if (best.code() == quorvel::NCharCodeDef::codeUtf16) {
        if (best.byteOrder() == quorvel::NCharCodeDef::byteOrderLittle) return CopyStrUtf16Le;
        if (best.byteOrder() == quorvel::NCharCodeDef::byteOrderBig) return CopyStrUtf16Be;
    }
    if (best.code() == quorvel::NCharCodeDef::codeUtf8) return CopyStrUtf8;
    return CopyStrAnsi;
}
