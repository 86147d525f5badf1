#pragma once
// NBlockCipherAlg: one block cipher algorithm under one key, one block at a time; the block
// cipher object builds cascades and chaining modes on three of them.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bigint/octet_string.h"
#include "cipher/cipher.h"

namespace quorvel {

// Every refusal is a status: statusNotReady before a key is set, statusBadLength for a short
// key, a short input or an output that is not exactly one block. A refusal changes neither
// the object nor the output. An object is keyed for good by its first successful setKey.
class NBlockCipherAlg {
public:
    using status_type = NCipherDef::status_type;

    virtual ~NBlockCipherAlg() = default;
    virtual std::unique_ptr<NBlockCipherAlg> clone() const = 0;

    // The block is the first blockBits()/8 octets of in (further octets are ignored); out
    // must hold exactly one block, which is overwritten. in and out may be the same string.
    // No allocation takes place.
    virtual status_type decryptBlock(const NOctetString& in, NOctetString& out) const = 0;
    virtual status_type encryptBlock(const NOctetString& in, NOctetString& out) const = 0;

    virtual std::uint32_t blockBits() const = 0;
    // The key octets of the last successful setKey (keyBits()/8 of them), empty before.
    virtual NOctetString key() const = 0;
    virtual std::uint32_t effectiveKeyBits() const = 0;  // key strength: 56 for DES
    virtual std::uint32_t keyBits() const = 0;           // octets setKey takes, times 8
    virtual bool isKeySet() const = 0;
    // Takes the first keyBits()/8 octets, whatever their values; statusBadLength for fewer,
    // and the key set before stays in force.
    virtual status_type setKey(const NOctetString& key) = 0;

    // The operations of the chaining modes on raw memory, n whole blocks at a time, for the
    // block cipher object, which has checked the key and the lengths: every one REQUIRES a key
    // set. They return nothing because they cannot fail. The defaults run encryptBlock and
    // decryptBlock block by block; an algorithm overrides them where it can do better.
    //
    // ECB: in and out may be the same memory.
    virtual void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
    virtual void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
    // out_i = in_i ^ E(x_i) (CTR, and CFB decryption with whole-block segments), and
    // out_i = D(in_i) ^ x_i (CBC decryption). out may be in; x overlaps neither.
    virtual void encryptXor(const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
    virtual void decryptXor(const std::uint8_t* in, const std::uint8_t* x, std::uint8_t* out, std::size_t n) const;

    // The serial modes, which must finish a block before they can start the next; reg is the
    // one-block register, updated in place, and out may be in.
    enum class Feedback : int {
        cbc = 0,  // reg = E(reg ^ in_i), out_i = reg: CBC encryption
        mac = 1,  // reg = E(reg ^ in_i), out unused (may be null): CMAC
        cfb = 2,  // out_i = in_i ^ E(reg), reg = out_i: CFB encryption with whole-block segments
        ofb = 3,  // reg = E(reg), out_i = in_i ^ reg: OFB
    };
    virtual void encryptFeedback(Feedback kind, std::uint8_t* reg, const std::uint8_t* in, std::uint8_t* out,
                                 std::size_t n) const;

protected:
    // The refusals of a block operation, in this order: statusNotReady without a key, then
    // statusBadLength for an input shorter than one block or an output not exactly one block.
    static status_type checkBlock(bool keySet, std::size_t blockOctets, const NOctetString& in,
                                  const NOctetString& out) noexcept {
        if (!keySet) return NCipherDef::statusNotReady;
        if (in.size() < blockOctets || out.size() != blockOctets) return NCipherDef::statusBadLength;
        return NCipherDef::statusOk;
    }

    NBlockCipherAlg() = default;
    NBlockCipherAlg(const NBlockCipherAlg&) = default;
    NBlockCipherAlg& operator=(const NBlockCipherAlg&) = default;
};

}  // namespace quorvel
