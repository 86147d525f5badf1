// Our digests beside OpenSSL's on each of the processor's paths (forEachDigestPath):
// random messages of every length up to a few blocks, the saved chaining value against
// OpenSSL's own state words, and length fields of counters that only a loaded state can reach.

// The low-level contexts expose the state words and the bit count, which EVP does not.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <random>

#include "bigint/byte_order.h"
#include "digest_support.h"
#include "processor_paths.h"

namespace quorvel::testing {
namespace {

class OpensslDigest : public ::testing::TestWithParam<digest_algorithm_type> {
protected:
    void SetUp() override {
        md_ = opensslDigest(GetParam());
        if (md_ == nullptr) GTEST_SKIP() << "OpenSSL offers no implementation of hash id " << GetParam();
    }
    const EVP_MD* md_ = nullptr;
};

// Every length from 0 to four blocks and one octet, in one call and in random chunks.
TEST_P(OpensslDigest, RandomMessagesOfEveryLength) {
    forEachDigestPath([&] {
        const digest_algorithm_type id = GetParam();
        std::mt19937_64 rng(0x5eed0000u + static_cast<unsigned>(id));
        const std::size_t block = createDigest(id)->blockBits() / 8;
        for (std::size_t n = 0; n <= 4 * block + 1; ++n) {
            SCOPED_TRACE("length " + std::to_string(n));
            const NOctetString message = randomOctets(rng, n);
            const NOctetString expected = opensslDigestOf(md_, message);
            EXPECT_EQ(toHex(digestOf(id, message)), toHex(expected));

            auto d = createDigest(id);
            ASSERT_TRUE(d->begin());
            for (std::size_t at = 0; at < n;) {
                const std::size_t chunk = std::min<std::size_t>(n - at, rng() % (block + 2));
                ASSERT_TRUE(d->update(slice(message, at, at + chunk)));
                at += chunk;
            }
            NOctetString out;
            ASSERT_TRUE(d->final(out));
            EXPECT_EQ(toHex(out), toHex(expected)) << "in chunks";
        }
    });
}

std::string idName(const ::testing::TestParamInfo<digest_algorithm_type>& info) {
    return hashName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Oracle, OpensslDigest, ::testing::ValuesIn(opensslIds), idName);

// OpenSSL's state words after the same block, written in the algorithm's byte order.
template <class Word, bool bigEndian>
NOctetString wordsAsOctets(std::initializer_list<Word> words) {
    NOctetString out(words.size() * sizeof(Word));
    std::size_t i = 0;
    for (Word w : words) byte_order::storeWord<Word, bigEndian>(out.data() + sizeof(Word) * i++, w);
    return out;
}

NOctetString exportedChainAfter(digest_algorithm_type id, const NOctetString& data) {
    auto d = createDigest(id);
    NOctetString chain, counter, pending;
    if (!d->begin() || !d->update(data) || !d->exportState(chain, counter, pending)) return {};
    return chain;
}

TEST(OpensslState, ExportedChainingValueIsTheStateAfterTheLastBlock) {
    forEachDigestPath([&] {
        std::mt19937_64 rng(77);
        const NOctetString data = randomOctets(rng, 128 + 5);  // one or two whole blocks, then a tail

        MD5_CTX md5;
        MD5_Init(&md5);
        MD5_Update(&md5, data.data(), 64 + 5);
        EXPECT_EQ(toHex(exportedChainAfter(hashMd5, slice(data, 0, 64 + 5))),
                  toHex(wordsAsOctets<std::uint32_t, false>({md5.A, md5.B, md5.C, md5.D})));

        RIPEMD160_CTX ripemd;
        RIPEMD160_Init(&ripemd);
        RIPEMD160_Update(&ripemd, data.data(), 64 + 5);
        EXPECT_EQ(toHex(exportedChainAfter(hashRipemd160, slice(data, 0, 64 + 5))),
                  toHex(wordsAsOctets<std::uint32_t, false>({ripemd.A, ripemd.B, ripemd.C, ripemd.D, ripemd.E})));

        SHA_CTX sha1;
        SHA1_Init(&sha1);
        SHA1_Update(&sha1, data.data(), 64 + 5);
        EXPECT_EQ(toHex(exportedChainAfter(hashSha1, slice(data, 0, 64 + 5))),
                  toHex(wordsAsOctets<std::uint32_t, true>({sha1.h0, sha1.h1, sha1.h2, sha1.h3, sha1.h4})));

        SHA256_CTX sha256;
        SHA256_Init(&sha256);
        SHA256_Update(&sha256, data.data(), 64 + 5);
        const auto* h = sha256.h;
        EXPECT_EQ(toHex(exportedChainAfter(hashSha256, slice(data, 0, 64 + 5))),
                  toHex(wordsAsOctets<std::uint32_t, true>({h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]})));

        SHA512_CTX sha512;
        SHA512_Init(&sha512);
        SHA512_Update(&sha512, data.data(), data.size());
        const auto* g = sha512.h;
        EXPECT_EQ(toHex(exportedChainAfter(hashSha512, data)),
                  toHex(wordsAsOctets<std::uint64_t, true>({g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]})));
    });
}

// A loaded counter reaches the length field with its low 64 (SHA-512: 128) bits, also when
// its leading bit makes it negative; the export still carries all 256 bits.
TEST(OpensslState, LengthFieldOfLoadedCounters) {
    forEachDigestPath([&] {
        const NOctetString tail = text("tail");
        auto finishFrom = [&](digest_algorithm_type id, const NOctetString& counter) {
            auto d = createDigest(id);
            NOctetString chain, ignored, pending, out;
            EXPECT_TRUE(d->begin() && d->exportState(chain, ignored, pending));
            EXPECT_TRUE(d->beginFromState(chain, counter, tail) && d->final(out));
            return out;
        };
        const NOctetString topBit = fromHex("8000000000000000");  // -2^63 read signed, 2^63 as a count

        MD5_CTX md5;
        MD5_Init(&md5);
        md5.Nh = 0x80000000u;
        MD5_Update(&md5, tail.data(), tail.size());
        NOctetString expected(16);
        MD5_Final(expected.data(), &md5);
        EXPECT_EQ(toHex(finishFrom(hashMd5, topBit)), toHex(expected));

        SHA256_CTX sha256;
        SHA256_Init(&sha256);
        sha256.Nh = 0x80000000u;
        SHA256_Update(&sha256, tail.data(), tail.size());
        expected.resize(32);
        SHA256_Final(expected.data(), &sha256);
        EXPECT_EQ(toHex(finishFrom(hashSha256, topBit)), toHex(expected));
        EXPECT_EQ(toHex(finishFrom(hashSha256, fromHex("01" "8000000000000000"))), toHex(expected))
            << "bits above the 64-bit field are dropped";

        SHA512_CTX sha512;
        SHA512_Init(&sha512);
        sha512.Nh = 1;  // a count of 2^64 bits fits the 128-bit length field
        SHA512_Update(&sha512, tail.data(), tail.size());
        expected.resize(64);
        SHA512_Final(expected.data(), &sha512);
        EXPECT_EQ(toHex(finishFrom(hashSha512, fromHex("010000000000000000"))), toHex(expected));

        auto d = createDigest(hashSha256);
        NOctetString chain(32, 0), counter, pending;
        ASSERT_TRUE(d->beginFromState(chain, topBit, {}));
        ASSERT_TRUE(d->exportState(chain, counter, pending));
        EXPECT_EQ(toHex(counter), std::string(48, 'f') + "8000000000000000");
    });
}

}  // namespace
}  // namespace quorvel::testing
