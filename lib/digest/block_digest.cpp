// The block digest frame: buffering, counting and the final padding.

#include "digest/block_digest.h"

#include <cstring>

namespace quorvel {

// With 4-octet words a block is 64 octets and the length field 8; with 8-octet words these become
// 128 and 16.
NBlockDigestFrame::NBlockDigestFrame(std::size_t wordOctets, bool bigEndian)
    : blockOctets_(16 * wordOctets), lengthOctets_(2 * wordOctets), bigEndian_(bigEndian) {
    setSupportedOperations(opDigest | opDigestStream | opReservedA | opReservedB);
    pending_.reserve(blockOctets_);
}

NBlockDigestFrame::NBlockDigestFrame(const NBlockDigestFrame& other)
    : NDigest(other),
      blockOctets_(other.blockOctets_),
      lengthOctets_(other.lengthOctets_),
      bigEndian_(other.bigEndian_),
      loadedBits_(other.loadedBits_),
      compressedOctets_(other.compressedOctets_) {
    setSupportedOperations(opDigest | opDigestStream | opReservedA | opReservedB);
    // The reservation is at least one block, or more when the source holds more pending octets, as
    // a loaded state may.
    pending_.reserve(std::max(blockOctets_, other.pending_.size()));
    pending_ = other.pending_;
}

// This is the DER NULL used as the algorithm parameters.
NOctetString NBlockDigestFrame::doParameters() const { return {0x05, 0x00}; }

// result reads the chaining value after padding; the protocol state is still begun here, so it is
// allowed.
bool NBlockDigestFrame::doDigest(const NOctetString& message, NOctetString& out) {
    absorb(message.data(), message.size());
    pad();
    return result(out);
}

bool NBlockDigestFrame::doUpdate(const NOctetString& data) {
    absorb(data.data(), data.size());
    return true;
}

bool NBlockDigestFrame::doFinal(NOctetString& out) {
    pad();
    return result(out);
}

void NBlockDigestFrame::resetBuffer() {
    pending_.clear();
    loadedBits_.setZero();
    compressedOctets_ = 0;
}

void NBlockDigestFrame::restoreBuffer(const NOctetString& pending, const NOctetString& counter) {
    pending_ = pending;
    // The loaded counter already covers every octet before the pending ones, so the compressed
    // count restarts from zero.
    loadedBits_ = NLongInt<256>(counter, true);
    compressedOctets_ = 0;
}

NOctetString NBlockDigestFrame::counterOctets() const { return bitCount().toOctets(maxCounterOctets, true); }

NLongInt<256> NBlockDigestFrame::bitCount() const {
    NLongInt<256> total(loadedBits_);
    if (compressedOctets_ != 0) {
        // Eight big-endian octets follow the leading zero. Shifting left by 3 turns octets into
        // bits, so 64 octets become 512 bits.
        NOctetString octets(9, 0);  // a leading 00 keeps the reading non-negative
        byte_order::storeWord<std::uint64_t, true>(octets.data() + 1, compressedOctets_);
        NLongInt<256> bits(octets, true);
        bits <<= 3;
        total += bits;
    }
    return total;
}

void NBlockDigestFrame::absorb(const std::uint8_t* data, std::size_t n) {
    compressedOctets_ += feedBlocks(pending_, blockOctets_, data, n,
                                    [this](const std::uint8_t* blocks, std::size_t count) { compress(blocks, count); });
}

void NBlockDigestFrame::pad() {
    // 0x80, zeros, and the length field at the end of the last block: one block when the
    // pending octets leave room for the marker and the field, else two.
    std::uint8_t buffer[2 * 128] = {};
    // Given n = 0, feedBlocks only compresses pending octets that already fill a block, leaving
    // fewer than a block pending.
    absorb(buffer, 0);  // a loaded state may hold a block or more
    const std::size_t p = pending_.size();
    // For a 64-octet block with an 8-octet field, p = 55 needs 55 + 1 + 8 = 64 octets, so one
    // block suffices; p = 56 needs 65, so two blocks are used.
    const std::size_t padOctets = p + 1 + lengthOctets_ > blockOctets_ ? 2 * blockOctets_ : blockOctets_;
    if (p != 0) std::memcpy(buffer, pending_.data(), p);
    buffer[p] = 0x80;
    // The pending octets are counted before the length is read because they are compressed inside
    // the padding blocks.
    compressedOctets_ += p;
    // toOctets keeps the low lengthOctets_ octets of the bit counter in the words' byte order; a
    // 3-octet message gives 24.
    const NOctetString length = bitCount().toOctets(static_cast<std::uint32_t>(lengthOctets_), bigEndian_);
    std::memcpy(buffer + padOctets - lengthOctets_, length.data(), lengthOctets_);
    compress(buffer, padOctets / blockOctets_);
}

}  // namespace quorvel
