#pragma once
// Digit-array kernels shared by every capacity. A digit array is a run of unsigned 64-bit
// cells, least significant first, each holding one W-bit digit below 64 - W spare bits.
// Lengths may count zero cells at the top unless a routine says otherwise. Every routine
// writes exactly the cells it documents and nothing else, so callers decide what to clear.
//
// Operands are expected normalised (every cell below 2^W) unless a routine says otherwise.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "bigint/scratch.h"

namespace quorvel::cells {

// Products go to Karatsuba multiplication when both operands have at least this many cells.
inline constexpr std::uint32_t karatsubaThreshold = 70;
// Division tries block division from a divisor of this many cells.
inline constexpr std::uint32_t recursiveDivisionThreshold = 30;

// acc[j] += u * b[j] and acc[j] -= u * b[j] (mod 2^64) for j < n. REQUIRES: u and every b[j]
// below 2^32; acc and b do not overlap.
void mulAddRow(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept;
void mulSubRow(cell_t* acc, cell_t u, const cell_t* b, std::uint32_t n) noexcept;
// Four rows at once: acc[j] += u[0] b[j] + u[1] b[j - 1] + u[2] b[j - 2] + u[3] b[j - 3] for
// j < n + 3, b taken as zero outside [0, n). Same requirements as mulAddRow.
void mulAddRows4(cell_t* acc, const cell_t* u, const cell_t* b, std::uint32_t n) noexcept;

// The row kernels in use are the widest the processor has. Tests select the others to check
// them too; false when the processor lacks the level. Not for use while other threads compute.
enum class RowKernels { plain, avx2, avx512 };
bool selectRowKernels(RowKernels level) noexcept;

inline std::uint32_t usedLength(const cell_t* c, std::uint32_t n) noexcept {
    while (n > 0 && c[n - 1] == 0) --n;
    return n;
}

inline void zero(cell_t* c, std::size_t n) noexcept {
    if (n != 0) std::memset(c, 0, n * sizeof(cell_t));
}

// Overlapping arrays are allowed.
inline void copy(cell_t* to, const cell_t* from, std::size_t n) noexcept {
    if (n != 0 && to != from) std::memmove(to, from, n * sizeof(cell_t));
}

// 1, 0 or -1 as a > b, a = b or a < b.
inline int compare(const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) noexcept {
    for (; la > lb; --la) {
        if (a[la - 1] != 0) return 1;
    }
    for (; lb > la; --lb) {
        if (b[lb - 1] != 0) return -1;
    }
    for (std::uint32_t i = la; i-- > 0;) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

template <unsigned W>
struct Digits {
    static_assert(W >= 8 && W <= 31, "digits must fit the 32-bit lanes of the row kernels");
    static constexpr cell_t mask = (cell_t{1} << W) - 1;

    // Settles the carries of c[0..n), whose cells may hold more than W bits; returns what is
    // left above the W bits of the last cell, shifted down by W.
    static cell_t carry(cell_t* c, std::uint32_t n) noexcept {
        cell_t k = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const cell_t v = c[i] + k;
            c[i] = v & mask;
            k = v >> W;
        }
        return k;
    }

    // r = a + b for la >= lb; writes la cells and returns the carry out (0 or 1).
    // r may be a or b.
    static cell_t add(cell_t* r, const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) noexcept {
        cell_t k = 0;
        std::uint32_t i = 0;
        for (; i < lb; ++i) {
            const cell_t v = a[i] + b[i] + k;
            r[i] = v & mask;
            k = v >> W;
        }
        for (; i < la; ++i) {
            const cell_t v = a[i] + k;
            r[i] = v & mask;
            k = v >> W;
        }
        return k;
    }

    // r = a - b for la >= lb; writes la cells and returns the borrow out (1 when a < b, and
    // then r holds a - b + 2^(W la)). r may be a or b.
    static cell_t sub(cell_t* r, const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) noexcept {
        cell_t borrow = 0;
        std::uint32_t i = 0;
        for (; i < lb; ++i) {
            const cell_t v = a[i] - b[i] - borrow;
            r[i] = v & mask;
            borrow = v >> 63;
        }
        for (; i < la; ++i) {
            const cell_t v = a[i] - borrow;
            r[i] = v & mask;
            borrow = v >> 63;
        }
        return borrow;
    }

    // Adds b (lb cells) into a (la cells, la >= lb); returns the carry out of a's top cell.
    static cell_t addInto(cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) noexcept {
        cell_t k = 0;
        std::uint32_t i = 0;
        for (; i < lb; ++i) {
            const cell_t v = a[i] + b[i] + k;
            a[i] = v & mask;
            k = v >> W;
        }
        for (; k != 0 && i < la; ++i) {
            const cell_t v = a[i] + k;
            a[i] = v & mask;
            k = v >> W;
        }
        return k;
    }

    // Subtracts b (lb cells) from a (la cells, la >= lb); returns the borrow out.
    static cell_t subFrom(cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) noexcept {
        cell_t borrow = 0;
        std::uint32_t i = 0;
        for (; i < lb; ++i) {
            const cell_t v = a[i] - b[i] - borrow;
            a[i] = v & mask;
            borrow = v >> 63;
        }
        for (; borrow != 0 && i < la; ++i) {
            const cell_t v = a[i] - 1;
            a[i] = v & mask;
            borrow = v >> 63;
        }
        return borrow;
    }

    // out = a * b by rows of column sums, carried once at the end; writes la + lb cells.
    // REQUIRES: la, lb > 0; out overlaps neither operand. Every column holds at most
    // min(la, lb) products below 2^(2W), which the spare bits of a cell absorb.
    static void mulSchoolbook(cell_t* out, const cell_t* a, std::uint32_t la, const cell_t* b,
                              std::uint32_t lb) noexcept {
        mulColumns(out, a, la, b, lb);
        carry(out, la + lb);
    }

    // The column sums of a * b in la + lb cells, carries not settled: each cell below
    // min(la, lb) 2^(2W + 1). REQUIRES: la, lb > 0; out overlaps neither operand.
    static void mulColumns(cell_t* out, const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) noexcept {
        zero(out, std::size_t{la} + lb);
        if (a == b && la == lb) {
            // Squaring: each off-diagonal product once, doubled, then the diagonal. Rows go
            // four at a time against the cells after the block; pairs inside a block are few.
            const std::uint32_t n = la;
            std::uint32_t i = 0;
            for (; i + 4 <= n; i += 4) {
                const cell_t u[4] = {2 * a[i], 2 * a[i + 1], 2 * a[i + 2], 2 * a[i + 3]};
                if (n > i + 4) mulAddRows4(out + 2 * i + 4, u, a + i + 4, n - i - 4);
                for (std::uint32_t s = 0; s < 3; ++s) {
                    for (std::uint32_t t = s + 1; t < 4; ++t) out[2 * i + s + t] += u[s] * a[i + t];
                }
            }
            for (; i + 1 < n; ++i) mulAddRow(out + 2 * i + 1, 2 * a[i], a + i + 1, n - i - 1);
            for (i = 0; i < n; ++i) out[2 * i] += a[i] * a[i];
        } else {
            if (la < lb) {
                std::swap(a, b);
                std::swap(la, lb);
            }
            std::uint32_t i = 0;
            for (; i + 4 <= lb; i += 4) mulAddRows4(out + i, b + i, a, la);
            for (; i < lb; ++i) mulAddRow(out + i, b[i], a, la);
        }
    }

    // out = a * b; writes la + lb cells. Karatsuba when both operands have at least
    // karatsubaThreshold cells, splitting the longer at h = ceil(la / 2); the schoolbook
    // method below that. REQUIRES: out overlaps neither operand.
    static void mul(cell_t* out, const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) {
        if (la == 0 || lb == 0) {
            zero(out, std::size_t{la} + lb);
        } else if (la >= karatsubaThreshold && lb >= karatsubaThreshold) {
            mulKaratsuba(out, a, la, b, lb);
        } else {
            mulSchoolbook(out, a, la, b, lb);
        }
    }

    static void mulKaratsuba(cell_t* out, const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) {
        const bool square = a == b && la == lb;
        if (la < lb) {
            std::swap(a, b);
            std::swap(la, lb);
        }
        const std::uint32_t h = (la + 1) >> 1;
        const std::uint32_t la1 = la - h;
        const std::uint32_t lb0 = std::min(h, lb);
        const std::uint32_t lb1 = lb > h ? lb - h : 0;

        // z0 = a0 b0 in out[0, 2h), z2 = a1 b1 in out[2h, la + lb).
        mul(out, a, h, b, lb0);
        zero(out + h + lb0, h - lb0);
        if (lb1 != 0) {
            mul(out + 2 * h, a + h, la1, square ? a + h : b + h, lb1);
        } else {
            zero(out + 2 * h, la + lb - 2 * h);
        }

        // z1 = (a0 + a1)(b0 + b1) - z0 - z2, added in at cell h.
        ScratchFrame frame(4 * std::size_t{h} + 4);
        cell_t* sa = frame.take(h + 1);
        cell_t* sb = frame.take(h + 1);
        cell_t* p = frame.take(2 * std::size_t{h} + 2);
        sa[h] = add(sa, a, h, a + h, la1);
        std::uint32_t lsa = usedLength(sa, h + 1);
        std::uint32_t lp;
        if (square) {
            mul(p, sa, lsa, sa, lsa);
            lp = 2 * lsa;
        } else {
            std::uint32_t lsb;
            if (lb1 != 0) {
                sb[lb0] = add(sb, b, lb0, b + h, lb1);
                lsb = usedLength(sb, lb0 + 1);
            } else {
                copy(sb, b, lb0);
                lsb = usedLength(sb, lb0);
            }
            mul(p, sa, lsa, sb, lsb);
            lp = lsa + lsb;
        }
        subFrom(p, lp, out, h + lb0);
        if (lb1 != 0) subFrom(p, lp, out + 2 * h, la1 + lb1);
        lp = usedLength(p, lp);
        addInto(out + h, la + lb - h, p, lp);
    }

    // out = a << s (s < W); writes n + 1 cells. out may be a.
    static void shiftLeftBits(cell_t* out, const cell_t* a, std::uint32_t n, unsigned s) noexcept {
        if (s == 0) {
            copy(out, a, n);
            out[n] = 0;
            return;
        }
        cell_t high = 0;
        for (std::uint32_t i = n; i-- > 0;) {
            const cell_t v = a[i];
            out[i + 1] = (high | (v >> (W - s))) & mask;
            high = v << s;
        }
        out[0] = high & mask;
    }

    // out = a >> s (s < W); writes n cells. out may be a.
    static void shiftRightBits(cell_t* out, const cell_t* a, std::uint32_t n, unsigned s) noexcept {
        if (s == 0) {
            copy(out, a, n);
            return;
        }
        for (std::uint32_t i = 0; i + 1 < n; ++i) out[i] = ((a[i] >> s) | (a[i + 1] << (W - s))) & mask;
        if (n != 0) out[n - 1] = a[n - 1] >> s;
    }

    // The bits of x (n cells) from position t upwards as an unsigned number, x shifted left
    // when t is negative. REQUIRES: the result is below 2^64.
    static cell_t bitsFrom(const cell_t* x, std::uint32_t n, std::int64_t t) noexcept {
        unsigned __int128 acc = 0;
        const std::int64_t first = t < 0 ? 0 : t / W;
        for (std::int64_t k = std::int64_t{n} - 1; k >= first; --k) acc = (acc << W) | (x[k] & mask);
        if (t < 0) return static_cast<cell_t>(acc << -t);
        return static_cast<cell_t>(acc >> (t - first * W));
    }

    // An estimate of the next quotient digit, never below the true one, from the 64 leading
    // bits of the window x (n + extra cells) and the bits of b (n cells, b[n - 1] non-zero) at
    // the same positions, b aligned on the window's lowest n cells.
    static cell_t estimateQuotientDigit(const cell_t* x, bool extra, const cell_t* b, std::uint32_t n) noexcept {
        if (!extra && (x[n - 1] & mask) < (b[n - 1] & mask)) return 0;
        const std::uint32_t top = n - 1 + (extra ? 1 : 0);
        const std::int64_t s = std::bit_width(x[top] & mask);
        const std::int64_t t = std::int64_t{top} * W + s - 64;
        const cell_t v = bitsFrom(x, top + 1, t);
        const cell_t u = bitsFrom(b, n, t);
        return v / u;
    }

    // x[0..n] -= q * b[0..n) with the borrows settled; returns 0, or -1 when the result went
    // below zero (x then holds it plus 2^(W (n + 1))).
    static std::int64_t subtractMultiple(cell_t* x, const cell_t* b, std::uint32_t n, cell_t q) noexcept {
        mulSubRow(x, q, b, n);
        std::int64_t c = 0;
        for (std::uint32_t i = 0; i <= n; ++i) {
            const std::int64_t v = static_cast<std::int64_t>(x[i]) + c;
            x[i] = static_cast<cell_t>(v) & mask;
            c = v >> W;
        }
        return c;
    }

    // Long division, one quotient digit per step, on a normalised copy of the operands.
    // q receives la - lb + 1 cells, r receives lb cells (either may be null).
    // REQUIRES: la >= lb >= 1, b[lb - 1] != 0. q and r may overlap a or b.
    static void divSchoolbook(cell_t* q, cell_t* r, const cell_t* a, std::uint32_t la, const cell_t* b,
                              std::uint32_t lb) {
        if (lb == 1) {
            const cell_t d = b[0];
            cell_t rem = 0;
            std::uint32_t i = la;
            if (d < (cell_t{1} << (64 - 2 * W))) {
                // A divisor this small leaves room for two digits per hardware division.
                for (; i >= 2; i -= 2) {
                    const cell_t cur = (rem << (2 * W)) | (a[i - 1] << W) | a[i - 2];
                    if (q != nullptr) {
                        const cell_t digits2 = cur / d;
                        q[i - 1] = digits2 >> W;
                        q[i - 2] = digits2 & mask;
                    }
                    rem = cur % d;
                }
            }
            while (i-- > 0) {
                const cell_t cur = (rem << W) | a[i];
                if (q != nullptr) q[i] = cur / d;
                rem = cur % d;
            }
            if (r != nullptr) r[0] = rem;
            return;
        }
        const unsigned s = W - static_cast<unsigned>(std::bit_width(b[lb - 1]));
        ScratchFrame frame(std::size_t{la} + 2 + lb);
        cell_t* an = frame.take(la + 1);
        cell_t* bn = frame.take(lb + 1);  // the shifted divisor still fits lb cells
        shiftLeftBits(an, a, la, s);
        shiftLeftBits(bn, b, lb, s);
        for (std::uint32_t j = la - lb + 1; j-- > 0;) {
            cell_t qd = estimateQuotientDigit(an + j, true, bn, lb);
            if (qd > mask) qd = mask;
            if (qd != 0) {
                std::int64_t top = subtractMultiple(an + j, bn, lb, qd);
                while (top < 0) {
                    --qd;
                    top += static_cast<std::int64_t>(addInto(an + j, lb + 1, bn, lb));
                }
            }
            if (q != nullptr) q[j] = qd;
        }
        if (r != nullptr) shiftRightBits(r, an, lb, s);
    }

    // Block division with block size h (three blocks over two at each step, the two-over-one
    // step done by div itself). q receives la - lb + 1 cells, r receives lb cells.
    // REQUIRES: la > 2h, lb <= 2h, b[lb - 1] != 0.
    static void divRecursive(cell_t* q, cell_t* r, const cell_t* a, std::uint32_t la, const cell_t* b,
                             std::uint32_t lb, std::uint32_t h) {
        const std::uint32_t bitsB = (lb - 1) * W + static_cast<std::uint32_t>(std::bit_width(b[lb - 1]));
        const std::uint32_t s = 2 * h * W - bitsB;
        const std::uint32_t sCells = s / W;
        const unsigned sBits = s % W;
        const std::uint32_t lan0 = la + sCells + 1;
        const std::uint32_t blocks = (lan0 + h - 1) / h;
        const std::uint32_t lanAlloc = blocks * h;

        ScratchFrame frame(std::size_t{lanAlloc} + 2 * h + 1 + (2 * h + 2) + (h + 3) + h + (2 * h + 4) +
                           std::size_t{blocks} * h);
        cell_t* an = frame.take(lanAlloc);
        cell_t* bn = frame.take(2 * h + 1);
        cell_t* rr = frame.take(2 * h + 2);
        cell_t* q1 = frame.take(h + 3);
        cell_t* rem = frame.take(h);
        cell_t* p = frame.take(2 * h + 4);
        cell_t* qq = frame.take(std::size_t{blocks} * h);

        // Normalise: b' = b 2^s fills exactly 2h cells with its top bit set.
        zero(an, lanAlloc);
        shiftLeftBits(an + sCells, a, la, sBits);
        zero(bn, 2 * h + 1);
        shiftLeftBits(bn + sCells, b, lb, sBits);
        const std::uint32_t lan = usedLength(an, lanAlloc);
        std::uint32_t k = (lan + h - 1) / h - 2;
        std::uint32_t lr = lan - h * k;
        if (compare(an + h * k, lr, bn, 2 * h) >= 0) {
            ++k;
            lr = lan - h * k;
        }
        zero(rr, 2 * h + 2);
        copy(rr, an + h * k, lr);
        zero(qq, std::size_t{blocks} * h);

        for (std::uint32_t i = k; i-- > 0;) {
            // q1 = floor(R / b'high), rem = R mod b'high.
            lr = usedLength(rr, 2 * h + 2);
            std::uint32_t lq1 = 0;
            if (lr >= h) {
                div(q1, rem, rr, lr, bn + h, h);
                lq1 = usedLength(q1, lr - h + 1);
            } else {
                copy(rem, rr, lr);
                zero(rem + lr, h - lr);
            }
            // R = rem * base^h + block i of a'.
            copy(rr, an + std::size_t{i} * h, h);
            copy(rr + h, rem, h);
            rr[2 * h] = 0;
            rr[2 * h + 1] = 0;
            // R -= q1 * b'low, adding b' back while that goes below zero.
            std::uint32_t lp = 0;
            if (lq1 != 0) {
                mul(p, q1, lq1, bn, h);
                lp = usedLength(p, lq1 + h);
            }
            while (compare(rr, 2 * h + 1, p, lp) < 0) {
                subFrom(q1, lq1, &one, 1);
                lq1 = usedLength(q1, lq1);
                addInto(rr, 2 * h + 1, bn, 2 * h);
            }
            subFrom(rr, 2 * h + 1, p, lp);
            copy(qq + std::size_t{i} * h, q1, std::min(lq1, h));
        }

        const std::uint32_t lq = la - lb + 1;
        if (q != nullptr) copy(q, qq, std::min<std::size_t>(lq, std::size_t{blocks} * h));
        if (q != nullptr && lq > blocks * h) zero(q + std::size_t{blocks} * h, lq - blocks * h);
        if (r != nullptr) {
            // R < b' has at most 2h cells; shift back by s.
            cell_t* src = rr + sCells;
            const std::uint32_t n = 2 * h - sCells;
            shiftRightBits(src, src, n, sBits);
            copy(r, src, std::min(n, lb));
            if (lb > n) zero(r + n, lb - n);
        }
    }

    // Quotient and remainder of a (la cells) by b (lb cells, b[lb - 1] != 0). q receives
    // la - lb + 1 cells when la >= lb and nothing otherwise; r receives lb cells. Either may be
    // null. Long divisors go to block division when the dividend has at least three blocks
    // whose top one is smaller than the divisor's; else long division.
    static void div(cell_t* q, cell_t* r, const cell_t* a, std::uint32_t la, const cell_t* b, std::uint32_t lb) {
        la = usedLength(a, la);
        if (la < lb) {
            if (r != nullptr) {
                copy(r, a, la);
                zero(r + la, lb - la);
            }
            return;
        }
        if (lb >= recursiveDivisionThreshold) {
            std::uint32_t h = (lb + 1) / 2;
            auto topBlockBelow = [&](std::uint32_t size) {
                const std::uint32_t aFrom = size * ((la + size - 1) / size - 1);
                const std::uint32_t bFrom = size * ((lb + size - 1) / size - 1);
                return compare(a + aFrom, la - aFrom, b + bFrom, lb - bFrom) < 0;
            };
            if ((la + h - 1) / h >= 3 && !topBlockBelow(h)) ++h;
            if ((la + h - 1) / h >= 3 && topBlockBelow(h)) {
                divRecursive(q, r, a, la, b, lb, h);
                return;
            }
        }
        divSchoolbook(q, r, a, la, b, lb);
    }

    static constexpr cell_t one = 1;
};

}  // namespace quorvel::cells
