// The digest protocol: which operation each state allows, refusals that change nothing, the
// saved state and its refusals, and the factory.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "digest_support.h"

namespace quorvel::testing {
namespace {

// A digest whose counterparts only count their calls and answer as told, so that the guards
// of the public operations can be watched on their own.
class NScriptedDigest : public NDigest {
public:
    // The four operation flags set here are expected to read back from supportedOperations as 0xF,
    // the same value every real digest reports in the factory test.
    NScriptedDigest() { setSupportedOperations(opDigest | opDigestStream | opReservedA | opReservedB); }
    bool isAvailable() const override { return true; }
    // Copy-constructs, so a clone starts with the same succeed flag and call count as the
    // original.
    std::unique_ptr<NDigest> clone() const override { return std::make_unique<NScriptedDigest>(*this); }

    // Clears bits in the permitted mask kept by NDigest; the tests below show a cleared operation
    // refused even after begin, while result and exportState stay callable.
    void forbid(std::uint32_t operations) { permitted_ &= ~operations; }

    // The answer every counterpart gives; tests set it to false to play a counterpart that fails.
    bool succeed = true;
    // Mutable so the const counterparts doResult and doExportState can count their calls too.
    mutable int calls = 0;

protected:
    NOctetString doOid() const override { return {0x06, 0x00}; }
    NOctetString doParameters() const override { return {0x05, 0x00}; }
    std::uint32_t doBlockBits() const override { return 8; }
    std::uint32_t doDigestBits() const override { return 8; }
    bool doBegin() override { return answer(); }
    bool doBeginFromState(const NOctetString&, const NOctetString&, const NOctetString&) override { return answer(); }
    // Counts one call and, only on success, fills out through the public result, so a successful
    // one-shot counts two calls and leaves out as 0x11.
    bool doDigest(const NOctetString&, NOctetString& out) override { return answer() && result(out); }
    bool doUpdate(const NOctetString&) override { return answer(); }
    // Writes out before answering, so any call that reached this counterpart, even a failing one,
    // would change out; expectRefused relies on that to see a refusal stop at the guard.
    bool doResult(NOctetString& out) const override {
        out = {0x11};
        return answer();
    }
    // Writes chain first for the same reason: a changed first output shows the counterpart was
    // reached.
    bool doExportState(NOctetString& chain, NOctetString&, NOctetString&) const override {
        chain = {0x22};
        return answer();
    }
    bool doFinal(NOctetString& out) override { return answer() && result(out); }

private:
    // Every counterpart passes through here, so calls rises by one for each call that got past the
    // guards.
    bool answer() const {
        ++calls;
        return succeed;
    }
};

// Sentinel put in the outputs before refused calls; it differs from the 0x11 and 0x22 the
// counterparts write.
const NOctetString untouched = {0xaa};

// Each refused operation returns false, reaches no counterpart and leaves its output alone.
void expectRefused(NScriptedDigest& d, bool digestRefused, bool streamRefused, bool readRefused) {
    // Snapshot of the count: if any refused call reached a counterpart, the count afterwards
    // differs.
    const int calls = d.calls;
    NOctetString out = untouched, a = untouched, b = untouched, c = untouched;
    // The three flags pick which groups to try, because the set refused depends on the state the
    // object is in.
    if (digestRefused) {
        EXPECT_FALSE(d.digest({1}, out));
    }
    if (streamRefused) {
        EXPECT_FALSE(d.update({1}));
        EXPECT_FALSE(d.final(out));
    }
    if (readRefused) {
        EXPECT_FALSE(d.result(out));
        EXPECT_FALSE(d.exportState(a, b, c));
    }
    EXPECT_EQ(d.calls, calls);
    // Only out and a are compared: they are the outputs the scripted result and exportState write
    // before answering.
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(a, untouched);
}

// A new object refuses every operation but begin, while fixed queries such as oid and
// supportedOperations answer without one.
TEST(DigestProtocol, FreshObjectRefusesAllButBegin) {
    NScriptedDigest d;
    expectRefused(d, true, true, true);
    EXPECT_EQ(d.oid(), (NOctetString{0x06, 0x00}));
    EXPECT_EQ(d.supportedOperations(), 0xFu);
    EXPECT_TRUE(d.begin());
}

TEST(DigestProtocol, OneShotRunsOncePerBegin) {
    NScriptedDigest d;
    ASSERT_TRUE(d.begin());
    NOctetString out;
    ASSERT_TRUE(d.digest({1}, out));
    EXPECT_EQ(out, NOctetString{0x11});  // delivered through result while still begun
    // After a one-shot the object is back to refusing everything, result and exportState included,
    // until the next begin; the second begin and digest then succeed again.
    expectRefused(d, true, true, true);
    ASSERT_TRUE(d.begin());
    EXPECT_TRUE(d.digest({1}, out));
}

TEST(DigestProtocol, StreamingExcludesOneShot) {
    NScriptedDigest d;
    ASSERT_TRUE(d.begin());
    // An update with no octets still moves the object into streaming, so the one-shot is refused
    // from here on while update, final, result and exportState stay allowed.
    ASSERT_TRUE(d.update({}));
    expectRefused(d, true, false, false);
    NOctetString out, chain, counter, pending;
    EXPECT_TRUE(d.result(out));
    EXPECT_TRUE(d.exportState(chain, counter, pending));
    ASSERT_TRUE(d.update({1}));
    ASSERT_TRUE(d.final(out));
    // After final every operation is refused again until a new begin.
    expectRefused(d, true, true, true);
}

TEST(DigestProtocol, FailedCounterpartLeavesProtocolAsItWas) {
    NScriptedDigest d;
    d.succeed = false;
    // A failing begin leaves the object fresh, so everything but begin is still refused
    // afterwards.
    EXPECT_FALSE(d.begin());
    d.succeed = true;
    expectRefused(d, true, true, true);  // still fresh

    ASSERT_TRUE(d.begin());
    ASSERT_TRUE(d.update({1}));
    // With the counterpart failing, update, final and beginFromState return false; the last two
    // lines show the object stayed streaming: the one-shot is still refused and final still works.
    d.succeed = false;
    NOctetString out;
    EXPECT_FALSE(d.update({1}));
    EXPECT_FALSE(d.final(out));
    EXPECT_FALSE(d.beginFromState({}, {}, {}));
    d.succeed = true;
    EXPECT_FALSE(d.digest({1}, out));  // still streaming
    EXPECT_TRUE(d.final(out));
}

TEST(DigestProtocol, PermittedMaskGuardsEveryOperationButTheReaders) {
    NScriptedDigest oneShotForbidden;
    // Forbidden before begin: begin itself still succeeds and only the one-shot is refused
    // afterwards.
    oneShotForbidden.forbid(NDigest::opDigest);
    ASSERT_TRUE(oneShotForbidden.begin());
    expectRefused(oneShotForbidden, true, false, false);
    EXPECT_TRUE(oneShotForbidden.update({1}));

    NScriptedDigest allForbidden;
    ASSERT_TRUE(allForbidden.begin());
    // Forbidding everything after begin refuses the one-shot and streaming calls, and also a new
    // begin or beginFromState, while result still answers.
    allForbidden.forbid(NDigest::opAll);
    expectRefused(allForbidden, true, true, false);
    NOctetString out;
    EXPECT_TRUE(allForbidden.result(out));  // result and exportState ask only the operation under way
    EXPECT_FALSE(allForbidden.begin());
    EXPECT_FALSE(allForbidden.beginFromState({}, {}, {}));
}

// ---- Real digests

constexpr digest_algorithm_type allIds[] = {hashMd2,    hashMd5,    hashRipemd128, hashRipemd160,
                                            hashRipemd256, hashRipemd320, hashSha1,  hashSha224,
                                            hashSha256, hashSha384, hashSha512};

// Octets of the saved chaining value: the whole chain, also for the truncated SHA-2 forms.
std::size_t chainOctets(digest_algorithm_type id) {
    // MD2, MD5 and RIPEMD-128 fall to the default of 16; SHA-224 and SHA-384 keep the full 32 and
    // 64 chain octets although their digests are 28 and 48.
    switch (id) {
        case hashRipemd160: case hashSha1: return 20;
        case hashRipemd256: case hashSha224: case hashSha256: return 32;
        case hashRipemd320: return 40;
        case hashSha384: case hashSha512: return 64;
        default: return 16;
    }
}

TEST(DigestState, WrongShapesAreRefusedAndChangeNothing) {
    for (digest_algorithm_type id : allIds) {
        SCOPED_TRACE(id);
        const NOctetString message = text("state refusals", 20);
        auto d = createDigest(id);
        ASSERT_TRUE(d->begin());
        // Update runs first so the refusals below hit an object already streaming; the final at
        // the end then proves they left its computation as it was.
        ASSERT_TRUE(d->update(slice(message, 0, 100)));
        const std::size_t n = chainOctets(id);
        // MD2 carries its 16-octet checksum where the others carry a counter of up to 32 octets.
        const std::size_t counterLimit = id == hashMd2 ? 16 : 32;
        // Only lengths are checked: the good state has zero contents, and a fresh object accepts
        // it below.
        const NOctetString good(n, 0), goodCounter(counterLimit, 0);
        // One octet short and one over the chain length, then a counter one octet past its limit,
        // e.g. 33 octets for SHA-256.
        EXPECT_FALSE(d->beginFromState(NOctetString(n - 1, 0), goodCounter, {}));
        EXPECT_FALSE(d->beginFromState(NOctetString(n + 1, 0), goodCounter, {}));
        EXPECT_FALSE(d->beginFromState(good, NOctetString(counterLimit + 1, 0), {}));
        if (id == hashMd2) {
            // MD2's checksum must be exactly 16 octets; the other digests accept a shorter
            // counter, even an empty one, as the end of the loop shows.
            EXPECT_FALSE(d->beginFromState(good, NOctetString(15, 0), {}));
        }

        NOctetString out;
        ASSERT_TRUE(d->update(slice(message, 100, message.size())));
        ASSERT_TRUE(d->final(out));
        EXPECT_EQ(out, digestOf(id, message)) << "the refusals disturbed the running computation";

        auto fresh = createDigest(id);
        // A new object from the factory accepts a state without any begin before it.
        EXPECT_TRUE(fresh->beginFromState(good, goodCounter, {}));
        if (id != hashMd2) {
            EXPECT_TRUE(fresh->beginFromState(good, {}, {}));
        }
    }
}

// A loaded state may carry a block or more of pending octets: the next update or the final
// compresses them first.
TEST(DigestState, LoadedPendingOctetsOfAnyLength) {
    for (digest_algorithm_type id : allIds) {
        SCOPED_TRACE(id);
        auto d = createDigest(id);
        // Block length in octets, e.g. 512 bits give 64 for SHA-256 and 1024 give 128 for SHA-512.
        const std::size_t block = d->blockBits() / 8;
        // The repeat count grows with the block: for a 64-octet block it is 2*64/16+3 = 11.
        const NOctetString message = text("0123456789abcdef", 2 * block / 16 + 3);
        ASSERT_TRUE(d->begin());
        NOctetString chain, counter, pending;
        // Exported right after begin this is the initial chain and counter with nothing pending,
        // so it can seed other objects.
        ASSERT_TRUE(d->exportState(chain, counter, pending));
        EXPECT_TRUE(pending.empty());

        NOctetString viaFinal, viaUpdate;
        auto all = createDigest(id);
        // The whole message goes in as pending octets, more than a block of them, and final alone
        // must compress them.
        ASSERT_TRUE(all->beginFromState(chain, counter, message));
        ASSERT_TRUE(all->final(viaFinal));
        auto part = createDigest(id);
        // One and a half blocks, e.g. 96 octets for a 64-octet block: the loaded pending holds a
        // whole block plus a half, which update must compress before its own octets.
        const std::size_t cut = block + block / 2;
        ASSERT_TRUE(part->beginFromState(chain, counter, slice(message, 0, cut)));
        ASSERT_TRUE(part->update(slice(message, cut, message.size())));
        ASSERT_TRUE(part->final(viaUpdate));
        EXPECT_EQ(viaFinal, digestOf(id, message));
        EXPECT_EQ(viaUpdate, digestOf(id, message));
    }
}

// The saved counter counts the bits of whole blocks compressed, as 32 octets, big-endian;
// the octets of an incomplete block are pending.
TEST(DigestState, ExportedCounterAndPendingOctets) {
    for (digest_algorithm_type id : allIds) {
        // MD2's counter slot holds its checksum, which this counter rule does not describe.
        if (id == hashMd2) continue;
        SCOPED_TRACE(id);
        auto d = createDigest(id);
        const std::size_t block = d->blockBits() / 8;
        // For a 64-octet block the length argument is 97; the checks below expect exactly one
        // whole block compressed and the rest pending.
        const NOctetString message = text("x", block + block / 2 + 1);
        ASSERT_TRUE(d->begin());
        ASSERT_TRUE(d->update(message));
        NOctetString chain, counter, pending, result;
        ASSERT_TRUE(d->exportState(chain, counter, pending));
        ASSERT_TRUE(d->result(result));
        NOctetString expectedCounter(32, 0);
        // One block compressed gives a counter of blockBits, big-endian at the end: 512 is 0x0200
        // and 1024 is 0x0400, so octet 30 holds 0x02 or 0x04 and octet 31 stays 0.
        expectedCounter[30] = static_cast<std::uint8_t>(d->blockBits() >> 8);
        EXPECT_EQ(toHex(counter), toHex(expectedCounter));
        EXPECT_EQ(pending, slice(message, block, message.size()));
        EXPECT_EQ(chain.size(), chainOctets(id));
        // While streaming, result gives the leading digestBits/8 octets of the chain, e.g. 28 of
        // SHA-224's 32, not a finished digest.
        EXPECT_EQ(result, slice(chain, 0, d->digestBits() / 8));
    }
}

// Right after a begin, result and the saved state describe the computation just begun: its
// initial chaining value (from the standards), even on an object that finished another
// computation before. Resuming from that state then continues the same computation.
TEST(DigestState, BeginReportsTheInitialChainingValue) {
    struct initial_type {
        digest_algorithm_type id;
        const char* chain;
    };
    const initial_type initial[] = {
        {hashMd2, "00000000000000000000000000000000"},
        {hashMd5, "0123456789abcdeffedcba9876543210"},                  // RFC 1321 3.3, low-order octet first
        {hashRipemd160, "0123456789abcdeffedcba9876543210f0e1d2c3"},  // as RIPEMD-160's h0 to h4
        {hashSha1, "67452301efcdab8998badcfe10325476c3d2e1f0"},         // FIPS 180-4 5.3.1
        {hashSha224, "c1059ed8367cd5073070dd17f70e5939ffc00b316858151164f98fa7befa4fa4"},  // 5.3.2
        {hashSha512,
         "6a09e667f3bcc908bb67ae8584caa73b3c6ef372fe94f82ba54ff53a5f1d36f1"
         "510e527fade682d19b05688c2b3e6c1f1f83d9abfb41bd6b5be0cd19137e2179"},  // 5.3.5
    };
    for (const initial_type& v : initial) {
        SCOPED_TRACE(v.id);
        auto d = createDigest(v.id);
        NOctetString out, chain, counter, pending;
        ASSERT_TRUE(d->begin());
        // A finished one-shot comes first so the check shows begin resets the chain rather than
        // keeping the earlier computation's.
        ASSERT_TRUE(d->digest(text("an earlier computation"), out));
        ASSERT_TRUE(d->begin());
        // Five octets fill no block, so nothing is compressed and the chain is still the initial
        // one.
        ASSERT_TRUE(d->update(text("short")));
        ASSERT_TRUE(d->result(out));
        ASSERT_TRUE(d->exportState(chain, counter, pending));
        EXPECT_EQ(toHex(chain), v.chain);
        // The hex string is cut to the digest length: 2*224/8 = 56 digits of SHA-224's 64.
        EXPECT_EQ(toHex(out), std::string(v.chain).substr(0, 2 * d->digestBits() / 8));
        EXPECT_EQ(pending, text("short"));

        auto resumed = createDigest(v.id);
        // Resuming from the exported chain, counter and pending octets gives the digest of the
        // same five octets.
        ASSERT_TRUE(resumed->beginFromState(chain, counter, pending));
        ASSERT_TRUE(resumed->final(out));
        EXPECT_EQ(out, digestOf(v.id, text("short")));
        // beginFromState works again after a final, and right after it result reports the loaded
        // chain, not a finished digest.
        ASSERT_TRUE(resumed->beginFromState(chain, counter, pending));
        ASSERT_TRUE(resumed->result(out));
        EXPECT_EQ(toHex(out), std::string(v.chain).substr(0, 2 * resumed->digestBits() / 8));
    }
}

// ---- Factory

void expectUnsupported(auto&& call) {
    // A call that returns normally is a failure; only invalid_argument is caught, so any other
    // exception leaves this helper.
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Algorithm not supported");
    }
}

TEST(DigestFactory, SizesIdentifiersAndDigestInfo) {
    // Registered OBJECT IDENTIFIERs (RFC 1319, RFC 1321, the RIPEMD arc 1.3.36.3.2, OIW,
    // NIST), read back from our DER by OpenSSL; RIPEMD-320 has none and answers 06 00.
    // DigestInfo: 2 + (2 + (OID + 2)) + (2 + digest octets).
    struct facts_type {
        digest_algorithm_type id;
        std::uint32_t blockBits, digestBits;
        const char* oid;
        // Worked: SHA-256's identifier takes 11 octets in DER, giving 2 + (2 + (11 + 2)) + (2 +
        // 32) = 51; RIPEMD-320's 06 00 takes 2, giving 2 + (2 + 4) + (2 + 40) = 50.
        std::uint32_t digestInfo;
    };
    const facts_type facts[] = {
        {hashMd2, 128, 128, "1.2.840.113549.2.2", 34},
        {hashMd5, 512, 128, "1.2.840.113549.2.5", 34},
        {hashRipemd128, 512, 128, "1.3.36.3.2.2", 31},
        {hashRipemd160, 512, 160, "1.3.36.3.2.1", 35},
        {hashRipemd256, 512, 256, "1.3.36.3.2.3", 47},
        {hashRipemd320, 512, 320, nullptr, 50},
        {hashSha1, 512, 160, "1.3.14.3.2.26", 35},
        {hashSha224, 512, 224, "2.16.840.1.101.3.4.2.4", 47},
        {hashSha256, 512, 256, "2.16.840.1.101.3.4.2.1", 51},
        {hashSha384, 1024, 384, "2.16.840.1.101.3.4.2.2", 67},
        {hashSha512, 1024, 512, "2.16.840.1.101.3.4.2.3", 83},
    };
    for (const facts_type& f : facts) {
        SCOPED_TRACE(f.id);
        auto d = createDigest(f.id);
        EXPECT_EQ(d->blockBits(), f.blockBits);
        EXPECT_EQ(d->digestBits(), f.digestBits);
        if (f.oid != nullptr) {
            EXPECT_EQ(dottedOid(d->oid()), f.oid);
        } else {
            EXPECT_EQ(toHex(d->oid()), "0600");
        }
        EXPECT_EQ(toHex(d->parameters()), "0500");
        EXPECT_EQ(d->supportedOperations(), 0xFu);
        EXPECT_TRUE(d->isAvailable());
        EXPECT_EQ(digestBitsOf(f.id), f.digestBits);
        EXPECT_EQ(digestInfoLength(f.id), f.digestInfo);
        NOctetString out = untouched;
        // A factory object has not begun, so update and the one-shot are refused and out stays
        // unchanged.
        EXPECT_FALSE(d->update({1}));
        EXPECT_FALSE(d->digest({1}, out));
        EXPECT_EQ(out, untouched);
    }
    // Each of the three entry points throws invalid_argument with the same message for every one
    // of these ids.
    for (digest_algorithm_type bad : {-1, 11, 0x7fffffff}) {
        expectUnsupported([&] { createDigest(bad); });
        expectUnsupported([&] { digestBitsOf(bad); });
        expectUnsupported([&] { digestInfoLength(bad); });
    }
}

}  // namespace
}  // namespace quorvel::testing
