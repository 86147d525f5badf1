// RSA key objects: scheme parameters, key setters, the operation layer as the two key classes
// use it, copies and clones, the key queries, and the random-octet seam.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

using param_type = NRsaDef::rsa_param_type;

// A two-prime CRT key of tiny primes: q = 11, p = 13, e = 7, d = 43.
std::vector<Triplet> tinyTriplets() { return {{11, 3, 0}, {13, 7, 6}}; }

// 2^(bits - 1) + 1: a positive number of exactly `bits` bits.
Number numberOfBits(std::uint32_t bits) {
    Number x(1);
    // Shifting 1 left by bits − 1 sets only the top bit, so for bits = 8 x is 128 before the
    // increment.
    x <<= static_cast<std::int32_t>(bits - 1);
    // For bits of 2 or more, adding 1 cannot carry into a new bit, so the count stays as asked: 8
    // gives 129.
    ++x;
    return x;
}

TEST(RsaParam, ConstructorsSetTheirFieldsAndLeaveTheRestZero) {
    const param_type none;
    EXPECT_EQ(none.hash(), 0);
    EXPECT_EQ(none.mgfHash(), 0);
    EXPECT_TRUE(none.label().empty());
    EXPECT_EQ(none.saltLength(), 0u);

    const param_type pkcs1(hashSha256);
    EXPECT_EQ(pkcs1.hash(), hashSha256);
    EXPECT_EQ(pkcs1.mgfHash(), 0);

    NOctetString label{0x00, 0x4C, 0x00};
    const param_type oaep(hashSha384, hashSha1, label);
    // Overwriting the source after construction lets the check below tell a held copy from a
    // reference to the caller's vector.
    label.assign({0xFF});
    EXPECT_EQ(oaep.hash(), hashSha384);
    EXPECT_EQ(oaep.mgfHash(), hashSha1);
    EXPECT_EQ(oaep.label(), (NOctetString{0x00, 0x4C, 0x00}));  // a copy, zero octets kept
    EXPECT_EQ(oaep.saltLength(), 0u);

    // The unsigned third argument picks the salt-length constructor, so the label stays empty; the
    // octet-string form above leaves the salt length at 0.
    const param_type pss(hashSha512, hashSha256, 32u);
    EXPECT_EQ(pss.saltLength(), 32u);
    EXPECT_TRUE(pss.label().empty());

    param_type assigned;
    assigned = oaep;
    const param_type& same = assigned;
    // Self-assignment through a reference must leave every field as it was copied from oaep.
    assigned = same;
    EXPECT_EQ(assigned.hash(), hashSha384);
    EXPECT_EQ(assigned.mgfHash(), hashSha1);
    EXPECT_EQ(assigned.label(), oaep.label());
    EXPECT_EQ(assigned.saltLength(), 0u);
}

TEST(RsaKeyObject, NewKeysHoldNoKeyAndRefuseEveryBegin) {
    PublicKey pub;
    PrivateKey priv;
    EXPECT_EQ(pub.supportedOperations(),
              NCipherDef::opEncrypt | NCipherDef::opEncryptB | NCipherDef::opVerify | NCipherDef::opVerifyStream);
    EXPECT_EQ(priv.supportedOperations(), NCipherDef::opDecrypt | NCipherDef::opSign | NCipherDef::opSignStream |
                                               NCipherDef::opDecryptB | NCipherDef::opReserved);
    EXPECT_EQ(pub.permittedOperations(), NCipherDef::opAll);
    // Both keys are checked through the shared cipher_type base, so each query and begin is asked
    // the same way of either class when no key is set.
    for (auto* key : {static_cast<PublicKey::cipher_type*>(&pub), static_cast<PrivateKey::cipher_type*>(&priv)}) {
        EXPECT_EQ(key->keyStruct(), NRsaDef::keyNone);
        EXPECT_FALSE(key->isReady());
        EXPECT_EQ(key->keyBits(), 0u);
        EXPECT_EQ(key->blockBits(), 0u);
        EXPECT_EQ(key->format(), 0u);
        EXPECT_EQ(key->mode(), 0u);
        // Without a key every begin answers statusNotReady, whatever the class or the operation.
        EXPECT_EQ(key->beginEncrypt(0, 0, {}, {}), NCipherDef::statusNotReady);
        EXPECT_EQ(key->beginDecrypt(0, 0, {}, {}), NCipherDef::statusNotReady);
        EXPECT_EQ(key->beginSign(0, 0, param_type(hashSha256), {}), NCipherDef::statusNotReady);
        EXPECT_EQ(key->beginVerify(0, 0, param_type(hashSha256), {}), NCipherDef::statusNotReady);
    }
    EXPECT_TRUE(priv.primes().empty());
    EXPECT_TRUE(priv.privateExponent().isZero());
}

TEST(RsaKeyObject, PublicSetKeyRefusesNumbersThatAreNotPositive) {
    PublicKey key;
    // 0xC5 is 197, which lies between 128 and 255, so the key has 8 bits.
    ASSERT_EQ(key.setKey(Number(0xC5), Number(3)), NCipherDef::statusOk);
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyModulusExponent);
    EXPECT_EQ(key.keyBits(), 8u);
    const Number minusFive = Number(5).negate();
    // Each pair has a zero or a negative number in one place; the other number is one the setter
    // would take.
    const std::vector<std::pair<Number, Number>> refused = {{0, 3}, {0xBB, 0}, {minusFive, 3}, {0xBB, minusFive}};
    for (const auto& [n, e] : refused) {
        EXPECT_EQ(key.setKey(n, e), NCipherDef::statusBadLength);
        EXPECT_EQ(key.keyStruct(), NRsaDef::keyNone);
        EXPECT_EQ(key.keyBits(), 0u);
        EXPECT_EQ(key.modulus(), Number(0xC5));  // the old numbers stay, unused
        EXPECT_EQ(key.publicExponent(), Number(3));
        // The refused set leaves keyNone, so the old numbers kept above cannot begin an operation.
        EXPECT_EQ(key.beginEncrypt(0, 0, {}, {}), NCipherDef::statusNotReady);
    }
    // A later valid set makes the key usable again.
    EXPECT_EQ(key.setKey(Number(0xBB), Number(7)), NCipherDef::statusOk);
    EXPECT_EQ(key.beginEncrypt(0, 0, {}, {}), NCipherDef::statusOk);
}

TEST(RsaKeyObject, PrivateSettersSwitchBetweenPlainAndCrtForm) {
    PrivateKey key;
    // Plain form: nothing is tested.
    ASSERT_EQ(key.setKey(Number(143), Number(0), Number(7)), NCipherDef::statusOk);
    // The second argument is d; a plain key with d = 0 is still taken and reports the 8 bits of
    // 143.
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyModulusExponent);
    EXPECT_EQ(key.keyBits(), 8u);

    // One triplet is refused and changes nothing.
    EXPECT_EQ(key.setCrtKey({{11, 3, 0}}, Number(7)), NCipherDef::statusBadEncoding);
    // The refused single triplet leaves the plain key and its modulus as they were.
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyModulusExponent);
    EXPECT_EQ(key.modulus(), Number(143));

    ASSERT_EQ(key.setKey(Number(143), Number(43), Number(7)), NCipherDef::statusOk);
    // The CRT setter replaces the plain key just set, including its d of 43, which is cleared as
    // checked below.
    ASSERT_EQ(key.setCrtKey(tinyTriplets(), Number(7)), NCipherDef::statusOk);
    EXPECT_EQ(key.keyStruct(), NRsaDef::keyCrt);
    EXPECT_EQ(key.modulus(), Number(143));  // the product of the primes
    EXPECT_TRUE(key.privateExponent().isZero());
    EXPECT_EQ(key.keyBits(), 8u);
    ASSERT_EQ(key.primes().size(), 2u);
    // The second triplet's coefficient is 11's inverse mod 13: 6 × 11 = 66 = 5 × 13 + 1.
    EXPECT_EQ(key.primes()[1].coefficient, Number(6));

    // A zero e leaves n at 0; the key size still comes from the primes.
    ASSERT_EQ(key.setCrtKey(tinyTriplets(), Number(0)), NCipherDef::statusOk);
    EXPECT_TRUE(key.modulus().isZero());
    EXPECT_EQ(key.keyBits(), 8u);

    // The key's own triplets passed back are kept as they are; three primes multiply.
    std::vector<Triplet> three = tinyTriplets();
    // 17 makes n = 11 × 13 × 17 = 2431, which needs 12 bits; its coefficient inverts 143 mod 17 (5
    // × 143 = 715 = 42 × 17 + 1) and its exponent 7 is 103 mod 16.
    three.push_back({17, 7, 5});
    ASSERT_EQ(key.setCrtKey(three, Number(7)), NCipherDef::statusOk);
    // The key's own primes() and publicExponent() are passed back as the arguments of its own
    // setter, and must survive the replacement.
    ASSERT_EQ(key.setCrtKey(key.primes(), key.publicExponent()), NCipherDef::statusOk);
    EXPECT_EQ(key.primes().size(), 3u);
    EXPECT_EQ(key.modulus(), Number(2431));
    EXPECT_EQ(key.keyBits(), 12u);

    // 103 is 7's inverse mod lcm(10, 12, 16) = 240 (7 × 103 = 721 = 3 × 240 + 1), the d of the
    // three-prime key; returning to the plain form drops the primes.
    ASSERT_EQ(key.setKey(key.modulus(), Number(103), key.publicExponent()), NCipherDef::statusOk);
    EXPECT_TRUE(key.primes().empty());
    EXPECT_EQ(key.privateExponent(), Number(103));
}

TEST(RsaKeyObject, EachClassBeginsOnlyItsOwnOperations) {
    PublicKey pub;
    PrivateKey priv;
    ASSERT_EQ(pub.setKey(Number(143), Number(7)), NCipherDef::statusOk);
    ASSERT_EQ(priv.setCrtKey(tinyTriplets(), Number(7)), NCipherDef::statusOk);
    // Even with a valid key, each class refuses the begins of the other class's operations.
    EXPECT_EQ(pub.beginDecrypt(0, 0, {}, {}), NCipherDef::statusNotReady);
    EXPECT_EQ(pub.beginSign(0, 0, param_type(hashSha256), {}), NCipherDef::statusNotReady);
    EXPECT_EQ(priv.beginEncrypt(0, 0, {}, {}), NCipherDef::statusNotReady);
    EXPECT_EQ(priv.beginVerify(0, 0, param_type(hashSha256), {}), NCipherDef::statusNotReady);

    // A one-shot step needs its own begin first.
    NOctetString out{0xAA};
    EXPECT_EQ(pub.encrypt({1}, out), NCipherDef::statusNotReady);
    EXPECT_EQ(priv.decrypt({1}, out), NCipherDef::statusNotReady);

    // Begins store format, mode and parameter; the encryption and decryption begins accept any.
    ASSERT_EQ(pub.beginEncrypt(0, 7, param_type(hashSha256, hashSha1, NOctetString{1, 2}), {}), NCipherDef::statusOk);
    EXPECT_TRUE(pub.isInOperation(NCipherDef::opEncrypt));
    EXPECT_EQ(pub.format(), 7u);
    EXPECT_EQ(pub.param().label(), (NOctetString{1, 2}));
    ASSERT_EQ(pub.beginVerify(0, 1, param_type(hashSha256), {}), NCipherDef::statusOk);
    EXPECT_TRUE(pub.isInOperation(NCipherDef::opVerify));
    // A second begin replaces the operation under way: after beginVerify the encryption is no
    // longer in progress.
    EXPECT_FALSE(pub.isInOperation(NCipherDef::opEncrypt));
    ASSERT_EQ(priv.beginDecrypt(0, 2, param_type(hashSha256, hashSha256, NOctetString{}), {}), NCipherDef::statusOk);
    ASSERT_EQ(priv.beginSign(0, 2, param_type(hashSha512, hashSha256, 20u), {}), NCipherDef::statusOk);
    EXPECT_TRUE(priv.isInOperation(NCipherDef::opSign | NCipherDef::opSignStream));
    EXPECT_EQ(priv.param().saltLength(), 20u);
    // The one-shot steps refused above left out untouched.
    EXPECT_EQ(out, NOctetString{0xAA});
}

TEST(RsaKeyObject, SigningBeginWithAnUnknownHashThrowsAndStoresNothing) {
    PrivateKey priv;
    ASSERT_EQ(priv.setCrtKey(tinyTriplets(), Number(7)), NCipherDef::statusOk);
    ASSERT_EQ(priv.beginDecrypt(0, 1, {}, {}), NCipherDef::statusOk);
    // The unknown hash id makes the begin throw std::invalid_argument rather than return a status.
    EXPECT_THROW(priv.beginSign(0, 2, param_type(11), {}), std::invalid_argument);
    // The format 1 and the decryption begun before are still in place, so the throw came before
    // anything was stored.
    EXPECT_EQ(priv.format(), 1u);
    EXPECT_TRUE(priv.isInOperation(NCipherDef::opDecrypt));
    PublicKey pub;
    ASSERT_EQ(pub.setKey(Number(143), Number(7)), NCipherDef::statusOk);
    // A negative id throws the same way and leaves no verification begun.
    EXPECT_THROW(pub.beginVerify(0, 2, param_type(-1), {}), std::invalid_argument);
    EXPECT_FALSE(pub.isInOperation(NCipherDef::opVerify));
}

TEST(RsaKeyObject, CopiesAndClonesAreIndependentAndKeepTheOperationUnderWay) {
    std::vector<Triplet> three = tinyTriplets();
    three.push_back({17, 7, 5});
    PrivateKey priv;
    ASSERT_EQ(priv.setCrtKey(three, Number(7)), NCipherDef::statusOk);
    ASSERT_EQ(priv.beginSign(0, 1, param_type(hashSha256), {}), NCipherDef::statusOk);

    const std::unique_ptr<PrivateKey::cipher_type> clone = priv.clone();
    // clone() returns the base cipher_type; the cast shows that the clone is a PrivateKey.
    const auto* copy = dynamic_cast<const PrivateKey*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isInOperation(NCipherDef::opSign));
    EXPECT_EQ(copy->format(), 1u);
    // The stored hash id is the one passed as hashSha256 at the begin.
    EXPECT_EQ(copy->param().hash(), 8);
    EXPECT_EQ(copy->keyStruct(), NRsaDef::keyCrt);
    EXPECT_EQ(copy->keyBits(), 12u);
    EXPECT_EQ(copy->exportKey(), priv.exportKey());

    // Changing the source to a plain two-prime key leaves the clone's three primes and modulus as
    // they were.
    ASSERT_EQ(priv.setKey(Number(143), Number(43), Number(7)), NCipherDef::statusOk);
    EXPECT_EQ(copy->primes().size(), 3u);
    EXPECT_EQ(copy->primes()[2].prime, Number(17));
    EXPECT_EQ(copy->modulus(), Number(2431));

    PublicKey pub;
    ASSERT_EQ(pub.setKey(Number(143), Number(7)), NCipherDef::statusOk);
    ASSERT_EQ(pub.beginVerify(0, 2, param_type(hashSha1, hashSha1, 20u), {}), NCipherDef::statusOk);
    // The copy constructor carries the begun verification and its salt length, as clone() does.
    PublicKey pubCopy(pub);
    EXPECT_TRUE(pubCopy.isInOperation(NCipherDef::opVerify));
    EXPECT_EQ(pubCopy.param().saltLength(), 20u);
    EXPECT_EQ(pubCopy.exportKey(), pub.exportKey());
}

TEST(RsaKeyObject, EveryKeyAndEveryCopyDrawsItsOwnRandomOctets) {
    PublicKey first;
    PublicKey second;
    PublicKey copy(first);
    const NOctetString a = first.randomNonzeroOctets(64);
    const NOctetString b = second.randomNonzeroOctets(64);
    const NOctetString c = copy.randomNonzeroOctets(64);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);  // the copy is seeded anew, not a continuation of the source
    std::set<std::uint8_t> seen;
    // 16384 draws average 64 per value, enough for all 255 nonzero values to appear.
    for (std::uint8_t octet : first.randomNonzeroOctets(16384)) seen.insert(octet);
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(seen.size(), 255u);  // every value 01 to FF
    // A request for 0 octets gives an empty string.
    EXPECT_TRUE(first.randomNonzeroOctets(0).empty());
}

TEST(RsaKeyObject, TheSeamFixesTheNextRandomOctetsOfOneKeyOnly) {
    PrivateKey key;
    NRsaTestSeam::fixRandomOctets(key, {0x00, 0x80, 0xFF, 0x01});
    const PrivateKey copy(key);
    const NOctetString drawn = key.randomNonzeroOctets(3);
    EXPECT_EQ(drawn, (NOctetString{0x00, 0x80, 0xFF}));  // handed out as given, zero included
    // Four octets were fixed and three used, so the fourth, 01, is served first and the generator
    // fills the rest.
    const NOctetString next = key.randomNonzeroOctets(4);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0], 0x01);
    EXPECT_NE(next[1], 0x00);  // then the generator again
    NRsaTestSeam::fixRandomOctets(key, {0x00, 0x80, 0xFF});
    // The copy taken while the key had octets fixed did not inherit them: a copy of it draws from
    // its generator.
    EXPECT_NE(PrivateKey(copy).randomNonzeroOctets(3), (NOctetString{0x00, 0x80, 0xFF}));
}

TEST(RsaKeyInformation, IdentifierParametersAndCapabilitiesNeedNoKey) {
    const PublicKey pub;
    const PrivateKey priv;
    // A DER object identifier: tag 06, length 9, then the nine identifier octets.
    const NOctetString oid{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
    EXPECT_EQ(pub.doOid(), oid);
    EXPECT_EQ(priv.doOid(), oid);
    // 05 00 is the DER encoding of NULL, the parameters that both classes report.
    EXPECT_EQ(pub.doParameters(), (NOctetString{0x05, 0x00}));
    EXPECT_EQ(priv.doParameters(), (NOctetString{0x05, 0x00}));
    // The capability answer is 1 for every mode tried, and needs no key.
    for (std::uint32_t mode : {0u, 1u, 7u}) {
        EXPECT_EQ(pub.capabilitiesFor(mode), 1u);
        EXPECT_EQ(priv.capabilitiesFor(mode), 1u);
    }
}

TEST(RsaKeyInformation, MessageCapacityFollowsTheFormatAndTheKeySize) {
    struct Case {
        std::uint32_t keyBits;
        NRsaDef::rsa_format_type format;
        digest_algorithm_type hash;
        std::uint32_t blockBits;
    };
    // The capacity is the key size in bits less the format's overhead: format 1 takes 11 octets
    // (2048 − 88 = 1960, 1025 − 88 = 937), format 2 takes 2·hLen + 2 (2048 − 42·8 = 1712 with hash
    // 6, 2048 − 66·8 = 1520 with hash 8); format 3, and keys shorter than the overhead, give 0.
    const Case cases[] = {
        {2048, 0, 0, 2048}, {2048, 1, 0, 1960}, {2048, 2, 6, 1712}, {2048, 2, 8, 1520},
        {2048, 3, 8, 0},    {1025, 1, 0, 937},  {80, 1, 0, 0},      {300, 2, 10, 0},  // shorter than the overhead
    };
    for (const Case& c : cases) {
        PublicKey pub;
        PrivateKey priv;
        // numberOfBits gives a modulus of exactly keyBits bits with e = 3; the setters take it,
        // and only the sizes are read.
        ASSERT_EQ(pub.setKey(numberOfBits(c.keyBits), Number(3)), NCipherDef::statusOk);
        ASSERT_EQ(priv.setKey(numberOfBits(c.keyBits), Number(3), Number(3)), NCipherDef::statusOk);
        // MGF1 stays at hash 6 in every case, so only c.hash changes the format 2 overhead.
        ASSERT_EQ(pub.beginEncrypt(0, c.format, param_type(c.hash, 6, NOctetString{}), {}), NCipherDef::statusOk);
        ASSERT_EQ(priv.beginDecrypt(0, c.format, param_type(c.hash, 6, NOctetString{}), {}), NCipherDef::statusOk);
        EXPECT_EQ(pub.blockBits(), c.blockBits) << c.keyBits << " bits, format " << c.format;
        EXPECT_EQ(priv.blockBits(), c.blockBits) << c.keyBits << " bits, format " << c.format;
    }
}

TEST(RsaKeyInformation, ModeOtherThanZeroHidesThePublicKeySizeOnly) {
    PublicKey pub;
    PrivateKey priv;
    ASSERT_EQ(pub.setKey(numberOfBits(2048), Number(3)), NCipherDef::statusOk);
    ASSERT_EQ(priv.setKey(numberOfBits(2048), Number(3), Number(3)), NCipherDef::statusOk);
    EXPECT_EQ(pub.keyBits(), 2048u);
    // Mode 1 on the public key hides its size: keyBits drops from 2048 to 0.
    ASSERT_EQ(pub.beginEncrypt(1, 0, {}, {}), NCipherDef::statusOk);
    ASSERT_EQ(priv.beginDecrypt(1, 0, {}, {}), NCipherDef::statusOk);
    EXPECT_EQ(pub.keyBits(), 0u);
    // The private key still reports 2048 under the same mode.
    EXPECT_EQ(priv.keyBits(), 2048u);
    // Both report a block size of 0 in mode 1, even with format 0, which gave 2048 in mode 0.
    EXPECT_EQ(pub.blockBits(), 0u);
    EXPECT_EQ(priv.blockBits(), 0u);
}

}  // namespace
}  // namespace quorvel::testing
