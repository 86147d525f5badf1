// Sign algebra and the base of every integer.

#include <gtest/gtest.h>

#include "bigint/long_int.h"

namespace quorvel {
namespace {

using S = NLongNum::sign_type;

TEST(SignAlgebra, NegationExchangesOuterAndInnerClasses) {
    // Codes 1 to 7 mirror about 4 under negation, s becoming 8 - s (1 and 7 swap, 4 stays 4). Slot
    // 0 of expected is unused because the loop starts at 1. Negating twice must give s back.
    const int expected[8] = {-1, 7, 6, 5, 4, 3, 2, 1};
    for (int s = 1; s < 8; ++s) {
        EXPECT_EQ(NLongNum::negatedSign(static_cast<S>(s)), expected[s]) << s;
        EXPECT_EQ(NLongNum::negatedSign(NLongNum::negatedSign(static_cast<S>(s))), s);
    }
    // Codes outside 1..7, here 9 and -3, negate to signZero instead of throwing.
    EXPECT_EQ(NLongNum::negatedSign(static_cast<S>(9)), NLongNum::signZero);
    EXPECT_EQ(NLongNum::negatedSign(static_cast<S>(-3)), NLongNum::signZero);
}

TEST(SignAlgebra, ProductTableCollapsesOntoSides) {
    // Rows a = 1..7, columns b = 1..7.
    const int table[7][7] = {
        {6, 6, 6, 4, 2, 2, 2}, {6, 6, 6, 4, 2, 2, 2}, {6, 6, 6, 4, 2, 2, 2}, {4, 4, 4, 4, 4, 4, 4},
        {2, 2, 2, 4, 6, 6, 6}, {2, 2, 2, 4, 6, 6, 6}, {2, 2, 2, 4, 6, 6, 6},
    };
    // The product depends only on which side each code lies: 1-3 and 5-7 are the two sides, and 4
    // stands alone. Same sides give 6, opposite sides give 2, and any 4 gives 4. For example,
    // productSign(2, 6) reads table[1][5] = 2.
    for (int a = 1; a < 8; ++a) {
        for (int b = 1; b < 8; ++b) {
            EXPECT_EQ(NLongNum::productSign(static_cast<S>(a), static_cast<S>(b)), table[a - 1][b - 1]) << a << "," << b;
        }
    }
}

TEST(SignAlgebra, NaNCannotBeComputedAndLeavesTheOperand) {
    for (int other = 0; other < 8; ++other) {
        S a = NLongNum::signPositive;
        EXPECT_THROW(NLongNum::multiplySign(a, NLongNum::signNaN), inconsistent_operation);
        // The failed multiplySign must leave a unchanged.
        EXPECT_EQ(a, NLongNum::signPositive);
        EXPECT_THROW(NLongNum::productSign(NLongNum::signNaN, static_cast<S>(other)), inconsistent_operation);
    }
    try {
        NLongNum::negatedSign(NLongNum::signNaN);
        FAIL();
    } catch (const inconsistent_operation& e) {
        EXPECT_STREQ(e.what(), "NaN can not be computed");
    }
    NLongInt<32768> x(5);
    x.setSign(NLongNum::signNaN);
    EXPECT_THROW(x.negate(), inconsistent_operation);
    EXPECT_EQ(x.sign(), NLongNum::signNaN);
}

TEST(SignAlgebra, NegateFlipsSignButNotStatus) {
    NLongInt<32768> x(5);
    x.setStatus(NLongNum::statusOverflow);
    x.negate();
    EXPECT_EQ(x.sign(), NLongNum::signNegative);
    EXPECT_EQ(x.status(), NLongNum::statusOverflow);
    EXPECT_EQ(x, NLongInt<32768>(-5));
    NLongInt<32768> zero;
    zero.negate();
    EXPECT_EQ(zero.sign(), NLongNum::signZero);
}

}  // namespace
}  // namespace quorvel
