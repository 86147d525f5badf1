// The block cipher key generator: the run test, keys of every class and count, refused
// counts, and stopping, also from another thread while the tries are read.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "cipher/block_cipher_key_generator.h"
#include "cipher/block_ciphers.h"
#include "cipher_test_support.h"
#include "wait_until.h"

namespace quorvel {
namespace {

using testing::hexOctets;

// By these cases, a candidate is refused for a run of eight equal bits anywhere, octet boundaries
// included, and a leading run of zero bits is refused already at seven. So "01" is refused while
// "02" passes, and "fe", with seven leading ones, also passes.
TEST(KeyGenerator, RunTest) {
    struct Case {
        const char* candidate;
        bool acceptable;
        const char* why;
    };
    const Case cases[] = {
        {"", true, "nothing to refuse"},
        {"01", false, "seven leading zero bits count as eight"},
        {"02", true, "six leading zero bits"},
        {"ff", false, "eight one bits"},
        {"fe", true, "seven one bits, then a zero"},
        {"0ff0", false, "eight one bits across the octet boundary"},
        {"8000", false, "eight zero bits across the octet boundary"},
        {"8181", true, "runs of six zero bits"},
        {"5555555555555555", true, "alternating bits"},
        {"aa55aa01", false, "a run at the end"},
        {"7f80", false, "one bits from bit 2 to bit 9"},
        {"7e81", true, "six one bits, a zero, then a one"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NBlockCipherKeyGenerator::isAcceptable(hexOctets(c.candidate)), c.acceptable) << c.candidate << ": " << c.why;
    }
}

TEST(KeyGenerator, KeysOfEveryClassAndCount) {
    NBlockCipherKeyGenerator generator;
    // Every algorithm id from DES to AES-256 is tried with every count from 1 to 3. keyStruct then
    // reports the count, and the key is keyBitsFor(count) bits long.
    for (std::int32_t id = NBlockCipherDef::algorithmDes; id <= NBlockCipherDef::algorithmAes256; ++id) {
        for (std::int32_t count = 1; count <= 3; ++count) {
            const std::unique_ptr<NBlockCipher> c = createBlockCipher(id);
            ASSERT_TRUE(generator.generate(*c, count)) << id << "/" << count;
            EXPECT_GE(generator.tries(), 1u);
            EXPECT_EQ(c->keyStruct(), count);
            const NOctetString key = c->keyBytes();
            EXPECT_EQ(8 * key.size(), c->keyBitsFor(count));
            EXPECT_TRUE(NBlockCipherKeyGenerator::isAcceptable(key));

            // Another run draws another key.
            const std::unique_ptr<NBlockCipher> other = createBlockCipher(id);
            ASSERT_TRUE(generator.generate(*other, count));
            // A second run must not repeat the first key.
            EXPECT_NE(other->keyBytes(), key);
        }
    }
}

TEST(KeyGenerator, RefusedCountsAndAStopLeaveTheCipherAlone) {
    const NOctetString prior(16, 0x5A);
    std::atomic<bool> stop{false};
    NBlockCipherKeyGenerator generator(&stop);
    // Counts outside 1 to 3 are refused. Each round first runs a good generation so that tries is
    // non-zero, then shows that the refusal resets it to 0.
    for (std::int32_t count : {0, 4, -1}) {
        NDes des;
        ASSERT_TRUE(generator.generate(des, 1));
        ASSERT_GE(generator.tries(), 1u);
        // A 16-octet key, which keyStruct reports as 2, marks the cipher, so any change made by
        // the refused run would show.
        ASSERT_EQ(des.setKeyBytes(prior), NCipherDef::statusOk);
        EXPECT_FALSE(generator.generate(des, count)) << count;
        EXPECT_EQ(generator.tries(), 0u) << count << ": the count of the run before is not shown";
        EXPECT_EQ(des.keyBytes(), prior);
        EXPECT_EQ(des.keyStruct(), 2);
    }

    // With the stop flag already set, even a valid count is refused, tries reads 0 and the
    // 32-octet key stays.
    stop = true;
    NAes256 aes;
    ASSERT_EQ(aes.setKeyBytes(NOctetString(32, 0x5A)), NCipherDef::statusOk);
    EXPECT_FALSE(generator.generate(aes, 3));
    EXPECT_EQ(generator.tries(), 0u);
    EXPECT_EQ(aes.keyBytes(), NOctetString(32, 0x5A));
}

// A worker generates keys until it is stopped, while this thread reads the tries; the stopped
// run leaves the key of the run before it.
TEST(KeyGenerator, StopFromAnotherThread) {
    std::atomic<bool> stop{false};
    NBlockCipherKeyGenerator generator(&stop);
    NAes256 cipher;
    std::atomic<int> finishedRuns{0};
    NOctetString lastKey;
    std::thread worker([&] {
        // generate returns false once it stops, which ends the loop, and lastKey holds the key of
        // the last completed run.
        while (generator.generate(cipher, 3)) {
            lastKey = cipher.keyBytes();
            finishedRuns.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::uint32_t seen = 0;
    EXPECT_TRUE(testing::waitUntil([&] {
        // tries is read while the worker runs, so the highest value seen is kept rather than the
        // last one.
        seen = std::max(seen, generator.tries());
        return finishedRuns.load(std::memory_order_relaxed) >= 3 && seen != 0;
    })) << "the worker finished " << finishedRuns.load() << " runs";
    stop = true;
    // After join, the worker's writes to lastKey and to the cipher are visible here, so the
    // comparisons below do not race with it.
    worker.join();
    EXPECT_GE(finishedRuns.load(), 3);
    EXPECT_GE(seen, 1u);
    // The stopped run must leave the key and key structure of the run before it.
    EXPECT_EQ(cipher.keyBytes(), lastKey);
    EXPECT_EQ(cipher.keyStruct(), 3);
}

}  // namespace
}  // namespace quorvel
