// The block cipher allocates per call, never per block: a call over many blocks makes as many
// allocations as a call over a few. Counted with a replaced global operator new, which is why
// this test is an executable of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "cipher/block_ciphers.h"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that once they are inlined into
// each other and warns about a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace quorvel {
namespace {

using Def = NBlockCipherDef;
using Mode = Def::block_cipher_mode_type;

// The allocations of a begin and a one-shot call over the given number of blocks.
std::size_t allocationsFor(NBlockCipher& c, Mode mode, std::uint32_t width, std::size_t blocks) {
    const std::size_t b = c.blockBits() / 8;
    const NOctetString data(blocks * b, 0x6A);
    const NOctetString iv(mode.chaining == Def::chainingCtr ? blocks * b : b, 0x17);
    NOctetString out;
    const std::size_t before = allocations.load();
    const bool mac = mode.chaining == Def::chainingCmac;
    const NCipherDef::status_type begun = mac ? c.beginSign(mode, 0, width, {}) : c.beginEncrypt(mode, 0, width, iv);
    const NCipherDef::status_type done = mac ? c.sign(data, out) : c.encrypt(data, out);
    const std::size_t counted = allocations.load() - before;
    EXPECT_EQ(begun, NCipherDef::statusOk);
    EXPECT_EQ(done, NCipherDef::statusOk);
    return counted;
}

TEST(BlockCipherAllocations, DoNotGrowWithTheMessage) {
    struct Case {
        std::int32_t cascade;
        std::int32_t chaining;
        std::uint32_t width;
    };
    const Case cases[] = {
        {Def::cascadeSingle, Def::chainingEcb, 0}, {Def::cascadeSingle, Def::chainingCbc, 0},
        {Def::cascadeEde, Def::chainingCbc, 0},    {Def::cascadeEee, Def::chainingCfb, 8},
        {Def::cascadeSingle, Def::chainingCfb, 1}, {Def::cascadeSingle, Def::chainingOfb, 0},
        {Def::cascadeSingle, Def::chainingCtr, 0}, {Def::cascadeEde, Def::chainingCmac, 128},
    };
    NAes128 aes;
    ASSERT_EQ(aes.setKeyBytes(NOctetString(48, 0x2B)), NCipherDef::statusOk);
    for (const Case& t : cases) {
        const Mode mode{t.cascade, t.chaining};
        allocationsFor(aes, mode, t.width, 4);  // the object's own buffers reach their sizes
        const std::size_t many = allocationsFor(aes, mode, t.width, 1024);
        EXPECT_EQ(many, allocationsFor(aes, mode, t.width, 4)) << t.cascade << "/" << t.chaining;
    }
}

}  // namespace
}  // namespace quorvel
