// The block algorithms DES, AES-128, AES-192 and AES-256 through their common interface:
// known answers, OpenSSL on random keys and blocks, and the refusals every algorithm shares.

#include <gtest/gtest.h>

#include <random>

#include "cipher/des_alg.h"
#include "cipher/rijndael_alg.h"
#include "cipher_test_support.h"

namespace quorvel {
namespace {

using testing::hexOctets;
using testing::randomOctets;
using testing::readVectorFile;

struct DesCase {
    using Alg = NBlockCipherAlg_Des;
    static constexpr const char* name = "DES";
    static constexpr const char* file = "des.vec";
    static constexpr std::uint32_t sizes[3] = {64, 64, 56};  // block, key, effective key bits
    static const EVP_CIPHER* openssl() { return EVP_des_ecb(); }
};
struct Aes128Case {
    using Alg = NBlockCipherAlg_Rijndael<4, 4, 10>;
    static constexpr const char* name = "AES-128";
    static constexpr const char* file = "aes.vec";
    static constexpr std::uint32_t sizes[3] = {128, 128, 128};
    static const EVP_CIPHER* openssl() { return EVP_aes_128_ecb(); }
};
struct Aes192Case {
    using Alg = NBlockCipherAlg_Rijndael<6, 4, 12>;
    static constexpr const char* name = "AES-192";
    static constexpr const char* file = "aes.vec";
    static constexpr std::uint32_t sizes[3] = {128, 192, 192};
    static const EVP_CIPHER* openssl() { return EVP_aes_192_ecb(); }
};
struct Aes256Case {
    using Alg = NBlockCipherAlg_Rijndael<8, 4, 14>;
    static constexpr const char* name = "AES-256";
    static constexpr const char* file = "aes.vec";
    static constexpr std::uint32_t sizes[3] = {128, 256, 256};
    static const EVP_CIPHER* openssl() { return EVP_aes_256_ecb(); }
};

template <class Case>
class BlockAlgTest : public ::testing::Test {
protected:
    using Alg = typename Case::Alg;
    static constexpr std::size_t blockOctets = Case::sizes[0] / 8;
    static constexpr std::size_t keyOctets = Case::sizes[1] / 8;

    static Alg keyed(const NOctetString& key) {
        Alg alg;
        EXPECT_EQ(alg.setKey(key), NCipherDef::statusOk);
        return alg;
    }
    static NOctetString encrypted(const NBlockCipherAlg& alg, const NOctetString& block) {
        NOctetString out(blockOctets);
        EXPECT_EQ(alg.encryptBlock(block, out), NCipherDef::statusOk);
        return out;
    }
    static NOctetString slice(const NOctetString& s, std::size_t block) {
        return NOctetString(s.begin() + block * blockOctets, s.begin() + (block + 1) * blockOctets);
    }

    std::mt19937_64 rng{0xB10C + Case::sizes[1]};
};

using Cases = ::testing::Types<DesCase, Aes128Case, Aes192Case, Aes256Case>;
TYPED_TEST_SUITE(BlockAlgTest, Cases);

TYPED_TEST(BlockAlgTest, KnownAnswers) {
    using Alg = typename TypeParam::Alg;
    int runs = 0;
    for (const testing::VectorRecord& record : readVectorFile(TypeParam::file)) {
        const auto algorithm = record.find("Algorithm");
        if (algorithm != record.end() && algorithm->second != TypeParam::name) continue;
        ++runs;
        // One key: the block is encrypted under it. Three keys: E-D-E, as in triple DES.
        std::vector<Alg> keys;
        for (const char* field : {"Key", "Key1", "Key2", "Key3"}) {
            if (record.count(field) != 0) keys.push_back(this->keyed(hexOctets(record.at(field))));
        }
        ASSERT_TRUE(keys.size() == 1 || keys.size() == 3) << runs;

        if (record.count("Schedule") != 0) {
            if constexpr (requires(const Alg& a) { a.roundKeyWords(); }) {
                const NOctetString octets = hexOctets(record.at("Schedule"));
                const auto& words = keys[0].roundKeyWords();
                ASSERT_EQ(octets.size(), 4 * words.size());
                for (std::size_t i = 0; i < words.size(); ++i) {
                    const std::uint32_t expected = static_cast<std::uint32_t>(octets[4 * i]) << 24 | octets[4 * i + 1] << 16 |
                                                   octets[4 * i + 2] << 8 | octets[4 * i + 3];
                    EXPECT_EQ(words[i], expected) << TypeParam::name << " w[" << i << "]";
                }
            } else {
                ADD_FAILURE() << "no key schedule to compare";
            }
        }
        if (record.count("Plaintext") == 0) continue;

        const NOctetString plain = hexOctets(record.at("Plaintext"));
        const NOctetString cipher = hexOctets(record.at("Ciphertext"));
        ASSERT_EQ(plain.size(), cipher.size());
        ASSERT_EQ(plain.size() % this->blockOctets, 0u);
        for (std::size_t b = 0; b < plain.size() / this->blockOctets; ++b) {
            // In place throughout, as the cascades run their intermediate block.
            NOctetString block = this->slice(plain, b);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const auto status = k == 1 ? keys[k].decryptBlock(block, block) : keys[k].encryptBlock(block, block);
                ASSERT_EQ(status, NCipherDef::statusOk);
            }
            EXPECT_EQ(block, this->slice(cipher, b)) << TypeParam::name << " record " << runs << " block " << b;
            for (std::size_t k = keys.size(); k-- > 0;) {
                const auto status = k == 1 ? keys[k].encryptBlock(block, block) : keys[k].decryptBlock(block, block);
                ASSERT_EQ(status, NCipherDef::statusOk);
            }
            EXPECT_EQ(block, this->slice(plain, b)) << TypeParam::name << " record " << runs << " block " << b;
        }
    }
    EXPECT_GT(runs, 0) << "no known answers for " << TypeParam::name;
}

TYPED_TEST(BlockAlgTest, MatchesOpenSslOnRandomKeysAndBlocks) {
    constexpr std::size_t blocks = 16;
    for (int k = 0; k < 64; ++k) {
        const NOctetString key = randomOctets(this->rng, this->keyOctets);
        const NOctetString plain = randomOctets(this->rng, blocks * this->blockOctets);
        const NOctetString cipher = testing::opensslEcb(TypeParam::openssl(), key, plain, true);
        ASSERT_EQ(cipher.size(), plain.size());
        const auto alg = this->keyed(key);
        NOctetString out(this->blockOctets);
        for (std::size_t b = 0; b < blocks; ++b) {
            ASSERT_EQ(alg.encryptBlock(this->slice(plain, b), out), NCipherDef::statusOk);
            ASSERT_EQ(out, this->slice(cipher, b)) << "key " << k << " block " << b;
            ASSERT_EQ(alg.decryptBlock(this->slice(cipher, b), out), NCipherDef::statusOk);
            ASSERT_EQ(out, this->slice(plain, b)) << "key " << k << " block " << b;
        }
    }
}

TYPED_TEST(BlockAlgTest, NewObjectHasNoKeyAndRefusesBlocks) {
    typename TypeParam::Alg alg;
    EXPECT_FALSE(alg.isKeySet());
    EXPECT_TRUE(alg.key().empty());
    const NOctetString in(this->blockOctets, 0x11);
    NOctetString out(this->blockOctets, 0xEE);
    EXPECT_EQ(alg.encryptBlock(in, out), NCipherDef::statusNotReady);
    EXPECT_EQ(alg.decryptBlock(in, out), NCipherDef::statusNotReady);
    EXPECT_EQ(out, NOctetString(this->blockOctets, 0xEE));
    // The sizes hold without a key and agree with the class constants.
    const std::uint32_t sizes[3] = {alg.blockBits(), alg.keyBits(), alg.effectiveKeyBits()};
    const std::uint32_t constants[3] = {TypeParam::Alg::blockBitCount, TypeParam::Alg::keyBitCount,
                                        TypeParam::Alg::effectiveKeyBitCount};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sizes[i], TypeParam::sizes[i]);
        EXPECT_EQ(constants[i], TypeParam::sizes[i]);
    }
}

TYPED_TEST(BlockAlgTest, KeyLengthRule) {
    const NOctetString key = randomOctets(this->rng, this->keyOctets + 9);
    const NOctetString exact(key.begin(), key.begin() + this->keyOctets);
    const NOctetString block = randomOctets(this->rng, this->blockOctets);
    const NOctetString expected = testing::opensslEcb(TypeParam::openssl(), exact, block, true);

    // A key one octet short leaves an object without a key as it was ...
    typename TypeParam::Alg alg;
    const NOctetString shortKey(key.begin(), key.begin() + this->keyOctets - 1);
    EXPECT_EQ(alg.setKey(shortKey), NCipherDef::statusBadLength);
    EXPECT_FALSE(alg.isKeySet());
    EXPECT_TRUE(alg.key().empty());

    // ... and octets beyond the key length are ignored.
    for (std::size_t extra : {1, 9}) {
        typename TypeParam::Alg longer;
        ASSERT_EQ(longer.setKey(NOctetString(key.begin(), key.begin() + this->keyOctets + extra)), NCipherDef::statusOk);
        EXPECT_TRUE(longer.isKeySet());
        EXPECT_EQ(longer.key(), exact);
        EXPECT_EQ(this->encrypted(longer, block), expected);
    }

    // A short key keeps the key in force.
    alg = this->keyed(exact);
    EXPECT_EQ(alg.setKey(randomOctets(this->rng, this->keyOctets - 1)), NCipherDef::statusBadLength);
    EXPECT_EQ(alg.key(), exact);
    EXPECT_EQ(this->encrypted(alg, block), expected);
}

TYPED_TEST(BlockAlgTest, BlockLengthRule) {
    const auto alg = this->keyed(randomOctets(this->rng, this->keyOctets));
    const std::size_t n = this->blockOctets;
    const NOctetString block = randomOctets(this->rng, n);

    // An input longer than one block is read as its first block.
    NOctetString longer = block;
    longer.push_back(0x5A);
    EXPECT_EQ(this->encrypted(alg, longer), this->encrypted(alg, block));

    struct Case {
        std::size_t in, out;
    };
    for (const Case c : {Case{n - 1, n}, Case{0, n}, Case{n, n - 1}, Case{n, n + 1}, Case{n, 0}}) {
        const NOctetString in(c.in, 0x3C);
        const NOctetString before(c.out, 0xA5);
        for (bool encrypt : {true, false}) {
            NOctetString out = before;
            const auto status = encrypt ? alg.encryptBlock(in, out) : alg.decryptBlock(in, out);
            EXPECT_EQ(status, NCipherDef::statusBadLength) << c.in << " in, " << c.out << " out";
            EXPECT_EQ(out, before);
        }
    }
}

TYPED_TEST(BlockAlgTest, InPlaceMatchesSeparateStrings) {
    const auto alg = this->keyed(randomOctets(this->rng, this->keyOctets));
    const NOctetString block = randomOctets(this->rng, this->blockOctets);
    NOctetString separate(this->blockOctets);
    NOctetString inPlace = block;
    ASSERT_EQ(alg.encryptBlock(block, separate), NCipherDef::statusOk);
    ASSERT_EQ(alg.encryptBlock(inPlace, inPlace), NCipherDef::statusOk);
    EXPECT_EQ(inPlace, separate);
    ASSERT_EQ(alg.decryptBlock(inPlace, inPlace), NCipherDef::statusOk);
    EXPECT_EQ(inPlace, block);
}

TYPED_TEST(BlockAlgTest, CopiesAndClonesAreIndependent) {
    const NOctetString key = randomOctets(this->rng, this->keyOctets);
    auto source = this->keyed(key);
    const NOctetString block = randomOctets(this->rng, this->blockOctets);
    const NOctetString expected = this->encrypted(source, block);

    const std::unique_ptr<NBlockCipherAlg> clone = source.clone();
    ASSERT_NE(dynamic_cast<typename TypeParam::Alg*>(clone.get()), nullptr);
    const auto copy = source;
    EXPECT_TRUE(clone->isKeySet());
    EXPECT_EQ(clone->key(), key);
    EXPECT_EQ(this->encrypted(*clone, block), expected);
    EXPECT_EQ(this->encrypted(copy, block), expected);

    // Re-keying the source changes neither, and re-keying the clone leaves the source alone.
    ASSERT_EQ(source.setKey(randomOctets(this->rng, this->keyOctets)), NCipherDef::statusOk);
    EXPECT_EQ(this->encrypted(*clone, block), expected);
    EXPECT_EQ(this->encrypted(copy, block), expected);
    const NOctetString sourceResult = this->encrypted(source, block);
    ASSERT_EQ(clone->setKey(randomOctets(this->rng, this->keyOctets)), NCipherDef::statusOk);
    EXPECT_EQ(this->encrypted(source, block), sourceResult);
}

}  // namespace
}  // namespace quorvel
