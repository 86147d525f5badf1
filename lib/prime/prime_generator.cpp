// The prime search over the number type and tester of the class library.

#include "prime/prime_generator.h"

namespace quorvel {

template class NPrimeGenerator<NLongInt<32768>, NPrimeTester_MR10<NLongInt<32768>>>;

}  // namespace quorvel
