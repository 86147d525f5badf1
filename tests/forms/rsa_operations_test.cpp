// The RSA page's four operations driven through its buttons, against OpenSSL on the same key
// pair: plain and CRT keys of 1024 and 2048 bits and a CRT key of 4096 bits, raw RSA, PKCS#1
// v1.5, OAEP with a label and PSS with a salt length, for every hash OpenSSL has, in both
// directions; the hashes OpenSSL lacks round trip through the page. Also the result boxes and
// the operations' edge cases.
#include "rsa_page_support.h"

#include "rsa/rsa_test_support.h"

#include <map>

using namespace mainform_test;
using quorvel::NOctetString;
using quorvel::testing::Md;
using quorvel::testing::OpensslRsa;
using quorvel::testing::Pkey;
using Step = OpensslRsa::Step;

namespace {

// One OpenSSL key per size, made once for the whole run.
EVP_PKEY* OpensslKey(unsigned bits) {
    static std::map<unsigned, Pkey> keys;
    Pkey& key = keys[bits];
    if (!key) key = quorvel::testing::generateKey(bits, 2);
    return key.get();
}

QString NumberText(EVP_PKEY* key, const char* name) {
    NOctetString octets = quorvel::testing::numberOctets(quorvel::testing::keyNumber(key, name));
    if (octets.size() > 1 && octets.front() == 0) octets.erase(octets.begin());
    return QHex(octets);
}

NOctetString Concat(NOctetString a, const NOctetString& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct KeyCase {
    unsigned bits;
    int keyType;
};

class RsaOperations : public RsaPageTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    void SetUp() override {
        key = OpensslKey(GetParam().bits);
        ASSERT_NE(key, nullptr);
        k = (GetParam().bits + 7) / 8;
        form->RsaKeyTypes->SetItemIndex(GetParam().keyType);
        UserReplace(form->RsaModulus, NumberText(key, OSSL_PKEY_PARAM_RSA_N));
        UserReplace(form->RsaPubExp, NumberText(key, OSSL_PKEY_PARAM_RSA_E));
        // Both forms of the private key; the key type decides which is read.
        UserReplace(form->RsaPrivExp, NumberText(key, OSSL_PKEY_PARAM_RSA_D));
        UserReplace(form->RsaPrime1, NumberText(key, OSSL_PKEY_PARAM_RSA_FACTOR1));
        UserReplace(form->RsaPrime2, NumberText(key, OSSL_PKEY_PARAM_RSA_FACTOR2));
        UserReplace(form->RsaExp1, NumberText(key, OSSL_PKEY_PARAM_RSA_EXPONENT1));
        UserReplace(form->RsaExp2, NumberText(key, OSSL_PKEY_PARAM_RSA_EXPONENT2));
        UserReplace(form->RsaCoeff, NumberText(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
        ASSERT_EQ(form->RsaKeyLength->Caption(), QString::number(GetParam().bits));
    }

    // Encrypts `message` with the page; the cipher text it writes.
    NOctetString Encrypt(const NOctetString& message) {
        UserReplace(form->RsaPlain, QHex(message));
        if (!Click(form->ButtonRsaEncrypt)) return {};
        return FieldOctets(*form, form->RsaCipher);
    }
    // Decrypts with the page; the plain text it writes.
    NOctetString Decrypt(const NOctetString& cipherText) {
        form->RsaPlain->Clear();
        UserReplace(form->RsaCipher, QHex(cipherText));
        if (!Click(form->ButtonRsaDecrypt)) return {};
        return FieldOctets(*form, form->RsaPlain);
    }
    NOctetString Sign(const NOctetString& message) {
        UserReplace(form->RsaPlain, QHex(message));
        if (!Click(form->ButtonRsaSign)) return {};
        return FieldOctets(*form, form->RsaCipher);
    }
    // The text of the verification box.
    QString Verify(const NOctetString& message, const NOctetString& signature) {
        UserReplace(form->RsaPlain, QHex(message));
        UserReplace(form->RsaCipher, QHex(signature));
        script().messages.clear();
        if (!Click(form->ButtonRsaVerify)) return {};
        EXPECT_EQ(script().messages.size(), 1u);
        EXPECT_EQ(script().messages.back().caption, "署名検証結果");
        EXPECT_TRUE(form->ButtonRsaVerify->Enabled());
        return LastMessage();
    }

    EVP_PKEY* key = nullptr;
    std::size_t k = 0;
};

const QString good = QStringLiteral("○ 正常な署名です");
const QString bad = QStringLiteral("× 異常な署名です");

// Hashes OpenSSL does not have: only round trips through the page.
constexpr Hash pageOnlyHashes[] = {md2, ripemd128, ripemd256, ripemd320};

}  // namespace

TEST_P(RsaOperations, RawAndPkcs1V15Encryption) {
    const OpensslRsa v15{key, RSA_PKCS1_PADDING, nullptr, nullptr, {}};
    // Raw: the k octets of the result, leading zeros included, both ways.
    UserPick(form->RsaCipherFormats, formatNone);
    const NOctetString message = Concat({0x00, 0x00}, Octets(k - 3, 1));
    const NOctetString cipherText = Encrypt(message);
    ASSERT_EQ(cipherText.size(), k);
    EXPECT_EQ(quorvel::testing::opensslRaw(key, cipherText, true), Concat({0}, message));
    EXPECT_EQ(Decrypt(quorvel::testing::opensslRaw(key, Concat({0}, message), false)), Concat({0}, message))
        << "raw decryption writes all k octets";

    UserPick(form->RsaCipherFormats, formatV15);
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, k / 3, k - 11}) {
        SCOPED_TRACE(length);
        const NOctetString m = Octets(length, static_cast<unsigned>(length));
        if (length > 0) {
            const NOctetString c = Encrypt(m);
            EXPECT_EQ(c.size(), k);
            EXPECT_EQ(v15.run(Step::decrypt, c), m);
        }
        EXPECT_EQ(Decrypt(v15.run(Step::encrypt, m)), m);
    }
}

TEST_P(RsaOperations, OaepWithLabels) {
    UserPick(form->RsaCipherFormats, formatV21);
    for (const auto& [hash, name] : quorvel::testing::opensslHashes()) {
        SCOPED_TRACE(name);
        const Md md(EVP_MD_fetch(nullptr, name, nullptr));
        if (!md) continue;
        const int mgfHash = hash == sha1 ? sha256 : sha1;
        const Md mgfMd(EVP_MD_fetch(nullptr, mgfHash == sha1 ? "SHA1" : "SHA256", nullptr));
        const std::size_t hLen = static_cast<std::size_t>(EVP_MD_get_size(md.get()));
        if (k < 2 * hLen + 2) continue;
        UserPick(form->RsaCipherHashAlgs, hash);
        UserPick(form->RsaCipherMgfHashAlgs, mgfHash);
        for (const NOctetString& label : {NOctetString{}, NOctetString{0x4C, 0x00, static_cast<std::uint8_t>(hash)}}) {
            UserReplace(form->RsaLabel, QHex(label));
            const OpensslRsa oaep{key, RSA_PKCS1_OAEP_PADDING, md.get(), mgfMd.get(), label};
            const NOctetString m = Octets(k - 2 * hLen - 2, static_cast<unsigned>(hash));
            const NOctetString c = Encrypt(m);
            EXPECT_EQ(c.size(), k);
            EXPECT_EQ(oaep.run(Step::decrypt, c), m);
            EXPECT_EQ(Decrypt(oaep.run(Step::encrypt, m)), m);
        }
    }
    // Hashes OpenSSL lacks: a round trip through the page.
    UserReplace(form->RsaLabel, QStringLiteral("0102"));
    for (Hash hash : pageOnlyHashes) {
        SCOPED_TRACE(hash);
        UserPick(form->RsaCipherHashAlgs, hash);
        UserPick(form->RsaCipherMgfHashAlgs, hash);
        const NOctetString m = Octets(20, hash);
        EXPECT_EQ(Decrypt(Encrypt(m)), m);
    }
}

TEST_P(RsaOperations, Pkcs1V15AndRawSignatures) {
    UserPick(form->RsaSignFormats, formatV15);
    const NOctetString message = Octets(k / 3, 3);
    for (const auto& [hash, name] : quorvel::testing::opensslHashes()) {
        SCOPED_TRACE(name);
        const Md md(EVP_MD_fetch(nullptr, name, nullptr));
        if (!md) continue;
        UserPick(form->RsaSignHashAlgs, hash);
        const OpensslRsa v15{key, RSA_PKCS1_PADDING, md.get(), nullptr, {}};
        const NOctetString signature = Sign(message);
        EXPECT_EQ(signature, v15.run(Step::sign, message)) << "deterministic: the same octets";
        EXPECT_EQ(v15.run(Step::verify, message, signature), NOctetString{1});
        EXPECT_EQ(Verify(message, v15.run(Step::sign, message)), good);
        NOctetString other = message;
        other.back() ^= 1;
        EXPECT_EQ(Verify(other, signature), bad);
    }
    // An empty message is signed as the empty message.
    UserPick(form->RsaSignHashAlgs, sha256);
    const Md sha256Md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    const OpensslRsa v15{key, RSA_PKCS1_PADDING, sha256Md.get(), nullptr, {}};
    EXPECT_EQ(Sign({}), v15.run(Step::sign, {}));

    // Raw: the private operation on the digest itself, as k octets.
    UserPick(form->RsaSignFormats, formatNone);
    NOctetString digest(32);
    unsigned int digestLength = 0;
    ASSERT_EQ(EVP_Digest(message.data(), message.size(), digest.data(), &digestLength, sha256Md.get(), nullptr), 1);
    const NOctetString raw = Sign(message);
    ASSERT_EQ(raw.size(), k);
    EXPECT_EQ(quorvel::testing::opensslRaw(key, raw, false), Concat(NOctetString(k - 32, 0), digest));
    EXPECT_EQ(Verify(message, raw), good);
    EXPECT_EQ(Verify(Octets(3, 3), raw), bad);

    // Hashes OpenSSL lacks: signed and verified through the page (RIPEMD-320 has no v1.5).
    UserPick(form->RsaSignFormats, formatV15);
    for (Hash hash : pageOnlyHashes) {
        SCOPED_TRACE(hash);
        UserPick(form->RsaSignHashAlgs, hash);
        form->RsaPlain->Clear();
        if (hash == ripemd320) {
            EXPECT_FALSE(form->ButtonRsaSign->Enabled());
            continue;
        }
        EXPECT_EQ(Verify(message, Sign(message)), good);
    }
}

TEST_P(RsaOperations, PssWithSaltLengths) {
    UserPick(form->RsaSignFormats, formatV21);
    const NOctetString message = Octets(k / 2, 5);
    for (const auto& [hash, name] : quorvel::testing::opensslHashes()) {
        SCOPED_TRACE(name);
        const Md md(EVP_MD_fetch(nullptr, name, nullptr));
        if (!md) continue;
        const int mgfHash = hash == sha256 ? sha1 : sha256;
        const Md mgfMd(EVP_MD_fetch(nullptr, mgfHash == sha1 ? "SHA1" : "SHA256", nullptr));
        const int hLen = EVP_MD_get_size(md.get());
        UserPick(form->RsaSignHashAlgs, hash);
        UserPick(form->RsaSignMgfHashAlgs, mgfHash);
        const int emLen = static_cast<int>((GetParam().bits + 6) / 8);
        for (int salt : {0, hLen, emLen - hLen - 2}) {
            SCOPED_TRACE(salt);
            if (salt + hLen + 2 > emLen) continue;
            form->RsaSignSaltLen->SetText(QString::number(salt));
            const OpensslRsa pss{key, RSA_PKCS1_PSS_PADDING, md.get(), mgfMd.get(), {}, salt};
            const NOctetString signature = Sign(message);
            EXPECT_EQ(signature.size(), k);
            EXPECT_EQ(pss.run(Step::verify, message, signature), NOctetString{1});
            EXPECT_EQ(Verify(message, pss.run(Step::sign, message)), good);
            form->RsaSignSaltLen->SetText(QString::number(salt + 1));
            if (salt + 1 + hLen + 2 <= emLen) {
                EXPECT_EQ(Verify(message, signature), bad) << "another salt length";
            }
        }
    }
    form->RsaSignSaltLen->SetText(QStringLiteral("8"));
    for (Hash hash : pageOnlyHashes) {
        SCOPED_TRACE(hash);
        UserPick(form->RsaSignHashAlgs, hash);
        UserPick(form->RsaSignMgfHashAlgs, hash);
        EXPECT_EQ(Verify(message, Sign(message)), good);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, RsaOperations,
                         ::testing::Values(KeyCase{1024, keyPlain}, KeyCase{1024, keyCrt}, KeyCase{2048, keyPlain},
                                           KeyCase{2048, keyCrt}, KeyCase{4096, keyCrt}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.keyType == keyPlain ? "plain" : "crt") +
                                    std::to_string(info.param.bits);
                         });

namespace {

class RsaOperationEdges : public RsaOperations {
protected:
    // Decryption with the fields' CRT key gives no result and no box: no key was built.
    void PrivateKeyRefused() {
        script().messages.clear();
        EXPECT_FALSE(form->RsaDecrypt());
        EXPECT_TRUE(script().messages.empty());
    }
};

}  // namespace

// A cipher text that does not decode shows the box once; the plain text stays and the button
// is enabled again after the box.
TEST_P(RsaOperationEdges, UndecodableCipherTextShowsTheBox) {
    UserPick(form->RsaCipherFormats, formatV21);
    UserReplace(form->RsaLabel, QStringLiteral("01"));
    const NOctetString c = Encrypt(Octets(10, 1));
    UserReplace(form->RsaLabel, QStringLiteral("02"));
    UserReplace(form->RsaPlain, QStringLiteral("abcd"));
    UserReplace(form->RsaCipher, QHex(c));
    script().messages.clear();
    ASSERT_TRUE(Click(form->ButtonRsaDecrypt));
    ASSERT_EQ(script().messages.size(), 1u);
    EXPECT_EQ(script().messages[0].text, "× 不正な暗号文です");
    EXPECT_EQ(script().messages[0].caption, "復号結果");
    EXPECT_EQ(form->RsaPlain->Text(), "abcd");
    EXPECT_TRUE(form->ButtonRsaDecrypt->Enabled());
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));
    EXPECT_EQ(form->RsaPlain->Cursor(), kit::Cursor::Default);

    // With a label that is not hexadecimal, OAEP decryption ends without a box (the button
    // is disabled by the refresh; the operation itself refuses as well).
    UserReplace(form->RsaLabel, QStringLiteral("zz"));
    script().messages.clear();
    EXPECT_FALSE(form->RsaDecrypt());
    EXPECT_TRUE(script().messages.empty());
}

// The CRT form reads neither n, e nor d; the plain form none of the CRT parts. Key parts with
// an odd digit count are numbers; a message with one is completed at the end.
TEST_P(RsaOperationEdges, FieldsReadByEachForm) {
    UserPick(form->RsaCipherFormats, formatV15);
    const OpensslRsa v15{key, RSA_PKCS1_PADDING, nullptr, nullptr, {}};
    const NOctetString m = Octets(8, 2);
    const NOctetString c = v15.run(Step::encrypt, m);
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    UserReplace(form->RsaPrivExp, QStringLiteral("05"));
    form->RsaModulus->Clear();
    EXPECT_EQ(form->RsaKeyLength->Caption(), QString::number(GetParam().bits)) << "p q";
    EXPECT_EQ(Decrypt(c), m);
    UserReplace(form->RsaModulus, NumberText(key, OSSL_PKEY_PARAM_RSA_N));
    form->RsaKeyTypes->SetItemIndex(keyPlain);
    UserReplace(form->RsaPrivExp, NumberText(key, OSSL_PKEY_PARAM_RSA_D));
    for (kit::RichEdit* f : {form->RsaPrime1, form->RsaPrime2, form->RsaExp1, form->RsaExp2, form->RsaCoeff}) {
        UserReplace(f, QStringLiteral("07"));
    }
    EXPECT_EQ(Decrypt(c), m);

    UserReplace(form->RsaPubExp, QStringLiteral("10001"));  // 65537 with a 0 in front
    UserReplace(form->RsaPlain, QStringLiteral("abc"));
    ASSERT_TRUE(Click(form->ButtonRsaEncrypt));
    EXPECT_EQ(v15.run(Step::decrypt, FieldOctets(*form, form->RsaCipher)), (NOctetString{0xAB, 0xC0}));

    // With format 0 or 1 the label is not read, valid or not.
    UserReplace(form->RsaLabel, QStringLiteral("zz"));
    EXPECT_EQ(v15.run(Step::decrypt, Encrypt(m)), m);
}

// A public exponent that reads as zero: encryption fails without a message, the cipher text
// stays and the button is enabled again; verification shows no box.
TEST_P(RsaOperationEdges, ZeroExponentFailsQuietly) {
    UserPick(form->RsaCipherFormats, formatV15);
    UserReplace(form->RsaPubExp, QStringLiteral("00"));
    UserReplace(form->RsaCipher, QStringLiteral("1234"));
    UserReplace(form->RsaPlain, QStringLiteral("01"));
    ASSERT_TRUE(Click(form->ButtonRsaEncrypt));
    EXPECT_EQ(form->RsaCipher->Text(), "1234");
    EXPECT_TRUE(form->ButtonRsaEncrypt->Enabled());
    ASSERT_TRUE(Click(form->ButtonRsaVerify));
    EXPECT_TRUE(script().messages.empty());
    EXPECT_TRUE(form->ButtonRsaVerify->Enabled());
    EXPECT_TRUE(script().exceptions.empty());
}

// A CRT key whose parts do not fit together never gives a result, whether the exponent field
// holds e or is empty (the key then checks its results with the exponent its CRT exponents
// imply): a wrong decryption shows the operation's failure box and a wrong signature is not
// written; primes that cannot work (equal, even, or not multiplying to n) make no key at all.
TEST_P(RsaOperationEdges, FaultyCrtKeysGiveNoResult) {
    UserPick(form->RsaCipherFormats, formatNone);
    UserPick(form->RsaSignFormats, formatV15);
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    const OpensslRsa raw{key, RSA_NO_PADDING, nullptr, nullptr, {}};
    NOctetString m = Octets(k, 3);
    m.front() = 0x01;
    const NOctetString c = raw.run(Step::encrypt, m);
    const QString p = NumberText(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
    const QString q = NumberText(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    const QString dP = NumberText(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
    const QString coefficient = NumberText(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    struct Fault {
        const char* name;
        kit::RichEdit* field;
        QString text;
        bool keyBuilt;  // else no key, and the operations end without a box
    };
    // The field's number plus a small one.
    auto plus = [&](kit::RichEdit* field, std::uint8_t addend) {
        NOctetString o = FieldOctets(*form, field);
        unsigned carry = addend;
        for (auto it = o.rbegin(); it != o.rend() && carry != 0; ++it) {
            carry += *it;
            *it = static_cast<std::uint8_t>(carry);
            carry >>= 8;
        }
        return QHex(o);
    };
    const Fault faults[] = {
        {"qInv + 1", form->RsaCoeff, plus(form->RsaCoeff, 1), true},
        {"dP + 2", form->RsaExp1, plus(form->RsaExp1, 2), true},
        {"p = q", form->RsaPrime1, q, false},
        {"p and q swapped", form->RsaPrime1, q, true},
    };
    for (const bool withExponent : {true, false}) {
        SCOPED_TRACE(withExponent ? "e in its field" : "e field empty");
        if (withExponent) {
            UserReplace(form->RsaPubExp, NumberText(key, OSSL_PKEY_PARAM_RSA_E));
        } else {
            form->RsaPubExp->Clear();
        }
        for (const Fault& fault : faults) {
            SCOPED_TRACE(fault.name);
            UserReplace(fault.field, fault.text);
            if (std::string(fault.name) == "p and q swapped") UserReplace(form->RsaPrime2, p);
            UserReplace(form->RsaPlain, QStringLiteral("abcd"));
            UserReplace(form->RsaCipher, QHex(c));
            script().messages.clear();
            ASSERT_TRUE(Click(form->ButtonRsaDecrypt));
            if (fault.keyBuilt) {
                ASSERT_EQ(script().messages.size(), 1u);
                EXPECT_EQ(script().messages[0].text, "× 不正な暗号文です");
            } else {
                EXPECT_TRUE(script().messages.empty());
            }
            EXPECT_EQ(form->RsaPlain->Text(), "abcd");
            UserReplace(form->RsaCipher, QStringLiteral("1234"));
            ASSERT_TRUE(Click(form->ButtonRsaSign));
            EXPECT_EQ(form->RsaCipher->Text(), "1234");
            UserReplace(form->RsaPrime1, p);
            UserReplace(form->RsaPrime2, q);
            UserReplace(form->RsaExp1, dP);
            UserReplace(form->RsaCoeff, coefficient);
        }
    }
    // Equal primes make no key even without n and e.
    form->RsaModulus->Clear();
    form->RsaPubExp->Clear();
    UserReplace(form->RsaPrime1, q);
    PrivateKeyRefused();
    // The key as made decrypts and signs with and without n and e.
    UserReplace(form->RsaPrime1, p);
    const OpensslRsa v15{key, RSA_PKCS1_PADDING, EVP_sha256(), nullptr, {}};
    UserPick(form->RsaSignHashAlgs, sha256);
    const NOctetString message = Octets(20, 4);
    EXPECT_EQ(Decrypt(c), m);
    EXPECT_EQ(Sign(message), v15.run(Step::sign, message));
    UserReplace(form->RsaModulus, NumberText(key, OSSL_PKEY_PARAM_RSA_N));
    UserReplace(form->RsaPubExp, NumberText(key, OSSL_PKEY_PARAM_RSA_E));
    EXPECT_EQ(Decrypt(c), m);
    EXPECT_EQ(Sign(message), v15.run(Step::sign, message));
}

INSTANTIATE_TEST_SUITE_P(Keys, RsaOperationEdges, ::testing::Values(KeyCase{1024, keyPlain}),
                         [](const ::testing::TestParamInfo<KeyCase>&) { return std::string("plain1024"); });
