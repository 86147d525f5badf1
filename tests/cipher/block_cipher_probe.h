#pragma once
// Test access to what NBlockCipher keeps for itself: the cascade, the padding formats, the
// update and final steps, the second and third encryption entries and the installation of
// algorithm instances; and probes of each algorithm class by id.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "cipher/block_ciphers.h"

namespace quorvel::testing {

template <class Cipher>
class BlockCipherProbe : public Cipher {
public:
    using Cipher::applyPadding;
    using Cipher::cascadeDecryptBlock;
    using Cipher::cascadeEncryptBlock;
    using Cipher::doBeginDecryptB;
    using Cipher::doBeginEncryptB;
    using Cipher::doBeginEncryptC;
    using Cipher::doDecryptB;
    using Cipher::doDecryptFinal;
    using Cipher::doDecryptUpdate;
    using Cipher::doEncryptB;
    using Cipher::doEncryptC;
    using Cipher::doEncryptFinal;
    using Cipher::doEncryptUpdate;
    using Cipher::doReservedA;
    using Cipher::doReservedB;
    using Cipher::doSignFinal;
    using Cipher::doSignUpdate;
    using Cipher::doVerifyFinal;
    using Cipher::doVerifyUpdate;
    using Cipher::removePadding;

    BlockCipherProbe() = default;
    explicit BlockCipherProbe(const NOctetString& rawKey) { this->setKeyBytes(rawKey); }

    bool install(std::vector<std::unique_ptr<NBlockCipherAlg>> algorithms) { return this->setAlgorithms(algorithms); }
};

// Calls f with a new probe of the algorithm's class: 0 DES, 1 AES-128, 2 AES-192, 3 AES-256.
template <class F>
void withProbe(std::int32_t algorithm, F&& f) {
    switch (algorithm) {
        case NBlockCipherDef::algorithmDes: { BlockCipherProbe<NDes> c; f(c); break; }
        case NBlockCipherDef::algorithmAes128: { BlockCipherProbe<NAes128> c; f(c); break; }
        case NBlockCipherDef::algorithmAes192: { BlockCipherProbe<NAes192> c; f(c); break; }
        case NBlockCipherDef::algorithmAes256: { BlockCipherProbe<NAes256> c; f(c); break; }
        default: ADD_FAILURE() << "no algorithm " << algorithm;
    }
}

// The algorithm id of AES with a key of that many octets.
inline std::int32_t aesForKey(const NOctetString& key) { return static_cast<std::int32_t>(key.size() / 8) - 1; }

}  // namespace quorvel::testing
