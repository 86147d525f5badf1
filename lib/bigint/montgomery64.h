#pragma once
// Montgomery multiplication on 64-bit limbs in plain C++, for processors without the 52-bit
// multiply-add instructions: the 64 x 64 -> 128-bit products go through unsigned __int128,
// which the compilers that have it turn into the processor's widening multiply. With L limbs
// for the modulus m, R = 2^(64 L); values in the form are fully reduced (below m).

#include <cstdint>

#include "bigint/cells.h"
#include "bigint/limbs.h"

#if defined(__SIZEOF_INT128__)
#define QUORVEL_LIMB64_MONTGOMERY 1
#endif

#if defined(QUORVEL_LIMB64_MONTGOMERY)

namespace quorvel::cells {

namespace limb64 {

inline constexpr unsigned limbBits = 64;

struct Modulus;
using MulKernel = void (*)(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept;
using SquareKernel = void (*)(cell_t* out, const cell_t* a, const Modulus& mod) noexcept;

// The modulus in limbs with what the products need. work has room for 2 L + 2 limbs, used by
// the kernel for sizes it does not keep on the stack.
struct Modulus {
    const cell_t* m;
    cell_t k0;  // -m^-1 mod 2^64
    std::uint32_t limbs;
    cell_t* work;
    MulKernel mul;
    SquareKernel square;
};

// Fills in k0 and the kernels for mod.m and mod.limbs.
void prepare(Modulus& mod) noexcept;

}  // namespace limb64

// The Montgomery multiplier on 64-bit limbs, with the interface of MontgomeryMultiplier
// (power.h): the form storage is L limbs, fromForm writes n cells. Its results equal those of
// the products on digits: both are exact.
template <unsigned W>
class Limb64MontgomeryMultiplier {
public:
    // REQUIRES: m odd, m[n - 1] != 0.
    Limb64MontgomeryMultiplier(const cell_t* m, std::uint32_t n)
        : m_(m), n_(n), limbs_(limbsFor(m, n)), frame_(5 * std::size_t{limbs_} + 2) {
        cell_t* modLimbs = frame_.take(limbs_);
        r2_ = frame_.take(limbs_);
        t_ = frame_.take(limbs_);
        mod_.work = frame_.take(2 * std::size_t{limbs_} + 2);
        limbs::toLimbs<limb64::limbBits>(modLimbs, limbs_, m, n, W);
        mod_.m = modLimbs;
        mod_.limbs = limbs_;
        limb64::prepare(mod_);
        // R^2 mod m, R = 2^(64 L).
        limbs::radixSquaredToLimbs<limb64::limbBits, W>(r2_, limbs_, limbs_, m, n);
    }

    std::uint32_t formCells() const noexcept { return limbs_; }

    // out := x R mod m for x of any length.
    void toForm(cell_t* out, const cell_t* x, std::uint32_t lx) {
        limbs::residueToLimbs<limb64::limbBits, W>(t_, limbs_, x, lx, m_, n_);
        mod_.mul(out, t_, r2_, mod_);
    }
    void one(cell_t* out) {
        const cell_t unit = 1;
        toForm(out, &unit, 1);
    }
    // Writes n cells of out: x R^-1 mod m.
    void fromForm(cell_t* out, const cell_t* x) {
        zero(t_, limbs_);
        t_[0] = 1;
        mod_.mul(t_, x, t_, mod_);
        limbs::fromLimbs<limb64::limbBits>(out, n_, t_, limbs_, W);
    }
    // out := a b R^-1 mod m; out may be a or b.
    void mul(cell_t* out, const cell_t* a, const cell_t* b) noexcept {
        if (a == b) {
            mod_.square(out, a, mod_);
        } else {
            mod_.mul(out, a, b, mod_);
        }
    }

private:
    static std::uint32_t limbsFor(const cell_t* m, std::uint32_t n) noexcept {
        const std::uint64_t bits = limbs::significantBits<W>(m, n);
        return static_cast<std::uint32_t>((bits + limb64::limbBits - 1) / limb64::limbBits);
    }

    const cell_t* m_;
    std::uint32_t n_;
    std::uint32_t limbs_;
    ScratchFrame frame_;  // the modulus, R^2 mod m, a working value and the kernels' work space
    limb64::Modulus mod_{};
    cell_t* r2_ = nullptr;
    cell_t* t_ = nullptr;
};

}  // namespace quorvel::cells

#endif
