// The block cipher object: its algorithm instances, key slicing, size queries and copying.

#include "cipher/block_cipher.h"

#include <algorithm>

namespace quorvel {

namespace {
using Def = NCipherDef;
// Both directions, every entry.
constexpr Def::operation_type cipherOperations = Def::opEncrypt | Def::opEncryptStream | Def::opDecrypt |
                                                 Def::opDecryptStream | Def::opEncryptB | Def::opDecryptB |
                                                 Def::opEncryptC;
// Sign and verify.
constexpr Def::operation_type macOperations = Def::opSign | Def::opSignStream | Def::opVerify | Def::opVerifyStream;
constexpr Def::operation_type blockCipherOperations = cipherOperations | macOperations;
}  // namespace

bool isPowerOf(std::uint32_t x, std::uint32_t base) noexcept {
    if (x == 0 || base == 0 || x < base) return false;
    if (x == base) return true;
    if (base == 1) return false;
    // Divide out base for as long as it divides; no product is formed, so nothing can wrap.
    while (x % base == 0) x /= base;
    return x == 1;
}

NBlockCipher::NBlockCipher() { setSupportedOperations(blockCipherOperations); }

// The generator is not copied: the copy's own is constructed and thereby freshly seeded.
NBlockCipher::NBlockCipher(const NBlockCipher& other)
    : NBlockCipherInterface(other),
      NBlockCipherDef(other),
      cmac_(other.cmac_),
      pending_(other.pending_),
      intermediate_(other.intermediate_) {
    for (std::size_t i = 0; i < algorithms_.size(); ++i) {
        if (other.algorithms_[i]) algorithms_[i] = other.algorithms_[i]->clone();
    }
}

NBlockCipher::~NBlockCipher() = default;

bool NBlockCipher::setAlgorithms(std::vector<std::unique_ptr<NBlockCipherAlg>>& algorithms) {
    if (algorithms.size() != algorithms_.size()) return false;
    if (std::any_of(algorithms.begin(), algorithms.end(), [](const auto& a) { return a == nullptr; })) return false;
    for (std::size_t i = 0; i < algorithms_.size(); ++i) algorithms_[i] = std::move(algorithms[i]);
    algorithms.clear();
    intermediate_.assign(blockOctets(), 0);
    return true;
}

NCipherDef::status_type NBlockCipher::setKeyBytes(const NOctetString& raw) {
    const std::size_t b = keyOctets();
    if (raw.size() < b) return statusBadLength;
    const std::size_t count = std::min(raw.size() / b, algorithms_.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Every slice is exactly one key long, which setKey always takes.
        const auto from = raw.begin() + static_cast<std::ptrdiff_t>(i * b);
        algorithms_[i]->setKey(NOctetString(from, from + static_cast<std::ptrdiff_t>(b)));
    }
    setKeyStruct(static_cast<block_cipher_key_struct_type>(count));
    return statusOk;
}

// An instance past the key count may still hold a key from an earlier keying; it is not used
// and not shown.
NOctetString NBlockCipher::keyBytes() const {
    NOctetString out;
    const auto count = static_cast<std::size_t>(std::clamp(keyStruct(), 0, 3));
    for (std::size_t i = 0; i < count; ++i) {
        const NOctetString key = algorithms_[i]->key();
        out.insert(out.end(), key.begin(), key.end());
    }
    return out;
}

std::uint32_t NBlockCipher::keyBitsFor(std::int32_t count) const {
    if (count < 1 || count > 3) return 0;
    return static_cast<std::uint32_t>(count) * algorithms_[0]->keyBits();
}

NCipherDef::operation_type NBlockCipher::doCapabilitiesFor(block_cipher_mode_type mode) const {
    if (mode.chaining >= chainingEcb && mode.chaining <= chainingCtr) return cipherOperations;
    if (mode.chaining == chainingCmac) return macOperations;
    return opNone;
}

std::uint32_t NBlockCipher::doBlockBits() const { return algorithms_[0]->blockBits(); }

std::uint32_t NBlockCipher::doKeyBits() const {
    const std::int32_t count = keyStruct();
    if (count < 1 || count > 3) return 0;
    return static_cast<std::uint32_t>(count) * algorithms_[0]->effectiveKeyBits();
}

bool NBlockCipher::doIsKeySet() const { return keyStruct() != 0 && algorithms_[0]->isKeySet(); }

}  // namespace quorvel
