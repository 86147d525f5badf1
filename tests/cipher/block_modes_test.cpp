// The chaining modes and padding formats through the cipher interface: the NIST SP 800-38A
// examples, OpenSSL's modes on random data, CFB of every width against a reference built on
// OpenSSL's block function, Wycheproof's CBC with PKCS#5 padding, the begin checks, the frame
// and padding rules, and what copies and clones carry.

#include <gtest/gtest.h>

#include <functional>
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

using testing::aesForKey;
using testing::BlockCipherProbe;
using testing::hexOctets;
using testing::opensslCrypt;
using testing::opensslEcb;
using testing::randomOctets;
using testing::withProbe;
using Def = NBlockCipherDef;
using Mode = Def::block_cipher_mode_type;
using Status = NCipherDef::status_type;

// The status every accepted begin and step returns in the checks below; refusals are compared
// against named NCipherDef statuses.
constexpr Status ok = NCipherDef::statusOk;
constexpr std::int32_t des = Def::algorithmDes, aes128 = Def::algorithmAes128, aes192 = Def::algorithmAes192,
                       aes256 = Def::algorithmAes256;

// One-shot outcome: the status, together with the output buffer as it stood after the call. Tests
// pass a sentinel such as {0xEE} so they can tell a refused call that left out alone from one that
// emptied or wrote it.
struct Result {
    Status status;
    NOctetString out;
};

// A begin and one one-shot call; out starts as given so that a refusal shows it unchanged.
Result once(NBlockCipher& c, bool encrypt, Mode mode, Def::block_cipher_format_type format, std::uint32_t width,
            const NOctetString& iv, const NOctetString& in, NOctetString out = {}) {
    // A refused begin returns the caller's initial out unchanged and never reaches the step. The
    // step then never sees a half-begun operation.
    const Status begun = encrypt ? c.beginEncrypt(mode, format, width, iv) : c.beginDecrypt(mode, format, width, iv);
    if (begun != ok) return {begun, out};
    // encrypt and decrypt are the one-shot steps: they take the whole remaining message and end
    // the operation, as the final call of inCalls does.
    const Status status = encrypt ? c.encrypt(in, out) : c.decrypt(in, out);
    return {status, out};
}

// After a begin: the data in update calls cut at the given offsets, then a final call; the
// outputs joined.
template <class Probe>
NOctetString inCalls(Probe& c, bool encrypt, const NOctetString& data, const std::vector<std::size_t>& cuts) {
    // joined collects each call's output in order. The same out is reused, so the join relies on
    // every update and final call replacing out rather than appending to it.
    NOctetString joined;
    NOctetString out;
    std::size_t from = 0;
    // cuts must be ascending and within data. For example, cuts {3, 21} on 40 octets send octets 0
    // to 3, then 3 to 21, then 21 to 40.
    for (std::size_t to : cuts) {
        const NOctetString part(data.begin() + from, data.begin() + to);
        EXPECT_EQ(encrypt ? c.doEncryptUpdate(part, out) : c.doDecryptUpdate(part, out), ok) << "cut at " << to;
        joined.insert(joined.end(), out.begin(), out.end());
        from = to;
    }
    // The remainder always goes through one more update, even when it is empty (a cut at
    // data.size()). The final call therefore always arrives without data of its own.
    const NOctetString rest(data.begin() + from, data.end());
    EXPECT_EQ(encrypt ? c.doEncryptUpdate(rest, out) : c.doDecryptUpdate(rest, out), ok);
    joined.insert(joined.end(), out.begin(), out.end());
    // The final call releases whatever the updates kept pending, with padding added on encryption.
    // Its output closes the joined result.
    EXPECT_EQ(encrypt ? c.doEncryptFinal(out) : c.doDecryptFinal(out), ok);
    joined.insert(joined.end(), out.begin(), out.end());
    return joined;
}

// One chaining mode as the tests name it. chaining is the mode id for Def::block_cipher_mode_type,
// and width is the CFB segment width in bits (0 for the other modes).
struct NamedMode {
    const char* name;
    std::int32_t chaining;
    std::uint32_t width;
    bool wholeBlockCalls;  // every decryption call must hold whole blocks
};

// The seven labels match the Mode field of the SP 800-38A vector file. Under
// RoundTripsInEveryFormat, CFB128's width of 128 is read as "the full block width", so DES runs it
// at 64.
const NamedMode namedModes[] = {
    {"ECB", Def::chainingEcb, 0, false},   {"CBC", Def::chainingCbc, 0, true},
    {"CFB1", Def::chainingCfb, 1, false},  {"CFB8", Def::chainingCfb, 8, false},
    {"CFB128", Def::chainingCfb, 128, false}, {"OFB", Def::chainingOfb, 0, true},
    {"CTR", Def::chainingCtr, 0, false},
};

TEST(BlockModes, Sp800_38aExamples) {
    // The whole check runs inside testing::forEachPath, so every path it selects sees the same
    // vectors and the same count of records.
    testing::forEachPath([&] {
        int runs = 0;
        // Each record carries Mode, Key, Plaintext and Ciphertext in hex, plus an IV except where
        // the mode takes none.
        for (const testing::VectorRecord& record : testing::readVectorFile("sp800_38a.vec")) {
            const NamedMode* named = nullptr;
            for (const NamedMode& m : namedModes) {
                // A linear search with no break; the labels in namedModes are distinct, so at most
                // one matches. An unknown label leaves named null and stops the test at the
                // assertion below.
                if (record.at("Mode") == m.name) named = &m;
            }
            ASSERT_NE(named, nullptr) << record.at("Mode");
            const NOctetString key = hexOctets(record.at("Key"));
            // A record without an IV gets an empty one. ECB begins accept any IV length (see "ECB,
            // any IV" in BeginChecks).
            const NOctetString iv = record.count("IV") != 0 ? hexOctets(record.at("IV")) : NOctetString{};
            const NOctetString plain = hexOctets(record.at("Plaintext"));
            const NOctetString cipher = hexOctets(record.at("Ciphertext"));
            const Mode mode{Def::cascadeSingle, named->chaining};
            // For example, a 24-octet key gives the label "CBC key 192".
            const std::string label = std::string(named->name) + " key " + std::to_string(8 * key.size());
            ++runs;
            // aesForKey picks the AES algorithm from the key length. withProbe runs the lambda
            // with a probe of that algorithm, which then takes the key.
            withProbe(aesForKey(key), [&](auto& c) {
                ASSERT_EQ(c.setKeyBytes(key), ok);
                // Format 0 is zero fill. The vectors are whole blocks, and zero fill adds nothing
                // to a whole unit (Appended, {0, 8, 8, ""}), so the output is exactly the vector's
                // ciphertext.
                EXPECT_EQ(once(c, true, mode, 0, named->width, iv, plain).out, cipher) << label;
                EXPECT_EQ(once(c, false, mode, 0, named->width, iv, cipher).out, plain) << label;

                // In place: the same object is both input and output of the one-shot encryption.
                NOctetString inPlace = plain;
                ASSERT_EQ(c.beginEncrypt(mode, 0, named->width, iv), ok);
                ASSERT_EQ(c.encrypt(inPlace, inPlace), ok);
                EXPECT_EQ(inPlace, cipher) << label << " in place";

                // Cuts run from 0 through plain.size() inclusive. Cut 0 sends an empty first
                // update; a cut at the end sends all the data at once, with an empty second
                // update.
                for (std::size_t cut = 0; cut <= plain.size(); ++cut) {
                    ASSERT_EQ(c.beginEncrypt(mode, 0, named->width, iv), ok);
                    EXPECT_EQ(inCalls(c, true, plain, {cut}), cipher) << label << " cut at " << cut;
                    // CBC and OFB decryption updates must hold whole blocks, so only cuts at
                    // multiples of 16 are tried for them. A 64-octet vector tries 0, 16, 32, 48
                    // and 64.
                    if (named->wholeBlockCalls && cut % 16 != 0) continue;
                    ASSERT_EQ(c.beginDecrypt(mode, 0, named->width, iv), ok);
                    EXPECT_EQ(inCalls(c, false, cipher, {cut}), plain) << label << " cut at " << cut;
                }
            });
        }
        // The count pins how many records the vector file holds, so a truncated or extended file
        // fails here rather than passing quietly.
        EXPECT_EQ(runs, 21);
    });
}

// Random keys, IVs and data through OpenSSL's modes (two-key triple DES as K1 K2 K1).
TEST(BlockModes, MatchOpenSslOnRandomData) {
    testing::forEachPath([&] {
        // keys is how many single keys are concatenated for the cascade. evp yields the OpenSSL
        // cipher that produces the expected ciphertext.
        struct Case {
            const char* name;
            std::int32_t algorithm;
            std::size_t keys;
            std::int32_t cascade;
            std::int32_t chaining;
            std::uint32_t width;
            const EVP_CIPHER* (*evp)();
        };
        const Case cases[] = {
            {"DES-CBC", 0, 1, Def::cascadeSingle, Def::chainingCbc, 0, EVP_des_cbc},
            {"DES-CFB1", 0, 1, Def::cascadeSingle, Def::chainingCfb, 1, EVP_des_cfb1},
            {"DES-CFB8", 0, 1, Def::cascadeSingle, Def::chainingCfb, 8, EVP_des_cfb8},
            {"DES-CFB64", 0, 1, Def::cascadeSingle, Def::chainingCfb, 64, EVP_des_cfb64},
            {"DES-OFB", 0, 1, Def::cascadeSingle, Def::chainingOfb, 0, EVP_des_ofb},
            {"2TDEA-CBC", 0, 2, Def::cascadeEde, Def::chainingCbc, 0, EVP_des_ede3_cbc},
            {"2TDEA-CFB1", 0, 2, Def::cascadeEde, Def::chainingCfb, 1, EVP_des_ede3_cfb1},
            {"2TDEA-CFB8", 0, 2, Def::cascadeEde, Def::chainingCfb, 8, EVP_des_ede3_cfb8},
            {"2TDEA-CFB64", 0, 2, Def::cascadeEde, Def::chainingCfb, 64, EVP_des_ede3_cfb64},
            {"2TDEA-OFB", 0, 2, Def::cascadeEde, Def::chainingOfb, 0, EVP_des_ede3_ofb},
            {"3TDEA-CBC", 0, 3, Def::cascadeEde, Def::chainingCbc, 0, EVP_des_ede3_cbc},
            {"3TDEA-CFB1", 0, 3, Def::cascadeEde, Def::chainingCfb, 1, EVP_des_ede3_cfb1},
            {"3TDEA-CFB8", 0, 3, Def::cascadeEde, Def::chainingCfb, 8, EVP_des_ede3_cfb8},
            {"3TDEA-CFB64", 0, 3, Def::cascadeEde, Def::chainingCfb, 64, EVP_des_ede3_cfb64},
            {"3TDEA-OFB", 0, 3, Def::cascadeEde, Def::chainingOfb, 0, EVP_des_ede3_ofb},
            {"AES128-CBC", 1, 1, Def::cascadeSingle, Def::chainingCbc, 0, EVP_aes_128_cbc},
            {"AES128-CFB1", 1, 1, Def::cascadeSingle, Def::chainingCfb, 1, EVP_aes_128_cfb1},
            {"AES192-CFB8", 2, 1, Def::cascadeSingle, Def::chainingCfb, 8, EVP_aes_192_cfb8},
            {"AES256-CFB128", 3, 1, Def::cascadeSingle, Def::chainingCfb, 128, EVP_aes_256_cfb128},
            {"AES192-OFB", 2, 1, Def::cascadeSingle, Def::chainingOfb, 0, EVP_aes_192_ofb},
            {"AES128-CTR", 1, 1, Def::cascadeSingle, Def::chainingCtr, 0, EVP_aes_128_ctr},
            {"AES256-CTR", 3, 1, Def::cascadeSingle, Def::chainingCtr, 0, EVP_aes_256_ctr},
        };
        // A fixed seed makes every key, IV and message, and so any failure, reproducible.
        std::mt19937_64 rng(0x0551);
        for (const Case& t : cases) {
            const std::unique_ptr<NBlockCipher> c = createBlockCipher(t.algorithm);
            // keyBitsFor(1) is the size of one key. Multiplying it by t.keys gives the length of
            // the concatenated key handed to setKeyBytes.
            const std::size_t keyOctets = c->keyBitsFor(1) / 8;
            const std::size_t b = c->blockBits() / 8;
            // CFB works in segments of ceil(width / 8) octets, so CFB1 and CFB8 use 1 octet and
            // DES CFB64 uses 8. The other modes use whole blocks of b octets.
            const std::size_t unit = t.chaining == Def::chainingCfb ? (t.width + 7) / 8 : b;
            for (int run = 0; run < 8; ++run) {
                const NOctetString raw = randomOctets(rng, keyOctets * t.keys);
                ASSERT_EQ(c->setKeyBytes(raw), ok);
                NOctetString opensslKey = raw;
                // OpenSSL's ede3 ciphers take three keys. Appending the first 8 octets (one DES
                // key) turns K1 K2 into K1 K2 K1.
                if (t.keys == 2) opensslKey.insert(opensslKey.end(), raw.begin(), raw.begin() + 8);
                const NOctetString start = randomOctets(rng, b);
                // Run 0 encrypts an empty message. The other runs use 1 to 40 units, so DES-CBC
                // gets up to 320 octets.
                const NOctetString plain = randomOctets(rng, unit * (run == 0 ? 0 : rng() % 40 + 1));

                // CTR: every counter block in the IV, as OpenSSL counts them up from the first.
                NOctetString iv = start;
                // The cipher takes every CTR counter block explicitly in the IV, one per data
                // block, while OpenSSL takes only the first. The counters are generated here as
                // OpenSSL advances them.
                if (t.chaining == Def::chainingCtr) {
                    NOctetString counter = start;
                    iv.clear();
                    // The plaintext is whole blocks here because unit is b for CTR, so
                    // plain.size() / b counts its blocks exactly.
                    for (std::size_t i = 0; i < plain.size() / b; ++i) {
                        iv.insert(iv.end(), counter.begin(), counter.end());
                        // Big-endian increment: add one to the last octet, and carry leftward only
                        // while an octet wraps to zero. For example, ...00FF becomes ...0100, and
                        // all FF wraps to all zero.
                        for (std::size_t j = b; j-- > 0 && ++counter[j] == 0;) {
                        }
                    }
                }
                // OpenSSL gets the random start as its IV in every mode. For CTR, start is also
                // the first counter block in iv.
                const NOctetString expected = opensslCrypt(t.evp(), opensslKey, start, plain, true);
                const Mode mode{t.cascade, t.chaining};
                // Encryption must match OpenSSL, and decryption of OpenSSL's output must give the
                // plaintext back; both run with format 0 over whole units.
                EXPECT_EQ(once(*c, true, mode, 0, t.width, iv, plain).out, expected) << t.name << " run " << run;
                EXPECT_EQ(once(*c, false, mode, 0, t.width, iv, expected).out, plain) << t.name << " run " << run;
            }
        }
    });
}

// CFB-s of SP 800-38A, section 6.3, bit by bit over a block function: the reference for the
// widths OpenSSL does not offer. in holds a whole number of segments.
NOctetString referenceCfb(const std::function<NOctetString(const NOctetString&)>& encryptBlock, NOctetString shift,
                          std::uint32_t s, const NOctetString& in, bool encrypt) {
    // Bit i counts from the most significant bit of octet i / 8. For example, i = 9 reads octet 1
    // shifted right by 6.
    const auto bit = [](const NOctetString& x, std::size_t i) { return (x[i / 8] >> (7 - i % 8)) & 1; };
    // setBit only ORs a bit in. This is enough because out and next start at zero and each bit
    // position is set exactly once.
    const auto setBit = [](NOctetString& x, std::size_t i, int v) {
        x[i / 8] = static_cast<std::uint8_t>(x[i / 8] | v << (7 - i % 8));
    };
    // The shift register is as wide as the block: 64 bits for DES, 128 for AES.
    const std::size_t registerBits = 8 * shift.size();
    NOctetString out(in.size(), 0);
    // The segment count is 8 * in.size() / s, so in must be whole segments. For example, 6 octets
    // at s = 16 are 3 segments; at s = 1 there is one segment per bit.
    for (std::size_t segment = 0; segment < 8 * in.size() / s; ++segment) {
        // The key stream for a segment is the block function of the register; only its leading s
        // bits are used.
        const NOctetString stream = encryptBlock(shift);
        for (std::size_t j = 0; j < s; ++j) setBit(out, segment * s + j, bit(in, segment * s + j) ^ bit(stream, j));
        // The feedback is always the ciphertext segment. When encrypting that is the output just
        // computed; when decrypting it is the input.
        const NOctetString& cipher = encrypt ? out : in;
        NOctetString next(shift.size(), 0);
        // The register shifts left by s bits and takes the segment's s ciphertext bits at its low
        // end. With 64 register bits, s = 8 and segment 2, bits 56 to 63 come from ciphertext bits
        // 16 to 23.
        for (std::size_t i = 0; i < registerBits; ++i) {
            setBit(next, i, i + s < registerBits ? bit(shift, i + s) : bit(cipher, segment * s + i + s - registerBits));
        }
        shift = next;
    }
    return out;
}

TEST(BlockModes, CfbOfEveryWidthMatchesTheReference) {
    testing::forEachPath([&] {
        struct Case {
            const char* name;
            std::int32_t algorithm;
            std::size_t keys;
            std::int32_t cascade;
            // ecb yields OpenSSL's ECB cipher for the algorithm. Encrypting one block with it is
            // the block function the reference CFB needs.
            const EVP_CIPHER* (*ecb)();
        };
        const Case cases[] = {
            {"DES", 0, 1, Def::cascadeSingle, EVP_des_ecb},
            {"DES E-E-E, 3 keys", 0, 3, Def::cascadeEee, EVP_des_ecb},
            {"AES-128", 1, 1, Def::cascadeSingle, EVP_aes_128_ecb},
            {"AES-256 E-D-E, 2 keys", 3, 2, Def::cascadeEde, EVP_aes_256_ecb},
        };
        // A fixed seed, so the random widths' messages and IVs repeat on every run.
        std::mt19937_64 rng(0xCFB);
        for (const Case& t : cases) {
            const std::unique_ptr<NBlockCipher> c = createBlockCipher(t.algorithm);
            const std::size_t keyOctets = c->keyBitsFor(1) / 8;
            const std::uint32_t blockBits = c->blockBits();
            const NOctetString raw = randomOctets(rng, keyOctets * t.keys);
            ASSERT_EQ(c->setKeyBytes(raw), ok);
            // key(i) is the i-th single key cut from the concatenated key.
            const auto key = [&](std::size_t i) {
                return NOctetString(raw.begin() + keyOctets * i, raw.begin() + keyOctets * (i + 1));
            };
            // The block function mirrors the cascade. One key encrypts directly. Otherwise it
            // takes three steps: encrypt with K1, then encrypt (E-E-E) or decrypt (E-D-E) with K2,
            // then encrypt with K3, which is key(2) with three keys and key(0) with two.
            const auto blockFunction = [&](const NOctetString& block) {
                if (t.keys == 1) return opensslEcb(t.ecb(), key(0), block, true);
                const NOctetString k3 = t.keys == 3 ? key(2) : key(0);
                const NOctetString first = opensslEcb(t.ecb(), key(0), block, true);
                return opensslEcb(t.ecb(), k3, opensslEcb(t.ecb(), key(1), first, t.cascade == Def::cascadeEee), true);
            };
            // Widths double from 1 to the block width: 1 to 64 for DES (7 widths) and 1 to 128 for
            // AES (8 widths).
            for (std::uint32_t s = 1; s <= blockBits; s *= 2) {
                // Below 8 bits a single octet holds whole segments, so unit is 1. From 8 bits up
                // it is s / 8 octets.
                const std::size_t unit = (s + 7) / 8;
                const NOctetString iv = randomOctets(rng, blockBits / 8);
                // Each width gets 1 to 6 whole units of random plaintext.
                const NOctetString plain = randomOctets(rng, unit * (rng() % 6 + 1));
                const NOctetString expected = referenceCfb(blockFunction, iv, s, plain, true);
                const Mode mode{t.cascade, Def::chainingCfb};
                EXPECT_EQ(once(*c, true, mode, 0, s, iv, plain).out, expected) << t.name << ", width " << s;
                EXPECT_EQ(once(*c, false, mode, 0, s, iv, expected).out, plain) << t.name << ", width " << s;
            }
        }
    });
}

// Wycheproof's CBC with PKCS#5 padding, padding format 5 here.
TEST(BlockModes, WycheproofCbcWithPkcs5Padding) {
    testing::forEachPath([&] {
        // The Wycheproof file groups its tests in testGroups. Each test holds key, iv, msg, ct, a
        // tcId and a result.
        const nlohmann::json file = testing::readWycheproof("aes_cbc_pkcs5_test.json");
        const Mode cbc{Def::cascadeSingle, Def::chainingCbc};
        int valid = 0;
        int invalid = 0;
        for (const auto& group : file["testGroups"]) {
            for (const auto& t : group["tests"]) {
                const NOctetString key = hexOctets(t["key"]);
                const NOctetString iv = hexOctets(t["iv"]);
                const NOctetString msg = hexOctets(t["msg"]);
                const NOctetString ct = hexOctets(t["ct"]);
                const std::string id = "tcId " + std::to_string(t["tcId"].get<int>());
                // A fresh cipher per test, since the AES size follows the key length.
                const std::unique_ptr<NBlockCipher> c = createBlockCipher(aesForKey(key));
                ASSERT_EQ(c->setKeyBytes(key), ok) << id;
                // Decryption runs first, with a sentinel output, and all three branches below
                // judge this one Result.
                const Result decrypted = once(*c, false, cbc, Def::formatRepeatedLength, 0, iv, ct, {0xEE});
                // Valid tests must round-trip: encryption reproduces ct, and decryption gives msg
                // with status ok.
                if (t["result"] == "valid") {
                    ++valid;
                    EXPECT_EQ(once(*c, true, cbc, Def::formatRepeatedLength, 0, iv, msg).out, ct) << id;
                    EXPECT_EQ(decrypted.status, ok) << id;
                    EXPECT_EQ(decrypted.out, msg) << id;
                } else if (ct.empty()) {
                    // Decrypting nothing gives nothing under every format: the final call of a
                    // message cut into calls may come without data.
                    EXPECT_EQ(decrypted.status, ok) << id;
                    EXPECT_TRUE(decrypted.out.empty()) << id;
                } else {
                    // Every invalid test with a non-empty ciphertext must be refused as a bad
                    // encoding. The empty-ciphertext case above is counted in neither total.
                    ++invalid;
                    EXPECT_EQ(decrypted.status, NCipherDef::statusBadEncoding) << id;
                }
            }
        }
        // The totals pin how the file's tests split, so a changed file or a misrouted result shows
        // up here.
        EXPECT_EQ(valid, 72);
        EXPECT_EQ(invalid, 141);
    });
}

TEST(BlockModes, BeginChecks) {
    // Which begin family is called: first is beginEncrypt and beginDecrypt, second the B entries,
    // third the C encryption entry, and mac is beginSign and beginVerify.
    enum Entry { first, second, third, mac };
    struct Case {
        const char* what;
        std::int32_t algorithm;
        std::size_t keyOctets;  // 0: no key
        Entry entry;
        Mode mode;
        std::uint32_t width;
        std::size_t ivOctets;
        Status expected;
    };
    constexpr std::int32_t ecb = Def::chainingEcb, cbc = Def::chainingCbc, cfb = Def::chainingCfb,
                           ofb = Def::chainingOfb, ctr = Def::chainingCtr, cmac = Def::chainingCmac;
    // Cascade kinds. The raw value 3 in the table names a kind outside these three, used to probe
    // what the begin accepts.
    constexpr std::int32_t one = Def::cascadeSingle, ede = Def::cascadeEde, eee = Def::cascadeEee;
    constexpr Status badLength = NCipherDef::statusBadLength, notReady = NCipherDef::statusNotReady,
                     badMode = NCipherDef::statusBadMode;
    // Rows record the outcomes as they stand. With no key, notReady wins over any wrong mode,
    // width or IV. Unknown chaining ids are also notReady. A cascade needing more keys than were
    // set is badMode. Each entry has its own set of accepted CFB widths.
    const Case cases[] = {
        {"no key, everything wrong", aes128, 0, first, {3, 9}, 3, 5, notReady},
        {"no key, MAC", aes128, 0, mac, {one, cmac}, 64, 0, notReady},
        {"chaining 6", aes128, 16, first, {one, 6}, 0, 0, notReady},
        {"chaining -1", aes128, 16, mac, {one, -1}, 0, 0, notReady},
        {"one key, E-D-E", aes128, 16, first, {ede, ecb}, 0, 0, badMode},
        {"one key, E-E-E", des, 8, first, {eee, cbc}, 0, 8, badMode},
        {"one key, kind 3", des, 8, first, {3, ecb}, 0, 0, badMode},
        {"one key, E-D-E MAC", des, 8, mac, {ede, cmac}, 64, 0, badMode},
        {"two keys, single", aes128, 32, first, {one, ecb}, 0, 0, ok},
        {"two keys, kind 3 passes the begin", aes128, 32, first, {3, ecb}, 0, 0, ok},
        {"DES CBC, IV 7", des, 8, first, {one, cbc}, 0, 7, badLength},
        {"DES CBC, IV 8", des, 8, first, {one, cbc}, 0, 8, ok},
        {"OFB, IV 17", aes128, 16, first, {one, ofb}, 0, 17, badLength},
        {"ECB, any IV", des, 8, first, {one, ecb}, 0, 5, ok},
        {"CTR, no counter block", aes128, 16, first, {one, ctr}, 0, 0, ok},
        {"CTR, two counter blocks", aes128, 16, first, {one, ctr}, 0, 32, ok},
        {"CTR, a block and a half", aes128, 16, first, {one, ctr}, 0, 24, badLength},
        {"AES CFB 1", aes128, 16, first, {one, cfb}, 1, 16, ok},
        {"AES CFB 8", aes128, 16, first, {one, cfb}, 8, 16, ok},
        {"AES CFB 64", aes128, 16, first, {one, cfb}, 64, 16, ok},
        {"AES CFB 128", aes128, 16, first, {one, cfb}, 128, 16, ok},
        {"AES CFB 3", aes128, 16, first, {one, cfb}, 3, 16, badLength},
        {"AES CFB 12", aes128, 16, first, {one, cfb}, 12, 16, badLength},
        {"AES CFB 256", aes128, 16, first, {one, cfb}, 256, 16, badLength},
        {"AES CFB 0", aes128, 16, first, {one, cfb}, 0, 16, badLength},
        {"AES CFB, IV 8", aes128, 16, first, {one, cfb}, 8, 8, badLength},
        {"AES CFB 2, second entry", aes128, 16, second, {one, cfb}, 2, 16, ok},
        {"AES CFB 128, second entry", aes128, 16, second, {one, cfb}, 128, 16, ok},
        {"AES CFB 1, second entry", aes128, 16, second, {one, cfb}, 1, 16, badLength},
        {"AES CFB 8, second entry", aes128, 16, second, {one, cfb}, 8, 16, badLength},
        {"AES CFB 64, second entry", aes128, 16, second, {one, cfb}, 64, 16, badLength},
        {"AES CFB 0, second entry", aes128, 16, second, {one, cfb}, 0, 16, badLength},
        {"DES CFB 2, second entry", des, 8, second, {one, cfb}, 2, 8, ok},
        {"DES CFB 4, second entry", des, 8, second, {one, cfb}, 4, 8, ok},
        {"DES CFB 8, second entry", des, 8, second, {one, cfb}, 8, 8, ok},
        {"DES CFB 64, second entry", des, 8, second, {one, cfb}, 64, 8, ok},
        {"DES CFB 16, second entry", des, 8, second, {one, cfb}, 16, 8, badLength},
        {"DES CFB 32, second entry", des, 8, second, {one, cfb}, 32, 8, badLength},
        {"DES CFB 4, third entry", des, 8, third, {one, cfb}, 4, 8, ok},
        {"DES CFB 32, third entry", des, 8, third, {one, cfb}, 32, 8, badLength},
        {"CMAC through the encryption entry", aes128, 16, first, {one, cmac}, 0, 0, ok},
        {"MAC begin with ECB", aes128, 16, mac, {one, ecb}, 0, 0, ok},
        {"CMAC width 0", aes128, 16, mac, {one, cmac}, 0, 0, notReady},
        {"CMAC width 1", aes128, 16, mac, {one, cmac}, 1, 0, ok},
        {"CMAC width 128", aes128, 16, mac, {one, cmac}, 128, 0, ok},
        {"CMAC width 129", aes128, 16, mac, {one, cmac}, 129, 0, notReady},
        {"DES CMAC width 64", des, 8, mac, {one, cmac}, 64, 0, ok},
        {"DES CMAC width 65", des, 8, mac, {one, cmac}, 65, 0, notReady},
        {"CMAC, two keys, kind 3", des, 16, mac, {3, cmac}, 64, 0, notReady},
    };
    // Random key octets from a fixed seed; the begin checks look only at key length and presence.
    std::mt19937_64 rng(0xBE61);
    for (const Case& t : cases) {
        withProbe(t.algorithm, [&](auto& c) {
            // A keyOctets of 0 leaves the probe unkeyed, so the begin sees a cipher without a key.
            if (t.keyOctets != 0) {
                ASSERT_EQ(c.setKeyBytes(randomOctets(rng, t.keyOctets)), ok);
            }
            // Only the IV's length matters to the begins; its contents are one repeated octet.
            const NOctetString iv(t.ivOctets, 0x5C);
            std::vector<Status> statuses;
            switch (t.entry) {
                case first:
                    // Both directions of a family must give the expected status; the third entry
                    // has only an encryption begin.
                    statuses = {c.beginEncrypt(t.mode, 0, t.width, iv), c.beginDecrypt(t.mode, 0, t.width, iv)};
                    break;
                case second:
                    statuses = {c.doBeginEncryptB(t.mode, 0, t.width, iv), c.doBeginDecryptB(t.mode, 0, t.width, iv)};
                    break;
                case third:
                    statuses = {c.doBeginEncryptC(t.mode, 0, t.width, iv)};
                    break;
                case mac:
                    statuses = {c.beginSign(t.mode, 0, t.width, iv), c.beginVerify(t.mode, 0, t.width, iv)};
                    break;
            }
            for (Status s : statuses) EXPECT_EQ(s, t.expected) << t.what;
        });
    }
}

TEST(BlockModes, IsPowerOf) {
    struct Case {
        // Cases pin the edges: 1 counts as a power of 1 but 16 does not, zero is never a power,
        // base 0 gives false, and 64 is no power of 16. 3486784401 is 3 to the 20th, near the top
        // of 32 bits.
        std::uint32_t x, base;
        bool expected;
    };
    const Case cases[] = {
        {8, 2, true},   {27, 3, true},   {5, 5, true},    {1, 1, true},         {64, 16, false},
        {16, 1, false}, {0, 2, false},   {2, 0, false},   {2, 4, false},        {128, 2, true},
        {64, 8, true},  {128, 8, false}, {128, 128, true}, {0xFFFFFFFFu, 3, false}, {3486784401u, 3, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isPowerOf(c.x, c.base), c.expected) << c.x << ", " << c.base;
}

TEST(BlockPadding, Appended) {
    struct Case {
        Def::block_cipher_format_type format;
        std::uint32_t unit;
        std::size_t length;
        const char* appended;
    };
    // unit is in octets. Format 0 fills to the unit and adds nothing when aligned or empty. Format
    // 1 always adds zeros, a whole unit when aligned. Format 2 adds 80 then zeros. Format 3 adds
    // zeros then the count. Format 5 repeats the count. At unit 1, formats 1 to 5 add one octet.
    const Case cases[] = {
        {0, 8, 5, "000000"},  {0, 8, 8, ""},  {0, 8, 0, ""},  {0, 1, 3, ""},
        {1, 8, 5, "000000"},  {1, 8, 8, "0000000000000000"},
        {2, 16, 15, "80"},    {2, 16, 16, "80000000000000000000000000000000"},
        {3, 8, 6, "0002"},    {3, 8, 7, "01"},
        {5, 8, 5, "030303"},  {5, 8, 8, "0808080808080808"}, {5, 8, 0, "0808080808080808"},
        {1, 1, 3, "00"},      {2, 1, 3, "80"}, {3, 1, 3, "01"}, {5, 1, 3, "01"}, {4, 1, 3, "01"}, {4, 8, 7, "01"},
    };
    // An unkeyed probe is enough, since applyPadding needs no key.
    BlockCipherProbe<NAes128> cipher;
    for (const Case& c : cases) {
        NOctetString data(c.length, 0xAA);
        // applyPadding reports true for a known format. The table also covers format 4 only where
        // it adds a single octet, which is then just the length.
        ASSERT_TRUE(cipher.applyPadding(data, c.format, c.unit)) << c.format;
        NOctetString expected(c.length, 0xAA);
        const NOctetString tail = hexOctets(c.appended);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(data, expected) << "format " << c.format << ", unit " << c.unit << ", " << c.length << " octets";
    }
    // Format 4: random octets, then the length.
    NOctetString data(5, 0xAA);
    // 5 octets padded to a unit of 8 gain 3 octets. The random ones cannot be compared, so only
    // the size and the final count octet are checked.
    ASSERT_TRUE(cipher.applyPadding(data, Def::formatRandomAndLength, 8));
    ASSERT_EQ(data.size(), 8u);
    EXPECT_EQ(data.back(), 3);
    // Unknown formats are refused, and the data is left exactly as it was.
    for (Def::block_cipher_format_type unknown : {6u, 255u}) {
        NOctetString untouched(5, 0xAA);
        EXPECT_FALSE(cipher.applyPadding(untouched, unknown, 8));
        EXPECT_EQ(untouched, NOctetString(5, 0xAA));
    }
}

TEST(BlockPadding, Removed) {
    struct Case {
        Def::block_cipher_format_type format;
        const char* data;
        const char* left;  // nullptr: refused, the data unchanged
    };
    // Rows pin each rule. Format 3 needs zeros before its count. Format 4 checks only the count
    // and its range, since the octets before it are random. Format 1 removes exactly one trailing
    // zero. Formats 0 and 6, and 255 on empty data, succeed and change nothing.
    const Case cases[] = {
        {5, "aaaa030303", "aaaa"},
        {5, "aa020303", nullptr},                          // an octet under the length differs
        {5, "aa00", nullptr},                              // length 0
        {5, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa20", nullptr},  // length beyond the data
        {5, "aa0501", "aa05"},                             // length 1 takes one octet, whatever precedes
        {5, "0808080808080808", ""},
        {3, "aa000003", "aa"},
        {3, "aa010003", nullptr},
        {2, "aa800000", "aa"},
        {2, "aa80", "aa"},
        {2, "00000000000000000000000000000000", nullptr},  // no 80 before the zeros
        {2, "aa8100", nullptr},                            // a non-zero octet other than 80
        {1, "aa0000", "aa00"},                             // exactly one octet goes
        {1, "aa01", nullptr},
        {4, "aa17fe03", "aa"},
        {4, "aa00ff03", "aa"},  // random octets may be zero
        {4, "aa05", nullptr},
        {4, "00", nullptr},
        {0, "aa0000", "aa0000"},
        {6, "aa0303", "aa0303"},
        {255, "", ""},
    };
    for (const Case& c : cases) {
        NOctetString data = hexOctets(c.data);
        // removePadding is static: taking off padding needs no key or cipher state.
        const bool removed = BlockCipherProbe<NAes128>::removePadding(data, c.format);
        EXPECT_EQ(removed, c.left != nullptr) << "format " << c.format << ": " << c.data;
        // A refused removal must leave the data exactly as given; an accepted one must leave just
        // the left part.
        EXPECT_EQ(data, hexOctets(c.left != nullptr ? c.left : c.data)) << "format " << c.format << ": " << c.data;
    }
    // For formats 1 to 5, empty data has no padding to read, so it is refused. Formats 0, 6 and
    // 255 accept it.
    for (Def::block_cipher_format_type format = 1; format <= 5; ++format) {
        NOctetString empty;
        EXPECT_FALSE(BlockCipherProbe<NAes128>::removePadding(empty, format)) << format;
    }
}

// Every mode and format: decryption gives back the message (with the zeros formats 0 and 1
// leave), and a message cut into calls gives the one-shot output.
TEST(BlockModes, RoundTripsInEveryFormat) {
    testing::forEachPath([&] {
        std::mt19937_64 rng(0x7219);
        // Two block sizes: 8 octets for DES and 16 for AES-192.
        for (std::int32_t algorithm : {des, aes192}) {
            withProbe(algorithm, [&](auto& c) {
                // Three single keys' worth of octets, so every cascade below has the keys it
                // needs.
                ASSERT_EQ(c.setKeyBytes(randomOctets(rng, 3 * c.keyBitsFor(1) / 8)), ok);
                const std::size_t b = c.blockBits() / 8;
                for (const NamedMode& named : namedModes) {
                    // The CFB128 entry stands for the full block width: 64 bits for DES, 128 for
                    // AES.
                    const std::uint32_t width = named.width == 128 ? 8 * b : named.width;
                    for (std::int32_t cascade : {Def::cascadeSingle, Def::cascadeEde, Def::cascadeEee}) {
                        for (Def::block_cipher_format_type format = 0; format <= 5; ++format) {
                            // For CFB the output comes in segments of ceil(width / 8) octets; the
                            // other modes work in blocks of b.
                            const std::size_t unit = named.chaining == Def::chainingCfb ? (width + 7) / 8 : b;
                            // Lengths run from 0 to 4b - 1, so the empty message and every ragged
                            // tail occur.
                            const NOctetString plain = randomOctets(rng, rng() % (4 * b));
                            // CTR gets six counter blocks. Plaintext under 4b octets plus at most
                            // one block of padding needs no more than four.
                            const NOctetString iv = randomOctets(rng, named.chaining == Def::chainingCtr ? 6 * b : b);
                            const Mode mode{cascade, named.chaining};
                            const std::string label = std::string(named.name) + " cascade " + std::to_string(cascade) +
                                                      " format " + std::to_string(format);
                            const Result sealed = once(c, true, mode, format, width, iv, plain);
                            ASSERT_EQ(sealed.status, ok) << label;
                            // Every format, 0 included, leaves the ciphertext as whole units.
                            ASSERT_EQ(sealed.out.size() % unit, 0u) << label;
                            // Format 0 leaves its zero fill, format 1 takes away only one zero octet.
                            NOctetString expected = plain;
                            // Format 0 decryption leaves the zero fill in place, so the expected
                            // message is the plaintext zero-extended to the ciphertext's length.
                            if (format == Def::formatZeroFill) expected.resize(sealed.out.size(), 0);
                            // Format 1 decryption takes off a single zero. The expected message is
                            // one octet shorter than the ciphertext, zero beyond the plaintext.
                            if (format == Def::formatZeroBytes) expected.resize(sealed.out.size() - 1, 0);
                            EXPECT_EQ(once(c, false, mode, format, width, iv, sealed.out).out, expected) << label;

                            // Format 4 draws fresh random octets for each encryption, so output
                            // produced in calls could not equal sealed.
                            if (format == Def::formatRandomAndLength) continue;  // fresh random octets each time
                            // Two cuts: one random point, and one halfway through what remains.
                            // For 20 octets with a first cut at 6, the cuts are {6, 13}.
                            const std::size_t cut = rng() % (plain.size() + 1);
                            ASSERT_EQ(c.beginEncrypt(mode, format, width, iv), ok);
                            EXPECT_EQ(inCalls(c, true, plain, {cut, cut + (plain.size() - cut) / 2}), sealed.out) << label;
                        }
                    }
                }
            });
        }
    });
}

TEST(BlockModes, EcbAndCbcFrame) {
    std::mt19937_64 rng(0xEC8);
    // The probe is keyed at construction; keyBytes() later returns that key for the OpenSSL
    // comparisons.
    BlockCipherProbe<NAes128> c(randomOctets(rng, 16));
    const Mode ecb{Def::cascadeSingle, Def::chainingEcb};
    const Mode cbc{Def::cascadeSingle, Def::chainingCbc};
    const NOctetString data = randomOctets(rng, 40);
    const NOctetString twenty(data.begin(), data.begin() + 20);
    const NOctetString iv = randomOctets(rng, 16);

    // Zero fill: 20 octets become 32, 16 stay 16, nothing stays nothing.
    NOctetString filled = twenty;
    filled.resize(32, 0);
    // Zero fill is the same as OpenSSL ECB over the data padded with zeros to 32 octets.
    EXPECT_EQ(once(c, true, ecb, 0, 0, {}, twenty).out, opensslEcb(EVP_aes_128_ecb(), c.keyBytes(), filled, true));
    EXPECT_EQ(once(c, true, ecb, 0, 0, {}, NOctetString(data.begin(), data.begin() + 16)).out.size(), 16u);
    // An empty one-shot succeeds and replaces the sentinel output with an empty one.
    const Result empty = once(c, true, ecb, 0, 0, {}, {}, {0xEE});
    EXPECT_EQ(empty.status, ok);
    EXPECT_TRUE(empty.out.empty());

    // One-shot ECB decryption of a partial block: 3, out unchanged.
    const Result partial = once(c, false, ecb, 0, 0, {}, twenty, {0xEE});
    // The refusal leaves the sentinel, so nothing was written for the first, whole block either.
    EXPECT_EQ(partial.status, NCipherDef::statusBadLength);
    EXPECT_EQ(partial.out, NOctetString{0xEE});

    // ECB decryption update with 20 octets keeps 4 pending; the final call with 12 more
    // decrypts one block and removes its padding.
    const NOctetString sealed = once(c, true, ecb, Def::formatRepeatedLength, 0, {}, twenty).out;
    // Format 5 pads 20 octets to 32 by adding 12 octets of value 12.
    ASSERT_EQ(sealed.size(), 32u);
    ASSERT_EQ(c.beginDecrypt(ecb, Def::formatRepeatedLength, 0, {}), ok);
    NOctetString out;
    // The update decrypts the first whole block and keeps the other 4 octets pending; no padding
    // is removed yet.
    ASSERT_EQ(c.doDecryptUpdate(NOctetString(sealed.begin(), sealed.begin() + 20), out), ok);
    EXPECT_EQ(out, NOctetString(twenty.begin(), twenty.begin() + 16));
    // The final call receives 12 more octets. Together with the 4 pending ones that makes one
    // block, whose 12 octets of padding are stripped, leaving 4.
    ASSERT_EQ(c.decrypt(NOctetString(sealed.begin() + 20, sealed.end()), out), ok);
    EXPECT_EQ(out, NOctetString(twenty.begin() + 16, twenty.end()));

    // CBC: one block is the encryption of block XOR IV.
    NOctetString block(data.begin(), data.begin() + 16);
    // One block under format 0 gets no padding, so the output is exactly one block.
    const NOctetString sealedBlock = once(c, true, cbc, 0, 0, iv, block).out;
    for (std::size_t i = 0; i < 16; ++i) block[i] ^= iv[i];
    EXPECT_EQ(sealedBlock, opensslEcb(EVP_aes_128_ecb(), c.keyBytes(), block, true));

    // CBC decryption update with a partial block: 3, out and pending octets unchanged.
    const NOctetString message = once(c, true, cbc, Def::formatRepeatedLength, 0, iv, twenty).out;
    // message is 32 octets: the 20 of twenty plus 12 of padding.
    ASSERT_EQ(c.beginDecrypt(cbc, Def::formatRepeatedLength, 0, iv), ok);
    out = {0xEE};
    // 20 octets are not whole blocks, so the CBC decryption update refuses them. The decrypt that
    // follows, over the full message, succeeds, showing nothing was kept from the refused call.
    EXPECT_EQ(c.doDecryptUpdate(twenty, out), NCipherDef::statusBadLength);
    EXPECT_EQ(out, NOctetString{0xEE});
    ASSERT_EQ(c.decrypt(message, out), ok);
    EXPECT_EQ(out, twenty);

    // CBC with a wrong last padding: 2, out holding every block but the last.
    NOctetString corrupted = message;
    // CBC carries a flip in one ciphertext block into the same bit of the next plaintext block, so
    // the padding's length octet changes while the first plaintext block is lost.
    corrupted[16 - 1] ^= 0x01;  // changes the last octet of the last plaintext block
    const Result refused = once(c, false, cbc, Def::formatRepeatedLength, 0, iv, corrupted);
    EXPECT_EQ(refused.status, NCipherDef::statusBadEncoding);
    // The refused call still returns every block before the last. The last block, which holds the
    // bad padding, is withheld.
    EXPECT_EQ(refused.out, opensslCrypt(EVP_aes_128_cbc(), c.keyBytes(), iv,
                                        NOctetString(corrupted.begin(), corrupted.begin() + 16), false));
}

TEST(BlockModes, UnknownFormatAndEmptyFinalCalls) {
    std::mt19937_64 rng(0xF09);
    BlockCipherProbe<NAes256> c(randomOctets(rng, 32));
    const NOctetString iv = randomOctets(rng, 16);
    // Three counter blocks: two for the 32 octets of data and one for a block that padding may
    // add.
    const NOctetString counters = randomOctets(rng, 48);
    const NOctetString blocks = randomOctets(rng, 32);
    struct Case {
        std::int32_t chaining;
        std::uint32_t width;
        Status encryption;  // under format 9
    };
    // The expected statuses under the unknown format 9 are given per mode: CBC's differs from the
    // others'.
    for (const Case& t : {Case{Def::chainingEcb, 0, 2}, Case{Def::chainingCbc, 0, 5}, Case{Def::chainingCfb, 8, 2},
                          Case{Def::chainingOfb, 0, 2}, Case{Def::chainingCtr, 0, 2}}) {
        const Mode mode{Def::cascadeSingle, t.chaining};
        const NOctetString& v = t.chaining == Def::chainingCtr ? counters : iv;
        // Format 9 is unknown. Encryption is refused and the sentinel output stays as it was.
        const Result refused = once(c, true, mode, 9, t.width, v, blocks, {0xEE});
        EXPECT_EQ(refused.status, t.encryption) << t.chaining;
        EXPECT_EQ(refused.out, NOctetString{0xEE}) << t.chaining;
        // Decryption under an unknown format removes nothing.
        const NOctetString sealed = once(c, true, mode, 0, t.width, v, blocks).out;
        // Format 0 adds nothing to 32 octets, so decrypting under format 9, which removes nothing,
        // gives the blocks back.
        EXPECT_EQ(once(c, false, mode, 9, t.width, v, sealed).out, blocks) << t.chaining;
        // Decrypting nothing gives nothing, whatever the format, in the block modes; CFB looks
        // for padding in the whole output of its final call and finds none.
        for (Def::block_cipher_format_type format = 0; format <= 6; ++format) {
            // Only CFB with formats 1 to 5 refuses, consistent with removePadding refusing empty
            // data for those formats. Formats 0 and 6 remove nothing.
            const bool refused = t.chaining == Def::chainingCfb && format >= 1 && format <= 5;
            const Result nothing = once(c, false, mode, format, t.width, v, {}, {0xEE});
            EXPECT_EQ(nothing.status, refused ? NCipherDef::statusBadEncoding : ok) << t.chaining << "/" << format;
            EXPECT_EQ(nothing.out, refused ? NOctetString{0xEE} : NOctetString{}) << t.chaining << "/" << format;
        }
    }
}

TEST(BlockModes, OfbAndCtrFrame) {
    std::mt19937_64 rng(0x0FB);
    BlockCipherProbe<NAes128> c(randomOctets(rng, 16));
    const NOctetString key = c.keyBytes();
    const Mode ofb{Def::cascadeSingle, Def::chainingOfb};
    const Mode ctr{Def::cascadeSingle, Def::chainingCtr};
    const NOctetString iv = randomOctets(rng, 16);
    const NOctetString data = randomOctets(rng, 33);
    const NOctetString twenty(data.begin(), data.begin() + 20);

    // OFB over a zero block exposes the first key-stream block, which is the AES encryption of the
    // IV.
    EXPECT_EQ(once(c, true, ofb, 0, 0, iv, NOctetString(16, 0)).out, opensslEcb(EVP_aes_128_ecb(), key, iv, true));
    // Format 0 pads 20 octets to two blocks.
    const NOctetString sealed = once(c, true, ofb, 0, 0, iv, twenty).out;
    ASSERT_EQ(sealed.size(), 32u);
    NOctetString filled = twenty;
    filled.resize(32, 0);
    EXPECT_EQ(once(c, false, ofb, 0, 0, iv, sealed).out, filled);
    ASSERT_EQ(c.beginDecrypt(ofb, 0, 0, iv), ok);
    NOctetString out{0xEE};
    // OFB decryption updates need whole blocks; 20 octets are refused and out keeps the sentinel.
    EXPECT_EQ(c.doDecryptUpdate(twenty, out), NCipherDef::statusBadLength);
    EXPECT_EQ(out, NOctetString{0xEE});

    // CTR: block i with counter block i; no more data than counter blocks.
    const NOctetString counters = randomOctets(rng, 32);
    // The CTR key stream is the ECB encryption of the counter blocks, one block per counter.
    const NOctetString stream = opensslEcb(EVP_aes_128_ecb(), key, counters, true);
    NOctetString expected = filled;
    // Expected CTR output: the zero-filled plaintext XOR the key stream, octet by octet.
    for (std::size_t i = 0; i < 32; ++i) expected[i] ^= stream[i];
    EXPECT_EQ(once(c, true, ctr, 0, 0, counters, twenty).out, expected);
    // 33 octets need a third block, but only two counter blocks were given.
    EXPECT_EQ(once(c, true, ctr, 0, 0, counters, data, {0xEE}).status, NCipherDef::statusBadLength);

    // In either direction an update with 20 octets uses one counter block, keeps 4 octets and
    // leaves the other counter block, which the final call with 12 more octets uses.
    for (bool encrypt : {true, false}) {
        // Decryption starts from the CTR output, encryption from the zero-filled plaintext; both
        // must yield the other.
        const NOctetString& input = encrypt ? filled : expected;
        ASSERT_EQ(encrypt ? c.beginEncrypt(ctr, 0, 0, counters) : c.beginDecrypt(ctr, 0, 0, counters), ok);
        ASSERT_EQ(encrypt ? c.doEncryptUpdate(NOctetString(input.begin(), input.begin() + 20), out)
                          : c.doDecryptUpdate(NOctetString(input.begin(), input.begin() + 20), out),
                  ok);
        EXPECT_EQ(out.size(), 16u);
        // iv() returns the counter blocks not yet used. After one block only the second counter
        // remains.
        EXPECT_EQ(c.iv(), NOctetString(counters.begin() + 16, counters.end()));
        const NOctetString rest(input.begin() + 20, input.end());
        ASSERT_EQ(encrypt ? c.encrypt(rest, out) : c.decrypt(rest, out), ok);
        // The final call completes the second block, giving octets 16 to 32 of the other side.
        EXPECT_EQ(out, NOctetString((encrypt ? expected : filled).begin() + 16, (encrypt ? expected : filled).end()));
    }

    // No counter block: only nothing can be encrypted, and not under a format that adds a block.
    EXPECT_EQ(once(c, true, ctr, 0, 0, {}, {}).status, ok);
    EXPECT_EQ(once(c, true, ctr, 0, 0, {}, {1}).status, NCipherDef::statusBadLength);
    // Format 5 adds a whole block even to an empty message, and that block has no counter.
    EXPECT_EQ(once(c, true, ctr, Def::formatRepeatedLength, 0, {}, {}).status, NCipherDef::statusBadLength);

    // Data filling the counters exactly, under a format that adds a block: 3, out holding the
    // data blocks.
    const Result overflow = once(c, true, ctr, Def::formatRepeatedLength, 0, counters, filled);
    EXPECT_EQ(overflow.status, NCipherDef::statusBadLength);
    EXPECT_EQ(overflow.out, expected);

    // The same counter block twice gives the same key stream twice.
    NOctetString repeated(counters.begin(), counters.begin() + 16);
    repeated.insert(repeated.end(), counters.begin(), counters.begin() + 16);
    // Repeated counters give a repeated key stream; over zero plaintext the output shows it
    // directly.
    const NOctetString twice = once(c, true, ctr, 0, 0, repeated, NOctetString(32, 0)).out;
    EXPECT_EQ(NOctetString(twice.begin(), twice.begin() + 16), NOctetString(twice.begin() + 16, twice.end()));
}

TEST(BlockModes, CfbFrame) {
    std::mt19937_64 rng(0xCF8F);
    BlockCipherProbe<NAes128> c(randomOctets(rng, 16));
    const Mode cfb{Def::cascadeSingle, Def::chainingCfb};
    const NOctetString iv = randomOctets(rng, 16);
    NOctetString out;

    // Widths up to 8 bits consume every octet of an update.
    for (std::uint32_t s : {1u, 2u, 4u, 8u}) {
        // At widths up to 8 bits each octet holds whole segments, so an update leaves nothing
        // pending and the format 0 final call has nothing to add.
        ASSERT_EQ(c.beginEncrypt(cfb, 0, s, iv), ok);
        ASSERT_EQ(c.doEncryptUpdate(randomOctets(rng, 3), out), ok);
        EXPECT_EQ(out.size(), 3u) << s;
        ASSERT_EQ(c.doEncryptFinal(out), ok);
        EXPECT_TRUE(out.empty()) << s;
    }
    // Width 16: an update with 5 octets gives 4 and keeps one, which the final call pads.
    const NOctetString five = randomOctets(rng, 5);
    // At width 16 a segment is 2 octets, so 5 octets make two segments with one octet left
    // pending.
    ASSERT_EQ(c.beginEncrypt(cfb, 0, 16, iv), ok);
    ASSERT_EQ(c.doEncryptUpdate(five, out), ok);
    EXPECT_EQ(out.size(), 4u);
    NOctetString joined = out;
    ASSERT_EQ(c.doEncryptFinal(out), ok);
    // The final call zero-fills the pending octet to a full 2-octet segment.
    EXPECT_EQ(out.size(), 2u);
    joined.insert(joined.end(), out.begin(), out.end());
    NOctetString filled = five;
    filled.push_back(0);
    // Decrypting the joined 6 octets under format 0 gives the five plus the zero fill.
    EXPECT_EQ(once(c, false, cfb, 0, 16, iv, joined).out, filled);
    // 5 octets are not whole 2-octet segments, so the one-shot decryption refuses them and leaves
    // the sentinel.
    const Result partial = once(c, false, cfb, 0, 16, iv, five, {0xEE});
    EXPECT_EQ(partial.status, NCipherDef::statusBadLength);
    EXPECT_EQ(partial.out, NOctetString{0xEE});

    // At the block width the register after each segment is the ciphertext block.
    ASSERT_EQ(c.beginEncrypt(cfb, 0, 128, iv), ok);
    ASSERT_EQ(c.doEncryptUpdate(randomOctets(rng, 32), out), ok);
    // At width 128 the register is replaced by each ciphertext block, so after two segments it
    // equals the second one.
    EXPECT_EQ(c.iv(), NOctetString(out.begin() + 16, out.end()));

    // Formats 1 to 5 add exactly one octet at widths up to 8 bits.
    const char* const added[] = {"00", "80", "01", "01", "01"};
    // At width 4 the unit is one octet, so each format pads 5 octets to 6. Decrypting under format
    // 0 keeps the added octet so it can be compared.
    for (Def::block_cipher_format_type format = 1; format <= 5; ++format) {
        const NOctetString sealed = once(c, true, cfb, format, 4, iv, five).out;
        ASSERT_EQ(sealed.size(), 6u) << format;
        EXPECT_EQ(once(c, false, cfb, 0, 4, iv, sealed).out.back(), hexOctets(added[format - 1])[0]) << format;
    }

    // An empty one-shot encryption leaves the register as it was.
    const Result nothing = once(c, true, cfb, 0, 8, iv, {}, {0xEE});
    // An empty one-shot encryption succeeds, writes an empty output, and leaves the register where
    // the begin put it.
    EXPECT_EQ(nothing.status, ok);
    EXPECT_TRUE(nothing.out.empty());
    EXPECT_EQ(c.iv(), iv);
}

// AES in the modes OpenSSL runs as we do, by key size.
using EvpCipher = const EVP_CIPHER* (*)();
// evp lists OpenSSL ciphers in the same order as aesModes, so index m selects the matching one.
struct AesSize {
    std::int32_t algorithm;
    std::size_t keyOctets;
    EvpCipher evp[6];  // ECB, CBC, CFB8, CFB128, OFB, CTR
};
const AesSize aesSizes[] = {
    {aes128, 16, {EVP_aes_128_ecb, EVP_aes_128_cbc, EVP_aes_128_cfb8, EVP_aes_128_cfb128, EVP_aes_128_ofb, EVP_aes_128_ctr}},
    {aes192, 24, {EVP_aes_192_ecb, EVP_aes_192_cbc, EVP_aes_192_cfb8, EVP_aes_192_cfb128, EVP_aes_192_ofb, EVP_aes_192_ctr}},
    {aes256, 32, {EVP_aes_256_ecb, EVP_aes_256_cbc, EVP_aes_256_cfb8, EVP_aes_256_cfb128, EVP_aes_256_ofb, EVP_aes_256_ctr}},
};
// The modes compared here on whole blocks, with CFB8 also on ragged lengths.
const NamedMode aesModes[] = {
    {"ECB", Def::chainingEcb, 0, false},      {"CBC", Def::chainingCbc, 0, true}, {"CFB8", Def::chainingCfb, 8, false},
    {"CFB128", Def::chainingCfb, 128, false}, {"OFB", Def::chainingOfb, 0, true}, {"CTR", Def::chainingCtr, 0, false},
};

// The counter blocks of n blocks counted up from start, as OpenSSL counts them.
NOctetString countersFrom(NOctetString counter, std::size_t n) {
    // One counter block per data block, each advanced by the same big-endian increment as in
    // MatchOpenSslOnRandomData.
    NOctetString blocks;
    for (std::size_t i = 0; i < n; ++i) {
        blocks.insert(blocks.end(), counter.begin(), counter.end());
        for (std::size_t j = counter.size(); j-- > 0 && ++counter[j] == 0;) {
        }
    }
    return blocks;
}

// Every length from one block to two rounds of the eight-block loop with each ragged tail,
// and a long message, on both paths: one-shot, in place, and in update calls cut inside a
// block.
TEST(BlockModes, AesMatchesOpenSslFromOneBlockToMany) {
    // Lengths of 1 to 17 blocks, then a long run of 1000 blocks.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 17; ++n) lengths.push_back(n);
    lengths.push_back(1000);
    std::mt19937_64 rng(0xAE5);
    for (const AesSize& size : aesSizes) {
        for (std::size_t m = 0; m < std::size(aesModes); ++m) {
            const NamedMode& named = aesModes[m];
            const Mode mode{Def::cascadeSingle, named.chaining};
            for (std::size_t n : lengths) {
                const NOctetString key = randomOctets(rng, size.keyOctets);
                const NOctetString start = randomOctets(rng, 16);
                // CFB8 takes any number of octets; the others whole blocks, as OpenSSL does here.
                const NOctetString plain = randomOctets(rng, 16 * n + (named.width == 8 ? 3 : 0));
                // CTR needs one counter per block, generated from start, while OpenSSL takes start
                // alone.
                const NOctetString iv = named.chaining == Def::chainingCtr ? countersFrom(start, n) : start;
                const NOctetString expected = opensslCrypt(size.evp[m](), key, start, plain, true);
                const std::string label = std::string(named.name) + " key " + std::to_string(8 * key.size()) + ", " +
                                          std::to_string(plain.size()) + " octets";
                withProbe(size.algorithm, [&](auto& c) {
                    ASSERT_EQ(c.setKeyBytes(key), ok);
                    // forEachPath runs inside the keyed probe, so every path reuses the key
                    // schedule set above.
                    testing::forEachPath([&] {
                        EXPECT_EQ(once(c, true, mode, 0, named.width, iv, plain).out, expected) << label;
                        EXPECT_EQ(once(c, false, mode, 0, named.width, iv, expected).out, plain) << label;
                        // In-place decryption: the ciphertext buffer is overwritten with the
                        // plaintext.
                        NOctetString inPlace = expected;
                        ASSERT_EQ(c.beginDecrypt(mode, 0, named.width, iv), ok);
                        ASSERT_EQ(c.decrypt(inPlace, inPlace), ok);
                        EXPECT_EQ(inPlace, plain) << label << " in place";

                        // The second cut lands 5 octets into a block. For n = 1 the cuts are {3,
                        // 5}; for n = 17 they are {3, 133}.
                        const std::size_t cut = 16 * (n / 2) + 5;
                        ASSERT_EQ(c.beginEncrypt(mode, 0, named.width, iv), ok);
                        EXPECT_EQ(inCalls(c, true, plain, {3, cut}), expected) << label << " in calls";
                        // CBC and OFB decryption take one cut on a block boundary. For n = 1 that
                        // cut is 0, an empty first update.
                        const std::size_t wholeCut = 16 * (n / 2);
                        ASSERT_EQ(c.beginDecrypt(mode, 0, named.width, iv), ok);
                        EXPECT_EQ(inCalls(c, false, expected, named.wholeBlockCalls ? std::vector<std::size_t>{wholeCut}
                                                                                    : std::vector<std::size_t>{3, cut}),
                                  plain)
                            << label << " in calls";
                    });
                });
            }
        }
    }
}

// The processor's instructions and the portable code give the same octets in every mode,
// cascade and key size, with padding, and each path decrypts what the other encrypted. The key
// is set on the portable path, so the other path runs on a key schedule it did not make.
TEST(BlockModes, BothAesPathsAgreeInEveryModeAndCascade) {
    struct Cascade {
        std::int32_t cascade;
        std::size_t keys;
    };
    // Two- and three-key variants of both triple cascades, plus the single cipher.
    const Cascade cascades[] = {{Def::cascadeSingle, 1}, {Def::cascadeEde, 2}, {Def::cascadeEde, 3},
                                {Def::cascadeEee, 2},    {Def::cascadeEee, 3}};
    const NamedMode modes[] = {
        {"ECB", Def::chainingEcb, 0, false},    {"CBC", Def::chainingCbc, 0, true},
        {"CFB1", Def::chainingCfb, 1, false},   {"CFB8", Def::chainingCfb, 8, false},
        {"CFB64", Def::chainingCfb, 64, false}, {"CFB128", Def::chainingCfb, 128, false},
        {"OFB", Def::chainingOfb, 0, true},     {"CTR", Def::chainingCtr, 0, false},
    };
    // The detected processor features stay in force for the whole test. The inner
    // ScopedFeatures(0) scopes switch to the portable code only within their blocks.
    const processor::ScopedFeatures hardware(processor::detectedFeatures());
    std::mt19937_64 rng(0xB07);
    for (const AesSize& size : aesSizes) {
        for (const Cascade& cascade : cascades) {
            for (const NamedMode& named : modes) {
                // The bit-serial widths encrypt a block per bit: short messages only.
                for (std::size_t length : {std::size_t{0}, std::size_t{16}, std::size_t{16 * 9 + 5}, std::size_t{16 * 300 + 7}}) {
                    // Bit-serial widths skip the 4807-octet message; 149 octets, at or under 200,
                    // still runs.
                    if (named.width < 8 && length > 200) continue;
                    const NOctetString plain = randomOctets(rng, length);
                    // CTR gets length / 16 + 1 counter blocks, covering every data block plus the
                    // one padding adds. 149 octets get 10.
                    const NOctetString iv = randomOctets(rng, named.chaining == Def::chainingCtr ? 16 * (length / 16 + 1) : 16);
                    const Mode mode{cascade.cascade, named.chaining};
                    const auto format = Def::formatRepeatedLength;
                    const std::string label = std::string(named.name) + " key " + std::to_string(8 * size.keyOctets) +
                                              ", cascade " + std::to_string(cascade.cascade) + " with " +
                                              std::to_string(cascade.keys) + " keys, " + std::to_string(length) + " octets";
                    withProbe(size.algorithm, [&](auto& c) {
                        {
                            // The key schedule is built on the portable path; the processor path
                            // then runs on it.
                            const processor::ScopedFeatures portable(0);
                            ASSERT_EQ(c.setKeyBytes(randomOctets(rng, size.keyOctets * cascade.keys)), ok);
                        }
                        const Result fast = once(c, true, mode, format, named.width, iv, plain);
                        ASSERT_EQ(fast.status, ok) << label;
                        NOctetString slow;
                        {
                            const processor::ScopedFeatures portable(0);
                            const Result r = once(c, true, mode, format, named.width, iv, plain);
                            ASSERT_EQ(r.status, ok) << label;
                            slow = r.out;
                            // Within the portable scope, the portable path decrypts the processor
                            // path's output.
                            EXPECT_EQ(once(c, false, mode, format, named.width, iv, fast.out).out, plain) << label;
                        }
                        EXPECT_EQ(fast.out, slow) << label;
                        // Outside that scope the processor path decrypts the portable output, so
                        // each path reads what the other wrote.
                        EXPECT_EQ(once(c, false, mode, format, named.width, iv, slow).out, plain) << label;
                        // Bit-serial widths stop after the one-shot checks.
                        if (named.width < 8) return;
                        // Update calls cut at odd places, each direction.
                        const std::size_t cut = length / 2 + 3;
                        // The empty message gives cut 3, beyond its length, and skips the calls.
                        // For 16 octets the cut is 11.
                        if (cut > length) return;
                        ASSERT_EQ(c.beginEncrypt(mode, format, named.width, iv), ok);
                        // Encryption in calls under format 5 must match the one-shot output,
                        // padding included, since the final call adds it.
                        EXPECT_EQ(inCalls(c, true, plain, {1, cut}), slow) << label << " in calls";
                        // CBC and OFB refuse a one-octet decryption update, so they skip the split
                        // decryption.
                        if (named.wholeBlockCalls) return;
                        // Only a final call with data removes padding: these calls keep it.
                        const NOctetString padded = once(c, false, mode, 0, named.width, iv, slow).out;
                        // The reference for the calls is the one-shot decryption under format 0,
                        // padding still in place.
                        ASSERT_EQ(c.beginDecrypt(mode, 0, named.width, iv), ok);
                        EXPECT_EQ(inCalls(c, false, slow, {1, cut}), padded) << label << " in calls";
                    });
                }
            }
        }
    }
}

// K1 keyed and K2 not: the triple cascade fails at its first block in every mode, on both
// paths, and leaves what a failure there always left: an empty output from the block modes,
// the output untouched by CFB, the chaining value as it was. A message without blocks succeeds.
TEST(BlockModes, CascadeThatCannotRunFailsAtTheFirstBlock) {
    // A 32-octet key sets two keys, enough for the E-D-E cascade to pass its begin.
    BlockCipherProbe<NAes128> partly(NOctetString(32, 3));
    // Three fresh algorithm objects, only the first keyed. install puts them into the probe, so
    // the cascade's second step has no key.
    std::vector<std::unique_ptr<NBlockCipherAlg>> fresh = NAes128::makeAlgorithms(3);
    ASSERT_EQ(fresh[0]->setKey(NOctetString(16, 3)), ok);
    ASSERT_TRUE(partly.install(std::move(fresh)));
    // CTR uses both 16-octet halves as counter blocks; the other modes take the first 16 octets.
    const NOctetString iv(32, 0x5A);
    const NOctetString data(32, 0x11);
    testing::forEachPath([&] {
        for (const NamedMode& named : aesModes) {
            const Mode mode{Def::cascadeEde, named.chaining};
            const NOctetString start = named.chaining == Def::chainingCtr ? iv : NOctetString(iv.begin(), iv.begin() + 16);
            // On failure CFB leaves the sentinel, while the other modes return an empty output.
            const NOctetString untouched = named.chaining == Def::chainingCfb ? NOctetString{0xEE} : NOctetString{};
            for (bool encrypt : {true, false}) {
                const Result r = once(partly, encrypt, mode, 0, named.width, start, data, {0xEE});
                EXPECT_EQ(r.status, NCipherDef::statusNotReady) << named.name << (encrypt ? " encryption" : " decryption");
                EXPECT_EQ(r.out, untouched) << named.name;
                // The chaining value, whether register or counters, is as the begin set it.
                EXPECT_EQ(partly.iv(), start) << named.name;
                // An empty message runs no block, so the missing key is never reached.
                EXPECT_EQ(once(partly, encrypt, mode, 0, named.width, start, {}, {0xEE}).status, ok) << named.name;
            }
            // A padding format that adds a block gives the message one.
            EXPECT_EQ(once(partly, true, mode, Def::formatRepeatedLength, named.width, start, {}).status,
                      NCipherDef::statusNotReady)
                << named.name;
        }
        // A CMAC begin on the same half-keyed cascade is refused outright.
        EXPECT_EQ(partly.beginSign(Mode{Def::cascadeEde, Def::chainingCmac}, 0, 128, {}), NCipherDef::statusNotReady);
    });
}

TEST(BlockCipherProtocol, RefusalsAndTheOperationUnderWay) {
    std::mt19937_64 rng(0x9207);
    const Mode ecb{Def::cascadeSingle, Def::chainingEcb};
    const Mode cbc{Def::cascadeSingle, Def::chainingCbc};
    // A DES probe without a key, used to walk through the order of calls.
    BlockCipherProbe<NDes> c;
    NOctetString out{0xEE};

    // Not keyed: every family refused at begin.
    EXPECT_EQ(c.beginEncrypt(ecb, 0, 0, {}), NCipherDef::statusNotReady);
    // Without a key every begin family refuses, as does a step with no begin.
    EXPECT_EQ(c.beginDecrypt(ecb, 0, 0, {}), NCipherDef::statusNotReady);
    EXPECT_EQ(c.beginSign(Mode{0, Def::chainingCmac}, 0, 64, {}), NCipherDef::statusNotReady);
    EXPECT_EQ(c.encrypt({1}, out), NCipherDef::statusNotReady);

    ASSERT_EQ(c.setKeyBytes(randomOctets(rng, 8)), ok);
    const NOctetString block = randomOctets(rng, 8);
    // Not begun, the other family begun, after the end.
    EXPECT_EQ(c.encrypt(block, out), NCipherDef::statusNotReady);
    // Keyed but not begun, the step is refused; after an encryption begin, a decryption step is
    // refused and the sentinel kept.
    ASSERT_EQ(c.beginEncrypt(ecb, 0, 0, {}), ok);
    EXPECT_EQ(c.decrypt(block, out), NCipherDef::statusNotReady);
    EXPECT_EQ(out, NOctetString{0xEE});
    ASSERT_EQ(c.encrypt(block, out), ok);
    // A one-shot encrypt ends the operation, so a second step needs a new begin.
    EXPECT_EQ(c.encrypt(block, out), NCipherDef::statusNotReady);

    // A refused begin leaves the operation begun before, with its mode, IV and pending octets.
    const NOctetString iv = randomOctets(rng, 8);
    // Five octets stay pending under CBC before the refused begin.
    ASSERT_EQ(c.beginEncrypt(cbc, 0, 0, iv), ok);
    ASSERT_EQ(c.doEncryptUpdate(NOctetString(block.begin(), block.begin() + 5), out), ok);
    EXPECT_EQ(c.beginDecrypt(cbc, 0, 0, NOctetString(7, 0)), NCipherDef::statusBadLength);
    EXPECT_EQ(c.mode(), cbc);
    EXPECT_EQ(c.iv(), iv);
    // Finishing the message with the last 3 octets must equal a one-shot encryption of the 8-octet
    // block.
    ASSERT_EQ(c.encrypt(NOctetString(block.begin() + 5, block.end()), out), ok);
    EXPECT_EQ(out, once(c, true, cbc, 0, 0, iv, block).out);
    // A successful begin empties the pending octets.
    ASSERT_EQ(c.beginEncrypt(cbc, 0, 0, iv), ok);
    // The second begin drops the 5 pending octets, so encrypting 8 octets afterward yields exactly
    // one block.
    ASSERT_EQ(c.doEncryptUpdate(NOctetString(block.begin(), block.begin() + 5), out), ok);
    ASSERT_EQ(c.beginEncrypt(cbc, 0, 0, iv), ok);
    ASSERT_EQ(c.encrypt(block, out), ok);
    EXPECT_EQ(out.size(), 8u);

    // A failed step leaves the operation begun.
    ASSERT_EQ(c.beginDecrypt(ecb, 0, 0, {}), ok);
    // Under ECB a one-shot decryption of 5 octets is refused, but the operation stays open, so the
    // next call with a whole block succeeds.
    EXPECT_EQ(c.decrypt(NOctetString(5, 0), out), NCipherDef::statusBadLength);
    EXPECT_EQ(c.decrypt(block, out), ok);

    // A mode the step cannot run: CMAC through the encryption entry, a cascade kind the begin
    // does not look at.
    out = {0xEE};
    ASSERT_EQ(c.beginEncrypt(Mode{Def::cascadeSingle, Def::chainingCmac}, 0, 0, {}), ok);
    EXPECT_EQ(c.encrypt(block, out), NCipherDef::statusBadMode);
    EXPECT_EQ(out, NOctetString{0xEE});
    // Two DES keys, which kind 3 needs to pass the begin (see "two keys, kind 3" in BeginChecks).
    ASSERT_EQ(c.setKeyBytes(randomOctets(rng, 16)), ok);
    ASSERT_EQ(c.beginEncrypt(Mode{3, Def::chainingEcb}, 0, 0, {}), ok);
    EXPECT_EQ(c.encrypt(block, out), NCipherDef::statusBadMode);

    // The reserved operations; the one-shot steps of the second and third entries run the
    // stored mode as the first entry's do.
    EXPECT_EQ(c.doReservedA(), NCipherDef::statusNotReady);
    EXPECT_EQ(c.doReservedB(), NCipherDef::statusNotReady);
    const NOctetString keys = c.keyBytes();
    // Single cascade ECB uses only the first DES key, K1.
    const NOctetString k1(keys.begin(), keys.begin() + 8);
    ASSERT_EQ(c.beginEncrypt(ecb, 0, 0, {}), ok);
    // The one-shot steps of the B and C entries each encrypt the block under the stored ECB mode,
    // matching OpenSSL with K1.
    for (Status (BlockCipherProbe<NDes>::*step)(const NOctetString&, NOctetString&) :
         {&BlockCipherProbe<NDes>::doEncryptB, &BlockCipherProbe<NDes>::doEncryptC}) {
        ASSERT_EQ((c.*step)(block, out), ok);
        EXPECT_EQ(out, opensslEcb(EVP_des_ecb(), k1, block, true));
    }
    // Decryption through the B entry, in place on out, turns the encrypted block back into the
    // original.
    ASSERT_EQ(c.doDecryptB(out, out), ok);
    EXPECT_EQ(out, block);
}

// A copy or clone made between the calls of a message finishes it as the source would; its
// generator is its own, freshly seeded.
TEST(BlockCipherProtocol, CopiesAndClonesCarryTheOperation) {
    std::mt19937_64 rng(0xC0B1);
    // Forty-eight octets are three AES-192 keys, as the E-E-E cascade needs.
    BlockCipherProbe<NAes192> source(randomOctets(rng, 48));
    const Mode mode{Def::cascadeEee, Def::chainingCbc};
    const NOctetString iv = randomOctets(rng, 16);
    const NOctetString message = randomOctets(rng, 45);
    // Format 5 turns 45 octets into 48, the reference for the split encryptions.
    const NOctetString whole = once(source, true, mode, Def::formatRepeatedLength, 0, iv, message).out;

    ASSERT_EQ(source.beginEncrypt(mode, Def::formatRepeatedLength, 0, iv), ok);
    NOctetString head;
    // The update returns one block and keeps 5 octets pending; the copy and clone must carry those
    // octets.
    ASSERT_EQ(source.doEncryptUpdate(NOctetString(message.begin(), message.begin() + 21), head), ok);
    BlockCipherProbe<NAes192> copy(source);
    const std::unique_ptr<NBlockCipherInterface> clone = source.clone();
    const NOctetString rest(message.begin() + 21, message.end());
    // The copy and the clone each finish the message from the same state, and each joined result
    // must equal whole.
    for (NBlockCipherInterface* c : {static_cast<NBlockCipherInterface*>(&copy), clone.get()}) {
        NOctetString tail;
        ASSERT_EQ(c->encrypt(rest, tail), ok);
        NOctetString joined = head;
        joined.insert(joined.end(), tail.begin(), tail.end());
        EXPECT_EQ(joined, whole);
    }

    // Format 4 with a one-octet message: the padding's 14 random octets come from each
    // object's own generator.
    const Mode ecb{Def::cascadeSingle, Def::chainingEcb};
    // With one octet of data the format 4 padding adds 15 octets: 14 random ones and the length.
    ASSERT_EQ(source.beginEncrypt(ecb, Def::formatRandomAndLength, 0, {}), ok);
    const std::unique_ptr<NBlockCipherInterface> twin = source.clone();
    NOctetString mine;
    NOctetString theirs;
    ASSERT_EQ(source.encrypt({0x42}, mine), ok);
    ASSERT_EQ(twin->encrypt({0x42}, theirs), ok);
    // Each object draws its 14 random octets from its own generator, so the two ciphertexts
    // differ.
    EXPECT_NE(mine, theirs);
    // The source decrypts its twin's ciphertext: they share the key, and format 4 removal reads
    // only the length.
    EXPECT_EQ(once(source, false, ecb, Def::formatRandomAndLength, 0, {}, theirs).out, NOctetString{0x42});
}

}  // namespace
}  // namespace quorvel
