// ASN.1 identifier and length octets: writers checked against ITU-T X.690 and OpenSSL,
// readers against X.690 examples, malformed input and truncation.

#include <gtest/gtest.h>
#include <openssl/asn1.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "codec/asn1.h"

namespace quorvel {
namespace {

using Octets = NOctetString;

const Octets kSentinel = {0xEE};

// Values around every power of two that fits 32 bits, and the small ones.
std::set<std::uint32_t> sweep() {
    std::set<std::uint32_t> values;
    for (std::uint32_t v = 0; v < 300; ++v) values.insert(v);
    for (int k = 1; k <= 32; ++k) {
        const std::uint64_t p = std::uint64_t{1} << k;
        for (std::uint64_t v : {p - 2, p - 1, p, p + 1}) {
            if (v <= UINT32_MAX) values.insert(static_cast<std::uint32_t>(v));
        }
    }
    return values;
}

Octets identifierOf(std::uint32_t tagClass, bool constructed, std::uint32_t tag) {
    Octets out;
    EXPECT_TRUE(encodeAsn1Identifier(tagClass, constructed, tag, out));
    return out;
}

Octets lengthOf(std::uint32_t length, bool indefinite) {
    Octets out;
    EXPECT_TRUE(encodeAsn1Length(length, indefinite, out));
    return out;
}

Octets concat(std::initializer_list<Octets> parts) {
    Octets out;
    for (const Octets& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ITU-T X.690 examples: 8.9.3 (SEQUENCE, IA5String, BOOLEAN), 8.14.3 (Type1 to Type5 of the
// tagging example), 8.6.4.2 (constructed BIT STRING); and high tag numbers built by 8.1.2.4.
TEST(Asn1Identifier, Encodes) {
    struct Case {
        std::uint32_t tagClass;
        bool constructed;
        std::uint32_t tag;
        Octets expected;
    };
    const Case cases[] = {
        {0, true, 16, {0x30}},                 // SEQUENCE
        {0, false, 22, {0x16}},                // IA5String
        {0, false, 1, {0x01}},                 // BOOLEAN
        {0, false, 2, {0x02}},                 // INTEGER
        {0, false, 26, {0x1A}},                // VisibleString, Type1
        {1, false, 3, {0x43}},                 // [APPLICATION 3] IMPLICIT, Type2
        {2, true, 2, {0xA2}},                  // [2], Type3
        {1, true, 7, {0x67}},                  // [APPLICATION 7] IMPLICIT, Type4
        {2, false, 2, {0x82}},                 // [2] IMPLICIT, Type5
        {0, true, 3, {0x23}},                  // constructed BIT STRING
        {2, false, 0, {0x80}},                 // context-specific 0 of the block-cipher key
        {0, false, 30, {0x1E}},                // the largest low tag number
        {0, false, 31, {0x1F, 0x1F}},          // the smallest high tag number
        {0, false, 127, {0x1F, 0x7F}},
        {0, false, 128, {0x1F, 0x81, 0x00}},
        {1, true, 200, {0x7F, 0x81, 0x48}},
        {3, false, 16384, {0xDF, 0x81, 0x80, 0x00}},
        {2, true, 0x0FFFFFFF, {0xBF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {2, true, 0x10000000, {0xBF, 0x81, 0x80, 0x80, 0x80, 0x00}},
        {0, false, 0xFFFFFFFF, {0x1F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {4, false, 2, {0x02}},                 // only the two low bits of the class count
        {7, true, 5, {0xE5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Octets out = kSentinel;
        EXPECT_TRUE(encodeAsn1Identifier(c.tagClass, c.constructed, c.tag, out));
        EXPECT_EQ(out, c.expected);
    }
}

// X.690 8.1.3: 38 in the short form and 201 in the long form (8.1.3.4, 8.1.3.5); the rest
// by the same rules, one to four length octets.
TEST(Asn1Length, EncodesShortestForm) {
    struct Case {
        std::uint32_t length;
        bool indefinite;
        Octets expected;
    };
    const Case cases[] = {
        {0, false, {0x00}},
        {38, false, {0x26}},
        {127, false, {0x7F}},
        {128, false, {0x81, 0x80}},
        {201, false, {0x81, 0xC9}},
        {255, false, {0x81, 0xFF}},
        {256, false, {0x82, 0x01, 0x00}},
        {65535, false, {0x82, 0xFF, 0xFF}},
        {65536, false, {0x83, 0x01, 0x00, 0x00}},
        {16777216, false, {0x84, 0x01, 0x00, 0x00, 0x00}},
        {4294967295, false, {0x84, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0, true, {0x80}},
        {12345, true, {0x80}},  // the length is ignored in the indefinite form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Octets out = kSentinel;
        EXPECT_TRUE(encodeAsn1Length(c.length, c.indefinite, out));
        EXPECT_EQ(out, c.expected);
        std::uint32_t length = 7;
        bool indefinite = !c.indefinite;
        EXPECT_TRUE(decodeAsn1Length(out, &length, &indefinite));
        EXPECT_EQ(length, c.indefinite ? 0 : c.length);
        EXPECT_EQ(indefinite, c.indefinite);
    }
}

// Identifier and length octets against OpenSSL's ASN1_put_object, which takes signed ints.
TEST(Asn1Header, MatchesOpenSsl) {
    const std::set<std::uint32_t> values = sweep();
    for (std::uint32_t value : values) {
        if (value > INT_MAX) continue;
        const int v = static_cast<int>(value);
        for (std::uint32_t tagClass = 0; tagClass < 4; ++tagClass) {
            for (int constructed : {0, 1, 2}) {  // 2: constructed with indefinite length
                // The value as tag number with a small length, then as length with a high tag.
                for (auto [tag, length] : {std::pair{v, 5}, std::pair{1000, v}}) {
                    unsigned char buffer[32];
                    unsigned char* end = buffer;
                    const int xclass = static_cast<int>(tagClass << 6);
                    ASN1_put_object(&end, constructed, length, tag, xclass);
                    const Octets expected(buffer, end);
                    const Octets ours = concat(
                        {identifierOf(tagClass, constructed != 0, static_cast<std::uint32_t>(tag)),
                         lengthOf(static_cast<std::uint32_t>(length), constructed == 2)});
                    ASSERT_EQ(ours, expected) << "tag " << tag << " length " << length;
                }
            }
        }
    }
}

TEST(Asn1Length, DecodesAcrossTheRange) {
    for (std::uint32_t value : sweep()) {
        const Octets octets = lengthOf(value, false);
        std::uint32_t length = 0;
        bool indefinite = true;
        ASSERT_TRUE(decodeAsn1Length(octets, &length, &indefinite));
        ASSERT_EQ(length, value);
        ASSERT_FALSE(indefinite);
        // Padded with a leading zero octet (a longer form than needed) it means the same.
        if (octets.size() > 1 && octets.size() < 128) {
            Octets longer = octets;
            longer.insert(longer.begin() + 1, 0x00);
            longer[0] = static_cast<std::uint8_t>(longer[0] + 1);
            ASSERT_TRUE(decodeAsn1Length(longer, &length, nullptr));
            ASSERT_EQ(length, value);
        }
    }
}

TEST(Asn1Length, DecodeTable) {
    Octets longest(128, 0x00);  // FF then 127 value octets: the most a length reader hands out
    longest[0] = 0xFF;
    longest[127] = 0x05;
    Octets tooLong(129, 0x00);
    tooLong[0] = 0xFF;

    struct Case {
        Octets octets;
        bool ok;
        std::uint32_t length;
        bool indefinite;
    };
    const Case cases[] = {
        {{0x7F}, true, 127, false},
        {{0x80}, true, 0, true},
        {{0x81, 0x05}, true, 5, false},        // longer form than needed
        {{0x82, 0x00, 0x05}, true, 5, false},  // with a leading zero octet
        {{0x84, 0xFF, 0xFF, 0xFF, 0xFF}, true, 4294967295, false},
        {{0x85, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, true, 4294967295, false},
        {longest, true, 5, false},
        {{}, false, 0, false},                            // no octets at all
        {{0x81}, false, 0, false},                        // long form without its value octet
        {{0xFF}, false, 0, false},                        // long form without its value octets
        {{0x82, 0x01}, false, 0, false},                  // announces two octets, one follows
        {{0x81, 0x01, 0x02}, false, 0, false},            // announces one octet, two follow
        {{0x05, 0x00}, false, 0, false},                  // short form with a trailing octet
        {{0x80, 0x00}, false, 0, false},                  // indefinite form with a trailing octet
        {{0x85, 0x01, 0x00, 0x00, 0x00, 0x00}, false, 0, false},  // 2^32: does not fit 32 bits
        {{0x85, 0x01, 0x00, 0x00, 0x00, 0x05}, false, 0, false},  // not 5: the top octet counts
        {{0x88, 0x80, 0, 0, 0, 0, 0, 0, 0}, false, 0, false},     // 2^63
        {tooLong, false, 0, false},  // 129 octets: no first octet can announce 128 more
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        std::uint32_t length = 0xABCD;
        bool indefinite = true;
        ASSERT_EQ(decodeAsn1Length(c.octets, &length, &indefinite), c.ok);
        EXPECT_EQ(length, c.ok ? c.length : 0xABCD);
        EXPECT_EQ(indefinite, c.ok ? c.indefinite : true);
        EXPECT_EQ(decodeAsn1Length(c.octets, nullptr, nullptr), c.ok);
    }
}

struct ElementCase {
    const char* name;
    Octets data;
    std::uint32_t start;
    Octets identifier;
    Octets length;
    Octets contents;
    std::uint32_t end;
};

std::vector<ElementCase> goodElements() {
    const Octets smith = {0x30, 0x0A, 0x16, 0x05, 'S', 'm', 'i', 't', 'h', 0x01, 0x01, 0xFF};
    Octets longest = {0x04, 0xFF};  // the reserved first length octet FF, 127 value octets
    longest.resize(2 + 126, 0x00);
    longest.push_back(0x01);
    longest.push_back(0xAA);
    return {
        {"INTEGER 5", {0x02, 0x01, 0x05}, 0, {0x02}, {0x01}, {0x05}, 3},
        {"X.690 8.9.3 SEQUENCE", smith, 0, {0x30}, {0x0A}, Octets(smith.begin() + 2, smith.end()),
         12},
        {"X.690 8.9.3 IA5String", smith, 2, {0x16}, {0x05}, {'S', 'm', 'i', 't', 'h'}, 9},
        {"X.690 8.9.3 BOOLEAN", smith, 9, {0x01}, {0x01}, {0xFF}, 12},
        {"X.690 8.6.4.2 constructed BIT STRING",
         {0x23, 0x80, 0x03, 0x03, 0x00, 0x0A, 0x3B, 0x03, 0x05, 0x04, 0x5F, 0x29, 0x1C, 0xD0, 0x00,
          0x00},
         0, {0x23}, {0x80},
         {0x03, 0x03, 0x00, 0x0A, 0x3B, 0x03, 0x05, 0x04, 0x5F, 0x29, 0x1C, 0xD0}, 16},
        {"indefinite SEQUENCE", {0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}, 0, {0x30}, {0x80},
         {0x02, 0x01, 0x05}, 7},
        // The first 00 00 pair ends the contents, even one inside a nested value.
        {"indefinite, pair inside", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, 0, {0x30}, {0x80},
         {0x02, 0x01}, 6},
        {"indefinite, empty", {0x30, 0x80, 0x00, 0x00, 0x02}, 0, {0x30}, {0x80}, {}, 4},
        {"indefinite primitive", {0x04, 0x80, 0xAA, 0x00, 0x00}, 0, {0x04}, {0x80}, {0xAA}, 5},
        {"high tag number", {0x5F, 0x81, 0x48, 0x00}, 0, {0x5F, 0x81, 0x48}, {0x00}, {}, 4},
        {"longer length form", {0x04, 0x82, 0x00, 0x02, 0xAA, 0xBB, 0xCC}, 0, {0x04},
         {0x82, 0x00, 0x02}, {0xAA, 0xBB}, 6},
        {"length FF", longest, 0, {0x04}, Octets(longest.begin() + 1, longest.end() - 1), {0xAA},
         static_cast<std::uint32_t>(longest.size())},
        {"block-cipher key", {0x80, 0x08, 1, 2, 3, 4, 5, 6, 7, 8}, 0, {0x80}, {0x08},
         {1, 2, 3, 4, 5, 6, 7, 8}, 10},
    };
}

void expectUnchanged(const Octets& data, std::uint32_t start) {
    std::uint32_t position = start;
    Octets identifier = kSentinel, length = kSentinel, contents = kSentinel;
    EXPECT_FALSE(readAsn1Element(data, position, identifier, length, contents));
    EXPECT_EQ(position, start);
    EXPECT_EQ(identifier, kSentinel);
    EXPECT_EQ(length, kSentinel);
    EXPECT_EQ(contents, kSentinel);
}

TEST(Asn1Element, ReadsElements) {
    for (const ElementCase& c : goodElements()) {
        SCOPED_TRACE(c.name);
        std::uint32_t position = c.start;
        Octets identifier = kSentinel, length = kSentinel, contents = kSentinel;
        ASSERT_TRUE(readAsn1Element(c.data, position, identifier, length, contents));
        EXPECT_EQ(identifier, c.identifier);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(contents, c.contents);
        EXPECT_EQ(position, c.end);

        // The separate readers agree on the first two parts.
        position = c.start;
        ASSERT_TRUE(readAsn1IdentifierOctets(c.data, position, identifier));
        EXPECT_EQ(identifier, c.identifier);
        ASSERT_TRUE(readAsn1LengthOctets(c.data, position, length));
        EXPECT_EQ(length, c.length);
    }
}

// Every element cut short at every offset fails, in a buffer that ends exactly at the cut
// (so the sanitizer sees any read past it), without moving the position.
TEST(Asn1Element, TruncatedAtEveryOffsetFails) {
    for (const ElementCase& c : goodElements()) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t cut = 0; cut < c.end; ++cut) {
            SCOPED_TRACE(cut);
            const Octets truncated(c.data.begin(), c.data.begin() + cut);
            expectUnchanged(truncated, c.start);
        }
    }
}

TEST(Asn1Element, RejectsMalformedInput) {
    const struct {
        Octets data;
        std::uint32_t start;
    } cases[] = {
        {{}, 0},                                  // no identifier at all
        {{0x02, 0x01, 0x05}, 3},                  // position at the end of the data
        {{0x02, 0x01, 0x05}, 0xFFFFFFFF},         // position far past the end
        {{0x1F}, 0},                              // high tag number form without its tag octets
        {{0x1F, 0x81}, 0},                        // tag octets run off the end
        {{0x04}, 0},                              // no length octets
        {{0x04, 0x81}, 0},                        // length octets run off the end
        {{0x04, 0xFF, 0x00}, 0},                  // FF announces 127 length octets, one follows
        {{0x02, 0x05, 0x01, 0x02}, 0},            // contents beyond the data
        {{0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 0},  // a huge definite length
        {{0x04, 0x84, 0x00, 0x00, 0x00, 0x02, 0xAA}, 0},  // one octet short of the length
        {{0x30, 0x80, 0x02, 0x01, 0x05}, 0},      // indefinite without end of contents
        {{0x30, 0x80, 0x05, 0x00}, 0},            // a single zero is no end of contents
        {{0x30, 0x80, 0x00}, 0},                  // likewise at the end of the data
        {{0x30, 0x80}, 0},                        // indefinite with nothing after it
        // A length beyond 32 bits, even though its low four octets (5) would fit the data.
        {{0x04, 0x85, 0x01, 0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5}, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        expectUnchanged(cases[i].data, cases[i].start);
    }
}

// Elements built by the writers from random identifiers, lengths and contents read back
// whole, one after another in one buffer.
TEST(Asn1Element, RoundTripsWrittenElements) {
    std::mt19937 rng(1234);
    struct Written {
        Octets identifier, length, contents;
    };
    std::vector<Written> written;
    Octets data;
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t tag = static_cast<std::uint32_t>(rng()) >> (rng() % 32);
        Written w;
        w.identifier = identifierOf(rng() % 4, rng() % 2 == 0, tag);
        w.contents.resize(rng() % 2 ? rng() % 128 : rng() % 70000);
        for (auto& o : w.contents) o = static_cast<std::uint8_t>(rng());
        w.length = lengthOf(static_cast<std::uint32_t>(w.contents.size()), false);
        data = concat({data, w.identifier, w.length, w.contents});
        written.push_back(std::move(w));
    }
    std::uint32_t position = 0;
    for (const Written& w : written) {
        Octets identifier, length, contents;
        ASSERT_TRUE(readAsn1Element(data, position, identifier, length, contents));
        ASSERT_EQ(identifier, w.identifier);
        ASSERT_EQ(length, w.length);
        ASSERT_EQ(contents, w.contents);
    }
    EXPECT_EQ(position, data.size());
}

// The element writer: the identifier octet, the shortest definite length, the contents.
TEST(Asn1Element, WritesElements) {
    struct Case {
        std::uint8_t identifier;
        std::size_t contentLength;
        Octets header;
    };
    const Case cases[] = {
        {0x30, 0, {0x30, 0x00}},       {0x02, 1, {0x02, 0x01}},         {0x80, 127, {0x80, 0x7F}},
        {0x04, 128, {0x04, 0x81, 0x80}}, {0x30, 256, {0x30, 0x82, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const Octets contents(c.contentLength, 0xA5);
        EXPECT_EQ(encodeAsn1Element(c.identifier, contents), concat({c.header, contents})) << c.contentLength;
    }
}

// On random octets (rich in the octets that steer the reader) a read either fails without
// effect or hands out parts that are exactly the octets it moved over.
TEST(Asn1Element, RandomInputIsReadConsistently) {
    std::mt19937 rng(99);
    const std::uint8_t steering[] = {0x00, 0x00, 0x1F, 0x80, 0x81, 0x82, 0x84, 0x85, 0xFF, 0x01};
    for (int round = 0; round < 20000; ++round) {
        Octets data(rng() % 12);
        for (auto& o : data) {
            o = rng() % 2 ? steering[rng() % std::size(steering)]
                          : static_cast<std::uint8_t>(rng());
        }
        const std::uint32_t start = static_cast<std::uint32_t>(rng() % (data.size() + 2));
        std::uint32_t position = start;
        Octets identifier = kSentinel, length = kSentinel, contents = kSentinel;
        if (!readAsn1Element(data, position, identifier, length, contents)) {
            ASSERT_EQ(position, start);
            ASSERT_EQ(identifier, kSentinel);
            ASSERT_EQ(length, kSentinel);
            ASSERT_EQ(contents, kSentinel);
            continue;
        }
        ASSERT_GT(position, start);
        ASSERT_LE(position, data.size());
        Octets whole = concat({identifier, length, contents});
        if (length == Octets{0x80}) whole = concat({whole, {0x00, 0x00}});
        ASSERT_EQ(whole, Octets(data.begin() + start, data.begin() + position));
    }
}

}  // namespace
}  // namespace quorvel
