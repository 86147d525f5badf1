// The block cipher object: the factory, key slicing, sizes, copies and clones, and the single
// and triple cascades against DES known answers and OpenSSL.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "block_cipher_probe.h"
#include "cipher/block_ciphers.h"
#include "cipher_test_support.h"

namespace quorvel {
namespace {

using testing::BlockCipherProbe;
using testing::hexOctets;
using testing::opensslEcb;
using testing::randomOctets;
using Mode = NBlockCipherDef::block_cipher_mode_type;

// Short names for the three cascade kinds, used in modes and in the cascade tables below.
constexpr std::int32_t single = NBlockCipherDef::cascadeSingle;
constexpr std::int32_t ede = NBlockCipherDef::cascadeEde;
constexpr std::int32_t eee = NBlockCipherDef::cascadeEee;
// Every encryption and decryption entry, and the sign and verify entries of CMAC.
constexpr NCipherDef::operation_type cipherOperations =
    NCipherDef::opEncrypt | NCipherDef::opEncryptStream | NCipherDef::opDecrypt | NCipherDef::opDecryptStream |
    NCipherDef::opEncryptB | NCipherDef::opDecryptB | NCipherDef::opEncryptC;
// The sign and verify entries. capabilitiesFor reports these alone for chaining 5, while the
// factory's objects report them together with cipherOperations.
constexpr NCipherDef::operation_type macOperations =
    NCipherDef::opSign | NCipherDef::opSignStream | NCipherDef::opVerify | NCipherDef::opVerifyStream;

// One row per algorithm: a name for failure messages, its factory id, the octets of one key and of
// one block, the effective bits of one key, and the OpenSSL ECB cipher used as the reference.
struct Algorithm {
    const char* name;
    std::int32_t id;
    std::size_t keyOctets;
    std::size_t blockOctets;
    std::uint32_t effectiveBits;
    const EVP_CIPHER* (*ecb)();
};

// Rows are in id order, 0 through 3, so algorithms[i] goes with the class the tests pair it with.
const Algorithm algorithms[] = {
    {"DES", NBlockCipherDef::algorithmDes, 8, 8, 56, EVP_des_ecb},
    {"AES-128", NBlockCipherDef::algorithmAes128, 16, 16, 128, EVP_aes_128_ecb},
    {"AES-192", NBlockCipherDef::algorithmAes192, 24, 16, 192, EVP_aes_192_ecb},
    {"AES-256", NBlockCipherDef::algorithmAes256, 32, 16, 256, EVP_aes_256_ecb},
};

// Builds the cipher by id and sets the raw key. The check is non-fatal, so the cipher is returned
// even when setting the key fails.
std::unique_ptr<NBlockCipher> keyedCipher(const Algorithm& a, const NOctetString& raw) {
    std::unique_ptr<NBlockCipher> c = createBlockCipher(a.id);
    EXPECT_EQ(c->setKeyBytes(raw), NCipherDef::statusOk);
    return c;
}

// A probe of the algorithm's class with the raw key octets set and the cascade begun.
template <class Cipher>
BlockCipherProbe<Cipher> probe(const NOctetString& raw, std::int32_t cascade) {
    // The probe's constructor sets the key without checking the status. The begin then selects the
    // cascade that cascadeEncryptBlock and cascadeDecryptBlock will run.
    BlockCipherProbe<Cipher> p(raw);
    EXPECT_EQ(p.beginEncrypt(Mode{cascade, NBlockCipherDef::chainingEcb}, 0, 0, {}), NCipherDef::statusOk);
    return p;
}

TEST(BlockCipherObject, FactoryMakesEachAlgorithmWithoutAKey) {
    for (const Algorithm& a : algorithms) {
        const std::unique_ptr<NBlockCipher> c = createBlockCipher(a.id);
        EXPECT_EQ(c->blockBits(), 8 * a.blockOctets) << a.name;
        EXPECT_EQ(c->keyBitsFor(1), 8 * a.keyOctets) << a.name;
        // A new object has no keys: a count of 0, 0 key bits, not ready and no key octets.
        EXPECT_EQ(c->keyStruct(), 0) << a.name;
        EXPECT_EQ(c->keyBits(), 0u) << a.name;
        EXPECT_FALSE(c->isReady()) << a.name;
        EXPECT_TRUE(c->keyBytes().empty()) << a.name;
        EXPECT_EQ(c->supportedOperations(), cipherOperations | macOperations) << a.name;
    }
    // The factory returns the concrete class for each id, which the probes and casts elsewhere
    // rely on.
    EXPECT_NE(dynamic_cast<NDes*>(createBlockCipher(NBlockCipherDef::algorithmDes).get()), nullptr);
    EXPECT_NE(dynamic_cast<NAes128*>(createBlockCipher(NBlockCipherDef::algorithmAes128).get()), nullptr);
    EXPECT_NE(dynamic_cast<NAes192*>(createBlockCipher(NBlockCipherDef::algorithmAes192).get()), nullptr);
    EXPECT_NE(dynamic_cast<NAes256*>(createBlockCipher(NBlockCipherDef::algorithmAes256).get()), nullptr);
    // Ids outside 0 to 3 must throw std::invalid_argument with that message. If no exception is
    // thrown, the line after the call records a failure.
    for (std::int32_t id : {4, -1}) {
        try {
            createBlockCipher(id);
            ADD_FAILURE() << "id " << id << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Algorithm not supported");
        }
    }
}

// Raw octets are cut into at most three whole keys, and the remainder is dropped. Effective bits
// are the count times those of one key: 56 for DES, or the full key size for AES. For example, DES
// with 15 octets gives 1 key and 56 bits, AES-128 with 100 octets gives 3 keys, 48 octets and 384
// bits, and AES-256 with 95 octets gives 2 keys and 512 bits.
TEST(BlockCipherObject, RawKeyOctetsAreCutIntoWholeKeys) {
    struct Case {
        std::int32_t id;
        std::size_t octets;
        std::int32_t keys;
        std::uint32_t keyBits;  // effective
    };
    const Case cases[] = {
        {0, 8, 1, 56},    {0, 15, 1, 56},   {0, 16, 2, 112},  {0, 23, 2, 112}, {0, 24, 3, 168},
        {0, 30, 3, 168},  {1, 16, 1, 128},  {1, 47, 2, 256},  {1, 100, 3, 384}, {2, 48, 2, 384},
        {3, 95, 2, 512},  {3, 96, 3, 768},
    };
    std::mt19937_64 rng(0x511CE);
    for (const Case& c : cases) {
        const NOctetString raw = randomOctets(rng, c.octets);
        const std::unique_ptr<NBlockCipher> cipher = createBlockCipher(c.id);
        ASSERT_EQ(cipher->setKeyBytes(raw), NCipherDef::statusOk);
        // The octets actually used. keyBytes must return exactly this leading part of the raw
        // input.
        const std::size_t used = c.keys * (cipher->keyBitsFor(1) / 8);
        EXPECT_EQ(cipher->keyStruct(), c.keys) << c.id << "/" << c.octets;
        EXPECT_EQ(cipher->keyBits(), c.keyBits) << c.id << "/" << c.octets;
        EXPECT_EQ(cipher->keyBytes(), NOctetString(raw.begin(), raw.begin() + used)) << c.id << "/" << c.octets;
        EXPECT_TRUE(cipher->isReady());
    }
}

// Fewer octets than one key are refused, and the keys set before stay in use.
TEST(BlockCipherObject, TooFewKeyOctetsAreRefusedAndChangeNothing) {
    for (const Algorithm& a : algorithms) {
        const std::unique_ptr<NBlockCipher> fresh = createBlockCipher(a.id);
        // One octet short of a key is refused. The fresh object stays unkeyed, so a begin reports
        // statusNotReady.
        EXPECT_EQ(fresh->setKeyBytes(NOctetString(a.keyOctets - 1, 0x42)), NCipherDef::statusBadLength) << a.name;
        EXPECT_EQ(fresh->keyStruct(), 0);
        EXPECT_FALSE(fresh->isReady());
        EXPECT_EQ(fresh->beginEncrypt(Mode{}, 0, 0, {}), NCipherDef::statusNotReady);

        const NOctetString keys(2 * a.keyOctets, 0x24);
        const std::unique_ptr<NBlockCipher> keyed = keyedCipher(a, keys);
        // An empty key is refused too, and the two keys set before remain in place.
        EXPECT_EQ(keyed->setKeyBytes({}), NCipherDef::statusBadLength);
        EXPECT_EQ(keyed->keyStruct(), 2);
        EXPECT_EQ(keyed->keyBytes(), keys);
    }
}

// Re-keying with fewer keys: the keys of the earlier keying beyond the new count are neither
// shown nor used.
TEST(BlockCipherObject, ReKeyingWithFewerKeysDropsTheOthers) {
    std::mt19937_64 rng(0x4E4E);
    const NOctetString three = randomOctets(rng, 24);
    const NOctetString one = randomOctets(rng, 8);
    BlockCipherProbe<NDes> des(three);
    ASSERT_EQ(des.setKeyBytes(one), NCipherDef::statusOk);
    EXPECT_EQ(des.keyStruct(), 1);
    EXPECT_EQ(des.keyBytes(), one);
    // With one key left, the E-D-E cascade is refused at the begin, even though three keys were
    // set earlier.
    EXPECT_EQ(des.beginEncrypt(Mode{ede, NBlockCipherDef::chainingEcb}, 0, 0, {}), NCipherDef::statusBadMode);

    const NOctetString two = randomOctets(rng, 16);
    ASSERT_EQ(des.setKeyBytes(two), NCipherDef::statusOk);
    EXPECT_EQ(des.keyBytes(), two);
    ASSERT_EQ(des.beginEncrypt(Mode{ede, NBlockCipherDef::chainingEcb}, 0, 0, {}), NCipherDef::statusOk);
    const NOctetString block = randomOctets(rng, 8);
    NOctetString out(8);
    ASSERT_EQ(des.cascadeEncryptBlock(block, out), NCipherDef::statusOk);
    EXPECT_EQ(out, opensslEcb(EVP_des_ede_ecb(), two, block, true));  // K1 K2 K1, not the old K3
}

TEST(BlockCipherObject, SizesAndCapabilities) {
    const std::unique_ptr<NBlockCipher> des = createBlockCipher(NBlockCipherDef::algorithmDes);
    // keyBitsFor counts the full octets of each key, so DES gives 64 per key rather than 56.
    // Counts outside 1 to 3 give 0.
    for (std::int32_t count : {0, 4, -1}) EXPECT_EQ(des->keyBitsFor(count), 0u) << count;
    EXPECT_EQ(des->keyBitsFor(2), 128u);
    EXPECT_EQ(des->keyBitsFor(3), 192u);
    EXPECT_EQ(createBlockCipher(NBlockCipherDef::algorithmAes256)->keyBitsFor(3), 768u);

    // Capabilities depend on chaining alone. Cascades 0, 1, 2 and even 7 give the same results:
    // the cipher entries for chaining 0 to 4, the MAC entries for 5, and nothing for 6 or -1.
    for (std::int32_t cascade : {0, 1, 2, 7}) {
        for (std::int32_t chaining = 0; chaining <= 4; ++chaining) {
            EXPECT_EQ(des->capabilitiesFor(Mode{cascade, chaining}), cipherOperations) << cascade << "/" << chaining;
        }
        EXPECT_EQ(des->capabilitiesFor(Mode{cascade, 5}), macOperations);
        EXPECT_EQ(des->capabilitiesFor(Mode{cascade, 6}), 0u);
        EXPECT_EQ(des->capabilitiesFor(Mode{cascade, -1}), 0u);
    }
}

TEST(BlockCipherObject, ClonesKeepTheirClassKeysAndMode) {
    std::mt19937_64 rng(0xC10E);
    const NOctetString keys = randomOctets(rng, 48);
    NAes192 source;
    ASSERT_EQ(source.setKeyBytes(keys), NCipherDef::statusOk);
    // AES-192 with two keys in the E-E-E cascade, format 3 and a 16-octet IV of sevens, so the
    // clones have a non-default mode, format and IV to carry over.
    ASSERT_EQ(source.beginEncrypt(Mode{eee, NBlockCipherDef::chainingCbc}, 3, 0, NOctetString(16, 7)),
              NCipherDef::statusOk);
    const std::unique_ptr<NBlockCipherInterface> clone = source.clone();
    // A clone of a clone is checked too, so cloning a clone must carry the whole state, including
    // the open encryption.
    const std::unique_ptr<NBlockCipherInterface> cloneOfClone = clone->clone();
    for (const NBlockCipherInterface* c : {clone.get(), cloneOfClone.get()}) {
        const auto* aes = dynamic_cast<const NAes192*>(c);
        ASSERT_NE(aes, nullptr);
        EXPECT_EQ(aes->keyBytes(), keys);
        EXPECT_EQ(aes->mode(), (Mode{eee, NBlockCipherDef::chainingCbc}));
        EXPECT_EQ(aes->format(), 3u);
        EXPECT_EQ(aes->iv(), NOctetString(16, 7));
        EXPECT_TRUE(aes->isInOperation(NCipherDef::opEncrypt));
    }
    // Independent from then on.
    ASSERT_EQ(source.setKeyBytes(randomOctets(rng, 24)), NCipherDef::statusOk);
    // The clone keeps the 48 octets it was cloned with after the source is re-keyed.
    EXPECT_EQ(dynamic_cast<const NAes192&>(*clone).keyBytes(), keys);
}

// install accepts only three instances, none of them null. Both a set of two and a set with a null
// are refused, and the instances already in place keep their key.
TEST(BlockCipherObject, InstallsExactlyThreeInstances) {
    BlockCipherProbe<NDes> des(NOctetString(8, 0x13));
    std::vector<std::unique_ptr<NBlockCipherAlg>> two = NDes::makeAlgorithms(2);
    EXPECT_FALSE(des.install(std::move(two)));
    std::vector<std::unique_ptr<NBlockCipherAlg>> withNull = NDes::makeAlgorithms(3);
    withNull[1].reset();
    EXPECT_FALSE(des.install(std::move(withNull)));
    EXPECT_TRUE(des.isReady());  // the instances in place keep their key
    EXPECT_EQ(des.keyBytes(), NOctetString(8, 0x13));
}

// Known answers of DES and triple DES, each block through the cascade. The SP 800-20 tests
// are triple DES with K1 = K2 = K3, which here is run with one key, with two equal keys and
// with three.
TEST(BlockCipherCascade, DesKnownAnswers) {
    // Counts the keyings run, so the check at the end catches a vector file that yields nothing.
    int runs = 0;
    for (const testing::VectorRecord& record : testing::readVectorFile("des.vec")) {
        // Records without a plaintext are skipped.
        if (record.count("Plaintext") == 0) continue;
        std::vector<std::pair<NOctetString, std::int32_t>> keyings;  // raw key octets, cascade
        if (record.count("Key") != 0) {
            const NOctetString key = hexOctets(record.at("Key"));
            NOctetString twice = key;
            twice.insert(twice.end(), key.begin(), key.end());
            NOctetString thrice = twice;
            thrice.insert(thrice.end(), key.begin(), key.end());
            // A single Key record gives the same answer in all three keyings, because E-D-E with
            // K1 = K2 = K3 reduces to one encryption under K1.
            keyings = {{key, single}, {twice, ede}, {thrice, ede}};
        } else {
            // Records with Key1 to Key3 are run once, as three concatenated keys in the E-D-E
            // cascade.
            keyings = {{hexOctets(record.at("Key1") + record.at("Key2") + record.at("Key3")), ede}};
        }
        const NOctetString plain = hexOctets(record.at("Plaintext"));
        const NOctetString cipher = hexOctets(record.at("Ciphertext"));
        for (const auto& [raw, cascade] : keyings) {
            ++runs;
            auto des = probe<NDes>(raw, cascade);
            // Each 8-octet block is encrypted in place and then decrypted in place, which must
            // bring back the plaintext.
            for (std::size_t at = 0; at < plain.size(); at += 8) {
                NOctetString block(plain.begin() + at, plain.begin() + at + 8);
                const NOctetString expected(cipher.begin() + at, cipher.begin() + at + 8);
                ASSERT_EQ(des.cascadeEncryptBlock(block, block), NCipherDef::statusOk);
                EXPECT_EQ(block, expected) << "run " << runs << " block " << at / 8;
                ASSERT_EQ(des.cascadeDecryptBlock(block, block), NCipherDef::statusOk);
                EXPECT_EQ(block, NOctetString(plain.begin() + at, plain.begin() + at + 8));
            }
        }
    }
    // More than 40 runs are expected, so a short or unread vector file fails here.
    EXPECT_GT(runs, 40);
}

TEST(BlockCipherCascade, EdeMatchesOpenSslTripleDes) {
    std::mt19937_64 rng(0xEDE);
    for (int run = 0; run < 64; ++run) {
        for (std::size_t keys : {2, 3}) {
            const NOctetString raw = randomOctets(rng, 8 * keys);
            // Two keys are checked against OpenSSL's two-key triple DES, and three keys against
            // its three-key form.
            const EVP_CIPHER* tdea = keys == 2 ? EVP_des_ede_ecb() : EVP_des_ede3_ecb();
            auto des = probe<NDes>(raw, ede);
            const NOctetString block = randomOctets(rng, 8);
            NOctetString out(8);
            ASSERT_EQ(des.cascadeEncryptBlock(block, out), NCipherDef::statusOk);
            ASSERT_EQ(out, opensslEcb(tdea, raw, block, true)) << keys << " keys, run " << run;
            // Decrypts the random plaintext as if it were ciphertext, so the decrypting direction
            // is compared with OpenSSL on its own.
            ASSERT_EQ(des.cascadeDecryptBlock(block, out), NCipherDef::statusOk);
            ASSERT_EQ(out, opensslEcb(tdea, raw, block, false)) << keys << " keys, run " << run;
        }
    }
}

// Every cascade of every algorithm against single encryptions and decryptions by OpenSSL:
// E-E-E with two keys is K1, K2, K1; a single cascade with more keys uses K1 alone.
template <class Cipher>
void checkCascadesByComposition(const Algorithm& a) {
    // Adding the id gives each algorithm its own reproducible sequence.
    std::mt19937_64 rng(0xCA5CADE + a.id);
    struct Plan {
        std::int32_t cascade;
        std::size_t keys;
        int order[3];     // key index of each step, -1 for none
        bool encrypt[3];  // direction of each step in the encryption
    };
    // The expected output is built by OpenSSL's single steps in order. For example, E-D-E with two
    // keys is encrypt under K1, decrypt under K2, then encrypt under K1 again.
    const Plan plans[] = {
        {single, 1, {0, -1, -1}, {true}},          {single, 2, {0, -1, -1}, {true}},
        {single, 3, {0, -1, -1}, {true}},          {ede, 2, {0, 1, 0}, {true, false, true}},
        {ede, 3, {0, 1, 2}, {true, false, true}},  {eee, 2, {0, 1, 0}, {true, true, true}},
        {eee, 3, {0, 1, 2}, {true, true, true}},
    };
    for (const Plan& plan : plans) {
        for (int run = 0; run < 8; ++run) {
            const NOctetString raw = randomOctets(rng, a.keyOctets * plan.keys);
            const auto key = [&](int i) {
                return NOctetString(raw.begin() + i * a.keyOctets, raw.begin() + (i + 1) * a.keyOctets);
            };
            const NOctetString block = randomOctets(rng, a.blockOctets);
            NOctetString expected = block;
            // Stops at the first -1, so single plans apply one step and the unused direction
            // entries are never read.
            for (int s = 0; s < 3 && plan.order[s] >= 0; ++s) {
                expected = opensslEcb(a.ecb(), key(plan.order[s]), expected, plan.encrypt[s]);
            }
            auto cipher = probe<Cipher>(raw, plan.cascade);
            NOctetString out(a.blockOctets);
            ASSERT_EQ(cipher.cascadeEncryptBlock(block, out), NCipherDef::statusOk);
            EXPECT_EQ(out, expected) << a.name << " cascade " << plan.cascade << ", " << plan.keys << " keys";
            // Decrypting the result in place must restore the original block.
            ASSERT_EQ(cipher.cascadeDecryptBlock(out, out), NCipherDef::statusOk);
            EXPECT_EQ(out, block) << a.name << " cascade " << plan.cascade << ", " << plan.keys << " keys";
        }
    }
}

TEST(BlockCipherCascade, EveryCascadeMatchesComposedOpenSslSteps) {
    // All four algorithms are checked inside testing::forEachPath.
    testing::forEachPath([&] {
        checkCascadesByComposition<NDes>(algorithms[0]);
        checkCascadesByComposition<NAes128>(algorithms[1]);
        checkCascadesByComposition<NAes192>(algorithms[2]);
        checkCascadesByComposition<NAes256>(algorithms[3]);
    });
}

TEST(BlockCipherCascade, LongerInputAndInPlace) {
    testing::forEachPath([&] {
        std::mt19937_64 rng(0x1A9);
        const NOctetString raw = randomOctets(rng, 48);
        for (std::int32_t cascade : {single, ede, eee}) {
            auto aes = probe<NAes128>(raw, cascade);
            // Input of 40 octets is longer than a block. Only its first 16 octets must be
            // encrypted, matching an in-place encryption of a copy of the first block.
            const NOctetString input = randomOctets(rng, 40);
            NOctetString separate(16);
            ASSERT_EQ(aes.cascadeEncryptBlock(input, separate), NCipherDef::statusOk);
            NOctetString inPlace(input.begin(), input.begin() + 16);
            ASSERT_EQ(aes.cascadeEncryptBlock(inPlace, inPlace), NCipherDef::statusOk);
            EXPECT_EQ(inPlace, separate) << cascade;
        }
    });
}

TEST(BlockCipherCascade, Refusals) {
    const NOctetString block(16, 0x77);
    const NOctetString before(16, 0xEE);
    NOctetString out = before;

    BlockCipherProbe<NAes128> keyless;
    // Without keys the block is refused as not ready, and out is left as it was.
    EXPECT_EQ(keyless.cascadeEncryptBlock(block, out), NCipherDef::statusNotReady);

    // One key: the begin refuses a triple cascade.
    BlockCipherProbe<NAes128> one(NOctetString(16, 1));
    for (std::int32_t cascade : {ede, eee}) {
        // With one key, the begin refuses both triple cascades.
        EXPECT_EQ(one.beginEncrypt(Mode{cascade, 0}, 0, 0, {}), NCipherDef::statusBadMode);
    }
    // A cascade kind the begin does not look at is refused at the block.
    auto two = probe<NAes128>(NOctetString(32, 2), 3);
    // Cascade 3 passes the begin, but both directions refuse it at the block.
    EXPECT_EQ(two.cascadeEncryptBlock(block, out), NCipherDef::statusBadMode);
    EXPECT_EQ(two.cascadeDecryptBlock(block, out), NCipherDef::statusBadMode);

    // K1 keyed, K2 not: the middle step fails and out keeps its octets.
    BlockCipherProbe<NAes128> partly(NOctetString(32, 3));
    // Three new instances with only the first keyed replace the two keyed instances the
    // constructor set up.
    std::vector<std::unique_ptr<NBlockCipherAlg>> fresh = NAes128::makeAlgorithms(3);
    ASSERT_EQ(fresh[0]->setKey(NOctetString(16, 3)), NCipherDef::statusOk);
    ASSERT_TRUE(partly.install(std::move(fresh)));
    // The begin still accepts E-D-E, since the object was given 32 raw octets, which is two keys.
    ASSERT_EQ(partly.beginEncrypt(Mode{ede, 0}, 0, 0, {}), NCipherDef::statusOk);
    EXPECT_EQ(partly.cascadeEncryptBlock(block, out), NCipherDef::statusNotReady);
    EXPECT_EQ(out, before);
}

}  // namespace
}  // namespace quorvel
