#include "bigint/montgomery64.h"

#if defined(QUORVEL_LIMB64_MONTGOMERY)

#include <array>
#include <utility>

#include "bigint/montgomery_mulx.h"
#include "bigint/processor.h"

namespace quorvel::cells::limb64 {

namespace {

using limbs::wide;
using limbs::low;
using limbs::high;

// A column sum of products in three words.
struct Column {
    wide low = 0;
    cell_t high = 0;
    void add(wide p) noexcept {
        low += p;
        high += low < p;
    }
    void add(const Column& x) noexcept {
        add(x.low);
        high += x.high;
    }
    // The low word out, the rest down one word.
    cell_t next() noexcept {
        const cell_t w = static_cast<cell_t>(low);
        low = (low >> 64) | (static_cast<wide>(high) << 64);
        high = 0;
        return w;
    }
};

inline wide product(cell_t x, cell_t y) noexcept { return static_cast<wide>(x) * y; }

// Product scanning, for 8 limbs and more: column k of a b + u m, with u_k chosen to clear
// column k < L, summed in three words (the products of a b and of u m in separate sums, two
// independent chains); the columns from L on are the result, below 2m. Without stores but
// the result's, it beats the row-wise forms from 8 limbs on, for squares too (a square by
// columns, each cross product doubled, gained nothing over it).
template <std::uint32_t fixed>
void columnKernel(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept {
    const std::uint32_t limbs = fixed != 0 ? fixed : mod.limbs;
    const cell_t* m = mod.m;
    const cell_t k0 = mod.k0;
    cell_t local[fixed != 0 ? 2 * fixed : 1];
    cell_t* u = fixed != 0 ? local : mod.work;
    cell_t* t = u + limbs;
    Column c;
    for (std::uint32_t k = 0; k < limbs; ++k) {
        Column reduction;  // of u m
        for (std::uint32_t j = 0; j < k; ++j) {
            c.add(product(a[j], b[k - j]));
            reduction.add(product(u[j], m[k - j]));
        }
        c.add(reduction);
        c.add(product(a[k], b[0]));
        u[k] = static_cast<cell_t>(c.low) * k0;
        c.add(product(u[k], m[0]));
        c.next();
    }
    for (std::uint32_t k = limbs; k < 2 * limbs - 1; ++k) {
        Column reduction;
        for (std::uint32_t j = k - limbs + 1; j < limbs; ++j) {
            c.add(product(a[j], b[k - j]));
            reduction.add(product(u[j], m[k - j]));
        }
        c.add(reduction);
        t[k - limbs] = c.next();
    }
    t[limbs - 1] = c.next();
    cells::limbs::subtractOnce(out, t, c.next(), m, limbs);
}

// Coarsely integrated operand scanning, for up to 7 limbs: per limb b_i,
// t := (t + a b_i + u m) / 2^64 with u = (t + a b_i)_0 k0 mod 2^64, both products in one pass
// with a carry each. t stays below 2m, in L limbs and a top limb of at most 1.
template <std::uint32_t limbs>
void mulKernel(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept {
    const cell_t* m = mod.m;
    const cell_t k0 = mod.k0;
    cell_t t[limbs + 1];
    for (std::uint32_t j = 0; j <= limbs; ++j) t[j] = 0;
    for (std::uint32_t i = 0; i < limbs; ++i) {
        const cell_t bi = b[i];
        wide p = static_cast<wide>(a[0]) * bi + t[0];
        cell_t c1 = high(p);
        const cell_t s = low(p);
        const cell_t u = s * k0;
        wide q = static_cast<wide>(u) * m[0] + s;
        cell_t c2 = high(q);
        for (std::uint32_t j = 1; j < limbs; ++j) {
            p = static_cast<wide>(a[j]) * bi + t[j] + c1;
            c1 = high(p);
            q = static_cast<wide>(u) * m[j] + low(p) + c2;
            c2 = high(q);
            t[j - 1] = low(q);
        }
        const wide top = static_cast<wide>(t[limbs]) + c1 + c2;
        t[limbs - 1] = low(top);
        t[limbs] = high(top);
    }
    cells::limbs::subtractOnce(out, t, t[limbs], m, limbs);
}

// a^2 with each cross product formed once and doubled, then reduced limb by limb:
// t := t + u m 2^(64 i) with u = t_i k0 clears limb i; t / R < 2m.
template <std::uint32_t limbs>
void squareKernel(cell_t* out, const cell_t* a, const Modulus& mod) noexcept {
    const cell_t* m = mod.m;
    const cell_t k0 = mod.k0;
    cell_t t[2 * limbs];
    for (std::uint32_t j = 0; j < 2 * limbs; ++j) t[j] = 0;
    for (std::uint32_t i = 0; i + 1 < limbs; ++i) {
        const cell_t ai = a[i];
        cell_t c = 0;
        for (std::uint32_t j = i + 1; j < limbs; ++j) {
            const wide p = static_cast<wide>(ai) * a[j] + t[i + j] + c;
            t[i + j] = low(p);
            c = high(p);
        }
        t[i + limbs] = c;
    }
    // Doubled cross products plus the squares, from the bottom up.
    cells::limbs::addDoubledSquares(t, a, limbs);
    cell_t extra = 0;  // the carry out of limb i + L so far, 0 or 1
    for (std::uint32_t i = 0; i < limbs; ++i) {
        const cell_t u = t[i] * k0;
        cell_t carry = 0;
        for (std::uint32_t j = 0; j < limbs; ++j) {
            const wide p = static_cast<wide>(u) * m[j] + t[i + j] + carry;
            t[i + j] = low(p);
            carry = high(p);
        }
        const wide s = static_cast<wide>(t[i + limbs]) + carry + extra;
        t[i + limbs] = low(s);
        extra = high(s);
    }
    cells::limbs::subtractOnce(out, t + limbs, extra, m, limbs);
}

// The row-wise kernels below this many limbs, the column kernel from it on.
constexpr std::uint32_t columnKernelLimbs = 8;
// Every kernel has the limb count fixed, so that its loops unroll and its work stays on the
// stack, up to this many limbs (4096-bit moduli); the column kernel at index 0 reads the count
// at run time.
constexpr std::size_t fixedLimbs = 64;

template <std::size_t... sizes>
constexpr std::array<MulKernel, sizeof...(sizes)> columnKernels(std::index_sequence<sizes...>) {
    return {columnKernel<static_cast<std::uint32_t>(sizes)>...};
}
constexpr MulKernel rowKernels[columnKernelLimbs] = {nullptr,        mulKernel<1>, mulKernel<2>, mulKernel<3>,
                                                     mulKernel<4>,   mulKernel<5>, mulKernel<6>, mulKernel<7>};
constexpr SquareKernel squareKernels[columnKernelLimbs] = {nullptr,         squareKernel<1>, squareKernel<2>,
                                                          squareKernel<3>, squareKernel<4>, squareKernel<5>,
                                                          squareKernel<6>, squareKernel<7>};
constexpr auto fixedColumnKernels = columnKernels(std::make_index_sequence<fixedLimbs + 1>());

void squareByProduct(cell_t* out, const cell_t* a, const Modulus& mod) noexcept { mod.mul(out, a, a, mod); }

}  // namespace

void prepare(Modulus& mod) noexcept {
    cell_t inv = 1;  // m^-1 mod 2^64 by Newton's iteration
    for (int i = 0; i < 6; ++i) inv *= 2 - mod.m[0] * inv;
    mod.k0 = 0 - inv;
#if defined(QUORVEL_MULX_MONTGOMERY)
    if (mod.limbs >= mulx::minimumLimbs && processor::usesFeature(processor::featureMulx)) {
        mod.mul = mulx::mul;
        mod.square = mulx::square;
        return;
    }
#endif
    if (mod.limbs < columnKernelLimbs) {
        mod.mul = rowKernels[mod.limbs];
        mod.square = squareKernels[mod.limbs];
    } else {
        mod.mul = fixedColumnKernels[mod.limbs <= fixedLimbs ? mod.limbs : 0];
        mod.square = squareByProduct;
    }
}

}  // namespace quorvel::cells::limb64

#endif
