// Shifts, bitwise operations and bit tests.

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

TEST(Shifts, AgreeWithGmp) {
    testing::Operands ops(41);
    // Lengths around one 24-bit cell and the capacity, and counts reaching past the capacity
    // (40000).
    for (std::uint32_t size : {1u, 23u, 24u, 25u, 1000u, 16384u, 32768u}) {
        for (std::int32_t n : {0, 1, 7, 23, 24, 25, 48, 100, 1000, 16383, 32767, 32768, 40000}) {
            const mpz_class a = ops.magnitude(size);
            Int left = fromMpz<32768>(a);
            left <<= n;
            const mpz_class shifted = a << n;
            const bool fits = mpz_sizeinbase(shifted.get_mpz_t(), 2) <= 32768;
            // A left shift keeps the low 32768 bits; overflow is reported only when set bits are
            // lost.
            ASSERT_EQ(toMpz(left), shifted % power(32768)) << size << " << " << n;
            ASSERT_EQ(left.status(), fits ? NLongNum::statusExact : NLongNum::statusOverflow);
            Int right = fromMpz<32768>(a);
            right >>= n;
            ASSERT_EQ(toMpz(right), a >> n) << size << " >> " << n;
            ASSERT_EQ(right.status(), NLongNum::statusExact);
            // A negative count reverses the direction: a >> -n equals a << n.
            ASSERT_EQ(fromMpz<32768>(a) >> -n, left) << "a negative count shifts the other way";
        }
    }
}

TEST(Shifts, Examples) {
    Int one(1);
    one <<= 24;
    // 1 << 24 is the first value that needs a second 24-bit cell.
    EXPECT_EQ(Int::accessor_type(&one).length(), 2u);
    Int top(1);
    top <<= 32767;
    EXPECT_EQ(toMpz(top), power(32767));
    EXPECT_EQ(top.status(), NLongNum::statusExact);
    top >>= 32767;
    EXPECT_EQ(top, Int(1));
    Int gone(5);
    // 5 has 3 bits; shifted by 32784 every set bit lies past the capacity, so nothing is left.
    gone <<= 32784;
    EXPECT_TRUE(gone.isZero());
    EXPECT_EQ(gone.status(), NLongNum::statusOverflow);
    Int zero;
    // Zero loses no set bits however far it moves, so the status stays exact.
    zero <<= 100000;
    EXPECT_TRUE(zero.isZero());
    EXPECT_EQ(zero.status(), NLongNum::statusExact);
    Int five(5);
    five >>= 3;
    EXPECT_EQ(five.sign(), NLongNum::signZero);
    EXPECT_EQ(Int(40) >> -3, Int(320));
    EXPECT_EQ(Int(40) << -3, Int(5));
    // The most negative count, whose negation does not fit in 32 bits, still shifts everything
    // out.
    EXPECT_TRUE((Int(40) << INT32_MIN).isZero());

    // (2^255 + 1) << 1 is 2^256 + 2, whose low 256 bits are 2.
    NLongInt<256> counter = fromMpz<256>(power(255) + 1);
    const NLongInt<256> copy = counter << 1;
    EXPECT_EQ(copy, NLongInt<256>(2));
    EXPECT_EQ(copy.status(), NLongNum::statusExact) << "a shifted copy does not carry the status";
    counter <<= 1;
    EXPECT_EQ(counter, NLongInt<256>(2));
    EXPECT_EQ(counter.status(), NLongNum::statusOverflow);
}

TEST(Shifts, NegativeValuesShiftTheMagnitude) {
    // Shifts act on the magnitude and keep the sign, so -5 >> 1 is -2, not GMP's floored -3.
    EXPECT_EQ(Int(-5) << 2, Int(-20));
    EXPECT_EQ(Int(-20) >> 2, Int(-5));
    EXPECT_EQ(Int(-5) >> 1, Int(-2));
    EXPECT_TRUE((Int(-5) >> 3).isZero());
}

TEST(DigitRoutines, ShiftExamples) {
    using Cells = std::vector<std::uint64_t>;
    Cells c = {1, 2, 3};
    bool overflow = false;
    // Shifting in place by one cell: {1,2,3} becomes {0,1,2}, and the lost 3 sets overflow.
    EXPECT_EQ(Digits::shiftLeftDigits(c.data(), 3, overflow, c.data(), 3, 24), 3u);
    EXPECT_EQ(c, (Cells{0, 1, 2}));
    EXPECT_TRUE(overflow);

    Cells d = {1, 1};
    overflow = false;
    // 2^24 + 1 shifted right by one is 2^23 in cell 0; the dropped low bit is no overflow.
    EXPECT_EQ(Digits::shiftRightDigits(d.data(), 2, overflow, d.data(), 2, 1), 1u);
    EXPECT_EQ(d, (Cells{1u << 23, 0}));
    EXPECT_FALSE(overflow);

    const Cells source = {5, 6};
    Cells target(4, 9);
    // 25 is one cell and one bit: 5 and 6 double into cells 1 and 2, and cell 3, which held 9, is
    // zeroed.
    EXPECT_EQ(Digits::shiftLeftDigits(target.data(), 4, overflow, source.data(), 2, 25), 3u);
    EXPECT_EQ(target, (Cells{0, 10, 12, 0}));
    // An empty source clears the whole target and returns length 0.
    EXPECT_EQ(Digits::shiftLeftDigits(target.data(), 4, overflow, source.data(), 0, 25), 0u);
    EXPECT_EQ(target, (Cells{0, 0, 0, 0}));
}

TEST(Bitwise, Examples) {
    struct Case {
        int a, b;
        bool isOr;
        int result;
    };
    // The results follow two's complement: -6 & -3 is ...11010 & ...11101 = ...11000, which is -8.
    const Case cases[] = {
        {6, 3, true, 7},  {6, 3, false, 2},   {6, 1, false, 0},  {-2, 3, false, 2},
        {-2, 1, true, -1}, {-1, 0, true, -1}, {-6, -3, false, -8}, {-6, -3, true, -1},
    };
    for (const Case& c : cases) {
        Int x(c.a);
        if (c.isOr) {
            x |= Int(c.b);
        } else {
            x &= Int(c.b);
        }
        EXPECT_EQ(x, Int(c.result)) << c.a << (c.isOr ? " | " : " & ") << c.b;
        EXPECT_EQ(x.isZero(), c.result == 0);
        EXPECT_EQ(x.status(), NLongNum::statusExact);
    }
    Int same(6);
    same &= same;
    same |= same;
    EXPECT_EQ(same, Int(6));
}

TEST(Bitwise, NonNegativeOperandsNeverTurnNegative) {
    // Setting bit 0 beside the top bit 32767 stays within capacity and positive.
    Int x = fromMpz<32768>(power(32767));
    x |= Int(1);
    EXPECT_EQ(toMpz(x), power(32767) + 1);
    EXPECT_EQ(x.status(), NLongNum::statusExact);

    testing::Operands ops(42);
    for (int round = 0; round < 20; ++round) {
        const mpz_class a = ops.magnitude(1 + ops.below(32768));
        const mpz_class b = ops.magnitude(1 + ops.below(32768));
        Int o = fromMpz<32768>(a);
        o |= fromMpz<32768>(b);
        ASSERT_EQ(toMpz(o), a | b);
        Int n = fromMpz<32768>(a);
        n &= fromMpz<32768>(b);
        ASSERT_EQ(toMpz(n), a & b);
    }
    // v & -2 clears bit 0, the only negative operand key generation passes.
    const mpz_class v = ops.magnitude(16000) | 1;
    Int cleared = fromMpz<32768>(v);
    cleared &= Int(-2);
    EXPECT_EQ(toMpz(cleared), v - 1);
    Int narrow = fromMpz<32768>(v);
    // Of the wider mask, 2^40000 lies above v's bits, so only 7 is left to meet v.
    narrow &= fromMpz<65536>(power(40000) + 7);
    EXPECT_EQ(toMpz(narrow), v & 7);
    EXPECT_EQ(toMpz(fromMpz<65536>(v << 20000) | fromMpz<32768>(v)), (v << 20000) | v);
    EXPECT_EQ(toMpz(fromMpz<32768>(v) & fromMpz<32768>(v >> 3)), v & (v >> 3));
}

TEST(BitTests, MagnitudeBitsAndRange) {
    const Int x(-5);
    // testBit reads the magnitude: -5 has bits 0 and 2 set like 5; 32767 is the last valid index
    // and 32768 throws.
    EXPECT_TRUE(x.testBit(0));
    EXPECT_FALSE(x.testBit(1));
    EXPECT_TRUE(x.testBit(2));
    EXPECT_FALSE(x.testBit(32767));
    EXPECT_THROW(x.testBit(32768), std::invalid_argument);
    const std::uint64_t cells[2] = {1, 3};
    // With 24-bit cells, bits 24 and 25 are bits 0 and 1 of cell 1, which holds 3; bit 48 is past
    // both cells.
    EXPECT_TRUE(Digits::testDigitBit(24, cells, 2, 24));
    EXPECT_TRUE(Digits::testDigitBit(25, cells, 2, 24));
    EXPECT_FALSE(Digits::testDigitBit(48, cells, 2, 24));
}

}  // namespace
}  // namespace quorvel
