// The PKCS#1 encodings of NRsa on their own: EME-PKCS1-v1_5, EME-OAEP with MGF1,
// EMSA-PKCS1-v1_5 with the DigestInfo of every hash, and EMSA-PSS; their length limits,
// malformed blocks, in-place use, and blocks of random octets.

#include <gtest/gtest.h>

#include <limits>

#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

using Rsa = NRsa<16384>;
// Short aliases for the status codes the encoders, decoders and verifiers return, compared against
// throughout.
constexpr auto ok = NCipherDef::statusOk;
constexpr auto mismatch = NCipherDef::statusMismatch;
constexpr auto badEncoding = NCipherDef::statusBadEncoding;
constexpr auto badLength = NCipherDef::statusBadLength;

// Hashes data with the library digest of the given algorithm. A failing begin or digest is
// recorded as a test failure, and out is still returned, so the caller's own comparison then fails
// too.
NOctetString digestOf(digest_algorithm_type hash, const NOctetString& data) {
    const auto digest = createDigest(hash);
    NOctetString out;
    EXPECT_TRUE(digest->begin() && digest->digest(data, out));
    return out;
}

// A block for a decoder, why it is (in)valid, and the answer: a status and, for statusOk, the
// message.
struct DecodeCase {
    // Text for SCOPED_TRACE, so a failing case names itself.
    const char* why;
    NOctetString block;
    NCipherDef::status_type status;
    // Compared only when status is ok; otherwise the test expects the block back unchanged.
    NOctetString message;
};

// ---- EME-PKCS1-v1_5

TEST(EmePkcs1v15, MessageLengthsAgainstTheKey) {
    struct Case {
        std::uint32_t keyBits;
        std::size_t messageLength;
        NCipherDef::status_type status;
    };
    // k - 11 octets fit; below k = 11 (81 bits) not even the empty message does.
    const Case cases[] = {{1024, 117, ok}, {1024, 118, badLength}, {1025, 118, ok}, {1025, 119, badLength},
                          {81, 0, ok},     {80, 0, badLength},     {1, 0, badLength}, {0, 0, badLength}};
    // One key serves every case. Encoding goes through a key object, which draws the padding,
    // while decoding is called on Rsa itself.
    PublicKey key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyBits);
        const NOctetString message(c.messageLength, 0x4D);
        // The output starts as the one-octet sentinel {0xAA}, so a refused encoding can be seen to
        // leave it untouched.
        NOctetString block{0xAA};
        ASSERT_EQ(key.encodeEmePkcs1v15(message, block, c.keyBits), c.status);
        if (c.status != ok) {
            EXPECT_EQ(block, NOctetString{0xAA});
            continue;
        }
        // k is the key length in octets, rounded up: 1025 bits gives 129 octets, so 129 - 11 = 118
        // octets fit, one more than at 1024 bits.
        const std::size_t k = (c.keyBits + 7) / 8;
        ASSERT_EQ(block.size(), k);
        EXPECT_EQ(block[0], 0x00);
        EXPECT_EQ(block[1], 0x02);
        // The zero separator sits just before the message. For k = 128 and a 117-octet message it
        // is at index 10, leaving indexes 2 to 9: the minimum of eight nonzero padding octets.
        const std::size_t separator = k - c.messageLength - 1;
        for (std::size_t i = 2; i < separator; ++i) EXPECT_NE(block[i], 0x00) << i;
        EXPECT_EQ(block[separator], 0x00);
        EXPECT_EQ(NOctetString(block.begin() + static_cast<std::ptrdiff_t>(separator) + 1, block.end()), message);
        NOctetString decoded;
        EXPECT_EQ(Rsa::decodeEmePkcs1v15(block, decoded), ok);
        EXPECT_EQ(decoded, message);
    }
    // The padding is drawn anew every time.
    NOctetString first;
    NOctetString second;
    ASSERT_EQ(key.encodeEmePkcs1v15({1}, first, 1024), ok);
    ASSERT_EQ(key.encodeEmePkcs1v15({1}, second, 1024), ok);
    // Two encodings of the same message under the same key differ only if fresh random padding is
    // drawn each call.
    EXPECT_NE(first, second);
}

TEST(EmePkcs1v15, Blocks) {
    // Eight nonzero octets are the least padding the decoder accepts, so the shortest valid block
    // is 2 + 8 + 1 = 11 octets.
    const NOctetString eightOnes(8, 0x01);
    const DecodeCase cases[] = {
        {"shortest block: eight padding octets, empty message", concat({0x00, 0x02}, concat(eightOnes, {0x00})), ok, {}},
        {"message after the first zero", concat({0x00, 0x02}, concat(eightOnes, {0x00, 0x00, 0x07})), ok, {0x00, 0x07}},
        {"ten octets", NOctetString{0x00, 0x02, 1, 1, 1, 1, 1, 1, 1, 0x00}, badLength, {}},
        {"seven padding octets; a later zero does not help",
         concat({0x00, 0x02}, concat(NOctetString(7, 0x01), {0x00, 0x01, 0x00, 0x05})), badEncoding, {}},
        {"no separator", concat({0x00, 0x02}, NOctetString(20, 0xFF)), badEncoding, {}},
        {"first octet 01", concat({0x01, 0x02}, concat(eightOnes, {0x00, 0x07})), badEncoding, {}},
        {"block type 01", concat({0x00, 0x01}, concat(eightOnes, {0x00, 0x07})), badEncoding, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.why);
        // In place: success replaces the block by the message, failure leaves it.
        NOctetString text = c.block;
        // Input and output are the same object, so the decoder must cope with aliasing.
        EXPECT_EQ(Rsa::decodeEmePkcs1v15(text, text), c.status);
        EXPECT_EQ(text, c.status == ok ? c.message : c.block);
    }
}

// ---- MGF1 and EME-OAEP

TEST(Mgf1, CountersAndLengthAgainstOpensslSha256) {
    // The expected MGF1 output is built independently with EVP_Digest. Each 32-octet SHA-256 block
    // hashes the seed followed by a four-octet big-endian counter of 0, 1 or 2.
    const NOctetString seed{0x73, 0x65, 0x65, 0x64};
    NOctetString expected;
    for (std::uint8_t counter = 0; counter < 3; ++counter) {
        const NOctetString input = concat(seed, {0, 0, 0, counter});
        NOctetString block(32);
        ASSERT_EQ(EVP_Digest(input.data(), input.size(), block.data(), nullptr, EVP_sha256(), nullptr), 1);
        expected = concat(expected, block);
    }
    // 65 octets need three blocks (2 * 32 + 1), and the third is cut to its first octet. This
    // checks that mgf1 truncates its last block rather than returning whole blocks.
    expected.resize(2 * 32 + 1);
    NOctetString mask;
    ASSERT_TRUE(Rsa::mgf1(hashSha256, seed, mask, 65));
    EXPECT_EQ(mask, expected);
    // mask still holds 65 octets here, so an empty result shows mgf1 replaces its output rather
    // than appending to it.
    ASSERT_TRUE(Rsa::mgf1(hashSha256, seed, mask, 0));
    EXPECT_TRUE(mask.empty());
}

TEST(EmeOaep, MessageLengthsAgainstTheKeyAndTheHash) {
    struct Case {
        digest_algorithm_type hash;
        std::uint32_t keyBits;
        std::size_t messageLength;
        NCipherDef::status_type status;
    };
    // k - 2 hLen - 2 octets fit; k = 2 hLen + 2 leaves room for the empty message only.
    const Case cases[] = {{hashSha1, 1024, 86, ok},         {hashSha1, 1024, 87, badLength},
                          {hashSha512, 1024, 0, badLength}, {hashSha256, 528, 0, ok},
                          {hashSha256, 528, 1, badLength},  {hashSha256, 521, 0, ok},
                          {hashSha256, 520, 0, badLength}};
    // Limits traced: SHA-1 at 1024 bits gives 128 - 40 - 2 = 86. SHA-256 at 528 or 521 bits gives
    // k = 66 = 2 * 32 + 2; at 520 bits k = 65 is too short. SHA-512 needs 130 octets, more than
    // 128.
    PublicKey key;
    // The label begins with 00 yet must be hashed in full; decoding the same block under the empty
    // label must then fail with badEncoding.
    const NOctetString label{0x00, 0x4C};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyBits) + " bits, hash " + std::to_string(c.hash));
        const NOctetString message(c.messageLength, 0x4D);
        NOctetString block{0xAA};
        // Only the first hash enters the length limit, as the cases show: SHA-512 at 1024 bits is
        // refused while the second hash stays SHA-1.
        ASSERT_EQ(key.encodeEmeOaep(c.hash, hashSha1, label, message, block, c.keyBits), c.status);
        if (c.status != ok) {
            EXPECT_EQ(block, NOctetString{0xAA});
            continue;
        }
        EXPECT_EQ(block.size(), (c.keyBits + 7) / 8);
        NOctetString decoded;
        EXPECT_EQ(Rsa::decodeEmeOaep(c.hash, hashSha1, label, block, decoded, c.keyBits), ok);
        EXPECT_EQ(decoded, message);
        EXPECT_EQ(Rsa::decodeEmeOaep(c.hash, hashSha1, {}, block, decoded, c.keyBits), badEncoding);
    }
    // 128 octets cannot hold 2 * 64 + 2 = 130 for SHA-512, so this block is refused by length
    // whatever it holds, here also in place.
    NOctetString block(128, 0x00);
    EXPECT_EQ(Rsa::decodeEmeOaep(hashSha512, hashSha512, {}, block, block, 1024), badLength);
}

TEST(EmeOaep, Blocks) {
    // The hash of the empty label, which decoding with {} must find at the start of the data
    // block.
    const NOctetString labelHash = digestOf(hashSha256, {});
    const NOctetString seed(32, 0x5E);
    // The data block length is k - hLen - 1: for 1024 bits, 128 - 32 - 1 = 95 octets.
    const std::size_t dbLength = 128 - 32 - 1;  // 1024 bits
    // Lays out the data block as label hash, zero padding, then the given tail. The padding
    // shrinks as the tail grows, so the block stays 95 octets.
    auto dataBlock = [&](const NOctetString& afterHash) {
        return concat(labelHash, concat(NOctetString(dbLength - labelHash.size() - afterHash.size(), 0x00), afterHash));
    };
    const NOctetString valid = oaepBlock(hashSha256, dataBlock({0x01, 0x4D}), seed);
    // Hand-built cases keep 95 octets too. The 05 case is 32 + 1 + 60 + 2, and the all-FF case 32
    // + 61 + 2. The other-label case follows its hash with 01 octets, so a 01 is found but the
    // hash differs.
    const DecodeCase cases[] = {
        {"standard block", valid, ok, {0x4D}},
        {"01 as the last octet: empty message", oaepBlock(hashSha256, dataBlock({0x01}), seed), ok, {}},
        {"padding octets 00 up to the first 01; the message may hold 01",
         oaepBlock(hashSha256, dataBlock({0x01, 0x01, 0x4D}), seed), ok, {0x01, 0x4D}},
        {"first padding octet 05",
         oaepBlock(hashSha256,
                   concat(labelHash, concat({0x05}, concat(NOctetString(dbLength - 35, 0x00), {0x01, 0x4D}))), seed),
         badEncoding, {}},
        {"padding octet 80 just before the 01", oaepBlock(hashSha256, dataBlock({0x80, 0x01, 0x4D}), seed), badEncoding,
         {}},
        {"every padding octet FF",
         oaepBlock(hashSha256, concat(labelHash, concat(NOctetString(dbLength - 34, 0xFF), {0x01, 0x4D})), seed),
         badEncoding, {}},
        {"no 01 after the label hash", oaepBlock(hashSha256, dataBlock({}), seed), badEncoding, {}},
        {"another label hash",
         oaepBlock(hashSha256, concat(digestOf(hashSha256, {1}), NOctetString(dbLength - 32, 0x01)), seed),
         badEncoding, {}},
        {"first octet 01", concat({0x01}, NOctetString(valid.begin() + 1, valid.end())), badEncoding, {}},
        {"one octet short", NOctetString(valid.begin() + 1, valid.end()), badLength, {}},
        {"one octet long", concat({0x00}, valid), badLength, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.why);
        NOctetString text = c.block;
        // Both hashes are SHA-256 and the label is empty, matching labelHash and the blocks built
        // above.
        EXPECT_EQ(Rsa::decodeEmeOaep(hashSha256, hashSha256, {}, text, text, 1024), c.status);
        EXPECT_EQ(text, c.status == ok ? c.message : c.block);
    }
}

// ---- EMSA-PKCS1-v1_5

// The DER prefix of the digest value in a DigestInfo: RFC 8017 (9.2, note 1) for MD2, MD5 and
// the SHA family; for RIPEMD-128, -160 and -256 their TeleTrusT identifiers 1.3.36.3.2.2, .1
// and .3; RIPEMD-320 carries the empty identifier element 06 00.
TEST(EmsaPkcs1v15, DigestInfoOfEveryHash) {
    // Indexed by hash identifier. Two entries hold a space, which is stripped below before
    // hexOctets reads them.
    const char* const prefixes[] = {
        "3020300c06082a864886f70d020205000410",     "3020300c06082a864886f70d020505000410",
        "301d300906052b24030202050004 10",          "3021300906052b2403020105000414",
        "302d300906052b2403020305000420",           "303030040600050004 28",
        "3021300906052b0e03021a05000414",           "302d300d06096086480165030402040500041c",
        "3031300d060960864801650304020105000420",   "3041300d060960864801650304020205000430",
        "3051300d060960864801650304020305000440",
    };
    // Runs through every hash identifier; the identifier itself indexes prefixes.
    for (digest_algorithm_type hash = hashFirst; hash <= hashLast; ++hash) {
        SCOPED_TRACE(hash);
        std::string prefix = prefixes[hash];
        prefix.erase(std::remove(prefix.begin(), prefix.end(), ' '), prefix.end());
        const NOctetString h = digestOf(hash, {0x61, 0x62, 0x63});
        NOctetString info;
        ASSERT_EQ(Rsa::encodeDigestInfo(hash, h, info), ok);
        EXPECT_EQ(info, concat(hexOctets(prefix), h));
        // The shortest block: eight FF octets.
        const auto emLen = static_cast<std::uint32_t>(info.size() + 11);
        NOctetString block;
        ASSERT_EQ(Rsa::encodeEmsaPkcs1v15(hash, h, block, emLen), ok);
        EXPECT_EQ(block, concat(hexOctets("0001ffffffffffffffff00"), info));
        EXPECT_EQ(Rsa::encodeEmsaPkcs1v15(hash, h, block, emLen - 1), badLength);
        EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hash, h, block, emLen - 1), badLength);
        // A digest value of the wrong length.
        const NOctetString shorter(h.begin(), h.end() - 1);
        // A digest one octet short no longer matches its hash's length, and both the DigestInfo
        // encoder and the verifier refuse it by length.
        EXPECT_EQ(Rsa::encodeDigestInfo(hash, shorter, info), badLength);
        EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hash, shorter, block, emLen), badLength);
    }
}

TEST(EmsaPkcs1v15, VerificationComparesWholeBlocks) {
    NOctetString h = digestOf(hashSha1, {1, 2, 3});
    NOctetString block;
    // Here the last argument is emLen in octets, whereas the OAEP and PSS calls take bits.
    ASSERT_EQ(Rsa::encodeEmsaPkcs1v15(hashSha1, h, block, 128), ok);
    EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hashSha1, h, block, 128), ok);
    // A block one octet longer or shorter than emLen yields mismatch rather than badLength: the
    // comparison covers the whole block.
    EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hashSha1, h, concat({0x00}, block), 128), mismatch);
    EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hashSha1, h, NOctetString(block.begin() + 1, block.end()), 128), mismatch);
    for (std::size_t i = 0; i < block.size(); ++i) {
        NOctetString changed = block;
        // Flipping the low bit of each octet in turn shows that every octet, padding included,
        // takes part in the comparison.
        changed[i] ^= 0x01;
        EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hashSha1, h, changed, 128), mismatch) << i;
    }
    // In place: the digest value is read before the block is written.
    const NOctetString copy = h;
    ASSERT_EQ(Rsa::encodeEmsaPkcs1v15(hashSha1, h, h, 128), ok);
    EXPECT_EQ(h, block);
    EXPECT_EQ(Rsa::verifyEmsaPkcs1v15(hashSha1, copy, h, 128), ok);
}

// ---- EMSA-PSS

TEST(EmsaPss, BlockLengthAndTopBits) {
    struct Case {
        std::uint32_t emBits;
        std::uint32_t saltLength;
        std::size_t emLen;  // 0: refused
        std::uint8_t topMask;
    };
    // emLen = hLen + sLen + 2 is the shortest block; the bits above emBits are cleared.
    const std::uint32_t maxBits = std::numeric_limits<std::uint32_t>::max();
    // Traced: 1030 bits gives 129 octets with 8 * 129 - 1030 = 2 top bits cleared, so the mask is
    // 3F. 335 bits gives 42 = 20 + 20 + 2, the shortest, while 327 bits gives 41. A salt of 106
    // fills 128 exactly; 107 does not fit.
    const Case cases[] = {{1023, 20, 128, 0x7F}, {1024, 20, 128, 0xFF}, {1030, 20, 129, 0x3F}, {335, 20, 42, 0x7F},
                          {327, 20, 0, 0},       {1023, 106, 128, 0x7F}, {1023, 107, 0, 0},   {maxBits, 0, 0, 0},
                          {1023, maxBits, 0, 0}};
    PublicKey key;
    const NOctetString h = digestOf(hashSha1, {7});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.emBits) + " bits, salt " + std::to_string(c.saltLength));
        // The random source is reset for each case, so refused cases can check it was left
        // untouched.
        NRsaTestSeam::fixRandomOctets(key, {0xAB});
        NOctetString block{0xAA};
        if (c.emLen == 0) {
            EXPECT_EQ(key.encodeEmsaPss(hashSha1, hashSha1, c.saltLength, h, block, c.emBits), badLength);
            EXPECT_EQ(block, NOctetString{0xAA});
            EXPECT_EQ(key.randomNonzeroOctets(1), NOctetString{0xAB});  // no salt drawn
            // A refused length is not an error for the verifier: any block of that length yields
            // mismatch, not badLength.
            EXPECT_EQ(Rsa::verifyEmsaPss(hashSha1, hashSha1, c.saltLength, h, NOctetString((c.emBits + 7) / 8, 0xBC),
                                         c.emBits),
                      mismatch);
            continue;
        }
        ASSERT_EQ(key.encodeEmsaPss(hashSha1, hashSha1, c.saltLength, h, block, c.emBits), ok);
        ASSERT_EQ(block.size(), c.emLen);
        // Bits above emBits in octet 0 must be zero; at 1030 bits only its low six bits may be
        // set.
        EXPECT_EQ(block[0] & ~c.topMask, 0);
        // BC is the EMSA-PSS trailer field, the last octet of every block.
        EXPECT_EQ(block.back(), 0xBC);
        EXPECT_EQ(Rsa::verifyEmsaPss(hashSha1, hashSha1, c.saltLength, h, block, c.emBits), ok);
    }
}

TEST(EmsaPss, VerificationRefusesEveryInconsistency) {
    PublicKey key;
    const NOctetString h = digestOf(hashSha256, {7});
    NOctetString block;
    // 1023 bits gives 128 octets, room for 32 + 32 + 2 = 66 with a 32-octet salt. The second hash
    // differs from the first so that a call giving SHA-256 for both shows it matters.
    ASSERT_EQ(key.encodeEmsaPss(hashSha256, hashSha1, 32, h, block, 1023), ok);
    // Fixes the hashes and emBits; an empty mHash selects h, so omitted arguments mean the true
    // salt length and digest.
    auto verify = [&](const NOctetString& em, std::uint32_t saltLength = 32, const NOctetString& mHash = {}) {
        return Rsa::verifyEmsaPss(hashSha256, hashSha1, saltLength, mHash.empty() ? h : mHash, em, 1023);
    };
    ASSERT_EQ(verify(block), ok);
    EXPECT_EQ(verify(concat({0x00}, block)), mismatch);
    EXPECT_EQ(verify(NOctetString(block.begin() + 1, block.end())), mismatch);
    // Salt lengths one off either side must not verify.
    EXPECT_EQ(verify(block, 31), mismatch);
    EXPECT_EQ(verify(block, 33), mismatch);
    EXPECT_EQ(verify(block, 32, digestOf(hashSha256, {8})), mismatch);
    EXPECT_EQ(Rsa::verifyEmsaPss(hashSha256, hashSha256, 32, h, block, 1023), mismatch);
    for (std::size_t i = 0; i < block.size(); ++i) {
        NOctetString changed = block;
        // For every other octet the low bit is flipped, covering the masked data block, H and the
        // trailer.
        changed[i] ^= i == 0 ? 0x80 : 0x01;  // the first octet: the bit above emBits
        EXPECT_EQ(verify(changed), mismatch) << i;
    }
    // A salt of length 0 makes the block depend on the digest alone.
    NOctetString other;
    // With sLen 0 no salt is drawn, so two encodings must be equal octet for octet.
    ASSERT_EQ(key.encodeEmsaPss(hashSha256, hashSha1, 0, h, block, 1023), ok);
    ASSERT_EQ(key.encodeEmsaPss(hashSha256, hashSha1, 0, h, other, 1023), ok);
    EXPECT_EQ(block, other);
    // mHash of any length enters M' as it is; in place, it is read before the block is written.
    NOctetString shortHash{1, 2, 3};
    // Encoded in place with a 16-octet salt. The verifier then gets a fresh {1, 2, 3}, since
    // shortHash now holds the block.
    ASSERT_EQ(key.encodeEmsaPss(hashSha256, hashSha1, 16, shortHash, shortHash, 1023), ok);
    EXPECT_EQ(Rsa::verifyEmsaPss(hashSha256, hashSha1, 16, {1, 2, 3}, shortHash, 1023), ok);
}

// ---- Blocks of random octets

// Decoders and verifiers read untrusted blocks: every length and content gives a status.
TEST(RsaEncodingInput, RandomBlocksOfEveryLengthGiveAStatus) {
    // A fixed seed makes every run feed the same blocks, so a failure reproduces.
    std::mt19937_64 rng(0x5EED);
    for (std::uint32_t length = 0; length <= 300; ++length) {
        for (int round = 0; round < 8; ++round) {
            NOctetString block(length);
            for (std::uint8_t& octet : block) octet = static_cast<std::uint8_t>(rng());
            // Bias towards the paths past the first checks.
            if (length > 0 && round % 2 == 0) block[0] = 0x00;
            if (length > 1 && round % 4 == 0) block[1] = 0x02;
            if (length > 0 && round % 3 == 0) block.back() = 0xBC;
            // keyBits matches the block length, so the OAEP and PSS length checks can pass and
            // decoding proceeds further.
            const std::uint32_t keyBits = length * 8;
            NOctetString out{0xAA};
            const auto pkcs1 = Rsa::decodeEmePkcs1v15(block, out);
            EXPECT_TRUE(pkcs1 == ok || pkcs1 == badEncoding || pkcs1 == badLength);
            const auto oaep = Rsa::decodeEmeOaep(hashSha1, hashSha256, {}, block, out, keyBits);
            // ok is not accepted for random content: decoding only succeeds when the label-hash
            // check passes, and a random block is not expected to pass it.
            EXPECT_TRUE(oaep == badEncoding || oaep == badLength) << oaep;
            // Any 32-octet digest serves; emLen in octets equals the block length itself.
            const auto emsa = Rsa::verifyEmsaPkcs1v15(hashSha256, NOctetString(32, 1), block, length);
            EXPECT_TRUE(emsa == mismatch || emsa == badLength);
            // Three emBits per length give zero, one and seven bits to clear above emBits; the
            // salt length is round, 0 to 7.
            for (std::uint32_t emBits : {keyBits, keyBits - 1, keyBits - 7}) {
                // Only mismatch is expected from PSS verification, even for blocks too short to
                // hold hLen + sLen + 2.
                EXPECT_EQ(Rsa::verifyEmsaPss(hashSha1, hashSha1, round, NOctetString(20, 1), block, emBits), mismatch);
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::testing
