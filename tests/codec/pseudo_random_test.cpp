// The pseudo-random generator: register steps, output packing, seeding and the range helpers.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <memory>
#include <string>

#include "codec/pseudo_random.h"

namespace quorvel {
namespace {

using Generator = NPseudoRandomGenerator63;

NOctetString octets(std::initializer_list<int> values) {
    NOctetString out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(PseudoRandom, RegisterStepsAndPacking) {
    Generator g;
    ASSERT_TRUE(g.setState(1));
    EXPECT_EQ(g.generate(8, false), octets({0x80}));
    auto copy = g.clone();
    EXPECT_EQ(copy->generate(63, true), g.generate(63, true)) << "a clone continues the same sequence";

    struct Case {
        unsigned nbits;
        bool rightAlign;
        NOctetString out;
    };
    const Case cases[] = {
        {3, true, octets({0x04})},
        {3, false, octets({0x80})},
        {80, false, octets({0x80, 0, 0, 0, 0, 0, 0, 0x01, 0xFF, 0xFF})},
        {0, false, {}},
    };
    for (const Case& c : cases) {
        Generator r;
        r.setState(1);
        EXPECT_EQ(r.generate(c.nbits, c.rightAlign), c.out) << c.nbits;
    }
}

TEST(PseudoRandom, StateAfterEightStepsFromOne) {
    // From state 1, eight steps leave bits 55 to 62: the next 63 output bits are those of the
    // state, bit 0 first.
    Generator g;
    g.setState(1);
    g.generate(8, false);
    const NOctetString next = g.generate(63, false);
    std::uint64_t bitsOut = 0;
    for (int i = 0; i < 63; ++i) {
        if ((next[i / 8] >> (7 - i % 8)) & 1) bitsOut |= std::uint64_t{1} << i;
    }
    EXPECT_EQ(bitsOut, std::uint64_t{0xFF} << 55);
}

TEST(PseudoRandom, SetStateAndEmptyDraws) {
    Generator g;
    EXPECT_FALSE(g.setState(0));
    EXPECT_TRUE(g.setState(~std::uint64_t{0}));
    Generator h;
    h.setState((std::uint64_t{1} << 63) - 1);
    EXPECT_EQ(g.generate(64, false), h.generate(64, false)) << "bit 63 is not part of the register";
    EXPECT_TRUE(g.generate(0, true).empty());
    Generator a, b;
    a.setState(12345);
    b.setState(12345);
    a.generate(0, false);
    EXPECT_EQ(a.generate(40, false), b.generate(40, false)) << "an empty draw does not move the register";
    EXPECT_EQ(g.degree(), 63);
    EXPECT_EQ(g.seedBits(), 63);
    EXPECT_TRUE(g.isSeeded());
}

TEST(Seeding, SeedOctetsAndDigest) {
    const NOctetString seed = timeSeedOctets(0x01020304, 0x05060708u, 0x0A0B0C0Du);
    EXPECT_EQ(seed, octets({0x03, 0x08, 0x0C, 0x07, 0x01, 0x02, 0x0D, 0x06, 0x0A, 0x0B, 0x05, 0x04}));
    std::array<unsigned char, 20> d{};
    SHA1(seed.data(), seed.size(), d.data());
    std::uint64_t first64 = 0;
    for (int i = 0; i < 8; ++i) first64 = (first64 << 8) | d[i];
    EXPECT_EQ(seedFromMaterial(seed, 63), first64 >> 1);
    EXPECT_EQ(seedFromMaterial(seed, 64), first64);
    EXPECT_EQ(seedFromMaterial(seed, 4), std::uint64_t{d[0]} >> 4);
}

NOctetString firstBitsOfNewGenerator() {
    Generator g;
    return g.generate(63, true);
}

TEST(Seeding, GeneratorsNeverStartAlike) {
    // Built in the same second at the same stack address, they still differ: the operating
    // system's random octets enter every seed.
    const NOctetString a = firstBitsOfNewGenerator();
    const NOctetString b = firstBitsOfNewGenerator();
    EXPECT_NE(a, b);
    EXPECT_NE(a, NOctetString(8, 0)) << "a new register is never zero";
    EXPECT_EQ(a[0] & 0x80, 0) << "63 bits right-aligned in 8 octets";
}

TEST(RandomRange, FoldsDrawsAboveTheSpan) {
    Generator g;
    g.setState(0xFF);  // the next eight output bits are ones
    EXPECT_EQ(randomInRange<std::uint32_t>(g, 0, 255), 127u);
    g.setState(0xFF);
    EXPECT_EQ(randomInRange<std::uint32_t>(g, 0, 256), 255u);
    g.setState(0xFFFFFFFF);
    EXPECT_EQ(randomInRange<std::uint32_t>(g, 0, 0xFFFFFFFF), 0x7FFFFFFFu);
    // A 7-bit draw of 1111110 (126) over [0, 101) rotates left within 7 bits through 125, 123,
    // 119 and 111 to 95.
    g.setState(0x3F);
    EXPECT_EQ(randomInRange<std::uint32_t>(g, 0, 101), 95u);
    Generator h;
    h.setState(777);
    Generator untouched;
    untouched.setState(777);
    EXPECT_EQ(randomInRange<std::uint32_t>(h, 5, 6), 5u);
    EXPECT_EQ(h.generate(32, false), untouched.generate(32, false)) << "a range of one value draws nothing";
    EXPECT_THROW(randomInRange<std::uint32_t>(h, 7, 7), std::invalid_argument);
    EXPECT_THROW(randomInRange<std::uint32_t>(h, 8, 7), std::invalid_argument);
}

TEST(RandomRange, BigIntegersStayInRange) {
    using Int = NLongInt<32768>;
    Generator g;
    Int lo(1);
    lo <<= 1023;
    Int hi(lo);
    hi <<= 1;
    for (int i = 0; i < 50; ++i) {
        const Int v = randomInRange<Int>(g, lo, hi);
        ASSERT_TRUE(lo <= v && v < hi);
    }
    EXPECT_THROW(randomInRange<Int>(g, Int(-1), Int(5)), std::invalid_argument);
    EXPECT_THROW(randomInRange<Int>(g, hi, lo), std::invalid_argument);
    g.setState(1);
    Generator same;
    same.setState(1);
    EXPECT_EQ(randomBits<Int>(g, 80).toOctets(10, true), same.generate(80, true));
    EXPECT_EQ(randomBits<std::uint32_t>(g, 0), 0u);
}

// The bits of the octets, most significant first, the last `k` of them.
std::string lastBits(const NOctetString& octets, std::size_t k) {
    std::string bits;
    for (std::uint8_t octet : octets) {
        for (int i = 7; i >= 0; --i) bits.push_back((octet >> i & 1) != 0 ? '1' : '0');
    }
    return bits.substr(bits.size() - k);
}

TEST(RandomRange, FoldsAtTheFullWidthOfTheNumbers) {
    // Over [0, 2^(k-1) + 1) a k-bit draw above the span has its top bit set: it is rotated
    // left within its k bits until the top bit is clear, or halved when all bits are set. Each
    // draw is read again from a copy of the register and folded here as a string of bits; k is
    // the numbers' full width, where 2^k itself does not fit, and one bit less.
    using Int = NLongInt<32768>;
    for (std::uint32_t k : {32768u, 32767u}) {
        SCOPED_TRACE(k);
        Int hi(1);
        hi <<= static_cast<std::int32_t>(k - 1);
        ++hi;
        const std::string span = "1" + std::string(k - 1, '0');
        Generator g;
        g.setState(0x2545F4914F6CDD1D);
        int folded = 0;
        for (int i = 0; i < 20; ++i) {
            const std::unique_ptr<NPseudoRandomAlg<std::uint64_t>> copy = g.clone();
            const Int v = randomInRange<Int>(g, Int(0), hi);
            ASSERT_NE(v.sign(), NLongNum::signNegative) << i;
            ASSERT_TRUE(v < hi) << i;

            std::string expected = lastBits(copy->generate(k, true), k);
            if (expected[0] == '1' && expected != span) {
                ++folded;
                if (expected.find('0') == std::string::npos) {
                    expected = "0" + expected.substr(0, k - 1);
                } else {
                    while (expected[0] == '1') expected = expected.substr(1) + expected[0];
                }
            }
            ASSERT_EQ(lastBits(v.toOctets(k / 8 + 1, true), k), expected) << i;
        }
        EXPECT_GE(folded, 5) << "the draws exercise the fold";
    }
}

TEST(RandomBits, EveryBitPositionMoves) {
    Generator g;
    std::uint32_t seenOne = 0;
    std::uint32_t seenZero = 0;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t v = randomBits<std::uint32_t>(g, 32);
        seenOne |= v;
        seenZero |= ~v;
    }
    EXPECT_EQ(seenOne, 0xFFFFFFFFu);
    EXPECT_EQ(seenZero, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace quorvel
