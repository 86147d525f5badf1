#pragma once
// Montgomery multiplication in radix 2^52 on the AVX-512 multiply-add instructions
// (vpmadd52luq / vpmadd52huq). Values live as 52-bit limbs, `lanes` of them (a multiple of
// eight, the limbs of one vector register), behind two zero limbs that let the kernel read a
// value shifted up by one or two limbs straight from memory. With L limbs for the modulus m,
// 52 L >= bits(m) + 2, so that R = 2^(52 L) >= 4m: products of values below 2m then stay below
// 2m without a subtraction ("almost" Montgomery form), and only the way out reduces fully.

#include <cstdint>

#include "bigint/cells.h"
#include "bigint/limbs.h"

namespace quorvel::cells {

namespace ifma {

inline constexpr unsigned limbBits = 52;
inline constexpr cell_t limbMask = (cell_t{1} << limbBits) - 1;
// The zero limbs in front of every stored value.
inline constexpr std::uint32_t guard = 2;
// Limb sums stay below 2^64 while a product runs for at most this many limbs.
inline constexpr std::uint32_t maxLimbs = 512;

// The limbs for an odd modulus of `bits` significant bits.
inline std::uint32_t limbsFor(std::uint64_t bits) noexcept {
    return static_cast<std::uint32_t>((bits + 2 + limbBits - 1) / limbBits);
}
// Lanes for L limbs: a product step holds L + 1 limbs before it moves down one.
inline std::uint32_t lanesFor(std::uint32_t limbs) noexcept { return (limbs + 8) / 8 * 8; }

struct Modulus;
using Kernel = void (*)(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept;

// The modulus in limbs with what the product needs. m points at limb 0 of `lanes` limbs with
// the guard limbs in front.
struct Modulus {
    const cell_t* m;
    cell_t k0;  // -m^-1 mod 2^52
    std::uint32_t limbs;
    std::uint32_t lanes;
    Kernel kernel;
};

// Fills in k0 and the kernel for mod.m, mod.limbs and mod.lanes.
void prepare(Modulus& mod) noexcept;

// out := a b 2^(-52 L) mod m, below 2m for a, b below 2m; all in normalised limbs with the
// guard limbs in front, which out receives too. out may be a or b.
inline void mul(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept {
    mod.kernel(out, a, b, mod);
}

// x := x - m when x >= m, for normalised limbs.
void reduceOnce(cell_t* x, const cell_t* m, std::uint32_t lanes) noexcept;

}  // namespace ifma

// The Montgomery multiplier on the multiply-add kernels, with the interface of
// MontgomeryMultiplier (power.h): the form storage is guard + lanes cells, fromForm writes n
// cells. Its results equal those of the products on digits: both are exact.
template <unsigned W>
class IfmaMontgomeryMultiplier {
public:
    // Whether an odd modulus of n cells (m[n - 1] != 0) is within the kernels' reach.
    static bool fits(const cell_t* m, std::uint32_t n) noexcept {
        return ifma::lanesFor(ifma::limbsFor(limbs::significantBits<W>(m, n))) <= ifma::maxLimbs;
    }

    // REQUIRES: m odd, m[n - 1] != 0, fits(m, n).
    IfmaMontgomeryMultiplier(const cell_t* m, std::uint32_t n)
        : m_(m),
          n_(n),
          limbs_(ifma::limbsFor(limbs::significantBits<W>(m, n))),
          stride_(ifma::guard + ifma::lanesFor(limbs_)),
          frame_(3 * std::size_t{stride_}) {
        mod_.limbs = limbs_;
        mod_.lanes = stride_ - ifma::guard;
        zero(frame_.data(), 3 * std::size_t{stride_});
        cell_t* modLimbs = frame_.data() + ifma::guard;
        r2_ = modLimbs + stride_;
        t_ = r2_ + stride_;
        limbs::toLimbs<ifma::limbBits>(modLimbs, mod_.lanes, m, n, W);
        mod_.m = modLimbs;
        ifma::prepare(mod_);
        // R^2 mod m, R = 2^(52 L).
        limbs::radixSquaredToLimbs<ifma::limbBits, W>(r2_, mod_.lanes, mod_.limbs, m, n);
    }

    std::uint32_t formCells() const noexcept { return stride_; }

    // out := x R mod m (below 2m) for x of any length.
    void toForm(cell_t* out, const cell_t* x, std::uint32_t lx) {
        limbs::residueToLimbs<ifma::limbBits, W>(t_, mod_.lanes, x, lx, m_, n_);
        ifma::mul(out + ifma::guard, t_, r2_, mod_);
    }
    void one(cell_t* out) {
        const cell_t unit = 1;
        toForm(out, &unit, 1);
    }
    // Writes n cells of out: x R^-1 mod m, fully reduced.
    void fromForm(cell_t* out, const cell_t* x) {
        zero(t_, mod_.lanes);
        t_[0] = 1;
        ifma::mul(t_, x + ifma::guard, t_, mod_);
        ifma::reduceOnce(t_, mod_.m, mod_.lanes);
        limbs::fromLimbs<ifma::limbBits>(out, n_, t_, mod_.lanes, W);
    }
    // out := a b R^-1 mod m (below 2m); out may be a or b.
    void mul(cell_t* out, const cell_t* a, const cell_t* b) noexcept {
        ifma::mul(out + ifma::guard, a + ifma::guard, b + ifma::guard, mod_);
    }

private:
    const cell_t* m_;
    std::uint32_t n_;
    std::uint32_t limbs_;
    std::uint32_t stride_;
    ScratchFrame frame_;  // the modulus, R^2 mod m and a working value, each with its guard
    ifma::Modulus mod_{};
    cell_t* r2_ = nullptr;
    cell_t* t_ = nullptr;
};

}  // namespace quorvel::cells
