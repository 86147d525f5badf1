// The cascades every chaining mode runs its blocks through: K1 alone, or a triple encryption
// E-D-E or E-E-E with two keys (K1, K2, K1) or three (K1, K2, K3).

#include "cipher/block_cipher.h"

namespace quorvel {

NCipherDef::status_type NBlockCipher::cascadeEncryptBlock(const NOctetString& in, NOctetString& out) {
    return cascadeBlock(mode().cascade, true, in, out);
}

NCipherDef::status_type NBlockCipher::cascadeDecryptBlock(const NOctetString& in, NOctetString& out) {
    return cascadeBlock(mode().cascade, false, in, out);
}

// A triple cascade passes the block through the member intermediate_, so no call allocates.
// Only the last step writes out, which therefore keeps its octets when an earlier step fails.
NCipherDef::status_type NBlockCipher::cascadeBlock(std::int32_t cascade, bool encrypt, const NOctetString& in,
                                                   NOctetString& out) {
    if (!isReady()) return statusNotReady;
    const std::int32_t count = keyStruct();
    const NBlockCipherAlg& k1 = *algorithms_[0];
    if (cascade == cascadeSingle) return encrypt ? k1.encryptBlock(in, out) : k1.decryptBlock(in, out);
    if ((cascade != cascadeEde && cascade != cascadeEee) || (count != 2 && count != 3)) return statusBadMode;

    struct Step {
        const NBlockCipherAlg* alg;
        bool encrypt;
    };
    const NBlockCipherAlg& k3 = count == 3 ? *algorithms_[2] : k1;
    const Step forward[3] = {{&k1, true}, {algorithms_[1].get(), cascade == cascadeEee}, {&k3, true}};
    // Decryption undoes the encryption: the steps in reverse order, each in the other direction.
    Step steps[3];
    for (int i = 0; i < 3; ++i) {
        steps[i] = encrypt ? forward[i] : Step{forward[2 - i].alg, !forward[2 - i].encrypt};
    }
    const auto run = [](const Step& step, const NOctetString& from, NOctetString& to) {
        return step.encrypt ? step.alg->encryptBlock(from, to) : step.alg->decryptBlock(from, to);
    };
    status_type status = run(steps[0], in, intermediate_);
    if (status == statusOk) status = run(steps[1], intermediate_, intermediate_);
    if (status == statusOk) status = run(steps[2], intermediate_, out);
    return status;
}

}  // namespace quorvel
