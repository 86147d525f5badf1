// The prime search: the walks by range and by width with fixed draws, refused requests, primes
// of several sizes checked by GMP, and stops from the owner and from another thread.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "bigint/gmp_oracle.h"
#include "prime/prime_generator.h"
#include "prime_test_support.h"
#include "wait_until.h"

namespace quorvel {
namespace {

using testing::expectInvalidArgument;
using testing::fromMpz;
using testing::Int;
using testing::powerOfTwo;
using testing::scheduleBits;
using testing::scheduleDraw;
using testing::toMpz;
using Tester = NPrimeTester_MR10<Int>;

// Opens the candidate steps and the generator of the search.
class Search : public NPrimeGenerator<Int, Tester> {
public:
    explicit Search(const std::atomic<bool>* stop = nullptr) : NPrimeGenerator(stop) {}
    using NPrimeGenerator::firstCandidate;
    using NPrimeGenerator::firstCandidateOfWidth;
    using NPrimeGenerator::nextCandidate;
    using NPrimeGenerator::nextCandidateOfWidth;
    using NPrimeGenerator::randomSource;

    Int first(int low, int high, int parity) {
        Int candidate;
        firstCandidate(candidate, Int(low), Int(high), parity);
        return candidate;
    }
    Int next(int candidate, int low, int high, int parity) {
        Int value(candidate);
        nextCandidate(value, Int(low), Int(high), parity);
        return value;
    }
    Int nextOfWidth(const Int& candidate, std::uint32_t width, int parity) {
        Int value(candidate);
        nextCandidateOfWidth(value, width, parity);
        return value;
    }
};

constexpr int even = Search::parityEven;
constexpr int odd = Search::parityOdd;
constexpr int any = Search::parityAny;

TEST(PrimeSearch, RangeWalkFromAFixedDraw) {
    Search search;
    scheduleDraw(search.randomSource(), 12, 8, 20);
    Int c = search.first(8, 20, odd);
    std::vector<int> walk;
    for (int i = 0; i < 7; ++i) {
        walk.push_back(static_cast<int>(toMpz(c).get_si()));
        search.nextCandidate(c, Int(8), Int(20), odd);
    }
    EXPECT_EQ(walk, (std::vector<int>{11, 13, 15, 17, 19, 9, 11}));

    struct Case {
        int low, high, draw, prime;
        std::uint32_t tries;
    };
    const Case cases[] = {
        {8, 20, 15, 17, 2}, {8, 20, 8, 11, 2}, {3, 5, 4, 3, 1}, {10, 12, 10, 11, 1}, {10, 12, 11, 11, 1},
    };
    for (const Case& k : cases) {
        scheduleDraw(search.randomSource(), k.draw, k.low, k.high);
        EXPECT_EQ(search.generate(Int(k.low), Int(k.high)), Int(k.prime)) << k.low << " " << k.high << " " << k.draw;
        EXPECT_EQ(search.tries(), k.tries) << k.draw;
    }
}

TEST(PrimeSearch, CandidateSteps) {
    Search search;
    // The first candidate: a draw of the wrong parity moves down, or up from low.
    struct First {
        int draw, low, high, parity, candidate;
    };
    const First firsts[] = {
        {8, 8, 20, odd, 9},   {14, 8, 20, odd, 13}, {19, 8, 20, odd, 19},
        {19, 8, 20, even, 18}, {9, 9, 21, even, 10}, {15, 8, 20, any, 15},
    };
    for (const First& f : firsts) {
        scheduleDraw(search.randomSource(), f.draw, f.low, f.high);
        EXPECT_EQ(search.first(f.low, f.high, f.parity), Int(f.candidate)) << f.draw << " parity " << f.parity;
    }

    struct Step {
        int candidate, low, high, parity, next;
    };
    const Step steps[] = {
        {17, 8, 20, odd, 19}, {19, 8, 20, odd, 9}, {18, 8, 20, odd, 9},  {19, 8, 20, any, 8},
        {18, 9, 20, even, 10}, {12, 8, 20, any, 13}, {12, 8, 20, even, 14}, {1, 1, 3, odd, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(search.next(s.candidate, s.low, s.high, s.parity), Int(s.next))
            << s.candidate << " parity " << s.parity;
    }

    for (auto [low, high] : {std::pair{0, 10}, std::pair{-3, 10}, std::pair{9, 10}, std::pair{10, 10}}) {
        expectInvalidArgument([&] { search.first(low, high, odd); }, "Invalid range");
        expectInvalidArgument([&] { search.next(11, low, high, odd); }, "Invalid range");
    }
    EXPECT_NO_THROW(search.first(1, 3, odd));
    EXPECT_NO_THROW(search.first(2, 4, odd));
}

TEST(PrimeSearch, RefusedRanges) {
    Search search;
    search.generate(Int(8), Int(20));
    const std::uint32_t tries = search.tries();
    ASSERT_GE(tries, 1u);
    for (auto [low, high] : {std::pair{2, 100}, std::pair{-5, 100}, std::pair{20, 20}, std::pair{30, 20}}) {
        expectInvalidArgument([&] { search.generate(Int(low), Int(high)); }, "Invalid range");
        EXPECT_EQ(search.tries(), tries) << "refused before the count restarts";
    }
    expectInvalidArgument([&] { search.generate(Int(7), Int(8)); }, "Invalid range");
    EXPECT_EQ(search.tries(), 0u) << "a single value passes the first check, then the count restarts";
}

TEST(PrimeSearch, WidthWalkFromAFixedDraw) {
    Search search;
    // 8 | 7 = 15, then 15, 9 (wrapped), 11; 128 | 125 = 253, then 253, 255, 129, 131.
    scheduleBits(search.randomSource(), 7, 3);
    EXPECT_EQ(search.generateOfWidth(4), Int(11));
    EXPECT_EQ(search.tries(), 3u);
    scheduleBits(search.randomSource(), 124, 7);  // bit 0 is overwritten
    EXPECT_EQ(search.generateOfWidth(8), Int(131));
    EXPECT_EQ(search.tries(), 4u);
    EXPECT_EQ(search.generateOfWidth(2), Int(3));
    EXPECT_EQ(search.tries(), 1u);
    const Int three = search.generateOfWidth(3);
    EXPECT_TRUE(three == Int(5) || three == Int(7));
    EXPECT_EQ(search.tries(), 1u);

    for (std::uint32_t width : {0u, 1u}) {
        expectInvalidArgument([&] { search.generateOfWidth(width); }, "Width less than two");
        EXPECT_EQ(search.tries(), 1u);
    }
    expectInvalidArgument([&] { search.generateOfWidth(32768); }, "Invalid value");

    // The steps: wrap from the top of the window to its bottom, parity as asked.
    const Int top = powerOfTwo(8) - Int(1);
    EXPECT_EQ(search.nextOfWidth(top, 8, odd), powerOfTwo(7) + Int(1));
    EXPECT_EQ(search.nextOfWidth(top, 8, any), powerOfTwo(7));
    EXPECT_EQ(search.nextOfWidth(powerOfTwo(8) - Int(2), 8, even), powerOfTwo(7));
    EXPECT_EQ(search.nextOfWidth(Int(201), 8, odd), Int(203));
    EXPECT_EQ(search.nextOfWidth(Int(201), 8, any), Int(202));
    expectInvalidArgument([&] { search.nextOfWidth(Int(3), 0, odd); }, "Zero width");

    Int c;
    scheduleBits(search.randomSource(), 0b1010101, 7);
    search.firstCandidateOfWidth(c, 8, even);
    EXPECT_EQ(c, Int(0b11010100));
    scheduleBits(search.randomSource(), 0b1010101, 7);
    search.firstCandidateOfWidth(c, 8, any);
    EXPECT_EQ(c, Int(0b11010101));
    scheduleBits(search.randomSource(), 0b1010100, 7);
    search.firstCandidateOfWidth(c, 8, any);
    EXPECT_EQ(c, Int(0b11010100));
    expectInvalidArgument([&] { search.firstCandidateOfWidth(c, 0, odd); }, "Zero width");
}

TEST(PrimeSearch, PrimesCheckedByGmp) {
    Search search;
    for (std::uint32_t width : {5u, 13u, 16u, 33u, 64u, 127u, 256u, 521u, 1024u}) {
        const mpz_class p = toMpz(search.generateOfWidth(width));
        EXPECT_EQ(mpz_sizeinbase(p.get_mpz_t(), 2), width);
        EXPECT_GT(mpz_probab_prime_p(p.get_mpz_t(), 40), 0) << p.get_str(16);
        EXPECT_GE(search.tries(), 1u);
    }
    // The ranges of an RSA key's first prime, [3 * 2^(k-2), 2^k), and narrow ranges around a
    // prime that GMP found, whose walk must wrap to reach it.
    testing::Operands random(5);
    for (std::int32_t k : {24, 100, 512, 2048}) {
        const mpz_class low = mpz_class(3) << (k - 2);
        const mpz_class high = mpz_class(1) << k;
        const mpz_class p = toMpz(search.generate(fromMpz<32768>(low), fromMpz<32768>(high)));
        EXPECT_TRUE(low <= p && p < high) << k;
        EXPECT_GT(mpz_probab_prime_p(p.get_mpz_t(), 40), 0) << p.get_str(16);
    }
    for (std::uint32_t bits : {40u, 300u, 700u}) {
        mpz_class q;
        const mpz_class start = random.magnitude(bits);
        mpz_nextprime(q.get_mpz_t(), start.get_mpz_t());
        const mpz_class low = q - 2;
        const mpz_class high = q + 1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(toMpz(search.generate(fromMpz<32768>(low), fromMpz<32768>(high))), q) << bits;
            EXPECT_LE(search.tries(), 2u);
        }
    }
}

TEST(PrimeSearch, StopAlreadySet) {
    std::atomic<bool> stop{true};
    Search search(&stop);
    EXPECT_EQ(search.generate(Int(10), Int(12)), Int(0));
    EXPECT_EQ(search.tries(), 1u);
    EXPECT_EQ(search.generateOfWidth(64), Int(0));
    EXPECT_EQ(search.tries(), 1u);
    stop = false;
    EXPECT_EQ(search.generate(Int(10), Int(12)), Int(11));
}

TEST(PrimeSearch, TerminateReachesTheTesterAndItsTests) {
    Search search;
    search.terminate();
    EXPECT_TRUE(search.primeTester().isTerminated());
    EXPECT_TRUE(search.primeTester().algorithm(0)->isTerminated());
    EXPECT_FALSE(search.primeTester().smallPrimeTable().isTerminated());
    EXPECT_EQ(search.generateOfWidth(16), Int(0));
    EXPECT_EQ(search.tries(), 1u);
    EXPECT_TRUE(search.isPrime(Int(97)));
    expectInvalidArgument([&] { search.isPrime(Int(0)); }, "Invalid value");
}

// The outside flag reaches the tester as well: a stop ends a candidate's Miller-Rabin test
// between its steps instead of after all ten rounds (the test of a large candidate is what a
// cancelled key dialog would otherwise wait for). The table still decides what it can.
TEST(PrimeSearch, OutsideStopReachesATestUnderWay) {
    const Int mersenne127 = (Int(1) << 127) - Int(1);
    std::atomic<bool> stop{false};
    Search search(&stop);
    EXPECT_EQ(search.primeTester().algorithm(0)->externalFlag(), &stop);
    EXPECT_TRUE(search.isPrime(mersenne127));
    stop = true;
    EXPECT_FALSE(search.isPrime(mersenne127));
    EXPECT_TRUE(search.isPrime(Int(97)));
    stop = false;
    EXPECT_TRUE(search.isPrime(mersenne127));
}

// Runs `body` on a search in another thread, waits until it has formed `minimumTries`
// candidates (or has ended), raises the stop and returns the answer with the count seen right
// after the stop.
template <class Body>
std::pair<Int, std::uint32_t> stopFromAnotherThread(Search& search, std::atomic<bool>& stop, std::uint32_t minimumTries,
                                                    Body body, std::uint32_t& countAfterStop) {
    auto answer = std::async(std::launch::async, [&] { return body(search); });
    std::uint32_t seen = 0;
    const bool reached = testing::waitUntil([&] {
        const std::uint32_t now = search.tries();
        EXPECT_GE(now, seen) << "the count only grows during a search";
        seen = now;
        return now >= minimumTries || answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    EXPECT_TRUE(reached) << "the search neither formed " << minimumTries << " candidates nor ended";
    stop = true;
    countAfterStop = search.tries();
    return {answer.get(), countAfterStop};
}

TEST(PrimeSearch, StopFromAnotherThreadEndsARangeWithoutPrimes) {
    std::atomic<bool> stop{false};
    Search search(&stop);
    std::uint32_t countAfterStop = 0;
    const auto [answer, count] = stopFromAnotherThread(
        search, stop, 50, [](Search& s) { return s.generate(Int(24), Int(28)); }, countAfterStop);
    EXPECT_EQ(answer, Int(0));
    EXPECT_GE(count, 50u);
    EXPECT_LE(search.tries(), countAfterStop + 1);
}

TEST(PrimeSearch, StopFromAnotherThreadEndsA2048BitSearchWithinOneCandidate) {
    // A search that found its prime before the stop came is run again, until one is caught;
    // few are needed, as a 2048-bit search forms several hundred candidates on average.
    const auto start = std::chrono::steady_clock::now();
    int attempts = 0;
    for (; testing::withinWaitLimit(start); ++attempts) {
        std::atomic<bool> stop{false};
        Search search(&stop);
        std::uint32_t countAfterStop = 0;
        const auto result = stopFromAnotherThread(
            search, stop, 40, [](Search& s) { return s.generateOfWidth(2048); }, countAfterStop);
        if (result.first.isNotZero()) {
            ASSERT_EQ(bitLength(result.first), 2048u);
            continue;  // the prime was found before the stop was raised
        }
        EXPECT_LE(search.tries(), countAfterStop + 1) << "the stop is seen before the next candidate's test";
        return;
    }
    FAIL() << "all " << attempts << " searches ended before the stop";
}

}  // namespace
}  // namespace quorvel
