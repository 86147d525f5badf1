// The Miller-Rabin test: the witness test against a GMP oracle and known liars, the rounds, the
// cached split of n - 1, the stoppable power, stops, clones and assignment.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "bigint/gmp_oracle.h"
#include "prime/miller_rabin.h"
#include "processor_paths.h"
#include "prime_test_support.h"

namespace quorvel {
namespace {

using testing::expectInvalidArgument;
using testing::fromMpz;
using testing::Int;
using testing::toMpz;

// Opens the test's own steps, its cache and its generator.
class MillerRabin : public NPrimeTestAlg_MillerRabin<Int> {
public:
    // The stop flag may be null. The test can then still be stopped through terminate().
    explicit MillerRabin(std::int32_t rounds, const std::atomic<bool>* stop = nullptr)
        : NPrimeTestAlg_MillerRabin(rounds, stop) {}
    using NPrimeTestAlg_MillerRabin::cachedD;
    using NPrimeTestAlg_MillerRabin::cachedN;
    using NPrimeTestAlg_MillerRabin::cachedS;
    using NPrimeTestAlg_MillerRabin::powMod;
    using NPrimeTestAlg_MillerRabin::randomSource;
    using NPrimeTestAlg_MillerRabin::round;
    using NPrimeTestAlg_MillerRabin::witness;

    // This plants a split of n - 1 = d * 2^s without checking it. A wrong split shows whether
    // witness reuses the cache for a matching n.
    void setCache(int n, int s, int d) {
        cachedN = n;
        cachedS = s;
        cachedD = d;
    }
    bool cacheIs(const Int& n, const Int& s, const Int& d) const {
        return cachedN == n && cachedS == s && cachedD == d;
    }
};

// The strong probable-prime test to one base, in GMP: the oracle for witness.
bool strongProbablePrime(const mpz_class& n, const mpz_class& base) {
    // Even n is rejected before splitting, as witness does for n = 2.
    if (mpz_even_p(n.get_mpz_t())) return false;
    mpz_class d = n - 1;
    unsigned s = 0;
    // This halves n - 1 until d is odd. For n = 25: 24, 12, 6, 3, giving s = 3 and d = 3.
    while (mpz_even_p(d.get_mpz_t())) {
        d >>= 1;
        ++s;
    }
    mpz_class x;
    mpz_powm(x.get_mpz_t(), base.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n - 1) return true;
    // There are at most s - 1 squarings after base^d. For 25 and base 7: 7^3 = 18 (mod 25), and
    // 18^2 = 324 = 24 = n - 1, so 7 passes.
    for (unsigned i = 1; i < s; ++i) {
        x = x * x % n;
        if (x == n - 1) return true;
    }
    return false;
}

TEST(MillerRabin, WitnessAgreesWithGmp) {
    // The Wycheproof numbers include strong pseudoprimes to many fixed bases, where a slip in
    // the squaring loop shows; random odd numbers add the ordinary case.
    std::vector<mpz_class> numbers;
    for (const auto& v : testing::loadPrimalityVectors()) {
        if (v.value > Int(2)) numbers.push_back(toMpz(v.value));
    }
    testing::Operands random(7);
    for (std::uint32_t bits : {64u, 521u, 1024u}) {
        // OR 1 makes each number odd, so the comparison reaches the squaring loop rather than the
        // even early-out.
        for (int i = 0; i < 4; ++i) numbers.push_back(random.magnitude(bits) | 1);
    }
    // Past 1100 bits (Carmichael numbers and worst cases of the test) two bases keep it short.
    const std::vector<int> bases{1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41};
    const std::vector<int> fewBases{2, 3};
    // On each of the processor's paths (the witness power runs on the Montgomery products).
    testing::forEachProcessorPath([&] {
        MillerRabin test(1);
        for (const mpz_class& n : numbers) {
            const Int value = fromMpz<32768>(n);
            for (int base : mpz_sizeinbase(n.get_mpz_t(), 2) > 1100 ? fewBases : bases) {
                // Bases not below n are skipped, because witness refuses a base equal to n.
                if (n <= base) continue;
                EXPECT_EQ(test.witness(value, Int(base)), strongProbablePrime(n, base))
                    << n.get_str(16) << " base " << base;
            }
            const bool odd = mpz_odd_p(n.get_mpz_t()) != 0;
            // The base n - 1 is -1 modulo n, and (-1)^d with d odd is n - 1. So every odd n passes
            // and an even n fails.
            EXPECT_EQ(test.witness(value, fromMpz<32768>(n - 1)), odd) << "every odd n passes n - 1";
        }
    }, {testing::withoutIfma});
}

TEST(MillerRabin, SmallWitnesses) {
    MillerRabin test(1);
    // For 9, n - 1 = 8 = 1 * 2^3, so d = 1. Squares modulo 9 are only 0, 1, 4 and 7, never 8. So
    // only bases 1 and 8 pass.
    for (int base = 1; base < 9; ++base) EXPECT_EQ(test.witness(Int(9), Int(base)), base == 1 || base == 8) << base;
    EXPECT_TRUE(test.witness(Int(25), Int(7))) << "7 is a strong liar for 25";
    EXPECT_FALSE(test.witness(Int(25), Int(2)));
    // 561 = 3 * 11 * 17 is a Carmichael number, yet base 2 still exposes it.
    EXPECT_FALSE(test.witness(Int(561), Int(2)));
    EXPECT_FALSE(test.witness(Int(25), Int(0)));
    EXPECT_FALSE(test.witness(Int(25), Int(-7))) << "a negative base passes nothing";
    EXPECT_FALSE(test.witness(Int(2), Int(1))) << "even";
    expectInvalidArgument([&] { test.witness(Int(9), Int(9)); }, "Invalid value");
    expectInvalidArgument([&] { test.witness(Int(1), Int(0)); }, "Invalid value");
}

TEST(MillerRabin, EveryBaseOfAPrimeIsAWitness) {
    MillerRabin test(10);
    const Int p(65537);  // s = 16, d = 1
    // A prime has no strong liars, so every base from 1 to 64536 must pass. FAIL stops at the
    // first one that does not.
    for (int base = 1; base < 65537; ++base) {
        if (!test.witness(p, Int(base))) FAIL() << base;
    }
    // The cache keeps the split of the last number tested.
    EXPECT_TRUE(test.cacheIs(p, Int(16), Int(1)));
    EXPECT_TRUE(test.test(p));
}

TEST(MillerRabin, RoundsAndDraws) {
    // Compares what the test drew with a copy of its generator that is given the same draws.
    MillerRabin test(10);
    // The generator is cloned before any draw. drawsAgree then holds only if the test consumed
    // exactly the draws replayed on the copy.
    auto expected = test.randomSource().clone();
    auto drawsAgree = [&] { return expected->generate(64, true) == test.randomSource().generate(64, true); };

    MillerRabin none(0);
    // With zero rounds every n is accepted, even 0 and negatives, without being refused.
    for (int n : {0, -5, 1, 4, 65537}) EXPECT_TRUE(none.test(Int(n))) << n;

    // 1, 2 and 3 are decided before any round, so they draw no base.
    EXPECT_FALSE(test.test(Int(1)));
    EXPECT_TRUE(test.test(Int(2)));
    EXPECT_TRUE(test.test(Int(3)));
    EXPECT_TRUE(drawsAgree()) << "1, 2 and 3 draw nothing";

    // A planted split for 9 lets the next check show that the even 10 never reaches the split.
    test.setCache(9, 3, 1);
    EXPECT_FALSE(test.test(Int(10)));
    // The copy replays the single base draw, taken from the range [1, 10).
    randomInRange<Int>(*expected, Int(1), Int(10));
    EXPECT_TRUE(drawsAgree()) << "an even n fails its first round after one draw";
    EXPECT_TRUE(test.cacheIs(Int(9), Int(3), Int(1)));

    // 0 and negatives throw before drawing anything, as the check after them confirms.
    expectInvalidArgument([&] { test.test(Int(0)); }, "Invalid value");
    expectInvalidArgument([&] { test.test(Int(-5)); }, "Invalid value");
    EXPECT_TRUE(drawsAgree());
}

TEST(MillerRabin, SplitIsCachedPerNumber) {
    MillerRabin test(1);
    // A fresh test starts with an all-zero cache.
    EXPECT_TRUE(test.cacheIs(Int(0), Int(0), Int(0)));
    EXPECT_TRUE(test.witness(Int(25), Int(7)));
    EXPECT_TRUE(test.cacheIs(Int(25), Int(3), Int(3)));  // 24 = 3 * 2^3
    // A planted split for the same n is used as it is: 7^3 = 18 (mod 25) and no squaring
    // follows, so 7 no longer passes. A different n is split afresh.
    test.setCache(25, 1, 3);
    EXPECT_FALSE(test.witness(Int(25), Int(7)));
    EXPECT_TRUE(test.cacheIs(Int(25), Int(1), Int(3)));
    // 24 is even and fails before any split.
    EXPECT_FALSE(test.witness(Int(24), Int(7)));
    EXPECT_TRUE(test.cacheIs(Int(25), Int(1), Int(3))) << "an even n leaves the cache alone";
    EXPECT_TRUE(test.witness(Int(561), Int(560)));
    // 560 = 35 * 2^4.
    EXPECT_TRUE(test.cacheIs(Int(561), Int(4), Int(35)));
}

TEST(MillerRabin, StopsAnswerFalse) {
    std::atomic<bool> stop{false};
    // watching reads the external flag, while own is stopped through its own terminate().
    MillerRabin watching(10, &stop);
    MillerRabin own(10);
    own.terminate();
    stop = true;
    for (MillerRabin* test : {&watching, &own}) {
        // A stopped test answers false even for the primes 65537 and 5003. 1, 2 and 3 keep their
        // answers, since no round runs for them.
        EXPECT_FALSE(test->test(Int(65537)));
        EXPECT_FALSE(test->test(Int(5003)));
        EXPECT_TRUE(test->test(Int(2)));
        EXPECT_TRUE(test->test(Int(3)));
        EXPECT_FALSE(test->test(Int(1)));
        EXPECT_TRUE(test->cacheIs(Int(0), Int(0), Int(0))) << "a stop during the split keeps the old split";
    }
    stop = false;
    // Clearing the flag resumes watching, which was never terminated itself.
    EXPECT_TRUE(watching.test(Int(65537)));
}

TEST(MillerRabin, PowMod) {
    std::atomic<bool> stop{false};
    MillerRabin test(1, &stop);
    Int result(99);
    // 10 mod 7 = 3, and 3^3 = 27 = 6 (mod 7).
    EXPECT_TRUE(test.powMod(result, Int(10), Int(3), Int(7)));
    EXPECT_EQ(result, Int(6)) << "the base is reduced first";
    EXPECT_TRUE(test.powMod(result, Int(5), Int(0), Int(7)));
    EXPECT_EQ(result, Int(1));
    EXPECT_TRUE(test.powMod(result, Int(0), Int(5), Int(7)));
    EXPECT_EQ(result, Int(0));

    result = 99;
    // A negative base, a negative exponent or a modulus of 1 is refused with false.
    EXPECT_FALSE(test.powMod(result, Int(-2), Int(3), Int(7)));
    EXPECT_FALSE(test.powMod(result, Int(2), Int(-3), Int(7)));
    EXPECT_FALSE(test.powMod(result, Int(2), Int(3), Int(1)));
    EXPECT_EQ(result, Int(99)) << "a refused power writes nothing";

    stop = true;
    EXPECT_FALSE(test.powMod(result, Int(2), Int(3), Int(7)));
    EXPECT_EQ(result, Int(99)) << "a stopped power writes nothing";
    // A zero exponent answers 1 before the stop is checked.
    EXPECT_TRUE(test.powMod(result, Int(2), Int(0), Int(7))) << "a zero exponent reads no stop";
    EXPECT_EQ(result, Int(1));

    // Against GMP at the sizes the searches use.
    stop = false;
    testing::Operands random(11);
    for (std::uint32_t bits : {1024u, 2048u, 4096u}) {
        const mpz_class m = random.magnitude(bits) | 1;
        // The base is five bits wider than the modulus, so the first reduction does real work.
        const mpz_class b = random.magnitude(bits + 5);
        const mpz_class e = random.magnitude(bits - 3);
        mpz_class expected;
        mpz_powm(expected.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
        ASSERT_TRUE(test.powMod(result, fromMpz<32768>(b), fromMpz<32768>(e), fromMpz<32768>(m)));
        EXPECT_EQ(toMpz(result), expected) << bits;
    }
}

TEST(MillerRabin, CloneAndAssignment) {
    std::atomic<bool> stop{false};
    MillerRabin source(7, &stop);
    ASSERT_TRUE(source.witness(Int(25), Int(7)));
    source.terminate();

    const auto clone = source.clone();
    // clone returns the algorithm through a base pointer. The cast checks the clone's real type.
    auto* copy = dynamic_cast<NPrimeTestAlg_MillerRabin<Int>*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rounds(), 7);
    EXPECT_TRUE(copy->isTerminated());
    // The clone shares the same external flag rather than a copy of it.
    EXPECT_EQ(copy->externalFlag(), &stop);
    MillerRabin probe(1);
    // The clone is assigned through a base reference, so the wrapper's cacheIs can read its cache.
    static_cast<NPrimeTestAlg_MillerRabin<Int>&>(probe) = *copy;
    EXPECT_TRUE(probe.cacheIs(Int(25), Int(3), Int(3))) << "the clone carries the cache";

    // Assignment copies flags, rounds and cache, never the generator's state.
    MillerRabin target(1);
    // The target's generator is copied before the assignment. The next draws then show that its
    // state is unchanged.
    const auto targetDraws = target.randomSource().clone();
    target = source;
    EXPECT_EQ(target.rounds(), 7);
    EXPECT_TRUE(target.isTerminated());
    EXPECT_TRUE(target.cacheIs(Int(25), Int(3), Int(3)));
    EXPECT_EQ(target.randomSource().generate(64, true), targetDraws->generate(64, true));
    MillerRabin& self = target;
    // Self-assignment must keep rounds and cache intact.
    target = self;
    EXPECT_EQ(target.rounds(), 7);
    EXPECT_TRUE(target.cacheIs(Int(25), Int(3), Int(3)));
}

}  // namespace
}  // namespace quorvel
