#pragma once
// Modular exponentiation on digit arrays: the right-to-left binary method and the sliding
// window taken from the least significant end, over a modular multiplier that reduces every
// product at once. Values live as arrays of `formCells()` cells in the multiplier's own form;
// `toForm` converts in, and `fromForm` converts out to n cells (n = the modulus's used length).

#include <bit>
#include <cstdint>

#include "bigint/cells.h"

namespace quorvel::cells {

// Montgomery multiplication for an odd modulus: a value x is held as x R mod m with
// R = 2^(W n). The results equal those of plain products reduced by division.
template <unsigned W>
class MontgomeryMultiplier {
    using D = Digits<W>;

public:
    // REQUIRES: m[n - 1] != 0 and m odd.
    MontgomeryMultiplier(const cell_t* m, std::uint32_t n) : m_(m), n_(n), frame_(2 * std::size_t{n} + 2) {
        cell_t inv = 1;  // m^-1 mod 2^64 by Newton's iteration, correct to 2^(2^k) bits after k steps
        for (int i = 0; i < 6; ++i) inv *= 2 - m[0] * inv;
        mInv_ = (0 - inv) & D::mask;
        t_ = frame_.data();
    }
    std::uint32_t formCells() const noexcept { return n_; }

    // out := x R mod m for x of any length.
    void toForm(cell_t* out, const cell_t* x, std::uint32_t lx) {
        ScratchFrame f(std::size_t{lx} + n_);
        zero(f.data(), n_);
        copy(f.data() + n_, x, lx);
        D::div(nullptr, out, f.data(), lx + n_, m_, n_);
    }
    void one(cell_t* out) {
        const cell_t unit = 1;
        toForm(out, &unit, 1);
    }
    void fromForm(cell_t* out, const cell_t* x) {
        copy(t_, x, n_);
        zero(t_ + n_, n_ + 1);
        reduce(out);
    }
    // out := a b R^-1 mod m; out may be a or b.
    void mul(cell_t* out, const cell_t* a, const cell_t* b) {
        // Below a few hundred cells the uncarried schoolbook product beats Karatsuba's extra
        // passes; the reduction accepts unsettled column sums.
        if (n_ < karatsubaThreshold * 2) {
            D::mulColumns(t_, a, n_, b, n_);
        } else {
            D::mul(t_, a, n_, b, n_);
        }
        t_[2 * n_] = 0;
        reduce(out);
    }

private:
    // out := t R^-1 mod m for t < m R in t_[0 .. 2n], whose cells may hold unsettled column
    // sums. Row i adds u m 2^(W i) with u chosen to clear cell i; the rows accumulate without
    // carries (with the product's columns at most 2n products below 2^(2W + 1) per cell, which
    // the spare bits absorb), and each cleared cell passes its carry up.
    void reduce(cell_t* out) {
        cell_t* t = t_;
        cell_t c = 0;
        std::uint32_t i = 0;
        for (; i + 4 <= n_; i += 4) {
            // Find the next four multipliers on a copy of the four cells they clear, then add
            // all four rows at once and pass the carries up.
            t[i] += c;
            cell_t w[4] = {t[i], t[i + 1], t[i + 2], t[i + 3]};
            cell_t u[4];
            for (std::uint32_t k = 0; k < 4; ++k) {
                u[k] = ((w[k] & D::mask) * mInv_) & D::mask;
                for (std::uint32_t r = k; r < 4; ++r) w[r] += u[k] * m_[r - k];
                if (k < 3) w[k + 1] += w[k] >> W;
            }
            mulAddRows4(t + i, u, m_, n_);
            c = 0;
            for (std::uint32_t k = 0; k < 4; ++k) c = (t[i + k] + c) >> W;
        }
        for (; i < n_; ++i) {
            t[i] += c;
            const cell_t u = ((t[i] & D::mask) * mInv_) & D::mask;
            mulAddRow(t + i, u, m_, n_);
            c = t[i] >> W;
        }
        t[n_] += c;
        D::carry(t + n_, n_ + 1);
        // The result is below 2m.
        if (compare(t + n_, n_ + 1, m_, n_) >= 0) D::subFrom(t + n_, n_ + 1, m_, n_);
        copy(out, t + n_, n_);
    }

    const cell_t* m_;
    std::uint32_t n_;
    cell_t mInv_;  // -m^-1 mod 2^W
    ScratchFrame frame_;
    cell_t* t_;
};

// Plain products reduced by division, with products cut to `limit` cells as in a number of
// that capacity; a non-zero cell cut off sets the overflow flag.
template <unsigned W>
class DivisionMultiplier {
    using D = Digits<W>;

public:
    DivisionMultiplier(const cell_t* m, std::uint32_t n, std::uint32_t limit, bool& overflow)
        : m_(m), n_(n), limit_(limit), overflow_(overflow), frame_(2 * std::size_t{n}) {}
    std::uint32_t formCells() const noexcept { return n_; }

    void toForm(cell_t* out, const cell_t* x, std::uint32_t lx) { D::div(nullptr, out, x, lx, m_, n_); }
    void one(cell_t* out) {
        const cell_t unit = 1;
        toForm(out, &unit, 1);
    }
    void fromForm(cell_t* out, const cell_t* x) { copy(out, x, n_); }
    void mul(cell_t* out, const cell_t* a, const cell_t* b) {
        cell_t* t = frame_.data();
        D::mul(t, a, n_, b, n_);
        std::uint32_t lt = 2 * n_;
        if (lt > limit_) {
            if (usedLength(t, lt) > limit_) overflow_ = true;
            lt = limit_;
        }
        D::div(nullptr, out, t, lt, m_, n_);
    }

private:
    const cell_t* m_;
    std::uint32_t n_;
    std::uint32_t limit_;
    bool& overflow_;
    ScratchFrame frame_;
};

inline bool bitAt(const cell_t* cells, std::uint32_t width, std::uint64_t i) noexcept {
    return (cells[i / width] >> (i % width)) & 1;
}

// Right-to-left binary method: S runs through base^(2^i), A collects the set bits; the square
// is formed after every bit, the last one included. Writes the modulus's n cells of out.
// REQUIRES: le >= 1 with e[le - 1] != 0.
// `proceed` is asked after every bit; when it answers false the power stops, out is not
// written and false is returned.
template <unsigned W, class Multiplier, class Proceed>
bool powBinary(Multiplier& mm, cell_t* out, const cell_t* base, std::uint32_t lb, const cell_t* e, std::uint32_t le,
               Proceed&& proceed) {
    const std::uint32_t n = mm.formCells();
    ScratchFrame frame(2 * std::size_t{n});
    cell_t* s = frame.take(n);
    cell_t* a = frame.take(n);
    mm.toForm(s, base, lb);
    mm.one(a);
    const std::uint64_t k = std::uint64_t{le - 1} * W + std::bit_width(e[le - 1]);
    for (std::uint64_t i = 0; i < k; ++i) {
        if (bitAt(e, W, i)) mm.mul(a, a, s);
        mm.mul(s, s, s);
        if (!proceed()) return false;
    }
    mm.fromForm(out, a);
    return true;
}

template <unsigned W, class Multiplier>
void powBinary(Multiplier& mm, cell_t* out, const cell_t* base, std::uint32_t lb, const cell_t* e, std::uint32_t le) {
    powBinary<W>(mm, out, base, lb, e, le, [] { return true; });
}

// The window size for an exponent of k significant bits.
inline std::uint32_t windowSize(std::uint64_t k, unsigned width) noexcept {
    const auto w = static_cast<std::uint32_t>(std::bit_width(k) / 2 + 1);
    return w < width ? w : width;
}

// Exponents up to this many bits are short enough to count the products of each window size.
inline constexpr std::uint64_t countedWindowBits = 64;

// The products that the sliding window of size w spends on e (k bits): the table (a square
// and 2^(w - 1) - 1 products for w > 1) and one product per odd window below the top one. The
// squarings, k - 1 for every w, are left out.
inline std::uint64_t windowProducts(const cell_t* e, unsigned width, std::uint64_t k, std::uint32_t w) noexcept {
    std::uint64_t products = w > 1 ? std::uint64_t{1} << (w - 1) : 0;
    for (std::uint64_t pos = 0; pos < k;) {
        if (!bitAt(e, width, pos)) {
            ++pos;
            continue;
        }
        std::uint64_t length = 1;
        for (std::uint64_t j = 1; j < w && pos + j < k; ++j) {
            if (bitAt(e, width, pos + j)) length = j + 1;
        }
        pos += length;
        if (pos < k) ++products;
    }
    return products;
}

// The window size for e of k bits: for short exponents (public exponents such as 65537) the
// one of the fewest products, counted, so that a sparse exponent runs as plain left-to-right
// squaring and multiplying; for longer ones windowSize.
inline std::uint32_t windowSizeFor(const cell_t* e, unsigned width, std::uint64_t k) noexcept {
    const std::uint32_t longest = windowSize(k, width);
    if (k > countedWindowBits) return longest;
    std::uint32_t best = 1;
    std::uint64_t fewest = windowProducts(e, width, k, 1);
    for (std::uint32_t w = 2; w <= longest; ++w) {
        const std::uint64_t products = windowProducts(e, width, k, w);
        if (products < fewest) {
            fewest = products;
            best = w;
        }
    }
    return best;
}

// Sliding window: the exponent is cut into windows from bit 0 upwards, each either an odd
// value of at most w bits (its top bit set) or a run of zero bits; then, from the most
// significant window down, A := A^(2^L) times the table entry for an odd window, the table
// holding the odd powers base^(2j + 1). Writes the modulus's n cells of out.
// REQUIRES: le >= 1 with e[le - 1] != 0.
// `proceed` is asked once per exponent bit (for the top window's bits when A takes its table
// entry, then after every squaring); when it answers false the power stops, out is not
// written and false is returned. `counted`: the window size of windowSizeFor, else windowSize.
template <unsigned W, class Multiplier, class Proceed>
bool powWindow(Multiplier& mm, cell_t* out, const cell_t* base, std::uint32_t lb, const cell_t* e, std::uint32_t le,
               Proceed&& proceed, bool counted = true) {
    const std::uint32_t n = mm.formCells();
    const std::uint64_t k = std::uint64_t{le - 1} * W + std::bit_width(e[le - 1]);
    const std::uint32_t w = counted ? windowSizeFor(e, W, k) : windowSize(k, W);

    // At most one window per bit, each kept in a scratch cell as value + 2^32 length.
    ScratchFrame windowFrame(k);
    cell_t* const windows = windowFrame.data();
    std::size_t count = 0;
    for (std::uint64_t pos = 0; pos < k;) {
        std::uint32_t value = 0;
        std::uint64_t length = 0;
        if (bitAt(e, W, pos)) {
            const std::uint64_t span = std::min<std::uint64_t>(k - pos, w);
            for (std::uint32_t j = 0; j < span; ++j) {
                if (bitAt(e, W, pos + j)) {
                    value |= std::uint32_t{1} << j;
                    length = j + 1;
                }
            }
        } else {
            while (pos + length < k && !bitAt(e, W, pos + length)) ++length;
        }
        windows[count++] = value | length << 32;
        pos += length;
    }
    auto valueOf = [&](std::size_t i) { return static_cast<std::uint32_t>(windows[i]); };

    const std::uint32_t entries = std::uint32_t{1} << (w - 1);
    ScratchFrame frame((std::size_t{entries} + 2) * n);
    cell_t* table = frame.take(std::size_t{entries} * n);
    cell_t* square = frame.take(n);
    cell_t* a = frame.take(n);
    mm.toForm(table, base, lb);
    if (entries > 1) mm.mul(square, table, table);
    for (std::uint32_t j = 1; j < entries; ++j) mm.mul(table + std::size_t{j} * n, table + std::size_t{j - 1} * n, square);

    auto entry = [&](std::uint32_t value) { return table + std::size_t{(value - 1) / 2} * n; };
    copy(a, entry(valueOf(count - 1)), n);
    for (cell_t j = windows[count - 1] >> 32; j > 0; --j) {
        if (!proceed()) return false;
    }
    for (std::size_t i = count - 1; i-- > 0;) {
        for (cell_t j = windows[i] >> 32; j > 0; --j) {
            mm.mul(a, a, a);
            if (!proceed()) return false;
        }
        if (valueOf(i) != 0) mm.mul(a, a, entry(valueOf(i)));
    }
    mm.fromForm(out, a);
    return true;
}

// The sliding window with the window size of windowSize (the products of DivisionMultiplier,
// cut to the capacity, depend on the order of the products: it keeps that size).
template <unsigned W, class Multiplier>
void powWindow(Multiplier& mm, cell_t* out, const cell_t* base, std::uint32_t lb, const cell_t* e, std::uint32_t le) {
    powWindow<W>(mm, out, base, lb, e, le, [] { return true; }, false);
}

}  // namespace quorvel::cells
