// Published digests of every algorithm, each driven through one check that computes it in
// one call, split in two at every point, through a clone and through an exported state
// taken at the split; on each of the processor's paths (forEachDigestPath).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "digest_support.h"
#include "processor_paths.h"

namespace quorvel::testing {
namespace {

// One published answer: the algorithm, a message fragment, how many times the fragment is repeated
// to form the message, and the expected digest as hex. For example, digits with repeat 8 gives an
// 80-octet message, and "a" with repeat 1000000 gives one million octets.
struct digest_vector_type {
    digest_algorithm_type id;
    const char* message;
    std::size_t repeat;
    // Compared as a string with toHex of the computed digest, so its length and letter case must
    // match toHex's output exactly.
    const char* expected;
};

// The eight test messages that the RIPEMD authors, RFC 1319 and RFC 1321 share, plus one
// million "a" (RIPEMD, FIPS).
constexpr const char* alphabet = "abcdefghijklmnopqrstuvwxyz";
// 56 octets: with 9 octets of padding (0x80 plus the 8-octet length) it needs 65 octets, so in a
// 64-octet block the padding spills into a second block.
constexpr const char* twoBlock = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 104 + 8 = 112 octets: with SHA-384/512's 17 octets of padding it needs 129 octets, so it takes
// two 128-octet blocks.
constexpr const char* twoBlock1024 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
    "nopqrstu";
// 62 octets, too long to share a 64-octet block with the 9 octets of padding, so the length lands
// in a second block.
constexpr const char* alphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Ten octets; the table repeats it 8 times for an 80-octet message.
constexpr const char* digits = "1234567890";

// clang-format off
const digest_vector_type vectors[] = {
    // RFC 1319 appendix A.5.
    {hashMd2, "", 1, "8350e5a3e24c153df2275c9f80692773"},
    {hashMd2, "a", 1, "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
    {hashMd2, "abc", 1, "da853b0d3f88d99b30283a69e6ded6bb"},
    {hashMd2, "message digest", 1, "ab4f496bfb2a530b219ff33031fe06b0"},
    {hashMd2, alphabet, 1, "4e8ddff3650292ab5a4108c3aa47940b"},
    {hashMd2, alphanumeric, 1, "da33def2a42df13975352846c30338cd"},
    {hashMd2, digits, 8, "d5976f79d83d3a0dc9806c3c66f3efd8"},
    // RFC 1321 appendix A.5.
    {hashMd5, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {hashMd5, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
    {hashMd5, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {hashMd5, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {hashMd5, alphabet, 1, "c3fcd3d76192e4007dfb496cca67e13b"},
    {hashMd5, alphanumeric, 1, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {hashMd5, digits, 8, "57edf4a22be3c955ac49da2e2107b67a"},
    // The RIPEMD authors' test values (Bosselaers' RIPEMD page, all four sizes). The value of
    // RIPEMD-320 for eight times "1234567890" was also confirmed with libmhash.
    {hashRipemd128, "", 1, "cdf26213a150dc3ecb610f18f6b38b46"},
    {hashRipemd128, "a", 1, "86be7afa339d0fc7cfc785e72f578d33"},
    {hashRipemd128, "abc", 1, "c14a12199c66e4ba84636b0f69144c77"},
    {hashRipemd128, "message digest", 1, "9e327b3d6e523062afc1132d7df9d1b8"},
    {hashRipemd128, alphabet, 1, "fd2aa607f71dc8f510714922b371834e"},
    {hashRipemd128, twoBlock, 1, "a1aa0689d0fafa2ddc22e88b49133a06"},
    {hashRipemd128, alphanumeric, 1, "d1e959eb179c911faea4624c60c5c702"},
    {hashRipemd128, digits, 8, "3f45ef194732c2dbb2c4a2c769795fa3"},
    {hashRipemd128, "a", 1000000, "4a7f5723f954eba1216c9d8f6320431f"},
    {hashRipemd160, "", 1, "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {hashRipemd160, "a", 1, "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {hashRipemd160, "abc", 1, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {hashRipemd160, "message digest", 1, "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {hashRipemd160, alphabet, 1, "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {hashRipemd160, twoBlock, 1, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {hashRipemd160, alphanumeric, 1, "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {hashRipemd160, digits, 8, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    {hashRipemd160, "a", 1000000, "52783243c1697bdbe16d37f97f68f08325dc1528"},
    {hashRipemd256, "", 1, "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
    {hashRipemd256, "a", 1, "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
    {hashRipemd256, "abc", 1, "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {hashRipemd256, "message digest", 1, "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
    {hashRipemd256, alphabet, 1, "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
    {hashRipemd256, twoBlock, 1, "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
    {hashRipemd256, alphanumeric, 1, "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
    {hashRipemd256, digits, 8, "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
    {hashRipemd256, "a", 1000000, "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
    {hashRipemd320, "", 1,
     "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
    {hashRipemd320, "a", 1,
     "ce78850638f92658a5a585097579926dda667a5716562cfcf6fbe77f63542f99b04705d6970dff5d"},
    {hashRipemd320, "abc", 1,
     "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
    {hashRipemd320, "message digest", 1,
     "3a8e28502ed45d422f68844f9dd316e7b98533fa3f2a91d29f84d425c88d6b4eff727df66a7c0197"},
    {hashRipemd320, alphabet, 1,
     "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009"},
    {hashRipemd320, twoBlock, 1,
     "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac"},
    {hashRipemd320, alphanumeric, 1,
     "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4"},
    {hashRipemd320, digits, 8,
     "557888af5f6d8ed62ab66945c6d2a0a47ecd5341e915eb8fea1d0524955f825dc717e4a008ab2d42"},
    {hashRipemd320, "a", 1000000,
     "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"},
    // FIPS 180-4 examples (NIST CSRC): one block, two blocks, one million "a".
    {hashSha1, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {hashSha1, twoBlock, 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {hashSha1, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {hashSha224, "abc", 1, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {hashSha224, twoBlock, 1, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {hashSha224, "a", 1000000, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
    {hashSha256, "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {hashSha256, twoBlock, 1, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {hashSha256, "a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {hashSha384, "abc", 1,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {hashSha384, twoBlock1024, 1,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {hashSha384, "a", 1000000,
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {hashSha512, "abc", 1,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {hashSha512, twoBlock1024, 1,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {hashSha512, "a", 1000000,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
};
// clang-format on

// Every split of a message of a few blocks; for longer ones the splits around the first
// block boundary, the middle and the end.
std::vector<std::size_t> splitPoints(std::size_t n, std::size_t blockOctets) {
    // Short messages get every split from 0 to n. Longer ones get eight splits: for one million
    // "a" with 64-octet blocks these are {0, 1, 63, 64, 65, 500000, 999999, 1000000}.
    std::vector<std::size_t> points;
    if (n <= 4 * blockOctets) {
        for (std::size_t s = 0; s <= n; ++s) points.push_back(s);
    } else {
        // Only reached when n > 4 · blockOctets, so n / 2 lies above blockOctets + 1 and the eight
        // points are distinct and ascending.
        points = {0, 1, blockOctets - 1, blockOctets, blockOctets + 1, n / 2, n - 1, n};
    }
    return points;
}

// The one generic check: one call, and for every split point the first part streamed into
// an object that is then cloned and exported; the object, its clone and a new object begun
// from the export each finish with the rest. Finally the object is reused.
void checkDigest(digest_algorithm_type id, const NOctetString& message, const std::string& expected) {
    // The single-call result is the baseline; the split checks below test the same expected value
    // independently.
    EXPECT_EQ(toHex(digestOf(id, message)), expected) << "in one call";
    // Converts the block size from bits to octets; for example, SHA-512's 1024-bit block gives
    // 128.
    const std::size_t blockOctets = createDigest(id)->blockBits() / 8;
    for (std::size_t s : splitPoints(message.size(), blockOctets)) {
        SCOPED_TRACE("split at " + std::to_string(s));
        auto streamed = createDigest(id);
        // A failing ASSERT returns from checkDigest itself, skipping the remaining split points
        // for this vector.
        ASSERT_TRUE(streamed->begin());
        ASSERT_TRUE(streamed->update(slice(message, 0, s)));
        // The clone is taken before the export and before anything is finished, so all three
        // objects start from the same state after s octets.
        auto cloned = cloneDigest(*streamed);
        NOctetString chain, counter, pending;
        // The three exported pieces go unchanged into beginFromState, so resumed never sees the
        // first part of the message directly.
        ASSERT_TRUE(streamed->exportState(chain, counter, pending));
        auto resumed = createDigest(id);
        ASSERT_TRUE(resumed->beginFromState(chain, counter, pending));

        // When s equals the message size, rest is empty and each object receives an empty update
        // before final.
        const NOctetString rest = slice(message, s, message.size());
        // Each object finishes separately with the same rest. If the clone or the resumed object
        // shared state with streamed, finishing one would corrupt the others' results.
        for (NDigest* d : {streamed.get(), cloned.get(), resumed.get()}) {
            NOctetString out;
            ASSERT_TRUE(d->update(rest));
            ASSERT_TRUE(d->final(out));
            // The label names which of the three objects produced the wrong digest.
            EXPECT_EQ(toHex(out), expected)
                << (d == streamed.get() ? "streamed" : d == cloned.get() ? "clone" : "resumed");
        }
        // Runs once per check, at the last split, after streamed has already been finalised. It
        // tests that begin makes a finished object usable again for a whole-message digest.
        if (s == message.size()) {
            NOctetString again;
            ASSERT_TRUE(streamed->begin());
            ASSERT_TRUE(streamed->digest(message, again));
            EXPECT_EQ(toHex(again), expected) << "reused";
        }
    }
}

class KnownAnswer : public ::testing::TestWithParam<digest_vector_type> {};

TEST_P(KnownAnswer, OneCallSplitCloneAndResume) {
    // GetParam returns the vectors entry for this instantiation.
    const digest_vector_type& v = GetParam();
    // Expands the fragment by its repeat count into the actual message octets.
    const NOctetString message = text(v.message, v.repeat);
    // The whole check, including every split point, repeats once for each processor path that
    // forEachDigestPath selects.
    forEachDigestPath([&] { checkDigest(v.id, message, v.expected); });
}

std::string vectorName(const ::testing::TestParamInfo<digest_vector_type>& info) {
    // Appending the index keeps test names unique, because many entries share an algorithm; for
    // example, the seventh entry is named from hashName(hashMd2) followed by "_6".
    return std::string(hashName(info.param.id)) + "_" + std::to_string(info.index);
}

// googletest finds this overload by argument-dependent lookup to describe a failing parameter.
// Only the first 16 characters of the fragment are printed: the alphabet shows as
// "abcdefghijklmnop", and one million "a" shows as 1000000 x "a".
void PrintTo(const digest_vector_type& v, std::ostream* os) {
    *os << hashName(v.id) << " of " << v.repeat << " x \"" << std::string(v.message).substr(0, 16) << "\"";
}

// One test instance is created per entry of vectors, named by vectorName.
INSTANTIATE_TEST_SUITE_P(Published, KnownAnswer, ::testing::ValuesIn(vectors), vectorName);

}  // namespace
}  // namespace quorvel::testing
