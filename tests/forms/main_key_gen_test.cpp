// Key generation from the main window through the real key dialogs: the dialog is prepared from
// the page, a scripted user starts a run, waits for its end (the dialog's timers ticked while
// the event loop runs, never a fixed time) and presses OK; the page receives a sound key and
// refreshes. Cancel, and OK without a key, leave the page as it was.
#include "SharedKeyGenUnit.h"
#include "key_gen_test_support.h"
#include "rsa_page_support.h"

#include "cipher/block_ciphers.h"
#include "rsa/rsa_test_support.h"

using namespace mainform_test;
using keygen_test::ClickAsUser;
using keygen_test::TickUntilTakenIn;

namespace {

quorvel::testing::Number FieldNumber(kit::RichEdit* field) {
    return quorvel::testing::hexNumber(field->Text().toStdString());
}

class MainKeyGenTest : public RsaPageTest {
protected:
    MainKeyGenTest() {
        RsaKeyGenForm = &rsaDialog;
        SharedKeyGenForm = &sharedDialog;
    }
    ~MainKeyGenTest() override {
        RsaKeyGenForm = nullptr;
        SharedKeyGenForm = nullptr;
    }

    std::vector<kit::RichEdit*> KeyFields() const {
        return {form->RsaModulus, form->RsaPubExp, form->RsaPrivExp, form->RsaPrime1,
                form->RsaPrime2,  form->RsaExp1,   form->RsaExp2,    form->RsaCoeff};
    }
    // Every key field holding `text`, as the user pasted it.
    void FillKeyFields(const QString& text) {
        for (kit::RichEdit* f : KeyFields()) UserReplace(f, text);
    }
    std::vector<QString> KeyTexts() const {
        std::vector<QString> texts;
        for (kit::RichEdit* f : KeyFields()) texts.push_back(f->Text());
        return texts;
    }

    // The scripted user of the RSA dialog: key type and length, start, wait, OK.
    void AnswerRsaRun(int keyType, int bits, int* openedAt = nullptr) {
        script().AnswerNextModal(kit::mrNone, [=, this](kit::Form&) {
            if (openedAt != nullptr) *openedAt = rsaDialog.RsaKeyGenKeyLengthUpDown->Position();
            rsaDialog.RsaKeyGenKeyTypes->SetItemIndex(keyType);
            rsaDialog.RsaKeyGenKeyLengthUpDown->SetPosition(bits);
            ClickAsUser(rsaDialog.ButtonRsaKeyGenStart);
            ASSERT_TRUE(TickUntilTakenIn(rsaDialog.TimerRsaKeyGenTries,
                                         {rsaDialog.TimerRsaKeyGenProgress, rsaDialog.TimerRsaKeyGenTime}));
            ClickAsUser(rsaDialog.ButtonRsaKeyGenOk);
        });
    }

    TRsaKeyGenForm rsaDialog;
    TSharedKeyGenForm sharedDialog;
};

struct GenCase {
    int keyType;
    int bits;
    bool lowerCase;
};

class MainRsaKeyGen : public MainKeyGenTest, public ::testing::WithParamInterface<GenCase> {};

}  // namespace

// Starting from a page whose eight key fields all hold a (meaningless) valid value: after OK
// the page holds the generated key in the chosen letter case, the values the key does not have
// are empty and count as missing, the key length is shown, and the page encrypts, decrypts,
// signs and verifies with the key; OpenSSL checks the CRT keys in full.
TEST_P(MainRsaKeyGen, OkHandsTheKeyToThePage) {
    const GenCase c = GetParam();
    form->HexAlpha->SetItemIndex(c.lowerCase ? 0 : 1);
    form->HexAlphaChange(form->HexAlpha);
    form->RsaKeyTypes->SetItemIndex(1 - c.keyType);  // the dialog's own choice wins
    FillKeyFields(QStringLiteral("05"));
    int openedAt = 0;
    AnswerRsaRun(c.keyType, c.bits, &openedAt);
    ClickAsUser(form->ButtonRsaGen);
    ASSERT_EQ(script().PendingAnswers(), 0u);
    EXPECT_TRUE(script().exceptions.empty());
    EXPECT_EQ(openedAt, 128) << "no key of 128 bits or more in the page";
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));

    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), c.keyType);
    EXPECT_EQ(form->RsaKeyLength->Caption(), QString::number(c.bits));
    EXPECT_EQ(form->RsaModulus->Text(), rsaDialog.RsaKeyGenModulus->Text());
    for (kit::RichEdit* f : KeyFields()) {
        const QString text = f->Text();
        EXPECT_EQ(text, c.lowerCase ? text.toLower() : text.toUpper()) << f->Name().toStdString();
        const int index = form->FieldIndexOf(f);
        EXPECT_EQ(form->FieldValid[static_cast<std::size_t>(index)], !text.isEmpty()) << f->Name().toStdString();
    }
    const std::vector<kit::RichEdit*> absent =
        c.keyType == keyPlain
            ? std::vector<kit::RichEdit*>{form->RsaPrime1, form->RsaPrime2, form->RsaExp1, form->RsaExp2, form->RsaCoeff}
            : std::vector<kit::RichEdit*>{form->RsaPrivExp};
    for (kit::RichEdit* f : absent) EXPECT_EQ(f->TextLength(), 0) << f->Name().toStdString();

    if (c.keyType == keyCrt) {
        quorvel::testing::PrivateKey key;
        ASSERT_EQ(key.setCrtKey({{FieldNumber(form->RsaPrime2), FieldNumber(form->RsaExp2), {}},
                                 {FieldNumber(form->RsaPrime1), FieldNumber(form->RsaExp1), FieldNumber(form->RsaCoeff)}},
                                FieldNumber(form->RsaPubExp)),
                  0);
        const auto openssl = quorvel::testing::opensslRead(key.exportKey(), true);
        ASSERT_TRUE(openssl);
        EXPECT_TRUE(quorvel::testing::opensslAccepts(openssl.get()));
        EXPECT_TRUE(key.modulus() == FieldNumber(form->RsaModulus));
    }

    // The page works with the key: OAEP there and back, PSS signed and verified.
    Formats(formatV21, formatV21);
    const quorvel::NOctetString m = Octets(4, 9);
    UserReplace(form->RsaPlain, QHex(m));
    ASSERT_TRUE(Click(form->ButtonRsaEncrypt));
    form->RsaPlain->Clear();
    ASSERT_TRUE(Click(form->ButtonRsaDecrypt));
    EXPECT_EQ(FieldOctets(*form, form->RsaPlain), m);
    ASSERT_TRUE(Click(form->ButtonRsaSign));
    ASSERT_TRUE(Click(form->ButtonRsaVerify));
    EXPECT_EQ(LastMessage(), "○ 正常な署名です");

    // The next showing opens at the page's key length.
    script().AnswerNextModal(kit::mrCancel, [&](kit::Form&) { openedAt = rsaDialog.RsaKeyGenKeyLengthUpDown->Position(); });
    ClickAsUser(form->ButtonRsaGen);
    EXPECT_EQ(openedAt, c.bits);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainRsaKeyGen,
                         ::testing::Values(GenCase{keyPlain, 512, true}, GenCase{keyCrt, 512, false},
                                           GenCase{keyCrt, 384, true}),
                         [](const ::testing::TestParamInfo<GenCase>& info) {
                             return std::string(info.param.keyType == keyPlain ? "plain" : "crt") +
                                    std::to_string(info.param.bits) + (info.param.lowerCase ? "lower" : "upper");
                         });

// Cancel (with or without a finished run) and OK without a key leave every field, choice and
// flag of the page as it was.
TEST_F(MainKeyGenTest, CancelOrOkWithoutAKeyChangesNothing) {
    UserReplace(form->RsaModulus, TopBitNumber(1024));
    UserReplace(form->RsaPubExp, QStringLiteral("03"));
    UserReplace(form->RsaPrivExp, QStringLiteral("07"));
    const std::vector<QString> before = KeyTexts();
    const auto flags = form->FieldValid;

    // A run that finishes, then Cancel.
    script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        rsaDialog.RsaKeyGenKeyLengthUpDown->SetPosition(256);
        ClickAsUser(rsaDialog.ButtonRsaKeyGenStart);
        ASSERT_TRUE(TickUntilTakenIn(rsaDialog.TimerRsaKeyGenTries,
                                     {rsaDialog.TimerRsaKeyGenProgress, rsaDialog.TimerRsaKeyGenTime}));
        ClickAsUser(rsaDialog.ButtonRsaKeyGenCancel);
    });
    ClickAsUser(form->ButtonRsaGen);
    // The title bar's close, and OK given without a key in the dialog (its fields emptied
    // for this showing while the last run's worker is still there).
    script().AnswerNextModal(kit::mrNone, [](kit::Form& dialog) { dialog.close(); });
    ClickAsUser(form->ButtonRsaGen);
    script().AnswerNextModal(kit::mrOk, [&](kit::Form&) { EXPECT_EQ(rsaDialog.RsaKeyGenModulus->TextLength(), 0); });
    ClickAsUser(form->ButtonRsaGen);
    EXPECT_EQ(script().PendingAnswers(), 0u);
    EXPECT_EQ(KeyTexts(), before);
    EXPECT_EQ(form->FieldValid, flags);
    EXPECT_EQ(form->RsaKeyLength->Caption(), "1024");
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), keyPlain);

    // The same for the DES / AES dialog.
    form->SharedAlgs->SetItemIndex(1);
    UserReplace(form->SharedKey, QString(32, QChar(u'1')));
    script().AnswerNextModal(kit::mrCancel, [&](kit::Form&) { sharedDialog.SharedKeyGenAlgs->SetItemIndex(0); });
    ClickAsUser(form->ButtonSharedGen);
    script().AnswerNextModal(kit::mrOk, [&](kit::Form&) { sharedDialog.SharedKeyGenAlgs->SetItemIndex(3); });
    ClickAsUser(form->ButtonSharedGen);
    EXPECT_EQ(form->SharedAlgs->ItemIndex(), 1);
    EXPECT_EQ(form->SharedKey->Text(), QString(32, QChar(u'1')));
    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedKey]);
    EXPECT_TRUE(script().exceptions.empty());
}

// After a plain key replaces a CRT key, the emptied CRT fields count as missing: choosing the
// CRT key type then enables neither decryption nor signing.
TEST_F(MainKeyGenTest, EmptiedFieldsCountAsMissing) {
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    FillKeyFields(QStringLiteral("05"));
    UserReplace(form->RsaModulus, TopBitNumber(1024));
    UserReplace(form->RsaCipher, QStringLiteral("02"));
    ASSERT_TRUE(form->ButtonRsaDecrypt->Enabled());
    AnswerRsaRun(keyPlain, 512);
    ClickAsUser(form->ButtonRsaGen);
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), keyPlain);
    EXPECT_TRUE(form->ButtonRsaDecrypt->Enabled());
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    EXPECT_FALSE(form->ButtonRsaDecrypt->Enabled());
    EXPECT_FALSE(form->ButtonRsaSign->Enabled());
    EXPECT_EQ(form->RsaPrime1->Color(), requiredColor);
}

// DES / AES: the dialog opens with the page's choices and hands over its own with the key,
// in the page's letter case; the page refreshes with the key.
TEST_F(MainKeyGenTest, SharedKeyToThePage) {
    form->HexAlpha->SetItemIndex(1);
    form->HexAlphaChange(form->HexAlpha);
    form->SharedAlgs->SetItemIndex(3);
    form->SharedCascades->SetItemIndex(1);
    int openedAlgorithm = -1;
    int openedCascade = -1;
    QString openedLength;
    script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        openedAlgorithm = sharedDialog.SharedKeyGenAlgs->ItemIndex();
        openedCascade = sharedDialog.SharedKeyGenCascades->ItemIndex();
        openedLength = sharedDialog.SharedKeyGenKeyLength->Caption();
        sharedDialog.SharedKeyGenAlgs->SetItemIndex(0);
        sharedDialog.SharedKeyGenCascades->SetItemIndex(3);
        ClickAsUser(sharedDialog.ButtonSharedKeyGenStart);
        ASSERT_TRUE(TickUntilTakenIn(sharedDialog.TimerSharedKeyGenTries, {sharedDialog.TimerSharedKeyGenProgress}));
        ClickAsUser(sharedDialog.ButtonSharedKeyGenOk);
    });
    ClickAsUser(form->ButtonSharedGen);
    EXPECT_EQ(openedAlgorithm, 3);
    EXPECT_EQ(openedCascade, 1);
    EXPECT_EQ(openedLength, "512");
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));

    EXPECT_EQ(form->SharedAlgs->ItemIndex(), 0);
    EXPECT_EQ(form->SharedCascades->ItemIndex(), 3);
    EXPECT_EQ(form->SharedKeyLength->Caption(), "168");
    const QString key = form->SharedKey->Text();
    EXPECT_EQ(key.size(), 48);
    EXPECT_EQ(key, key.toUpper());
    EXPECT_EQ(key, sharedDialog.SharedKeyGenKey->Text());
    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedKey]);
    // The library takes the three keys.
    auto cipher = quorvel::createBlockCipher(0);
    EXPECT_EQ(cipher->setKeyBytes(FieldOctets(*form, form->SharedKey)), 0);
    EXPECT_EQ(cipher->keyBytes(), FieldOctets(*form, form->SharedKey));
    UserReplace(form->SharedPlain, QStringLiteral("0011223344556677"));
    UserReplace(form->SharedIv, QStringLiteral("0000000000000000"));
    EXPECT_TRUE(form->ButtonSharedEncrypt->Enabled());
}
