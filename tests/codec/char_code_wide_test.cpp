// UTF-16 and UTF-32 rating: the unit detectors, and the byte-order choice over octets.

#include <gtest/gtest.h>

#include "char_code_support.h"
#include "codec/char_code8.h"
#include "codec/char_code_wide.h"

namespace quorvel {
namespace {

using testing::describeRating;
using testing::parseHex;

std::string repeat(const std::string& unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += unit + " ";
    return s;
}

// Rates the units, and checks that an evaluation lists that one item unless it scored 0.
template <class Detector, class Unit>
std::string rateUnits(const std::string& hex, NCharCodeRankItem (Detector::*rate)() const) {
    const std::vector<Unit> units = parseHex<Unit>(hex);
    Detector detector(units.data(), 0, static_cast<std::uint32_t>(units.size()));
    const NCharCodeRankItem item = (detector.*rate)();
    const auto& list = detector.evaluate();
    if (item.score() == 0) {
        EXPECT_TRUE(list.empty()) << hex;
        EXPECT_EQ(detector.bestCandidate().code(), NCharCodeDef::codeNone) << hex;
    } else {
        EXPECT_EQ(testing::describe(list), std::string(testing::codeName(item.code())) + " " + describeRating(item))
            << hex;
    }
    return describeRating(item);
}

TEST(UnitRater, RatesUnits) {
    struct Case {
        int width;
        std::string units;
        const char* expected;
    };
    const Case cases[] = {
        // The census sees CR LF and, counted again, LF: two kinds.
        {16, "FEFF 0041 000D 000A", "4 BOM"},
        {16, "0041 000A 0042 000A", "5"},
        {16, "0041 000A 0042 2028 0043 000C", "5"},  // LS and FF are not considered
        {16, "0041 000A 0042 0085", "4"},            // NEL is
        // Units with a zero low byte: score 3 while the length is below ten times their count;
        // the byte-order mark counts in the length.
        {16, repeat("0041", 8) + "4100", "3"},
        {16, repeat("0041", 9) + "4100", "5"},
        {16, "FEFF " + repeat("0041", 8) + "4100", "5 BOM"},
        {16, "3000 3000", "5"},  // the ideographic space is not counted
        {16, "0041 0000 0042", "2"},
        {16, "0041 0009 0042", "2"},
        {16, "0941 4209", "5"},  // units from 100 up are never looked up
        // A final FFFF is dropped once, then trailing zero units.
        {16, "0041 FFFF", "5"},
        {16, "0041 0000 0000 FFFF", "5"},
        {16, "0041 FFFF FFFF", "0"},
        {16, "FFFF 0041", "0"},
        {16, "FFFF", "0"},
        {16, "0000 0000", "0"},
        {16, "FEFF FFFE", "0"},  // no mark reported when the rating is 0
        {16, "D801 DC37", "5"},
        {16, "DC37", "5"},
        {16, "FDD0 FFFD", "5"},  // noncharacters other than FFFE and FFFF pass
        {16, "FEFF", "5 BOM"},
        {16, "", "0"},
        {32, "0041 10FFFF", "5"},
        {32, "0041 FFFF", "5"},
        {32, "0041 110000", "0"},
        {32, "0041 FFFFFFFF", "0"},
        {32, "0041 FFFF 0042", "0"},
        {32, "FEFF 0041 000D 000A", "4 BOM"},
        {32, "1F601 10FFFD", "5"},  // beyond the 16-bit range
        {32, repeat("0041", 8) + "4100", "3"},
        {32, "0041 0085", "5"},
    };
    for (const Case& c : cases) {
        const std::string rating = c.width == 16
                                       ? rateUnits<NCharCode16, std::uint16_t>(c.units, &NCharCode16::rateUtf16)
                                       : rateUnits<NCharCode32, std::uint32_t>(c.units, &NCharCode32::rateUtf32);
        EXPECT_EQ(rating, c.expected) << c.width << "-bit " << c.units;
    }
}

TEST(UnitRater, CopiesOnlyTheGivenRange) {
    const std::uint16_t units[] = {0xFFFE, 0x0041, 0x0042, 0xFFFE};
    EXPECT_EQ(NCharCode16(units, 1, 2).rateUtf16().score(), 5);
    EXPECT_EQ(NCharCode16(nullptr, 0, 3).rateUtf16().score(), 0);
    const std::uint32_t wide[] = {0x110000, 0x0041, 0x110000};
    EXPECT_EQ(NCharCode32(wide, 1, 1).rateUtf32().score(), 5);
}

TEST(WideRater, ChoosesByteOrder) {
    struct Case {
        int width;
        const char* octets;
        const char* expected;
    };
    const Case cases[] = {
        {2, "FF FE 41 00 0D 00 0A 00", "4 LE BOM"},
        {2, "FE FF 00 41", "5 BE BOM"},
        {2, "00 41", "5 BE"},
        {2, "41 00", "5 LE"},
        {2, "30 00 30 00", "5 BE"},  // both readings score 5: a tie goes to big-endian
        // A trailing odd octet that is 00 or FF is dropped without cutting the text off.
        {2, "41 00 00", "5 LE"},
        {2, "41 00 FF", "5 LE"},
        {2, "41 00 00 42", "3 BE"},  // both readings score 3
        {2, "41", "1"},
        {2, "00", "0"},
        {2, "FF FE 41", "1 LE BOM"},  // cut off, but the mark still decides the order
        {4, "00 00 00 41 00 00 00 0D 00 00 00 0A", "4 BE"},
        {4, "FF FE 00 00", "5 LE BOM"},
        {4, "00 00 FE FF", "5 BE BOM"},
        {4, "41 00 00 00 FF", "5 LE"},
        {4, "41 00 00 00 00 FF FF", "5 LE"},
        {4, "41 00 00 00 42", "1 LE"},
        {4, "41 00 00", "1"},
        {4, "FF FF FF", "0"},
    };
    for (const Case& c : cases) {
        const NOctetString octets = parseHex(c.octets);
        const NCharCode8 detector(octets.data(), 0, static_cast<std::uint32_t>(octets.size()));
        const NCharCodeRankItem item = c.width == 2 ? detector.rateUtf16() : detector.rateUtf32();
        EXPECT_EQ(item.code(), c.width == 2 ? NCharCodeDef::codeUtf16 : NCharCodeDef::codeUtf32);
        EXPECT_EQ(describeRating(item), c.expected) << c.octets;
    }
}

}  // namespace
}  // namespace quorvel
