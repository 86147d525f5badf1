// CMAC (NIST SP 800-38B) with the cascade of the begun mode as its block function: the
// subkeys, the chaining register, tags of 1 to blockBits() bits and their verification.

#include <algorithm>

#include "cipher/block_cipher.h"
#include "cipher/block_feedback.h"

namespace quorvel {

namespace {

// The subkey step of SP 800-38B: x shifted left by one bit, Rb folded in when a bit fell out.
NOctetString doubled(const NOctetString& x, std::uint8_t rb) {
    NOctetString out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::uint8_t next = i + 1 < x.size() ? x[i + 1] : 0;
        out[i] = static_cast<std::uint8_t>(x[i] << 1 | next >> 7);
    }
    if ((x[0] & 0x80) != 0) out.back() ^= rb;
    return out;
}

}  // namespace

bool NBlockCipherDef::cmac_register_type::isValid() const noexcept {
    return !k1_.empty() && k2_.size() == k1_.size() && chain_.size() == k1_.size();
}

bool NBlockCipherDef::cmac_register_type::clearChain() noexcept {
    if (isValid()) std::fill(chain_.begin(), chain_.end(), 0);
    return true;
}

bool NBlockCipherDef::cmac_register_type::setChain(const NOctetString& value) {
    if (!isValid() || value.size() != chain_.size()) return false;
    std::copy(value.begin(), value.end(), chain_.begin());
    return true;
}

bool NBlockCipherDef::cmac_register_type::deriveSubkeys(const NOctetString& l) {
    if (l.size() != 8 && l.size() != 16) return false;
    const std::uint8_t rb = l.size() == 8 ? 0x1B : 0x87;
    k1_ = doubled(l, rb);
    k2_ = doubled(k1_, rb);
    chain_.assign(l.size(), 0);
    return true;
}

// L is the zero block encrypted under the cascade of the mode being begun; the stored mode is
// still the previous operation's while a begin runs.
bool NBlockCipher::prepareCmac(const block_cipher_mode_type& mode) {
    NOctetString l(blockOctets(), 0);
    if (cascadeBlock(mode.cascade, true, l, l) != statusOk) return false;
    cmac_.clearChain();
    return cmac_.deriveSubkeys(l);
}

NCipherDef::status_type NBlockCipher::beginMac(const block_cipher_mode_type& mode, std::uint32_t width) {
    if (const status_type status = checkKeysFor(mode); status != statusOk) return status;
    if (mode.chaining == chainingCmac) {
        // A width of 0 would make an empty tag, which every message would match.
        if (width == 0 || width > blockBits()) return statusNotReady;
        if (!prepareCmac(mode)) return statusNotReady;
    }
    pending_.clear();
    return statusOk;
}

// The last block of the message, whole or partial, is always kept back in the pending octets:
// only the final step knows which subkey it takes. A failure leaves the register and the
// pending octets as they were before the call. The whole blocks run through the cascade's
// feedback loop straight from the input, after the one block that pending octets begin.
NCipherDef::status_type NBlockCipher::cmacProcess(const NOctetString& input, bool final) {
    if (!cmac_.isValid()) return statusNotReady;
    const std::size_t n = cmac_.chain().size();
    const std::size_t p = pending_.size();  // at most one block: what an earlier call kept
    const std::size_t total = p + input.size();
    std::size_t kept = total % n;
    if (kept == 0 && total != 0) kept = n;
    const std::size_t whole = total - kept;

    NOctetString c = cmac_.chain();
    NOctetString last = whole == 0 ? joinPending(input, 0)
                                   : NOctetString(input.end() - static_cast<std::ptrdiff_t>(kept), input.end());
    if (whole != 0 || final) {
        Cascade cascade;
        if (const status_type status = resolveCascade(cascade); status != statusOk) return status;
        if (whole != 0) {
            std::size_t from = 0;
            if (p != 0) {
                std::uint8_t first[maxBlockOctets];
                std::copy(pending_.begin(), pending_.end(), first);
                std::copy_n(input.begin(), n - p, first + p);
                cascade.feedback(NBlockCipherAlg::Feedback::mac, c.data(), first, nullptr, 1);
                from = n - p;
            }
            const std::size_t rest = p != 0 ? whole - n : whole;  // octets of whole blocks left in input
            cascade.feedback(NBlockCipherAlg::Feedback::mac, c.data(), input.data() + from, nullptr, rest / n);
        }
        if (final) {
            NOctetString m = last;
            const bool complete = m.size() == n;
            if (!complete) {
                m.push_back(0x80);
                m.resize(n, 0);
            }
            xorOctets(c.data(), m.data(), n);
            xorOctets(c.data(), complete ? cmac_.k1().data() : cmac_.k2().data(), n);
            cascade.encrypt(c.data(), c.data(), 1);
        }
    }
    if (!cmac_.setChain(c)) return statusNotReady;
    pending_ = std::move(last);
    return statusOk;
}

// The first ceil(w / 8) octets of T, the bits past w in the last octet cleared.
NOctetString NBlockCipher::cmacTag() const {
    const NOctetString& t = cmac_.chain();
    const auto w = static_cast<std::uint32_t>(std::min<std::size_t>(param(), 8 * t.size()));
    NOctetString tag(t.begin(), t.begin() + (w + 7) / 8);
    if (w % 8 != 0) tag.back() &= static_cast<std::uint8_t>(0xFF << (8 - w % 8));
    return tag;
}

NCipherDef::status_type NBlockCipher::doBeginSign(block_cipher_mode_type mode, block_cipher_format_type,
                                                  std::uint32_t param, const NOctetString&) {
    return beginMac(mode, param);
}

NCipherDef::status_type NBlockCipher::doSign(const NOctetString& message, NOctetString& tag) {
    if (mode().chaining != chainingCmac) return statusBadMode;
    if (const status_type status = cmacProcess(message, true); status != statusOk) return status;
    tag = cmacTag();
    return statusOk;
}

NCipherDef::status_type NBlockCipher::doSignUpdate(const NOctetString& message) {
    if (mode().chaining != chainingCmac) return statusBadMode;
    return cmacProcess(message, false);
}

NCipherDef::status_type NBlockCipher::doSignFinal(NOctetString& tag) { return doSign({}, tag); }

NCipherDef::status_type NBlockCipher::doBeginVerify(block_cipher_mode_type mode, block_cipher_format_type,
                                                    std::uint32_t param, const NOctetString&) {
    return beginMac(mode, param);
}

NCipherDef::status_type NBlockCipher::doVerify(const NOctetString& tag, const NOctetString& message) {
    if (mode().chaining != chainingCmac) return statusBadMode;
    if (const status_type status = cmacProcess(message, true); status != statusOk) return status;
    return constantTimeEqual(cmacTag(), tag) ? statusOk : statusMismatch;
}

NCipherDef::status_type NBlockCipher::doVerifyUpdate(const NOctetString& message) { return doSignUpdate(message); }

NCipherDef::status_type NBlockCipher::doVerifyFinal(const NOctetString& tag) { return doVerify(tag, {}); }

}  // namespace quorvel
