// Extended Euclid, gcd, lcm and the modular inverse.

#include <gtest/gtest.h>

#include "gmp_oracle.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::toMpz;
using Int = NLongInt<32768>;

TEST(ExtendedEuclid, Examples) {
    struct Case {
        int a, b, g, x, y;
    };
    // Each case satisfies a·x + b·y = g, e.g. 240·(-9) + 46·47 = -2160 + 2162 = 2. When one
    // operand divides the other, the divisor gets coefficient 1 and the other 0. Equal operands
    // give (0, 1).
    const Case cases[] = {{240, 46, 2, -9, 47}, {46, 240, 2, 47, -9}, {7, 7, 7, 0, 1}, {12, 4, 4, 0, 1},
                          {4, 12, 4, 1, 0},      {5, 1, 1, 0, 1},      {1, 5, 1, 1, 0}};
    for (const Case& c : cases) {
        const auto r = extendedEuclid(Int(c.a), Int(c.b));
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], Int(c.g)) << c.a << "," << c.b;
        EXPECT_EQ(r[1], Int(c.x)) << c.a << "," << c.b;
        EXPECT_EQ(r[2], Int(c.y)) << c.a << "," << c.b;
    }
    // A zero or negative operand is rejected with invalid_argument.
    EXPECT_THROW(extendedEuclid(Int(0), Int(5)), std::invalid_argument);
    EXPECT_THROW(extendedEuclid(Int(5), Int(-5)), std::invalid_argument);
}

TEST(ExtendedEuclid, BezoutIdentityAgainstGmp) {
    testing::Operands ops(71);
    for (std::uint32_t size : {30u, 1000u, 4096u}) {
        // gcd(a, b) is a multiple of common, so it exceeds 1 whenever common has more than one
        // bit.
        const mpz_class common = ops.magnitude(1 + ops.below(64));
        const mpz_class a = ops.magnitude(size) * common;
        const mpz_class b = ops.magnitude(size - 7) * common;
        const auto r = extendedEuclid(fromMpz<32768>(a), fromMpz<32768>(b));
        const mpz_class g = toMpz(r[0]);
        EXPECT_EQ(g, gcd(a, b));
        EXPECT_EQ(a * toMpz(r[1]) + b * toMpz(r[2]), g);
        // The bounds |x| ≤ b/g and |y| ≤ a/g single out the small Bézout pair, not just any
        // solution of the identity.
        EXPECT_LE(abs(toMpz(r[1])), b / g);
        EXPECT_LE(abs(toMpz(r[2])), a / g);
        // Repeated in the 65536-bit type with a shifted up 20000 bits, so the operands differ in
        // length by thousands of bits.
        const auto w = extendedEuclid(fromMpz<65536>(a << 20000), fromMpz<65536>(b));
        EXPECT_EQ((a << 20000) * toMpz(w[1]) + b * toMpz(w[2]), toMpz(w[0]));
    }
}

TEST(Gcd, ExamplesAndGmp) {
    EXPECT_EQ(gcd(Int(12), Int(18)), Int(6));
    EXPECT_EQ(gcd(Int(1), Int(99)), Int(1));
    EXPECT_EQ(gcd(Int(99), Int(1)), Int(1));
    EXPECT_THROW(gcd(Int(0), Int(5)), std::invalid_argument);
    EXPECT_THROW(gcd(Int(-4), Int(6)), std::invalid_argument);
    testing::Operands ops(72);
    for (std::uint32_t size : {50u, 2048u, 16384u}) {
        // c divides both a and b, so the expected gcd is at least c.
        const mpz_class c = ops.magnitude(200);
        const mpz_class a = ops.magnitude(size) * c;
        const mpz_class b = ops.magnitude(size) * c;
        EXPECT_EQ(toMpz(gcd(fromMpz<32768>(a), fromMpz<32768>(b))), gcd(a, b));
        EXPECT_EQ(toMpz(gcd(fromMpz<65536>(a), fromMpz<65536>(b))), gcd(a, b));
    }
}

TEST(Lcm, ExamplesAndGmp) {
    using W = NLongInt<65536>;
    EXPECT_EQ(lcm(W(4), W(6)), W(12));
    EXPECT_EQ(lcm(W(5), W(5)), W(5));
    EXPECT_THROW(lcm(W(0), W(3)), std::invalid_argument);
    testing::Operands ops(73);
    const mpz_class a = ops.magnitude(8192) - 1;
    const mpz_class b = ops.magnitude(8192) - 1;
    EXPECT_EQ(toMpz(lcm(fromMpz<65536>(a), fromMpz<65536>(b))), lcm(a, b));
}

TEST(ModInverse, ExamplesAndGmp) {
    EXPECT_EQ(modInverse(Int(3), Int(7)), Int(5));
    // 10 reduces to 3 mod 7, and 3·5 = 15 ≡ 1, so both calls give 5. 0 stands for no inverse, as
    // for 4 mod 6, which share the factor 2, and for modulus 1.
    EXPECT_EQ(modInverse(Int(10), Int(7)), Int(5));
    EXPECT_EQ(modInverse(Int(4), Int(6)), Int(0));
    EXPECT_EQ(modInverse(Int(0), Int(5)), Int(0));
    EXPECT_EQ(modInverse(Int(1), Int(1)), Int(0));
    EXPECT_THROW(modInverse(Int(-1), Int(5)), std::invalid_argument);
    EXPECT_THROW(modInverse(Int(3), Int(0)), std::invalid_argument);
    testing::Operands ops(74);
    for (std::uint32_t size : {64u, 2048u, 16384u}) {
        const mpz_class m = ops.magnitude(size);
        const mpz_class x = ops.magnitude(size - 3) | 1;
        mpz_class expected;
        // mpz_invert returns 0 when no inverse exists, and that case is mapped to 0, the value
        // modInverse gives.
        if (mpz_invert(expected.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t()) == 0) expected = 0;
        EXPECT_EQ(toMpz(modInverse(fromMpz<32768>(x), fromMpz<32768>(m))), expected) << size;
        // The modulus may have a wider capacity than x, and the result must not depend on it.
        EXPECT_EQ(toMpz(modInverse(fromMpz<32768>(x), fromMpz<65536>(m))), expected) << size;
    }
    const mpz_class m = ops.magnitude(4096);
    EXPECT_EQ(modInverse(Int(65537), fromMpz<65536>(m)), modInverse(Int(65537), fromMpz<32768>(m)));
}

}  // namespace
}  // namespace quorvel
