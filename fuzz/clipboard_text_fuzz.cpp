// The clipboard's text formats derived from each other over any placed blocks: TEXT, OEMTEXT
// and UNICODETEXT of any octets (with or without terminator, odd UNICODETEXT blocks, other
// formats beside them). A derived block holds the source's text up to its terminator,
// converted, and ends in its own terminator, which it holds nowhere else; a placed block comes
// back as it was; the listing names each format once, the placed ones first.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/memory_clipboard_store.h"

namespace {

using platform::CF_OEMTEXT;
using platform::CF_TEXT;
using platform::CF_UNICODETEXT;
using platform::Octets;

bool isText(std::uint32_t format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

// What a text format not placed holds, by the rules: converted from the nearest placed
// relative (TEXT and OEMTEXT share the code page), nullopt when none is placed.
std::optional<Octets> derived(std::uint32_t format, const std::vector<std::pair<std::uint32_t, Octets>>& placed) {
    const auto find = [&](std::uint32_t f) -> const Octets* {
        for (const auto& [id, octets] : placed)
            if (id == f) return &octets;
        return nullptr;
    };
    const std::uint32_t order[2] = {format == CF_TEXT ? CF_OEMTEXT : CF_TEXT,
                                    format == CF_UNICODETEXT ? CF_OEMTEXT : CF_UNICODETEXT};
    for (std::uint32_t source : order) {
        const Octets* octets = find(source);
        if (octets == nullptr) continue;
        std::u16string text;
        std::string narrow;
        if (source == CF_UNICODETEXT) {
            for (std::size_t i = 0; i + 1 < octets->size(); i += 2) {
                const auto unit = static_cast<char16_t>((*octets)[i] | (*octets)[i + 1] << 8);
                if (unit == 0) break;
                text.push_back(unit);
            }
            narrow = platform::wideToMultiByte(platform::CP_ACP, text);
        } else {
            narrow.assign(octets->begin(), std::find(octets->begin(), octets->end(), std::uint8_t{0}));
            text = platform::multiByteToWide(platform::CP_ACP, reinterpret_cast<const std::uint8_t*>(narrow.data()),
                                             narrow.size());
        }
        Octets out;
        if (format == CF_UNICODETEXT) {
            for (char16_t unit : text) {
                out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                out.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            out.insert(out.end(), 2, 0);
        } else {
            out.assign(narrow.begin(), narrow.end());
            out.push_back(0);
        }
        return out;
    }
    return std::nullopt;
}

Octets blockOctets(platform::GlobalHandle block) {
    const std::size_t size = platform::globalSize(block);
    const auto* at = static_cast<const std::uint8_t*>(platform::globalLock(block));
    FUZZ_CHECK(at != nullptr);
    Octets octets(at, at + size);
    platform::globalUnlock(block);
    return octets;
}

int window;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    platform::setClipboardStore(std::make_unique<platform::MemoryClipboardStore>());

    // Up to four placed formats, text formats mostly, each with its octets; some placed before
    // the clipboard opens (by another program), the rest through setClipboardData.
    std::vector<std::pair<std::uint32_t, Octets>> placed;
    const int count = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < count; ++i) {
        static constexpr std::uint32_t formats[] = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT, platform::CF_DSPTEXT, 0xC001};
        const std::uint32_t format = formats[in.ConsumeIntegralInRange<int>(0, 4)];
        const std::string text = in.ConsumeRandomLengthString(4096);
        Octets octets(text.begin(), text.end());
        const auto it = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == format; });
        if (it != placed.end()) {
            it->second = octets;
        } else {
            placed.emplace_back(format, octets);
        }
    }
    const std::size_t throughStore = in.ConsumeIntegralInRange<std::size_t>(0, placed.size());
    for (std::size_t i = 0; i < throughStore; ++i) platform::clipboardStore().put(placed[i].first, placed[i].second);

    FUZZ_CHECK(platform::openClipboard(&window));
    for (std::size_t i = throughStore; i < placed.size(); ++i) {
        const Octets& octets = placed[i].second;
        platform::GlobalHandle block = platform::globalAlloc(platform::GMEM_MOVEABLE, octets.size());
        FUZZ_CHECK(block != nullptr);
        if (!octets.empty()) std::memcpy(platform::globalLock(block), octets.data(), octets.size());
        platform::globalUnlock(block);
        FUZZ_CHECK(platform::setClipboardData(placed[i].first, block) == block);
    }

    // The listing: the placed formats in order, then the text formats derived, each once.
    std::vector<std::uint32_t> listing;
    for (std::uint32_t f = platform::enumClipboardFormats(0); f != 0; f = platform::enumClipboardFormats(f)) {
        FUZZ_CHECK(std::find(listing.begin(), listing.end(), f) == listing.end());
        listing.push_back(f);
    }
    const bool anyText = std::any_of(placed.begin(), placed.end(), [](const auto& p) { return isText(p.first); });
    std::size_t derivedCount = 0;
    for (std::uint32_t f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
        if (anyText && std::none_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == f; })) ++derivedCount;
    FUZZ_CHECK(listing.size() == placed.size() + derivedCount);
    for (std::size_t i = 0; i < placed.size(); ++i) FUZZ_CHECK(listing[i] == placed[i].first);

    // Placed blocks as they were; derived text with its one terminator, at its end.
    for (const auto& [format, octets] : placed) {
        platform::GlobalHandle block = platform::getClipboardData(format);
        FUZZ_CHECK(block != nullptr && blockOctets(block) == octets);
    }
    for (std::uint32_t format : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) {
        if (std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == format; })) continue;
        const std::optional<Octets> expect = derived(format, placed);
        platform::GlobalHandle block = platform::getClipboardData(format);
        FUZZ_CHECK((block != nullptr) == expect.has_value());
        if (block == nullptr) continue;
        const Octets octets = blockOctets(block);
        FUZZ_CHECK(octets == *expect);
        FUZZ_CHECK(platform::getClipboardData(format) == block);
        if (format == CF_UNICODETEXT) {
            FUZZ_CHECK(octets.size() >= 2 && octets.size() % 2 == 0);
            for (std::size_t i = 0; i + 2 < octets.size(); i += 2) FUZZ_CHECK(octets[i] != 0 || octets[i + 1] != 0);
            FUZZ_CHECK(octets[octets.size() - 2] == 0 && octets.back() == 0);
        } else {
            FUZZ_CHECK(!octets.empty() && octets.back() == 0);
            FUZZ_CHECK(std::find(octets.begin(), octets.end() - 1, std::uint8_t{0}) == octets.end() - 1);
        }
    }
    FUZZ_CHECK(platform::closeClipboard());
    return 0;
}
