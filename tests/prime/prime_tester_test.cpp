// The scheduled tester: Wycheproof's primality vectors, the order of its stages, schedules,
// termination and copies.

#include <gtest/gtest.h>

#include <atomic>
#include <typeinfo>

#include "prime/prime_tester.h"
#include "prime_test_support.h"

namespace quorvel {
namespace {

using testing::expectInvalidArgument;
using testing::Int;
using Tester = NPrimeTester<Int>;
using TesterMR10 = NPrimeTester_MR10<Int>;
using MillerRabin = NPrimeTestAlg_MillerRabin<Int>;
using Frobenius = NPrimeTestAlg_ExtendedQuadraticFrobenius<Int>;

// Each Wycheproof vector goes to a ten-round Miller-Rabin tester. A value of zero or below must be
// refused with "Invalid value" and must not be labelled "valid". Every positive value must get the
// verdict its result field names.
TEST(PrimeTester, WycheproofPrimalityVectors) {
    // Carmichael numbers, strong pseudoprimes to fixed bases and primes up to 2880 bits. A
    // composite passes ten rounds with random bases with a probability below 4^-10.
    TesterMR10 tester(nullptr);
    const auto vectors = testing::loadPrimalityVectors();
    // If the file is missing, the loader returns an empty list, so this count check stops the test
    // instead of letting the loop pass with nothing checked.
    ASSERT_EQ(vectors.size(), 317u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(::testing::Message() << "tcId " << v.tcId);
        if (v.value <= Int(0)) {
            expectInvalidArgument([&] { tester.isPrime(v.value); }, "Invalid value");
            EXPECT_NE(v.result, "valid");
            continue;
        }
        // A positive "acceptable" value would have no defined answer, so the test stops rather
        // than guess one.
        ASSERT_NE(v.result, "acceptable") << "only the negatives of primes are left open";
        EXPECT_EQ(tester.isPrime(v.value), v.result == "valid");
    }
}

// The Frobenius slot declares everything composite, so a tester scheduled with it shows which
// numbers reach the scheduled tests.
TEST(PrimeTester, OnlyNumbersTheTableLeavesOpenReachTheTests) {
    // Schedule item (1, 5) builds a Frobenius test of five rounds, as the three checks below
    // confirm.
    Tester frobenius(nullptr);
    frobenius.setSchedule({NPrimeTestScheduleItem(1, 5)});
    ASSERT_EQ(frobenius.algorithmCount(), 1u);
    EXPECT_EQ(typeid(*frobenius.algorithm(0)), typeid(Frobenius));
    EXPECT_EQ(frobenius.algorithm(0)->rounds(), 5);

    // With no scheduled test, this tester accepts any number that gets past the table and trial
    // division.
    Tester unscheduled(nullptr);
    EXPECT_EQ(unscheduled.algorithmCount(), 0u);
    TesterMR10 tester(nullptr);

    struct Case {
        int n;
        bool prime;
        bool reachesTests;
    };
    // Take 5003 as an example: it is prime and lies above the table, so it reaches the tests. The
    // always-composite Frobenius tester therefore answers false, and the unscheduled tester
    // answers true.
    const Case cases[] = {
        {1, false, false},    {3, true, false},     {97, true, false},    {4997, false, false},
        {15009, false, false},  // 3 * 5003: above the table, settled by trial division
        {5003, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tester.isPrime(Int(c.n)), c.prime) << c.n;
        EXPECT_EQ(frobenius.isPrime(Int(c.n)), c.prime && !c.reachesTests) << c.n;
        EXPECT_EQ(unscheduled.isPrime(Int(c.n)), c.prime || c.reachesTests) << c.n;
    }
    // 5003 * 5009 = 25060027 fits in int32. Neither factor is below 5000, so only a scheduled test
    // can reject this number.
    const Int product = Int(5003 * 5009);
    EXPECT_FALSE(tester.isPrime(product));
    EXPECT_TRUE(unscheduled.isPrime(product)) << "no factor below 5000 and no test to fail";

    // Zero and negatives are refused whatever the schedule, including no schedule at all.
    for (Tester* t : {static_cast<Tester*>(&tester), &frobenius, &unscheduled}) {
        expectInvalidArgument([&] { t->isPrime(Int(0)); }, "Invalid value");
        expectInvalidArgument([&] { t->isPrime(Int(-5)); }, "Invalid value");
    }
}

TEST(PrimeTester, Schedules) {
    TesterMR10 tester(nullptr);
    ASSERT_EQ(tester.algorithmCount(), 1u);
    EXPECT_EQ(typeid(*tester.algorithm(0)), typeid(MillerRabin));
    EXPECT_EQ(tester.algorithm(0)->rounds(), 10);

    const NPrimeTestAlg<Int>* before = tester.algorithm(0);
    // An empty schedule throws "Zero length" and keeps the existing algorithm object, not just an
    // equal one.
    expectInvalidArgument([&] { tester.setSchedule({}); }, "Zero length");
    EXPECT_EQ(tester.algorithm(0), before) << "an empty schedule changes nothing";

    // Each item gets its own slot in order, so the same algorithm number may appear twice.
    tester.setSchedule({NPrimeTestScheduleItem(0, 3), NPrimeTestScheduleItem(0, 7)});
    ASSERT_EQ(tester.algorithmCount(), 2u);
    EXPECT_EQ(tester.algorithm(0)->rounds(), 3);
    EXPECT_EQ(tester.algorithm(1)->rounds(), 7);

    // Number 7 names no algorithm. The call still throws after installing the schedule, leaving
    // slot 1 null next to a working Miller-Rabin slot.
    expectInvalidArgument([&] { tester.setSchedule({NPrimeTestScheduleItem(0, 10), NPrimeTestScheduleItem(7, 1)}); },
                          "Algorithm not supported");
    ASSERT_EQ(tester.algorithmCount(), 2u);
    EXPECT_EQ(typeid(*tester.algorithm(0)), typeid(MillerRabin));
    EXPECT_EQ(tester.algorithm(1), nullptr);
    // The empty slot is skipped: the tester still answers, and copies and stops, safely.
    EXPECT_TRUE(tester.isPrime(Int(5003)));
    // The composite is still rejected by slot 0 alone.
    EXPECT_FALSE(tester.isPrime(Int(5003 * 5009)));
    const TesterMR10 copy(tester);
    EXPECT_EQ(copy.algorithm(1), nullptr);
    // terminate() reaches every non-null algorithm slot.
    tester.terminate();
    EXPECT_TRUE(tester.algorithm(0)->isTerminated());

    // Items naming no algorithm, or with zero or negative rounds, still copy with both fields
    // unchanged.
    const NPrimeTestScheduleItem items[] = {{1, 0}, {7, 3}, {-1, -1}};
    for (const NPrimeTestScheduleItem& item : items) {
        const NPrimeTestScheduleItem itemCopy(item);
        EXPECT_EQ(itemCopy.algorithm(), item.algorithm());
        EXPECT_EQ(itemCopy.rounds(), item.rounds());
    }
}

TEST(PrimeTester, TerminateReachesTheTestsButNotTheTable) {
    TesterMR10 tester(nullptr);
    tester.terminate();
    EXPECT_TRUE(tester.isTerminated());
    EXPECT_TRUE(tester.algorithm(0)->isTerminated());
    // The table is never stopped, so 97 is still settled by it, while 5003 needs the stopped test
    // and comes back false.
    EXPECT_FALSE(tester.smallPrimeTable().isTerminated());
    EXPECT_TRUE(tester.isPrime(Int(97)));
    EXPECT_FALSE(tester.isPrime(Int(5003))) << "a stopped test answers false";

    // The tests get the tester's outside flag; the table gets none.
    std::atomic<bool> stop{false};
    // The constructor's flag pointer is handed to each test but not to the table.
    TesterMR10 watching(&stop);
    EXPECT_EQ(watching.algorithm(0)->externalFlag(), &stop);
    EXPECT_EQ(watching.smallPrimeTable().externalFlag(), nullptr);
    // Setting the outside flag has the same effect as terminate(): table answers stand, and the
    // tests answer false.
    stop = true;
    EXPECT_TRUE(watching.isPrime(Int(97)));
    EXPECT_FALSE(watching.isPrime(Int(5003)));
}

TEST(PrimeTester, CopiesAndClones) {
    std::atomic<bool> stop{false};
    Tester source(&stop);
    source.setSchedule({NPrimeTestScheduleItem(0, 3), NPrimeTestScheduleItem(1, 5)});
    source.terminate();

    // The clone keeps its dynamic type and the outside flag pointer, and starts with its own flag
    // clear. It holds new algorithm objects with the same types, rounds and stopped state, plus
    // its own table.
    const auto clone = source.clone();
    EXPECT_EQ(typeid(*clone), typeid(Tester));
    EXPECT_FALSE(clone->isTerminated()) << "a copy starts with its own flag clear";
    EXPECT_EQ(clone->externalFlag(), &stop);
    ASSERT_EQ(clone->algorithmCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(clone->algorithm(i), source.algorithm(i));
        EXPECT_EQ(typeid(*clone->algorithm(i)), typeid(*source.algorithm(i)));
        EXPECT_EQ(clone->algorithm(i)->rounds(), source.algorithm(i)->rounds());
        EXPECT_TRUE(clone->algorithm(i)->isTerminated()) << "the test objects are cloned as they are";
    }
    EXPECT_NE(&clone->smallPrimeTable(), &source.smallPrimeTable());

    // The two lifetime checks below show that neither tester relies on the other being alive:
    // first the clone is destroyed, then the source.
    auto mr10 = std::make_unique<TesterMR10>(nullptr);
    auto mr10Clone = mr10->clone();
    EXPECT_EQ(typeid(*mr10Clone), typeid(TesterMR10));
    mr10Clone.reset();
    EXPECT_TRUE(mr10->isPrime(Int(5003))) << "the source outlives its clone";
    mr10Clone = mr10->clone();
    mr10.reset();
    EXPECT_TRUE(mr10Clone->isPrime(Int(5003))) << "the clone outlives its source";
}

}  // namespace
}  // namespace quorvel
