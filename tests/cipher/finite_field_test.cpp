// The field elements of GF(2^m): the examples of FIPS 197 section 4, the field laws over all of
// GF(2^8), polynomial division, and every refusal.

#include <gtest/gtest.h>

#include <random>

#include "cipher/finite_field.h"
#include "cipher/rijndael_alg.h"

namespace quorvel {
namespace {

using Element = NFiniteField_F2m<std::uint32_t>;
// The value of e(0x11B) reducing to 0 below shows this is 0x11B, that is x^8 + x^4 + x^3 + x + 1.
constexpr std::uint32_t aes = NBlockCipherAlg_Rijndael<4, 4, 10>::reductionPolynomial;

// Builds an element under the AES polynomial unless another polynomial is given, so each case
// reads as plain numbers.
Element e(std::uint32_t value, std::uint32_t polynomial = aes) { return Element(value, polynomial); }

// Passes only if f throws std::invalid_argument with exactly the message what. A return records a
// failure, and an exception of any other type is not caught here, so it fails the test by itself.
template <class F>
void expectThrows(F&& f, const char* what) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << what;
    } catch (const std::invalid_argument& ex) {
        EXPECT_STREQ(ex.what(), what);
    }
}

TEST(FiniteField, ConstructionReducesIntoTheField) {
    const Element x = e(0x57);
    EXPECT_EQ(x.value(), 0x57u);
    EXPECT_EQ(x.polynomial(), aes);
    EXPECT_EQ(x.degree(), 8u);
    EXPECT_EQ(x.characteristic(), 2);
    EXPECT_TRUE(x.isInitialized());
    // The constructor reduces its value: 0x100 is x^8, which modulo the polynomial becomes x^4 +
    // x^3 + x + 1 = 0x1B, and the polynomial itself reduces to 0.
    EXPECT_EQ(e(0x100).value(), 0x1Bu);
    EXPECT_EQ(e(0x11B).value(), 0u);
    // Polynomials 0 and 1 give no field of positive degree, so the constructor refuses both.
    for (std::uint32_t bad : {0u, 1u}) {
        expectThrows([bad] { Element(5, bad); }, "Invalid polynomial");
    }
}

TEST(FiniteField, ExamplesOfFips197) {
    struct Case {
        std::uint32_t a, b, product;
    };
    const Case cases[] = {
        {0x57, 0x83, 0xC1},                                           // section 4.2
        {0x57, 0x13, 0xFE},                                           // section 4.2.1
        {0x57, 0x02, 0xAE}, {0x57, 0x04, 0x47}, {0x57, 0x08, 0x8E},  // xtime, section 4.2.1
        {0x57, 0x10, 0x07}, {0x02, 0x80, 0x1B}, {0x01, 0xFF, 0xFF}, {0x00, 0xC3, 0x00},
    };
    for (const Case& c : cases) {
        // Each product is checked through the binary operator and through *=, which must agree.
        EXPECT_EQ((e(c.a) * e(c.b)).value(), c.product) << std::hex << c.a << " * " << c.b;
        Element x = e(c.a);
        x *= e(c.b);
        EXPECT_EQ(x.value(), c.product);
    }
    EXPECT_EQ((e(0x57) + e(0x83)).value(), 0xD4u);  // section 4.1
    Element x = e(0x57);
    // Addition is XOR of the bit patterns, so an element added to itself, even through an aliased
    // operand, gives 0.
    x += x;
    EXPECT_EQ(x.value(), 0u);
}

TEST(FiniteField, Gf256IsAField) {
    // Every non-zero element has order dividing 255, which holds only if 0x11B is irreducible
    // and the product is right; with commutativity and distributivity over random triples.
    for (std::uint32_t a = 1; a < 256; ++a) {
        Element power = e(1);
        // power ends as a^255. The non-zero elements of GF(2^8) form a group of 255 elements, so
        // the result must be 1 for every a.
        for (int i = 0; i < 255; ++i) power *= e(a);
        ASSERT_EQ(power.value(), 1u) << a;
    }
    // A fixed seed keeps the random triples the same on every run, so a failure can be replayed.
    std::mt19937_64 rng(0xF1E1D);
    for (int i = 0; i < 2000; ++i) {
        const Element a = e(rng() & 0xFF), b = e(rng() & 0xFF), c = e(rng() & 0xFF);
        ASSERT_EQ((a * b).value(), (b * a).value());
        ASSERT_EQ(((a + b) * c).value(), (a * c + b * c).value());
        ASSERT_EQ(((a * b) * c).value(), (a * (b * c)).value());
    }
}

TEST(FiniteField, PolynomialDivision) {
    struct Case {
        std::uint32_t dividend, divisor, quotient, remainder;
    };
    const Case cases[] = {
        {0x000, 0x11B, 0, 0x00},   // dividend 0
        {0x057, 0x11B, 0, 0x57},   // lower degree than the divisor
        {0x100, 0x11B, 1, 0x1B},   // x^8 = x^4 + x^3 + x + 1 modulo the AES polynomial
        {0x32D, 0x11B, 3, 0x00},   // (x + 1)(x^8 + x^4 + x^3 + x + 1)
        {0x328, 0x11B, 3, 0x05},
        {0x057, 0x013, 5, 0x08},
    };
    // For 0x57 / 0x13, 5 · 0x13 = (x^2 + 1)(x^4 + x + 1) = 0x5F, and 0x57 XOR 0x5F leaves 0x08, of
    // degree 3, below the divisor's 4. 0x328 is 0x32D XOR 0x05, hence quotient 3 and remainder 5.
    for (const Case& c : cases) {
        // Sentinel values show that both outputs are written on success.
        std::uint32_t q = 0xDEAD, r = 0xBEEF;
        EXPECT_TRUE(Element::polyDivMod(&q, &r, c.dividend, c.divisor));
        EXPECT_EQ(q, c.quotient) << std::hex << c.dividend << " / " << c.divisor;
        EXPECT_EQ(r, c.remainder) << std::hex << c.dividend << " / " << c.divisor;
        // Either output may be left out, or be the dividend itself.
        std::uint32_t inPlace = c.dividend;
        // The same variable serves as dividend and as output, and the result must still match the
        // run with separate outputs.
        EXPECT_TRUE(Element::polyDivMod(nullptr, &inPlace, inPlace, c.divisor));
        EXPECT_EQ(inPlace, c.remainder);
        inPlace = c.dividend;
        EXPECT_TRUE(Element::polyDivMod(&inPlace, nullptr, inPlace, c.divisor));
        EXPECT_EQ(inPlace, c.quotient);
    }
    std::uint32_t q = 7, r = 9;
    // A zero divisor throws, and the sentinels 7 and 9 show that neither output was touched.
    expectThrows([&] { Element::polyDivMod(&q, &r, 0x57, 0); }, "Divided by zero");
    EXPECT_EQ(q, 7u);
    EXPECT_EQ(r, 9u);
}

TEST(FiniteField, ElementsOfDifferentFieldsDoNotMix) {
    Element a = e(0x57);
    const Element b = e(0x05, 0x13);
    // Operations between elements of different polynomials throw, and the checks after them show
    // that the failed compound assignments left both operands unchanged.
    expectThrows([&] { (void)(a * b); }, "Invalid value");
    expectThrows([&] { (void)(b + a); }, "Invalid value");
    expectThrows([&] { a *= b; }, "Invalid value");
    expectThrows([&] { a += b; }, "Invalid value");
    EXPECT_EQ(a.value(), 0x57u);
    EXPECT_EQ(a.polynomial(), aes);
    EXPECT_EQ(b.value(), 0x05u);
    EXPECT_EQ(b.polynomial(), 0x13u);
}

TEST(FiniteField, SetPolynomialMovesTheElement) {
    Element x = e(0x57);
    expectThrows([&] { x.setPolynomial(1); }, "Invalid polynomial");
    expectThrows([&] { x.setPolynomial(0); }, "Invalid polynomial");
    EXPECT_EQ(x.polynomial(), aes);
    EXPECT_EQ(x.degree(), 8u);
    EXPECT_EQ(x.value(), 0x57u);

    // setPolynomial keeps the element reduced: 0x57 = x^6 + x^4 + x^2 + x + 1, and with x^4 = x +
    // 1 and x^6 = x^3 + x^2 this folds to x^3 = 0x08.
    EXPECT_TRUE(x.setPolynomial(0x13));  // x^4 + x + 1
    EXPECT_EQ(x.polynomial(), 0x13u);
    EXPECT_EQ(x.degree(), 4u);
    EXPECT_EQ(x.value(), 0x08u);
    EXPECT_EQ((x * e(0x02, 0x13)).value(), 0x03u);  // x^3 · x = x^4 = x + 1
}

TEST(FiniteField, CloneIsAnIndependentElement) {
    Element x = e(0xC1);
    const std::unique_ptr<NFiniteField<std::uint32_t>> copy = x.clone();
    // Changing the original after clone must not reach the copy, which keeps 0xC1 and the AES
    // polynomial.
    x.setPolynomial(0x13);
    EXPECT_EQ(copy->value(), 0xC1u);
    EXPECT_EQ(copy->polynomial(), aes);
    EXPECT_EQ(copy->characteristic(), 2);
    // clone hands back the base type, but the dynamic type must still be the GF(2^m) element.
    ASSERT_NE(dynamic_cast<Element*>(copy.get()), nullptr);
}

}  // namespace
}  // namespace quorvel
