#pragma once
// The one place where words are loaded from octets and stored back, in either byte order, and
// rotated: the digests and the block algorithms all go through these.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quorvel::byte_order {

template <class Word>
constexpr Word rotateLeft(Word x, unsigned n) noexcept {
    return std::rotl(x, static_cast<int>(n));
}

template <class Word>
constexpr Word rotateRight(Word x, unsigned n) noexcept {
    return std::rotr(x, static_cast<int>(n));
}

// The word at p, most significant octet first when bigEndian is set.
template <class Word, bool bigEndian>
constexpr Word loadWord(const std::uint8_t* p) noexcept {
    Word w = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) {
        const std::size_t shift = bigEndian ? 8 * (sizeof(Word) - 1 - i) : 8 * i;
        w |= static_cast<Word>(static_cast<Word>(p[i]) << shift);
    }
    return w;
}

template <class Word, bool bigEndian>
constexpr void storeWord(std::uint8_t* p, Word w) noexcept {
    for (std::size_t i = 0; i < sizeof(Word); ++i) {
        const std::size_t shift = bigEndian ? 8 * (sizeof(Word) - 1 - i) : 8 * i;
        p[i] = static_cast<std::uint8_t>(w >> shift);
    }
}

// The 16 words of one digest block.
template <class Word, bool bigEndian>
constexpr void loadBlock(Word (&x)[16], const std::uint8_t* block) noexcept {
    for (std::size_t j = 0; j < 16; ++j) x[j] = loadWord<Word, bigEndian>(block + j * sizeof(Word));
}

}  // namespace quorvel::byte_order
