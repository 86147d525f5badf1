// The RSA primitives: published PKCS#1 examples, the CRT form against the plain one and
// against OpenSSL for two to seven primes, the guards, and keys too long for the numbers.

#include <gtest/gtest.h>

#include "processor_paths.h"
#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

TEST(RsaPrimitive, PublishedPkcs1ExamplesInPlainAndCrtForm) {
    const Json vectors = readJson("rsa/pkcs1_v21_keys.json");
    int examples = 0;
    for (const Json& key : vectors.at("keys")) {
        if (!key.contains("privateOperation")) continue;
        SCOPED_TRACE(key.at("name").get<std::string>());
        const KeyForms forms(key);
        for (const Json& example : key.at("privateOperation")) {
            EXPECT_EQ(forms.privateResult(jsonNumber(example, "input")), jsonNumber(example, "output"));
            ++examples;
        }
    }
    EXPECT_EQ(examples, 2);
}

// Key sizes and prime counts for OpenSSL's key generator (3 primes from 1024 bits, 4 from 4096).
class RsaPrimitiveOpenssl : public ::testing::TestWithParam<std::pair<unsigned, unsigned>> {};

TEST_P(RsaPrimitiveOpenssl, CrtEqualsPlainAndOpensslRawRsa) {
    const auto [bits, primes] = GetParam();
    const Pkey key = generateKey(bits, primes);
    ASSERT_TRUE(key);
    const Number n = keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_N);
    const KeyForms forms(n, keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_E), keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_D),
                         opensslTriplets(key.get(), primes));
    EXPECT_EQ(forms.crt.keyBits(), bits);
    const std::uint32_t k = (bits + 7) / 8;
    // On each of the processor's paths: the multiply-add products, the products with MULX,
    // ADCX and ADOX, and the portable ones.
    testing::forEachProcessorPath([&] {
        std::mt19937_64 rng(bits * 10 + primes);
        for (int i = 0; i < 3; ++i) {
            const Number x = randomBelow(rng, n);
            const NOctetString input = x.toOctets(k, true);
            const Number y = forms.privateResult(x);
            EXPECT_EQ(y.toOctets(k, true), opensslRaw(key.get(), input, true));
            EXPECT_EQ(input, opensslRaw(key.get(), y.toOctets(k, true), false));
        }
    }, {testing::withoutIfma});
}

INSTANTIATE_TEST_SUITE_P(Shapes, RsaPrimitiveOpenssl,
                         ::testing::Values(std::make_pair(1031u, 2u), std::make_pair(2048u, 2u),
                                           std::make_pair(2048u, 3u), std::make_pair(4096u, 4u)),
                         shapeName);

// A key of `count` primes of `bits` bits each, every number made with OpenSSL's BIGNUM:
// d = e^-1 mod lcm(r_i - 1), d_i = d mod (r_i - 1), t_i = (r_0 ... r_(i-1))^-1 mod r_i.
struct ManyPrimeKey {
    Number n;
    Number d;
    std::vector<Triplet> triplets;
};

ManyPrimeKey makeManyPrimeKey(int count, int bits) {
    BN_CTX* ctx = BN_CTX_new();
    const Bn e(BN_new());
    BN_set_word(e.get(), 65537);
    Bn n(BN_new());
    Bn lambda(BN_new());
    BN_one(n.get());
    BN_one(lambda.get());
    std::vector<Bn> primes;
    Bn gcd(BN_new());
    Bn below(BN_new());
    while (static_cast<int>(primes.size()) < count) {
        Bn r(BN_new());
        BN_generate_prime_ex(r.get(), bits, 0, nullptr, nullptr, nullptr);
        BN_sub(below.get(), r.get(), BN_value_one());
        BN_gcd(gcd.get(), below.get(), e.get(), ctx);
        if (!BN_is_one(gcd.get())) continue;
        BN_mul(n.get(), n.get(), r.get(), ctx);
        BN_gcd(gcd.get(), lambda.get(), below.get(), ctx);
        BN_mul(lambda.get(), lambda.get(), below.get(), ctx);
        BN_div(lambda.get(), nullptr, lambda.get(), gcd.get(), ctx);
        primes.push_back(std::move(r));
    }
    ManyPrimeKey key;
    Bn d(BN_mod_inverse(nullptr, e.get(), lambda.get(), ctx));
    key.n = fromBn(n.get());
    key.d = fromBn(d.get());
    Bn product(BN_new());
    BN_one(product.get());
    Bn exponent(BN_new());
    for (const Bn& r : primes) {
        BN_sub(below.get(), r.get(), BN_value_one());
        BN_mod(exponent.get(), d.get(), below.get(), ctx);
        Bn coefficient(BN_mod_inverse(nullptr, product.get(), r.get(), ctx));
        key.triplets.push_back({fromBn(r.get()), fromBn(exponent.get()), key.triplets.empty() ? Number() : fromBn(coefficient.get())});
        BN_mul(product.get(), product.get(), r.get(), ctx);
    }
    BN_CTX_free(ctx);
    return key;
}

TEST(RsaPrimitive, CrtOverSevenPrimesEqualsOpensslExponentiation) {
    const ManyPrimeKey key = makeManyPrimeKey(7, 192);
    const KeyForms forms(key.n, Number(65537), key.d, key.triplets);
    BN_CTX* ctx = BN_CTX_new();
    const Bn n = toBn(key.n);
    const Bn d = toBn(key.d);
    std::mt19937_64 rng(7);
    for (int i = 0; i < 4; ++i) {
        const Number x = randomBelow(rng, key.n);
        const Bn bx = toBn(x);
        Bn expected(BN_new());
        BN_mod_exp(expected.get(), bx.get(), d.get(), n.get(), ctx);
        EXPECT_EQ(forms.privateResult(x), fromBn(expected.get()));
    }
    BN_CTX_free(ctx);
}

// A random odd number of exactly `bits` bits.
Number randomOddNumber(std::mt19937_64& rng, std::uint32_t bits) {
    NOctetString octets((bits + 7) / 8);
    for (std::uint8_t& octet : octets) octet = static_cast<std::uint8_t>(rng());
    octets[0] |= 0x80;
    Number x = unsignedNumber(octets);
    x >>= static_cast<std::int32_t>(octets.size() * 8 - bits);
    x |= Number(1);
    return x;
}

// Garner's recombination for coefficients in every form a key may hold, against OpenSSL's
// BIGNUM: m = x^dQ mod q, h = (x^dP mod p - m) qInv mod p (least non-negative, qInv as held,
// reduced or not, negative or zero), m + q h. The moduli need not be prime for the formula,
// nor the exponents long. The last shape has p just above 2^16384, where h's product before
// its reduction no longer fits the numbers, and q small enough that the recombination does.
TEST(RsaPrimitive, GarnerCoefficientInEveryFormEqualsOpenssl) {
    std::mt19937_64 rng(17);
    auto randomOdd = [&rng](std::uint32_t bits) { return randomOddNumber(rng, bits); };
    BN_CTX* ctx = BN_CTX_new();
    struct Shape {
        std::uint32_t qBits;
        std::uint32_t pBits;
    };
    for (const Shape shape : {Shape{1024, 1024}, Shape{1100, 1000}, Shape{999, 1001}, Shape{1000, 16390}}) {
        const Number q = randomOdd(shape.qBits);
        const Number p = randomOdd(shape.pBits);
        const Number dQ = randomOdd(100);  // short exponents: only the recombination is under test
        const Number dP = randomOdd(100);
        const Number reduced = randomBelow(rng, p);
        Number above(reduced);
        above += p;
        Number negative(reduced);
        negative -= p;
        Number pMinusOne(p);
        --pMinusOne;
        for (const Number& coefficient : {reduced, above, negative, Number(0), Number(p), pMinusOne}) {
            SCOPED_TRACE(::testing::Message() << shape.qBits << "/" << shape.pBits << " bits, coefficient of "
                                              << coefficient.bitLength() << " bits, sign " << coefficient.sign());
            PrivateKey key;
            // The numbers are no key: the private operation refuses their results, and the
            // recombination is compared alone.
            ASSERT_EQ(key.setCrtKey({{q, dQ, 0}, {p, dP, coefficient}}, Number()), NCipherDef::statusOk);
            Number qp(q);
            qp *= p;
            const Number x = randomBelow(rng, qp);
            Bn m1(BN_new()), m2(BN_new()), h(BN_new()), expected(BN_new());
            Number magnitude(coefficient);
            if (coefficient.sign() == NLongNum::signNegative) magnitude.negate();
            const Bn bq = toBn(q), bp = toBn(p), bx = toBn(x), bt = toBn(magnitude);
            BN_set_negative(bt.get(), coefficient.sign() == NLongNum::signNegative ? 1 : 0);
            BN_mod_exp(m1.get(), bx.get(), toBn(dQ).get(), bq.get(), ctx);
            BN_mod_exp(m2.get(), bx.get(), toBn(dP).get(), bp.get(), ctx);
            BN_sub(h.get(), m2.get(), m1.get());
            BN_mul(h.get(), h.get(), bt.get(), ctx);
            BN_nnmod(h.get(), h.get(), bp.get(), ctx);
            BN_mul(expected.get(), h.get(), bq.get(), ctx);
            BN_add(expected.get(), expected.get(), m1.get());
            Number out;
            ASSERT_TRUE(NRsaTestSeam::recombination(key, x, out));
            EXPECT_EQ(out, fromBn(expected.get()));
        }
    }
    BN_CTX_free(ctx);
}

// n = 143 = 11 * 13, e = 7, d = 43, and the three-prime 2431 = 11 * 13 * 17 with d = 103.
class RsaPrimitiveEdges : public ::testing::Test {
protected:
    RsaPrimitiveEdges() : two(Number(143), Number(7), Number(43), {{11, 3, 0}, {13, 7, 6}}),
                          three(Number(2431), Number(7), Number(103), {{11, 3, 0}, {13, 7, 6}, {17, 7, 5}}) {}
    KeyForms two;
    KeyForms three;
};

TEST_F(RsaPrimitiveEdges, ZeroAndInputsAtOrAboveTheModulus) {
    for (const KeyForms* forms : {&two, &three}) {
        const Number n = forms->pub.modulus();
        EXPECT_TRUE(forms->privateResult(Number(0)).isZero());
        const Number y = forms->privateResult(Number(100));
        Number above(n);
        above += Number(100);
        Number out;
        ASSERT_TRUE(forms->crt.privateOperation(above, out));
        EXPECT_EQ(out, y);
        ASSERT_TRUE(forms->plain.privateOperation(above, out));
        EXPECT_EQ(out, y);
        ASSERT_TRUE(forms->pub.publicOperation(n, out));
        EXPECT_TRUE(out.isZero());
    }
    EXPECT_EQ(two.privateResult(Number(2)), Number(63));  // 2^43 mod 143
}

TEST_F(RsaPrimitiveEdges, InPlaceOperation) {
    for (const KeyForms* forms : {&two, &three}) {
        for (const PrivateKey* key : {&forms->plain, &forms->crt}) {
            Number expected;
            ASSERT_TRUE(key->privateOperation(Number(2), expected));
            Number x(2);
            ASSERT_TRUE(key->privateOperation(x, x));
            EXPECT_EQ(x, expected);
            ASSERT_TRUE(forms->pub.publicOperation(x, x));
            EXPECT_EQ(x, Number(2));
        }
    }
}

TEST_F(RsaPrimitiveEdges, RefusalsLeaveTheOutputAlone) {
    const Number minusTwo = Number(2).negate();
    Number out(99);
    EXPECT_FALSE(two.pub.publicOperation(minusTwo, out));
    EXPECT_FALSE(two.plain.privateOperation(minusTwo, out));
    EXPECT_FALSE(two.crt.privateOperation(minusTwo, out));
    EXPECT_FALSE(PublicKey().publicOperation(Number(2), out));
    EXPECT_FALSE(PrivateKey().privateOperation(Number(2), out));

    PrivateKey noExponent;
    ASSERT_EQ(noExponent.setKey(Number(143), Number(0), Number(7)), NCipherDef::statusOk);
    EXPECT_FALSE(noExponent.privateOperation(Number(2), out));

    // The second triplet is tested only when it is reached; the output stays as it was.
    PrivateKey zeroPrime;
    ASSERT_EQ(zeroPrime.setCrtKey({{11, 3, 0}, {0, 7, 6}}, Number(7)), NCipherDef::statusOk);
    EXPECT_FALSE(zeroPrime.privateOperation(Number(2), out));
    PrivateKey negativeExponent;
    ASSERT_EQ(negativeExponent.setCrtKey({{11, 3, 0}, {13, Number(7).negate(), 6}}, Number(7)), NCipherDef::statusOk);
    EXPECT_FALSE(negativeExponent.privateOperation(Number(2), out));
    EXPECT_EQ(out, Number(99));

    // An input that lost bits when it was read is refused rather than used cut.
    const Number tooLong(NOctetString(4097, 0x01), true);
    ASSERT_NE(tooLong.status(), NLongNum::statusExact);
    EXPECT_FALSE(two.pub.publicOperation(tooLong, out));
    EXPECT_FALSE(two.crt.privateOperation(tooLong, out));
    EXPECT_EQ(out, Number(99));
}

// Keys longer than the class's limit can be set and imported, but a product of two residues
// no longer fits the numbers: the primitives refuse instead of answering a cut result.
TEST(RsaPrimitive, KeysTooLongForTheNumbersRefuseInexactResults) {
    std::mt19937_64 rng(20000);
    auto randomOdd = [&rng](std::uint32_t bits) { return randomOddNumber(rng, bits); };
    const Number n = randomOdd(20000);
    const Number x = randomBelow(rng, n);
    PublicKey pub;
    PrivateKey plain;
    ASSERT_EQ(pub.setKey(n, Number(65537)), NCipherDef::statusOk);
    ASSERT_EQ(plain.setKey(n, Number(65537), Number(65537)), NCipherDef::statusOk);
    EXPECT_EQ(plain.keyBits(), 20000u);
    Number out(99);
    EXPECT_FALSE(pub.publicOperation(x, out));
    EXPECT_FALSE(plain.privateOperation(x, out));
    EXPECT_EQ(out, Number(99));
    // Where every step stays exact the answer is given: 2^3 = 8.
    PublicKey small;
    ASSERT_EQ(small.setKey(n, Number(3)), NCipherDef::statusOk);
    ASSERT_TRUE(small.publicOperation(Number(2), out));
    EXPECT_EQ(out, Number(8));

    // Three primes of 12000 bits: each residue is exact, their recombination is not.
    PrivateKey crt;
    ASSERT_EQ(crt.setCrtKey({{randomOdd(12000), 65537, 0}, {randomOdd(12000), 65537, randomOdd(11000)},
                             {randomOdd(12000), 65537, randomOdd(11000)}},
                            Number(65537)),
              NCipherDef::statusOk);
    out = 99;
    EXPECT_FALSE(crt.privateOperation(x, out));
    EXPECT_EQ(out, Number(99));
}

}  // namespace
}  // namespace quorvel::testing
