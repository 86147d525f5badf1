// Comparison, addition and subtraction against GMP, and their sign and status rules.

#include <gtest/gtest.h>

#include "bigint/long_int_digits.h"
#include "gmp_oracle.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::toMpz;
using Int = NLongInt<32768>;
using Digits = NLongIntDigits<32768>;

// The value an operation leaves when its magnitude is cut to the capacity.
mpz_class cut(const mpz_class& v, std::uint32_t bits) {
    // Reduces the magnitude modulo 2^bits and restores the sign: with 32768 bits, -(2^32768 + 3)
    // becomes -3.
    mpz_class m = abs(v);
    mpz_fdiv_r_2exp(m.get_mpz_t(), m.get_mpz_t(), bits);
    return v < 0 ? mpz_class(-m) : m;
}

TEST(Addition, AgreesWithGmp) {
    testing::Operands ops(21);
    // Bit lengths at and beside one and two 24-bit cells, and just under and at the 32768-bit
    // capacity, where a sum may need one bit more.
    const std::uint32_t sizes[] = {0, 1, 23, 24, 25, 48, 49, 500, 16384, 32743, 32767, 32768};
    for (std::uint32_t sa : sizes) {
        for (std::uint32_t sb : sizes) {
            const mpz_class a = ops.signedValue(sa);
            const mpz_class b = ops.signedValue(sb);
            const Int x = fromMpz<32768>(a);
            const Int y = fromMpz<32768>(b);
            for (bool add : {true, false}) {
                const mpz_class exact = add ? mpz_class(a + b) : mpz_class(a - b);
                Int r(x);
                if (add) {
                    r += y;
                } else {
                    r -= y;
                }
                // An exact result fits when its bit length is at most the capacity; only then may
                // the status be statusExact.
                const bool fits = mpz_sizeinbase(exact.get_mpz_t(), 2) <= 32768 || exact == 0;
                ASSERT_EQ(toMpz(r), cut(exact, 32768)) << sa << (add ? " + " : " - ") << sb;
                ASSERT_EQ(r.status(), fits ? NLongNum::statusExact : NLongNum::statusOverflow);
                ASSERT_EQ(r.isZero(), cut(exact, 32768) == 0);
                // Held in a 65536-bit integer, the sum of two 32768-bit operands, at most 32769
                // bits, is exact.
                const NLongInt<65536> wide = add ? x + y : x - y;
                ASSERT_EQ(toMpz(wide), exact);
                ASSERT_EQ(wide.status(), NLongNum::statusExact);
            }
            // compare gives only -1, 0 or 1, so GMP's cmp is folded to its sign.
            ASSERT_EQ(Int::compare(x, y), cmp(a, b) < 0 ? -1 : (cmp(a, b) > 0 ? 1 : 0));
            ASSERT_EQ(x < y, a < b);
            ASSERT_EQ(x >= y, a >= b);
            ASSERT_EQ(x == y, a == b);
        }
    }
}

TEST(Addition, SignRules) {
    struct Case {
        int a, b;
        bool add;
        int result;
    };
    // Results that cancel to zero, signs settled by the larger magnitude, and zero on either side
    // of either operator.
    const Case cases[] = {
        {5, -5, true, 0}, {-3, 5, true, 2},  {3, -5, true, -2}, {-5, -7, false, 2}, {-7, -5, false, -2},
        {0, 5, false, -5}, {0, -5, true, -5}, {5, 0, false, 5},  {0, 0, true, 0},    {-4, -4, true, -8},
    };
    for (const Case& c : cases) {
        Int x(c.a);
        if (c.add) {
            x += Int(c.b);
        } else {
            x -= Int(c.b);
        }
        EXPECT_EQ(x, Int(c.result)) << c.a << (c.add ? " + " : " - ") << c.b;
        EXPECT_EQ(x.isZero(), c.result == 0);
        EXPECT_EQ(x.status(), NLongNum::statusExact);
    }
}

TEST(Addition, SameObjectDoublesOrClears) {
    Int x(-21);
    // Operand and target are one object: -21 doubles to -42, and x - x clears to an exact zero.
    x += x;
    EXPECT_EQ(x, Int(-42));
    x -= x;
    EXPECT_TRUE(x.isZero());
    EXPECT_EQ(x.status(), NLongNum::statusExact);
    // 2^32767 doubled is 2^32768, whose low 32768 bits are all zero, so the result wraps to zero
    // and reports overflow.
    Int top = fromMpz<32768>(mpz_class(1) << 32767);
    top += top;
    EXPECT_TRUE(top.isZero());
    EXPECT_EQ(top.status(), NLongNum::statusOverflow);
}

TEST(Addition, IncrementAndDecrement) {
    Int x(-1);
    ++x;
    EXPECT_EQ(x.sign(), NLongNum::signZero);
    --x;
    EXPECT_EQ(x, Int(-1));
    Int one(1);
    --one;
    EXPECT_TRUE(one.isZero());
    // 2^24 - 1 fills one 24-bit cell; the increment carries into a second cell and the decrement
    // borrows back.
    Int y = fromMpz<32768>((mpz_class(1) << 24) - 1);
    ++y;
    EXPECT_EQ(toMpz(y), mpz_class(1) << 24);
    --y;
    EXPECT_EQ(toMpz(y), (mpz_class(1) << 24) - 1);
    Int full = fromMpz<32768>((mpz_class(1) << 32768) - 1);
    ++full;
    EXPECT_TRUE(full.isZero());
    EXPECT_EQ(full.status(), NLongNum::statusOverflow);
}

TEST(Addition, OverflowStatusIsPerOperation) {
    NLongInt<256> x = fromMpz<256>((mpz_class(1) << 256) - 1);
    // (2^256 - 1) + 2 is 2^256 + 1, cut to 1; the exact addition after it replaces the overflow
    // status.
    x += NLongInt<256>(2);
    EXPECT_EQ(x, NLongInt<256>(1));
    EXPECT_EQ(x.status(), NLongNum::statusOverflow);
    x += NLongInt<256>(0);
    EXPECT_EQ(x, NLongInt<256>(1));
    EXPECT_EQ(x.status(), NLongNum::statusExact);
}

TEST(Addition, MixedCapacities) {
    Int full = fromMpz<32768>((mpz_class(1) << 32768) - 1);
    // (2^32768 - 1) + 2 is 2^32768 + 1, whose low 32768 bits are 1.
    full += NLongInt<65536>(2);
    EXPECT_EQ(full, Int(1)) << "the wide sum is cut back without report";
    EXPECT_EQ(full.status(), NLongNum::statusExact);

    // Each has 32768 bits; a - b is 2^32768 + 14, one bit longer than either operand.
    const mpz_class a = (mpz_class(1) << 32767) + 5;
    const mpz_class b = -((mpz_class(1) << 32767) + 9);
    EXPECT_EQ(toMpz(fromMpz<32768>(a) - fromMpz<32768>(b)), a - b);
    EXPECT_EQ(toMpz(fromMpz<65536>(a) + fromMpz<32768>(b)), a + b);
    EXPECT_EQ(toMpz(fromMpz<32768>(a) - fromMpz<65536>(b << 1000)), a - (b << 1000));
    // a << 40000 has 72768 bits, inside 98304; subtracting and then adding b returns it exactly.
    NLongInt<98304> w = fromMpz<98304>(a << 40000);
    w -= fromMpz<32768>(b);
    EXPECT_EQ(toMpz(w), (a << 40000) - b);
    w += fromMpz<32768>(b);
    EXPECT_EQ(toMpz(w), a << 40000);
    EXPECT_TRUE(fromMpz<32768>(a) >= fromMpz<65536>(a));
    EXPECT_TRUE(fromMpz<65536>(a) == fromMpz<32768>(a));
    EXPECT_FALSE(fromMpz<65536>(a << 1) == fromMpz<32768>(a));
}

TEST(Compare, SignsDecideFirst) {
    EXPECT_EQ(Int::compare(Int(0), Int(-5)), 1);
    EXPECT_EQ(Int::compare(Int(-2), Int(-3)), 1);
    EXPECT_EQ(Int::compare(Int(-3), Int(2)), -1);
    // With a NaN sign, compare gives 0 when the NaN comes first or the other value is zero, else
    // the other value's sign.
    Int nan(3);
    nan.setSign(NLongNum::signNaN);
    EXPECT_EQ(Int::compare(nan, Int(-8)), 0);
    EXPECT_EQ(Int::compare(Int(-8), nan), -1);
    EXPECT_EQ(Int::compare(Int(8), nan), 1);
    EXPECT_EQ(Int::compare(Int(0), nan), 0);
    // A NaN counts as non-zero, and adding to it throws inconsistent_operation.
    EXPECT_TRUE(nan.isNotZero());
    EXPECT_THROW(nan += Int(1), inconsistent_operation);
}

TEST(DigitRoutines, CompareAddSubtract) {
    const std::uint64_t a[3] = {7, 0, 0};
    const std::uint64_t b[1] = {7};
    const std::uint64_t c[3] = {7, 0, 1};
    const std::uint64_t d[1] = {9};
    // Zero cells above the top are ignored: {7,0,0} equals {7}, while {7,0,1} has a non-zero cell
    // 2 and exceeds {9}.
    EXPECT_EQ(Digits::compareDigits(a, 3, b, 1), 0);
    EXPECT_EQ(Digits::compareDigits(c, 3, d, 1), 1);
    EXPECT_EQ(Digits::compareDigits(d, 1, c, 3), -1);
    EXPECT_THROW(Digits::compareDigits(nullptr, 0, b, 0), std::invalid_argument);

    std::uint64_t target[4] = {5, 5, 5, 5};
    bool done = true;
    // 9 minus (2^48 + 7) is negative: done turns false and the call returns the 99 it was given.
    EXPECT_EQ(Digits::subtractDigits(target, 4, 99, &done, d, 1, c, 3, false), 99u);
    EXPECT_FALSE(done);
    EXPECT_EQ(target[0], 5u) << "a failed subtraction leaves the target alone";
    EXPECT_EQ(Digits::subtractDigits(target, 4, 99, &done, c, 3, c, 3, false), 0u);
    EXPECT_TRUE(done);
    // (2^48 + 7) - 9 is 2^48 - 2, in 24-bit cells {2^24 - 2, 2^24 - 1}, length 2; done may be
    // null.
    EXPECT_EQ(Digits::subtractDigits(target, 4, 99, nullptr, c, 3, d, 1, false), 2u);
    const std::uint64_t expected[4] = {(1u << 24) - 2, (1u << 24) - 1, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(target[i], expected[i]) << i;

    std::uint64_t sum[3] = {(1u << 24) - 1, (1u << 24) - 1, 9};
    bool overflow = false;
    // Target and first source share cells: 2^48 - 1 plus 7 is 2^48 + 6, cells {6, 0, 1}, length 3.
    EXPECT_EQ(Digits::addDigits(sum, 3, overflow, sum, 2, b, 1), 3u);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(sum[0], 6u);
    EXPECT_EQ(sum[2], 1u) << "cells above the sum are written";
    std::uint64_t full[2] = {(1u << 24) - 1, (1u << 24) - 1};
    // The same sum in a two-cell target loses its top cell: overflow, and only {6} is left.
    EXPECT_EQ(Digits::addDigits(full, 2, overflow, full, 2, b, 1), 1u);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(positiveDifference(5, 3), 2u);
    EXPECT_EQ(positiveDifference(3, 5), 0u);
}

}  // namespace
}  // namespace quorvel
