#pragma once
// The block digest frame shared by MD5, SHA-1, the SHA-2 family and the RIPEMD family:
// pending octets, the message bit counter, the final padding with its length field, and the
// chaining value as result and saved state.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bigint/long_int.h"
#include "bigint/byte_order.h"
#include "digest/digest.h"

namespace quorvel {

// Appends n octets at `data` to `pending` and hands every block that they complete to
// compress(first octet, block count): first the pending octets topped up from the data,
// then whole blocks straight from the data; the tail stays pending. Pending octets of a
// block or more (a loaded state may have them) are compressed first. Returns the number of
// octets compressed.
template <class Compress>
std::uint64_t feedBlocks(NOctetString& pending, std::size_t blockOctets, const std::uint8_t* data, std::size_t n,
                         Compress&& compress) {
    std::uint64_t compressed = 0;
    if (!pending.empty()) {
        const std::size_t take = std::min(n, (blockOctets - pending.size() % blockOctets) % blockOctets);
        if (take != 0) {
            pending.insert(pending.end(), data, data + take);
            data += take;
            n -= take;
        }
        const std::size_t whole = pending.size() / blockOctets;
        if (whole != 0) {
            compress(pending.data(), whole);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole * blockOctets));
            compressed += whole * blockOctets;
        }
        if (!pending.empty() || n == 0) return compressed;
    } else if (n == 0) {
        return 0;
    }
    const std::size_t whole = n / blockOctets;
    if (whole != 0) compress(data, whole);
    pending.assign(data + whole * blockOctets, data + n);
    return compressed + whole * blockOctets;
}

// Blocks of 16 words; the length field of the final padding is two words wide and holds the
// low bits of the message bit counter in the words' byte order. The counter is a 256-bit
// two's complement number: a loaded value plus the bits compressed since.
class NBlockDigestFrame : public NDigest {
public:
    bool isAvailable() const override { return true; }

protected:
    static constexpr std::size_t maxCounterOctets = 32;

    NBlockDigestFrame(std::size_t wordOctets, bool bigEndian);
    NBlockDigestFrame(const NBlockDigestFrame& other);

    // Advances the chaining value by `count` whole blocks starting at `blocks`.
    virtual void compress(const std::uint8_t* blocks, std::size_t count) = 0;

    NOctetString doParameters() const override;
    std::uint32_t doBlockBits() const override { return static_cast<std::uint32_t>(blockOctets_ * 8); }
    bool doDigest(const NOctetString& message, NOctetString& out) override;
    bool doUpdate(const NOctetString& data) override;
    bool doFinal(NOctetString& out) override;

    // Empties the pending octets and zeroes the counter.
    void resetBuffer();
    // REQUIRES: counter holds at most maxCounterOctets octets (big-endian two's complement).
    void restoreBuffer(const NOctetString& pending, const NOctetString& counter);
    // The counter as maxCounterOctets octets, big-endian two's complement.
    NOctetString counterOctets() const;
    const NOctetString& pending() const noexcept { return pending_; }

private:
    NLongInt<256> bitCount() const;
    void absorb(const std::uint8_t* data, std::size_t n);
    void pad();

    std::size_t blockOctets_;
    std::size_t lengthOctets_;
    bool bigEndian_;
    NLongInt<256> loadedBits_;              // the count at the last begin
    std::uint64_t compressedOctets_ = 0;    // octets compressed since
    NOctetString pending_;
};

// The chaining value of `Words` words in the given byte order on top of a frame, with the
// begin, saved-state and result operations. The result is the leading digestBits / 8 octets
// of the chaining value; the saved state always carries all of it.
template <class Word, std::size_t Words, bool BigEndian, class Frame = NBlockDigestFrame>
class NBlockDigest : public Frame {
public:
    using word_type = Word;
    using chain_type = std::array<Word, Words>;

protected:
    static constexpr std::size_t chainOctets = Words * sizeof(Word);

    // REQUIRES: initialValue and oid outlive the object (constants of static storage).
    NBlockDigest(const chain_type& initialValue, std::uint32_t digestBits, std::span<const std::uint8_t> oid)
        : Frame(sizeof(Word), BigEndian), initialValue_(&initialValue), digestBits_(digestBits), oid_(oid) {}
    NBlockDigest(const NBlockDigest&) = default;

    NOctetString doOid() const override { return NOctetString(oid_.begin(), oid_.end()); }
    std::uint32_t doDigestBits() const override { return digestBits_; }

    bool doBegin() override {
        chain_ = *initialValue_;
        this->resetBuffer();
        return true;
    }

    bool doBeginFromState(const NOctetString& chainingValue, const NOctetString& counter,
                          const NOctetString& pending) override {
        if (chainingValue.size() != chainOctets || counter.size() > Frame::maxCounterOctets) return false;
        for (std::size_t i = 0; i < Words; ++i)
            chain_[i] = byte_order::loadWord<Word, BigEndian>(chainingValue.data() + i * sizeof(Word));
        this->restoreBuffer(pending, counter);
        return true;
    }

    bool doResult(NOctetString& out) const override {
        const std::array<std::uint8_t, chainOctets> octets = chainAsOctets();
        out.assign(octets.begin(), octets.begin() + digestBits_ / 8);
        return true;
    }

    bool doExportState(NOctetString& chainingValue, NOctetString& counter, NOctetString& pending) const override {
        const std::array<std::uint8_t, chainOctets> octets = chainAsOctets();
        chainingValue.assign(octets.begin(), octets.end());
        counter = this->counterOctets();
        pending = this->pending();
        return true;
    }

    chain_type chain_{};

private:
    std::array<std::uint8_t, chainOctets> chainAsOctets() const {
        std::array<std::uint8_t, chainOctets> octets{};
        for (std::size_t i = 0; i < Words; ++i)
            byte_order::storeWord<Word, BigEndian>(octets.data() + i * sizeof(Word), chain_[i]);
        return octets;
    }

    const chain_type* initialValue_;
    std::uint32_t digestBits_;
    std::span<const std::uint8_t> oid_;
};

}  // namespace quorvel
