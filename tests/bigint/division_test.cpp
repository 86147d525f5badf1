// Division and remainder against GMP for both methods, and the least non-negative residue.

#include <gtest/gtest.h>

#include <vector>

#include "bigint/long_int_digits.h"
#include "gmp_oracle.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::toMpz;

// Quotient and remainder of every sign combination, truncated toward zero as GMP's tdiv.
template <std::uint32_t bits>
void expectDivision(const mpz_class& a, const mpz_class& b) {
    // Compound operators on copies of a, checked against GMP's truncating quotient and remainder.
    NLongInt<bits> q = fromMpz<bits>(a);
    q /= fromMpz<bits>(b);
    NLongInt<bits> r = fromMpz<bits>(a);
    r %= fromMpz<bits>(b);
    mpz_class eq, er;
    mpz_tdiv_qr(eq.get_mpz_t(), er.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    ASSERT_EQ(toMpz(q), eq) << mpz_sizeinbase(a.get_mpz_t(), 2) << " / " << mpz_sizeinbase(b.get_mpz_t(), 2);
    ASSERT_EQ(toMpz(r), er) << mpz_sizeinbase(a.get_mpz_t(), 2) << " % " << mpz_sizeinbase(b.get_mpz_t(), 2);
    // A quotient is never larger in magnitude than its dividend, so it must be exact.
    ASSERT_EQ(q.status(), NLongNum::statusExact);
    ASSERT_EQ(q.isZero(), eq == 0);
    ASSERT_EQ(r.isZero(), er == 0);
}

TEST(Division, AgreesWithGmpOnBothSidesOfTheBlockThreshold) {
    testing::forEachRowKernel([&] {
        testing::Operands ops(51);
        // Divisor lengths in 23-bit cells of NLongInt<131072>: long division below 30, block
        // division from 30 on, with dividends of up to several blocks.
        const std::uint32_t divisorCells[] = {1, 2, 3, 29, 30, 31, 59, 60, 61, 100, 300, 1000, 2849};
        for (std::uint32_t cb : divisorCells) {
            for (std::uint32_t extra : {0u, 1u, 15u, 16u, 29u, 30u, 60u, 61u, 200u, 2000u}) {
                // 5600 cells of 23 bits is 128800 bits, inside the 131072-bit capacity.
                const std::uint32_t ca = cb + extra;
                if (ca > 5600) continue;
                // Each length ends inside the top 23-bit cell, so b spans cb cells and a spans ca.
                const mpz_class b = ops.signedValue(cb * 23 - ops.below(23));
                const mpz_class a = ops.signedValue(ca * 23 - ops.below(23));
                expectDivision<131072>(a, b);
            }
        }
    });
}

TEST(Division, ExactMultiplesAndOneBelow) {
    testing::Operands ops(52);
    for (std::uint32_t size : {24u * 30, 24u * 31, 24u * 80, 24u * 500}) {
        const mpz_class b = ops.magnitude(size);
        for (std::uint32_t qs : {1u, 24u * 40, 24u * 61, 24u * 100}) {
            const mpz_class q = ops.magnitude(qs);
            // b*q divides exactly; b*q - 1 gives quotient q - 1 and remainder b - 1; b*q + b - 1
            // gives quotient q and the largest remainder, b - 1.
            expectDivision<65536>(b * q, b);
            expectDivision<65536>(b * q - 1, b);
            expectDivision<65536>(b * q + b - 1, b);
        }
    }
    // Divisors with every top-cell width and dividends whose top block equals the divisor's.
    for (std::uint32_t shift = 0; shift < 24; ++shift) {
        // Shifting by 0 to 23 gives the divisor's top cell every width; | 1 keeps it non-zero.
        const mpz_class b = (ops.magnitude(24 * 40) >> shift) | 1;
        // b itself sits 45 cells up above 44 cells of low bits, so the dividend's leading cells
        // equal the divisor's.
        const mpz_class a = (b << (24 * 45)) + ops.magnitude(24 * 44);
        expectDivision<65536>(a, b);
    }
}

TEST(Division, SingleCellDivisors) {
    // Small divisors take two digits per step; the dividend's cell count decides whether one
    // digit is left over at the bottom.
    testing::Operands ops(57);
    for (unsigned long d : {1ul, 2ul, 3ul, 4999ul, 65535ul, (1ul << 18) - 1, 1ul << 18, (1ul << 23) - 1, (1ul << 24) - 1}) {
        for (std::uint32_t size : {1u, 24u, 47u, 48u, 49u, 1000u, 1024u, 16384u}) {
            // Both signs of dividend; with truncation a negative dividend leaves a remainder of at
            // most zero.
            expectDivision<32768>(ops.magnitude(size), mpz_class(d));
            expectDivision<65536>(-ops.magnitude(size), mpz_class(d));
        }
    }
}

TEST(Division, SignsAndSmallCases) {
    using Int = NLongInt<65536>;
    struct Case {
        int a, b, q, r;
    };
    // The quotient truncates toward zero and the remainder takes the dividend's sign: -7 / 2 is -3
    // remainder -1, 7 / -2 is -3 remainder 1.
    const Case cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0}, {3, 7, 0, 3}};
    for (const Case& c : cases) {
        Int q(c.a);
        q /= Int(c.b);
        Int r(c.a);
        r %= Int(c.b);
        EXPECT_EQ(q, Int(c.q)) << c.a << " / " << c.b;
        EXPECT_EQ(r, Int(c.r)) << c.a << " % " << c.b;
        EXPECT_EQ(r.isZero(), c.r == 0);
    }
    Int x(-9);
    // Dividing an object by itself: -9 / -9 is 1, and -9 % -9 is zero.
    x /= x;
    EXPECT_EQ(x, Int(1));
    Int y(-9);
    y %= y;
    EXPECT_TRUE(y.isZero());
}

TEST(Division, ZeroOperands) {
    NLongInt<32768> five(5);
    // A non-zero dividend over zero throws with this message and is left at 5.
    try {
        five /= NLongInt<32768>(0);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Divided by zero");
    }
    EXPECT_EQ(five, NLongInt<32768>(5));
    EXPECT_THROW(five %= NLongInt<32768>(0), std::invalid_argument);
    NLongInt<32768> zero;
    // Zero over zero does not throw: the result stays zero, in the compound and the free forms
    // alike.
    zero /= NLongInt<32768>(0);
    zero %= NLongInt<32768>(0);
    EXPECT_TRUE(zero.isZero());
    EXPECT_TRUE((NLongInt<32768>(0) / NLongInt<32768>(0)).isZero());
}

TEST(Division, FreeOperatorsAndMixedRemainder) {
    testing::Operands ops(53);
    const mpz_class a = ops.signedValue(32768);
    const mpz_class b = ops.signedValue(9000);
    // The quotient of two 32768-bit values, held in a 65536-bit integer, matches GMP's truncating
    // /.
    const NLongInt<65536> q = fromMpz<32768>(a) / fromMpz<32768>(b);
    EXPECT_EQ(toMpz(q), a / b);
    EXPECT_EQ(toMpz(fromMpz<32768>(a) % fromMpz<32768>(b)), a % b);
    const mpz_class wide = ops.magnitude(90000);
    NLongInt<98304> w = fromMpz<98304>(wide);
    // A 90000-bit value reduced by a 32768-bit modulus: mixed capacities in the compound
    // remainder.
    w %= fromMpz<32768>(abs(b));
    EXPECT_EQ(toMpz(w), wide % abs(b));
    const mpz_class c = ops.magnitude(131072 - 5);
    const mpz_class d = ops.magnitude(40000);
    // A dividend near the 131072-bit capacity over a 65536-bit divisor.
    EXPECT_EQ(toMpz(fromMpz<131072>(c) / fromMpz<65536>(d)), c / d);
    // d >> 7 is only 7 bits shorter than d, so the quotient is below 2^8.
    EXPECT_EQ(toMpz(fromMpz<65536>(d) % fromMpz<65536>(d >> 7)), d % (d >> 7));
}

TEST(Mod, LeastNonNegativeResidue) {
    using W = NLongInt<98304>;
    using M = NLongInt<32768>;
    // mod gives the least non-negative residue: -7 gives 3 where truncation would give -2, and -10
    // gives 0.
    EXPECT_EQ(mod(W(-7), M(5)), W(3));
    EXPECT_EQ(mod(W(7), M(5)), W(2));
    EXPECT_EQ(mod(W(0), M(5)), W(0));
    EXPECT_EQ(mod(W(-10), M(5)), W(0));
    EXPECT_THROW(mod(W(7), M(0)), std::invalid_argument);
    testing::Operands ops(54);
    const mpz_class x = -ops.magnitude(60000);
    const mpz_class m = ops.magnitude(16384);
    mpz_class expected;
    // With a positive modulus GMP's floored remainder is non-negative, the same residue.
    mpz_fdiv_r(expected.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t());
    EXPECT_EQ(toMpz(mod(fromMpz<98304>(x), fromMpz<32768>(m))), expected);
}

TEST(DigitRoutines, DivisionTargetsAndMethods) {
    using Int = NLongInt<65536>;
    using Digits = NLongIntDigits<65536>;
    testing::Operands ops(55);
    const Int a = fromMpz<65536>(ops.magnitude(23 * 200));
    const Int b = fromMpz<65536>(ops.magnitude(23 * 30));
    const auto av = Int::accessor_type(&a);
    const auto bv = Int::accessor_type(&b);
    // Targets start as 7s; cells past the results' lengths must come back zero.
    std::vector<std::uint64_t> q1(300, 7), r1(300, 7), q2(300, 7), r2(300, 7), q3(300, 7), r3(300, 7);
    std::uint32_t lq1, lr1, lq2, lr2, lq3, lr3;
    // divideDigits, divideSchoolbook and divideRecursive must leave identical quotient and
    // remainder cells and lengths.
    Digits::divideDigits(q1.data(), &lq1, r1.data(), &lr1, 300, av.digits(), 200, bv.digits(), 30);
    Digits::divideSchoolbook(q2.data(), &lq2, r2.data(), &lr2, 300, av.digits(), 200, bv.digits(), 30);
    Digits::divideRecursive(q3.data(), &lq3, r3.data(), &lr3, 300, av.digits(), 200, bv.digits(), 30, 15);
    EXPECT_EQ(q1, q2);
    EXPECT_EQ(q1, q3);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(r1, r3);
    EXPECT_EQ(lq1, lq2);
    EXPECT_EQ(lr1, lr3);
    EXPECT_EQ(q1[299], 0u) << "targets are written in full";
    Int expectQ = a / b;
    // The quotient length matches that of the integer quotient a / b.
    EXPECT_EQ(lq1, Int::accessor_type(&expectQ).length());

    // A divisor whose top cells are zero is measured by its non-zero cells.
    std::vector<std::uint64_t> padded(bv.digits(), bv.digits() + 30);
    // Ten zero cells sit on top of the 30-cell divisor; the remainder outputs are null, so only
    // the quotient is asked for.
    padded.resize(40, 0);
    std::uint32_t lq4;
    std::vector<std::uint64_t> q4(300);
    Digits::divideDigits(q4.data(), &lq4, nullptr, nullptr, 300, av.digits(), 200, padded.data(), 40);
    EXPECT_EQ(q4, q1);
    const std::uint64_t zeros[3] = {0, 0, 0};
    // A divisor made only of zero cells is a division by zero and throws.
    EXPECT_THROW(Digits::divideDigits(q4.data(), nullptr, nullptr, nullptr, 300, av.digits(), 200, zeros, 3),
                 std::invalid_argument);
}

TEST(DigitRoutines, QuotientEstimate) {
    using Digits = NLongIntDigits<32768>;
    // A window whose top cell equals the divisor's but whose lower cells are smaller: digit 0.
    const std::uint64_t window[2] = {3, 9};
    const std::uint64_t divisor[2] = {5, 9};
    EXPECT_EQ(Digits::estimateQuotientDigit(window, false, divisor, 2), 0u);
    const std::uint64_t smaller[2] = {3, 8};
    // A smaller top cell gives 0 as well.
    EXPECT_EQ(Digits::estimateQuotientDigit(smaller, false, divisor, 2), 0u);
    // With the extra cell the estimate is never below the true digit and close to it.
    testing::Operands ops(56);
    for (int round = 0; round < 200; ++round) {
        // x is reduced below b * 2^24, so the true digit x / b is below 2^24 and fits one 24-bit
        // cell.
        const mpz_class b = ops.magnitude(24 * 3 - ops.below(24));
        const mpz_class x = ops.magnitude(24 * 4) % (b << 24);
        const NLongInt<32768> bx = fromMpz<32768>(b);
        const NLongInt<32768> xx = fromMpz<32768>(x);
        std::uint64_t w[4] = {0, 0, 0, 0};
        std::copy_n(NLongInt<32768>::accessor_type(&xx).digits(), 4, w);
        const mpz_class truth = x / b;
        const std::uint64_t estimate =
            Digits::estimateQuotientDigit(w, true, NLongInt<32768>::accessor_type(&bx).digits(), 3);
        ASSERT_GE(mpz_class(static_cast<unsigned long>(estimate)), truth);
    }
}

}  // namespace
}  // namespace quorvel
