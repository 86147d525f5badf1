#pragma once
// NLongInt<bits>: a signed integer in sign-magnitude form whose magnitude has a fixed capacity
// of `bits` bits, held in a heap array of 64-bit cells of W-bit digits (W = digitWidth).
//
// Arithmetic never throws on overflow: bits above the capacity are dropped and the status of
// the left operand reads statusOverflow. Copies, assignments and conversions leave
// statusExact. An operator on NLongInt<A> and NLongInt<B> computes in NLongInt<A + B>, where
// sums, differences, products, quotients and remainders always fit.
//
// Invariants after every operation: every cell is below 2^W and the top cell below
// 2^topBits; cells at and above `used` are zero and cell used - 1 is not; the sign is
// signZero exactly when `used` is 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bigint/bit_length.h"
#include "bigint/long_num.h"
#include "bigint/octet_string.h"

namespace quorvel {

// a - b when a > b, else 0.
constexpr std::uint32_t positiveDifference(std::uint32_t a, std::uint32_t b) noexcept { return a > b ? a - b : 0; }

// The digit-array routines behind NLongInt<bits> (bigint/long_int_digits.h).
template <std::uint32_t bits>
struct NLongIntDigits;

template <std::uint32_t bits>
class NLongInt : public NLongNum {
    static_assert(bits >= 64, "a capacity holds at least one machine word");
    template <std::uint32_t>
    friend class NLongInt;

public:
    using cell_type = std::uint64_t;

    // Bits per cell: leaves room for a whole column of digit products in one cell, since
    // 2W + bitLength(bits) <= 64.
    static constexpr std::uint32_t digitWidth = (64u - quorvel::bitLength(bits)) >> 1;
    static constexpr cell_type base = cell_type{1} << digitWidth;
    static constexpr cell_type mask = base - 1;
    static constexpr std::uint32_t capacity = (bits - 1) / digitWidth + 1;
    static constexpr std::uint32_t topBits = (bits - 1) % digitWidth + 1;
    static constexpr cell_type topBase = cell_type{1} << topBits;
    static constexpr cell_type topMask = topBase - 1;

    // The digit width is a compile-time constant; this is the start-up entry point that
    // fixes it, kept so that callers can rely on it having run. Calling it again does nothing.
    static std::uint32_t initDigitWidth() noexcept { return digitWidth; }
    static constexpr std::uint32_t capacityBits() noexcept { return bits; }

    // A read-only view of one integer's cells, for integers of other capacities.
    class accessor_type {
    public:
        explicit accessor_type(const NLongInt* source = nullptr) noexcept : source_(source) {}
        const cell_type* digits() const { return checked()->digits.get(); }
        std::uint32_t length() const { return checked()->used; }
        std::uint32_t width() const {
            checked();
            return digitWidth;
        }

    private:
        const NLongInt* checked() const {
            if (source_ == nullptr) throw inconsistent_operation("Accessor not initialized");
            return source_;
        }
        const NLongInt* source_;
    };

    NLongInt();
    NLongInt(const NLongInt& other);
    NLongInt(std::int32_t value);  // NOLINT(google-explicit-constructor): integers mix with literals
    // Reads a two's complement number, the first octet most significant when bigEndian is
    // set. A magnitude that reaches the top cell (2^(W (capacity - 1)) or more) sets
    // statusOverflow, or statusNegativeOverflow for a negative input, and keeps what fits.
    NLongInt(const NOctetString& octets, bool bigEndian);
    // The value of `other` cut to this capacity, statusExact.
    template <std::uint32_t S>
        requires(S != bits)
    NLongInt(const NLongInt<S>& other);  // NOLINT(google-explicit-constructor)
    ~NLongInt() override = default;

    NLongInt& operator=(const NLongInt& other);
    NLongInt& operator=(std::int32_t value);
    template <std::uint32_t S>
        requires(S != bits)
    NLongInt& operator=(const NLongInt<S>& other);

    NLongInt& negate() override {
        NLongNum::negate();
        return *this;
    }
    void setZero() noexcept;
    std::uint32_t bitLength() const noexcept;

    // The value as `length` octets of its two's complement (its low-order octets when it does
    // not fit), or in its shortest two's complement form when length is 0.
    NOctetString toOctets(std::uint32_t length, bool bigEndian) const;

    // -1, 0 or 1; signs decide first, magnitudes only between equal signs. NaN compares equal
    // to everything on its left and as zero on its right.
    static int compare(const NLongInt& x, const NLongInt& y) noexcept;
    bool operator<(const NLongInt& other) const noexcept { return compare(*this, other) < 0; }
    bool operator<=(const NLongInt& other) const noexcept { return compare(*this, other) <= 0; }
    bool operator>(const NLongInt& other) const noexcept { return compare(*this, other) > 0; }
    bool operator>=(const NLongInt& other) const noexcept { return compare(*this, other) >= 0; }
    bool operator==(const NLongInt& other) const noexcept { return compare(*this, other) == 0; }
    bool operator!=(const NLongInt& other) const noexcept { return compare(*this, other) != 0; }
    bool isZero() const noexcept { return sign_ == signZero; }
    bool isNotZero() const noexcept { return sign_ != signZero; }

    NLongInt& operator+=(const NLongInt& other);
    NLongInt& operator-=(const NLongInt& other);
    template <std::uint32_t S>
        requires(S != bits)
    NLongInt& operator+=(const NLongInt<S>& other);
    template <std::uint32_t S>
        requires(S != bits)
    NLongInt& operator-=(const NLongInt<S>& other);
    NLongInt& operator++();
    NLongInt& operator--();
    NLongInt& operator*=(const NLongInt& other);
    // Quotient truncated toward zero with the sign of the product; the remainder keeps the
    // dividend's sign. A zero dividend stays zero whatever the divisor; otherwise a zero
    // divisor throws std::invalid_argument "Divided by zero".
    NLongInt& operator/=(const NLongInt& divisor);
    NLongInt& operator%=(const NLongInt& divisor);
    template <std::uint32_t S>
        requires(S != bits)
    NLongInt& operator%=(const NLongInt<S>& divisor);

    // Shift the magnitude; a negative count shifts the other way. The sign stays, so a right
    // shift of a negative value rounds toward zero.
    NLongInt& operator<<=(std::int32_t n);
    NLongInt& operator>>=(std::int32_t n);
    NLongInt operator<<(std::int32_t n) const;
    NLongInt operator>>(std::int32_t n) const;
    // Bitwise OR and AND. Two non-negative operands combine their magnitudes; a negative
    // operand enters as its two's complement over the whole capacity, and then bit
    // capacityBits - 1 of the result decides its sign.
    NLongInt& operator|=(const NLongInt& other);
    NLongInt& operator&=(const NLongInt& other);
    template <std::uint32_t S>
        requires(S != bits)
    NLongInt& operator&=(const NLongInt<S>& other);
    // Bit i of the magnitude; throws std::invalid_argument "Invalid value" for i >= bits.
    bool testBit(std::uint32_t i) const;

    // result := base^exponent mod modulus. Throws std::invalid_argument "Invalid value" for a
    // modulus that is not positive, a negative base with a non-zero exponent, and a negative
    // exponent with a positive base. A zero exponent gives 1 mod modulus, a zero base 0.
    // Any argument may be the result itself.
    static void powMod(NLongInt& result, const NLongInt& baseValue, const NLongInt& exponent, const NLongInt& modulus);
    // result := baseValue^exponent mod modulus by the right-to-left binary method, asking
    // proceed() after every exponent bit; when it answers false the power stops there, result is
    // not written and false is returned. The residues are those of a square-and-multiply with a
    // remainder after every product. REQUIRES: baseValue >= 0, exponent > 0, modulus >= 2.
    static bool powModStepwise(NLongInt& result, const NLongInt& baseValue, const NLongInt& exponent,
                               const NLongInt& modulus, const std::function<bool()>& proceed);

protected:
    void allocateDigits();
    // used := the used length of the first n cells; the sign becomes signZero when it is 0.
    void normalize(std::uint32_t n) noexcept;
    // Ends every arithmetic operation: bits of the top cell at or above topBits are removed
    // and statusOverflow is combined into the status; the used length and sign follow.
    void checkOverflow() noexcept;
    // Closing step of the bitwise operations: carries, used length, status and sign.
    void renormalize(std::uint32_t n) noexcept;

    std::unique_ptr<cell_type[]> digits;
    std::uint32_t used = 0;

private:
    using Digits = NLongIntDigits<bits>;

    // Replaces the value by sign * the magnitude held in `n` cells of width `width`
    // (cut to the capacity); statusExact. REQUIRES: cells at and above `used` are zero.
    void assignCells(const cell_type* cells, std::uint32_t n, std::uint32_t width, sign_type sign);
    void assignMagnitude(std::uint64_t magnitude, sign_type sign) noexcept;
    // Stores `len` result cells from `cells` and clears what the old value held above them.
    void storeCells(const cell_type* cells, std::uint32_t len) noexcept;
    void clipTop() noexcept;
    void addMagnitude(const cell_type* b, std::uint32_t lenB, sign_type sign);
    void subtractMagnitude(const cell_type* b, std::uint32_t lenB);
    void divide(const NLongInt& divisor, bool wantQuotient);
    void bitwise(const NLongInt& other, bool isOr);

    // result := baseValue^exponent mod modulus for a positive base and exponent, by the binary
    // method when `proceed` is given (false when it stopped the power, result then unwritten),
    // else by the method that suits the exponent.
    static bool powModToResult(NLongInt& result, const NLongInt& baseValue, const NLongInt& exponent,
                               const NLongInt& modulus, const std::function<bool()>* proceed);
};

// ---- Conversions between capacities and mixed-capacity operations.

template <std::uint32_t bits>
template <std::uint32_t S>
    requires(S != bits)
NLongInt<bits>::NLongInt(const NLongInt<S>& other) {
    allocateDigits();
    if (other.sign() == signZero) return;
    const typename NLongInt<S>::accessor_type source(&other);
    assignCells(source.digits(), source.length(), source.width(), other.sign());
}

template <std::uint32_t bits>
template <std::uint32_t S>
    requires(S != bits)
NLongInt<bits>& NLongInt<bits>::operator=(const NLongInt<S>& other) {
    const typename NLongInt<S>::accessor_type source(&other);
    assignCells(source.digits(), source.length(), source.width(), other.sign());
    return *this;
}

template <std::uint32_t bits>
template <std::uint32_t S>
    requires(S != bits)
NLongInt<bits>& NLongInt<bits>::operator+=(const NLongInt<S>& other) {
    NLongInt<bits + S> wide(*this);
    wide += NLongInt<bits + S>(other);
    *this = wide;
    return *this;
}

template <std::uint32_t bits>
template <std::uint32_t S>
    requires(S != bits)
NLongInt<bits>& NLongInt<bits>::operator-=(const NLongInt<S>& other) {
    NLongInt<bits + S> wide(*this);
    wide -= NLongInt<bits + S>(other);
    *this = wide;
    return *this;
}

template <std::uint32_t bits>
template <std::uint32_t S>
    requires(S != bits)
NLongInt<bits>& NLongInt<bits>::operator%=(const NLongInt<S>& divisor) {
    NLongInt<bits + S> wide(*this);
    wide %= NLongInt<bits + S>(divisor);
    *this = wide;
    return *this;
}

template <std::uint32_t bits>
template <std::uint32_t S>
    requires(S != bits)
NLongInt<bits>& NLongInt<bits>::operator&=(const NLongInt<S>& other) {
    NLongInt<bits + S> wide(*this);
    wide &= NLongInt<bits + S>(other);
    *this = wide;
    return *this;
}

namespace detail {
// Converts both operands to NLongInt<A + B>, applies `op` to the left one and returns it.
template <std::uint32_t A, std::uint32_t B, class Op>
NLongInt<A + B> widened(const NLongInt<A>& x, const NLongInt<B>& y, Op op) {
    NLongInt<A + B> result(x);
    op(result, NLongInt<A + B>(y));
    result.setStatus(NLongNum::statusExact);
    return result;
}
}  // namespace detail

template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator+(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l += r; });
}
template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator-(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l -= r; });
}
template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator*(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l *= r; });
}
template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator/(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l /= r; });
}
template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator%(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l %= r; });
}
template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator|(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l |= r; });
}
template <std::uint32_t A, std::uint32_t B>
NLongInt<A + B> operator&(const NLongInt<A>& x, const NLongInt<B>& y) {
    return detail::widened(x, y, [](auto& l, const auto& r) { l &= r; });
}

// Comparisons between capacities, exact in NLongInt<A + B>.
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
int compareWidened(const NLongInt<A>& x, const NLongInt<B>& y) {
    return NLongInt<A + B>::compare(NLongInt<A + B>(x), NLongInt<A + B>(y));
}
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
bool operator<(const NLongInt<A>& x, const NLongInt<B>& y) {
    return compareWidened(x, y) < 0;
}
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
bool operator<=(const NLongInt<A>& x, const NLongInt<B>& y) {
    return compareWidened(x, y) <= 0;
}
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
bool operator>(const NLongInt<A>& x, const NLongInt<B>& y) {
    return compareWidened(x, y) > 0;
}
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
bool operator>=(const NLongInt<A>& x, const NLongInt<B>& y) {
    return compareWidened(x, y) >= 0;
}
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
bool operator==(const NLongInt<A>& x, const NLongInt<B>& y) {
    return compareWidened(x, y) == 0;
}
template <std::uint32_t A, std::uint32_t B>
    requires(A != B)
bool operator!=(const NLongInt<A>& x, const NLongInt<B>& y) {
    return compareWidened(x, y) != 0;
}

// The number of significant bits of a positive x, 0 for zero, and the capacity in bits for
// a negative x.
template <std::uint32_t bits>
std::uint32_t bitLength(const NLongInt<bits>& x) noexcept {
    if (x.sign() > NLongNum::signZero) return x.bitLength();
    if (x.sign() == NLongNum::signZero) return 0;
    return bits;
}

// x reduced modulo m: for a positive m the least non-negative residue, 0 .. m - 1 (for a
// negative m, modulo |m|). Throws std::invalid_argument "Invalid value" for a zero m.
template <std::uint32_t A, std::uint32_t B>
NLongInt<A> mod(const NLongInt<A>& x, const NLongInt<B>& m) {
    if (m.isZero()) throw std::invalid_argument("Invalid value");
    if (x.isZero()) return NLongInt<A>();
    NLongInt<A> r(x);
    r %= m;
    if (r.sign() == NLongNum::signNegative) {
        if (m.sign() == NLongNum::signPositive) {
            r += m;
        } else {
            r -= m;
        }
    }
    return r;
}

// (g, x, y) with a x + b y = g = gcd(a, b). Throws std::invalid_argument "Invalid value"
// unless both operands are positive.
template <std::uint32_t bits>
std::vector<NLongInt<bits>> extendedEuclid(const NLongInt<bits>& a, const NLongInt<bits>& b) {
    if (a.sign() != NLongNum::signPositive || b.sign() != NLongNum::signPositive) {
        throw std::invalid_argument("Invalid value");
    }
    // Every quotient, remainder and coefficient is bounded by the operands (|x| <= b / g,
    // |y| <= a / g), so the steps run in the operands' own capacity without loss.
    std::vector<NLongInt<bits>> u{a, NLongInt<bits>(1), NLongInt<bits>()};
    std::vector<NLongInt<bits>> v{b, NLongInt<bits>(), NLongInt<bits>(1)};
    std::vector<NLongInt<bits>> t(3);
    NLongInt<bits> q;
    while (v[0].sign() == NLongNum::signPositive) {
        q = u[0];
        q /= v[0];
        t[0] = u[0];
        t[0] %= v[0];
        for (int i = 1; i < 3; ++i) {
            t[i] = q;
            t[i] *= v[i];
            t[i].negate();
            t[i] += u[i];
        }
        u.swap(v);
        v.swap(t);
    }
    for (NLongInt<bits>& x : u) x.setStatus(NLongNum::statusExact);
    return u;
}

// The greatest common divisor of two positive numbers. Throws std::invalid_argument
// "Invalid value" unless both are positive.
template <std::uint32_t bits>
NLongInt<bits> gcd(const NLongInt<bits>& a, const NLongInt<bits>& b) {
    if (a.sign() != NLongNum::signPositive || b.sign() != NLongNum::signPositive) {
        throw std::invalid_argument("Invalid value");
    }
    const NLongInt<bits> one(1);
    if (a == one || b == one) return one;
    // Euclid without the coefficients: the same divisor as extendedEuclid, with less work.
    NLongInt<bits> x(a);
    NLongInt<bits> y(b);
    for (;;) {
        x %= y;
        if (x.isZero()) return y;
        y %= x;
        if (y.isZero()) return x;
    }
}

// a b / gcd(a, b): the product and quotient are formed in wider capacities, the result is cut
// back to the operands' capacity (where the least common multiple of key-generation operands fits).
template <std::uint32_t bits>
NLongInt<bits> lcm(const NLongInt<bits>& a, const NLongInt<bits>& b) {
    const NLongInt<bits> g = gcd(a, b);
    return NLongInt<bits>((a * b) / g);
}

// The inverse of x modulo m in 0 .. m - 1, or 0 when there is none (and for m = 1).
// Throws std::invalid_argument "Invalid value" for a negative x or a modulus that is not
// positive. A wider modulus is converted to the capacity of x first.
template <std::uint32_t bits, std::uint32_t M>
NLongInt<bits> modInverse(const NLongInt<bits>& x, const NLongInt<M>& m) {
    if (x.sign() == NLongNum::signNegative || m.sign() != NLongNum::signPositive) {
        throw std::invalid_argument("Invalid value");
    }
    if (x.isZero()) return NLongInt<bits>();
    NLongInt<bits> modulus;
    modulus = m;
    std::vector<NLongInt<bits>> e = extendedEuclid(x, modulus);
    NLongInt<bits> s = e[1];
    if (e[0] != NLongInt<bits>(1)) s.setZero();
    if (s.sign() == NLongNum::signNegative) s += m;
    return s;
}

extern template class NLongInt<256>;
extern template class NLongInt<16384>;
extern template class NLongInt<32768>;
extern template class NLongInt<65536>;
extern template class NLongInt<98304>;
extern template class NLongInt<131072>;
extern template class NLongInt<196608>;

}  // namespace quorvel
