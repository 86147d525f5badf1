// RSA encryption, decryption, signing and verification through the cipher interface: the
// published PKCS#1 v2.1 examples with their seeds and salts, round trips with OpenSSL for every
// hash it has, raw RSA, the statuses of messages and keys that do not fit, the operation
// states, the streaming forms, and untrusted numbers that do not fit.

#include <gtest/gtest.h>

#include <stdexcept>

#include "rsa_test_support.h"

namespace quorvel::testing {
namespace {

using param_type = NRsaDef::rsa_param_type;
constexpr auto ok = NCipherDef::statusOk;
constexpr auto mismatch = NCipherDef::statusMismatch;
constexpr auto badEncoding = NCipherDef::statusBadEncoding;

// The streaming steps, which the cipher interface keeps protected.
class StreamingPrivateKey : public PrivateKey {
public:
    using PrivateKey::doSignFinal;
    using PrivateKey::doSignUpdate;
};
class StreamingPublicKey : public PublicKey {
public:
    using PublicKey::doVerifyFinal;
    using PublicKey::doVerifyUpdate;
};

// The published example key of that name.
Json exampleKey(const std::string& name) {
    const Json keys = readJson("rsa/pkcs1_v21_keys.json");
    for (const Json& key : keys.at("keys")) {
        if (key.at("name") == name) return key;
    }
    ADD_FAILURE() << "no key " << name;
    return Json::object();
}

// A begin, then one one-shot step that must answer `expected`; its output.
template <class Key, class Begin, class Step>
NOctetString beginAndRun(Key& key, Begin begin, Step step, NRsaDef::rsa_format_type format, const param_type& param,
                         const NOctetString& input, NCipherDef::status_type expected) {
    NOctetString out;
    EXPECT_EQ((key.*begin)(0, format, param, {}), ok);
    EXPECT_EQ((key.*step)(input, out), expected);
    return out;
}

NOctetString encryptWith(PublicKey& key, NRsaDef::rsa_format_type format, const param_type& param,
                         const NOctetString& message, NCipherDef::status_type expected = ok) {
    return beginAndRun(key, &PublicKey::beginEncrypt, &PublicKey::encrypt, format, param, message, expected);
}

NOctetString decryptWith(PrivateKey& key, NRsaDef::rsa_format_type format, const param_type& param,
                         const NOctetString& ciphertext, NCipherDef::status_type expected = ok) {
    return beginAndRun(key, &PrivateKey::beginDecrypt, &PrivateKey::decrypt, format, param, ciphertext, expected);
}

NOctetString signWith(PrivateKey& key, NRsaDef::rsa_format_type format, const param_type& param,
                      const NOctetString& message, NCipherDef::status_type expected = ok) {
    return beginAndRun(key, &PrivateKey::beginSign, &PrivateKey::sign, format, param, message, expected);
}

NCipherDef::status_type verifyWith(PublicKey& key, NRsaDef::rsa_format_type format, const param_type& param,
                                   const NOctetString& signature, const NOctetString& message) {
    EXPECT_EQ(key.beginVerify(0, format, param, {}), ok);
    return key.verify(signature, message);
}

// ---- Published examples

// PKCS #1 v2.1 oaep-vect.txt and pss-vect.txt: SHA-1 with MGF1-SHA-1, an empty label and
// 20-octet salts. With the example's seed or salt handed to the key, encryption and signing
// must give the published octets; decryption and verification undo them, with the key in plain
// and in CRT form. The keys run from 1024 to 2048 bits; those of 1025 bits give PSS blocks one
// octet shorter than the key.
TEST(RsaOperation, PublishedOaepAndPssExamplesWithTheirSeedsAndSalts) {
    const Json examples = readJson("rsa/pkcs1_v21_examples.json");
    int checked = 0;
    for (const bool oaep : {true, false}) {
        const param_type param =
            oaep ? param_type(hashSha1, hashSha1, NOctetString{}) : param_type(hashSha1, hashSha1, 20u);
        for (const Json& example : examples.at(oaep ? "oaep" : "pss")) {
            SCOPED_TRACE(example.at("name").get<std::string>());
            KeyForms forms(exampleKey(example.at("key")));
            const NOctetString message = hexOctets(example.at("message"));
            const NOctetString random = hexOctets(example.at("random"));
            const NOctetString result = hexOctets(example.at("result"));
            for (PrivateKey* key : {&forms.plain, &forms.crt}) {
                if (oaep) {
                    EXPECT_EQ(decryptWith(*key, NRsaDef::formatPkcs1V21, param, result), message);
                } else {
                    NRsaTestSeam::fixRandomOctets(*key, random);
                    EXPECT_EQ(signWith(*key, NRsaDef::formatPkcs1V21, param, message), result);
                }
            }
            if (oaep) {
                NRsaTestSeam::fixRandomOctets(forms.pub, random);
                EXPECT_EQ(encryptWith(forms.pub, NRsaDef::formatPkcs1V21, param, message), result);
            } else {
                EXPECT_EQ(verifyWith(forms.pub, NRsaDef::formatPkcs1V21, param, result, message), ok);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 120);
}

// ---- OpenSSL

class RsaOperationOpenssl : public ::testing::TestWithParam<std::pair<unsigned, unsigned>> {};

// Each hash with another one for MGF1, a label and a salt of the hash's length where the key
// has room for them: our ciphertexts and signatures are taken by OpenSSL and OpenSSL's by us,
// and the deterministic PKCS#1 v1.5 signatures are the same octets.
TEST_P(RsaOperationOpenssl, CiphertextsAndSignaturesTravelBothWays) {
    const auto [bits, primes] = GetParam();
    const Pkey key = generateKey(bits, primes);
    ASSERT_TRUE(key);
    KeyForms forms(keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_N), keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_E),
                   keyNumber(key.get(), OSSL_PKEY_PARAM_RSA_D), opensslTriplets(key.get(), primes));
    const std::uint32_t k = (bits + 7) / 8;
    std::mt19937_64 rng(bits);
    using Step = OpensslRsa::Step;
    int hashesRun = 0;
    for (const auto& [hash, name] : opensslHashes()) {
        const Md md(EVP_MD_fetch(nullptr, name, nullptr));
        const digest_algorithm_type mgfHash = hash == hashSha1 ? hashSha256 : hashSha1;
        const Md mgfMd(EVP_MD_fetch(nullptr, mgfHash == hashSha1 ? "SHA1" : "SHA256", nullptr));
        if (!md) continue;  // this OpenSSL lacks it
        SCOPED_TRACE(name);
        ++hashesRun;
        const std::uint32_t hLen = digestBitsOf(hash) / 8;
        NOctetString message(k / 3);
        for (std::uint8_t& octet : message) octet = static_cast<std::uint8_t>(rng());
        const NOctetString label{0x4C, 0x00, static_cast<std::uint8_t>(hash)};

        if (k >= 2 * hLen + 2 + message.size()) {
            const param_type oaep(hash, mgfHash, label);
            const OpensslRsa theirs{key.get(), RSA_PKCS1_OAEP_PADDING, md.get(), mgfMd.get(), label};
            const NOctetString ours = encryptWith(forms.pub, NRsaDef::formatPkcs1V21, oaep, message);
            EXPECT_EQ(ours.size(), k);
            EXPECT_EQ(theirs.run(Step::decrypt, ours), message);
            EXPECT_EQ(decryptWith(forms.crt, NRsaDef::formatPkcs1V21, oaep, theirs.run(Step::encrypt, message)), message);
        }
        const OpensslRsa v15{key.get(), RSA_PKCS1_PADDING, md.get(), nullptr, {}};
        EXPECT_EQ(v15.run(Step::decrypt, encryptWith(forms.pub, NRsaDef::formatPkcs1V15, {}, message)), message);
        EXPECT_EQ(decryptWith(forms.crt, NRsaDef::formatPkcs1V15, {}, v15.run(Step::encrypt, message)), message);

        const NOctetString signature = signWith(forms.crt, NRsaDef::formatPkcs1V15, param_type(hash), message);
        EXPECT_EQ(signature, v15.run(Step::sign, message));
        EXPECT_EQ(v15.run(Step::verify, message, signature), NOctetString{1});
        EXPECT_EQ(verifyWith(forms.pub, NRsaDef::formatPkcs1V15, param_type(hash), signature, message), ok);

        const std::uint32_t emLen = (bits + 6) / 8;
        const std::uint32_t salt = std::min(hLen, emLen - hLen - 2);
        const param_type pss(hash, mgfHash, salt);
        const OpensslRsa theirsPss{key.get(), RSA_PKCS1_PSS_PADDING, md.get(), mgfMd.get(), {}, static_cast<int>(salt)};
        const NOctetString ourPss = signWith(forms.crt, NRsaDef::formatPkcs1V21, pss, message);
        EXPECT_EQ(ourPss.size(), k);
        EXPECT_EQ(theirsPss.run(Step::verify, message, ourPss), NOctetString{1});
        EXPECT_EQ(verifyWith(forms.pub, NRsaDef::formatPkcs1V21, pss, theirsPss.run(Step::sign, message), message), ok);
        EXPECT_EQ(verifyWith(forms.pub, NRsaDef::formatPkcs1V21, param_type(hash, mgfHash, salt + 1), ourPss, message),
                  NCipherDef::statusMismatch);
    }
    EXPECT_GE(hashesRun, 6);
}

// 1025 bits: PSS blocks one octet shorter than the key; a 2048-bit three-prime key.
INSTANTIATE_TEST_SUITE_P(Shapes, RsaOperationOpenssl,
                         ::testing::Values(std::make_pair(1025u, 2u), std::make_pair(2048u, 3u)), shapeName);

// ---- Raw RSA

class RsaRaw : public ::testing::Test {
protected:
    RsaRaw() : forms(exampleKey("oaep-vect example 1")), k(128) {}
    KeyForms forms;
    const std::uint32_t k;
};

TEST_F(RsaRaw, MessagesAreUnsignedNumbersAndResultsAreKOctets) {
    // 0 encrypts and decrypts to k zero octets, also from an empty string.
    EXPECT_EQ(encryptWith(forms.pub, 0, {}, {}), NOctetString(k, 0));
    EXPECT_EQ(decryptWith(forms.crt, 0, {}, {}), NOctetString(k, 0));

    // A top bit set is no sign; leading zero octets change nothing; the result is k octets.
    const NOctetString message{0x80, 0x01, 0xFF};
    const NOctetString ciphertext = encryptWith(forms.pub, 0, {}, message);
    const NOctetString padded = concat(NOctetString(k - message.size(), 0), message);
    const Pkey openssl = opensslRead(forms.crt.exportKey(), true);
    ASSERT_TRUE(openssl);
    EXPECT_EQ(ciphertext, opensslRaw(openssl.get(), padded, false));
    EXPECT_EQ(encryptWith(forms.pub, 0, {}, padded), ciphertext);
    for (PrivateKey* key : {&forms.plain, &forms.crt}) EXPECT_EQ(decryptWith(*key, 0, {}, ciphertext), padded);

}

TEST_F(RsaRaw, SignaturesOfTheDigestItself) {
    // A message whose SHA-256 digest starts with an octet of 80 or more: signed as a positive
    // number, the same as OpenSSL's raw private operation on it.
    NOctetString message{0};
    NOctetString digest;
    for (;; ++message[0]) {
        const auto d = createDigest(hashSha256);
        ASSERT_TRUE(d->begin() && d->digest(message, digest));
        if (digest[0] >= 0x80) break;
    }
    const NOctetString signature = signWith(forms.crt, 0, param_type(hashSha256), message);
    const NOctetString padded = concat(NOctetString(k - digest.size(), 0), digest);
    const Pkey openssl = opensslRead(forms.crt.exportKey(), true);
    EXPECT_EQ(signature, opensslRaw(openssl.get(), padded, true));
    EXPECT_EQ(signWith(forms.plain, 0, param_type(hashSha256), message), signature);
    EXPECT_EQ(verifyWith(forms.pub, 0, param_type(hashSha256), signature, message), ok);
    EXPECT_EQ(verifyWith(forms.pub, 0, param_type(hashSha256), signature, NOctetString{1}), NCipherDef::statusMismatch);
    EXPECT_EQ(verifyWith(forms.pub, 0, param_type(hashSha1), signature, message), NCipherDef::statusMismatch);
}

// ---- Statuses

// A 1024-bit key (k = 128).
class RsaStatus : public RsaRaw {};

TEST_F(RsaStatus, MessagesTooLongForTheEncoding) {
    // EME-PKCS1-v1_5 takes k - 11 octets; OAEP with SHA-1 k - 42.
    EXPECT_EQ(encryptWith(forms.pub, 1, {}, NOctetString(k - 11, 7)).size(), k);
    const param_type oaep(hashSha1, hashSha1, NOctetString{});
    EXPECT_EQ(encryptWith(forms.pub, 2, oaep, NOctetString(k - 42, 7)).size(), k);
    NOctetString out{0xAA};
    ASSERT_EQ(forms.pub.beginEncrypt(0, 1, {}, {}), ok);
    EXPECT_EQ(forms.pub.encrypt(NOctetString(k - 10, 7), out), NCipherDef::statusBadLength);
    ASSERT_EQ(forms.pub.beginEncrypt(0, 2, oaep, {}), ok);
    EXPECT_EQ(forms.pub.encrypt(NOctetString(k - 41, 7), out), NCipherDef::statusBadLength);
    // A raw message longer than the numbers hold is refused, not cut.
    ASSERT_EQ(forms.pub.beginEncrypt(0, 0, {}, {}), ok);
    EXPECT_EQ(forms.pub.encrypt(NOctetString(4097, 1), out), NCipherDef::statusBadLength);
    EXPECT_EQ(out, NOctetString{0xAA});
}

TEST_F(RsaStatus, KeysTooShortForTheEncoding) {
    // OAEP with SHA-512 needs k >= 130.
    const param_type oaep(hashSha512, hashSha512, NOctetString{});
    encryptWith(forms.pub, 2, oaep, {}, NCipherDef::statusBadLength);
    decryptWith(forms.crt, 2, oaep, NOctetString(k, 1), NCipherDef::statusBadLength);
    // PSS with SHA-512 and a 64-octet salt needs emLen >= 130.
    const param_type pss(hashSha512, hashSha512, 64u);
    signWith(forms.crt, 2, pss, {1}, NCipherDef::statusBadLength);
    const NOctetString pssSignature = signWith(forms.crt, 2, param_type(hashSha512, hashSha512, 62u), {1});
    EXPECT_EQ(verifyWith(forms.pub, 2, param_type(hashSha512, hashSha512, 62u), pssSignature, {1}), ok);
    EXPECT_EQ(verifyWith(forms.pub, 2, pss, pssSignature, {1}), NCipherDef::statusMismatch);

    // EMSA-PKCS1-v1_5 with SHA-512 needs 83 + 11 octets: a 744-bit key is one octet short.
    Number n(1);
    n <<= 743;
    n += forms.pub.publicExponent();
    PrivateKey shortKey;
    PublicKey shortPublic;
    ASSERT_EQ(shortKey.setKey(n, Number(3), Number(3)), ok);
    ASSERT_EQ(shortPublic.setKey(n, Number(3)), ok);
    signWith(shortKey, 1, param_type(hashSha512), {1}, NCipherDef::statusBadLength);
    EXPECT_EQ(verifyWith(shortPublic, 1, param_type(hashSha512), {2}, {1}), NCipherDef::statusBadLength);
}

TEST_F(RsaStatus, FormatsOtherThanZeroToTwo) {
    NOctetString out{0xAA};
    encryptWith(forms.pub, 3, {}, {1}, NCipherDef::statusBadMode);
    decryptWith(forms.crt, 3, {}, {1}, NCipherDef::statusBadMode);
    signWith(forms.crt, 3, param_type(hashSha256), {1}, NCipherDef::statusBadMode);
    EXPECT_EQ(verifyWith(forms.pub, 3, param_type(hashSha256), {1}, {1}), NCipherDef::statusBadMode);
    // Decryption runs the primitive first: a key that cannot run it answers that.
    PrivateKey noExponent;
    ASSERT_EQ(noExponent.setKey(forms.pub.modulus(), Number(0), Number(0)), ok);
    decryptWith(noExponent, 3, {}, {1}, NCipherDef::statusNotReady);
    signWith(noExponent, 1, param_type(hashSha256), {1}, NCipherDef::statusNotReady);
}

TEST_F(RsaStatus, OperationStates) {
    NOctetString out;
    // Only a begun operation runs, and success ends it.
    EXPECT_EQ(forms.pub.encrypt({1}, out), NCipherDef::statusNotReady);
    encryptWith(forms.pub, 1, {}, {1});
    EXPECT_EQ(forms.pub.encrypt({1}, out), NCipherDef::statusNotReady);
    // A failure leaves it begun: the next step may succeed.
    ASSERT_EQ(forms.crt.beginDecrypt(0, 1, {}, {}), ok);
    EXPECT_EQ(forms.crt.decrypt(NOctetString(k, 0), out), NCipherDef::statusBadEncoding);
    EXPECT_EQ(forms.crt.decrypt(encryptWith(forms.pub, 1, {}, {9}), out), ok);
    EXPECT_EQ(out, NOctetString{9});
    EXPECT_EQ(forms.crt.decrypt(NOctetString(k, 0), out), NCipherDef::statusNotReady);
    // A mismatch leaves the verification begun.
    const NOctetString signature = signWith(forms.crt, 1, param_type(hashSha256), {5});
    ASSERT_EQ(forms.pub.beginVerify(0, 1, param_type(hashSha256), {}), ok);
    EXPECT_EQ(forms.pub.verify(signature, {6}), NCipherDef::statusMismatch);
    EXPECT_EQ(forms.pub.verify({}, {5}), NCipherDef::statusMismatch);  // the number 0
    EXPECT_EQ(forms.pub.verify(signature, {5}), ok);
    EXPECT_EQ(forms.pub.verify(signature, {5}), NCipherDef::statusNotReady);
    // An unknown hash id throws out of the step, which writes nothing.
    out = {0xAA};
    ASSERT_EQ(forms.pub.beginEncrypt(0, 2, param_type(11, hashSha1, NOctetString{}), {}), ok);
    EXPECT_THROW(forms.pub.encrypt({1}, out), std::invalid_argument);
    EXPECT_EQ(out, NOctetString{0xAA});
}

// A public key begun with a mode other than 0 reports no key size: k is 0.
TEST_F(RsaStatus, PublicKeyBegunInAnotherMode) {
    NOctetString out;
    for (NRsaDef::rsa_format_type format : {1u, 2u}) {
        ASSERT_EQ(forms.pub.beginEncrypt(1, format, param_type(hashSha1, hashSha1, NOctetString{}), {}), ok);
        EXPECT_EQ(forms.pub.encrypt({1}, out), NCipherDef::statusBadLength);
    }
    ASSERT_EQ(forms.pub.beginEncrypt(1, 0, {}, {}), ok);
    ASSERT_EQ(forms.pub.encrypt({2}, out), ok);
    EXPECT_EQ(out, numberOctets(unsignedNumber(encryptWith(forms.pub, 0, {}, {2}))));  // shortest form
    // The private key is not affected by the mode.
    const NOctetString signature = signWith(forms.crt, 1, param_type(hashSha1), {3});
    ASSERT_EQ(forms.crt.beginSign(1, 1, param_type(hashSha1), {}), ok);
    ASSERT_EQ(forms.crt.sign({3}, out), ok);
    EXPECT_EQ(out, signature);
    ASSERT_EQ(forms.pub.beginVerify(1, 1, param_type(hashSha1), {}), ok);
    EXPECT_EQ(forms.pub.verify(signature, {3}), NCipherDef::statusBadLength);
    ASSERT_EQ(forms.pub.beginVerify(1, 2, param_type(hashSha1, hashSha1, 20u), {}), ok);
    EXPECT_EQ(forms.pub.verify(signature, {3}), NCipherDef::statusMismatch);
}

// ---- Streaming

TEST(RsaStreaming, UpdatesAndFinalAgreeWithTheOneShotForms) {
    const Json key = exampleKey("oaep-vect example 2");  // 1025 bits
    StreamingPrivateKey priv;
    StreamingPublicKey pub;
    ASSERT_EQ(priv.setCrtKey(jsonTriplets(key), jsonNumber(key, "publicExponent")), ok);
    ASSERT_EQ(pub.setKey(jsonNumber(key, "modulus"), jsonNumber(key, "publicExponent")), ok);
    const NOctetString message{1, 2, 3, 4, 5, 6, 7};
    for (NRsaDef::rsa_format_type format : {0u, 1u, 2u}) {
        SCOPED_TRACE(format);
        const param_type param(hashSha256, hashSha1, 32u);
        const NOctetString oneShot = signWith(priv, format, param, message);
        NOctetString streamed;
        ASSERT_EQ(priv.beginSign(0, format, param, {}), ok);
        EXPECT_EQ(priv.doSignUpdate({1, 2, 3}), ok);
        EXPECT_EQ(priv.doSignUpdate({}), ok);
        EXPECT_EQ(priv.doSignUpdate({4, 5, 6, 7}), ok);
        ASSERT_EQ(priv.doSignFinal(streamed), ok);
        if (format != 2) {
            EXPECT_EQ(streamed, oneShot);  // PSS draws a fresh salt
        }
        EXPECT_EQ(priv.doSignFinal(streamed), NCipherDef::statusNotReady);
        EXPECT_EQ(priv.doSignUpdate({1}), NCipherDef::statusNotReady);

        ASSERT_EQ(pub.beginVerify(0, format, param, {}), ok);
        EXPECT_EQ(pub.doVerifyUpdate({1, 2, 3, 4}), ok);
        EXPECT_EQ(pub.doVerifyUpdate({5, 6, 7}), ok);
        EXPECT_EQ(pub.doVerifyFinal(streamed), ok);
        EXPECT_EQ(pub.doVerifyFinal(streamed), NCipherDef::statusNotReady);
        // The one-shot step starts the digest again: earlier updates do not count.
        ASSERT_EQ(pub.beginVerify(0, format, param, {}), ok);
        EXPECT_EQ(pub.doVerifyUpdate({9, 9}), ok);
        EXPECT_EQ(pub.verify(oneShot, message), ok);

        // A final right after the begin: the empty message.
        ASSERT_EQ(priv.beginSign(0, format, param, {}), ok);
        ASSERT_EQ(priv.doSignFinal(streamed), ok);
        EXPECT_EQ(verifyWith(pub, format, param, streamed, {}), ok);
    }
    // Without a running digest the steps refuse.
    StreamingPrivateKey fresh;
    NOctetString out;
    EXPECT_EQ(fresh.doSignUpdate({1}), NCipherDef::statusNotReady);
    EXPECT_EQ(fresh.doSignFinal(out), NCipherDef::statusNotReady);
    EXPECT_EQ(StreamingPublicKey().doVerifyFinal({1}), NCipherDef::statusNotReady);
}

// ---- Untrusted numbers that do not fit

// A valid signature, or ciphertext, behind octets that carry it beyond the numbers' capacity:
// cut to the capacity it would be the valid one again; it lies above n, so it is refused.
TEST(RsaUntrustedInput, ValuesBeyondTheCapacityAreRefused) {
    KeyForms forms(exampleKey("oaep-vect example 10"));  // 2048 bits
    const std::uint32_t k = 256;
    const NOctetString message{0x11, 0x22};
    const NOctetString junk = concat({0x01}, NOctetString(4096 - k, 0));  // above the low 4096 octets
    for (NRsaDef::rsa_format_type format : {0u, 1u, 2u}) {
        SCOPED_TRACE(format);
        const param_type param(hashSha256, hashSha256, 32u);
        const NOctetString signature = signWith(forms.crt, format, param, message);
        EXPECT_EQ(verifyWith(forms.pub, format, param, concat(junk, signature), message), mismatch);
        // A signature is k octets: zeros in front make it longer, and it is refused.
        EXPECT_EQ(verifyWith(forms.pub, format, param, concat(NOctetString(5000, 0), signature), message), mismatch);
    }
    const NOctetString ciphertext = encryptWith(forms.pub, 1, {}, message);
    decryptWith(forms.crt, 1, {}, concat(junk, ciphertext), badEncoding);
    EXPECT_EQ(decryptWith(forms.crt, 1, {}, ciphertext), message);
}

// A key of 8j + 1 bits: the PSS block has k - 1 octets. A representative whose top octet is
// not zero is no PSS block, even when its low k - 1 octets are a valid one.
TEST(RsaUntrustedInput, PssRepresentativeLongerThanTheBlockIsAMismatch) {
    KeyForms forms(exampleKey("pss-vect example 2"));  // 1025 bits: k 129, emLen 128
    ASSERT_EQ(forms.pub.keyBits(), 1025u);
    const NOctetString message{0x42};
    const auto digest = createDigest(hashSha1);
    NOctetString h;
    ASSERT_TRUE(digest->begin() && digest->digest(message, h));
    // m = 2^1024 + EM, below n: its last 128 octets are the valid block EM.
    NOctetString em;
    Number m;
    for (std::uint8_t salt = 1;; ++salt) {
        NRsaTestSeam::fixRandomOctets(forms.crt, NOctetString(20, salt));
        ASSERT_EQ(forms.crt.encodeEmsaPss(hashSha1, hashSha1, 20, h, em, 1024), ok);
        m = unsignedNumber(em);
        m += Number(1) << 1024;
        if (m < forms.pub.modulus()) break;
    }
    const param_type param(hashSha1, hashSha1, 20u);
    Number s;
    ASSERT_TRUE(forms.crt.privateOperation(unsignedNumber(em), s));
    EXPECT_EQ(verifyWith(forms.pub, 2, param, s.toOctets(129, true), message), ok);
    ASSERT_TRUE(forms.crt.privateOperation(m, s));
    EXPECT_EQ(verifyWith(forms.pub, 2, param, s.toOctets(129, true), message), NCipherDef::statusMismatch);
}

// ---- Numbers at or above the modulus

// Octets of one number x below n, read as x: x, x without its leading zeros, and x behind a 00
// (more than k octets, which must get `longer`). Then octets of numbers at or above n, which
// must get `above`: x + n (the residue of x), 01 followed by x (2^8k + x, one octet longer than
// k), and n (the residue 0).
struct NumberForm {
    const char* why;
    NOctetString octets;
    NCipherDef::status_type status;
};
std::vector<NumberForm> numberForms(const NOctetString& x, const Number& n, NCipherDef::status_type above,
                                    NCipherDef::status_type longer) {
    Number sum = unsignedNumber(x);
    sum += n;
    const auto significant = std::find_if(x.begin(), x.end(), [](std::uint8_t octet) { return octet != 0; });
    return {{"x", x, ok},
            {"00 then x", concat({0x00}, x), longer},
            {"x without its leading zeros", NOctetString(significant, x.end()), ok},
            {"x + n", numberOctets(sum), above},
            {"01 then x", concat({0x01}, x), above},
            {"n", numberOctets(n), above}};
}

// A signature stands for one number below n. For a 1025-bit key s + n still has k octets, and
// 01 followed by s (2^8k + s) k + 1 octets: both have the residue of a valid s and must not
// verify, in every format and through the streaming step too. Zeros left out of s keep the
// number; zeros in front make the signature longer than k octets, which does not verify.
TEST(RsaOutOfRange, SignaturesAtOrAboveTheModulusAreMismatches) {
    const Json key = exampleKey("pss-vect example 2");  // 1025 bits
    KeyForms forms(key);
    StreamingPublicKey streaming;
    ASSERT_EQ(streaming.setKey(forms.pub.modulus(), forms.pub.publicExponent()), ok);
    const std::uint32_t k = 129;
    const Number& n = forms.pub.modulus();
    const NOctetString message{0x5A, 0x17};
    for (NRsaDef::rsa_format_type format : {0u, 1u, 2u}) {
        SCOPED_TRACE(format);
        const param_type param(hashSha256, hashSha1, 20u);
        const NOctetString s = signWith(forms.crt, format, param, message);
        ASSERT_EQ(s.size(), k);
        const std::vector<NumberForm> cases = numberForms(s, n, mismatch, mismatch);
        ASSERT_EQ(cases[3].octets.size(), k);  // s + n
        for (const NumberForm& c : cases) {
            SCOPED_TRACE(c.why);
            EXPECT_EQ(verifyWith(forms.pub, format, param, c.octets, message), c.status);
            ASSERT_EQ(streaming.beginVerify(0, format, param, {}), ok);
            ASSERT_EQ(streaming.doVerifyUpdate(message), ok);
            EXPECT_EQ(streaming.doVerifyFinal(c.octets), c.status);
        }
    }
}

// A ciphertext stands for one number below n: c + n, 01 followed by c, and n itself (whose
// residue 0 is a valid raw ciphertext) are refused with statusBadEncoding by the plain key, the
// CRT key, and a CRT key stored without n (e = 0), which is bounded by the product of its primes.
TEST(RsaOutOfRange, CiphertextsAtOrAboveTheModulusAreRefused) {
    const Json key = exampleKey("oaep-vect example 2");  // 1025 bits
    KeyForms forms(key);
    PrivateKey withoutModulus;
    ASSERT_EQ(withoutModulus.setCrtKey(jsonTriplets(key), Number()), ok);
    ASSERT_TRUE(withoutModulus.modulus().isZero());
    const std::uint32_t k = 129;
    const Number& n = forms.pub.modulus();
    const NOctetString message{0x4D, 0x45};
    for (NRsaDef::rsa_format_type format : {0u, 1u, 2u}) {
        SCOPED_TRACE(format);
        const param_type param(hashSha1, hashSha1, NOctetString{});
        const NOctetString c = encryptWith(forms.pub, format, param, message);
        const NOctetString plain = format == 0 ? concat(NOctetString(k - message.size(), 0), message) : message;
        for (PrivateKey* privateKey : {&forms.plain, &forms.crt, &withoutModulus}) {
            for (const NumberForm& x : numberForms(c, n, badEncoding, ok)) {
                SCOPED_TRACE(x.why);
                const NOctetString out = decryptWith(*privateKey, format, param, x.octets, x.status);
                if (x.status == ok) {
                    EXPECT_EQ(out, plain);
                }
            }
        }
    }
}

// ---- OAEP padding

// OAEP blocks built by hand and sent through raw RSA: a block whose padding string holds an
// octet other than 00 is refused (statusBadEncoding) by every key form, as OpenSSL refuses it;
// the standard block decrypts to its message with both.
TEST(RsaOaepPadding, PaddingOctetsOtherThanZeroAreRefused) {
    KeyForms forms(exampleKey("oaep-vect example 10"));  // 2048 bits
    const std::size_t k = 256;
    const std::size_t hLen = 32;
    const Pkey openssl = opensslRead(forms.crt.exportKey(), true);
    ASSERT_TRUE(openssl);
    const Md md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    ASSERT_TRUE(md);
    const OpensslRsa theirs{openssl.get(), RSA_PKCS1_OAEP_PADDING, md.get(), md.get(), {}};
    const param_type param(hashSha256, hashSha256, NOctetString{});
    NOctetString labelHash;
    const auto digest = createDigest(hashSha256);
    ASSERT_TRUE(digest->begin() && digest->digest({}, labelHash));
    const NOctetString message{0x6D, 0x01, 0x00};
    const std::size_t psLength = k - message.size() - 2 * hLen - 2;
    auto paddingWith = [psLength](std::size_t at, std::uint8_t octet) {
        NOctetString ps(psLength, 0x00);
        ps[at] = octet;
        return ps;
    };
    const struct {
        const char* why;
        NOctetString ps;
        NCipherDef::status_type status;
    } cases[] = {
        {"zero octets", NOctetString(psLength, 0x00), ok},
        {"first octet 05", paddingWith(0, 0x05), badEncoding},
        {"last octet 80", paddingWith(psLength - 1, 0x80), badEncoding},
        {"every octet FF", NOctetString(psLength, 0xFF), badEncoding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const NOctetString block = oaepBlock(hashSha256, concat(labelHash, concat(c.ps, concat({0x01}, message))),
                                             NOctetString(hLen, 0x5E));
        ASSERT_EQ(block.size(), k);
        const NOctetString ciphertext = encryptWith(forms.pub, NRsaDef::formatNone, {}, block);
        for (PrivateKey* privateKey : {&forms.plain, &forms.crt}) {
            const NOctetString out = decryptWith(*privateKey, NRsaDef::formatPkcs1V21, param, ciphertext, c.status);
            EXPECT_EQ(out, c.status == ok ? message : NOctetString{});
        }
        EXPECT_EQ(theirs.run(OpensslRsa::Step::decrypt, ciphertext), c.status == ok ? message : NOctetString{});
    }
}

}  // namespace
}  // namespace quorvel::testing
