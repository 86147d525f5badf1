#include "forms/core/open_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codec/text_codec.h"
#include "platform/code_page.h"
#include "win32/fstream.h"

namespace vantaro::openfile {

namespace {

constexpr unsigned readBytes = quorvel::NWin32FstreamBase::mode_read | quorvel::NWin32FstreamBase::mode_bytes;

}  // namespace

std::optional<quorvel::NOctetString> ReadStream(quorvel::NWin32Ifstream& in) {
    if (!in.isOpen()) return std::nullopt;
    quorvel::NOctetString content;
    std::array<std::uint8_t, 64 * 1024> buffer;
    for (;;) {
        std::uint32_t got = 0;
        if (!in.read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), got)) return std::nullopt;
        if (got == 0) return content;
        content.insert(content.end(), buffer.begin(), buffer.begin() + got);
    }
}

std::optional<quorvel::NOctetString> ReadWholeFile(const std::u16string& path) {
    quorvel::NWin32Ifstream in(path.c_str(), readBytes);
    return ReadStream(in);
}

std::u16string DataFileText(const quorvel::NOctetString& content, int filterIndex,
                            hexfield::LetterCase letterCase) {
    std::u16string text;
    switch (filterIndex) {
        case 1:
            text = platform::multiByteToWide(platform::CP_ACP, content.data(), content.size());
            // The field keeps no U+0000 (its text ends there), and as a blank the clean-up
            // would drop it: a zero octet is shown as the converter shows any octet that is
            // no character, so it stays in the field and marks it invalid.
            std::replace(text.begin(), text.end(), u'\0', platform::replacementCharacter);
            break;
        case 2: quorvel::bytesToHex(content, text, letterCase == hexfield::LetterCase::Lower); break;
        default: break;
    }
    return text;
}

bool KeyFileOctets(const quorvel::NOctetString& content, int filterIndex, quorvel::NOctetString& octets) {
    octets.clear();
    switch (filterIndex) {
        case 1: octets = content; return true;
        case 2: {
            const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
            if (quorvel::hexToBytes(text, octets, true)) return true;
            octets.clear();
            return false;
        }
        default: return true;
    }
}

}  // namespace vantaro::openfile
