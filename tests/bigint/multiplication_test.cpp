// Multiplication against GMP on both sides of the Karatsuba threshold, and its overflow rules.

#include <gtest/gtest.h>

#include <vector>

#include "bigint/long_int_digits.h"
#include "gmp_oracle.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::power;
using testing::toMpz;
using Int = NLongInt<32768>;
using Digits = NLongIntDigits<32768>;

TEST(Multiplication, AgreesWithGmp) {
    // Operands is built inside the body, so each kernel level draws the same seed-31 operands.
    testing::forEachRowKernel([&] {
        testing::Operands ops(31);
        // Lengths in 24-bit cells around the Karatsuba threshold (70), its recursion points and
        // the largest operands whose product fits.
        const std::uint32_t cells[] = {1, 2, 3, 35, 69, 70, 71, 139, 140, 141, 280, 341, 682};
        for (std::uint32_t ca : cells) {
            for (std::uint32_t cb : cells) {
                // below(24) is 0..23, so the length is 24·ca - 23 to 24·ca bits and the operand
                // fills exactly ca cells. For ca = 70 that is 1657 to 1680 bits.
                const mpz_class a = ops.signedValue(ca * 24 - ops.below(24));
                const mpz_class b = ops.signedValue(cb * 24 - ops.below(24));
                Int x = fromMpz<32768>(a);
                x *= fromMpz<32768>(b);
                // The largest pair, 682 by 682 cells, has at most 2·682·24 = 32736 bits, under the
                // 32768 capacity, so every product here must be exact.
                ASSERT_EQ(toMpz(x), a * b) << ca << " x " << cb << " cells";
                ASSERT_EQ(x.status(), NLongNum::statusExact);
                const NLongInt<65536> wide = fromMpz<32768>(a) * fromMpz<32768>(b);
                ASSERT_EQ(toMpz(wide), a * b);
            }
        }
    });
}

TEST(Multiplication, SquaresInPlaceAndLongTimesShort) {
    testing::forEachRowKernel([&] {
        testing::Operands ops(32);
        // 1680 bits is exactly 70 cells, so 1679 to 1681 straddle the threshold. x *= x reads and
        // writes the same value.
        for (std::uint32_t size : {1u, 24u, 1679u, 1680u, 1681u, 5000u, 16384u}) {
            const mpz_class a = ops.signedValue(size);
            Int x = fromMpz<32768>(a);
            x *= x;
            ASSERT_EQ(toMpz(x), a * a) << size;
        }
        // 69 cells times 2000 (schoolbook) and 1296 times 71 (Karatsuba, empty high half).
        for (auto [sa, sb] : {std::pair{69u * 23, 2000u * 23}, std::pair{1296u * 23, 71u * 23}}) {
            const mpz_class a = ops.signedValue(sa);
            const mpz_class b = ops.signedValue(sb);
            NLongInt<65536> x = fromMpz<65536>(a);
            x *= fromMpz<65536>(b);
            ASSERT_EQ(toMpz(x), a * b);
        }
        // big stays below 2^65536, so big² is below 2^131072 and must fit the wider type exactly.
        const mpz_class big = ops.magnitude(65536) - 1;
        const NLongInt<131072> product = fromMpz<65536>(big) * fromMpz<65536>(big);
        EXPECT_EQ(toMpz(product), big * big);
        EXPECT_EQ(product.status(), NLongNum::statusExact);
    });
}

TEST(Multiplication, SignsAndZero) {
    Int x(-3);
    x *= Int(-4);
    EXPECT_EQ(x, Int(12));
    x *= Int(-1);
    EXPECT_EQ(x, Int(-12));
    x *= Int(0);
    EXPECT_TRUE(x.isZero());
    EXPECT_EQ(x.status(), NLongNum::statusExact);
}

TEST(Multiplication, OverflowOnlyWhenBitsAreLost) {
    // Products that fit report exact whatever the operand lengths add up to.
    Int a = fromMpz<32768>(power(31176));  // 1300 cells
    a *= fromMpz<32768>(power(1584));      // 67 cells: 1300 + 67 > 1366
    // 32760 = 24·1365 is the first bit of cell 1365, the top one, so this product fits.
    EXPECT_EQ(toMpz(a), power(32760));
    EXPECT_EQ(a.status(), NLongNum::statusExact);
    Int b = fromMpz<32768>(power(31080));  // 1296 cells
    // Here the shorter factor has 71 cells, one above the threshold of 70, while a's 67-cell
    // factor stays below it.
    b *= fromMpz<32768>(power(1680));      // 71 cells
    EXPECT_EQ(toMpz(b), power(32760));
    EXPECT_EQ(b.status(), NLongNum::statusExact);

    Int c = fromMpz<32768>(power(16384) + 1);
    // (2^16384 + 1)² = 2^32768 + 2^16385 + 1. Only the 2^32768 term lies past the capacity.
    c *= c;
    EXPECT_EQ(toMpz(c), power(16385) + 1) << "2^32768 is cut from the top cell";
    EXPECT_EQ(c.status(), NLongNum::statusOverflow);
    Int d = fromMpz<32768>(power(20000) + 3);
    // (2^20000 + 3)(2^20000 + 5) = 2^40000 + 8·2^20000 + 15, and the 2^40000 term is lost.
    d *= fromMpz<32768>(power(20000) + 5);
    EXPECT_EQ(toMpz(d), (power(20000) * 8 + 15) % power(32768));
    EXPECT_EQ(d.status(), NLongNum::statusOverflow);
}

TEST(DigitRoutines, MultiplicationTargets) {
    using Cells = std::vector<std::uint64_t>;
    testing::Operands ops(33);
    // 70·24 = 1680 bits fill exactly 70 cells, so both routines get 70-cell operands and a
    // 140-cell product.
    const Int a = fromMpz<32768>(ops.magnitude(70 * 24));
    const Int b = fromMpz<32768>(ops.magnitude(70 * 24));
    const auto av = Int::accessor_type(&a);
    const auto bv = Int::accessor_type(&b);
    // Every cell of both targets starts as 7, so the checks below show which cells each routine
    // overwrote.
    Cells school(300, 7);
    Cells karatsuba(300, 7);
    bool overflow = false;
    const std::uint32_t ls = Digits::multiplySchoolbook(school.data(), 300, overflow, av.digits(), 70, bv.digits(), 70);
    const std::uint32_t lk =
        Digits::multiplyKaratsuba(karatsuba.data(), 300, overflow, av.digits(), 70, bv.digits(), 70);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(ls, 140u);
    EXPECT_EQ(lk, 140u);
    EXPECT_TRUE(std::equal(school.begin(), school.begin() + 140, karatsuba.begin()));
    EXPECT_EQ(school[200], 0u) << "the schoolbook path writes every cell of the target";
    EXPECT_EQ(karatsuba[200], 7u) << "the Karatsuba path writes only the product";

    Cells small(100, 7);
    // A 100-cell target cannot hold the 140-cell product, so the call returns the target length
    // and sets overflow.
    EXPECT_EQ(Digits::multiplyDigits(small.data(), 100, overflow, av.digits(), 70, bv.digits(), 70), 100u);
    EXPECT_TRUE(overflow);
    // Cleared so that the next check sees only the zero-length call. That call zero-fills the
    // target (cell 50 goes from 7 to 0) and returns length 0.
    overflow = false;
    EXPECT_EQ(Digits::multiplyDigits(small.data(), 100, overflow, av.digits(), 0, bv.digits(), 70), 0u);
    EXPECT_EQ(small[50], 0u);
    EXPECT_FALSE(overflow);
}

}  // namespace
}  // namespace quorvel
