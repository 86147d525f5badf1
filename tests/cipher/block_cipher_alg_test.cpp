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

// Each case ties an algorithm class to the name its records carry, the vector file, its block, key
// and effective key sizes in bits, and the OpenSSL ECB cipher to compare against.
struct DesCase {
    using Alg = NBlockCipherAlg_Des;
    static constexpr const char* name = "DES";
    static constexpr const char* file = "des.vec";
    // The DES key takes 64 bits of octets, while the effective key size is 56 bits.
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

// Typed fixture shared by every case: helpers to key an object, encrypt one block and cut block i
// from a longer string, plus a generator seeded per key size so each case gets its own repeatable
// random stream.
template <class Case>
class BlockAlgTest : public ::testing::Test {
protected:
    using Alg = typename Case::Alg;
    // Octet sizes from the bit sizes: 16-octet blocks for AES and 8 for DES, and 8, 16, 24 or 32
    // key octets.
    static constexpr std::size_t blockOctets = Case::sizes[0] / 8;
    static constexpr std::size_t keyOctets = Case::sizes[1] / 8;

    // A failed setKey is recorded as a test failure, yet the object is still returned.
    static Alg keyed(const NOctetString& key) {
        Alg alg;
        EXPECT_EQ(alg.setKey(key), NCipherDef::statusOk);
        return alg;
    }
    // Encrypts one block into a fresh block-sized string, recording a failure if the status is not
    // ok.
    static NOctetString encrypted(const NBlockCipherAlg& alg, const NOctetString& block) {
        NOctetString out(blockOctets);
        EXPECT_EQ(alg.encryptBlock(block, out), NCipherDef::statusOk);
        return out;
    }
    // Block i covers octets i * blockOctets up to (i + 1) * blockOctets; for AES, block 2 is
    // octets 32 to 47.
    static NOctetString slice(const NOctetString& s, std::size_t block) {
        return NOctetString(s.begin() + block * blockOctets, s.begin() + (block + 1) * blockOctets);
    }

    std::mt19937_64 rng{0xB10C + Case::sizes[1]};
};

using Cases = ::testing::Types<DesCase, Aes128Case, Aes192Case, Aes256Case>;
TYPED_TEST_SUITE(BlockAlgTest, Cases);

TYPED_TEST(BlockAlgTest, KnownAnswers) {
    testing::forEachPath([&] {
        using Alg = typename TypeParam::Alg;
        int runs = 0;
        for (const testing::VectorRecord& record : readVectorFile(TypeParam::file)) {
            const auto algorithm = record.find("Algorithm");
            // Records naming another algorithm are skipped, while a record with no Algorithm field
            // applies to every case that reads the file.
            if (algorithm != record.end() && algorithm->second != TypeParam::name) continue;
            ++runs;
            // One key: the block is encrypted under it. Three keys: E-D-E, as in triple DES.
            std::vector<Alg> keys;
            for (const char* field : {"Key", "Key1", "Key2", "Key3"}) {
                // Each key field present builds its own keyed object, in the order Key, Key1,
                // Key2, Key3.
                if (record.count(field) != 0) keys.push_back(this->keyed(hexOctets(record.at(field))));
            }
            ASSERT_TRUE(keys.size() == 1 || keys.size() == 3) << runs;

            if (record.count("Schedule") != 0) {
                // Only algorithms that expose roundKeyWords can meet a Schedule field; any other
                // algorithm fails the record instead of skipping it.
                if constexpr (requires(const Alg& a) { a.roundKeyWords(); }) {
                    const NOctetString octets = hexOctets(record.at("Schedule"));
                    const auto& words = keys[0].roundKeyWords();
                    ASSERT_EQ(octets.size(), 4 * words.size());
                    for (std::size_t i = 0; i < words.size(); ++i) {
                        // The schedule is read four octets per word, most significant first, so
                        // octets 00 01 02 03 give word 0x00010203.
                        const std::uint32_t expected = static_cast<std::uint32_t>(octets[4 * i]) << 24 | octets[4 * i + 1] << 16 |
                                                       octets[4 * i + 2] << 8 | octets[4 * i + 3];
                        EXPECT_EQ(words[i], expected) << TypeParam::name << " w[" << i << "]";
                    }
                } else {
                    ADD_FAILURE() << "no key schedule to compare";
                }
            }
            // Records that carry only a key schedule end here.
            if (record.count("Plaintext") == 0) continue;

            const NOctetString plain = hexOctets(record.at("Plaintext"));
            const NOctetString cipher = hexOctets(record.at("Ciphertext"));
            ASSERT_EQ(plain.size(), cipher.size());
            // Longer texts are checked block by block, each block standing on its own as in ECB.
            ASSERT_EQ(plain.size() % this->blockOctets, 0u);
            for (std::size_t b = 0; b < plain.size() / this->blockOctets; ++b) {
                // In place throughout, as the cascades run their intermediate block.
                NOctetString block = this->slice(plain, b);
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    // Key 1 decrypts and the others encrypt, giving E-D-E for three keys and plain
                    // encryption for one.
                    const auto status = k == 1 ? keys[k].decryptBlock(block, block) : keys[k].encryptBlock(block, block);
                    ASSERT_EQ(status, NCipherDef::statusOk);
                }
                EXPECT_EQ(block, this->slice(cipher, b)) << TypeParam::name << " record " << runs << " block " << b;
                // Undoing runs the keys in reverse with each step inverted, so the plaintext must
                // come back.
                for (std::size_t k = keys.size(); k-- > 0;) {
                    const auto status = k == 1 ? keys[k].encryptBlock(block, block) : keys[k].decryptBlock(block, block);
                    ASSERT_EQ(status, NCipherDef::statusOk);
                }
                EXPECT_EQ(block, this->slice(plain, b)) << TypeParam::name << " record " << runs << " block " << b;
            }
        }
        // Fails when no record matched, so a mismatched algorithm name cannot pass with nothing
        // tested.
        EXPECT_GT(runs, 0) << "no known answers for " << TypeParam::name;
    });
}

TYPED_TEST(BlockAlgTest, MatchesOpenSslOnRandomKeysAndBlocks) {
    testing::forEachPath([&] {
        constexpr std::size_t blocks = 16;
        for (int k = 0; k < 64; ++k) {
            const NOctetString key = randomOctets(this->rng, this->keyOctets);
            const NOctetString plain = randomOctets(this->rng, blocks * this->blockOctets);
            // OpenSSL encrypts all 16 blocks as ECB in one call; each block from the object must
            // then match its slice.
            const NOctetString cipher = testing::opensslEcb(TypeParam::openssl(), key, plain, true);
            ASSERT_EQ(cipher.size(), plain.size());
            const auto alg = this->keyed(key);
            NOctetString out(this->blockOctets);
            for (std::size_t b = 0; b < blocks; ++b) {
                ASSERT_EQ(alg.encryptBlock(this->slice(plain, b), out), NCipherDef::statusOk);
                ASSERT_EQ(out, this->slice(cipher, b)) << "key " << k << " block " << b;
                // Decrypting each OpenSSL slice must give the plaintext block back, so both
                // directions are checked per block.
                ASSERT_EQ(alg.decryptBlock(this->slice(cipher, b), out), NCipherDef::statusOk);
                ASSERT_EQ(out, this->slice(plain, b)) << "key " << k << " block " << b;
            }
        }
    });
}

// A fresh object reports no key and refuses both directions with statusNotReady, leaving the
// output untouched.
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
    // Nine extra random octets let one key be cut short, exact or long; the expected ciphertext
    // uses only the first keyOctets.
    const NOctetString key = randomOctets(this->rng, this->keyOctets + 9);
    const NOctetString exact(key.begin(), key.begin() + this->keyOctets);
    const NOctetString block = randomOctets(this->rng, this->blockOctets);
    const NOctetString expected = testing::opensslEcb(TypeParam::openssl(), exact, block, true);

    // A key one octet short leaves an object without a key as it was ...
    typename TypeParam::Alg alg;
    const NOctetString shortKey(key.begin(), key.begin() + this->keyOctets - 1);
    // One octet short is statusBadLength and leaves the object still without a key.
    EXPECT_EQ(alg.setKey(shortKey), NCipherDef::statusBadLength);
    EXPECT_FALSE(alg.isKeySet());
    EXPECT_TRUE(alg.key().empty());

    // ... and octets beyond the key length are ignored.
    for (std::size_t extra : {1, 9}) {
        typename TypeParam::Alg longer;
        // A key longer than keyOctets is cut to its prefix: key() returns exactly that prefix and
        // encryption matches OpenSSL under it.
        ASSERT_EQ(longer.setKey(NOctetString(key.begin(), key.begin() + this->keyOctets + extra)), NCipherDef::statusOk);
        EXPECT_TRUE(longer.isKeySet());
        EXPECT_EQ(longer.key(), exact);
        EXPECT_EQ(this->encrypted(longer, block), expected);
    }

    // A short key keeps the key in force.
    alg = this->keyed(exact);
    // A rejected short key does not clear a key already set.
    EXPECT_EQ(alg.setKey(randomOctets(this->rng, this->keyOctets - 1)), NCipherDef::statusBadLength);
    EXPECT_EQ(alg.key(), exact);
    EXPECT_EQ(this->encrypted(alg, block), expected);
}

TYPED_TEST(BlockAlgTest, BlockLengthRule) {
    testing::forEachPath([&] {
        const auto alg = this->keyed(randomOctets(this->rng, this->keyOctets));
        const std::size_t n = this->blockOctets;
        const NOctetString block = randomOctets(this->rng, n);

        // An input longer than one block is read as its first block.
        NOctetString longer = block;
        longer.push_back(0x5A);
        // An input longer than a block, such as 17 octets for AES, encrypts as its first block;
        // the extra 0x5A is ignored.
        EXPECT_EQ(this->encrypted(alg, longer), this->encrypted(alg, block));

        struct Case {
            std::size_t in, out;
        };
        // Input one short, empty input, output one short, output one long and empty output are
        // each refused with statusBadLength in both directions, leaving the output as it was; only
        // the input may be longer than a block.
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
    });
}

TYPED_TEST(BlockAlgTest, InPlaceMatchesSeparateStrings) {
    testing::forEachPath([&] {
        const auto alg = this->keyed(randomOctets(this->rng, this->keyOctets));
        const NOctetString block = randomOctets(this->rng, this->blockOctets);
        NOctetString separate(this->blockOctets);
        NOctetString inPlace = block;
        ASSERT_EQ(alg.encryptBlock(block, separate), NCipherDef::statusOk);
        // Encrypting a string into itself must give the same block as writing to a separate
        // string, and decrypting in place must restore it.
        ASSERT_EQ(alg.encryptBlock(inPlace, inPlace), NCipherDef::statusOk);
        EXPECT_EQ(inPlace, separate);
        ASSERT_EQ(alg.decryptBlock(inPlace, inPlace), NCipherDef::statusOk);
        EXPECT_EQ(inPlace, block);
    });
}

TYPED_TEST(BlockAlgTest, CopiesAndClonesAreIndependent) {
    const NOctetString key = randomOctets(this->rng, this->keyOctets);
    auto source = this->keyed(key);
    const NOctetString block = randomOctets(this->rng, this->blockOctets);
    const NOctetString expected = this->encrypted(source, block);

    // clone gives an object of the same concrete type, checked through dynamic_cast, and copy
    // construction gives another.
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

// The multi-block operations against OpenSSL's ECB, block by block for the serial ones: from
// one block through two rounds of an eight-block loop with every ragged tail, and many
// blocks; in place where the interface allows it.
TYPED_TEST(BlockAlgTest, MultiBlockOperationsMatchOpenSsl) {
    using Feedback = NBlockCipherAlg::Feedback;
    const std::size_t b = this->blockOctets;
    // Xors c into a copy of a over the length of a, so c must be at least as long.
    const auto xored = [](NOctetString a, const NOctetString& c) {
        for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= c[i];
        return a;
    };
    std::vector<std::size_t> counts;
    // Counts 1 through 17, then 1000.
    for (std::size_t n = 1; n <= 17; ++n) counts.push_back(n);
    counts.push_back(1000);
    for (const std::size_t n : counts) {
        const NOctetString key = randomOctets(this->rng, this->keyOctets);
        const NOctetString in = randomOctets(this->rng, n * b);
        const NOctetString x = randomOctets(this->rng, n * b);
        const NOctetString start = randomOctets(this->rng, b);
        // OpenSSL ECB over a whole string, used to build every expected result.
        const auto ecb = [&](const NOctetString& data, bool encrypt) {
            return testing::opensslEcb(TypeParam::openssl(), key, data, encrypt);
        };
        const NOctetString encrypted = ecb(in, true);
        const NOctetString decrypted = ecb(in, false);
        // Expected encryptXor output is the input xored with the encryption of x, block for block;
        // expected decryptXor output is the decryption of the input xored with x.
        const NOctetString encryptXor = xored(in, ecb(x, true));
        const NOctetString decryptXor = xored(decrypted, x);
        // The serial modes one block at a time: the output and the register left.
        struct Serial {
            Feedback kind;
            NOctetString out, reg;
        };
        std::vector<Serial> serial;
        for (Feedback kind : {Feedback::cbc, Feedback::mac, Feedback::cfb, Feedback::ofb}) {
            Serial s{kind, NOctetString(n * b), start};
            for (std::size_t i = 0; i < n; ++i) {
                const NOctetString m = this->slice(in, i);
                // CBC and MAC both set the register to E(register xor block) and output it; CFB
                // sets it to block xor E(register) and outputs it; OFB sets it to E(register) and
                // outputs block xor register.
                if (kind == Feedback::cbc || kind == Feedback::mac) {
                    s.reg = ecb(xored(s.reg, m), true);
                    std::copy(s.reg.begin(), s.reg.end(), s.out.begin() + i * b);
                } else if (kind == Feedback::cfb) {
                    s.reg = xored(m, ecb(s.reg, true));
                    std::copy(s.reg.begin(), s.reg.end(), s.out.begin() + i * b);
                } else {
                    s.reg = ecb(s.reg, true);
                    const NOctetString o = xored(m, s.reg);
                    std::copy(o.begin(), o.end(), s.out.begin() + i * b);
                }
            }
            serial.push_back(s);
        }
        const auto alg = this->keyed(key);
        testing::forEachPath([&] {
            const std::string label = std::to_string(n) + " blocks";
            NOctetString out(n * b);
            // Each multi-block call runs once into a separate buffer and once in place, starting
            // from a fresh copy of the input.
            alg.encryptBlocks(in.data(), out.data(), n);
            EXPECT_EQ(out, encrypted) << label;
            out = in;
            alg.encryptBlocks(out.data(), out.data(), n);
            EXPECT_EQ(out, encrypted) << label << " in place";
            alg.decryptBlocks(in.data(), out.data(), n);
            EXPECT_EQ(out, decrypted) << label;
            out = in;
            alg.decryptBlocks(out.data(), out.data(), n);
            EXPECT_EQ(out, decrypted) << label << " in place";
            alg.encryptXor(x.data(), in.data(), out.data(), n);
            EXPECT_EQ(out, encryptXor) << label;
            out = in;
            alg.encryptXor(x.data(), out.data(), out.data(), n);
            EXPECT_EQ(out, encryptXor) << label << " in place";
            alg.decryptXor(in.data(), x.data(), out.data(), n);
            EXPECT_EQ(out, decryptXor) << label;
            out = in;
            alg.decryptXor(out.data(), x.data(), out.data(), n);
            EXPECT_EQ(out, decryptXor) << label << " in place";
            for (const Serial& s : serial) {
                NOctetString reg = start;
                out = in;
                // MAC gets a null output pointer, so only its final register is compared; the
                // other kinds write back into the input buffer in place.
                alg.encryptFeedback(s.kind, reg.data(), out.data(), s.kind == Feedback::mac ? nullptr : out.data(), n);
                EXPECT_EQ(reg, s.reg) << label << ", kind " << static_cast<int>(s.kind);
                if (s.kind != Feedback::mac) {
                    EXPECT_EQ(out, s.out) << label << ", kind " << static_cast<int>(s.kind);
                }
            }
        });
    }
}

// A key set on one path serves the other: the same schedule either way, and the same blocks.
TYPED_TEST(BlockAlgTest, KeySetOnOnePathServesTheOther) {
    // Sixteen random keys, each set once with every detected feature allowed and once with none
    // allowed.
    for (int k = 0; k < 16; ++k) {
        const NOctetString key = randomOctets(this->rng, this->keyOctets);
        const NOctetString block = randomOctets(this->rng, this->blockOctets);
        typename TypeParam::Alg fast;
        typename TypeParam::Alg portable;
        {
            // The scope ends right after setKey, so only the key setup runs under these features.
            const processor::ScopedFeatures features(processor::detectedFeatures());
            ASSERT_EQ(fast.setKey(key), NCipherDef::statusOk);
        }
        {
            const processor::ScopedFeatures features(0);
            ASSERT_EQ(portable.setKey(key), NCipherDef::statusOk);
        }
        // Where the round keys are visible, both ways of setting the key must produce the same
        // words.
        if constexpr (requires(const typename TypeParam::Alg& a) { a.roundKeyWords(); }) {
            EXPECT_EQ(fast.roundKeyWords(), portable.roundKeyWords()) << "key " << k;
        }
        testing::forEachPath([&] {
            // Both objects must give the same ciphertext, and each must decrypt it back to the
            // original block.
            const NOctetString expected = this->encrypted(fast, block);
            EXPECT_EQ(this->encrypted(portable, block), expected) << "key " << k;
            NOctetString back(this->blockOctets);
            ASSERT_EQ(portable.decryptBlock(expected, back), NCipherDef::statusOk);
            EXPECT_EQ(back, block) << "key " << k;
            ASSERT_EQ(fast.decryptBlock(expected, back), NCipherDef::statusOk);
            EXPECT_EQ(back, block) << "key " << k;
        });
    }
}

}  // namespace
}  // namespace quorvel
