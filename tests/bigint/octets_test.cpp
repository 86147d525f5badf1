// Octet strings in and out, machine integers, and conversions between capacities.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gmp_oracle.h"

namespace quorvel {
namespace {

using testing::fromMpz;
using testing::toMpz;
using Int = NLongInt<32768>;

// Each int is cast to one octet, so only its low 8 bits are kept.
NOctetString hex(std::initializer_list<int> octets) {
    NOctetString out;
    for (int o : octets) out.push_back(static_cast<std::uint8_t>(o));
    return out;
}

TEST(Octets, ReadsTwosComplement) {
    struct Case {
        NOctetString octets;
        bool bigEndian;
        int value;
    };
    // The first octet's top bit gives the sign. Big-endian FF 7F is 0xFF7F = -129, and
    // little-endian 00 80 is 0x8000 = -32768. Leading FF octets change nothing: FF FB and FB both
    // read -5. An empty string reads 0.
    const Case cases[] = {
        {{}, true, 0},
        {hex({0x00, 0x00}), true, 0},
        {hex({0xFF}), true, -1},
        {hex({0x80}), true, -128},
        {hex({0x00, 0x80}), true, 128},
        {hex({0xFF, 0x7F}), true, -129},
        {hex({0x80, 0x00}), false, 128},
        {hex({0x00, 0x80}), false, -32768},
        {hex({0xFF, 0xFF, 0xFF, 0xFE}), true, -2},
        {hex({0xFB}), true, -5},
        {hex({0xFF, 0xFB}), true, -5},
    };
    for (const Case& c : cases) {
        const Int x(c.octets, c.bigEndian);
        EXPECT_EQ(x, Int(c.value)) << c.value;
        EXPECT_EQ(x.status(), NLongNum::statusExact);
        EXPECT_EQ(x.isZero(), c.value == 0);
        EXPECT_EQ(NLongInt<256>(c.octets, c.bigEndian), NLongInt<256>(c.value));
    }
}

TEST(Octets, MagnitudeReachingTheTopCellReportsOverflow) {
    NOctetString big(4096, 0);
    big[0] = 0x01;  // 2^32760: the top cell's first bit
    const Int x(big, true);
    // 4096 octets are 32768 bits, and this bit sits at 8·4095 = 32760 = 24·1365, the start of the
    // top cell. Reaching it sets overflow although no bit is lost.
    EXPECT_EQ(x.status(), NLongNum::statusOverflow);
    EXPECT_EQ(toMpz(x), mpz_class(1) << 32760) << "the value is kept in full";

    // 4095 octets led by 7F are 2^32759 - 1, below the top cell, so the read stays exact.
    NOctetString below(4095, 0xFF);
    below[0] = 0x7F;
    EXPECT_EQ(Int(below, true).status(), NLongNum::statusExact);

    NOctetString negative(32, 0);
    negative[0] = 0x80;
    // 80 followed by 31 zero octets is -2^255. Its magnitude reaches the top cell, which gives the
    // negative overflow status.
    const NLongInt<256> n(negative, true);
    EXPECT_EQ(n.sign(), NLongNum::signNegative);
    EXPECT_EQ(n.status(), NLongNum::statusNegativeOverflow);
}

TEST(Octets, InputLongerThanTheCapacityKeepsTheLowBits) {
    // 2^32768 + 5 cuts to 5; 2^32768 alone cuts to a true zero.
    NOctetString octets(4097, 0);
    // In 4097 octets, octets[0] = 1 is 2^(8·4096) = 2^32768, one bit above the capacity, and
    // octets[4096] is the lowest octet.
    octets[0] = 0x01;
    octets[4096] = 0x05;
    const Int x(octets, true);
    EXPECT_EQ(x.status(), NLongNum::statusOverflow);
    EXPECT_EQ(x, Int(5));
    // With the low octet cleared, the whole magnitude is cut away: the value is a true zero, yet
    // the status still reports the loss.
    octets[4096] = 0;
    const Int zero(octets, true);
    EXPECT_EQ(zero.status(), NLongNum::statusOverflow);
    EXPECT_TRUE(zero.isZero());
}

TEST(Octets, WritesShortestOrFixedLength) {
    struct Case {
        int value;
        std::uint32_t length;
        bool bigEndian;
        NOctetString octets;
    };
    // Length 0 asks for the shortest two's complement form. 128 and 255 need a leading 00 so their
    // top bit is not read as a sign, -128 fits in the single octet 80, and 0 still gives one
    // octet. A fixed length pads with sign octets or keeps only the low octets, so 0x123456 in two
    // octets becomes 34 56.
    const Case cases[] = {
        {0, 0, true, hex({0x00})},
        {0, 3, true, hex({0x00, 0x00, 0x00})},
        {128, 0, true, hex({0x00, 0x80})},
        {128, 0, false, hex({0x80, 0x00})},
        {-128, 0, true, hex({0x80})},
        {-129, 0, true, hex({0xFF, 0x7F})},
        {-5, 0, true, hex({0xFB})},
        {-1, 4, true, hex({0xFF, 0xFF, 0xFF, 0xFF})},
        {0x123456, 2, true, hex({0x34, 0x56})},
        {127, 0, true, hex({0x7F})},
        {255, 0, true, hex({0x00, 0xFF})},
    };
    for (const Case& c : cases) EXPECT_EQ(Int(c.value).toOctets(c.length, c.bigEndian), c.octets) << c.value;
    EXPECT_EQ(NLongInt<256>(512).toOctets(8, true), hex({0, 0, 0, 0, 0, 0, 2, 0}));
    // Little-endian puts the low octet first: 512 = 0x0200 gives 00 02 and then six zeros.
    EXPECT_EQ(NLongInt<256>(512).toOctets(8, false), hex({0, 2, 0, 0, 0, 0, 0, 0}));
}

TEST(Octets, MachineIntegers) {
    const Int minimum(INT32_MIN);
    EXPECT_EQ(toMpz(minimum), mpz_class(-2147483648.0));
    EXPECT_EQ(Int(0).sign(), NLongNum::signZero);
    Int x(5);
    // Assigning a machine integer must fully replace the earlier value, down to zero.
    x = INT32_MIN;
    EXPECT_EQ(x, minimum);
    x = 0;
    EXPECT_TRUE(x.isZero());
    x = 0x7FFFFFFF;
    EXPECT_EQ(toMpz(x), mpz_class(2147483647));
}

template <std::uint32_t bits>
void roundTrips(std::uint64_t seed) {
    testing::Operands ops(seed);
    // Everything below 2^(W (capacity - 1)) comes back exactly.
    const std::uint32_t limit = NLongInt<bits>::digitWidth * (NLongInt<bits>::capacity - 1);
    for (std::uint32_t size : {1u, 7u, 8u, 9u, 63u, 64u, 65u, limit / 2, limit - 1, limit}) {
        for (int round = 0; round < 3; ++round) {
            const mpz_class v = ops.signedValue(size);
            const NLongInt<bits> x = fromMpz<bits>(v);
            const NOctetString octets = x.toOctets(0, true);
            const NLongInt<bits> back(octets, true);
            ASSERT_EQ(back.status(), NLongNum::statusExact) << bits << " " << size;
            ASSERT_EQ(toMpz(back), v);
            // GMP reads the same octets on its own, so the octets themselves are checked, not only
            // the round trip.
            ASSERT_EQ(testing::octetsToMpz(octets), v);
            NOctetString little = x.toOctets(0, false);
            std::reverse(little.begin(), little.end());
            ASSERT_EQ(little, octets);
        }
    }
}

TEST(Octets, RoundTripsAtEveryCapacity) {
    roundTrips<256>(1);
    roundTrips<16384>(2);
    roundTrips<32768>(3);
    roundTrips<65536>(4);
    roundTrips<98304>(5);
    roundTrips<131072>(6);
    roundTrips<196608>(7);
}

// Reads octet strings of every shape against GMP: the two's complement value of the octets,
// its magnitude cut to the capacity, and the status that a magnitude reaching the top cell sets.
// Lengths run around the digit boundaries, the top cell and past the capacity, in both octet
// orders, with zero and FF runs that carry a negative input's complement through many octets.
template <std::uint32_t bits>
void readsOctetsLikeGmp(std::uint64_t seed) {
    using N = NLongInt<bits>;
    const std::uint64_t topCellStart = std::uint64_t{N::capacity - 1} * N::digitWidth;
    // cellOctets covers every cell and can exceed bits / 8, e.g. 1366 cells of 24 bits are 32784
    // bits, which is 4098 octets.
    const std::uint32_t cellOctets = static_cast<std::uint32_t>((std::uint64_t{N::capacity} * N::digitWidth + 7) / 8);
    std::mt19937_64 rng(seed);
    std::vector<std::uint32_t> lengths = {1, 2, 3, 4, 5, 7, 8, 9, 16, 17};
    for (std::uint32_t near : {static_cast<std::uint32_t>(topCellStart / 8), bits / 8, cellOctets}) {
        // Adds five lengths, near - 2 to near + 2, around the top cell, the capacity and the end
        // of the cells.
        for (std::uint32_t d = 0; d < 5; ++d) lengths.insert(lengths.end(), {near - 2 + d});
    }
    lengths.push_back(cellOctets + 40);
    for (const std::uint32_t length : lengths) {
        for (int shape = 0; shape < 6; ++shape) {
            NOctetString octets(length);
            for (std::uint8_t& o : octets) o = static_cast<std::uint8_t>(rng());
            switch (shape) {
                case 0:  // random with the sign bit clear
                    octets[0] &= 0x7F;
                    break;
                case 1:  // random negative
                    octets[0] |= 0x80;
                    break;
                case 2:  // a negative with zeros at the bottom: the complement's carry runs up
                    // Zeros in the low half make the two's complement carry run up through them.
                    // With one octet, the string becomes 80.
                    std::fill(octets.begin() + length / 2, octets.end(), 0);
                    octets[0] |= 0x80;
                    break;
                case 3:  // FF throughout except the lowest octet: a small negative value
                    // Reads as the low octet minus 256, so magnitudes run from 1 to 256 at any
                    // length.
                    std::fill(octets.begin(), octets.end() - 1, 0xFF);
                    break;
                case 4:  // a single set bit at the top octet's highest value bit
                    std::fill(octets.begin(), octets.end(), 0);
                    // 0x40 is bit 8·length - 2, the highest bit a non-negative string of this
                    // length can set.
                    octets[0] = 0x40;
                    break;
                default:  // zeros with a low octet
                    std::fill(octets.begin(), octets.end() - 1, 0);
                    break;
            }
            const mpz_class v = testing::octetsToMpz(octets);
            const mpz_class magnitude = abs(v);
            // The reading keeps the low `bits` bits of the magnitude and then applies the sign. It
            // does not keep the low bits of the two's complement pattern.
            const mpz_class kept = magnitude & ((mpz_class(1) << bits) - 1);
            // This tests whether the uncut magnitude has a bit at topCellStart or above. That
            // alone decides the status, even when the cut leaves zero.
            const bool reachesTopCell = mpz_sizeinbase(magnitude.get_mpz_t(), 2) > topCellStart && magnitude != 0;
            // mpz_sizeinbase gives 1 for zero, so zero is set to 0 bits and uses no cells. For
            // example, 25 kept bits over 24-bit cells use 2.
            const std::size_t keptBits = kept == 0 ? 0 : mpz_sizeinbase(kept.get_mpz_t(), 2);
            const auto usedCells = static_cast<std::uint32_t>((keptBits + N::digitWidth - 1) / N::digitWidth);
            const NOctetString little(octets.rbegin(), octets.rend());
            for (const N& x : {N(octets, true), N(little, false)}) {
                SCOPED_TRACE(::testing::Message() << bits << " bits, " << length << " octets, shape " << shape);
                ASSERT_EQ(toMpz(x), v < 0 ? mpz_class(-kept) : kept);
                ASSERT_EQ(x.sign(), kept == 0 ? NLongNum::signZero : (v < 0 ? NLongNum::signNegative : NLongNum::signPositive));
                const NLongNum::status_type status = !reachesTopCell ? NLongNum::statusExact
                                                     : v < 0         ? NLongNum::statusNegativeOverflow
                                                                     : NLongNum::statusOverflow;
                ASSERT_EQ(x.status(), status);
                ASSERT_EQ(typename N::accessor_type(&x).length(), usedCells) << "cells above the value stay clear";
            }
        }
    }
}

TEST(Octets, ReadsEveryShapeLikeGmp) {
    readsOctetsLikeGmp<256>(21);
    readsOctetsLikeGmp<32768>(22);
    readsOctetsLikeGmp<65536>(23);
}

TEST(Conversions, WideningAndNarrowing) {
    testing::Operands ops(11);
    for (std::uint32_t size : {1u, 23u, 24u, 25u, 1000u, 16384u, 32767u, 32768u}) {
        const mpz_class v = ops.signedValue(size);
        const Int x = fromMpz<32768>(v);
        // Widening must be exact, and narrowing back must restore both the value and its cell
        // count.
        const NLongInt<65536> wide(x);
        EXPECT_EQ(toMpz(wide), v);
        EXPECT_EQ(wide.status(), NLongNum::statusExact);
        const Int back(wide);
        EXPECT_EQ(back, x);
        EXPECT_EQ(NLongInt<32768>::accessor_type(&back).length(), NLongInt<32768>::accessor_type(&x).length());
        NLongInt<196608> widest;
        widest = NLongInt<131072>(wide);
        EXPECT_EQ(toMpz(widest), v);
        EXPECT_EQ(toMpz(NLongInt<32768>(NLongInt<16384>(fromMpz<16384>(v >> 16400)))), v >> 16400);
    }
    // Narrowing keeps the low-order bits with statusExact.
    const mpz_class big = (mpz_class(3) << 40000) + 12345;
    // 3·2^40000 + 12345 narrowed to 32768 bits keeps only 12345.
    Int cut;
    cut = fromMpz<65536>(big);
    EXPECT_EQ(cut, Int(12345));
    EXPECT_EQ(cut.status(), NLongNum::statusExact);
    const Int gone(fromMpz<65536>(mpz_class(1) << 40000));
    EXPECT_TRUE(gone.isZero());
    // 2^32768 lies inside the top cell's storage (1366 cells of 24 bits reach 32784 bits) but
    // above the 32768-bit capacity, so it is cut. The sign must then be signZero, not positive.
    const Int topOnly(fromMpz<65536>(mpz_class(1) << 32768));
    EXPECT_TRUE(topOnly.isZero()) << "bits cut from the top cell leave a true zero";
    EXPECT_EQ(topOnly.sign(), NLongNum::signZero);
}

}  // namespace
}  // namespace quorvel
