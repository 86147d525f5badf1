// Copying and pasting values through the popup items: what each copy places, every copy
// pasted back, pastes of text and of any format as octets, the selection, erasing with its
// refresh, the dialogs' Cancel, no target, and blocks the platform does not hand out.
#include "popup_support.h"

#include "platform/data_limit.h"

using namespace popup_test;
using namespace mainform_test;

namespace {

std::u16string U16(const QString& text) { return text.toStdU16String(); }

}  // namespace

TEST_F(PopupTest, CopyPlacesOctetsAndText) {
    UserPick(form->HexAlpha, 1);
    UserReplace(form->HashText, "ABC");
    RightClick(form->HashText);
    form->PopupItemCopy->Click();
    EXPECT_EQ(Read(ByteString()), (Octets{0xAB, 0xC0})) << "an odd digit count completed at the end";
    EXPECT_EQ(Read(platform::CF_UNICODETEXT), Utf16Terminated(u"ABC")) << "8 octets with the terminator";
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Byte String", u"UNICODETEXT", u"TEXT", u"OEMTEXT"}));
    EXPECT_FALSE(store->acquired());
}

// Every copy item, then the paste item into an empty field of another page: the value comes
// back from "Byte String" whatever the text beside it; the text is the formatted one.
TEST_F(PopupTest, EveryCopyPastesBackAsTheValue) {
    const QString value = "00112233445566778899aabbccddeeff";
    UserReplace(form->HashText, value);
    struct Case {
        const char* what;
        kit::MenuItem* item;
        std::function<void()> answer;  // the dialog's answer, for the detailed copy
        std::u16string text;
    };
    const Case cases[] = {
        {"plain", form->PopupItemCopy, {}, U16(value)},
        {"octets", form->PopupItemCopyHexByte, {}, u"00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff"},
        {"C", form->PopupItemCopyHexByteC, {},
         u"0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff"},
        {"detailed: 4 octets a block, right to left, \\x prefix",
         form->PopupItemCopyHexDetailed,
         [this] {
             script().AnswerNextModal(kit::mrOk, [](kit::Form& f) {
                 auto& d = static_cast<TCopyHexForm&>(f);
                 d.EditCopyHexPrefix->SetText("\\x");
                 d.ComboBoxCopyHexLength->SetItemIndex(2);
                 d.ComboBoxCopyHexEndian->SetItemIndex(1);
                 d.EditCopyHexDelimiter->SetText("|");
             });
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place({});
        if (c.answer) c.answer();
        RightClick(form->HashText);
        c.item->Click();
        EXPECT_EQ(Read(ByteString()), FromHex(value.toStdString()));
        const std::optional<Octets> text = Read(platform::CF_UNICODETEXT);
        ASSERT_TRUE(text.has_value());
        if (!c.text.empty()) {
            EXPECT_EQ(*text, Utf16Terminated(c.text));
        } else {
            EXPECT_EQ(*text, Utf16Terminated(FormatHex(CopyHexForm->GetConfiguration(), U16(value))));
            EXPECT_EQ(CopyHexForm->SourceEdit, form->HashText);
        }

        form->SharedPlain->Clear();
        RightClick(form->SharedPlain);
        ASSERT_TRUE(form->PopupItemPaste->Enabled());
        form->PopupItemPaste->Click();
        EXPECT_EQ(form->SharedPlain->Text(), value);
        EXPECT_TRUE(form->FieldValid[TMainForm::fiSharedPlain]);
    }
    EXPECT_EQ(script().PendingAnswers(), 0u);
    EXPECT_TRUE(script().exceptions.empty());
}

// A copy as string places the decoded text alone. Pasted, it is the text itself (invalid in
// a field); pasted as octets, TEXT gives the code-page octets back and UNICODETEXT its UTF-16.
TEST_F(PopupTest, CopyAsStringAndPasteAsOctets) {
    form->HashUtilizers->SetItemIndex(1);  // HMAC: the key field in use
    UserReplace(form->HashKey, "48656c6c6f");  // "Hello"
    script().AnswerNextModal(kit::mrOk);
    RightClick(form->HashKey);
    form->PopupItemCopyStr->Click();
    EXPECT_EQ(script().modalForms, (std::vector<QString>{"CopyStrForm"}));
    EXPECT_EQ(strDialog->SourceEdit, form->HashKey);
    EXPECT_EQ(Read(ByteString()), std::nullopt);
    EXPECT_EQ(Read(platform::CF_UNICODETEXT), Utf16Terminated(u"Hello"));

    RightClick(form->HashText);
    form->PopupItemPaste->Click();
    EXPECT_EQ(form->HashText->Text(), "Hello");
    EXPECT_FALSE(form->FieldValid[TMainForm::fiHashText]);

    struct Case {
        const char* format;
        const char* pasted;
    };
    for (const Case c : {Case{"TEXT", "48656c6c6f"}, Case{"UNICODETEXT", "480065006c006c006f00"},
                         Case{"OEMTEXT", "48656c6c6f"}}) {
        SCOPED_TRACE(c.format);
        form->HashText->Clear();
        RightClick(form->HashText);
        kit::MenuItem* item = nullptr;
        for (int i = 0; i < form->PopupItemPasteBinary->Count(); ++i) {
            if (form->PopupItemPasteBinary->Item(i)->Caption() == c.format) item = form->PopupItemPasteBinary->Item(i);
        }
        ASSERT_NE(item, nullptr);
        item->Click();
        EXPECT_EQ(form->HashText->Text(), c.pasted);
        EXPECT_TRUE(form->FieldValid[TMainForm::fiHashText]);
    }

    // Empty decoded text: the terminator alone.
    UserReplace(form->HashKey, "0g");
    script().AnswerNextModal(kit::mrOk);
    RightClick(form->HashKey);
    form->PopupItemCopyStr->Click();
    EXPECT_EQ(Read(platform::CF_UNICODETEXT), (Octets{0, 0}));
}

TEST_F(PopupTest, TextPastesAndTheSelection) {
    struct Case {
        const char* what;
        QString before;
        int selStart, selLength;
        Octets unicodeText;  // UNICODETEXT as placed
        QString after;
    };
    const Case cases[] = {
        {"formatted text, cleaned by the refresh", "", 0, 0, Utf16Terminated(u"0x01, 0x02"), "0102"},
        {"into the selection only", "00112233", 2, 4, Utf16Terminated(u"ab"), "00ab33"},
        {"at the caret", "0011", 2, 0, Utf16Terminated(u"ff"), "00ff11"},
        {"odd size: the last octet ignored", "", 0, 0, {'3', 0, '1', 0, '9'}, "31"},
        {"up to the first U+0000 only", "", 0, 0, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0}, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserReplace(form->HashText, c.before);
        Place({{platform::CF_UNICODETEXT, c.unicodeText}});
        RightClick(form->HashText);
        form->HashText->SetSelStart(c.selStart);
        form->HashText->SetSelLength(c.selLength);
        form->PopupItemPaste->Click();
        EXPECT_EQ(form->HashText->Text(), c.after);
    }

    // Octets go in the case chosen, into the selection.
    UserPick(form->HexAlpha, 1);
    UserReplace(form->HashText, "00112233");
    Place({{ByteString(), {0xAB, 0xCD}}});
    RightClick(form->HashText);
    form->HashText->SetSelStart(2);
    form->HashText->SetSelLength(2);
    form->PopupItemPaste->Click();
    EXPECT_EQ(form->HashText->Text(), "00ABCD2233");
}

// Erasing clears the target and refreshes its page once: here the message field, invalid
// before, is valid again (empty) and the hash button comes back.
TEST_F(PopupTest, EraseRefreshesThePage) {
    UserReplace(form->HashText, "0g");
    ASSERT_FALSE(form->ButtonHashHash->Enabled());
    RightClick(form->HashText);
    ASSERT_TRUE(form->PopupItemEraseAll->Enabled());
    form->PopupItemEraseAll->Click();
    EXPECT_EQ(form->HashText->Text(), "");
    EXPECT_TRUE(form->FieldValid[TMainForm::fiHashText]);
    EXPECT_TRUE(form->ButtonHashHash->Enabled());
    EXPECT_FALSE(form->Updating);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));
}

TEST_F(PopupTest, CancelAndNoTargetLeaveTheClipboard) {
    const Octets held = {0x42};
    UserReplace(form->HashText, "0011");
    Place({{ByteString(), held}});
    RightClick(form->HashText);
    script().AnswerNextModal(kit::mrCancel);
    form->PopupItemCopyHexDetailed->Click();
    script().AnswerNextModal(kit::mrCancel);
    form->PopupItemCopyStr->Click();
    EXPECT_EQ(script().modalForms, (std::vector<QString>{"CopyHexForm", "CopyStrForm"}));
    EXPECT_EQ(Read(ByteString()), held);
    EXPECT_EQ(Listed().size(), 1u);

    // The focus away from the data fields: every item does nothing, no dialog is shown.
    form->HexAlpha->SetFocus();
    ASSERT_EQ(form->FocusedDataField(), nullptr);
    for (kit::MenuItem* item : {form->PopupItemCopy, form->PopupItemCopyHexByte, form->PopupItemCopyHexByteC,
                                form->PopupItemCopyHexDetailed, form->PopupItemCopyStr, form->PopupItemPaste,
                                form->PopupItemEraseAll}) {
        item->Click();
    }
    form->PopupItemPasteBinary->Item(0)->Click();
    EXPECT_EQ(script().modalForms.size(), 2u);
    EXPECT_EQ(CopyHexForm->SourceEdit, nullptr);
    EXPECT_EQ(Read(ByteString()), held);
    EXPECT_EQ(form->HashText->Text(), "0011");

    // An empty field copies nothing: the clipboard is not even emptied.
    form->HashText->Clear();
    RightClick(form->HashText);
    ASSERT_EQ(form->FocusedDataField(), form->HashText);
    form->PopupItemCopy->Click();
    EXPECT_EQ(Read(ByteString()), held);
}

// Blocks above the platform's size limit are listed without data: a paste that would take one
// fails and leaves the field as it was, even with text beside it.
TEST_F(PopupTest, BlocksAboveTheLimitAreNotPasted) {
    UserReplace(form->HashText, "aa");
    Place({});
    ASSERT_TRUE(store->acquire());
    store->put(ByteString(), Octets(platform::maxDataOctets + 1, 0x11));
    store->put(platform::CF_UNICODETEXT, Utf16Terminated(u"bb"));
    store->release();

    RightClick(form->HashText);
    ASSERT_EQ(SubItems().at(0), "PopupItemPasteBinary0:Byte String(off)");
    form->PopupItemPaste->Click();
    EXPECT_EQ(form->HashText->Text(), "aa");
    form->HashText->SetFocus();
    form->PopupItemPasteBinary->Item(0)->Click();
    EXPECT_EQ(form->HashText->Text(), "aa");

    ASSERT_TRUE(store->acquire());
    store->empty();
    store->put(platform::CF_UNICODETEXT, Octets(platform::maxDataOctets + 2, 0x31));
    store->release();
    RightClick(form->HashText);
    form->PopupItemPaste->Click();
    EXPECT_EQ(form->HashText->Text(), "aa");
}

// A paste that reads nothing replaces nothing: the selection stays (a UNICODETEXT block of
// one octet; TEXT holding only its terminator, pasted as octets).
TEST_F(PopupTest, NothingReadKeepsTheSelection) {
    UserReplace(form->HashText, "00112233");
    Place({{platform::CF_UNICODETEXT, {0x41}}});
    RightClick(form->HashText);
    form->HashText->SetSelStart(2);
    form->HashText->SetSelLength(4);
    form->PopupItemPaste->Click();
    EXPECT_EQ(form->HashText->Text(), "00112233");

    Place({{platform::CF_TEXT, {0}}});
    RightClick(form->HashText);
    ASSERT_EQ(SubItems().at(0), "PopupItemPasteBinary0:TEXT");
    form->HashText->SetSelStart(2);
    form->HashText->SetSelLength(4);
    form->PopupItemPasteBinary->Item(0)->Click();
    EXPECT_EQ(form->HashText->Text(), "00112233");
}

// The items act on the focused field: a menu opened from the keyboard on the read-only digest
// with the states of an earlier right click pastes nothing into it.
TEST_F(PopupTest, NoPasteIntoTheReadOnlyDigest) {
    form->ButtonHashHash->Click();
    const QString digest = form->HashDigest->Text();
    Place({{ByteString(), {0x01}}});
    RightClick(form->HashText);
    ASSERT_TRUE(form->PopupItemPaste->Enabled());
    form->HashDigest->SetFocus();
    form->PopupItemPaste->Click();
    form->PopupItemPasteBinary->Item(0)->Click();
    EXPECT_EQ(form->HashDigest->Text(), digest);
}
