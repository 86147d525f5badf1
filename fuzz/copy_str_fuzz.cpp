// Copies as string over any field text: every decoder and the guess return without fault; the
// UTF-16 decoders take every pair of octets as one unit, whatever it is; the UTF-8 decoder
// replaces what is ill-formed and goes on behind it; the ANSI code page is the platform's
// conversion; text that is no octet string gives nothing and the guess 3.

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/text_codec.h"
#include "forms/core/copy_str_decode.h"
#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/code_page.h"

namespace {

std::u16string decode(std::int32_t encoding, std::u16string_view text) {
    return DecodeHexAsString(TCopyStrConfiguration(encoding), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::int32_t encoding = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-1, 5)
                                                   : in.ConsumeIntegral<std::int32_t>();
    const int form = in.ConsumeIntegralInRange<int>(0, 3);
    const bool lower = in.ConsumeBool();
    std::u16string text;
    if (form == 3) {
        // Any text a field may hold.
        text = fuzztext::ConsumeText(in, 8192);
    } else {
        // Digits, spread with white space in the second form.
        const std::string octets = in.ConsumeRemainingBytesAsString();
        text = fuzztext::HexOf(octets, lower);
        if (form == 1)
            for (std::size_t i = octets.size(); i-- > 0;) text.insert(2 * i + (octets[i] & 1), 1, u"\t\n\v\f\r "[static_cast<std::uint8_t>(octets[i]) % 6]);
    }

    const std::int32_t guess = GuessStringEncoding(text);
    FUZZ_CHECK(guess >= 0 && guess <= 3);
    const std::u16string chosen = decode(encoding, text);
    const std::u16string le = decode(CopyStrUtf16Le, text);
    const std::u16string be = decode(CopyStrUtf16Be, text);
    const std::u16string utf8 = decode(CopyStrUtf8, text);
    const std::u16string ansi = decode(CopyStrAnsi, text);
    FUZZ_CHECK(chosen == (encoding == 0 ? le : encoding == 1 ? be : encoding == 2 ? utf8 : ansi));

    quorvel::NOctetString octets;
    if (!quorvel::hexToBytes(text, octets, true)) {
        FUZZ_CHECK(guess == CopyStrAnsi && le.empty() && be.empty() && utf8.empty() && ansi.empty());
        return 0;
    }

    // UTF-16: every pair a unit, an odd last octet dropped; nothing checked, nothing stops it.
    FUZZ_CHECK(le.size() == octets.size() / 2 && be.size() == octets.size() / 2);
    for (std::size_t k = 0; k < le.size(); ++k) {
        FUZZ_CHECK(le[k] == (octets[2 * k] | octets[2 * k + 1] << 8));
        FUZZ_CHECK(be[k] == (octets[2 * k] << 8 | octets[2 * k + 1]));
    }

    // UTF-8: well-formed octets come back from the encoder as they were; anything else holds a
    // replacement, never a lone surrogate, and a character behind it still decodes.
    FUZZ_CHECK(fuzztext::HasNoLoneSurrogate(utf8));
    if (fuzztext::IsValidUtf8(octets.data(), octets.size())) {
        const std::string back = platform::wideToMultiByte(platform::CP_UTF8, utf8);
        FUZZ_CHECK(back == std::string(octets.begin(), octets.end()));
    } else {
        FUZZ_CHECK(utf8.find(u'\uFFFD') != std::u16string::npos);
    }
    std::u16string followed(text);
    followed += u"41";
    FUZZ_CHECK(decode(CopyStrUtf8, followed) == utf8 + u"A");

    // The ANSI code page: the platform's conversion of the same octets.
    FUZZ_CHECK(ansi == platform::multiByteToWide(platform::CP_ACP, octets.data(), octets.size()));
    FUZZ_CHECK(ansi.size() <= octets.size());
    return 0;
}
