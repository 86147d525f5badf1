// Modular exponentiation against GMP: both methods, odd and even moduli, and the errors. Tests
// over the processor's paths run odd moduli of two cells and more through the 52-bit
// multiply-add products where the processor has them, and through the products on 64-bit
// limbs without.

#include <gtest/gtest.h>

#include <vector>

#include "bigint/long_int_digits.h"
#include "gmp_oracle.h"
#include "processor_paths.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::toMpz;
using Int = NLongInt<32768>;
using Digits = NLongIntDigits<32768>;

Int powMod(const Int& b, const Int& e, const Int& m) {
    Int r;
    Int::powMod(r, b, e, m);
    return r;
}

mpz_class gmpPowMod(const mpz_class& b, const mpz_class& e, const mpz_class& m) {
    mpz_class r;
    mpz_powm(r.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
    return r;
}

template <std::uint32_t bits>
mpz_class powModAt(const mpz_class& b, const mpz_class& e, const mpz_class& m) {
    NLongInt<bits> r;
    NLongInt<bits>::powMod(r, fromMpz<bits>(b), fromMpz<bits>(e), fromMpz<bits>(m));
    return toMpz(r);
}


// Odd moduli of `bits` bits (random, 2^bits - 1 whose limbs are all ones where bits is a
// multiple of 52 or 64, 2^bits + 1, and 2^bits plus a short odd value, whose top limb is almost
// empty) with bases 0, 1, m - 1, m, below m and longer than m, against GMP, for exponents
// 1, 2, all ones and random, of up to exponentBits bits.
template <std::uint32_t capacity>
void checkModuliOfEveryShape(testing::Operands& ops, std::uint32_t bits, std::uint32_t exponentBits) {
    const mpz_class top = testing::power(bits);
    const mpz_class moduli[] = {ops.magnitude(bits) | 1, top - 1, top + 1, top + (ops.magnitude(1 + bits / 3) | 1)};
    for (const mpz_class& m : moduli) {
        if (m < 3) continue;
        const mpz_class bases[] = {0, 1, m - 1, m, ops.magnitude(bits - 1), ops.magnitude(bits + 77)};
        const mpz_class exponents[] = {1, 2, testing::power(exponentBits) - 1, ops.magnitude(exponentBits)};
        for (const mpz_class& b : bases) {
            for (const mpz_class& e : exponents) {
                ASSERT_EQ(powModAt<capacity>(b, e, m), gmpPowMod(b, e, m))
                    << "modulus " << m.get_str(16) << " base " << b.get_str(16) << " exponent " << e.get_str(16);
            }
        }
    }
}

TEST(PowMod, Examples) {
    EXPECT_EQ(powMod(4, 13, 497), Int(445));
    EXPECT_EQ(powMod(2, 10, 1000), Int(24));
    EXPECT_EQ(powMod(3, 1, 7), Int(3));
    EXPECT_EQ(powMod(10, 2, 7), Int(2));
    EXPECT_EQ(powMod(5, 0, 7), Int(1));
    EXPECT_EQ(powMod(-5, 0, 7), Int(1));
    EXPECT_TRUE(powMod(5, 0, 1).isZero());
    EXPECT_TRUE(powMod(5, 3, 1).isZero());
    EXPECT_TRUE(powMod(0, 5, 7).isZero());
    EXPECT_TRUE(powMod(0, -5, 7).isZero());
    EXPECT_TRUE(powMod(14, 3, 7).isZero());
}

TEST(PowMod, Errors) {
    for (auto [b, e, m] : {std::tuple{-3, 5, 7}, std::tuple{3, -5, 7}, std::tuple{3, 5, 0}, std::tuple{3, 5, -7}}) {
        Int r(99);
        try {
            Int::powMod(r, b, e, m);
            FAIL() << b << " " << e << " " << m;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Invalid value");
        }
        EXPECT_EQ(r, Int(99));
    }
}

TEST(PowMod, AgreesWithGmp) {
    testing::forEachProcessorPath([] {
        testing::forEachRowKernel([&] {
            testing::Operands ops(61);
            // Exponents on both sides of the window threshold (10 cells = 240 bits), moduli odd and
            // even, bases below and above the modulus.
            for (std::uint32_t mbits : {2u, 17u, 24u, 25u, 100u, 1024u, 2048u}) {
                for (std::uint32_t ebits : {1u, 2u, 17u, 216u, 217u, 240u, 241u, 511u, 512u, 2048u}) {
                    for (bool odd : {true, false}) {
                        mpz_class m = ops.magnitude(mbits);
                        if (odd) m |= 1; else m &= ~mpz_class(1);
                        if (m < 2) m = 2;
                        const mpz_class e = ops.magnitude(ebits);
                        const mpz_class b = ops.magnitude(1 + ops.below(mbits + 30));
                        ASSERT_EQ(powModAt<32768>(b, e, m), gmpPowMod(b, e, m))
                            << mbits << " " << ebits << " odd " << odd;
                    }
                }
            }
        });
    }, {testing::withoutIfma});
}

TEST(PowMod, ModuliOfEveryShapeAroundLimbAndRegisterSizes) {
    // Sizes on both sides of multiples of 52 bits (a multiply-add limb), 64 bits (a machine
    // word limb) and 416 bits (eight 52-bit limbs, one register), of the limb counts
    // L = ceil((bits + 2) / 52) that fill the registers' L + 1 limbs exactly, of the largest
    // 64-bit limb count with its own kernel (64 limbs, 4096 bits), and up to the largest modulus
    // the Montgomery path takes at this capacity.
    testing::forEachProcessorPath([] {
        testing::Operands ops(67);
        for (std::uint32_t bits :
             {2u,    3u,    23u,   24u,   25u,   48u,   50u,   51u,   52u,   53u,   63u,   64u,   65u,   103u,
              104u,  105u,  127u,  128u,  129u,  191u,  192u,  193u,  362u,  414u,  415u,  416u,  417u,  778u,
              1023u, 1024u, 1025u, 1038u, 1039u, 1040u, 2047u, 2048u, 2049u, 3326u, 4095u, 4096u, 4097u, 4106u,
              4107u, 8192u, 8318u, 8319u, 8682u, 16383u}) {
            SCOPED_TRACE(bits);
            checkModuliOfEveryShape<32768>(ops, bits, bits <= 1100 ? bits : bits <= 2100 ? 300 : bits <= 5000 ? 24 : 8);
        }
    }, {testing::withoutIfma});
}

TEST(PowMod, Limb64ProductsAtEveryLimbCount) {
    // The products on 64-bit limbs (with MULX, ADCX and ADOX where the processor has them, else
    // portable) for every limb count up to 70 and at 127 to 129 and 255 to 257 limbs, each at
    // one bit below, at and above the limb boundary; then the longest moduli the Montgomery
    // path takes at two capacities (256 and 512 limbs). Short exponents: the products, not the
    // exponentiation, are under test.
    testing::forEachProcessorPath([] {
        testing::Operands ops(70);
        std::vector<std::uint32_t> limbCounts;
        for (std::uint32_t limbs = 1; limbs <= 70; ++limbs) limbCounts.push_back(limbs);
        for (std::uint32_t limbs : {127u, 128u, 129u, 255u}) limbCounts.push_back(limbs);
        for (const std::uint32_t limbs : limbCounts) {
            for (const std::uint32_t bits : {64 * limbs - 1, 64 * limbs, 64 * limbs + 1}) {
                SCOPED_TRACE(bits);
                checkModuliOfEveryShape<32768>(ops, bits, bits < 1000 ? 70 : 5);
            }
        }
        for (const std::uint32_t bits : {16383u, 16384u}) {
            SCOPED_TRACE(bits);
            checkModuliOfEveryShape<32768>(ops, bits, 3);
        }
        for (const std::uint32_t bits : {32767u, 32768u}) {
            SCOPED_TRACE(bits);
            const mpz_class top = testing::power(bits);
            for (const mpz_class& m : {mpz_class(ops.magnitude(bits) | 1), mpz_class(top - 1)}) {
                for (const mpz_class& b : {mpz_class(m - 1), mpz_class(ops.magnitude(bits - 1))}) {
                    ASSERT_EQ(powModAt<65536>(b, 3, m), gmpPowMod(b, 3, m));
                }
            }
        }
    }, {testing::withoutIfma});
}

TEST(PowMod, OtherDigitWidthsAndHugeExponents) {
    // Capacities with 27-bit and 23-bit digits, and exponents far longer than the modulus.
    testing::forEachProcessorPath([] {
        testing::Operands ops(68);
        for (std::uint32_t bits : {30u, 52u, 53u, 100u, 126u}) checkModuliOfEveryShape<256>(ops, bits, bits);
        for (std::uint32_t bits : {46u, 47u, 1000u, 3000u}) checkModuliOfEveryShape<65536>(ops, bits, 200);
        for (std::uint32_t bits : {40u, 60u, 300u}) checkModuliOfEveryShape<32768>(ops, bits, 5000);
    }, {testing::withoutIfma});
}

TEST(PowMod, ModuliAtTheEndOfTheMultiplyAddReach) {
    // The multiply-add products keep limb sums below 2^64 for up to 512 limbs: a modulus of
    // 26000 bits (501 limbs) is the longest they take, one of 27000 bits goes to the products on
    // 23-bit digits.
    testing::forEachProcessorPath([] {
        testing::Operands ops(69);
        for (std::uint32_t bits : {26000u, 27000u}) {
            const mpz_class m = ops.magnitude(bits) | 1;
            const mpz_class b = ops.magnitude(bits + 10);
            for (const mpz_class& e : {mpz_class(3), mpz_class(testing::power(40) - 1)}) {
                ASSERT_EQ(powModAt<65536>(b, e, m), gmpPowMod(b, e, m)) << bits;
            }
        }
    }, {testing::withoutIfma});
}

TEST(PowMod, LongModuliAndZeroRuns) {
    testing::Operands ops(62);
    for (std::uint32_t mbits : {4096u, 8192u, 16384u}) {
        const mpz_class m = ops.magnitude(mbits) | 1;
        const mpz_class b = ops.magnitude(mbits - 1);
        const mpz_class e = ops.magnitude(600);
        ASSERT_EQ(toMpz(powMod(fromMpz<32768>(b), fromMpz<32768>(e), fromMpz<32768>(m))), gmpPowMod(b, e, m));
    }
    const mpz_class m = ops.magnitude(1500) | 1;
    const mpz_class b = ops.magnitude(1400);
    const mpz_class exponents[] = {(mpz_class(1) << 300) + 1, (mpz_class(1) << 2000) + (mpz_class(1) << 1000) + 1,
                                   (mpz_class(1) << 1024) - 1, mpz_class(65537)};
    for (const mpz_class& e : exponents) {
        ASSERT_EQ(toMpz(powMod(fromMpz<32768>(b), fromMpz<32768>(e), fromMpz<32768>(m))), gmpPowMod(b, e, m));
        ASSERT_EQ(toMpz(powMod(fromMpz<32768>(b), fromMpz<32768>(e), fromMpz<32768>(m << 1))), gmpPowMod(b, e, m << 1));
    }
}

TEST(PowMod, MethodsAgree) {
    testing::Operands ops(63);
    const Int m = fromMpz<32768>(ops.magnitude(700) | 1);
    const Int b = fromMpz<32768>(ops.magnitude(690));
    for (std::uint32_t ebits : {216u, 217u, 1024u}) {
        const Int e = fromMpz<32768>(ops.magnitude(ebits));
        std::vector<std::uint64_t> w(40, 7), s(40, 7);
        bool overflow = false;
        const auto bv = Int::accessor_type(&b);
        const auto ev = Int::accessor_type(&e);
        const auto mv = Int::accessor_type(&m);
        const std::uint32_t lw = Digits::powModWindow(w.data(), 40, overflow, bv.digits(), bv.length(), ev.digits(),
                                                   ev.length(), mv.digits(), mv.length());
        const std::uint32_t ls = Digits::powModBinary(s.data(), 40, overflow, bv.digits(), bv.length(), ev.digits(),
                                                   ev.length(), mv.digits(), mv.length());
        EXPECT_EQ(w, s);
        EXPECT_EQ(lw, ls);
        EXPECT_FALSE(overflow);
        EXPECT_EQ(w[39], 0u);
    }
}

TEST(PowMod, ResultMayBeAnyArgument) {
    testing::Operands ops(64);
    const mpz_class m = ops.magnitude(1000) | 1;
    const mpz_class b = ops.magnitude(999);
    const mpz_class e = ops.magnitude(300);
    Int x = fromMpz<32768>(b);
    Int::powMod(x, x, fromMpz<32768>(e), fromMpz<32768>(m));
    EXPECT_EQ(toMpz(x), gmpPowMod(b, e, m));
    Int y = fromMpz<32768>(e);
    Int::powMod(y, fromMpz<32768>(b), y, fromMpz<32768>(m));
    EXPECT_EQ(toMpz(y), gmpPowMod(b, e, m));
    Int z = fromMpz<32768>(m);
    Int::powMod(z, fromMpz<32768>(b), fromMpz<32768>(e), z);
    EXPECT_EQ(toMpz(z), gmpPowMod(b, e, m));
}

TEST(PowMod, StepwiseAsksAfterEveryBitAndStops) {
    testing::forEachProcessorPath([] {
        testing::Operands ops(66);
        for (std::uint32_t mbits : {64u, 1024u, 2048u}) {
            for (bool odd : {true, false}) {
                mpz_class m = ops.magnitude(mbits);
                m = odd ? mpz_class(m | 1) : mpz_class(m & ~mpz_class(1));
                const mpz_class b = ops.magnitude(mbits + 5);
                const mpz_class e = ops.magnitude(300);
                Int r;
                int asked = 0;
                ASSERT_TRUE(Int::powModStepwise(r, fromMpz<32768>(b), fromMpz<32768>(e), fromMpz<32768>(m), [&] {
                    ++asked;
                    return true;
                }));
                EXPECT_EQ(toMpz(r), gmpPowMod(b, e, m));
                EXPECT_EQ(asked, 300);
                Int stopped(77);
                asked = 0;
                EXPECT_FALSE(Int::powModStepwise(stopped, fromMpz<32768>(b), fromMpz<32768>(e), fromMpz<32768>(m),
                                                 [&] { return ++asked < 10; }));
                EXPECT_EQ(asked, 10);
                EXPECT_EQ(stopped, Int(77)) << "a stopped power writes nothing";
            }
        }
    }, {testing::withoutIfma});
    Int zero;
    EXPECT_TRUE(Int::powModStepwise(zero, Int(0), Int(5), Int(7), [] { return true; }));
    EXPECT_TRUE(zero.isZero());
    EXPECT_THROW(Int::powModStepwise(zero, Int(-2), Int(5), Int(7), [] { return true; }), std::invalid_argument);
    EXPECT_THROW(Int::powModStepwise(zero, Int(2), Int(0), Int(7), [] { return true; }), std::invalid_argument);
}

TEST(PowMod, ModulusBeyondHalfTheCapacityReportsOverflow) {
    // Residues of a 17000-bit modulus multiply to more than the capacity holds.
    testing::Operands ops(65);
    const mpz_class m = ops.magnitude(17000) | 1;
    const mpz_class b = ops.magnitude(16990);
    Int r;
    Int::powMod(r, fromMpz<32768>(b), Int(3), fromMpz<32768>(m));
    EXPECT_EQ(r.status(), NLongNum::statusOverflow);
    Int small;
    Int::powMod(small, Int(2), Int(3), fromMpz<32768>(m));
    EXPECT_EQ(small, Int(8));
    EXPECT_EQ(small.status(), NLongNum::statusExact);
}

}  // namespace
}  // namespace quorvel
