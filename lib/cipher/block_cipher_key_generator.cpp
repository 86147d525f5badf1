// Random block cipher keys with a run test on their bits.

#include "cipher/block_cipher_key_generator.h"

namespace quorvel {

bool NBlockCipherKeyGenerator::generate(NBlockCipher& cipher, std::int32_t count) {
    tries_.store(0, std::memory_order_relaxed);  // a refused count shows no count of the run before
    const std::size_t length = cipher.keyBitsFor(count) / 8;
    if (length == 0) return false;
    NOctetString candidate(length);
    do {
        for (std::uint8_t& octet : candidate) {
            octet = static_cast<std::uint8_t>(randomInRange<std::uint32_t>(generator_, 0, 256));
            if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return false;
        }
        tries_.fetch_add(1, std::memory_order_relaxed);
    } while (!isAcceptable(candidate));
    return cipher.setKeyBytes(candidate) == NCipherDef::statusOk;
}

bool NBlockCipherKeyGenerator::isAcceptable(const NOctetString& candidate) {
    unsigned previous = 0;
    unsigned run = 0;  // equal bits after the first of the current run
    for (std::uint8_t octet : candidate) {
        for (int i = 7; i >= 0; --i) {
            const unsigned bit = octet >> i & 1u;
            if (bit == previous) {
                if (++run > 6) return false;
            } else {
                previous = bit;
                run = 0;
            }
        }
    }
    return true;
}

}  // namespace quorvel
