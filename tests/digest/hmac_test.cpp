// HMAC over every digest: the RFC test cases and Wycheproof's HMAC-SHA vectors on each of the
// processor's paths (all its instructions, without the SHA extensions, portable), OpenSSL's
// HMAC on random keys around the block size, truncation, and the keyed-digest protocol.

#include <openssl/hmac.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "digest/hmac.h"
#include "digest_support.h"
#include "processor_paths.h"

namespace quorvel::testing {
namespace {

// "#hh*n" is octet hh n times, "#hhhh..." hexadecimal, anything else ASCII text.
NOctetString octets(std::string_view description) {
    // Descriptions without a leading '#' become their ASCII octets through text(); the empty
    // description gives an empty string. For example, "Jefe" becomes four octets.
    if (description.empty() || description[0] != '#') return text(description);
    // For "#0b*16" the star sits at index 3, so the hex part is "0b" and the count is "16".
    const std::size_t star = description.find('*');
    // Without a star the rest is read as plain hexadecimal: "#0102...19" gives 25 octets. fromHex
    // throws std::invalid_argument on an odd length or a non-digit.
    if (star == std::string_view::npos) return fromHex(description.substr(1));
    // Only the first octet of the hex part is repeated, so "#0b0c*2" would give two 0x0b. An empty
    // hex part such as "#*3" makes at(0) throw std::out_of_range.
    const NOctetString one = fromHex(description.substr(1, star - 1));
    // std::stoul reads the count, so "#0b*0" yields the empty key used by the first MD2 vector. A
    // count that is not a number throws.
    return NOctetString(std::stoul(std::string(description.substr(star + 1))), one.at(0));
}

// One-shot HMAC through the keyed-digest protocol. A bits value of 0 asks for the whole digest, as
// TruncationToTheRequestedBits shows for SHA-1 (0 gives 160).
NOctetString hmacOf(digest_algorithm_type id, const NOctetString& key, const NOctetString& message,
                    std::uint32_t bits = 0) {
    auto mac = createKeyedDigest(keyedDigestHmac);
    NOctetString out;
    // begin must come before mac, because mac on a keyed digest that was never begun returns
    // false. A refusal from either call throws, so a test using this helper fails with an uncaught
    // exception rather than comparing a stale output.
    if (!mac->begin(id, key, bits) || !mac->mac(message, out)) throw std::runtime_error("HMAC refused");
    return out;
}

// One published or computed MAC vector. The key and message are in the description syntax read by
// octets().
struct hmac_vector_type {
    digest_algorithm_type id;
    const char* key;
    const char* message;
    // 0 compares the whole digest; any other value is the truncated MAC length in bits, for
    // example 96 or 128.
    std::uint32_t bits;
    // Lower-case hexadecimal, since it is compared against toHex, which writes lower case only.
    const char* mac;
};

// A message for keys longer than the hash block. The keys used with it, #aa*80 and #aa*131, exceed
// the 64- and 128-octet blocks, so the key is hashed before use.
constexpr const char* bigKeyFirst = "Test Using Larger Than Block-Size Key - Hash Key First";
constexpr const char* bigKeyAndData = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
constexpr const char* bigKeyAndData4231 =
    "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
    "hashed before being used by the HMAC algorithm.";

// clang-format off
const hmac_vector_type macVectors[] = {
    // RFC 2202, HMAC-MD5 and HMAC-SHA-1.
    {hashMd5, "#0b*16", "Hi There", 0, "9294727a3638bb1c13f48ef8158bfc9d"},
    {hashMd5, "Jefe", "what do ya want for nothing?", 0, "750c783e6ab0b503eaa86e310a5db738"},
    {hashMd5, "#aa*16", "#dd*50", 0, "56be34521d144c88dbb8c733f0e8b3f6"},
    {hashMd5, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0, "697eaf0aca3a3aea3a75164746ffaa79"},
    {hashMd5, "#0c*16", "Test With Truncation", 0, "56461ef2342edc00f9bab995690efd4c"},
    {hashMd5, "#0c*16", "Test With Truncation", 96, "56461ef2342edc00f9bab995"},
    {hashMd5, "#aa*80", bigKeyFirst, 0, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    {hashMd5, "#aa*80", bigKeyAndData, 0, "6f630fad67cda0ee1fb1f562db3aa53e"},
    {hashSha1, "#0b*20", "Hi There", 0, "b617318655057264e28bc0b6fb378c8ef146be00"},
    {hashSha1, "Jefe", "what do ya want for nothing?", 0, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {hashSha1, "#aa*20", "#dd*50", 0, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    {hashSha1, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
    {hashSha1, "#0c*20", "Test With Truncation", 0, "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
    {hashSha1, "#0c*20", "Test With Truncation", 96, "4c1a03424b55e07fe7f27be1"},
    {hashSha1, "#aa*80", bigKeyFirst, 0, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {hashSha1, "#aa*80", bigKeyAndData, 0, "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    // RFC 2286, HMAC-RIPEMD-128 and HMAC-RIPEMD-160.
    {hashRipemd128, "#0b*16", "Hi There", 0, "fbf61f9492aa4bbf81c172e84e0734db"},
    {hashRipemd128, "Jefe", "what do ya want for nothing?", 0, "875f828862b6b334b427c55f9f7ff09b"},
    {hashRipemd128, "#aa*16", "#dd*50", 0, "09f0b2846d2f543da363cbec8d62a38d"},
    {hashRipemd128, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "bdbbd7cf03e44b5aa60af815be4d2294"},
    {hashRipemd128, "#0c*16", "Test With Truncation", 0, "e79808f24b25fd031c155f0d551d9a3a"},
    {hashRipemd128, "#0c*16", "Test With Truncation", 96, "e79808f24b25fd031c155f0d"},
    {hashRipemd128, "#aa*80", bigKeyFirst, 0, "dc732928de98104a1f59d373c150acbb"},
    {hashRipemd128, "#aa*80", bigKeyAndData, 0, "5c6bec96793e16d40690c237635f30c5"},
    {hashRipemd160, "#0b*20", "Hi There", 0, "24cb4bd67d20fc1a5d2ed7732dcc39377f0a5668"},
    {hashRipemd160, "Jefe", "what do ya want for nothing?", 0, "dda6c0213a485a9e24f4742064a7f033b43c4069"},
    {hashRipemd160, "#aa*20", "#dd*50", 0, "b0b105360de759960ab4f35298e116e295d8e7c1"},
    {hashRipemd160, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "d5ca862f4d21d5e610e18b4cf1beb97a4365ecf4"},
    {hashRipemd160, "#0c*20", "Test With Truncation", 0, "7619693978f91d90539ae786500ff3d8e0518e39"},
    {hashRipemd160, "#0c*20", "Test With Truncation", 96, "7619693978f91d90539ae786"},
    {hashRipemd160, "#aa*80", bigKeyFirst, 0, "6466ca07ac5eac29e1bd523e5ada7605b791fd8b"},
    {hashRipemd160, "#aa*80", bigKeyAndData, 0, "69ea60798d71616cce5fd0871e23754cd75d5a0a"},
    // RFC 4231, HMAC-SHA-224 to HMAC-SHA-512; test case 5 is truncated to 128 bits.
    {hashSha224, "#0b*20", "Hi There", 0, "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
    {hashSha224, "Jefe", "what do ya want for nothing?", 0, "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
    {hashSha224, "#aa*20", "#dd*50", 0, "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea"},
    {hashSha224, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a"},
    {hashSha224, "#0c*20", "Test With Truncation", 128, "0e2aea68a90c8d37c988bcdb9fca6fa8"},
    {hashSha224, "#aa*131", bigKeyFirst, 0, "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},
    {hashSha224, "#aa*131", bigKeyAndData4231, 0, "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1"},
    {hashSha256, "#0b*20", "Hi There", 0, "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {hashSha256, "Jefe", "what do ya want for nothing?", 0,
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {hashSha256, "#aa*20", "#dd*50", 0, "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {hashSha256, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {hashSha256, "#0c*20", "Test With Truncation", 128, "a3b6167473100ee06e0c796c2955552b"},
    {hashSha256, "#aa*131", bigKeyFirst, 0, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {hashSha256, "#aa*131", bigKeyAndData4231, 0, "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    {hashSha384, "#0b*20", "Hi There", 0,
     "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59c"
     "faea9ea9076ede7f4af152e8b2fa9cb6"},
    {hashSha384, "Jefe", "what do ya want for nothing?", 0,
     "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e"
     "8e2240ca5e69e2c78b3239ecfab21649"},
    {hashSha384, "#aa*20", "#dd*50", 0,
     "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b"
     "2a5ab39dc13814b94e3ab6e101a34f27"},
    {hashSha384, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e"
     "6801dd23c4a7d679ccf8a386c674cffb"},
    {hashSha384, "#0c*20", "Test With Truncation", 128, "3abf34c3503b2a23a46efc619baef897"},
    {hashSha384, "#aa*131", bigKeyFirst, 0,
     "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c6"
     "0c2ef6ab4030fe8296248df163f44952"},
    {hashSha384, "#aa*131", bigKeyAndData4231, 0,
     "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5"
     "a678cc31e799176d3860e6110c46523e"},
    {hashSha512, "#0b*20", "Hi There", 0,
     "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
     "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
    {hashSha512, "Jefe", "what do ya want for nothing?", 0,
     "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
     "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
    {hashSha512, "#aa*20", "#dd*50", 0,
     "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
     "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
    {hashSha512, "#0102030405060708090a0b0c0d0e0f10111213141516171819", "#cd*50", 0,
     "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
     "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
    {hashSha512, "#0c*20", "Test With Truncation", 128, "415fad6271580a531d4179bc891d87a6"},
    {hashSha512, "#aa*131", bigKeyFirst, 0,
     "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
     "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
    {hashSha512, "#aa*131", bigKeyAndData4231, 0,
     "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
     "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    // No RFC covers HMAC over MD2 (16-octet block: keys shorter, equal, longer), RIPEMD-256
    // and RIPEMD-320; these values were computed with libmhash's HMAC.
    {hashMd2, "#0b*0", "Hi There", 0, "bad15ae2932192ad034193a802172403"},
    {hashMd2, "#0b*15", "Hi There", 0, "ed34d1ed796a27b5ffe033d7b7dcd637"},
    {hashMd2, "#0b*16", "Hi There", 0, "b524be0196e491ed44823746cd8923af"},
    {hashMd2, "#0b*17", "Hi There", 0, "edf00f9726d7a7f5ec53b34130d4ce4f"},
    {hashRipemd256, "#0b*20", "Hi There", 0, "919482ec55136475ff25071750a6bce1e4159c6b0b724f7309c927aaaea5a6c7"},
    {hashRipemd256, "#0b*64", "Hi There", 0, "e087d63bd20832e5abd2f449b570a37ffc63cc2ae34b802dba4bf78f9b9047b3"},
    {hashRipemd256, "#0b*65", "Hi There", 0, "90202823da083e364182fb3ffbef68580203c7699a13b04ff60d1b1ded3bdd42"},
    {hashRipemd320, "#0b*20", "Hi There", 0,
     "c6e94996ce2f32b5e819a9b6d2ec2c69d727a66612729fa070deeffed1ac066f"
     "e73fd1397d02d049"},
    {hashRipemd320, "#0b*64", "Hi There", 0,
     "d3f2ebd0e6b22f8f89f18d2ac4705f63ce90a397a474a63b5ff983d20f678a3c"
     "eae9e79ef2ee5d2b"},
    {hashRipemd320, "#0b*65", "Hi There", 0,
     "18c0befdd10b6ddfc7abb9c1041b4ccb7a5fa06f8319df4e14031174deb3f561"
     "e41802a42042257c"},
};
// clang-format on

// The one check of a MAC vector: the MAC, its length in bits, and a copy of the begun keyed
// digest that computes the same MAC.
void checkMac(digest_algorithm_type id, const NOctetString& key, const NOctetString& message, std::uint32_t bits,
              const std::string& expected) {
    auto mac = createKeyedDigest(keyedDigestHmac);
    ASSERT_TRUE(mac->begin(id, key, bits));
    // With bits 0 the MAC length falls back to the inner digest's size, e.g. 160 for SHA-1.
    // innerDigest is only non-null after begin.
    EXPECT_EQ(mac->macBits(), bits != 0 ? bits : mac->innerDigest()->digestBits());
    // The clone is taken after begin but before mac, because a keyed digest gives one MAC per
    // begin. It therefore shows that the copy carries the absorbed key state.
    auto copy = mac->clone();
    NOctetString out, copied;
    ASSERT_TRUE(mac->mac(message, out));
    ASSERT_TRUE(copy->mac(message, copied));
    EXPECT_EQ(toHex(out), expected);
    // A mismatch here but not on the line above means clone lost or shared state.
    EXPECT_EQ(toHex(copied), expected) << "copy of the begun keyed digest";
}

TEST(Hmac, PublishedTestCases) {
    // Each vector runs once per processor path, so every SHA implementation variant meets the same
    // expected values.
    forEachDigestPath([&] {
        for (const hmac_vector_type& v : macVectors) {
            // The trace shows the numeric hash id and the raw message description, e.g. "2
            // #dd*50".
            SCOPED_TRACE(std::to_string(v.id) + " " + v.message);
            checkMac(v.id, octets(v.key), octets(v.message), v.bits, v.mac);
        }
    });
}

// Wycheproof's MAC tests: a valid tag must come out, an invalid (modified) one must not.
TEST(Hmac, WycheproofVectors) {
    // The vector root comes from the environment. Without it the ASSERT ends this test at once
    // instead of failing on every file.
    const char* root = std::getenv("VANTARO_VECTORS");
    ASSERT_NE(root, nullptr) << "VANTARO_VECTORS is not set";
    // Only the SHA family has Wycheproof HMAC files here; each file is paired with the hash id its
    // tags use.
    const std::pair<const char*, digest_algorithm_type> files[] = {{"hmac_sha1_test.json", hashSha1},
                                                     {"hmac_sha224_test.json", hashSha224},
                                                     {"hmac_sha256_test.json", hashSha256},
                                                     {"hmac_sha384_test.json", hashSha384},
                                                     {"hmac_sha512_test.json", hashSha512}};
    forEachDigestPath([&] {
        for (const auto& [file, id] : files) {
            // Files are looked up as <root>/wycheproof/<name>.
            std::ifstream in(std::string(root) + "/wycheproof/" + file);
            ASSERT_TRUE(in) << file;
            // nlohmann::json::parse throws on malformed JSON, failing the test with an exception.
            const nlohmann::json suite = nlohmann::json::parse(in);
            std::size_t checked = 0;
            for (const auto& group : suite.at("testGroups")) {
                // Each group fixes the tag length in bits, passed as the truncation request, so
                // truncated-tag groups run through the same path as full ones.
                const auto bits = group.at("tagSize").get<std::uint32_t>();
                for (const auto& test : group.at("tests")) {
                    SCOPED_TRACE(std::string(file) + " tcId " + std::to_string(test.at("tcId").get<int>()));
                    // The tag stays as text and is compared with toHex output, which is lower
                    // case.
                    const std::string tag = test.at("tag");
                    const NOctetString mac = hmacOf(id, fromHex(test.at("key").get<std::string>()),
                                                    fromHex(test.at("msg").get<std::string>()), bits);
                    // Only "valid" demands equality; any other result string falls to the branch
                    // that demands the computed tag differ from the stored one.
                    if (test.at("result") == "valid") {
                        EXPECT_EQ(toHex(mac), tag);
                    } else {
                        EXPECT_NE(toHex(mac), tag);
                    }
                    ++checked;
                }
            }
            // Counting every test read guards against the loops silently skipping groups: the
            // total must equal the file's numberOfTests.
            EXPECT_EQ(checked, suite.at("numberOfTests").get<std::size_t>()) << file;
        }
    });
}

// OpenSSL's one-shot HMAC is the oracle. The buffer is sized to EVP_MAX_MD_SIZE and then shrunk to
// the length OpenSSL reports; HMAC returns null on failure.
NOctetString opensslHmac(const EVP_MD* md, const NOctetString& key, const NOctetString& message) {
    NOctetString out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    // The key length is narrowed to int for OpenSSL's signature, which the key sizes used here
    // fit.
    if (HMAC(md, key.data(), static_cast<int>(key.size()), message.data(), message.size(), out.data(), &length) ==
        nullptr)
        throw std::runtime_error("HMAC failed");
    out.resize(length);
    return out;
}

// Keys shorter than, as long as and longer than a block take the three ways of preparing K0.
TEST(Hmac, KeysAroundTheBlockSizeBesideOpenssl) {
    // A fixed seed keeps the random keys and messages the same on every run.
    std::mt19937_64 rng(2104);
    for (digest_algorithm_type id : opensslIds) {
        const EVP_MD* md = opensslDigest(id);
        // A null EVP_MD, possible for RIPEMD-160 when no provider offers it, is reported and
        // skipped rather than failed.
        if (md == nullptr) {
            std::printf("OpenSSL offers no implementation of hash id %d; not checked\n", id);
            continue;
        }
        // The block size in octets, e.g. 512 bits gives 64 for SHA-256. The key lengths then run
        // 0, 1, 63, 64, 65 and 131.
        const std::size_t block = createDigest(id)->blockBits() / 8;
        for (std::size_t keyLength : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 2 * block + 3}) {
            SCOPED_TRACE(std::to_string(id) + " key " + std::to_string(keyLength));
            const NOctetString key = randomOctets(rng, keyLength);
            // Message lengths range from 0 up to three blocks less one octet, so both empty and
            // multi-block messages occur.
            const NOctetString message = randomOctets(rng, rng() % (3 * block));
            // Comparing hex strings makes a failure print readable digests.
            EXPECT_EQ(toHex(hmacOf(id, key, message)), toHex(opensslHmac(md, key, message)));
        }
    }
}

// The MAC keeps its leading bits and clears the rest of its last octet; requests of 0 or
// beyond the digest give the whole digest.
TEST(Hmac, TruncationToTheRequestedBits) {
    const NOctetString key = text("key"), message = text("message");
    // The full 20-octet HMAC-SHA-1 from OpenSSL is the reference that every truncation is cut
    // from.
    const NOctetString full = opensslHmac(EVP_sha1(), key, message);
    // Pairs of requested bits and expected macBits: 161 and 0xffffffff are both cut back to the
    // 160-bit digest, and 0 means the whole digest.
    const std::pair<std::uint32_t, std::uint32_t> requests[] = {{0, 160},  {1, 1},     {8, 8},    {12, 12},
                                                                {159, 159}, {160, 160}, {161, 160}, {0xffffffffu, 160}};
    for (const auto& [requested, bits] : requests) {
        SCOPED_TRACE(requested);
        auto mac = createKeyedDigest(keyedDigestHmac);
        ASSERT_TRUE(mac->begin(hashSha1, key, requested));
        EXPECT_EQ(mac->macBits(), bits);
        NOctetString out;
        ASSERT_TRUE(mac->mac(message, out));
        // Truncating to (bits + 7) / 8 octets keeps the partial last octet: 12 bits gives 2
        // octets.
        NOctetString expected = slice(full, 0, (bits + 7) / 8);
        // The mask keeps the top bits % 8 bits of the last octet. For 12 bits, (8 - 4) % 8 = 4 and
        // 0xff << 4 becomes 0xf0 after the cast. For 8 bits the shift is 0 and the octet stays
        // whole; for 1 bit the mask is 0x80.
        expected.back() &= static_cast<std::uint8_t>(0xff << ((8 - bits % 8) % 8));
        EXPECT_EQ(toHex(out), toHex(expected));
    }
}

// A key of 2^29 + 64 octets has 2^32 + 512 bits, which a 32-bit length in bits would take for
// exactly one MD5 block and use unhashed.
TEST(Hmac, KeyWhoseBitLengthExceeds32Bits) {
    // 2^29 + 64 octets (512 MiB plus 64), so the test needs that much memory for the key alone.
    NOctetString key((std::size_t{1} << 29) + 64);
    // The pattern mixes the index with its high part so that the key does not repeat with a short
    // period.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    const NOctetString message = text("long key");
    // MD5's block is 64 octets, so a correct HMAC must hash this key first. OpenSSL's result shows
    // which way the code took.
    EXPECT_EQ(toHex(hmacOf(hashMd5, key, message)), toHex(opensslHmac(EVP_md5(), key, message)));
}

// ---- The keyed-digest protocol

TEST(KeyedDigest, ProtocolAndFactory) {
    auto mac = createKeyedDigest(keyedDigestHmac);
    NOctetString out = {0xaa};
    // mac before any begin is refused and leaves the output octets untouched.
    EXPECT_FALSE(mac->mac(text("m"), out));
    EXPECT_EQ(out, NOctetString{0xaa});
    EXPECT_EQ(mac->innerDigest(), nullptr);
    // Four operation flags are reported, 0xF, even before begin.
    EXPECT_EQ(mac->supportedOperations(), 0xFu);

    ASSERT_TRUE(mac->begin(hashSha384, text("key"), 0));
    EXPECT_EQ(mac->digestAlgorithm(), hashSha384);
    const NDigest* inner = mac->innerDigest();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->digestBits(), 384u);
    // The cloned inner digest refuses a one-shot digest but accepts update, meaning it continues a
    // stream rather than starting one.
    auto probe = cloneDigest(*inner);  // streaming, with the inner key block absorbed
    NOctetString ignored;
    EXPECT_FALSE(probe->digest({}, ignored));
    EXPECT_TRUE(probe->update({}));

    ASSERT_TRUE(mac->mac(text("m"), out));
    // 48 octets is SHA-384's 384 bits, since bits 0 requested no truncation.
    EXPECT_EQ(out.size(), 48u);
    NOctetString second = {0xaa};
    // After one MAC the keyed digest must be begun again; the failed call also leaves the output
    // as it was.
    EXPECT_FALSE(mac->mac(text("m"), second)) << "one MAC per begin";
    EXPECT_EQ(second, NOctetString{0xaa});

    // An unknown hash id throws and leaves the keyed digest as it was.
    ASSERT_TRUE(mac->begin(hashSha1, text("key"), 0));
    for (digest_algorithm_type bad : {11, -1}) {
        try {
            mac->begin(bad, text("key"), 0);
            // Reached only when begin returns instead of throwing. An exception of another type
            // escapes the catch and fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Algorithm not supported");
        }
    }
    // The rejected ids left the earlier SHA-1 key and state in place, and the MAC still matches a
    // fresh one.
    EXPECT_EQ(mac->digestAlgorithm(), hashSha1);
    ASSERT_TRUE(mac->mac(text("m"), out));
    EXPECT_EQ(out, hmacOf(hashSha1, text("key"), text("m")));

    // The factory rejects keyed-digest ids other than keyedDigestHmac with the same message; 1 and
    // -1 are both tried.
    for (std::int32_t bad : {1, -1}) {
        try {
            createKeyedDigest(bad);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Algorithm not supported");
        }
    }
}

TEST(KeyedDigest, IdentifiersByHash) {
    // RFC 4231 and RFC 8018 hmacWithSHA*, RFC 2857 and 2104's IPsec arc for MD5 and RIPEMD-160.
    const std::pair<digest_algorithm_type, const char*> oids[] = {
        {hashMd2, nullptr},         {hashMd5, "1.3.6.1.5.5.8.1.1"},       {hashRipemd128, nullptr},
        {hashRipemd160, "1.3.6.1.5.5.8.1.4"}, {hashRipemd256, nullptr},   {hashRipemd320, nullptr},
        {hashSha1, "1.2.840.113549.2.7"},     {hashSha224, "1.2.840.113549.2.8"}, {hashSha256, "1.2.840.113549.2.9"},
        {hashSha384, "1.2.840.113549.2.10"},  {hashSha512, "1.2.840.113549.2.11"},
    };
    for (const auto& [id, oid] : oids) {
        SCOPED_TRACE(id);
        auto mac = createKeyedDigest(keyedDigestHmac);
        ASSERT_TRUE(mac->begin(id, text("key"), 0));
        if (oid != nullptr) {
            // dottedOid lets OpenSSL parse the DER and insists every octet was consumed, so
            // trailing octets fail too.
            EXPECT_EQ(dottedOid(mac->oid()), oid);
        } else {
            // Hashes without an HMAC identifier give a DER OBJECT IDENTIFIER with zero length, tag
            // 06 and length 00.
            EXPECT_EQ(toHex(mac->oid()), "0600");
        }
        // Each HMAC's parameters are DER NULL, tag 05 and length 00.
        EXPECT_EQ(toHex(mac->parameters()), "0500");
    }
}

}  // namespace
}  // namespace quorvel::testing
