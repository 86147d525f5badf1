// The RSA key-pair generator for keys of up to 16384 bits.

#include "prime/rsa_key_generator.h"

namespace quorvel {

template class NRsaKeyGenerator<16384>;

}  // namespace quorvel
