// Line-break census in its four forms: octets, UTF-8, 16-bit and 32-bit units.

#include <gtest/gtest.h>

#include "char_code_support.h"
#include "codec/char_break_pos.h"

namespace quorvel {
namespace {

using testing::parseHex;

enum class form_type { octets, utf8, units16, units32 };

std::vector<NCharBreakPos> census(form_type form, const std::string& hex, std::uint32_t offset, std::uint32_t count) {
    switch (form) {
    case form_type::octets: return countLineBreaks(parseHex<std::uint8_t>(hex).data(), offset, count);
    case form_type::utf8: return countLineBreaksUtf8(parseHex<std::uint8_t>(hex).data(), offset, count);
    case form_type::units16: return countLineBreaks(parseHex<std::uint16_t>(hex).data(), offset, count);
    case form_type::units32: return countLineBreaks(parseHex<std::uint32_t>(hex).data(), offset, count);
    }
    return {};
}

// "LF 1, CRLF 1": the nonzero records; also checks that the kinds come in order.
std::string describe(const std::vector<NCharBreakPos>& records) {
    static const char* const names[] = {"?", "LF", "VT", "FF", "CR", "CRLF", "NEL", "LS", "PS"};
    std::string s;
    std::int32_t previous = 0;
    for (const NCharBreakPos& r : records) {
        EXPECT_GT(r.kind(), previous);
        previous = r.kind();
        if (r.value() == 0) continue;
        if (!s.empty()) s += ", ";
        s += std::string(names[r.kind()]) + " " + std::to_string(r.value());
    }
    return s;
}

TEST(LineBreakCensus, CountsEachKind) {
    struct Case {
        form_type form;
        const char* data;
        std::uint32_t offset;
        std::uint32_t count;  // 0 here means all of data
        const char* expected;
    };
    const Case cases[] = {
        // The octet forms see CR LF as one break, the unit forms see an LF as well.
        {form_type::octets, "61 0D 0A 62", 0, 0, "CRLF 1"},
        {form_type::utf8, "61 0D 0A 62", 0, 0, "CRLF 1"},
        {form_type::units16, "0061 000D 000A 0062", 0, 0, "LF 1, CRLF 1"},
        {form_type::units32, "0061 000D 000A 0062", 0, 0, "LF 1, CRLF 1"},
        // CR last in the range, and CR whose LF lies just past the range.
        {form_type::octets, "41 0D", 0, 0, "CR 1"},
        {form_type::octets, "0D 0A", 0, 1, "CR 1"},
        {form_type::utf8, "0D 0A", 0, 1, "CR 1"},
        {form_type::units16, "000D 000A", 0, 1, "CR 1"},
        {form_type::octets, "0A 0D 0A 0A", 1, 2, "CRLF 1"},
        {form_type::units32, "000A 000D 000A 000A", 1, 1, "CR 1"},
        // VT, FF, NEL, LS and PS exist in the UTF-8 and unit forms only.
        {form_type::octets, "0B 0C 85 C2 85 0A 0A", 0, 0, "LF 2"},
        {form_type::utf8, "0B 0C C2 85 E2 80 A8 E2 80 A9", 0, 0, "VT 1, FF 1, NEL 1, LS 1, PS 1"},
        {form_type::units16, "000B 000C 0085 2028 2029", 0, 0, "VT 1, FF 1, NEL 1, LS 1, PS 1"},
        {form_type::units32, "000B 000C 0085 2028 2029", 0, 0, "VT 1, FF 1, NEL 1, LS 1, PS 1"},
        // UTF-8 steps over whole sequences: the LF after the broken lead E2 is skipped, and a
        // sequence cut off at the end counts nothing.
        {form_type::utf8, "E2 0A 41 0A", 0, 0, "LF 1"},
        {form_type::utf8, "0A E2 80", 0, 0, "LF 1"},
        {form_type::utf8, "C2 85", 0, 1, ""},
        {form_type::utf8, "F0 0A 0A 0A 0A", 0, 0, "LF 1"},
        {form_type::utf8, "FC 0A 0A 0A 0A 0A 0A", 0, 0, "LF 1"},
        {form_type::utf8, "80 0A FF 0A", 0, 0, "LF 2"},
    };
    for (const Case& c : cases) {
        const std::uint32_t size =
            static_cast<std::uint32_t>(c.form == form_type::octets || c.form == form_type::utf8
                                           ? parseHex<std::uint8_t>(c.data).size()
                                           : parseHex<std::uint32_t>(c.data).size());
        const auto records = census(c.form, c.data, c.offset, c.count == 0 ? size : c.count);
        EXPECT_EQ(records.size(), c.form == form_type::octets ? 3u : 8u) << c.data;
        EXPECT_EQ(describe(records), c.expected) << c.data;
    }
}

TEST(LineBreakCensus, EmptyRangeGivesNoRecords) {
    const std::uint8_t octets[] = {0x0A};
    const std::uint16_t units16[] = {0x000A};
    const std::uint32_t units32[] = {0x000A};
    EXPECT_TRUE(countLineBreaks(octets, 0, 0).empty());
    EXPECT_TRUE(countLineBreaksUtf8(octets, 0, 0).empty());
    EXPECT_TRUE(countLineBreaks(units16, 0, 0).empty());
    EXPECT_TRUE(countLineBreaks(units32, 0, 0).empty());
    EXPECT_TRUE(countLineBreaks(static_cast<const std::uint8_t*>(nullptr), 0, 5).empty());
    EXPECT_TRUE(countLineBreaksUtf8(nullptr, 0, 5).empty());
    EXPECT_TRUE(countLineBreaks(static_cast<const std::uint16_t*>(nullptr), 0, 5).empty());
    EXPECT_TRUE(countLineBreaks(static_cast<const std::uint32_t*>(nullptr), 0, 5).empty());
    // A range without breaks still has every record.
    const std::uint8_t plain[] = {0x41};
    EXPECT_EQ(countLineBreaks(plain, 0, 1).size(), 3u);
    EXPECT_EQ(countLineBreaksUtf8(plain, 0, 1).size(), 8u);
}

}  // namespace
}  // namespace quorvel
