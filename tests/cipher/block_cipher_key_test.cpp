// The block cipher key encoding: export layout, round trips, a table of malformed and
// unusual encodings with their statuses, truncation at every offset, and the object
// identifiers.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher/block_ciphers.h"
#include "cipher_test_support.h"

namespace quorvel {
namespace {

using testing::hexOctets;
using testing::randomOctets;
using Def = NBlockCipherDef;
using Mode = Def::block_cipher_mode_type;
using Status = NCipherDef::status_type;

// Shorthand for the success status, which every setKeyBytes and importKey call here is compared
// against.
constexpr Status ok = NCipherDef::statusOk;

// Returns a with b appended, so an expected export can be built from the two header octets and the
// key octets; neither argument is changed.
NOctetString join(const NOctetString& a, const NOctetString& b) {
    NOctetString out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// An unkeyed cipher exports 80 00, an element with no contents. Once keyed, the second octet is
// the short-form length, the count of key octets that follow: three DES keys are 24 octets (0x18),
// three AES-256 keys are 96 octets (0x60).
TEST(BlockCipherKey, ExportLayout) {
    EXPECT_EQ(NDes().exportKey(), hexOctets("8000"));
    EXPECT_EQ(NAes256().exportKey(), hexOctets("8000"));

    // A fixed seed makes the random keys the same on every run, so a failure can be reproduced.
    std::mt19937_64 rng(0xE4);
    const NOctetString desKeys = randomOctets(rng, 24);
    NDes des;
    ASSERT_EQ(des.setKeyBytes(desKeys), ok);
    EXPECT_EQ(des.exportKey(), join(hexOctets("8018"), desKeys));

    const NOctetString aesKeys = randomOctets(rng, 96);
    NAes256 aes;
    ASSERT_EQ(aes.setKeyBytes(aesKeys), ok);
    EXPECT_EQ(aes.exportKey(), join(hexOctets("8060"), aesKeys));

    // Re-keyed with one key: only that key is exported.
    ASSERT_EQ(aes.setKeyBytes(NOctetString(aesKeys.begin(), aesKeys.begin() + 32)), ok);
    // After re-keying with the first 32 octets, only that one AES-256 key remains, so the length
    // octet drops to 0x20 and no earlier key octets follow.
    EXPECT_EQ(aes.exportKey(), join(hexOctets("8020"), NOctetString(aesKeys.begin(), aesKeys.begin() + 32)));
}

// Export, then import into a new object of the class; and every prefix of the export is
// refused without touching the importing object.
TEST(BlockCipherKey, RoundTripsAndTruncations) {
    std::mt19937_64 rng(0x4077);
    // Walks every id from DES through AES-256, trying one, two and three keys for each.
    for (std::int32_t id = NBlockCipherDef::algorithmDes; id <= NBlockCipherDef::algorithmAes256; ++id) {
        for (std::size_t count = 1; count <= 3; ++count) {
            const std::unique_ptr<NBlockCipher> source = createBlockCipher(id);
            // count times the bits of one key, divided by 8, gives exactly count whole keys. For
            // example, AES-192 with count 2 gives 2 * 192 / 8 = 48 octets.
            ASSERT_EQ(source->setKeyBytes(randomOctets(rng, count * source->keyBitsFor(1) / 8)), ok);
            const NOctetString encoded = source->exportKey();

            const std::unique_ptr<NBlockCipher> target = createBlockCipher(id);
            ASSERT_EQ(target->importKey(encoded), ok);
            EXPECT_EQ(target->keyBytes(), source->keyBytes()) << id << "/" << count;
            // keyStruct reports how many keys the import produced, which must equal the count the
            // source was keyed with.
            EXPECT_EQ(target->keyStruct(), static_cast<std::int32_t>(count));

            const NOctetString before = target->keyBytes();
            // Every proper prefix, from the empty one through the export minus its last octet,
            // must be refused as a bad encoding. A one-key DES export of 10 octets gives prefixes
            // of 0 to 9 octets.
            for (std::size_t n = 0; n < encoded.size(); ++n) {
                const NOctetString prefix(encoded.begin(), encoded.begin() + n);
                EXPECT_EQ(target->importKey(prefix), NCipherDef::statusBadEncoding) << id << "/" << count << " at " << n;
            }
            // None of the refused prefixes may have changed the keys or their count.
            EXPECT_EQ(target->keyBytes(), before);
            EXPECT_EQ(target->keyStruct(), static_cast<std::int32_t>(count));
        }
    }
}

// Each case starts from a cipher keyed with three random keys. A refused import therefore shows as
// the count staying 3 and the octets still equal to the prior keys.
TEST(BlockCipherKey, ImportTable) {
    // Hex strings of 8, 16 and 24 octets, each one extending the one before.
    const std::string k8 = "0123456789abcdef";
    const std::string k16 = k8 + "fedcba9876543210";
    const std::string k24 = k16 + "89abcdef01234567";
    // Malformed encodings give statusBadEncoding, while well-formed ones carrying fewer octets
    // than one key give statusBadLength.
    const Status refused = NCipherDef::statusBadEncoding;
    const Status tooShort = NCipherDef::statusBadLength;
    struct Case {
        const char* what;
        std::int32_t id;
        std::string encoding;
        Status status;
        std::int32_t keys;  // the key count afterwards (3, of the prior keys, when refused)
        std::string keyOctets;  // the keys imported, when accepted
    };
    // The accepted cases keep only whole keys. For example, 23 DES octets cut to two 8-octet keys,
    // which is k16, and 24 octets as AES-128 keep the first 16. Long-form lengths 81 08 and 82 00
    // 08 both mean 8. Trailing octets after the element are ignored. Indefinite length is refused
    // even when it is closed by 00 00.
    const Case cases[] = {
        {"16 octets as DES", 0, "8010" + k16, ok, 2, k16},
        {"16 octets as AES-128", 1, "8010" + k16, ok, 1, k16},
        {"16 octets as AES-192", 2, "8010" + k16, tooShort, 3, ""},
        {"16 octets as AES-256", 3, "8010" + k16, tooShort, 3, ""},
        {"24 octets as AES-128", 1, "8018" + k24, ok, 1, k16},
        {"23 octets as DES", 0, "8017" + k24.substr(0, 46), ok, 2, k16},
        {"octets after the element", 0, "8008" + k8 + "ffff", ok, 1, k8},
        {"no key octets", 0, "8000", tooShort, 3, ""},
        {"one octet short of a key", 0, "8007" + k8.substr(0, 14), tooShort, 3, ""},
        {"nothing", 0, "", refused, 3, ""},
        {"identifier only", 0, "80", refused, 3, ""},
        {"contents cut short", 0, "8008" + k8.substr(0, 14), refused, 3, ""},
        {"OCTET STRING", 0, "0408" + k8, refused, 3, ""},
        {"tag 1", 0, "8108" + k8, refused, 3, ""},
        {"constructed", 0, "a008" + k8, refused, 3, ""},
        {"universal class 0", 0, "0008" + k8, refused, 3, ""},
        {"high tag number form of tag 0", 0, "9f0008" + k8, refused, 3, ""},
        {"high tag number form cut short", 0, "9f", refused, 3, ""},
        {"long form length", 0, "808108" + k8, ok, 1, k8},
        {"long form length with a leading zero", 0, "80820008" + k8, ok, 1, k8},
        {"long form length beyond the data", 0, "8084ffffffff" + k8, refused, 3, ""},
        {"long form length octets missing", 0, "8082", refused, 3, ""},
        {"long form length over 32 bits", 0, "80850100000000" + k8, refused, 3, ""},
        {"reserved length octet", 0, "80ff", refused, 3, ""},
        {"indefinite length", 0, "8080" + k8 + "0000", refused, 3, ""},
        {"indefinite length, 00 00 inside the key", 0, "8080" + k8.substr(0, 6) + "0000" + k16.substr(10) + "0000",
         refused, 3, ""},
        {"indefinite length without an end", 0, "8080" + k8, refused, 3, ""},
    };
    std::mt19937_64 rng(0x1A7B);
    for (const Case& t : cases) {
        const std::unique_ptr<NBlockCipher> c = createBlockCipher(t.id);
        // Three whole keys of the algorithm, for example 24 octets for DES or 48 for AES-128.
        const NOctetString prior = randomOctets(rng, 3 * c->keyBitsFor(1) / 8);
        ASSERT_EQ(c->setKeyBytes(prior), ok);
        EXPECT_EQ(c->importKey(hexOctets(t.encoding)), t.status) << t.what;
        EXPECT_EQ(c->keyStruct(), t.keys) << t.what;
        // On success the key octets must be the case's expected ones; on any refusal they must be
        // the untouched prior keys.
        EXPECT_EQ(c->keyBytes(), t.status == ok ? hexOctets(t.keyOctets) : prior) << t.what;
    }
}

// Imports a new key while an ECB encryption is open. The operation must stay open, and the next
// block must come out as OpenSSL's AES-128 ECB encryption under the imported key, not the earlier
// one.
TEST(BlockCipherKey, ImportLeavesTheOperationUnderWay) {
    std::mt19937_64 rng(0x10B);
    NAes128 c;
    ASSERT_EQ(c.setKeyBytes(randomOctets(rng, 16)), ok);
    const Mode ecb{Def::cascadeSingle, Def::chainingEcb};
    // Passes format 0 and an empty IV, since ECB chaining takes none.
    ASSERT_EQ(c.beginEncrypt(ecb, 0, 0, {}), ok);
    const NOctetString key = randomOctets(rng, 16);
    ASSERT_EQ(c.importKey(join(hexOctets("8010"), key)), ok);
    EXPECT_TRUE(c.isInOperation(NCipherDef::opEncrypt));
    const NOctetString block = randomOctets(rng, 16);
    NOctetString out;
    ASSERT_EQ(c.encrypt(block, out), ok);
    EXPECT_EQ(out, testing::opensslEcb(EVP_aes_128_ecb(), key, block, true));
}

// doOid is read after each begin, so the expected identifier depends on the algorithm, the key
// count and the mode together. The 06 00 rows are combinations for which an empty identifier is
// expected, such as two keys where the three-key row of the same mode has one.
TEST(BlockCipherKey, ObjectIdentifiers) {
    struct Case {
        std::int32_t id;
        std::size_t keys;
        Mode mode;
        const char* oid;
    };
    const Case cases[] = {
        {0, 1, {0, 0}, "06052b0e030206"},  {0, 3, {0, 1}, "06052b0e030207"},
        {0, 1, {0, 3}, "06052b0e030208"},  {0, 1, {0, 2}, "06052b0e030209"},
        {0, 1, {0, 4}, "0600"},            {0, 3, {1, 1}, "06082a864886f70d0307"},
        {0, 2, {1, 1}, "0600"},            {0, 3, {2, 1}, "0600"},
        {0, 3, {1, 0}, "0600"},            {3, 3, {1, 1}, "06082a864886f70d0307"},
        {1, 1, {0, 1}, "06052b0e030207"},
    };
    // An unkeyed DES object gives the same identifier as the single-key row {0, 1, {0, 0}}. The
    // parameters are 05 00, a DER NULL, which every case below also expects.
    EXPECT_EQ(NDes().doOid(), hexOctets("06052b0e030206"));
    EXPECT_EQ(NAes192().doParameters(), hexOctets("0500"));
    for (const Case& t : cases) {
        const std::unique_ptr<NBlockCipher> c = createBlockCipher(t.id);
        const std::size_t b = c->blockBits() / 8;
        // Fills t.keys whole keys with 0x3B. The key values play no part in the identifier, only
        // their count.
        ASSERT_EQ(c->setKeyBytes(NOctetString(t.keys * c->keyBitsFor(1) / 8, 0x3B)), ok);
        // Non-ECB chaining is given a zero IV of one block (8 octets for DES, 16 for AES), while
        // ECB gets none.
        const NOctetString iv(t.mode.chaining == Def::chainingEcb ? 0 : b, 0);
        ASSERT_EQ(c->beginEncrypt(t.mode, 0, 8, iv), ok);
        EXPECT_EQ(c->doOid(), hexOctets(t.oid)) << t.id << ": " << t.mode.cascade << "/" << t.mode.chaining;
        EXPECT_EQ(c->doParameters(), hexOctets("0500"));
    }
}

}  // namespace
}  // namespace quorvel
