// NCharCode8 over short octet strings: the complete ranked list, the 8-bit raters' rules, and
// robustness on arbitrary input.

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "char_code_support.h"
#include "codec/char_code8.h"

namespace quorvel {
namespace {

using testing::describe;
using testing::parseHex;

std::string guess(const NOctetString& octets) {
    NCharCode8 detector(octets.data(), 0, static_cast<std::uint32_t>(octets.size()));
    return describe(detector.evaluate());
}

TEST(CharCode8, RanksAllCandidates) {
    struct Case {
        const char* octets;
        const char* expected;  // best first; byte order and mark shown where there is one
    };
    const Case cases[] = {
        // Nothing to rate.
        {"", ""},
        {"00 00 00 00", ""},
        {"FF", ""},
        // One final FF, then trailing 00s, are ignored by the 8-bit raters; wide raters drop
        // a trailing part of 00 and FF octets.
        {"41", "ASCII 5, UTF-8 5, ISO-2022-JP 5, EUC 5, Shift_JIS 5, UTF-16 1, UTF-32 1"},
        {"41 00 FF", "ASCII 5, UTF-8 5, ISO-2022-JP 5, EUC 5, Shift_JIS 5, UTF-16 5 LE, UTF-32 1"},
        {"41 FF FF", "EUC 5, UTF-16 5 BE, UTF-32 1"},
        {"41 42 FF 00", "EUC 5, UTF-16 5 LE"},  // the FF is not last, so it stays
        // Control characters; an even length free of 00 and FF reads as UTF-16 in both orders.
        {"41 09 42", "ASCII 2, UTF-8 2, ISO-2022-JP 2, EUC 2, Shift_JIS 2, UTF-16 1 BE, UTF-32 1"},
        {"41 09 42 43", "UTF-16 5 BE, ASCII 2, UTF-8 2, ISO-2022-JP 2, EUC 2, Shift_JIS 2"},
        // Escape sequences: accepted designations, one ending too early, one too long.
        {"1B 24 42 30 21 1B 28 42 0D 0A", "ISO-2022-JP 5, EUC 5, UTF-16 5 BE, ASCII 2, UTF-8 2, Shift_JIS 2"},
        {"41 1B 24", "ASCII 2, UTF-8 2, ISO-2022-JP 2, EUC 2, Shift_JIS 2, UTF-16 1 BE, UTF-32 1"},
        {"1B 24 40 1B 24 42 1B 28 42 1B 28 4A 1B 24 4A 1B 28 49",
         "ISO-2022-JP 5, EUC 5, UTF-16 5 BE, ASCII 2, UTF-8 2, Shift_JIS 2"},
        {"1B 24 28 44 41 42", "UTF-16 5 BE, ASCII 2, UTF-8 2, ISO-2022-JP 2, EUC 2, Shift_JIS 2"},
        // Japanese characters.
        {"A4 A2", "EUC 5, UTF-16 5 BE, UTF-32 1"},
        {"82 A0", "Shift_JIS 5, UTF-16 5 BE, EUC 2, UTF-32 1"},
        {"82 7F", "UTF-16 5 BE, EUC 2, UTF-32 1"},  // 7F cannot follow a Shift_JIS lead byte
        {"E3 81 82", "UTF-8 5, EUC 2, Shift_JIS 1, UTF-16 1 BE, UTF-32 1"},
        {"E3 81", "Shift_JIS 5, UTF-16 5 BE, EUC 2, UTF-8 1, UTF-32 1"},
        {"E3 41 82", "EUC 2, Shift_JIS 1, UTF-16 1 BE, UTF-32 1"},  // broken UTF-8 sequence
        // The UTF-8 byte-order mark.
        {"EF BB BF 41", "UTF-8 5 BOM, EUC 5, UTF-16 5 BE"},
        {"EF BB BF", "UTF-8 5 BOM, EUC 5, UTF-16 1 BE, UTF-32 1"},
        {"EF BB BF E3 81", "EUC 2, UTF-8 1 BOM, UTF-16 1 BE"},
        // A control byte anywhere lowers UTF-8 to 2.
        {"C3 A9 01", "UTF-8 2, EUC 2, UTF-16 1 BE, UTF-32 1"},
        {"01 C3 A9", "UTF-8 2, EUC 2, UTF-16 1 BE, UTF-32 1"},
        // Line breaks: two kinds give 4; UTF-8 also counts NEL but not LS or PS.
        {"41 0D 0A 42 0A", "ASCII 4, UTF-8 4, ISO-2022-JP 4, EUC 4, Shift_JIS 4, UTF-16 1 BE"},
        {"41 0D 0A 42 0D 0A", "ASCII 5, UTF-8 5, ISO-2022-JP 5, EUC 5, Shift_JIS 5, UTF-16 5 BE"},
        {"41 0A C2 85 42", "UTF-8 4, EUC 2, UTF-16 1 BE"},
        {"41 0A E2 80 A8 42", "UTF-8 5, UTF-16 5 BE, EUC 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(guess(parseHex(c.octets)), c.expected) << c.octets;
}

TEST(CharCode8, NothingToRateGivesTheDefaultCandidate) {
    const std::uint8_t zeros[] = {0, 0, 0, 0};
    const auto check = [](NCharCode8&& detector) {
        EXPECT_TRUE(detector.evaluate().empty());
        const NCharCodeRankItem& best = detector.bestCandidate();
        EXPECT_EQ(best.code(), NCharCodeDef::codeNone);
        EXPECT_EQ(best.score(), 0);
        EXPECT_EQ(best.bom(), 0);
        EXPECT_EQ(best.byteOrder(), 0);
        EXPECT_EQ(detector.state(), NCharCodeDef::stateAnalyzed);
    };
    check(NCharCode8(nullptr, 0, 0));
    check(NCharCode8(nullptr, 0, 4));
    check(NCharCode8(zeros, 0, 4));
    check(NCharCode8(zeros, 1, 0));
}

TEST(CharCode8, RatesOnlyTheGivenRange) {
    // Outside the range: 00 (invalid in 8-bit text) and an unfinished Shift_JIS/UTF-8 lead.
    const NOctetString buffer = parseHex("00 82 A0 E3");
    NCharCode8 detector(buffer.data(), 1, 2);
    EXPECT_EQ(describe(detector.evaluate()), "Shift_JIS 5, UTF-16 5 BE, EUC 2, UTF-32 1");
}

// Arbitrary octets, drawn from a seeded generator and biased towards the bytes the raters
// treat specially: every list is ranked, free of zero scores and consistent with the raters.
TEST(CharCode8, ArbitraryInputKeepsTheListConsistent) {
    static constexpr std::uint8_t special[] = {0x00, 0x09, 0x0A, 0x0D, 0x1B, 0x24, 0x28, 0x42, 0x41,
                                               0x80, 0x82, 0x85, 0xA0, 0xA4, 0xC2, 0xE3, 0xEF, 0xBB,
                                               0xBF, 0xFE, 0xFF, 0x30, 0x7F, 0xFC};
    std::mt19937 rng(20240611);
    for (int round = 0; round < 2000; ++round) {
        NOctetString octets(rng() % 41);
        for (auto& b : octets)
            b = rng() % 2 ? special[rng() % std::size(special)] : static_cast<std::uint8_t>(rng());
        NCharCode8 detector(octets.data(), 0, static_cast<std::uint32_t>(octets.size()));
        const auto list = detector.evaluate();
        const NCharCodeRankItem rated[] = {detector.rateAscii(),    detector.rateUtf8(),     detector.rateIso2022Jp(),
                                           detector.rateEuc(),      detector.rateShiftJis(), detector.rateUtf16(),
                                           detector.rateUtf32()};
        std::size_t nonzero = 0;
        for (const NCharCodeRankItem& r : rated) {
            ASSERT_GE(r.score(), 0);
            ASSERT_LE(r.score(), 5);
            ASSERT_TRUE(r.score() > 0 || r.bom() == 0);
            if (r.code() != NCharCodeDef::codeUtf16 && r.code() != NCharCodeDef::codeUtf32) {
                ASSERT_EQ(r.byteOrder(), 0);
                ASSERT_NE(r.score(), 3);
            }
            nonzero += r.score() > 0;
        }
        ASSERT_EQ(list.size(), nonzero);
        for (const NCharCodeRankItem& item : list) ASSERT_GT(item.score(), 0);
        for (std::size_t i = 1; i < list.size(); ++i) ASSERT_TRUE(list[i - 1] > list[i]) << describe(list);
        const NCharCodeRankItem& best = detector.bestCandidate();
        if (list.empty()) {
            ASSERT_EQ(best.code(), NCharCodeDef::codeNone);
        } else {
            ASSERT_EQ(best.code(), list.front().code());
        }
    }
}

}  // namespace
}  // namespace quorvel
