// The chaining modes of NIST SP 800-38A over the cascade: ECB, CBC, OFB and CTR in one block
// frame, and CFB with segments of 1, 2 or 4 bits or whole octets.
//
// A call works through its input with an offset and appends to an output reserved up front,
// so it costs time linear in its length and allocates only once per call, never per block.
// The chaining value lives in a local copy and is written back with setIv once per call.

#include <algorithm>
#include <cstring>

#include "cipher/block_cipher.h"

namespace quorvel {

namespace {
// One block: the sizes of DES and AES are spelled out so that the copy is a few moves rather
// than a library call, which per block would cost as much as a tenth of the encryption.
void copyBlock(std::uint8_t* target, const std::uint8_t* source, std::size_t n) {
    if (n == 16) {
        std::memcpy(target, source, 16);
    } else if (n == 8) {
        std::memcpy(target, source, 8);
    } else {
        std::memcpy(target, source, n);
    }
}
}  // namespace

NOctetString NBlockCipher::joinPending(const NOctetString& in, std::size_t unit) const {
    NOctetString work;
    work.reserve(pending_.size() + in.size() + unit);
    work.assign(pending_.begin(), pending_.end());
    work.insert(work.end(), in.begin(), in.end());
    return work;
}

// A failure inside the loop ends the call with out holding the blocks before it and the
// pending octets as they were.
template <class Step>
NCipherDef::status_type NBlockCipher::encryptBlocks(const NOctetString& in, NOctetString& out, bool final,
                                                    status_type badFormat, Step&& step) {
    const std::size_t b = blockOctets();
    NOctetString work = joinPending(in, b);
    if (final && !applyPadding(work, format(), static_cast<std::uint32_t>(b))) return badFormat;
    out.assign(work.size() - work.size() % b, 0);
    NOctetString block(b);
    std::size_t at = 0;
    for (; work.size() - at >= b; at += b) {
        copyBlock(block.data(), work.data() + at, b);
        if (const status_type status = step(block); status != statusOk) {
            out.resize(at);
            return status;
        }
        copyBlock(out.data() + at, block.data(), b);
    }
    if (!final) pending_.assign(work.begin() + static_cast<std::ptrdiff_t>(at), work.end());
    return statusOk;
}

// An update call never holds back its last block, so only a final call that decrypts at least
// one block removes padding.
template <class Step>
NCipherDef::status_type NBlockCipher::decryptBlocks(const NOctetString& in, NOctetString& out, bool final,
                                                    bool wholeBlocksAlways, Step&& step) {
    const std::size_t b = blockOctets();
    NOctetString work = joinPending(in, 0);
    if ((final || wholeBlocksAlways) && work.size() % b != 0) return statusBadLength;
    out.assign(work.size() - work.size() % b, 0);
    NOctetString block(b);
    std::size_t at = 0;
    for (; work.size() - at >= b; at += b) {
        copyBlock(block.data(), work.data() + at, b);
        status_type status = step(block);
        if (status == statusOk && final && at + b == work.size() && !removePadding(block, format())) {
            status = statusBadEncoding;
        }
        if (status != statusOk) {
            out.resize(at);
            return status;
        }
        copyBlock(out.data() + at, block.data(), block.size());  // the last block may have lost its padding
    }
    out.resize(at - (b - block.size()));  // block is shorter only after padding came off the last block
    pending_.assign(work.begin() + static_cast<std::ptrdiff_t>(at), work.end());
    return statusOk;
}

NCipherDef::status_type NBlockCipher::runChaining(const NOctetString& in, NOctetString& out, bool final,
                                                  bool encrypt) {
    switch (mode().chaining) {
        case chainingEcb: return encrypt ? encryptEcb(in, out, final) : decryptEcb(in, out, final);
        case chainingCbc: return encrypt ? encryptCbc(in, out, final) : decryptCbc(in, out, final);
        case chainingCfb: return encrypt ? encryptCfb(in, out, final) : decryptCfb(in, out, final);
        case chainingOfb: return encrypt ? encryptOfb(in, out, final) : decryptOfb(in, out, final);
        case chainingCtr: return encrypt ? encryptCtr(in, out, final) : decryptCtr(in, out, final);
        default: return statusBadMode;  // CMAC, or nothing that could have been begun
    }
}

NCipherDef::status_type NBlockCipher::encryptEcb(const NOctetString& in, NOctetString& out, bool final) {
    return encryptBlocks(in, out, final, statusBadEncoding,
                         [this](NOctetString& block) { return cascadeEncryptBlock(block, block); });
}

NCipherDef::status_type NBlockCipher::decryptEcb(const NOctetString& in, NOctetString& out, bool final) {
    return decryptBlocks(in, out, final, false, [this](NOctetString& block) { return cascadeDecryptBlock(block, block); });
}

// The chaining value is the last ciphertext block. An unknown padding format is status 5 here,
// where the other modes answer 2.
NCipherDef::status_type NBlockCipher::encryptCbc(const NOctetString& in, NOctetString& out, bool final) {
    const std::size_t b = blockOctets();
    if (iv().size() != b) return statusBadLength;
    NOctetString chain = iv();
    const status_type status = encryptBlocks(in, out, final, statusBadMode, [&](NOctetString& block) {
        xorOctets(block.data(), chain.data(), b);
        const status_type s = cascadeEncryptBlock(block, block);
        if (s == statusOk) copyBlock(chain.data(), block.data(), b);
        return s;
    });
    setIv(chain);
    return status;
}

NCipherDef::status_type NBlockCipher::decryptCbc(const NOctetString& in, NOctetString& out, bool final) {
    const std::size_t b = blockOctets();
    if (iv().size() != b) return statusBadLength;
    NOctetString chain = iv();
    NOctetString received(b);
    const status_type status = decryptBlocks(in, out, final, true, [&](NOctetString& block) {
        copyBlock(received.data(), block.data(), b);
        const status_type s = cascadeDecryptBlock(block, block);
        if (s != statusOk) return s;
        xorOctets(block.data(), chain.data(), b);
        chain.swap(received);
        return s;
    });
    setIv(chain);
    return status;
}

NCipherDef::status_type NBlockCipher::encryptOfb(const NOctetString& in, NOctetString& out, bool final) {
    return ofb(in, out, final, true);
}

NCipherDef::status_type NBlockCipher::decryptOfb(const NOctetString& in, NOctetString& out, bool final) {
    return ofb(in, out, final, false);
}

NCipherDef::status_type NBlockCipher::encryptCtr(const NOctetString& in, NOctetString& out, bool final) {
    return ctr(in, out, final, true);
}

NCipherDef::status_type NBlockCipher::decryptCtr(const NOctetString& in, NOctetString& out, bool final) {
    return ctr(in, out, final, false);
}

NCipherDef::status_type NBlockCipher::encryptCfb(const NOctetString& in, NOctetString& out, bool final) {
    return cfb(in, out, final, true);
}

NCipherDef::status_type NBlockCipher::decryptCfb(const NOctetString& in, NOctetString& out, bool final) {
    return cfb(in, out, final, false);
}

// The same key stream both ways: the register encrypted again and again. Decryption calls
// must each hold whole blocks.
NCipherDef::status_type NBlockCipher::ofb(const NOctetString& in, NOctetString& out, bool final, bool encrypt) {
    const std::size_t b = blockOctets();
    if (iv().size() != b) return statusBadLength;
    NOctetString feedback = iv();
    const auto step = [&](NOctetString& block) {
        const status_type s = cascadeEncryptBlock(feedback, feedback);
        if (s == statusOk) xorOctets(block.data(), feedback.data(), b);
        return s;
    };
    const status_type status =
        encrypt ? encryptBlocks(in, out, final, statusBadEncoding, step) : decryptBlocks(in, out, final, true, step);
    setIv(feedback);
    return status;
}

// The IV is the list of counter blocks, one for each block of the message, used as given and
// never incremented. Each call takes its blocks from the front of the list and leaves the rest
// for the next call.
NCipherDef::status_type NBlockCipher::ctr(const NOctetString& in, NOctetString& out, bool final, bool encrypt) {
    const std::size_t b = blockOctets();
    const NOctetString& counters = iv();  // only replaced at the end, from a copy of its rest
    if (pending_.size() + in.size() > counters.size()) return statusBadLength;
    std::size_t used = 0;
    NOctetString stream(b);
    // Padding may add a block beyond the counters, which the check above did not count.
    const auto step = [&](NOctetString& block) {
        if (counters.size() - used < b) return statusBadLength;
        copyBlock(stream.data(), counters.data() + used, b);
        const status_type s = cascadeEncryptBlock(stream, stream);
        if (s != statusOk) return s;
        xorOctets(block.data(), stream.data(), b);
        used += b;
        return s;
    };
    const status_type status =
        encrypt ? encryptBlocks(in, out, final, statusBadEncoding, step) : decryptBlocks(in, out, final, false, step);
    if (status == statusOk && !final) setIv(NOctetString(counters.begin() + static_cast<std::ptrdiff_t>(used), counters.end()));
    return status;
}

// CFB-s: each segment of s bits is XORed with the leftmost s bits of the encrypted register,
// and the ciphertext segment is shifted into the register from the right. The unit of padding
// and of whole-unit tests is s rounded up to whole octets. out is written only on success.
NCipherDef::status_type NBlockCipher::cfb(const NOctetString& in, NOctetString& out, bool final, bool encrypt) {
    const std::size_t b = blockOctets();
    const std::uint32_t s = param();
    if (iv().size() != b) return statusBadLength;
    // The begin admits no other width; checked again so that no width can divide by zero.
    if (!(s == 1 || s == 2 || s == 4 || (s != 0 && s % 8 == 0 && s <= 8 * b))) return statusBadLength;
    const std::size_t u = (s + 7) / 8;

    NOctetString work = joinPending(in, u);
    if (final) {
        if (encrypt && !applyPadding(work, format(), static_cast<std::uint32_t>(u))) {
            return statusBadEncoding;
        }
        if (!encrypt && work.size() % u != 0) return statusBadLength;
    }
    const std::size_t segments = s < 8 ? work.size() * (8 / s) : work.size() / u;
    const std::size_t produced = s < 8 ? work.size() : segments * u;
    NOctetString output(produced, 0);
    NOctetString shift = iv();
    NOctetString stream(b);
    status_type status = statusOk;

    if (s < 8) {
        const unsigned mask = (1u << s) - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            status = cascadeEncryptBlock(shift, stream);
            if (status != statusOk) break;
            const std::size_t octet = i * s / 8;
            const unsigned down = 8 - s - static_cast<unsigned>(i * s % 8);  // segment's offset from bit 0
            const unsigned x = (work[octet] >> down) & mask;
            const unsigned y = x ^ (stream[0] >> (8 - s));
            output[octet] = static_cast<std::uint8_t>(output[octet] | y << down);
            const unsigned c = encrypt ? y : x;
            for (std::size_t j = 0; j + 1 < b; ++j) {
                shift[j] = static_cast<std::uint8_t>(shift[j] << s | shift[j + 1] >> (8 - s));
            }
            shift[b - 1] = static_cast<std::uint8_t>(shift[b - 1] << s | c);
        }
    } else {
        for (std::size_t i = 0; i < segments; ++i) {
            status = cascadeEncryptBlock(shift, stream);
            if (status != statusOk) break;
            const std::uint8_t* x = work.data() + i * u;
            std::uint8_t* y = output.data() + i * u;
            for (std::size_t j = 0; j < u; ++j) y[j] = static_cast<std::uint8_t>(x[j] ^ stream[j]);
            std::copy(shift.begin() + static_cast<std::ptrdiff_t>(u), shift.end(), shift.begin());
            std::copy_n(encrypt ? y : x, u, shift.end() - static_cast<std::ptrdiff_t>(u));
        }
    }
    setIv(shift);
    if (status != statusOk) return status;
    if (!encrypt && final && !removePadding(output, format())) return statusBadEncoding;
    out = std::move(output);
    if (!final) pending_.assign(work.begin() + static_cast<std::ptrdiff_t>(produced), work.end());
    return statusOk;
}

}  // namespace quorvel
