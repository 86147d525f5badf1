// The one instance of the field elements the class library uses: 32-bit values.

#include "cipher/finite_field.h"

namespace quorvel {

template class NFiniteField<std::uint32_t>;
template class NFiniteField_F2m<std::uint32_t>;

}  // namespace quorvel
