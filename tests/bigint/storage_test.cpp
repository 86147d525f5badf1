// Layout, bookkeeping, the overflow check, repacking and two's complement.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bigint/long_int.h"
#include "bigint/long_int_digits.h"

namespace quorvel {
namespace {

// Opens the protected parts of an integer to the tests.
template <std::uint32_t bits>
struct Probe : NLongInt<bits> {
    using Base = NLongInt<bits>;
    using Base::Base;
    using Base::checkOverflow;
    using Base::digits;
    using Base::used;
    // Writable reference to cell i with no bounds check, so a test can plant values such as an
    // oversized top cell.
    std::uint64_t& cell(std::uint32_t i) { return digits[i]; }
};

// Checks the per-size layout: digit width, cell count and topBits, the bits the top cell may hold,
// which is bits minus (capacity - 1) * width; for 32768 bits at width 24 that is 32768 - 1365 * 24
// = 8 in cell 1366.
template <std::uint32_t bits>
void expectLayout(std::uint32_t width, std::uint32_t cells, std::uint32_t top) {
    EXPECT_EQ(NLongInt<bits>::digitWidth, width) << bits;
    EXPECT_EQ(NLongInt<bits>::capacity, cells) << bits;
    EXPECT_EQ(NLongInt<bits>::topBits, top) << bits;
    EXPECT_EQ(NLongInt<bits>::initDigitWidth(), width);
    EXPECT_EQ(NLongInt<bits>::capacityBits(), bits);
    // Two digits multiply to 2 * width bits, and summing a column of such products adds up to
    // bitLength(bits) more; for 32768 bits, 2 * 24 + 16 = 64 just fits, for 256 bits 54 + 9 = 63.
    EXPECT_LE(2 * width + bitLength(bits), 64u) << "a column of digit products must fit a cell";
}

TEST(Storage, DigitWidthsAndCapacities) {
    // For 256 bits at width 27: 9 * 27 = 243, leaving 13 bits for the tenth cell.
    expectLayout<256>(27, 10, 13);
    expectLayout<16384>(24, 683, 16);
    expectLayout<32768>(24, 1366, 8);
    expectLayout<65536>(23, 2850, 9);
    expectLayout<98304>(23, 4275, 2);
    expectLayout<131072>(23, 5699, 18);
    expectLayout<196608>(23, 8549, 4);
}

TEST(Storage, GenericBitLength) {
    EXPECT_EQ(bitLength(0u), 0u);
    EXPECT_EQ(bitLength(1u), 1u);
    EXPECT_EQ(bitLength(std::uint32_t{0xFFFFFFFF}), 32u);
    EXPECT_EQ(bitLength(std::uint64_t{1} << 63), 64u);
    // 16384 is 2^14, so it needs 15 bits.
    EXPECT_EQ(bitLength(16384), 15u);
    EXPECT_EQ(bitLength(196608u), 18u);
    // A negative built-in integer counts all its bits, so int32 -1 gives 32.
    EXPECT_EQ(bitLength(std::int32_t{-1}), 32u);
    // The free bitLength on a negative NLongInt gives the full capacity, while the member
    // bitLength gives the length of the magnitude, 3 for -5.
    EXPECT_EQ(bitLength(NLongInt<32768>(-5)), 32768u);
    EXPECT_EQ(bitLength(NLongInt<32768>(5)), 3u);
    EXPECT_EQ(NLongInt<32768>(-5).bitLength(), 3u);
}

TEST(Storage, NewAndCopiedValues) {
    // A default value has no used digits, a zero sign, exact status and every cell zeroed.
    Probe<32768> x;
    EXPECT_EQ(x.used, 0u);
    EXPECT_EQ(x.sign(), NLongNum::signZero);
    EXPECT_EQ(x.status(), NLongNum::statusExact);
    for (std::uint32_t i = 0; i < NLongInt<32768>::capacity; ++i) ASSERT_EQ(x.cell(i), 0u);

    NLongInt<32768> y(77);
    y.setStatus(NLongNum::statusOverflow);
    // Copy construction and assignment carry the value but come back with exact status;
    // self-assignment leaves even the overflow status in place.
    NLongInt<32768> copy(y);
    EXPECT_EQ(copy, y);
    EXPECT_EQ(copy.status(), NLongNum::statusExact);
    NLongInt<32768> assigned;
    assigned = y;
    EXPECT_EQ(assigned.status(), NLongNum::statusExact);
    y = y;  // self-assignment keeps even the status
    EXPECT_EQ(y.status(), NLongNum::statusOverflow);
}

TEST(Storage, CheckOverflowClipsTheTopCell) {
    Probe<32768> x(1);
    const std::uint32_t top = NLongInt<32768>::capacity - 1;
    // 0x1FF needs nine bits but the top cell here holds only topBits = 8, so the ninth bit is cut,
    // leaving 0xFF, and the status turns to overflow.
    x.cell(top) = 0x1FF;
    x.used = top + 1;
    x.checkOverflow();
    EXPECT_EQ(x.cell(top), 0xFFu);
    EXPECT_EQ(x.status(), NLongNum::statusOverflow);

    Probe<32768> y(1);
    // 0xFF fits the eight top bits exactly, so nothing is clipped and the status stays exact.
    y.cell(top) = 0xFF;
    y.used = top + 1;
    y.checkOverflow();
    EXPECT_EQ(y.cell(top), 0xFFu);
    EXPECT_EQ(y.status(), NLongNum::statusExact);
}

TEST(Storage, ValueClearedByTheOverflowCheckReadsAsZero) {
    // Only the top cell held anything: clearing it leaves zero, which must be a true zero.
    Probe<32768> x;
    const std::uint32_t top = NLongInt<32768>::capacity - 1;
    // 0x100 is bit 8 alone, just above the top cell's eight bits, so clipping leaves no nonzero
    // cell at all.
    x.cell(top) = 0x100;
    x.used = top + 1;
    x.setSign(NLongNum::signPositive);
    x.checkOverflow();
    EXPECT_EQ(x.status(), NLongNum::statusOverflow);
    // used must fall to 0 and isZero must hold even though the sign was set positive before the
    // check.
    EXPECT_EQ(x.used, 0u);
    EXPECT_TRUE(x.isZero());

    NLongInt<32768> shifted(1);
    // Shifting 1 left by the whole capacity moves it out entirely: an overflowed zero, which
    // division then refuses as a divisor.
    shifted <<= 32768;
    EXPECT_EQ(shifted.status(), NLongNum::statusOverflow);
    EXPECT_TRUE(shifted.isZero());
    NLongInt<32768> dividend(7);
    EXPECT_THROW(dividend /= shifted, std::invalid_argument);
}

TEST(Storage, CountsAndSignificantBits) {
    const std::vector<std::uint64_t> zeros(NLongInt<32768>::capacity, 0);
    // All-zero cells and a null pointer with count 0 both count as no used digits.
    EXPECT_EQ(NLongIntDigits<32768>::countUsedDigits(zeros.data(), NLongIntDigits<32768>::allDigits), 0u);
    EXPECT_EQ(NLongIntDigits<32768>::countUsedDigits(nullptr, 0), 0u);
    const std::uint64_t one[1] = {1};
    EXPECT_EQ(NLongIntDigits<32768>::significantBits(one, 1, 24), 1u);
    const std::uint64_t topBit[3] = {0, 0, 1};
    // Cell 2 holds 1 at width 23, so the highest set bit is number 2 * 23 + 1 = 47.
    EXPECT_EQ(NLongIntDigits<32768>::significantBits(topBit, 3, 23), 47u);
    EXPECT_EQ(NLongIntDigits<32768>::significantBits(zeros.data(), 5, 24), 0u);
    // 1 << 30 lies above a 24-bit digit, so the value reads as having no significant bits.
    const std::uint64_t aboveWidth[1] = {std::uint64_t{1} << 30};
    EXPECT_EQ(NLongIntDigits<32768>::significantBits(aboveWidth, 1, 24), 0u)
        << "bits above the width are not looked at";
}

TEST(Storage, AccessorWithoutIntegerThrows) {
    // A default accessor refers to no integer, so width, digits and length all throw
    // inconsistent_operation.
    const NLongInt<32768>::accessor_type empty;
    EXPECT_THROW(empty.width(), inconsistent_operation);
    EXPECT_THROW(empty.digits(), inconsistent_operation);
    EXPECT_THROW(empty.length(), inconsistent_operation);
    // 2^30 at width 24 splits into digit 0 = 0 and digit 1 = 2^6 = 64, hence length 2.
    const NLongInt<32768> x(1 << 30);
    const NLongInt<32768>::accessor_type view(&x);
    EXPECT_EQ(view.width(), 24u);
    EXPECT_EQ(view.length(), 2u);
    EXPECT_EQ(view.digits()[1], 64u);
}

using Cells = std::vector<std::uint64_t>;
using Int = NLongInt<32768>;
using Digits = NLongIntDigits<32768>;

TEST(Repack, WidensAndNarrowsInPlace) {
    Cells c = {1, 2, 3, 4};
    // Arguments run target, target count, target width, then source, source count, source width;
    // the four 8-bit digits 1, 2, 3, 4 become the 24-bit digits 1 + 2 * 256 + 3 * 65536 and 4, and
    // the target cells past the value are zeroed.
    Digits::repackDigits(c.data(), 4, 24, c.data(), 4, 8);
    EXPECT_EQ(c, (Cells{3 * 65536 + 2 * 256 + 1, 4, 0, 0}));

    Cells wide = {3 * 65536 + 2 * 256 + 1, 4, 0, 0, 0, 0, 0, 0};
    // The reverse splits each 24-bit digit into three 8-bit ones; only two source cells are read
    // and the remaining target cells become zero.
    Digits::repackDigits(wide.data(), 8, 8, wide.data(), 2, 24);
    EXPECT_EQ(wide, (Cells{1, 2, 3, 4, 0, 0, 0, 0}));

    Cells source = {3 * 65536 + 2 * 256 + 1, 4};
    Cells cut(3);
    // The target has room for three 8-bit digits only, so the fourth, 4, is dropped with no error.
    Digits::repackDigits(cut.data(), 3, 8, source.data(), 2, 24);
    EXPECT_EQ(cut, (Cells{1, 2, 3})) << "the 04 is lost without report";

    Cells mixed = {(1u << 23) - 1, 1};
    // Read at width 24 the value is (2^23 - 1) + 1 * 2^24; at width 23 its low digit is all ones
    // and the rest, 2^24 / 2^23, is 2.
    Digits::repackDigits(mixed.data(), 2, 23, mixed.data(), 2, 24);
    EXPECT_EQ(mixed, (Cells{(1u << 23) - 1, 2}));
}

TEST(Repack, CountsWidthsAndBitsAboveTheWidth) {
    Cells t = {9, 9};
    const Cells s = {5};
    // A target count of 0 writes nothing, while a source count of 0 is a zero value and clears the
    // whole target.
    Digits::repackDigits(t.data(), 0, 8, s.data(), 1, 24);
    EXPECT_EQ(t, (Cells{9, 9}));
    Digits::repackDigits(t.data(), 2, 8, s.data(), 0, 24);
    EXPECT_EQ(t, (Cells{0, 0}));
    // Null target or source pointers throw even with zero counts, as does a width of 0.
    EXPECT_THROW(Digits::repackDigits(nullptr, 0, 8, s.data(), 0, 8), std::invalid_argument);
    EXPECT_THROW(Digits::repackDigits(t.data(), 0, 8, nullptr, 0, 8), std::invalid_argument);
    EXPECT_THROW(Digits::repackDigits(t.data(), 1, 8, s.data(), 1, 0), std::invalid_argument);

    // At width 24, bit 24 of this cell lies above the digit: equal widths copy it along, while
    // splitting into octets reads only the low 24 bits and yields 2 and 1.
    const Cells high = {(1u << 24) + (1u << 8) + 2};
    Cells same(1);
    Digits::repackDigits(same.data(), 1, 24, high.data(), 1, 24);
    EXPECT_EQ(same[0], high[0]) << "equal widths copy cells as they are";
    Cells octets(2);
    Digits::repackDigits(octets.data(), 2, 8, high.data(), 1, 24);
    EXPECT_EQ(octets, (Cells{2, 1}));

    Cells inPlace = {7, 8, 5, 5};
    // In place at equal widths the two source cells stay and the target cells beyond them are
    // zeroed.
    Digits::repackDigits(inPlace.data(), 4, 24, inPlace.data(), 2, 24);
    EXPECT_EQ(inPlace, (Cells{7, 8, 0, 0}));
}

// negateDigits inverts each digit within its width and adds 1 with carry: {0x01, 0x00} inverts to
// {0xFE, 0xFF} and becomes {0xFF, 0xFF}; bits above the width are ignored, so 0x1FF acts as 0xFF.
TEST(TwosComplement, Examples) {
    struct Case {
        Cells in, out;
    };
    const Case cases[] = {
        {{0x01, 0x00}, {0xFF, 0xFF}},
        {{0x00, 0x01}, {0x00, 0xFF}},
        {{0x00, 0x00}, {0x00, 0x00}},
        {{0x1FF, 0x00}, {0x01, 0xFF}},  // bit 8 is ignored
        {{0x00, 0x00, 0x00, 0x80, 0xFF}, {0x00, 0x00, 0x00, 0x80, 0x00}},
    };
    for (const Case& c : cases) {
        Cells v = c.in;
        Digits::negateDigits(v.data(), static_cast<std::uint32_t>(v.size()), 8);
        EXPECT_EQ(v, c.out);
    }
    Cells magnitude = {0x00, 0x00, 0x00, 0x80, 0x00};
    // 0x80 in digit 3 at width 8 is 2^31, which at width 27 is digit 1 = 2^(31 - 27) = 16.
    Digits::repackDigits(magnitude.data(), 5, 27, magnitude.data(), 5, 8);
    EXPECT_EQ(magnitude, (Cells{0, 16, 0, 0, 0}));

    Cells v = {5, 0x7F, 0x80};
    // Negating twice restores the value, a count of 0 changes nothing, and widths 0 and 64 or a
    // null pointer throw.
    Digits::negateDigits(v.data(), 3, 8);
    Digits::negateDigits(v.data(), 3, 8);
    EXPECT_EQ(v, (Cells{5, 0x7F, 0x80}));
    Digits::negateDigits(v.data(), 0, 8);
    EXPECT_EQ(v, (Cells{5, 0x7F, 0x80}));
    EXPECT_THROW(Digits::negateDigits(v.data(), 3, 0), std::invalid_argument);
    EXPECT_THROW(Digits::negateDigits(v.data(), 3, 64), std::invalid_argument);
    EXPECT_THROW(Digits::negateDigits(nullptr, 0, 8), std::invalid_argument);
}

}  // namespace
}  // namespace quorvel
