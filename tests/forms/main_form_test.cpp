// The main window's frame, its state after start-up, the data fields' clean-up on a real
// field (the caret through it, and undo and redo of an edit with its clean-up), the key
// filter, the letter-case change and the handler patterns' guards.
#include "main_form_support.h"

#include <QMouseEvent>

#include <optional>

using namespace mainform_test;

TEST_F(MainFormTest, FrameAfterLoading) {
    EXPECT_EQ(form->Caption(), "Vantaro " VANTARO_TEST_VERSION " - 暗号 & ハッシュ");
    ASSERT_EQ(form->Pages->PageCount(), 3);
    EXPECT_EQ(form->SharedCrypto->Caption(), "DES / AES");
    EXPECT_EQ(form->RSA->Caption(), "RSA 16384");
    EXPECT_EQ(form->Hash->Caption(), "Hash / HMAC");
    EXPECT_EQ(form->Pages->ActivePage(), form->SharedCrypto);
    EXPECT_EQ(form->HexAlpha->ItemIndex(), 0);
    EXPECT_EQ(form->HexAlpha->Color(), 0x0099FFCCu) << "light green on a white window";
    EXPECT_EQ(form->size(), QSize(746, 547));
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) {
        kit::RichEdit* field = form->DataField(i);
        ASSERT_NE(field, nullptr) << i;
        EXPECT_EQ(form->FieldIndexOf(field), i);
        EXPECT_EQ(field->font().family(), "Courier New") << field->Name().toStdString();
        EXPECT_EQ(field->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(field->Popup(), form->PopupMenuDataIo);
    }
}

TEST_F(MainFormTest, StateAfterTheFirstRefreshes) {
    // DES / AES: AES 128, one key, CBC; the preset shows "AES128, CBC"; every button off.
    EXPECT_EQ(form->SharedCommonAlgs->ItemIndex(), 2);
    EXPECT_EQ(form->SharedKeyLength->Caption(), "128");
    EXPECT_EQ(form->SharedBlockLength->Caption(), "128");
    EXPECT_TRUE(form->SharedIv->Enabled());
    EXPECT_EQ(form->SharedIv->Color(), requiredColor);
    EXPECT_EQ(form->SharedKey->Color(), requiredColor);
    EXPECT_EQ(form->LabelSharedIv->Caption(), "IV(hex)");
    EXPECT_EQ(form->LabelSharedPlain->Caption(), "平文(hex)");
    EXPECT_EQ(form->LabelSharedCipher->Caption(), "暗号文(hex)");
    EXPECT_FALSE(form->SharedCfbWidth->Enabled());
    EXPECT_EQ(form->SharedCfbWidth->Count(), 0);
    EXPECT_FALSE(form->SharedSignWidth->Enabled());
    EXPECT_EQ(form->SharedSignWidth->Text(), "64");
    for (kit::Button* b : {form->ButtonSharedEncrypt, form->ButtonSharedDecrypt, form->ButtonSharedSign,
                           form->ButtonSharedVerify, form->ButtonSharedErasePlain, form->ButtonSharedEraseCipher}) {
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    }
    // Hash / HMAC: SHA-1, no HMAC; the key field off, the hash button on.
    EXPECT_EQ(form->HashAlgs->ItemIndex(), 6);
    EXPECT_EQ(form->HashUtilizers->ItemIndex(), 0);
    EXPECT_FALSE(form->HashKey->Enabled());
    EXPECT_EQ(form->HashKey->Color(), kit::clBtnFace);
    EXPECT_TRUE(form->ButtonHashHash->Enabled());
    EXPECT_FALSE(form->ButtonHashEraseText->Enabled());
    EXPECT_TRUE(form->HashDigest->ReadOnly());
    EXPECT_EQ(form->HashDigest->Text(), "\n") << "one empty line";
    // Only the empty message is valid; nothing is updating and the lock is free.
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) {
        EXPECT_EQ(form->FieldValid[static_cast<std::size_t>(i)], i == TMainForm::fiHashText) << i;
    }
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));
    EXPECT_EQ(form->RsaKeyBits, 0u);
    EXPECT_EQ(form->SaveKind, 0);
    EXPECT_GE(form->ByteStringFormat, 0xC000u) << "a registered clipboard format";
}

TEST_F(MainFormTest, ExitButtonClosesTheWindow) {
    form->show();
    form->ButtonExit->click();
    EXPECT_FALSE(form->isVisible());
}

// The clean-up of a real field: one text, the invalid characters coloured, the caret after
// the text just pasted, the validity flag.
TEST_F(MainFormTest, DataFieldCleanUp) {
    struct Case {
        const char16_t* pasted;
        int hexAlpha;
        const char16_t* text;
        bool valid;
        std::vector<int> invalidAt;
    };
    const Case cases[] = {
        {u"0x01, 0x02,\n0x03", 0, u"010203", true, {}},
        {u"0x01, 0x02,\r\n0X03", 0, u"010203", true, {}},
        {u"AbCdEf", 0, u"abcdef", true, {}},
        {u"AbCdEf", 1, u"ABCDEF", true, {}},
        {u"12g4", 0, u"12g4", false, {2}},
        {u"12G4xX", 1, u"12G4xX", false, {2, 4, 5}},
        {u"0\nx12", 0, u"12", true, {}},        // the line break goes first: "0x" is a prefix
        {u"0 x12", 0, u"12", true, {}},          // a prefix that a removal brings together goes too
        {u"0X0x12", 0, u"12", true, {}},
        {u"\t 7f\v\f\x7f", 0, u"7f", true, {}},
        {u"１２", 0, u"１２", false, {0, 1}},      // full-width digits
        {u"aアb", 0, u"aアb", false, {1}},        // katakana
        {u"abc", 0, u"abc", true, {}},            // an odd count is valid
        {u"", 0, u"", true, {}},
    };
    for (const Case& c : cases) {
        const QString pasted = QString::fromUtf16(c.pasted);
        SCOPED_TRACE(pasted.toStdString());
        form->HexAlpha->SetItemIndex(c.hexAlpha);
        UserReplace(form->HashText, QStringLiteral("ff"));
        UserReplace(form->HashText, pasted);
        const QString expected = QString::fromUtf16(c.text);
        EXPECT_EQ(form->HashText->Text(), expected);
        EXPECT_EQ(form->FieldValid[TMainForm::fiHashText], c.valid);
        EXPECT_EQ(form->HashText->SelStart(), expected.size());
        EXPECT_EQ(form->HashText->SelLength(), 0);
        EXPECT_FALSE(form->HashText->Modified());
        for (int i = 0; i < expected.size(); ++i) {
            const bool invalid = std::find(c.invalidAt.begin(), c.invalidAt.end(), i) != c.invalidAt.end();
            EXPECT_EQ(form->HashText->CharColor(i), invalid ? invalidColor : textColor) << "at " << i;
        }
        EXPECT_EQ(form->ButtonHashEraseText->Enabled(), !expected.isEmpty());
    }
}

// Digit bounds: a key longer than the algorithm's is cut and valid; a shorter one stays and is
// invalid; a digit typed in the middle keeps the caret after it.
TEST_F(MainFormTest, DigitBoundsAndCaret) {
    const QString key34 = QStringLiteral("00112233445566778899aabbccddeeff01");
    UserReplace(form->SharedKey, key34);
    EXPECT_EQ(form->SharedKey->Text(), key34.left(32));
    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedKey]);

    UserReplace(form->SharedKey, key34.left(30));
    EXPECT_EQ(form->SharedKey->Text(), key34.left(30));
    EXPECT_FALSE(form->FieldValid[TMainForm::fiSharedKey]);

    form->SharedKey->SetSelStart(4);
    TypeText(form->SharedKey, QStringLiteral("A"));
    EXPECT_EQ(form->SharedKey->Text(), QStringLiteral("0011a") + key34.mid(4, 26));
    EXPECT_EQ(form->SharedKey->SelStart(), 5);
    EXPECT_FALSE(form->FieldValid[TMainForm::fiSharedKey]) << "31 digits";
}

// The clean-up leaves nothing for the next one to remove, and the caret stays beside the
// characters it stood beside, also when a removal lies after it.
TEST_F(MainFormTest, CleanUpKeepsTheCaretBesideItsCharacters) {
    kit::RichEdit* field = form->HashText;
    field->SetFocus();
    UserReplace(field, QStringLiteral("aabbcc0 0xxdd"));
    EXPECT_EQ(field->Text(), "aabbccdd") << "the prefix the removals bring together goes too";
    SendKey(field, Qt::Key_Home, QString(), Qt::ControlModifier);
    SendKey(field, Qt::Key_Right, QString());
    SendKey(field, Qt::Key_Right, QString());
    TypeText(field, QStringLiteral("123"));
    EXPECT_EQ(field->Text(), "aa123bbccdd");
    EXPECT_EQ(field->SelStart(), 5);

    // A '0' typed before a lone 'x' makes a prefix after the caret: both go, the caret stays.
    UserReplace(field, QStringLiteral("1x5"));
    EXPECT_EQ(field->Text(), "1x5");
    field->SetSelStart(1);
    TypeText(field, QStringLiteral("0"));
    EXPECT_EQ(field->Text(), "15");
    EXPECT_EQ(field->SelStart(), 1);
    // A Delete that brings a prefix together.
    UserReplace(field, QStringLiteral("10gx5"));
    field->SetSelStart(2);
    SendKey(field, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(field->Text(), "15");
    EXPECT_EQ(field->SelStart(), 1);
}

// Undo takes back the user's edit together with the clean-up it caused, redo does both again;
// also a middle click's paste of the primary selection, cleaned like any paste.
TEST_F(MainFormTest, UndoTakesBackAnEditWithItsCleanUp) {
    const QString key = QStringLiteral("00112233445566778899aabbccddeeff");
    enum class How { Insert, Type, MiddleClick };
    struct Case {
        const char* name;
        kit::RichEdit* field;
        QString initial;
        int caret;
        How how;
        QString text;
        QString cleaned;
    };
    const Case cases[] = {
        {"a pasted list", form->HashText, "12", 2, How::Insert, "0x34, 0x56", "123456"},
        {"typed letters re-cased", form->HashText, "12", 1, How::Type, "AB", "1ab2"},
        {"a 0 typed before a lone x", form->HashText, "1x5", 1, How::Type, "0", "15"},
        {"a digit typed into a full key, the last one cut", form->SharedKey, key, 4, How::Type, "9",
         "00119" + key.mid(4, 27)},
        {"a middle click's paste", form->HashText, "12", 2, How::MiddleClick, "0x34, 0x56", "123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::RichEdit* field = c.field;
        field->SetFocus();
        UserReplace(field, c.initial);
        ASSERT_EQ(field->Text(), c.initial);
        field->SetSelStart(c.caret);
        switch (c.how) {
            case How::Insert: UserInsert(field, c.text); break;
            case How::Type: TypeText(field, c.text); break;
            case How::MiddleClick: {
                kit::SetSelectionPasteSource([&c] { return std::optional<QString>(c.text); });
                const QPointF at = field->CaretRect().center();
                QMouseEvent press(QEvent::MouseButtonPress, at, field->viewport()->mapToGlobal(at), Qt::MiddleButton,
                                  Qt::MiddleButton, Qt::NoModifier);
                QCoreApplication::sendEvent(field->viewport(), &press);
                kit::SetSelectionPasteSource(nullptr);
                break;
            }
        }
        EXPECT_EQ(field->Text(), c.cleaned);
        SendKey(field, Qt::Key_Z, QStringLiteral("\x1a"), Qt::ControlModifier);
        EXPECT_EQ(field->Text(), c.initial) << "undo";
        SendKey(field, Qt::Key_Z, QStringLiteral("\x1a"), Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(field->Text(), c.cleaned) << "redo";
    }
}

// Blanks typed into a field are dropped; other characters, digits or not, are kept; Backspace,
// Delete and the editing shortcuts reach the control.
TEST_F(MainFormTest, KeyFilterOfTheDataFields) {
    kit::RichEdit* field = form->HashText;
    field->SetFocus();
    TypeText(field, QStringLiteral("a b\tc"));
    SendKey(field, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(field->Text(), "abc");
    TypeText(field, QStringLiteral("xg"));
    EXPECT_EQ(field->Text(), "abcxg");
    EXPECT_FALSE(form->FieldValid[TMainForm::fiHashText]);
    EXPECT_EQ(field->CharColor(3), invalidColor);

    SendKey(field, Qt::Key_Backspace, QStringLiteral("\b"));
    SendKey(field, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(field->Text(), "abc");
    EXPECT_TRUE(form->FieldValid[TMainForm::fiHashText]);
    field->SetSelStart(0);
    SendKey(field, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(field->Text(), "bc");
    SendKey(field, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
    EXPECT_EQ(field->SelLength(), 2) << "Ctrl+A selects all";
    SendKey(field, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(field->Text(), "");
    EXPECT_FALSE(form->ButtonHashEraseText->Enabled());
}

TEST_F(MainFormTest, EraseButtonsClearAndFocus) {
    UserReplace(form->HashText, QStringLiteral("0102"));
    ASSERT_TRUE(form->ButtonHashEraseText->Enabled());
    form->ButtonHashEraseText->Click();
    EXPECT_EQ(form->HashText->Text(), "");
    EXPECT_TRUE(form->HashText->Focused());
    EXPECT_TRUE(form->FieldValid[TMainForm::fiHashText]) << "zero digits are a valid message";
    EXPECT_FALSE(form->ButtonHashEraseText->Enabled());

    UserReplace(form->SharedPlain, QStringLiteral("0102"));
    ASSERT_TRUE(form->ButtonSharedErasePlain->Enabled());
    form->ButtonSharedErasePlain->Click();
    EXPECT_EQ(form->SharedPlain->Text(), "");
    EXPECT_TRUE(form->SharedPlain->Focused());
    EXPECT_FALSE(form->ButtonSharedErasePlain->Enabled());
}

// Changing the letter case re-cases every non-empty field of the three pages and validates
// them again; the hourglass is gone afterwards and nothing is left updating.
TEST_F(MainFormTest, LetterCaseChangeOverAllFields) {
    form->HashUtilizers->SetItemIndex(1);
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) UserReplace(form->DataField(i), QStringLiteral("AbCdEf0g"));
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) {
        EXPECT_EQ(form->DataField(i)->Text(), "abcdef0g") << i;
        form->FieldValid[static_cast<std::size_t>(i)] = true;  // to see them judged again
    }
    UserPick(form->HexAlpha, 1);
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) {
        kit::RichEdit* field = form->DataField(i);
        SCOPED_TRACE(field->Name().toStdString());
        EXPECT_EQ(field->Text(), "ABCDEF0g");
        EXPECT_EQ(field->CharColor(7), invalidColor) << "coloured again by the refresh";
        EXPECT_EQ(field->CharColor(0), textColor);
        if (i != TMainForm::fiSharedIv || form->SharedIv->Enabled()) {
            EXPECT_FALSE(form->FieldValid[static_cast<std::size_t>(i)]) << "judged again";
        }
        EXPECT_EQ(field->Cursor(), kit::Cursor::Default);
    }
    for (kit::TabSheet* sheet : {form->SharedCrypto, form->RSA, form->Hash}) {
        EXPECT_EQ(sheet->Cursor(), kit::Cursor::Default);
    }
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));

    // With every field empty the change writes nothing.
    auto fresh = std::make_unique<TMainForm>();
    fresh->HashDigest->Clear();
    UserPick(fresh->HexAlpha, 1);
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) EXPECT_EQ(fresh->DataField(i)->Text(), "") << i;
}

// A change handler does nothing while Updating is set.
TEST_F(MainFormTest, ChangeHandlersReturnWhileUpdating) {
    form->Updating = true;
    UserReplace(form->HashText, QStringLiteral("zz"));
    EXPECT_EQ(form->HashText->Text(), "zz");
    EXPECT_TRUE(form->FieldValid[TMainForm::fiHashText]) << "not judged";
    form->Updating = false;
}

// An exception that ends an operation reaches the exception box and leaves Updating clear,
// the cursors at their default and the lock free.
TEST_F(MainFormTest, ExceptionInAHandlerRestoresTheState) {
    form->SharedChains->SetItemIndex(5);  // CMAC
    ASSERT_TRUE(form->SharedSignWidth->Enabled());

    // No algorithm chosen: the cipher factory refuses the item, which no enabled button
    // reaches; the handlers are called directly.
    // The MAC button's operation reads the same text: the busy cursor goes again.
    UserReplace(form->SharedKey, QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    form->SharedAlgs->SetItemIndex(-1);
    script().exceptions.clear();
    kit::Guarded([&] { form->ButtonSharedSignClick(form->ButtonSharedSign); });
    ASSERT_EQ(script().exceptions.size(), 1u);
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));
    EXPECT_EQ(form->SharedCipher->Cursor(), kit::Cursor::Default);
    kit::Guarded([&] { form->ButtonSharedVerifyClick(form->ButtonSharedVerify); });
    EXPECT_EQ(script().exceptions.size(), 2u);
    EXPECT_EQ(form->SharedPlain->Cursor(), kit::Cursor::Default);
    EXPECT_EQ(form->SharedCipher->Cursor(), kit::Cursor::Default);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));

    EXPECT_EQ(script().exceptions.back(), "Algorithm not supported.");

    // And the window goes on working.
    form->SharedAlgs->SetItemIndex(1);
    form->SharedSignWidth->SetText(QStringLiteral("64"));
    UserReplace(form->SharedPlain, QStringLiteral("00"));
    EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedPlain]);
    EXPECT_TRUE(form->ButtonSharedSign->Enabled());
}
