#pragma once
// Montgomery products on 64-bit limbs with the BMI2 and ADX instructions: MULX forms a
// 64 x 64 -> 128-bit product without touching the flags, and ADCX and ADOX add with two
// independent carries (CF and OF), so that a row x y of limbs is added to an accumulator with
// one addition chain for the low words of the products and one for the high words. The
// kernels have the interface of the portable ones (montgomery64.h) and give the same results;
// prepare() chooses them at run time where the processor has both extensions.

#include "bigint/montgomery64.h"

#if defined(QUORVEL_LIMB64_MONTGOMERY) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_MULX_MONTGOMERY 1
#endif

#if defined(QUORVEL_MULX_MONTGOMERY)

namespace quorvel::cells::limb64::mulx {

// The kernels take these from this many limbs on; below it the portable kernels, unrolled for
// their limb count, are as fast.
inline constexpr std::uint32_t minimumLimbs = 4;

// out := a b R^-1 mod m, fully reduced; out may be a or b. Uses mod.work (2 L + 2 limbs).
// REQUIRES: the processor has BMI2 and ADX; a, b < m.
void mul(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept;
// out := a^2 R^-1 mod m, each cross product formed once; out may be a.
void square(cell_t* out, const cell_t* a, const Modulus& mod) noexcept;

}  // namespace quorvel::cells::limb64::mulx

#endif
