// The DES / AES page's refresh driven through its controls: presets, lengths, the IV and width
// controls, captions by mode, digit bounds and the enabling of the six buttons.
#include "main_form_support.h"

using namespace mainform_test;

namespace {

void Choose(TMainForm& form, int algorithm, int cascade, int chaining) {
    form.SharedAlgs->SetItemIndex(algorithm);
    form.SharedCascades->SetItemIndex(cascade);
    form.SharedChains->SetItemIndex(chaining);
}

QString Digits(int count, char16_t digit = u'a') { return QString(count, QChar(digit)); }

}  // namespace

// Preset 3 sets algorithm 1, cascade 0 and chaining 5 together. Preset 0 is what the preset box
// shows when no other preset matches, and picking it leaves the three selectors as they were.
TEST_F(MainFormTest, PresetSelector) {
    UserPick(form->SharedCommonAlgs, 3);
    EXPECT_EQ(form->SharedAlgs->ItemIndex(), 1);
    EXPECT_EQ(form->SharedCascades->ItemIndex(), 0);
    EXPECT_EQ(form->SharedChains->ItemIndex(), 5);
    EXPECT_EQ(form->SharedCommonAlgs->ItemIndex(), 3);

    // This goes from algorithm 1 to 0 while cascade 0 and chaining 5 stay, a combination no preset
    // matches, so the preset box drops back to 0 without the user touching it.
    form->SharedAlgs->SetItemIndex(0);
    EXPECT_EQ(form->SharedCommonAlgs->ItemIndex(), 0) << "a choice elsewhere shows the matching preset";

    // Building a preset's combination one selector at a time still lands on that preset, because
    // every step runs the same refresh that matches the selectors against the preset list.
    Choose(*form, 0, 1, 1);
    EXPECT_EQ(form->SharedCommonAlgs->ItemIndex(), 1) << "2-key Triple DES, CBC by hand";
    // Two DES keys of 56 bits each give the 112 shown.
    EXPECT_EQ(form->SharedKeyLength->Caption(), "112");

    // Picking preset 0 after the hand-built combination changes none of the selectors, and the
    // preset box stays at 0 rather than jumping back to 1.
    UserPick(form->SharedCommonAlgs, 0);
    EXPECT_EQ(form->SharedAlgs->ItemIndex(), 0);
    EXPECT_EQ(form->SharedCascades->ItemIndex(), 1);
    EXPECT_EQ(form->SharedChains->ItemIndex(), 1);
    EXPECT_EQ(form->SharedCommonAlgs->ItemIndex(), 0);

    // Preset 2 moves the algorithm to 1 and keeps chaining 1, so the refresh after a preset pick
    // must not undo the chaining it set.
    UserPick(form->SharedCommonAlgs, 2);
    EXPECT_EQ(form->SharedAlgs->ItemIndex(), 1);
    EXPECT_EQ(form->SharedChains->ItemIndex(), 1);
    EXPECT_EQ(form->SharedCommonAlgs->ItemIndex(), 2);
}

// Key length, block length and the key's exact digit count for every algorithm and cascade.
TEST_F(MainFormTest, KeyAndBlockLengths) {
    // One row per algorithm/cascade pair: the captions expected and the exact number of hex digits
    // a complete key has.
    struct Case {
        int algorithm, cascade;
        const char* keyBits;
        const char* blockBits;
        int keyDigits;
    };
    // The key bits are the algorithm's key size times the keys the cascade uses: cascades 1 and 2
    // double it and 3 and 4 treble it, for example 3 × 256 = 768. Digits are four bits each,
    // except for DES, whose 56-bit key takes 16 digits, that is eight bytes per key.
    const Case cases[] = {
        {0, 0, "56", "64", 16},    {0, 1, "112", "64", 32},   {0, 2, "112", "64", 32},   {0, 3, "168", "64", 48},
        {0, 4, "168", "64", 48},   {1, 0, "128", "128", 32},  {1, 3, "384", "128", 96},  {2, 0, "192", "128", 48},
        {2, 2, "384", "128", 96},  {3, 0, "256", "128", 64},  {3, 4, "768", "128", 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.algorithm << "/" << c.cascade);
        // Chaining 0 is used so that no IV or width condition gets in the way of the key checks.
        Choose(*form, c.algorithm, c.cascade, 0);
        EXPECT_EQ(form->SharedKeyLength->Caption(), c.keyBits);
        EXPECT_EQ(form->SharedBlockLength->Caption(), c.blockBits);
        // Two digits too many: the field trims the text to exactly keyDigits, and the full-length
        // key is valid.
        UserReplace(form->SharedKey, Digits(c.keyDigits + 2));
        EXPECT_EQ(form->SharedKey->Text(), Digits(c.keyDigits)) << "cut to the key's digits";
        EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedKey]);
        // One digit short is kept as typed and marked invalid, so a short key is never padded out.
        UserReplace(form->SharedKey, Digits(c.keyDigits - 1));
        EXPECT_FALSE(form->FieldValid[TMainForm::fiSharedKey]);
        EXPECT_EQ(form->SharedKey->Text(), Digits(c.keyDigits - 1));
    }
}

TEST_F(MainFormTest, ChoicesCutKeyAndIvAtOnce) {
    // Algorithm 3 with its 64-digit key, in chaining 1.
    Choose(*form, 3, 0, 1);
    UserReplace(form->SharedKey, Digits(64));
    // Going to algorithm 1, whose complete key is 32 digits, cuts the 64-digit key on the spot,
    // and the cut key is valid without any new typing.
    form->SharedAlgs->SetItemIndex(1);
    EXPECT_EQ(form->SharedKey->Text(), Digits(32));
    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedKey]);

    // A 32-digit IV fills one 128-bit block.
    UserReplace(form->SharedIv, Digits(32, u'1'));
    // DES has a 64-bit block, so the same refresh cuts the IV to 16 digits.
    form->SharedAlgs->SetItemIndex(0);
    EXPECT_EQ(form->SharedIv->Text(), Digits(16, u'1'));

    // CTR keeps every counter block; CBC cuts to one block.
    form->SharedAlgs->SetItemIndex(1);
    // Chaining 4 relabels the IV field as a counter sequence.
    form->SharedChains->SetItemIndex(4);
    EXPECT_EQ(form->LabelSharedIv->Caption(), "カウンター列(hex)");
    // 48 digits is more than one 32-digit block, yet this mode keeps all of them and the IV stays
    // valid.
    UserReplace(form->SharedIv, Digits(48, u'2'));
    EXPECT_EQ(form->SharedIv->Text(), Digits(48, u'2'));
    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedIv]);
    // Back in chaining 1 the IV is cut to a single 128-bit block of 32 digits, and its label
    // returns to IV.
    form->SharedChains->SetItemIndex(1);
    EXPECT_EQ(form->SharedIv->Text(), Digits(32, u'2'));
    EXPECT_EQ(form->LabelSharedIv->Caption(), "IV(hex)");
}

// ECB and CMAC disable the IV and leave its text (even non-hexadecimal text) alone.
TEST_F(MainFormTest, IvUnusedInEcbAndCmac) {
    // "zz" is not hexadecimal, so the IV is marked invalid before the loop starts.
    UserReplace(form->SharedIv, QStringLiteral("zz"));
    EXPECT_FALSE(form->FieldValid[TMainForm::fiSharedIv]);
    // Chainings 0 and 5 are checked in turn. In both, the IV is disabled and greyed, and its
    // invalid text is kept rather than erased.
    for (int chaining : {0, 5}) {
        form->SharedChains->SetItemIndex(chaining);
        EXPECT_FALSE(form->SharedIv->Enabled());
        EXPECT_EQ(form->SharedIv->Color(), kit::clBtnFace);
        EXPECT_EQ(form->SharedIv->Text(), "zz");
    }
    // After the loop chaining 5 is active, so the plain and cipher fields carry the text and MAC
    // captions.
    EXPECT_EQ(form->LabelSharedPlain->Caption(), "テキスト(hex)");
    EXPECT_EQ(form->LabelSharedCipher->Caption(), "MAC(hex)");
    // Chaining 3 uses the IV again, and the plain and cipher captions return.
    form->SharedChains->SetItemIndex(3);
    EXPECT_TRUE(form->SharedIv->Enabled());
    EXPECT_EQ(form->LabelSharedPlain->Caption(), "平文(hex)");
    EXPECT_EQ(form->LabelSharedCipher->Caption(), "暗号文(hex)");
}

TEST_F(MainFormTest, CfbWidthList) {
    // Chaining 2 enables the width list in the required colour and disables the MAC width, so at
    // most one width control is active at a time.
    form->SharedChains->SetItemIndex(2);
    // For a 128-bit block the widths are the powers of two from 1 up to the block size, and the
    // list starts on "1".
    const QStringList aes = {"1", "2", "4", "8", "16", "32", "64", "128"};
    EXPECT_EQ(form->SharedCfbWidth->Items(), aes);
    EXPECT_EQ(form->SharedCfbWidth->Text(), "1");
    EXPECT_TRUE(form->SharedCfbWidth->Enabled());
    EXPECT_EQ(form->SharedCfbWidth->Color(), requiredColor);
    EXPECT_FALSE(form->SharedSignWidth->Enabled());

    // Index 3 is "8". The 64-bit DES list also holds 8, so the choice survives the switch.
    UserPick(form->SharedCfbWidth, 3);
    form->SharedAlgs->SetItemIndex(0);
    EXPECT_EQ(form->SharedCfbWidth->Items(), aes.mid(0, 7));
    EXPECT_EQ(form->SharedCfbWidth->Text(), "8") << "kept";

    form->SharedAlgs->SetItemIndex(1);
    // Index 7 is "128", which the seven-entry DES list lacks, so the text falls back to its first
    // entry.
    UserPick(form->SharedCfbWidth, 7);
    form->SharedAlgs->SetItemIndex(0);
    EXPECT_EQ(form->SharedCfbWidth->Text(), "1") << "128 is gone with DES";

    // Leaving chaining 2 disables and greys the list but keeps its seven entries.
    form->SharedChains->SetItemIndex(1);
    EXPECT_FALSE(form->SharedCfbWidth->Enabled());
    EXPECT_EQ(form->SharedCfbWidth->Color(), kit::clBtnFace);
    EXPECT_EQ(form->SharedCfbWidth->Count(), 7) << "the list stays";
}

TEST_F(MainFormTest, MacWidthBounds) {
    // Chaining 5 enables the MAC width in the required colour and disables the width list.
    form->SharedChains->SetItemIndex(5);
    EXPECT_TRUE(form->SharedSignWidth->Enabled());
    EXPECT_EQ(form->SharedSignWidth->Color(), requiredColor);
    EXPECT_FALSE(form->SharedCfbWidth->Enabled());

    // While the field has focus, typed widths are still clamped to the range of 1 to 128, and the
    // up-down position follows the shown text.
    form->SharedSignWidth->SetFocus();
    ASSERT_TRUE(form->SharedSignWidth->Focused());
    struct Typed {
        const char* text;
        const char* shown;
        int position;
    };
    // "200" is clamped to the maximum 128, "0" to the minimum 1, and "100" fits and stays.
    for (const Typed& t : {Typed{"200", "128", 128}, Typed{"0", "1", 1}, Typed{"100", "100", 100}}) {
        form->SharedSignWidth->selectAll();
        TypeText(form->SharedSignWidth, QString::fromLatin1(t.text));
        EXPECT_EQ(form->SharedSignWidth->Text(), t.shown) << t.text;
        EXPECT_EQ(form->SharedSignWidthUpDown->Position(), t.position);
    }

    // Not focused: switching to DES lowers the position to 64 and rewrites the text.
    form->SharedKey->SetFocus();
    // DES lowers the maximum to 64, and because the width field is not focused, the text "100" is
    // rewritten as well.
    form->SharedAlgs->SetItemIndex(0);
    EXPECT_EQ(form->SharedSignWidthUpDown->Max(), 64);
    EXPECT_EQ(form->SharedSignWidth->Text(), "64");

    // An empty width disables MAC generation and verification.
    UserReplace(form->SharedKey, Digits(16));
    // With a 16-digit DES key and one 64-bit block of cipher, sign and verify are on even though
    // the plain text is empty.
    UserReplace(form->SharedCipher, Digits(16));
    EXPECT_TRUE(form->ButtonSharedSign->Enabled()) << "an empty message is allowed";
    EXPECT_TRUE(form->ButtonSharedVerify->Enabled());
    form->SharedSignWidth->SetFocus();
    form->SharedSignWidth->selectAll();
    // Delete is sent with its 0x7F text so that it acts as an editing key on the selection. The
    // empty width switches off sign and verify, while encrypt and decrypt stay off as always in
    // this mode.
    SendKey(form->SharedSignWidth, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(form->SharedSignWidth->Text(), "");
    EXPECT_FALSE(form->ButtonSharedSign->Enabled());
    EXPECT_FALSE(form->ButtonSharedVerify->Enabled());
    EXPECT_FALSE(form->ButtonSharedEncrypt->Enabled());
    EXPECT_FALSE(form->ButtonSharedDecrypt->Enabled());
}

// A width that is not a number (pasted past the digit filter) counts as missing, focused or
// not: MAC and verification are disabled, no exception box opens, and the refresh still reaches
// the fields and the other buttons on every later change.
TEST_F(MainFormTest, MacWidthThatIsNoNumberCountsAsMissing) {
    // Chaining 5 with a 32-digit key and a 16-digit cipher gives a working starting point,
    // asserted so that the later disabled states mean something.
    form->SharedChains->SetItemIndex(5);
    UserReplace(form->SharedKey, Digits(32));
    UserReplace(form->SharedCipher, Digits(16));
    ASSERT_TRUE(form->ButtonSharedSign->Enabled());
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        // Each text fails integer parsing: a trailing letter, a lone minus, a value past the int
        // range, and a hex prefix with no digits.
        for (const char* text : {"12a", "-", "99999999999", "0x"}) {
            SCOPED_TRACE(text);
            if (focused) form->SharedSignWidth->SetFocus();
            else form->SharedKey->SetFocus();
            // SetText goes past the digit filter, and the text is kept exactly as set, focused or
            // not: no clamping and no rewrite.
            form->SharedSignWidth->SetText(QString::fromLatin1(text));
            EXPECT_EQ(form->SharedSignWidth->Text(), QString::fromLatin1(text));
            EXPECT_FALSE(form->ButtonSharedSign->Enabled());
            EXPECT_FALSE(form->ButtonSharedVerify->Enabled());
            // A later change elsewhere refreshes the page to its end: the key's validity shows.
            UserReplace(form->SharedKey, Digits(31));
            EXPECT_FALSE(form->FieldValid[TMainForm::fiSharedKey]);
            UserReplace(form->SharedKey, Digits(32));
            EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedKey]);
            EXPECT_TRUE(form->ButtonSharedEraseCipher->Enabled());
            // script() collects the exception boxes that opened, and none should have.
            EXPECT_TRUE(script().exceptions.empty());
        }
    }
    // A numeric width turns both MAC buttons back on without any other change.
    form->SharedSignWidth->SetText(QStringLiteral("32"));
    EXPECT_TRUE(form->ButtonSharedSign->Enabled());
    EXPECT_TRUE(form->ButtonSharedVerify->Enabled());
}

// The whole-block rule of decryption, CFB's any length, the IV and width conditions, and the
// erase buttons.
TEST_F(MainFormTest, SharedButtonEnabling) {
    // One row per combination: the chaining index, the cipher's digit count, whether the IV is a
    // full block, and the expected encrypt and decrypt states.
    struct Case {
        int chaining;
        int cipherDigits;
        bool iv;
        bool encrypt, decrypt;
    };
    // With a 128-bit block, decryption in chainings 0, 1, 3 and 4 needs a whole number of 32-digit
    // blocks, so 31, 33, 48 and 16 digits are refused while chaining 2 takes any count. A
    // one-digit IV turns off both buttons where the IV is used. Chaining 0 ignores the IV.
    const Case cases[] = {
        {0, 32, false, true, true},  {0, 31, false, true, false}, {0, 48, false, true, false},
        {0, 64, false, true, true},  {1, 32, true, true, true},   {1, 32, false, false, false},
        {1, 33, true, true, false},  {3, 64, true, true, true},   {4, 16, true, true, false},
        {4, 32, true, true, true},   {2, 1, true, true, true},    {2, 33, true, true, true},
        {2, 5, false, false, false},
    };
    // The 32-digit key and the plain text "abc" stay the same for every case, so only the
    // chaining, IV and cipher decide the results.
    UserReplace(form->SharedKey, Digits(32));
    UserReplace(form->SharedPlain, QStringLiteral("abc"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.chaining << ", " << c.cipherDigits << " digits, iv " << c.iv);
        form->SharedChains->SetItemIndex(c.chaining);
        // "0" is one digit, too short for any IV, while 32 zeros fill a 128-bit block.
        UserReplace(form->SharedIv, c.iv ? Digits(32, u'0') : QStringLiteral("0"));
        UserReplace(form->SharedCipher, Digits(c.cipherDigits, u'f'));
        EXPECT_EQ(form->ButtonSharedEncrypt->Enabled(), c.encrypt);
        EXPECT_EQ(form->ButtonSharedDecrypt->Enabled(), c.decrypt);
        // Outside chaining 5, sign and verify stay off whatever the other fields hold.
        EXPECT_FALSE(form->ButtonSharedSign->Enabled());
        EXPECT_FALSE(form->ButtonSharedVerify->Enabled());
        EXPECT_TRUE(form->ButtonSharedErasePlain->Enabled());
        EXPECT_TRUE(form->ButtonSharedEraseCipher->Enabled());
    }
    // An invalid plain text, an empty one, a short key.
    form->SharedChains->SetItemIndex(0);
    // "0g" holds a non-hex character, which turns off encrypt even in chaining 0.
    UserReplace(form->SharedPlain, QStringLiteral("0g"));
    EXPECT_FALSE(form->ButtonSharedEncrypt->Enabled());
    // After erasing, the plain field is empty. Encrypt stays off, and the erase button turns
    // itself off because there is nothing left to erase.
    form->ButtonSharedErasePlain->Click();
    EXPECT_FALSE(form->ButtonSharedEncrypt->Enabled());
    EXPECT_FALSE(form->ButtonSharedErasePlain->Enabled());
    UserReplace(form->SharedPlain, QStringLiteral("00"));
    EXPECT_TRUE(form->ButtonSharedEncrypt->Enabled());
    // 30 digits is short of the 32 the key needs, so both directions switch off.
    UserReplace(form->SharedKey, Digits(30));
    EXPECT_FALSE(form->ButtonSharedEncrypt->Enabled());
    EXPECT_FALSE(form->ButtonSharedDecrypt->Enabled());
    // CMAC: MAC and verify, never encrypt and decrypt.
    UserReplace(form->SharedKey, Digits(32));
    // Chaining 5 turns encrypt and decrypt off for good and enables sign and verify, this time
    // with "abc" as the message.
    form->SharedChains->SetItemIndex(5);
    EXPECT_TRUE(form->ButtonSharedSign->Enabled());
    EXPECT_TRUE(form->ButtonSharedVerify->Enabled());
    EXPECT_FALSE(form->ButtonSharedEncrypt->Enabled());
    EXPECT_FALSE(form->ButtonSharedDecrypt->Enabled());
    // "x" is not hexadecimal, so verify turns off while sign, which does not read the cipher
    // field, keeps its state.
    UserReplace(form->SharedCipher, QStringLiteral("x"));
    EXPECT_FALSE(form->ButtonSharedVerify->Enabled());
}
