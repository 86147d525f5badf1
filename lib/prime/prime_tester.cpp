// The prime tests and testers over the number type of the class library.

#include "prime/prime_tester.h"

namespace quorvel {

template class NPrimeTestAlg<NLongInt<32768>>;
template class NPrimeTestAlg_ExtendedQuadraticFrobenius<NLongInt<32768>>;
template class NPrimeTestAlg_MillerRabin<NLongInt<32768>>;
template class NPrimeTester<NLongInt<32768>>;
template class NPrimeTester_MR10<NLongInt<32768>>;

}  // namespace quorvel
