// SHA-1, SHA-224 and SHA-256 with the processor's SHA extensions beside the portable block
// functions: the same digests for short messages of every length and for long ones that reach
// the block function as one call of many blocks, and a message streamed in pieces of odd
// sizes while the choice of block function changes between the pieces.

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

NOctetString digestWith(unsigned features, digest_algorithm_type id, const NOctetString& message) {
    ScopedFeatures scope(features);
    return digestOf(id, message);
}

class ProcessorPath : public ::testing::TestWithParam<digest_algorithm_type> {
protected:
    void SetUp() override {
        if ((processor::detectedFeatures() & processor::featureSha) == 0)
            std::printf("No SHA extensions in use here: both runs take the portable code.\n");
    }
};

TEST_P(ProcessorPath, SameDigestOnBothPaths) {
    const digest_algorithm_type id = GetParam();
    std::mt19937_64 rng(0x5a0000u + static_cast<unsigned>(id));
    for (std::size_t n = 0; n <= 300; ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        const NOctetString message = randomOctets(rng, n);
        EXPECT_EQ(toHex(digestWith(processor::featureAll, id, message)), toHex(digestWith(0, id, message)));
    }
    // Many blocks in one compress call, with tails of none, some and all but one octet of a block.
    for (const std::size_t n : {std::size_t{64 * 37}, std::size_t{64 * 1000 + 17}, std::size_t{(1 << 20) + 63}}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const NOctetString message = randomOctets(rng, n);
        const std::string expected = toHex(opensslDigestOf(opensslDigest(id), message));
        EXPECT_EQ(toHex(digestWith(processor::featureAll, id, message)), expected) << "processor's features";
        EXPECT_EQ(toHex(digestWith(0, id, message)), expected) << "portable code";
    }
}

// The chaining value carries over from one block function to the other, both ways: pieces of
// sizes around and across block boundaries, the block function switched after each, starting
// once with each of them. Among the messages is the million "a" of the published vectors.
TEST_P(ProcessorPath, SwitchingBetweenUpdatesKeepsTheDigest) {
    const digest_algorithm_type id = GetParam();
    std::mt19937_64 rng(0x5a1000u + static_cast<unsigned>(id));
    static constexpr std::size_t pieces[] = {1, 63, 65, 130, 7, 64, 191, 3, 256, 129, 0, 4097};
    for (const NOctetString& message : {randomOctets(rng, 3000), text("a", 1000000)}) {
        const std::string expected = toHex(opensslDigestOf(opensslDigest(id), message));
        for (const unsigned first : {unsigned{processor::featureAll}, 0u}) {
            SCOPED_TRACE("length " + std::to_string(message.size()) + ", first piece " +
                         (first != 0 ? "with the processor's features" : "with the portable code"));
            ScopedFeatures restore(first);
            auto d = createDigest(id);
            ASSERT_TRUE(d->begin());
            std::size_t at = 0;
            for (std::size_t i = 0; at < message.size(); ++i) {
                processor::allowFeatures(i % 2 == 0 ? first : processor::featureAll & ~first);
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

constexpr digest_algorithm_type shaIds[] = {hashSha1, hashSha224, hashSha256};

std::string idName(const ::testing::TestParamInfo<digest_algorithm_type>& info) { return hashName(info.param); }

INSTANTIATE_TEST_SUITE_P(Sha, ProcessorPath, ::testing::ValuesIn(shaIds), idName);

}  // namespace
}  // namespace quorvel::testing
