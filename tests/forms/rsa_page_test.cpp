// The RSA page's refresh driven through its controls: the start state, the modulus and key
// length, the key fields by key type, the scheme controls, and the length rules that enable
// the four operations at their edges; salt lengths that are no non-negative number and
// message values past the page's numbers enable nothing.
#include "rsa_page_support.h"

using namespace mainform_test;

namespace {

class RsaPageRules : public RsaPageTest {
protected:
    // A plain key of `bits` bits whose fields are all valid: n = 2^(bits-1) + 1, e = 3, d = 3.
    void PlainKey(int bits) {
        UserReplace(form->RsaModulus, TopBitNumber(bits));
        UserReplace(form->RsaPubExp, QStringLiteral("03"));
        UserReplace(form->RsaPrivExp, QStringLiteral("03"));
    }
    void Message(std::size_t significant, std::size_t leadingZeros = 0) {
        quorvel::NOctetString m(leadingZeros, 0);
        const quorvel::NOctetString tail = Octets(significant, 7);
        m.insert(m.end(), tail.begin(), tail.end());
        UserReplace(form->RsaPlain, QHex(m));
    }
    struct Buttons {
        bool encrypt, decrypt, sign, verify;
        friend bool operator==(const Buttons&, const Buttons&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Buttons& b) {
            return os << "encrypt " << b.encrypt << " decrypt " << b.decrypt << " sign " << b.sign << " verify "
                      << b.verify;
        }
    };
    Buttons State() const {
        return {form->ButtonRsaEncrypt->Enabled(), form->ButtonRsaDecrypt->Enabled(), form->ButtonRsaSign->Enabled(),
                form->ButtonRsaVerify->Enabled()};
    }
};

}  // namespace

TEST_F(RsaPageTest, StartState) {
    EXPECT_EQ(form->RSA->Caption(), "RSA 16384");
    EXPECT_EQ(form->RsaKeyLength->Caption(), "0");
    EXPECT_EQ(form->RsaKeyTypes->Items(), QStringList({"non-CRT鍵", "CRT鍵"}));
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), keyPlain);
    for (kit::ComboList* list : {form->RsaCipherFormats, form->RsaSignFormats}) {
        EXPECT_EQ(list->Items(), QStringList({"なし", "PKCS#1 v1.5", "PKCS#1 v2.1"}));
        EXPECT_EQ(list->ItemIndex(), formatV15);
        EXPECT_EQ(list->Color(), requiredColor);
    }
    for (kit::ComboList* list :
         {form->RsaCipherHashAlgs, form->RsaCipherMgfHashAlgs, form->RsaSignHashAlgs, form->RsaSignMgfHashAlgs}) {
        EXPECT_EQ(list->Count(), 11);
        EXPECT_EQ(list->Text(), "SHA-1");
    }
    EXPECT_EQ(form->RsaSignSaltLen->Text(), "20");
    EXPECT_EQ(form->RsaSignSaltLenUpDown->Min(), 0);
    EXPECT_EQ(form->RsaSignSaltLenUpDown->Max(), 100);
    // In use: n, e, d and the signature hash; not in use: the CRT fields, the OAEP controls,
    // the MGF selectors and the salt.
    for (kit::Control* c : std::initializer_list<kit::Control*>{form->RsaModulus, form->RsaPubExp, form->RsaPrivExp,
                                                                 form->RsaSignHashAlgs}) {
        EXPECT_TRUE(c->Enabled()) << c->Name().toStdString();
        EXPECT_EQ(c->Color(), requiredColor) << c->Name().toStdString();
    }
    for (kit::Control* c : std::initializer_list<kit::Control*>{
             form->RsaPrime1, form->RsaPrime2, form->RsaExp1, form->RsaExp2, form->RsaCoeff, form->RsaLabel,
             form->RsaCipherHashAlgs, form->RsaCipherMgfHashAlgs, form->RsaSignMgfHashAlgs, form->RsaSignSaltLen}) {
        EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
        EXPECT_EQ(c->Color(), kit::clBtnFace) << c->Name().toStdString();
    }
    for (kit::Button* b : {form->ButtonRsaEncrypt, form->ButtonRsaDecrypt, form->ButtonRsaSign, form->ButtonRsaVerify,
                           form->ButtonRsaErasePlain, form->ButtonRsaEraseCipher}) {
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    }
    EXPECT_TRUE(form->ButtonRsaGen->Enabled());
    EXPECT_EQ(form->ButtonRsaEncrypt->Caption(), "＞暗号化＞");
    EXPECT_EQ(form->ButtonRsaDecrypt->Caption(), "＜ 復号 ＜");
    EXPECT_EQ(form->ButtonRsaSign->Caption(), "＞ 署名 ＞");
    EXPECT_EQ(form->ButtonRsaVerify->Caption(), "＞ 検証 ＜");
    EXPECT_EQ(form->ButtonRsaGen->Caption(), "鍵を生成...");
}

TEST_F(RsaPageTest, ModulusAndKeyTypes) {
    // p and q give the modulus while n is empty, in either key type; n wins once given.
    UserPick(form->RsaCipherFormats, formatNone);
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    EXPECT_FALSE(form->RsaPrivExp->Enabled());
    for (kit::RichEdit* f : {form->RsaPrime1, form->RsaPrime2, form->RsaExp1, form->RsaExp2, form->RsaCoeff}) {
        EXPECT_TRUE(f->Enabled());
        EXPECT_EQ(f->Color(), requiredColor);
    }
    UserReplace(form->RsaPrime1, TopBitNumber(100));
    EXPECT_EQ(form->RsaKeyLength->Caption(), "0") << "q missing";
    UserReplace(form->RsaPrime2, TopBitNumber(80));
    EXPECT_EQ(form->RsaKeyLength->Caption(), "179");
    UserReplace(form->RsaModulus, TopBitNumber(300));
    EXPECT_EQ(form->RsaKeyLength->Caption(), "300") << "n wins over p q";
    form->RsaKeyTypes->SetItemIndex(keyPlain);
    EXPECT_EQ(form->RsaKeyLength->Caption(), "300") << "a key type change computes nothing";
    UserReplace(form->RsaModulus, QStringLiteral("zz"));
    EXPECT_EQ(form->RsaKeyLength->Caption(), "179") << "an invalid n gives way to p q";

    // Decryption and signing need the private parts of the key type: n and d, or all five.
    UserReplace(form->RsaModulus, TopBitNumber(1024));
    UserReplace(form->RsaPubExp, QStringLiteral("03"));
    UserReplace(form->RsaCipher, QStringLiteral("05"));
    EXPECT_FALSE(form->ButtonRsaDecrypt->Enabled());
    UserReplace(form->RsaPrivExp, QStringLiteral("07"));
    EXPECT_TRUE(form->ButtonRsaDecrypt->Enabled());
    EXPECT_TRUE(form->ButtonRsaSign->Enabled());
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    EXPECT_FALSE(form->ButtonRsaDecrypt->Enabled()) << "d is not read in the CRT key type";
    UserReplace(form->RsaExp1, QStringLiteral("05"));
    UserReplace(form->RsaExp2, QStringLiteral("05"));
    EXPECT_FALSE(form->ButtonRsaSign->Enabled()) << "qInv missing";
    UserReplace(form->RsaCoeff, QStringLiteral("05"));
    EXPECT_TRUE(form->ButtonRsaDecrypt->Enabled());
    EXPECT_TRUE(form->ButtonRsaSign->Enabled());

    // A key part is cut to 4096 digits; an odd count is a number with a 0 in front.
    UserReplace(form->RsaModulus, QString(4100, QChar(u'f')));
    EXPECT_EQ(form->RsaModulus->TextLength(), 4096);
    EXPECT_EQ(form->RsaKeyLength->Caption(), "16384");
    UserReplace(form->RsaModulus, QStringLiteral("abc"));
    EXPECT_EQ(form->RsaKeyLength->Caption(), "12");
}

TEST_F(RsaPageTest, SchemeControlsFollowTheFormats) {
    UserPick(form->RsaCipherFormats, formatV21);
    for (kit::Control* c : std::initializer_list<kit::Control*>{form->RsaCipherHashAlgs, form->RsaCipherMgfHashAlgs}) {
        EXPECT_TRUE(c->Enabled());
        EXPECT_EQ(c->Color(), requiredColor);
    }
    EXPECT_TRUE(form->RsaLabel->Enabled());
    EXPECT_EQ(form->RsaLabel->Color(), kit::clWindow);
    UserPick(form->RsaSignFormats, formatV21);
    for (kit::Control* c : std::initializer_list<kit::Control*>{form->RsaSignMgfHashAlgs, form->RsaSignSaltLen}) {
        EXPECT_TRUE(c->Enabled());
        EXPECT_EQ(c->Color(), requiredColor);
    }
    UserPick(form->RsaSignFormats, formatNone);
    EXPECT_TRUE(form->RsaSignHashAlgs->Enabled()) << "every signature format hashes";
    EXPECT_FALSE(form->RsaSignSaltLen->Enabled());
    UserPick(form->RsaCipherFormats, formatNone);
    EXPECT_FALSE(form->RsaLabel->Enabled());
    EXPECT_EQ(form->RsaLabel->Color(), kit::clBtnFace);

    // The salt edit keeps digits only when typed.
    char16_t keys[] = {u'7', u'-', u'x', 8};
    for (char16_t& key : keys) form->RsaSignSaltLenKeyPress(form->RsaSignSaltLen, key);
    EXPECT_EQ(keys[0], u'7');
    EXPECT_EQ(keys[1], 0);
    EXPECT_EQ(keys[2], 0);
    EXPECT_EQ(keys[3], 8);
}

// Encryption and decryption at the edges of each format; the numbers of the worked examples.
TEST_F(RsaPageRules, EncryptionLengthRules) {
    struct Case {
        int bits;
        int format;
        int hash;
        std::size_t significant;
        std::size_t leadingZeros;
        bool encrypt;
    };
    const Case cases[] = {
        {127, formatNone, sha1, 4, 0, false},  // below 128 bits nothing runs
        {128, formatNone, sha1, 4, 0, true},
        {128, formatV15, sha1, 5, 0, true},  // k' = 16
        {128, formatV15, sha1, 6, 0, false},
        {1024, formatV15, sha1, 117, 0, true},
        {1024, formatV15, sha1, 118, 0, false},
        {1024, formatV15, sha1, 110, 90, true},  // 200 octets, 90 of them leading zeros
        {1025, formatV15, sha1, 117, 0, true},   // k' is still 128
        {1025, formatV15, sha1, 118, 0, false},
        {1024, formatV21, sha1, 86, 0, true},
        {1024, formatV21, sha1, 87, 0, false},
        {1024, formatV21, sha256, 62, 0, true},
        {1024, formatV21, sha256, 63, 0, false},
        {1024, formatV21, sha512, 0, 1, false},  // 2 * 64 + 2 > 128 (a zero message)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, format " << c.format << ", hash " << c.hash << ", "
                                        << c.significant << " octets");
        PlainKey(c.bits);
        UserPick(form->RsaCipherFormats, c.format);
        UserPick(form->RsaCipherHashAlgs, c.hash);
        UserPick(form->RsaSignHashAlgs, sha512);  // the signature hash plays no part
        Message(c.significant, c.leadingZeros);
        EXPECT_EQ(form->ButtonRsaEncrypt->Enabled(), c.encrypt);
        EXPECT_EQ(form->RsaKeyLength->Caption(), QString::number(c.bits));
    }

    // Raw: the value below n; an odd digit count is a number with a 0 in front.
    PlainKey(1024);
    UserPick(form->RsaCipherFormats, formatNone);
    const QString n = TopBitNumber(1024);
    UserReplace(form->RsaPlain, n);
    EXPECT_FALSE(form->ButtonRsaEncrypt->Enabled()) << "m = n";
    UserReplace(form->RsaPlain, QStringLiteral("f") + QString(254, QChar(u'0')));
    EXPECT_TRUE(form->ButtonRsaEncrypt->Enabled()) << "255 digits: 0x0f 00.. is below n";

    // Decryption: c < n for every format; with OAEP also a valid label.
    for (int format : {formatNone, formatV15, formatV21}) {
        SCOPED_TRACE(format);
        UserPick(form->RsaCipherFormats, format);
        UserReplace(form->RsaCipher, n);
        EXPECT_FALSE(form->ButtonRsaDecrypt->Enabled()) << "c = n";
        UserReplace(form->RsaCipher, n.left(n.size() - 1) + QStringLiteral("0"));
        EXPECT_TRUE(form->ButtonRsaDecrypt->Enabled()) << "c = n - 1";
    }
    // An invalid label disables both OAEP operations; changing the format validates it again.
    UserPick(form->RsaCipherFormats, formatNone);
    UserPick(form->RsaCipherHashAlgs, sha1);
    UserReplace(form->RsaLabel, QStringLiteral("zz"));
    UserReplace(form->RsaPlain, QStringLiteral("01"));
    EXPECT_TRUE(form->ButtonRsaEncrypt->Enabled());
    UserPick(form->RsaCipherFormats, formatV21);
    EXPECT_FALSE(form->ButtonRsaEncrypt->Enabled());
    EXPECT_FALSE(form->ButtonRsaDecrypt->Enabled());
    form->RsaLabel->Clear();
    EXPECT_TRUE(form->ButtonRsaEncrypt->Enabled()) << "an empty label is valid";
    EXPECT_TRUE(form->ButtonRsaDecrypt->Enabled());
}

TEST_F(RsaPageRules, SignatureLengthRules) {
    struct Case {
        int bits;
        int format;
        int hash;
        const char* salt;
        bool sign;
    };
    const Case cases[] = {
        {369, formatV15, sha1, "20", false},  // tLen 35 + 11 < k' needs 370 bits
        {370, formatV15, sha1, "20", true},
        {4096, formatV15, ripemd320, "20", false},  // no DigestInfo of RIPEMD-320
        {512, formatNone, sha512, "20", false},     // the digest below the modulus
        {513, formatNone, sha512, "20", true},
        {1024, formatV21, sha1, "106", true},  // 106 + 20 + 2 = 128 = k'
        {1024, formatV21, sha1, "107", false},
        {1025, formatV21, sha1, "106", true},
        {1025, formatV21, sha1, "107", false},
        {1024, formatV21, sha1, "", false},  // no salt text
        {1024, formatV21, sha1, "0", true},
        {127, formatV15, md5, "20", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, format " << c.format << ", hash " << c.hash << ", salt "
                                        << c.salt);
        PlainKey(c.bits);
        UserReplace(form->RsaCipher, QStringLiteral("02"));
        UserPick(form->RsaSignFormats, c.format);
        UserPick(form->RsaSignHashAlgs, c.hash);
        form->RsaSignSaltLen->SetText(QString::fromLatin1(c.salt));
        EXPECT_EQ(form->ButtonRsaSign->Enabled(), c.sign);
        EXPECT_EQ(form->ButtonRsaVerify->Enabled(), c.sign || (c.format == formatNone && c.bits >= 128));
    }
    // The salt maximum: k - hLen - 2, 106 at 1024 bits and 107 at 1025 bits (where 107 still
    // does not fit k' = 128); the refresh leaves the salt text alone.
    UserPick(form->RsaSignFormats, formatV21);
    UserPick(form->RsaSignHashAlgs, sha1);
    PlainKey(1024);
    form->RsaSignSaltLen->SetText(QStringLiteral("300"));
    EXPECT_EQ(form->RsaSignSaltLenUpDown->Max(), 106);
    PlainKey(1025);
    EXPECT_EQ(form->RsaSignSaltLenUpDown->Max(), 107);
    EXPECT_EQ(form->RsaSignSaltLen->Text(), "300");

    // An empty message is signed; verification of raw signatures needs only s < n.
    form->RsaPlain->Clear();
    form->RsaSignSaltLen->SetText(QStringLiteral("20"));
    EXPECT_TRUE(form->ButtonRsaSign->Enabled());
    UserPick(form->RsaSignFormats, formatNone);
    UserReplace(form->RsaCipher, TopBitNumber(1025));
    EXPECT_FALSE(form->ButtonRsaVerify->Enabled()) << "s = n";
}

// A salt text that is no non-negative number (a minus sign or letters pasted, or a number past
// 32 bits) lets neither signing nor verification start, and shows no exception.
TEST_F(RsaPageRules, SaltThatIsNoNonNegativeNumberStartsNothing) {
    PlainKey(1024);
    UserReplace(form->RsaCipher, QStringLiteral("02"));
    UserPick(form->RsaSignFormats, formatV21);
    for (const char* salt : {"-1", "-2147483648", "99999999999", "1x", "-"}) {
        SCOPED_TRACE(salt);
        form->RsaSignSaltLen->SetText(QStringLiteral("20"));
        ASSERT_TRUE(form->ButtonRsaSign->Enabled());
        ASSERT_TRUE(form->ButtonRsaVerify->Enabled());
        form->RsaSignSaltLen->SetText(QString::fromLatin1(salt));
        EXPECT_FALSE(form->ButtonRsaSign->Enabled());
        EXPECT_FALSE(form->ButtonRsaVerify->Enabled());
    }
    EXPECT_TRUE(script().exceptions.empty());
}

// A message or cipher text longer than the page's numbers is larger than every modulus: the
// value is not cut to what fits (which would make 2^32800 look like 0).
TEST_F(RsaPageRules, ValuesPastTheNumbersAreNeverSmall) {
    PlainKey(1024);
    Formats(formatNone, formatNone);
    const QString huge = QStringLiteral("01") + QString(8200, QChar(u'0'));  // 2^32800
    UserReplace(form->RsaPlain, huge);
    UserReplace(form->RsaCipher, huge);
    EXPECT_EQ(State(), (Buttons{false, false, true, false})) << "signing does not measure the message";
    UserPick(form->RsaCipherFormats, formatV15);
    EXPECT_FALSE(form->ButtonRsaEncrypt->Enabled());
    EXPECT_FALSE(form->ButtonRsaDecrypt->Enabled());
    // The same length of leading zeros in front of a small value counts as the small value.
    const QString small = QString(8200, QChar(u'0')) + QStringLiteral("01");
    UserPick(form->RsaCipherFormats, formatNone);
    UserReplace(form->RsaPlain, small);
    UserReplace(form->RsaCipher, small);
    EXPECT_EQ(State(), (Buttons{true, true, true, true}));
}

TEST_F(RsaPageRules, EraseButtons) {
    UserReplace(form->RsaPlain, QStringLiteral("01"));
    EXPECT_TRUE(form->ButtonRsaErasePlain->Enabled());
    EXPECT_FALSE(form->ButtonRsaEraseCipher->Enabled());
    form->ButtonRsaErasePlain->Click();
    EXPECT_EQ(form->RsaPlain->TextLength(), 0);
    EXPECT_FALSE(form->ButtonRsaErasePlain->Enabled());
    UserReplace(form->RsaCipher, QStringLiteral("01"));
    form->ButtonRsaEraseCipher->Click();
    EXPECT_EQ(form->RsaCipher->TextLength(), 0);
    EXPECT_FALSE(form->ButtonRsaEraseCipher->Enabled());
}
