#pragma once
// Elements of a finite field: the abstract NFiniteField and NFiniteField_F2m, the fields GF(2^m)
// in polynomial basis that AES computes in.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "bigint/bit_length.h"
#include "bigint/long_num.h"

namespace quorvel {

// An element carries its value together with the reduction polynomial of its field.
template <class T>
class NFiniteField {
public:
    constexpr virtual ~NFiniteField() = default;
    virtual std::unique_ptr<NFiniteField> clone() const = 0;
    constexpr virtual int characteristic() const = 0;
    constexpr virtual const T& polynomial() const = 0;
    constexpr virtual bool isInitialized() const = 0;
    // Moves the element into the field of the given polynomial, reducing its value there.
    constexpr virtual bool setPolynomial(const T& polynomial) = 0;
    constexpr virtual const T& value() const = 0;

protected:
    constexpr NFiniteField() = default;
    constexpr NFiniteField(const NFiniteField&) = default;
    constexpr NFiniteField& operator=(const NFiniteField&) = default;
};

// GF(2^m): bit i of a value or of the polynomial is the coefficient of x^i. Products are formed
// in T before they are reduced, so with a 32-bit T the arithmetic is exact for polynomials of
// degree up to 16 (AES uses degree 8); beyond that products lose their high terms.
// Every operation checks before it changes anything.
template <class T>
class NFiniteField_F2m final : public NFiniteField<T> {
    static_assert(std::is_unsigned_v<T>, "field elements are unsigned bit strings");

public:
    // Throws std::invalid_argument("Invalid polynomial") for a polynomial of 0 or 1.
    constexpr NFiniteField_F2m(const T& value, const T& polynomial)
        : m_(degreeOf(polynomial)), polynomial_(polynomial), value_(0) {
        polyDivMod(nullptr, &value_, value, polynomial_);
    }
    constexpr NFiniteField_F2m(const NFiniteField_F2m&) = default;
    constexpr NFiniteField_F2m& operator=(const NFiniteField_F2m&) = default;
    // Written out: g++ 12 cannot run an implicit virtual destructor in a constant expression.
    constexpr ~NFiniteField_F2m() override {}

    std::unique_ptr<NFiniteField<T>> clone() const override { return std::make_unique<NFiniteField_F2m>(*this); }
    constexpr int characteristic() const override { return 2; }
    constexpr const T& polynomial() const override { return polynomial_; }
    constexpr bool isInitialized() const override { return polynomial_ != 0; }
    constexpr bool setPolynomial(const T& polynomial) override {
        const std::uint32_t m = degreeOf(polynomial);
        T reduced = 0;
        polyDivMod(nullptr, &reduced, value_, polynomial);
        m_ = m;
        polynomial_ = polynomial;
        value_ = reduced;
        return true;
    }
    constexpr const T& value() const override { return value_; }
    // Degree of the polynomial: the bound on the rounds of a multiplication.
    constexpr std::uint32_t degree() const noexcept { return m_; }

    // Throws inconsistent_operation("Not initialized") when this element has no field, and
    // std::invalid_argument("Invalid value") when right has none or another one.
    constexpr NFiniteField_F2m& operator*=(const NFiniteField_F2m& right) {
        checkOperand(right);
        T product = 0;
        polyMultiply(product, value_, right.value_);
        polyDivMod(nullptr, &value_, product, polynomial_);
        return *this;
    }
    constexpr NFiniteField_F2m& operator+=(const NFiniteField_F2m& right) {
        checkOperand(right);
        polyAdd(value_, value_, right.value_);
        return *this;
    }

    // Carry-less product of a and b in at most m rounds: enough for reduced operands, whose
    // degree is below m. out may be the same variable as an input.
    constexpr bool polyMultiply(T& out, T a, T b) const {
        T result = 0;
        for (std::uint32_t i = 0; i < m_ && a != 0 && b != 0; ++i) {
            if ((b & 1) != 0) result ^= a;
            a = static_cast<T>(a << 1);
            b = static_cast<T>(b >> 1);
        }
        out = result;
        return true;
    }
    static constexpr bool polyAdd(T& out, T a, T b) {
        out = static_cast<T>(a ^ b);
        return true;
    }
    // Division in GF(2)[x]; quotient and remainder may be null when not wanted, or the same
    // variable as an input. Throws std::invalid_argument("Divided by zero") for divisor 0.
    static constexpr bool polyDivMod(T* quotient, T* remainder, T dividend, T divisor) {
        if (divisor == 0) throw std::invalid_argument("Divided by zero");
        T q = 0;
        T r = dividend;
        const std::uint32_t dl = bitLength(dividend);
        const std::uint32_t vl = bitLength(divisor);
        if (dl >= vl) {
            T d = static_cast<T>(divisor << (dl - vl));
            for (std::uint32_t i = 0; i <= dl - vl; ++i) {
                q = static_cast<T>(q << 1);
                if (bitLength(d) == bitLength(r)) {
                    r ^= d;
                    q |= 1;
                }
                d = static_cast<T>(d >> 1);
            }
        }
        if (quotient != nullptr) *quotient = q;
        if (remainder != nullptr) *remainder = r;
        return true;
    }

private:
    static constexpr std::uint32_t degreeOf(const T& polynomial) {
        if (polynomial <= 1) throw std::invalid_argument("Invalid polynomial");
        return bitLength(polynomial) - 1;
    }

    constexpr void checkOperand(const NFiniteField_F2m& right) const {
        if (!isInitialized()) throw inconsistent_operation("Not initialized");
        if (!right.isInitialized() || right.polynomial_ != polynomial_) throw std::invalid_argument("Invalid value");
    }

    std::uint32_t m_;
    T polynomial_;
    T value_;
};

// Throw std::invalid_argument("Invalid value") when either operand has no field, or when the
// two belong to different fields.
template <class T>
constexpr NFiniteField_F2m<T> operator*(const NFiniteField_F2m<T>& left, const NFiniteField_F2m<T>& right) {
    if (!left.isInitialized() || !right.isInitialized()) throw std::invalid_argument("Invalid value");
    NFiniteField_F2m<T> product(left);
    product *= right;
    return product;
}

template <class T>
constexpr NFiniteField_F2m<T> operator+(const NFiniteField_F2m<T>& left, const NFiniteField_F2m<T>& right) {
    if (!left.isInitialized() || !right.isInitialized()) throw std::invalid_argument("Invalid value");
    NFiniteField_F2m<T> sum(left);
    sum += right;
    return sum;
}

extern template class NFiniteField<std::uint32_t>;
extern template class NFiniteField_F2m<std::uint32_t>;

}  // namespace quorvel
