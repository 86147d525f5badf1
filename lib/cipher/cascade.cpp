// The cascades every chaining mode runs its blocks through: K1 alone, or a triple encryption
// E-D-E or E-E-E with two keys (K1, K2, K1) or three (K1, K2, K3).

#include "cipher/block_cipher.h"

#include <algorithm>

#include "cipher/block_feedback.h"

namespace quorvel {

namespace {
// A triple cascade runs its three steps over this many octets at a time, which stay in the
// first-level cache between the steps.
constexpr std::size_t chunkOctets = 4096;
}  // namespace

// Encrypts one block through the cascade kind of the current mode; cascadeDecryptBlock below
// undoes it with the same mode and keys.
NCipherDef::status_type NBlockCipher::cascadeEncryptBlock(const NOctetString& in, NOctetString& out) {
    return cascadeBlock(mode().cascade, true, in, out);
}

NCipherDef::status_type NBlockCipher::cascadeDecryptBlock(const NOctetString& in, NOctetString& out) {
    return cascadeBlock(mode().cascade, false, in, out);
}

// Fills steps from the loaded keys without checking that each step's key is set; resolveCascade
// adds that check. A single cascade works with any key count. A triple cascade needs two or three
// keys: the middle step decrypts for EDE and encrypts for EEE, and with two keys the third step
// reuses K1.
NCipherDef::status_type NBlockCipher::cascadeSteps(std::int32_t cascade, Cascade& steps) const {
    if (!isReady()) return statusNotReady;
    const std::int32_t count = keyStruct();
    const NBlockCipherAlg* k1 = algorithms_[0].get();
    steps.blockOctets = blockOctets();
    if (cascade == cascadeSingle) {
        steps.steps[0] = {k1, true};
        steps.count = 1;
        return statusOk;
    }
    // An unknown cascade kind, or a triple cascade over one key, is status bad mode.
    if ((cascade != cascadeEde && cascade != cascadeEee) || (count != 2 && count != 3)) return statusBadMode;
    steps.steps[0] = {k1, true};
    steps.steps[1] = {algorithms_[1].get(), cascade == cascadeEee};
    steps.steps[2] = {count == 3 ? algorithms_[2].get() : k1, true};
    steps.count = 3;
    return statusOk;
}

// A triple cascade over two keys but missing K2's key set, for example, passes cascadeSteps and is
// refused here as not ready.
NCipherDef::status_type NBlockCipher::resolveCascade(Cascade& steps) const {
    if (const status_type status = cascadeSteps(mode().cascade, steps); status != statusOk) return status;
    for (int i = 0; i < steps.count; ++i) {
        if (!steps.steps[i].alg->isKeySet()) return statusNotReady;
    }
    return statusOk;
}

// A triple cascade passes the block through the member intermediate_, so no call allocates.
// Only the last step writes out, which therefore keeps its octets when an earlier step fails.
NCipherDef::status_type NBlockCipher::cascadeBlock(std::int32_t cascade, bool encrypt, const NOctetString& in,
                                                   NOctetString& out) {
    Cascade forward;
    if (const status_type status = cascadeSteps(cascade, forward); status != statusOk) return status;
    using Step = Cascade::Step;
    if (forward.count == 1) return encrypt ? forward.steps[0].alg->encryptBlock(in, out) : forward.steps[0].alg->decryptBlock(in, out);
    // Decryption undoes the encryption: the steps in reverse order, each in the other direction.
    Step steps[3];
    // Forward EDE with three keys is E(K1), D(K2), E(K3); the reversed list is D(K3), E(K2),
    // D(K1).
    for (int i = 0; i < 3; ++i) {
        steps[i] = encrypt ? forward.steps[i] : Step{forward.steps[2 - i].alg, !forward.steps[2 - i].encrypt};
    }
    const auto run = [](const Step& step, const NOctetString& from, NOctetString& to) {
        return step.encrypt ? step.alg->encryptBlock(from, to) : step.alg->decryptBlock(from, to);
    };
    status_type status = run(steps[0], in, intermediate_);
    if (status == statusOk) status = run(steps[1], intermediate_, intermediate_);
    if (status == statusOk) status = run(steps[2], intermediate_, out);
    return status;
}

// When encrypting, the steps run in order, each as stored. When decrypting, they run in reverse,
// each with its direction flipped. The first step reads in and every later step works on out in
// place, so out must hold n blocks.
void NBlockCipher::Cascade::run(bool encrypt, const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    for (int i = 0; i < count; ++i) {
        const Step& step = encrypt ? steps[i] : steps[count - 1 - i];
        const bool forward = encrypt ? step.encrypt : !step.encrypt;
        const std::uint8_t* from = i == 0 ? in : out;
        if (forward) {
            step.alg->encryptBlocks(from, out, n);
        } else {
            step.alg->decryptBlocks(from, out, n);
        }
    }
}

// Runs all steps over one chunk before the next. Without a mask the result goes straight to out.
// With a mask, each chunk is run into buffer and then XORed with the mask at the same offset into
// out.
void NBlockCipher::Cascade::inChunks(bool encrypt, const std::uint8_t* crypted, const std::uint8_t* mask,
                                     std::uint8_t* out, std::size_t n) const {
    // With 16-octet blocks a chunk is 256 blocks; with 8-octet blocks it is 512.
    const std::size_t chunk = chunkOctets / blockOctets;
    alignas(16) std::uint8_t buffer[chunkOctets];
    for (std::size_t at = 0; at < n; at += chunk) {
        // The last chunk may be short: 600 blocks of 16 octets run as 256, 256 and 88.
        const std::size_t m = std::min(chunk, n - at);
        const std::size_t offset = at * blockOctets;
        if (mask == nullptr) {
            run(encrypt, crypted + offset, out + offset, m);
            continue;
        }
        run(encrypt, crypted + offset, buffer, m);
        for (std::size_t j = 0; j < m * blockOctets; ++j) {
            out[offset + j] = static_cast<std::uint8_t>(buffer[j] ^ mask[offset + j]);
        }
    }
}

void NBlockCipher::Cascade::encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    // A one-step cascade uses the algorithm's own bulk routine and skips the chunk buffer.
    if (count == 1) return steps[0].alg->encryptBlocks(in, out, n);
    inChunks(true, in, nullptr, out, n);
}

void NBlockCipher::Cascade::decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n) const {
    if (count == 1) return steps[0].alg->decryptBlocks(in, out, n);
    inChunks(false, in, nullptr, out, n);
}

// out is the encryption of x XORed with in; x holds the blocks to encrypt, such as counter blocks
// or earlier ciphertext.
void NBlockCipher::Cascade::encryptXor(const std::uint8_t* x, const std::uint8_t* in, std::uint8_t* out,
                                       std::size_t n) const {
    if (count == 1) return steps[0].alg->encryptXor(x, in, out, n);
    inChunks(true, x, in, out, n);
}

// out is the decryption of in XORed with x; the argument order differs from encryptXor.
void NBlockCipher::Cascade::decryptXor(const std::uint8_t* in, const std::uint8_t* x, std::uint8_t* out,
                                       std::size_t n) const {
    if (count == 1) return steps[0].alg->decryptXor(in, x, out, n);
    inChunks(false, in, x, out, n);
}

// A triple cascade feeds one block at a time through run, since each register depends on the
// output of the block before; reg is updated in place.
void NBlockCipher::Cascade::feedback(NBlockCipherAlg::Feedback kind, std::uint8_t* reg, const std::uint8_t* in,
                                     std::uint8_t* out, std::size_t n) const {
    if (count == 1) return steps[0].alg->encryptFeedback(kind, reg, in, out, n);
    feedbackBlocks(kind, blockOctets, reg, in, out, n,
                   [this](const std::uint8_t* from, std::uint8_t* to) { run(true, from, to, 1); });
}

}  // namespace quorvel
