// CMAC through the cipher interface: the NIST SP 800-38B examples (RFC 4493 for AES-128) with
// their subkeys, triple DES against OpenSSL's CMAC, tags of every width, Wycheproof, and the
// verification and mode rules.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "block_cipher_probe.h"
#include "bigint/processor.h"
#include "cipher/block_ciphers.h"
#include "cipher_test_support.h"
#include "wycheproof.h"

namespace quorvel {
namespace {

using testing::BlockCipherProbe;
using testing::hexOctets;
using testing::randomOctets;
using Def = NBlockCipherDef;
using Mode = Def::block_cipher_mode_type;
using Status = NCipherDef::status_type;

constexpr Status ok = NCipherDef::statusOk;
constexpr Status mismatch = NCipherDef::statusMismatch;
const Mode cmacSingle{Def::cascadeSingle, Def::chainingCmac};

struct Result {
    Status status;
    NOctetString tag;
};

Result sign(NBlockCipher& c, Mode mode, std::uint32_t width, const NOctetString& message) {
    Result r{c.beginSign(mode, 0, width, {}), {}};
    if (r.status == ok) r.status = c.sign(message, r.tag);
    return r;
}

Status verify(NBlockCipher& c, Mode mode, std::uint32_t width, const NOctetString& tag, const NOctetString& message) {
    const Status begun = c.beginVerify(mode, 0, width, {});
    return begun != ok ? begun : c.verify(tag, message);
}

// The first ceil(w / 8) octets, the bits past w cleared.
NOctetString cut(NOctetString tag, std::uint32_t w) {
    tag.resize((w + 7) / 8);
    if (w % 8 != 0) tag.back() &= static_cast<std::uint8_t>(0xFF << (8 - w % 8));
    return tag;
}

TEST(Cmac, Sp800_38bExamples) {
    testing::forEachPath([&] {
        int runs = 0;
        for (const testing::VectorRecord& record : testing::readVectorFile("cmac.vec")) {
            ++runs;
            const NOctetString key = hexOctets(record.at("Key"));
            const NOctetString message = record.count("Message") != 0 ? hexOctets(record.at("Message")) : NOctetString{};
            const NOctetString tag = hexOctets(record.at("Tag"));
            const std::string label = "AES-" + std::to_string(8 * key.size()) + ", " + std::to_string(message.size()) + " octets";

            if (record.count("K1") != 0) {
                const EVP_CIPHER* ecb = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
                Def::cmac_register_type subkeys;
                ASSERT_TRUE(subkeys.deriveSubkeys(testing::opensslEcb(ecb, key, NOctetString(16, 0), true)));
                EXPECT_EQ(subkeys.k1(), hexOctets(record.at("K1"))) << label;
                EXPECT_EQ(subkeys.k2(), hexOctets(record.at("K2"))) << label;
                EXPECT_EQ(subkeys.chain(), NOctetString(16, 0));
            }
            testing::withProbe(testing::aesForKey(key), [&](auto& c) {
                ASSERT_EQ(c.setKeyBytes(key), ok);
                EXPECT_EQ(sign(c, cmacSingle, 128, message).tag, tag) << label;
                EXPECT_EQ(verify(c, cmacSingle, 128, tag, message), ok) << label;
                // Cut into two parts at every offset, with an empty part between them.
                for (std::size_t at = 0; at <= message.size(); ++at) {
                    const NOctetString head(message.begin(), message.begin() + at);
                    const NOctetString tail(message.begin() + at, message.end());
                    NOctetString out;
                    ASSERT_EQ(c.beginSign(cmacSingle, 0, 128, {}), ok);
                    ASSERT_EQ(c.doSignUpdate(head), ok);
                    ASSERT_EQ(c.doSignUpdate({}), ok);
                    ASSERT_EQ(c.doSignUpdate(tail), ok);
                    ASSERT_EQ(c.doSignFinal(out), ok);
                    EXPECT_EQ(out, tag) << label << ", cut at " << at;
                    ASSERT_EQ(c.beginVerify(cmacSingle, 0, 128, {}), ok);
                    ASSERT_EQ(c.doVerifyUpdate(head), ok);
                    ASSERT_EQ(c.doVerifyUpdate(tail), ok);
                    EXPECT_EQ(c.doVerifyFinal(tag), ok) << label << ", cut at " << at;
                }
            });
        }
        EXPECT_EQ(runs, 12);
    });
}

// Triple DES E-D-E: the keys and messages of the TDEA examples of SP 800-38B (three keys, and
// two keys with K3 = K1), then random ones. The tags come from OpenSSL's CMAC: a published copy
// of those examples carries wrong tags.
TEST(Cmac, TripleDesMatchesOpenSsl) {
    const NOctetString examples[] = {
        hexOctets("8aa83bf8cbda1062 0bc1bf19fbb6cd58 bc313d4a371ca8b5"),
        hexOctets("4cf15134a2850dd5 8a3d10ba80570d38"),
    };
    const NOctetString text = hexOctets("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51");
    std::vector<std::pair<NOctetString, NOctetString>> runs;  // raw keys, message
    for (const NOctetString& keys : examples) {
        for (std::size_t length : {0, 16, 20, 32}) runs.emplace_back(keys, NOctetString(text.begin(), text.begin() + length));
    }
    std::mt19937_64 rng(0x3DE5);
    for (int i = 0; i < 40; ++i) runs.emplace_back(randomOctets(rng, i % 2 == 0 ? 16 : 24), randomOctets(rng, i));

    for (const auto& [keys, message] : runs) {
        NOctetString opensslKey = keys;
        if (keys.size() == 16) opensslKey.insert(opensslKey.end(), keys.begin(), keys.begin() + 8);
        const NOctetString expected = testing::opensslCmac("DES-EDE3-CBC", opensslKey, message);
        NDes des;
        ASSERT_EQ(des.setKeyBytes(keys), ok);
        const Mode ede{Def::cascadeEde, Def::chainingCmac};
        EXPECT_EQ(sign(des, ede, 64, message).tag, expected) << keys.size() / 8 << " keys, " << message.size() << " octets";
        EXPECT_EQ(verify(des, ede, 64, expected, message), ok);
    }
}

// Every width of AES-192 and of three-key E-E-E DES: the leading bits of the full tag.
TEST(Cmac, TagsOfEveryWidth) {
    std::mt19937_64 rng(0x71D7);
    const NOctetString message = randomOctets(rng, 37);

    NAes192 aes;
    const NOctetString aesKey = randomOctets(rng, 24);
    ASSERT_EQ(aes.setKeyBytes(aesKey), ok);
    const NOctetString aesTag = testing::opensslCmac("AES-192-CBC", aesKey, message);

    // E-E-E has no OpenSSL counterpart (the next test builds one from single DES steps); its
    // narrower tags must be cut from its full one.
    NDes des;
    ASSERT_EQ(des.setKeyBytes(randomOctets(rng, 24)), ok);
    const Mode eee{Def::cascadeEee, Def::chainingCmac};
    const NOctetString desTag = sign(des, eee, 64, message).tag;
    ASSERT_EQ(desTag.size(), 8u);

    for (std::uint32_t w = 1; w <= 128; ++w) {
        const Result a = sign(aes, cmacSingle, w, message);
        ASSERT_EQ(a.status, ok) << w;
        EXPECT_EQ(a.tag, cut(aesTag, w)) << "width " << w;
        EXPECT_EQ(verify(aes, cmacSingle, w, a.tag, message), ok) << w;
        if (w > 64) continue;
        EXPECT_EQ(sign(des, eee, w, message).tag, cut(desTag, w)) << "E-E-E width " << w;
    }
    // Width 12: two octets, the low four bits of the second cleared.
    const NOctetString twelve = sign(aes, cmacSingle, 12, message).tag;
    ASSERT_EQ(twelve.size(), 2u);
    EXPECT_EQ(twelve[1] & 0x0F, 0);
}

// E-E-E with three keys equals CBC-MAC steps composed from OpenSSL's single DES: checked on
// the empty message, which is one block 80 00 ... 00 with K2.
TEST(Cmac, EeeCascadeRunsEveryBlockThroughThreeKeys) {
    std::mt19937_64 rng(0xEEE);
    const NOctetString keys = randomOctets(rng, 24);
    const auto key = [&](int i) { return NOctetString(keys.begin() + 8 * i, keys.begin() + 8 * (i + 1)); };
    const auto e3 = [&](const NOctetString& block) {
        NOctetString x = block;
        for (int i = 0; i < 3; ++i) x = testing::opensslEcb(EVP_des_ecb(), key(i), x, true);
        return x;
    };
    Def::cmac_register_type subkeys;
    ASSERT_TRUE(subkeys.deriveSubkeys(e3(NOctetString(8, 0))));
    NOctetString last{0x80, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) last[i] ^= subkeys.k2()[i];

    NDes des;
    ASSERT_EQ(des.setKeyBytes(keys), ok);
    EXPECT_EQ(sign(des, Mode{Def::cascadeEee, Def::chainingCmac}, 64, {}).tag, e3(last));
}

TEST(Cmac, WycheproofAesCmac) {
    testing::forEachPath([&] {
        const nlohmann::json file = testing::readWycheproof("aes_cmac_test.json");
        int checked = 0;
        int otherKeySizes = 0;
        for (const auto& group : file["testGroups"]) {
            const auto width = group["tagSize"].get<std::uint32_t>();
            for (const auto& t : group["tests"]) {
                const NOctetString key = hexOctets(t["key"]);
                const NOctetString message = hexOctets(t["msg"]);
                const NOctetString tag = hexOctets(t["tag"]);
                const std::string id = "tcId " + std::to_string(t["tcId"].get<int>());
                if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
                    // Keys of no AES size: the cipher would cut them into AES keys or refuse them.
                    ++otherKeySizes;
                    continue;
                }
                ++checked;
                const std::unique_ptr<NBlockCipher> c = createBlockCipher(testing::aesForKey(key));
                ASSERT_EQ(c->setKeyBytes(key), ok) << id;
                if (t["result"] == "valid") {
                    EXPECT_EQ(sign(*c, cmacSingle, width, message).tag, tag) << id;
                    EXPECT_EQ(verify(*c, cmacSingle, width, tag, message), ok) << id;
                } else {
                    EXPECT_EQ(verify(*c, cmacSingle, width, tag, message), mismatch) << id;
                }
            }
        }
        EXPECT_EQ(checked, 306);
        EXPECT_EQ(otherKeySizes, 5);
    });
}

TEST(Cmac, VerificationMatchesOnlyTheExactTag) {
    std::mt19937_64 rng(0x5E1F);
    NAes128 c;
    ASSERT_EQ(c.setKeyBytes(randomOctets(rng, 16)), ok);
    const NOctetString message = randomOctets(rng, 23);
    const NOctetString full = sign(c, cmacSingle, 128, message).tag;
    const NOctetString tag12 = sign(c, cmacSingle, 12, message).tag;

    struct Case {
        const char* what;
        std::uint32_t width;
        NOctetString tag;
    };
    NOctetString flipped = full;
    flipped[5] ^= 0x10;
    NOctetString longer = full;
    longer.push_back(0);
    NOctetString lowBitsSet = tag12;
    lowBitsSet[1] |= 0x01;
    const Case cases[] = {
        {"one bit changed", 128, flipped},
        {"an octet appended", 128, longer},
        {"an octet removed", 128, NOctetString(full.begin(), full.end() - 1)},
        {"the cleared bits set", 12, lowBitsSet},
        {"the full tag for a narrower width", 64, full},
        {"nothing", 128, {}},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(verify(c, cmacSingle, t.width, t.tag, message), mismatch) << t.what;
        // A mismatch leaves the verification begun (a further step would go on from the
        // message just verified); a new begin starts afresh.
        EXPECT_TRUE(c.isInOperation(NCipherDef::opVerify)) << t.what;
        EXPECT_EQ(verify(c, cmacSingle, t.width, cut(full, t.width), message), ok) << t.what;
    }
}

TEST(Cmac, ModesAndKeys) {
    std::mt19937_64 rng(0x3AC);
    const NOctetString keys = randomOctets(rng, 32);
    const NOctetString message = randomOctets(rng, 40);
    BlockCipherProbe<NAes128> two(keys);
    BlockCipherProbe<NAes128> one(NOctetString(keys.begin(), keys.begin() + 16));

    // A single cascade with two keys uses K1 alone; two runs in a row give the same tag.
    const NOctetString tag = sign(one, cmacSingle, 128, message).tag;
    EXPECT_EQ(sign(two, cmacSingle, 128, message).tag, tag);
    EXPECT_EQ(sign(two, cmacSingle, 128, message).tag, tag);

    // A MAC begun with an encryption mode: the steps answer 5 and leave their output alone.
    NOctetString out{0xEE};
    ASSERT_EQ(two.beginSign(Mode{Def::cascadeSingle, Def::chainingEcb}, 0, 0, {}), ok);
    EXPECT_EQ(two.sign(message, out), NCipherDef::statusBadMode);
    EXPECT_EQ(two.doSignUpdate(message), NCipherDef::statusBadMode);
    EXPECT_EQ(out, NOctetString{0xEE});
    ASSERT_EQ(two.beginVerify(Mode{Def::cascadeSingle, Def::chainingCtr}, 0, 0, {}), ok);
    EXPECT_EQ(two.verify(tag, message), NCipherDef::statusBadMode);

    // Width 0 is refused: an empty tag would match every message.
    EXPECT_EQ(two.beginSign(cmacSingle, 0, 0, {}), NCipherDef::statusNotReady);
    EXPECT_EQ(two.beginVerify(cmacSingle, 0, 0, {}), NCipherDef::statusNotReady);

    // A copy made in the middle of a message finishes it with the same tag.
    ASSERT_EQ(two.beginSign(cmacSingle, 0, 128, {}), ok);
    ASSERT_EQ(two.doSignUpdate(NOctetString(message.begin(), message.begin() + 17)), ok);
    BlockCipherProbe<NAes128> copy(two);
    ASSERT_EQ(copy.doSignUpdate(NOctetString(message.begin() + 17, message.end())), ok);
    ASSERT_EQ(copy.doSignFinal(out), ok);
    EXPECT_EQ(out, tag);
}

// AES CMAC against OpenSSL from the empty message through two rounds of an eight-block loop
// with each ragged tail to many blocks, whole and partial last blocks, on both paths, signed
// at once and in update calls cut inside blocks; and E-D-E and E-E-E AES the same on both.
TEST(Cmac, AesFromNoBlockToManyOnBothPaths) {
    const char* const names[] = {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"};
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 17; ++n) {
        lengths.push_back(16 * n);
        lengths.push_back(16 * n + 7);
    }
    lengths.push_back(16 * 1000);
    lengths.push_back(16 * 1000 + 1);
    std::mt19937_64 rng(0xC3AC);
    for (std::int32_t algorithm = Def::algorithmAes128; algorithm <= Def::algorithmAes256; ++algorithm) {
        const std::size_t keyOctets = 8 * static_cast<std::size_t>(algorithm + 1);
        for (std::size_t length : lengths) {
            const NOctetString raw = randomOctets(rng, 3 * keyOctets);
            const NOctetString key(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(keyOctets));
            const NOctetString message = randomOctets(rng, length);
            const NOctetString expected = testing::opensslCmac(names[algorithm - 1], key, message);
            const std::string label = std::string(names[algorithm - 1]) + ", " + std::to_string(length) + " octets";
            testing::withProbe(algorithm, [&](auto& c) {
                ASSERT_EQ(c.setKeyBytes(key), ok);
                NOctetString cascaded[2][2];  // [E-D-E, E-E-E][path]
                for (int path = 0; path < 2; ++path) {
                    const processor::ScopedFeatures features(path == 0 ? processor::detectedFeatures() : 0u);
                    SCOPED_TRACE(path == 0 ? "the processor's instructions" : "portable code");
                    ASSERT_EQ(c.setKeyBytes(key), ok);
                    EXPECT_EQ(sign(c, cmacSingle, 128, message).tag, expected) << label;
                    ASSERT_EQ(c.beginSign(cmacSingle, 0, 128, {}), ok);
                    std::size_t from = 0;
                    for (std::size_t to : {std::size_t{5}, length / 2 + 3, length}) {
                        if (to < from || to > length) continue;
                        ASSERT_EQ(c.doSignUpdate(NOctetString(message.begin() + from, message.begin() + to)), ok);
                        from = to;
                    }
                    NOctetString tag;
                    ASSERT_EQ(c.doSignFinal(tag), ok);
                    EXPECT_EQ(tag, expected) << label << " in calls";
                    ASSERT_EQ(c.setKeyBytes(raw), ok);
                    for (int k = 0; k < 2; ++k) {
                        const Result r = sign(c, Mode{k == 0 ? Def::cascadeEde : Def::cascadeEee, Def::chainingCmac}, 128, message);
                        ASSERT_EQ(r.status, ok) << label;
                        cascaded[k][path] = r.tag;
                    }
                }
                EXPECT_EQ(cascaded[0][0], cascaded[0][1]) << label << " E-D-E";
                EXPECT_EQ(cascaded[1][0], cascaded[1][1]) << label << " E-E-E";
            });
        }
    }
}

}  // namespace
}  // namespace quorvel
