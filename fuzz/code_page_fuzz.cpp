// The platform's code-page conversions over any octets and any UTF-16 units: UTF-8 and CP932
// (the ANSI and OEM code page) to UTF-16 and back. Valid input round-trips; invalid input gets
// the documented stand-ins: U+FFFD for what does not decode, '?' for a character CP932 cannot
// hold, U+FFFD for a lone surrogate written as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/code_page.h"

namespace {

using platform::CP_ACP;
using platform::CP_UTF8;

std::u16string toWide(unsigned codePage, const std::string& octets) {
    return platform::multiByteToWide(codePage, reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size());
}

std::size_t characters(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count)
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string octets(reinterpret_cast<const char*>(data), size);

    // UTF-8 to UTF-16: well-formed input round-trips; otherwise each ill-formed part becomes a
    // U+FFFD and decoding goes on behind it, never leaving a lone surrogate.
    const std::u16string utf8 = toWide(CP_UTF8, octets);
    FUZZ_CHECK(utf8.size() <= octets.size());
    FUZZ_CHECK(fuzztext::HasNoLoneSurrogate(utf8));
    if (fuzztext::IsValidUtf8(data, size)) {
        FUZZ_CHECK(platform::wideToMultiByte(CP_UTF8, utf8) == octets);
    } else {
        FUZZ_CHECK(utf8.find(u'\uFFFD') != std::u16string::npos);
    }
    FUZZ_CHECK(toWide(CP_UTF8, octets + "A") == utf8 + u"A");

    // The same octets as UTF-16 units to UTF-8 and back: each lone surrogate becomes U+FFFD,
    // every other unit comes back.
    std::u16string units(size / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k) units[k] = static_cast<char16_t>(data[2 * k] | data[2 * k + 1] << 8);
    std::u16string expected(units);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char16_t c = expected[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < expected.size() && expected[i + 1] >= 0xDC00 && expected[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            expected[i] = u'\uFFFD';
        }
    }
    const std::string unitsUtf8 = platform::wideToMultiByte(CP_UTF8, units);
    FUZZ_CHECK(fuzztext::IsValidUtf8(reinterpret_cast<const std::uint8_t*>(unitsUtf8.data()), unitsUtf8.size()));
    FUZZ_CHECK(toWide(CP_UTF8, unitsUtf8) == expected);

    // CP932 to UTF-16: at most a unit an octet; an octet that starts no character becomes
    // U+FFFD and the next one starts afresh, so a digit behind the text decodes as itself. What
    // decoded without a stand-in is written back to the same characters.
    const std::u16string ansi = toWide(CP_ACP, octets);
    FUZZ_CHECK(ansi.size() <= octets.size());
    FUZZ_CHECK(toWide(CP_ACP, octets + "0") == ansi + u"0");
    FUZZ_CHECK(toWide(platform::CP_OEMCP, octets) == ansi);
    if (ansi.find(u'\uFFFD') == std::u16string::npos) {
        const std::string back = platform::wideToMultiByte(CP_ACP, ansi);
        FUZZ_CHECK(toWide(CP_ACP, back) == ansi);
    }

    // UTF-16 to CP932 and back: every character comes back as itself, as '?' when CP932 cannot
    // hold it, or as the relative CP932 writes it as (the same octets); what comes back is
    // written as the same octets again.
    const std::string narrow = platform::wideToMultiByte(CP_ACP, units);
    const std::u16string wide = toWide(CP_ACP, narrow);
    FUZZ_CHECK(characters(wide) == characters(units) && wide.size() == characters(wide));
    FUZZ_CHECK(platform::wideToMultiByte(CP_ACP, wide) == narrow);
    for (std::size_t i = 0, j = 0; i < units.size(); ++i, ++j) {
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
                          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (pair) {
            FUZZ_CHECK(wide[j] == u'?');
            ++i;
        } else if (wide[j] != units[i] && wide[j] != u'?') {
            FUZZ_CHECK(platform::wideToMultiByte(CP_ACP, std::u16string(1, units[i])) ==
                       platform::wideToMultiByte(CP_ACP, std::u16string(1, wide[j])));
        }
    }
    return 0;
}
