// The SHA digests on each block function this processor offers beside the portable one: the
// SHA extensions (SHA-1, SHA-256), the vector message schedule with BMI2 rounds (AVX2 and BMI2,
// SHA-1 to SHA-512; here narrowed to exactly those two features), and the portable code. The
// same digests for short messages of every length and for long ones that reach the block
// function as one call of many blocks (an odd and an even count of blocks), and a message
// streamed in pieces of odd sizes while the choice of block function changes between pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "bigint/processor.h"
#include "digest_support.h"

namespace quorvel::testing {
namespace {

using processor::ScopedFeatures;

struct path_type {
    const char* name;
    unsigned features;
};

constexpr path_type paths[] = {
    {"every feature of the processor", processor::featureAll},
    {"AVX2 and BMI2 only", processor::featureAvx2 | processor::featureBmi2},
    {"AVX2 without BMI2 (portable)", processor::featureAvx2},
    {"the portable code", 0},
};

NOctetString digestWith(unsigned features, digest_algorithm_type id, const NOctetString& message) {
    ScopedFeatures scope(features);
    return digestOf(id, message);
}

class ProcessorPath : public ::testing::TestWithParam<digest_algorithm_type> {
protected:
    void SetUp() override {
        const unsigned detected = processor::detectedFeatures();
        if ((detected & processor::featureSha) == 0)
            std::printf("No SHA extensions in use here: that path takes another block function.\n");
        if ((detected & (processor::featureAvx2 | processor::featureBmi2)) !=
            (processor::featureAvx2 | processor::featureBmi2))
            std::printf("No AVX2 with BMI2 in use here: the vector schedule path takes the portable code.\n");
    }
};

TEST_P(ProcessorPath, SameDigestOnEveryPath) {
    const digest_algorithm_type id = GetParam();
    const std::size_t block = createDigest(id)->blockBits() / 8;
    std::mt19937_64 rng(0x5a0000u + static_cast<unsigned>(id));
    for (std::size_t n = 0; n <= 5 * block; ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        const NOctetString message = randomOctets(rng, n);
        const std::string portable = toHex(digestWith(0, id, message));
        for (const path_type& path : paths)
            EXPECT_EQ(toHex(digestWith(path.features, id, message)), portable) << path.name;
    }
    // Many blocks in one compress call, odd and even counts, with tails of none, some and all
    // but one octet of a block.
    for (const std::size_t n : {block * 37, block * 38, block * 1000 + 17, (std::size_t{1} << 20) + block - 1}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const NOctetString message = randomOctets(rng, n);
        const std::string expected = toHex(opensslDigestOf(opensslDigest(id), message));
        for (const path_type& path : paths)
            EXPECT_EQ(toHex(digestWith(path.features, id, message)), expected) << path.name;
    }
}

// The chaining value carries over from one block function to another: pieces of sizes around
// and across block boundaries, the block function changed after each, starting once with each
// of them. Among the messages is the million "a" of the published vectors.
TEST_P(ProcessorPath, SwitchingBetweenUpdatesKeepsTheDigest) {
    const digest_algorithm_type id = GetParam();
    std::mt19937_64 rng(0x5a1000u + static_cast<unsigned>(id));
    static constexpr std::size_t pieces[] = {1, 63, 65, 130, 7, 64, 191, 3, 256, 129, 0, 4097, 128, 383};
    for (const NOctetString& message : {randomOctets(rng, 5000), text("a", 1000000)}) {
        const std::string expected = toHex(opensslDigestOf(opensslDigest(id), message));
        for (std::size_t first = 0; first < std::size(paths); ++first) {
            SCOPED_TRACE("length " + std::to_string(message.size()) + ", first piece with " + paths[first].name);
            ScopedFeatures restore(paths[first].features);
            auto d = createDigest(id);
            ASSERT_TRUE(d->begin());
            std::size_t at = 0;
            for (std::size_t i = 0; at < message.size(); ++i) {
                processor::allowFeatures(paths[(first + i) % std::size(paths)].features);
                const std::size_t piece = std::min(message.size() - at, pieces[i % std::size(pieces)]);
                ASSERT_TRUE(d->update(slice(message, at, at + piece)));
                at += piece;
            }
            NOctetString out;
            ASSERT_TRUE(d->final(out));
            EXPECT_EQ(toHex(out), expected);
        }
    }
}

constexpr digest_algorithm_type shaIds[] = {hashSha1, hashSha224, hashSha256, hashSha384, hashSha512};

std::string idName(const ::testing::TestParamInfo<digest_algorithm_type>& info) { return hashName(info.param); }

INSTANTIATE_TEST_SUITE_P(Sha, ProcessorPath, ::testing::ValuesIn(shaIds), idName);

}  // namespace
}  // namespace quorvel::testing
