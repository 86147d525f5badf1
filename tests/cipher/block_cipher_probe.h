#pragma once
// Test access to what NBlockCipher keeps for itself: the cascade, the update and final steps,
// the second and third encryption entries and the installation of algorithm instances.

#include <memory>
#include <utility>
#include <vector>

#include "cipher/block_ciphers.h"

namespace quorvel::testing {

template <class Cipher>
class BlockCipherProbe : public Cipher {
public:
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

    BlockCipherProbe() = default;
    explicit BlockCipherProbe(const NOctetString& rawKey) { this->setKeyBytes(rawKey); }

    bool install(std::vector<std::unique_ptr<NBlockCipherAlg>> algorithms) { return this->setAlgorithms(algorithms); }
};

}  // namespace quorvel::testing
