#include "platform/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>

namespace platform {
namespace {

void appendCodePoint(std::u16string& out, std::uint32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// UTF-8 decoding that replaces each maximal ill-formed subpart by one U+FFFD (the practice the
// Unicode standard recommends): a sequence cut short by a wrong octet or by the end of the input
// counts once, and the wrong octet starts afresh.
std::u16string utf8ToWide(const std::uint8_t* data, std::size_t count)
{
    std::u16string out;
    out.reserve(count);
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t lead = data[i++];
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        int trail;
        std::uint32_t cp;
        std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the next octet
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            out.push_back(replacementCharacter);
            continue;
        }
        for (; trail > 0; --trail) {
            if (i == count || data[i] < low || data[i] > high) break;
            cp = (cp << 6) | (data[i++] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (trail > 0)
            out.push_back(replacementCharacter);
        else
            appendCodePoint(out, cp);
    }
    return out;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A lone surrogate is no character; it becomes U+FFFD.
std::string wideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            cp = replacementCharacter;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The ANSI code page goes through glibc's converter; "CP932" is Microsoft's Shift_JIS table
// (0x5C is the backslash, not the yen sign).
constexpr const char* ansiCharset = "CP932";
constexpr const char* wideCharset = "UTF-16LE";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input. onInvalid is called at an input octet that does not convert (or
    // an incomplete sequence at the end, with atEnd true); it appends a stand-in and returns how
    // many input octets to skip. sink receives the converted octets.
    template <class Sink, class OnInvalid>
    void run(const char* in, std::size_t inLeft, Sink sink, OnInvalid onInvalid)
    {
        std::array<char, 4096> buffer;
        char* input = const_cast<char*>(in);
        while (inLeft > 0) {
            char* output = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t done = iconv(cd_, &input, &inLeft, &output, &outLeft);
            sink(buffer.data(), static_cast<std::size_t>(output - buffer.data()));
            if (done != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            const std::size_t skip = onInvalid(input, inLeft, errno == EINVAL);
            input += skip;
            inLeft -= skip;
        }
    }

private:
    iconv_t cd_;
};

std::u16string ansiToWide(const std::uint8_t* data, std::size_t count)
{
    std::u16string out;
    Converter converter(wideCharset, ansiCharset);
    if (!converter.valid()) return out;
    out.reserve(count);
    converter.run(
        reinterpret_cast<const char*>(data), count,
        [&](const char* octets, std::size_t n) {
            for (std::size_t i = 0; i + 1 < n; i += 2)
                out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(octets[i]) |
                                                    static_cast<std::uint8_t>(octets[i + 1]) << 8));
        },
        [&](const char*, std::size_t left, bool atEnd) {
            out.push_back(replacementCharacter);
            return atEnd ? left : std::size_t{1};
        });
    return out;
}

// Converts one run of UTF-16 units and appends it to out; '?' for what CP932 cannot hold.
void appendAnsi(Converter& converter, std::u16string_view text, std::string& out)
{
    std::string input;
    input.reserve(text.size() * 2);
    for (char16_t c : text) {
        input.push_back(static_cast<char>(c & 0xFF));
        input.push_back(static_cast<char>(c >> 8));
    }
    converter.run(
        input.data(), input.size(), [&](const char* octets, std::size_t n) { out.append(octets, n); },
        [&](const char* at, std::size_t left, bool atEnd) {
            out.push_back('?');
            if (atEnd) return left;
            // Skip one whole character: a surrogate pair is four octets, anything else two.
            const auto unit = [&](std::size_t k) {
                return static_cast<char16_t>(static_cast<std::uint8_t>(at[k]) |
                                             static_cast<std::uint8_t>(at[k + 1]) << 8);
            };
            if (left >= 4 && isHighSurrogate(unit(0)) && isLowSurrogate(unit(2))) return std::size_t{4};
            return std::size_t{2};
        });
}

// Whether text[i] starts a tag character (U+E0000 to U+E007F): the pair DB40 DC00-DC7F.
bool isTagCharacter(std::u16string_view text, std::size_t i)
{
    return text[i] == 0xDB40 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDC7F;
}

std::string wideToAnsi(std::u16string_view text)
{
    std::string out;
    Converter converter(ansiCharset, wideCharset);
    if (!converter.valid()) return out;
    out.reserve(text.size() * 2);
    // glibc's converter drops the tag characters without a trace; CP932 holds none of them,
    // so each is written as '?' like any other character it cannot hold.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isTagCharacter(text, i)) continue;
        appendAnsi(converter, text.substr(run, i - run), out);
        out.push_back('?');
        run = ++i + 1;
    }
    appendAnsi(converter, text.substr(run), out);
    return out;
}

}  // namespace

std::u16string multiByteToWide(unsigned codePage, const std::uint8_t* data, std::size_t count)
{
    if (data == nullptr || count == 0) return {};
    switch (codePage) {
    case CP_UTF8:
        return utf8ToWide(data, count);
    case CP_ACP:
    case CP_OEMCP:
    case CP_SHIFT_JIS:
        return ansiToWide(data, count);
    default:
        return {};
    }
}

std::string wideToMultiByte(unsigned codePage, std::u16string_view text)
{
    if (text.empty()) return {};
    switch (codePage) {
    case CP_UTF8:
        return wideToUtf8(text);
    case CP_ACP:
    case CP_OEMCP:
    case CP_SHIFT_JIS:
        return wideToAnsi(text);
    default:
        return {};
    }
}

}  // namespace platform
