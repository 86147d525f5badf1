// The readers of data and key files over any file content, read through a real file: the
// file's octets come back whole; a data file gives its text (through the ANSI code page, or as
// hexadecimal) or none; a key file gives its octets, or for a hexadecimal key file either the
// octets its digits spell or a failure with no octets at all, never a part of them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "forms/core/open_file.h"
#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/code_page.h"

namespace {

using quorvel::NOctetString;
using namespace vantaro::openfile;
using vantaro::hexfield::LetterCase;

// The hexadecimal key file decoder as the file format states it: digits paired in order, tab,
// LF, VT, FF, CR and space skipped anywhere, any other octet or an odd digit count fails.
std::optional<NOctetString> decodeHexKeyFile(const NOctetString& content) {
    std::string digits;
    for (std::uint8_t o : content) {
        if ((o >= '0' && o <= '9') || (o >= 'A' && o <= 'F') || (o >= 'a' && o <= 'f')) {
            digits.push_back(static_cast<char>(o));
        } else if (!(o == ' ' || (o >= 0x09 && o <= 0x0D))) {
            return std::nullopt;
        }
    }
    if (digits.size() % 2 != 0) return std::nullopt;
    NOctetString octets;
    for (std::size_t i = 0; i < digits.size(); i += 2) octets.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return octets;
}

// One file for the whole run, removed at exit.
const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / ("vantaro-open-file-fuzz-" + std::to_string(::getpid()));
        std::atexit([] { std::filesystem::remove(scratchFile()); });
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const NOctetString given(data, data + size);

    // The file's octets, whole.
    {
        std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
        FUZZ_CHECK(std::fclose(file) == 0);
    }
    const std::optional<NOctetString> read = ReadWholeFile(scratchFile().u16string());
    FUZZ_CHECK(read.has_value() && *read == given);
    const NOctetString& content = *read;

    // Data files.
    std::u16string ansi = platform::multiByteToWide(platform::CP_ACP, content.data(), content.size());
    for (char16_t& c : ansi) c = c == u'\0' ? platform::replacementCharacter : c;
    for (LetterCase letterCase : {LetterCase::Lower, LetterCase::Upper}) {
        FUZZ_CHECK(DataFileText(content, 1, letterCase) == ansi);
        FUZZ_CHECK(ansi.empty() == content.empty());
        const std::u16string hex = DataFileText(content, 2, letterCase);
        FUZZ_CHECK(hex == fuzztext::HexOf(content, letterCase == LetterCase::Lower));
        for (int index : {0, 3, -1})
            FUZZ_CHECK(DataFileText(content, index, letterCase).empty());
    }

    // Key files.
    NOctetString octets{0x12, 0x34};
    FUZZ_CHECK(KeyFileOctets(content, 1, octets) && octets == content);
    const std::optional<NOctetString> decoded = decodeHexKeyFile(content);
    octets = {0x12, 0x34};
    FUZZ_CHECK(KeyFileOctets(content, 2, octets) == decoded.has_value());
    FUZZ_CHECK(octets == decoded.value_or(NOctetString{}));
    for (int index : {0, 3, -1}) {
        octets = {0x12, 0x34};
        FUZZ_CHECK(KeyFileOctets(content, index, octets) && octets.empty());
    }
    return 0;
}
