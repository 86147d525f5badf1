// The concrete block ciphers and the factory.

#include "cipher/block_ciphers.h"

#include <stdexcept>

namespace quorvel {

template class NBlockCipherWith<NBlockCipherAlg_Des>;
template class NBlockCipherWith<NBlockCipherAlg_Rijndael<4, 4, 10>>;
template class NBlockCipherWith<NBlockCipherAlg_Rijndael<6, 4, 12>>;
template class NBlockCipherWith<NBlockCipherAlg_Rijndael<8, 4, 14>>;

std::unique_ptr<NBlockCipher> createBlockCipher(std::int32_t algorithm) {
    switch (algorithm) {
        case NBlockCipherDef::algorithmDes: return std::make_unique<NDes>();
        case NBlockCipherDef::algorithmAes128: return std::make_unique<NAes128>();
        case NBlockCipherDef::algorithmAes192: return std::make_unique<NAes192>();
        case NBlockCipherDef::algorithmAes256: return std::make_unique<NAes256>();
        default: throw std::invalid_argument("Algorithm not supported");
    }
}

}  // namespace quorvel
