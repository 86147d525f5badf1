// The small-primes table against GMP, and the four answers of trial division.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "bigint/gmp_oracle.h"
#include "prime/small_primes.h"
#include "prime_test_support.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::Int;
using Table = NSmallPrimes<Int>;

// The table built without an outside stop flag must list exactly the primes below 5000, in
// ascending order. The count check catches a wrong GMP reference list before the comparison runs.
TEST(SmallPrimes, TableIsEveryPrimeBelow5000) {
    const Table table(nullptr);
    // GMP's next-prime walk from 1 is the independent list; below 5000 its answers are proven.
    std::vector<Int> expected;
    mpz_class p = 1;
    // Starting from 1, the first step yields 2. The loop ends at 5003, the first prime not below
    // 5000, which is not kept.
    for (;;) {
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        if (p >= 5000) break;
        expected.push_back(fromMpz<32768>(p));
    }
    ASSERT_EQ(expected.size(), 669u);
    EXPECT_TRUE(table.table() == expected);
}

TEST(SmallPrimes, Check) {
    const mpz_class p5003 = 5003;
    const mpz_class p5009 = 5009;
    const mpz_class big = (mpz_class(1) << 521) - 1;  // the Mersenne prime M521
    struct Case {
        mpz_class n;
        int code;
    };
    // Below 2, negatives included, is belowTable and a table entry is tableEntry. A number with a
    // divisor in the table is composite. A number past the table with no divisor in it is
    // noSmallFactor even when it is composite, as 5003 * 5003 = 25030009 shows.
    const Case cases[] = {
        {1, Table::belowTable},
        {0, Table::belowTable},
        {-7, Table::belowTable},
        {2, Table::tableEntry},
        {3, Table::tableEntry},
        {4, Table::composite},
        {97, Table::tableEntry},
        {4999, Table::tableEntry},
        {4997, Table::composite},  // 19 * 263
        {5000, Table::composite},
        {5001, Table::composite},  // 3 * 1667
        {5003, Table::noSmallFactor},
        {p5003 * p5003, Table::noSmallFactor},
        {p5003 * p5009, Table::noSmallFactor},
        {big * 4999, Table::composite},
        {big * p5009, Table::noSmallFactor},
        {big, Table::noSmallFactor},
    };
    const Table table(nullptr);
    for (const Case& c : cases) EXPECT_EQ(table.check(fromMpz<32768>(c.n)), c.code) << c.n.get_str();
}

TEST(SmallPrimes, CheckFromALaterEntry) {
    const Table table(nullptr);
    // Index 3 holds 7 (the table runs 2, 3, 5, 7), so division skips 2, 3 and 5. Yet 8 is expected
    // composite, unlike 5000.
    const std::size_t at7 = 3;
    ASSERT_EQ(table.table()[at7], Int(7));
    struct Case {
        int n;
        int code;
    };
    const Case cases[] = {
        {5, Table::belowTable},     {7, Table::tableEntry},
        {8, Table::composite},      {10007, Table::noSmallFactor},
        {5005, Table::composite},   // 5 * 7 * 11 * 13: 7 is in the walk
        {5000, Table::noSmallFactor},  // only 2 and 5 divide it, both before the start
    };
    for (const Case& c : cases) EXPECT_EQ(table.checkFrom(Int(c.n), at7), c.code) << c.n;
    // A start index equal to the table size is refused as an invalid argument.
    testing::expectInvalidArgument([&] { table.checkFrom(Int(5003), table.table().size()); }, "Invalid value");
}

TEST(SmallPrimes, StoppedCheckAnswersComposite) {
    std::atomic<bool> stop{false};
    Table watching(&stop);
    stop = true;
    Table own(nullptr);
    own.terminate();
    // Either stop source makes a number that would be looked up or divided answer composite, even
    // the entry 3, while 1 is still answered belowTable.
    for (const Table* table : {&watching, &own}) {
        EXPECT_EQ(table->check(Int(1)), Table::belowTable);
        EXPECT_EQ(table->check(Int(3)), Table::composite);
        EXPECT_EQ(table->check(Int(5003)), Table::composite);
    }
    // Clearing the outside flag restores the ordinary answer, so the flag is read on each call.
    stop = false;
    EXPECT_EQ(watching.check(Int(5003)), Table::noSmallFactor);
}

}  // namespace
}  // namespace quorvel
