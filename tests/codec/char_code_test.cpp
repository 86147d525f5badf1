// Byte-class tables, ranking of candidates, and the evaluation protocol of every detector.

#include <gtest/gtest.h>

#include "codec/char_code.h"
#include "codec/char_code8.h"

namespace quorvel {
namespace {

using Def = NCharCodeDef;

TEST(CharTypeTables, ClassesThatDecideRatings) {
    struct Case {
        const char* table;
        const std::vector<Def::char_type>& (*get)() noexcept;
        int first;
        int last;
        Def::char_type cls;
    };
    const Case cases[] = {
        // TAB is a control byte everywhere but after a Shift_JIS lead byte, where all below 40
        // is invalid.
        {"ascii", asciiCharTypes, 0x09, 0x09, Def::charControl},
        {"jis", jisCharTypes, 0x09, 0x09, Def::charControl},
        {"euc", eucCharTypes, 0x09, 0x09, Def::charControl},
        {"sjisLead", sjisLeadCharTypes, 0x09, 0x09, Def::charControl},
        {"sjisTrail", sjisTrailCharTypes, 0x00, 0x3F, Def::charInvalid},
        {"utf16", utf16CharTypes, 0x09, 0x09, Def::charControl},
        {"utf32", utf32CharTypes, 0x09, 0x09, Def::charControl},
        // ESC starts an escape sequence only in the JIS encodings.
        {"jis", jisCharTypes, 0x1B, 0x1B, Def::charEscape},
        {"euc", eucCharTypes, 0x1B, 0x1B, Def::charEscape},
        {"ascii", asciiCharTypes, 0x1B, 0x1B, Def::charControl},
        {"sjisLead", sjisLeadCharTypes, 0x1B, 0x1B, Def::charControl},
        {"utf16", utf16CharTypes, 0x1B, 0x1B, Def::charControl},
        // NUL cannot occur in 8-bit text but is a control unit in wide text.
        {"ascii", asciiCharTypes, 0x00, 0x00, Def::charInvalid},
        {"jis", jisCharTypes, 0x00, 0x00, Def::charInvalid},
        {"euc", eucCharTypes, 0x00, 0x00, Def::charInvalid},
        {"sjisLead", sjisLeadCharTypes, 0x00, 0x00, Def::charInvalid},
        {"utf16", utf16CharTypes, 0x00, 0x00, Def::charControl},
        {"utf32", utf32CharTypes, 0x00, 0x00, Def::charControl},
        // SO and SI are plain text in the JIS encodings only.
        {"jis", jisCharTypes, 0x0E, 0x0F, Def::charValid},
        {"euc", eucCharTypes, 0x0E, 0x0F, Def::charValid},
        {"ascii", asciiCharTypes, 0x0E, 0x0F, Def::charControl},
        // Shift_JIS lead and trail ranges; single-byte katakana are not accepted.
        {"sjisLead", sjisLeadCharTypes, 0x80, 0x80, Def::charInvalid},
        {"sjisLead", sjisLeadCharTypes, 0x81, 0x9F, Def::charLead},
        {"sjisLead", sjisLeadCharTypes, 0xA0, 0xDF, Def::charInvalid},
        {"sjisLead", sjisLeadCharTypes, 0xE0, 0xFB, Def::charLead},
        {"sjisLead", sjisLeadCharTypes, 0xFC, 0xFF, Def::charInvalid},
        {"sjisTrail", sjisTrailCharTypes, 0x40, 0x7E, Def::charValid},
        {"sjisTrail", sjisTrailCharTypes, 0x7F, 0x7F, Def::charInvalid},
        {"sjisTrail", sjisTrailCharTypes, 0x80, 0xFB, Def::charValid},
        {"sjisTrail", sjisTrailCharTypes, 0xFC, 0xFF, Def::charInvalid},
        // High octets: invalid in ASCII and ISO-2022-JP, C1 controls then text in EUC.
        {"ascii", asciiCharTypes, 0x80, 0xFF, Def::charInvalid},
        {"jis", jisCharTypes, 0x80, 0xFF, Def::charInvalid},
        {"euc", eucCharTypes, 0x7F, 0x9F, Def::charControl},
        {"euc", eucCharTypes, 0xA0, 0xFF, Def::charValid},
        // Wide text: line breaks 0A-0D and NEL are text, other C1 controls are not.
        {"utf16", utf16CharTypes, 0x0A, 0x0D, Def::charValid},
        {"utf16", utf16CharTypes, 0x7F, 0x84, Def::charControl},
        {"utf16", utf16CharTypes, 0x85, 0x85, Def::charValid},
        {"utf16", utf16CharTypes, 0x86, 0x9F, Def::charControl},
        {"utf32", utf32CharTypes, 0x85, 0x85, Def::charValid},
    };
    for (const Case& c : cases) {
        const auto& table = c.get();
        ASSERT_EQ(table.size(), 256u) << c.table;
        for (int b = c.first; b <= c.last; ++b) EXPECT_EQ(table[b], c.cls) << c.table << " byte " << b;
    }
    EXPECT_EQ(utf16CharTypes(), utf32CharTypes());
}

TEST(CharTypeTables, ReleaseAndRebuild) {
    releaseCharTypeTables();
    EXPECT_TRUE(asciiCharTypes().empty());
    EXPECT_TRUE(utf32CharTypes().empty());
    // A detector built now brings the tables back rather than reading empty ones.
    const std::uint8_t text[] = {0x41, 0x42};
    NCharCode8 detector(text, 0, 2);
    EXPECT_EQ(asciiCharTypes().size(), 256u);
    EXPECT_EQ(detector.bestCandidate().code(), Def::codeAscii);
    releaseCharTypeTables();
    initCharTypeTables();
    EXPECT_EQ(utf32CharTypes().size(), 256u);
}

TEST(RankItem, OrdersByScoreThenCode) {
    using Item = NCharCodeRankItem;
    struct Case {
        Item a;
        Item b;
        bool equal;
        bool less;
    };
    const Case cases[] = {
        {Item(Def::codeUtf16, 5, 0, 0), Item(Def::codeAscii, 4, 0, 0), false, false},
        {Item(Def::codeAscii, 4, 0, 0), Item(Def::codeUtf16, 5, 0, 0), false, true},
        // Equal scores: the larger code ranks first.
        {Item(Def::codeAscii, 5, 0, 0), Item(Def::codeUtf8, 5, 0, 0), false, false},
        {Item(Def::codeUtf32, 5, 0, 0), Item(Def::codeUtf16, 5, 0, 0), false, true},
        {Item(Def::codeEuc, 2, 0, 0), Item(Def::codeShiftJis, 2, 0, 0), false, false},
        // The byte-order mark and the byte order take no part.
        {Item(Def::codeUtf16, 5, 1, 1), Item(Def::codeUtf16, 5, 0, 2), true, false},
        {Item(Def::codeUtf16, 4, 1, 1), Item(Def::codeUtf16, 5, 0, 1), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a > c.b, !c.equal && !c.less);
    }
    const Item none;
    EXPECT_EQ(none.code(), Def::codeNone);
    EXPECT_EQ(none.score(), 0);
    EXPECT_EQ(none.bom(), 0);
    EXPECT_EQ(none.byteOrder(), 0);
    Item item(Def::codeUtf8, 5, 1, 0);
    EXPECT_EQ(item.bom(), 1);
    EXPECT_EQ(item.setScore(3), 3);
    EXPECT_EQ(item.setByteOrder(2), 2);
    EXPECT_EQ(item.score(), 3);
    EXPECT_EQ(item.byteOrder(), 2);
}

// Counts its analyses and succeeds or fails as told.
class CountingDetector : public NCharCodeBase {
public:
    int analyses = 0;
    bool succeed = true;

protected:
    bool analyze(std::vector<NCharCodeRankItem>& list) override {
        ++analyses;
        list = {NCharCodeRankItem(codeUtf8, 5, 0, 0), NCharCodeRankItem(codeEuc, 2, 0, 0)};
        return succeed;
    }
};

TEST(DetectorProtocol, AnalysesOnceUntilInvalidated) {
    CountingDetector d;
    EXPECT_EQ(d.state(), Def::stateStale);
    EXPECT_EQ(d.bestCandidate().code(), Def::codeUtf8);
    EXPECT_EQ(d.bestCandidate().code(), Def::codeUtf8);
    EXPECT_EQ(d.evaluate().size(), 2u);
    EXPECT_EQ(d.analyses, 1);
    EXPECT_EQ(d.state(), Def::stateAnalyzed);
    d.invalidate();
    EXPECT_EQ(d.state(), Def::stateStale);
    d.bestCandidate();
    EXPECT_EQ(d.analyses, 2);
}

TEST(DetectorProtocol, FailedAnalysisLeavesNoGuessAndRetries) {
    CountingDetector d;
    d.succeed = false;
    EXPECT_TRUE(d.evaluate().empty());
    EXPECT_EQ(d.state(), Def::stateStale);
    const NCharCodeRankItem& best = d.bestCandidate();
    EXPECT_EQ(best.code(), Def::codeNone);
    EXPECT_EQ(best.score(), 0);
    EXPECT_EQ(d.analyses, 2);
    d.succeed = true;
    EXPECT_EQ(d.bestCandidate().code(), Def::codeUtf8);
    EXPECT_EQ(d.analyses, 3);
}

}  // namespace
}  // namespace quorvel
