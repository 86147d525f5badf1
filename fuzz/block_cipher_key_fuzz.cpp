// Block-cipher key import for DES and AES: the first octet picks the algorithm, the rest is
// the key file. An accepted key exports a form that imports back to the same export.

#include <cstddef>
#include <cstdint>

#include "cipher/block_ciphers.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    if (size == 0) return 0;
    const NOctetString encoded(data + 1, data + size);
    const auto cipher = createBlockCipher(data[0] % 4);
    if (cipher->importKey(encoded) != NCipherDef::statusOk) return 0;
    const NOctetString exported = cipher->exportKey();
    const auto again = createBlockCipher(data[0] % 4);
    FUZZ_CHECK(again->importKey(exported) == NCipherDef::statusOk);
    FUZZ_CHECK(again->exportKey() == exported);
    return 0;
}
