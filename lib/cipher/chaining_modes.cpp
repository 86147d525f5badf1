// The chaining modes of NIST SP 800-38A over the cascade: ECB, CBC, OFB and CTR in one block
// frame, and CFB with segments of 1, 2 or 4 bits or whole octets.
//
// A call resolves its cascade once and hands the blocks to it in bulk over raw memory: the
// modes whose blocks are independent (ECB, CTR, CBC and CFB decryption) many blocks at a time,
// the serial ones as one feedback loop. The input is read in place unless octets are pending
// from an earlier call or the output is the input; only the last, padded block of a final
// encryption is copied. A call allocates a fixed number of times, never per block. The
// chaining value lives in a local copy and is written back with setIv once per call.
//
// Whether a cascade can run does not depend on the data, so a cascade that cannot run fails
// at the first block, and each mode answers as it did when it stopped there.

#include <algorithm>
#include <cstring>

#include "cipher/block_cipher.h"
#include "cipher/block_feedback.h"

namespace quorvel {

using Feedback = NBlockCipherAlg::Feedback;

NOctetString NBlockCipher::joinPending(const NOctetString& in, std::size_t unit) const {
    NOctetString work;
    work.reserve(pending_.size() + in.size() + unit);
    work.assign(pending_.begin(), pending_.end());
    work.insert(work.end(), in.begin(), in.end());
    return work;
}

const NOctetString& NBlockCipher::callInput(const NOctetString& in, const NOctetString& out, NOctetString& joined,
                                            std::size_t unit) const {
    if (pending_.empty() && &in != &out) return in;
    joined = joinPending(in, unit);
    return joined;
}

// A failure ends the call with out holding the blocks before it and the pending octets as
// they were.
template <class Bulk>
NCipherDef::status_type NBlockCipher::encryptBlocks(const NOctetString& in, NOctetString& out, bool final,
                                                    status_type badFormat, Bulk&& bulk) {
    const std::size_t b = blockOctets();
    NOctetString joined;
    const NOctetString& source = callInput(in, out, joined, b);
    const std::size_t whole = source.size() - source.size() % b;
    // The octets after the last whole block, with the padding at the final call.
    NOctetString tail;
    tail.reserve(2 * b);
    tail.assign(source.begin() + static_cast<std::ptrdiff_t>(whole), source.end());
    if (final && !applyPadding(tail, format(), static_cast<std::uint32_t>(b))) return badFormat;
    const std::size_t tailWhole = tail.size() - tail.size() % b;
    const std::size_t total = whole + tailWhole;
    if (total != 0) {
        Cascade cascade;
        if (const status_type status = resolveCascade(cascade); status != statusOk) {
            out.clear();
            return status;
        }
        out.resize(total);
        std::size_t done = bulk(cascade, source.data(), out.data(), whole / b);
        if (done == whole / b && tailWhole != 0) done += bulk(cascade, tail.data(), out.data() + whole, tailWhole / b);
        if (done * b != total) {
            out.resize(done * b);
            return statusBadLength;
        }
    } else {
        out.clear();
    }
    if (!final) pending_.assign(tail.begin() + static_cast<std::ptrdiff_t>(tailWhole), tail.end());
    return statusOk;
}

// An update call never holds back its last block, so only a final call that decrypts at least
// one block removes padding.
template <class Bulk>
NCipherDef::status_type NBlockCipher::decryptBlocks(const NOctetString& in, NOctetString& out, bool final,
                                                    bool wholeBlocksAlways, Bulk&& bulk) {
    const std::size_t b = blockOctets();
    NOctetString joined;
    const NOctetString& source = callInput(in, out, joined, 0);
    if ((final || wholeBlocksAlways) && source.size() % b != 0) return statusBadLength;
    const std::size_t whole = source.size() - source.size() % b;
    if (whole != 0) {
        Cascade cascade;
        if (const status_type status = resolveCascade(cascade); status != statusOk) {
            out.clear();
            return status;
        }
        out.resize(whole);
        const std::size_t done = bulk(cascade, source.data(), out.data(), whole / b);
        if (done != whole / b) {
            out.resize(done * b);
            return statusBadLength;
        }
        if (final) {
            NOctetString last(out.end() - static_cast<std::ptrdiff_t>(b), out.end());
            if (!removePadding(last, format())) {
                out.resize(whole - b);
                return statusBadEncoding;
            }
            out.resize(whole - b + last.size());  // the padding came off the end
        }
    } else {
        out.clear();
    }
    pending_.assign(source.begin() + static_cast<std::ptrdiff_t>(whole), source.end());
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
                         [](const Cascade& c, const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
                             c.encrypt(from, to, n);
                             return n;
                         });
}

NCipherDef::status_type NBlockCipher::decryptEcb(const NOctetString& in, NOctetString& out, bool final) {
    return decryptBlocks(in, out, final, false,
                         [](const Cascade& c, const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
                             c.decrypt(from, to, n);
                             return n;
                         });
}

// The chaining value is the last ciphertext block. An unknown padding format is status 5 here,
// where the other modes answer 2.
NCipherDef::status_type NBlockCipher::encryptCbc(const NOctetString& in, NOctetString& out, bool final) {
    const std::size_t b = blockOctets();
    if (iv().size() != b) return statusBadLength;
    NOctetString chain = iv();
    const status_type status = encryptBlocks(
        in, out, final, statusBadMode, [&](const Cascade& c, const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
            c.feedback(Feedback::cbc, chain.data(), from, to, n);
            return n;
        });
    setIv(chain);
    return status;
}

// Every block is decrypted on its own and XORed with the ciphertext block before it.
NCipherDef::status_type NBlockCipher::decryptCbc(const NOctetString& in, NOctetString& out, bool final) {
    const std::size_t b = blockOctets();
    if (iv().size() != b) return statusBadLength;
    NOctetString chain = iv();
    const status_type status = decryptBlocks(
        in, out, final, true, [&](const Cascade& c, const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
            c.decryptXor(from, chain.data(), to, 1);
            c.decryptXor(from + b, from, to + b, n - 1);
            std::memcpy(chain.data(), from + (n - 1) * b, b);
            return n;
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
    const auto bulk = [&](const Cascade& c, const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
        c.feedback(Feedback::ofb, feedback.data(), from, to, n);
        return n;
    };
    const status_type status =
        encrypt ? encryptBlocks(in, out, final, statusBadEncoding, bulk) : decryptBlocks(in, out, final, true, bulk);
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
    // Padding may add a block beyond the counters, which the check above did not count.
    const auto bulk = [&](const Cascade& c, const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
        const std::size_t m = std::min(n, (counters.size() - used) / b);
        c.encryptXor(counters.data() + used, from, to, m);
        used += m * b;
        return m;
    };
    const status_type status =
        encrypt ? encryptBlocks(in, out, final, statusBadEncoding, bulk) : decryptBlocks(in, out, final, false, bulk);
    if (status == statusOk && !final) setIv(NOctetString(counters.begin() + static_cast<std::ptrdiff_t>(used), counters.end()));
    return status;
}

// CFB-s: each segment of s bits is XORed with the leftmost s bits of the encrypted register,
// and the ciphertext segment is shifted into the register from the right. The unit of padding
// and of whole-unit tests is s rounded up to whole octets. out is written only on success.
// Whole-block segments run as a feedback loop when encrypting and in bulk when decrypting,
// where every register is a ciphertext block at hand.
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
    std::uint8_t shift[maxBlockOctets];
    std::uint8_t stream[maxBlockOctets];
    std::memcpy(shift, iv().data(), b);

    if (segments != 0) {
        Cascade cascade;
        if (const status_type status = resolveCascade(cascade); status != statusOk) return status;
        if (s < 8) {
            const unsigned mask = (1u << s) - 1;
            for (std::size_t i = 0; i < segments; ++i) {
                cascade.encrypt(shift, stream, 1);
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
        } else if (u == b && encrypt) {
            cascade.feedback(Feedback::cfb, shift, work.data(), output.data(), segments);
        } else if (u == b) {
            cascade.encryptXor(shift, work.data(), output.data(), 1);
            cascade.encryptXor(work.data(), work.data() + b, output.data() + b, segments - 1);
            std::memcpy(shift, work.data() + (segments - 1) * b, b);
        } else {
            // Segments of u < b octets: register i is the b octets from octet i u of the IV
            // followed by the ciphertext. Encryption makes each segment before the next
            // register; decryption has every register at hand and encrypts them in batches.
            const std::size_t length = segments * u;
            NOctetString chain(b + length);
            std::memcpy(chain.data(), shift, b);
            std::uint8_t* cipherText = chain.data() + b;
            if (encrypt) {
                for (std::size_t i = 0; i < segments; ++i) {
                    cascade.encrypt(chain.data() + i * u, stream, 1);
                    const std::uint8_t* x = work.data() + i * u;
                    std::uint8_t* y = cipherText + i * u;
                    for (std::size_t j = 0; j < u; ++j) y[j] = static_cast<std::uint8_t>(x[j] ^ stream[j]);
                }
                std::memcpy(output.data(), cipherText, length);
            } else {
                std::memcpy(cipherText, work.data(), length);
                constexpr std::size_t batch = 64;
                std::uint8_t registers[batch * maxBlockOctets];
                for (std::size_t first = 0; first < segments; first += batch) {
                    const std::size_t k = std::min(batch, segments - first);
                    for (std::size_t t = 0; t < k; ++t) std::memcpy(registers + t * b, chain.data() + (first + t) * u, b);
                    cascade.encrypt(registers, registers, k);
                    for (std::size_t t = 0; t < k; ++t) {
                        const std::size_t at = (first + t) * u;
                        for (std::size_t j = 0; j < u; ++j) {
                            output[at + j] = static_cast<std::uint8_t>(work[at + j] ^ registers[t * b + j]);
                        }
                    }
                }
            }
            std::memcpy(shift, chain.data() + length, b);
        }
    }
    setIv(NOctetString(shift, shift + b));
    if (!encrypt && final && !removePadding(output, format())) return statusBadEncoding;
    out = std::move(output);
    if (!final) pending_.assign(work.begin() + static_cast<std::ptrdiff_t>(produced), work.end());
    return statusOk;
}

}  // namespace quorvel
