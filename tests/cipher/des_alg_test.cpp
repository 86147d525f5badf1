// What only DES has: parity bits that are never read, and weak keys.

#include <gtest/gtest.h>

#include <random>

#include "cipher/des_alg.h"
#include "cipher_test_support.h"

namespace quorvel {
namespace {

using testing::hexOctets;
using testing::randomOctets;

// Encrypts one 8-octet block with an already keyed cipher; a failing status is reported as a test
// failure, but the 8-octet buffer is still returned so the comparisons go on.
NOctetString encrypted(const NBlockCipherAlg_Des& des, const NOctetString& block) {
    NOctetString out(8);
    EXPECT_EQ(des.encryptBlock(block, out), NCipherDef::statusOk);
    return out;
}

TEST(DesAlg, ParityBitsAreKeptButNotRead) {
    std::mt19937_64 rng(0xDE5);
    for (int i = 0; i < 32; ++i) {
        const NOctetString key = randomOctets(rng, 8);
        NOctetString flipped = key;
        // Flips the low bit of each octet with probability one half. That bit is the DES parity
        // bit, so only parity changes and the 56 key bits stay.
        for (std::uint8_t& octet : flipped) octet ^= static_cast<std::uint8_t>(rng() & 1);
        NBlockCipherAlg_Des a;
        NBlockCipherAlg_Des b;
        ASSERT_EQ(a.setKey(key), NCipherDef::statusOk);
        ASSERT_EQ(b.setKey(flipped), NCipherDef::statusOk);
        // The key is kept as given, parity bits included, yet both ciphers must encrypt alike.
        EXPECT_EQ(b.key(), flipped);
        const NOctetString block = randomOctets(rng, 8);
        EXPECT_EQ(encrypted(a, block), encrypted(b, block));
    }
}

TEST(DesAlg, WeakKeysAreAcceptedAndEncryptionIsItsOwnInverse) {
    // The four weak keys of FIPS 74, section 3.6: all sixteen round keys are equal.
    for (const char* weak : {"0101010101010101", "fefefefefefefefe", "e0e0e0e0f1f1f1f1", "1f1f1f1f0e0e0e0e"}) {
        NBlockCipherAlg_Des des;
        ASSERT_EQ(des.setKey(hexOctets(weak)), NCipherDef::statusOk) << weak;
        // Seeded anew for each weak key, so every key is checked on the same block.
        std::mt19937_64 rng(0x3EA4);
        const NOctetString block = randomOctets(rng, 8);
        // With all round keys equal, the reversed decryption schedule is the encryption schedule,
        // so encrypting twice returns the block.
        EXPECT_EQ(encrypted(des, encrypted(des, block)), block) << weak;
    }
}

}  // namespace
}  // namespace quorvel
