#pragma once
// The concrete block ciphers NDes, NAes128, NAes192 and NAes256, and createBlockCipher, which
// makes one of them by algorithm id.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cipher/block_cipher.h"
#include "cipher/des_alg.h"
#include "cipher/rijndael_alg.h"

namespace quorvel {

// A block cipher over three instances of the block algorithm Alg; everything else is
// NBlockCipher's.
template <class Alg>
class NBlockCipherWith : public NBlockCipher {
public:
    NBlockCipherWith() {
        std::vector<std::unique_ptr<NBlockCipherAlg>> algorithms = makeAlgorithms(3);
        setAlgorithms(algorithms);
    }
    NBlockCipherWith(const NBlockCipherWith&) = default;

    std::unique_ptr<NBlockCipherInterface> clone() const override { return std::make_unique<NBlockCipherWith>(*this); }

    // count new instances of Alg without a key.
    static std::vector<std::unique_ptr<NBlockCipherAlg>> makeAlgorithms(std::size_t count) {
        std::vector<std::unique_ptr<NBlockCipherAlg>> algorithms;
        for (std::size_t i = 0; i < count; ++i) algorithms.push_back(std::make_unique<Alg>());
        return algorithms;
    }
};

using NDes = NBlockCipherWith<NBlockCipherAlg_Des>;
using NAes128 = NBlockCipherWith<NBlockCipherAlg_Rijndael<4, 4, 10>>;
using NAes192 = NBlockCipherWith<NBlockCipherAlg_Rijndael<6, 4, 12>>;
using NAes256 = NBlockCipherWith<NBlockCipherAlg_Rijndael<8, 4, 14>>;

extern template class NBlockCipherWith<NBlockCipherAlg_Des>;
extern template class NBlockCipherWith<NBlockCipherAlg_Rijndael<4, 4, 10>>;
extern template class NBlockCipherWith<NBlockCipherAlg_Rijndael<6, 4, 12>>;
extern template class NBlockCipherWith<NBlockCipherAlg_Rijndael<8, 4, 14>>;

// algorithmDes (0) NDes, algorithmAes128 (1) NAes128, algorithmAes192 (2) NAes192,
// algorithmAes256 (3) NAes256, each without a key. Throws std::invalid_argument
// "Algorithm not supported" for any other id.
std::unique_ptr<NBlockCipher> createBlockCipher(std::int32_t algorithm);

}  // namespace quorvel
