#include "bigint/montgomery_mulx.h"

#if defined(QUORVEL_MULX_MONTGOMERY)

namespace quorvel::cells::limb64::mulx {

namespace {

using limbs::wide;
using limbs::low;
using limbs::high;

// r[0 .. n-1] += x[0 .. n-1] y; returns the word carried out of r[n - 1] (the sum is below
// 2^(64 (n + 1)), so it fits). REQUIRES: n >= 1.
//
// Per limb: MULX gives lo:hi = x_j y; ADCX adds r_j and the carry of the low chain to lo, ADOX
// the previous limb's hi and the carry of the high chain. Nothing between the additions may
// change CF or OF: the pointers move with LEA, and the loops count in RCX with JRCXZ. The
// limbs left over by four go first, one at a time, then the rest four at a time.
inline cell_t addMulRow(cell_t* r, const cell_t* x, std::uint32_t n, cell_t y) noexcept {
    const std::uint64_t singles = n & 3;
    const std::uint64_t quads = n >> 2;
    cell_t carry;
    cell_t lo0;
    cell_t lo1;
    cell_t hi0;
    std::uint64_t count;
    __asm__ volatile(
        "xor %[c], %[c]\n\t"  // clears CF and OF
        "mov %[singles], %[n]\n\t"
        "jrcxz 2f\n"
        "1:\n\t"
        "mulx (%[x]), %[lo0], %[hi0]\n\t"
        "adcx (%[r]), %[lo0]\n\t"
        "adox %[c], %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "mov %[hi0], %[c]\n\t"
        "lea 8(%[x]), %[x]\n\t"
        "lea 8(%[r]), %[r]\n\t"
        "lea -1(%[n]), %[n]\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "mov %[quads], %[n]\n\t"
        "jrcxz 4f\n"
        "3:\n\t"
        "mulx (%[x]), %[lo0], %[hi0]\n\t"
        "adcx (%[r]), %[lo0]\n\t"
        "adox %[c], %[lo0]\n\t"
        "mov %[lo0], (%[r])\n\t"
        "mulx 8(%[x]), %[lo1], %[c]\n\t"
        "adcx 8(%[r]), %[lo1]\n\t"
        "adox %[hi0], %[lo1]\n\t"
        "mov %[lo1], 8(%[r])\n\t"
        "mulx 16(%[x]), %[lo0], %[hi0]\n\t"
        "adcx 16(%[r]), %[lo0]\n\t"
        "adox %[c], %[lo0]\n\t"
        "mov %[lo0], 16(%[r])\n\t"
        "mulx 24(%[x]), %[lo1], %[c]\n\t"
        "adcx 24(%[r]), %[lo1]\n\t"
        "adox %[hi0], %[lo1]\n\t"
        "mov %[lo1], 24(%[r])\n\t"
        "lea 32(%[x]), %[x]\n\t"
        "lea 32(%[r]), %[r]\n\t"
        "lea -1(%[n]), %[n]\n\t"
        "jrcxz 4f\n\t"
        "jmp 3b\n"
        "4:\n\t"
        "mov $0, %[lo0]\n\t"
        "adcx %[lo0], %[c]\n\t"
        "adox %[lo0], %[c]\n\t"
        : [c] "=&r"(carry), [lo0] "=&r"(lo0), [lo1] "=&r"(lo1), [hi0] "=&r"(hi0), [n] "=&c"(count), [r] "+r"(r),
          [x] "+r"(x)
        : [singles] "r"(singles), [quads] "r"(quads), "d"(y)
        : "cc", "memory");
    return carry;
}

}  // namespace

// Coarsely integrated operand scanning in a buffer of 2 L + 1 limbs: per limb b_i, the row
// a b_i and then u m with u = t_i k0 (which clears limb i) are added at limb i, so that the
// running value t / 2^(64 (i + 1)) stays below 2m; it is at most L + 1 limbs long, and the
// carries out of its limb L go to the still empty limb L + 1.
void mul(cell_t* out, const cell_t* a, const cell_t* b, const Modulus& mod) noexcept {
    const std::uint32_t limbs = mod.limbs;
    const cell_t* m = mod.m;
    const cell_t k0 = mod.k0;
    cell_t* buffer = mod.work;
    for (std::uint32_t j = 0; j <= 2 * limbs; ++j) buffer[j] = 0;
    for (std::uint32_t i = 0; i < limbs; ++i) {
        cell_t* t = buffer + i;
        const wide withProduct = static_cast<wide>(t[limbs]) + addMulRow(t, a, limbs, b[i]);
        t[limbs] = low(withProduct);
        t[limbs + 1] = high(withProduct);
        const cell_t u = t[0] * k0;
        const wide withReduction = static_cast<wide>(t[limbs]) + addMulRow(t, m, limbs, u);
        t[limbs] = low(withReduction);
        t[limbs + 1] += high(withReduction);
    }
    cells::limbs::subtractOnce(out, buffer + limbs, buffer[2 * limbs], m, limbs);
}

// The cross products a_i a_j (i < j) by rows, doubled, plus the squares a_i^2; then the
// reduction rows u m with u = t_i k0 at limb i, the carry out of limb i + L kept apart.
// t / R < 2m.
void square(cell_t* out, const cell_t* a, const Modulus& mod) noexcept {
    const std::uint32_t limbs = mod.limbs;
    const cell_t* m = mod.m;
    const cell_t k0 = mod.k0;
    cell_t* t = mod.work;
    for (std::uint32_t j = 0; j < 2 * limbs; ++j) t[j] = 0;
    for (std::uint32_t i = 0; i + 1 < limbs; ++i) t[i + limbs] = addMulRow(t + 2 * i + 1, a + i + 1, limbs - 1 - i, a[i]);
    cells::limbs::addDoubledSquares(t, a, limbs);
    cell_t extra = 0;  // the carry out of limb i + L so far, 0 or 1
    for (std::uint32_t i = 0; i < limbs; ++i) {
        const cell_t u = t[i] * k0;
        const wide s = static_cast<wide>(t[i + limbs]) + addMulRow(t + i, m, limbs, u) + extra;
        t[i + limbs] = low(s);
        extra = high(s);
    }
    cells::limbs::subtractOnce(out, t + limbs, extra, m, limbs);
}

}  // namespace quorvel::cells::limb64::mulx

#endif
