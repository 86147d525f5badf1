#include "bigint/long_int_impl.h"

namespace quorvel {

// The capacities the system uses; every other translation unit links against these.
template class NLongInt<256>;
template class NLongInt<16384>;
template class NLongInt<32768>;
template class NLongInt<65536>;
template class NLongInt<98304>;
template class NLongInt<131072>;
template class NLongInt<196608>;

template struct NLongIntDigits<256>;
template struct NLongIntDigits<16384>;
template struct NLongIntDigits<32768>;
template struct NLongIntDigits<65536>;
template struct NLongIntDigits<98304>;
template struct NLongIntDigits<131072>;
template struct NLongIntDigits<196608>;

}  // namespace quorvel
