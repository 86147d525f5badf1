// The two copy dialogs driven through their handlers, shown through the scripted services.
#include "CopyHexUnit.h"
#include "CopyStrUnit.h"
#include "kit/testing/scripted_services.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using kit::testing::Script;

// Enabled input fields are painted this colour; disabled ones turn clBtnFace, as the checks below
// expect.
constexpr kit::TColor tint = 0x00DDFFCC;  // white ^ 0x220033

// The source fields live on a form of their own, as the main window's data fields do.
struct Source {
    // form is declared before field, so it is built first and exists when the field is created on
    // it.
    Source() : form(nullptr, kit::FormKind::Main, "Owner"), field(new kit::RichEdit(&form, "Field")) {}
    kit::Form form;
    kit::RichEdit* field;
};

TEST(CopyHexForm, StartingState) {
    TCopyHexForm dialog;
    EXPECT_EQ(dialog.Caption(), "値を16進書式付きでコピー");
    EXPECT_EQ(dialog.size(), QSize(203, 364));
    EXPECT_EQ(dialog.SourceEdit, nullptr);
    EXPECT_EQ(dialog.ComboBoxCopyHexLength->Items(), QStringList({"1", "2", "4", "8", "16", "32", "64"}));
    EXPECT_EQ(dialog.ComboBoxCopyHexLength->Text(), "1");
    EXPECT_EQ(dialog.ComboBoxCopyHexEndian->Items(), QStringList({"左から右", "右から左"}));
    EXPECT_EQ(dialog.ComboBoxCopyHexEndian->ItemIndex(), 0);
    EXPECT_TRUE(dialog.RadioButtonCopyHexDelimiterStr->Checked());
    EXPECT_EQ(dialog.RadioButtonCopyHexDelimiterTab->text(), "タブ");
    EXPECT_EQ(dialog.RadioButtonCopyHexDelimiterReturn->text(), "改行");
    EXPECT_EQ(dialog.EditCopyHexDelimiter->Text(), " ");
    EXPECT_FALSE(dialog.CheckBoxCopyHexEol->Checked());
    EXPECT_EQ(dialog.EditCopyHexEol->Text(), "2");
    EXPECT_FALSE(dialog.EditCopyHexEol->Enabled());
    EXPECT_FALSE(dialog.UpDownCopyHexEol->Enabled());
    EXPECT_FALSE(dialog.LabelCopyHexEol->Enabled());
    EXPECT_EQ(dialog.LabelCopyHexEol->Caption(), "ブロックごとに折り返し");
    EXPECT_EQ(dialog.LabelCopyHexEndian->Caption(), "ブロック内のバイト順序");
    for (kit::Control* c : std::initializer_list<kit::Control*>{
             dialog.EditCopyHexPrefix, dialog.ComboBoxCopyHexLength, dialog.ComboBoxCopyHexEndian,
             dialog.EditCopyHexPostfix, dialog.EditCopyHexDelimiter})
        EXPECT_EQ(c->Color(), tint) << c->Name().toStdString();
    EXPECT_EQ(dialog.EditCopyHexEol->Color(), kit::clBtnFace);
    EXPECT_FALSE(dialog.MemoCopyHexPreview->TabStop());
    EXPECT_TRUE(dialog.ButtonCopyHexCopy->IsDefault());
    EXPECT_TRUE(dialog.ButtonCopyHexCancel->IsCancel());
    EXPECT_EQ(dialog.ButtonCopyHexCopy->Caption(), "コピー");
    EXPECT_EQ(dialog.ButtonCopyHexCancel->Caption(), "キャンセル");
    // The arguments run prefix, block length, right-to-left order, postfix, delimiter kind,
    // delimiter text, wrapping and blocks per line, as the later checks pair them with the
    // controls.
    EXPECT_EQ(dialog.GetConfiguration(), TCopyHexConfiguration(u"", 1, false, u"", 0, u" ", false, 2));
}

TEST(CopyHexForm, ShowingFillsThePreviewAndOptionChangesUpdateIt) {
    Source source;
    source.field->SetText("0123456789ab");
    TCopyHexForm dialog(&source.form);
    dialog.SetSourceEdit(source.field);
    // The first argument is the result the script closes the modal with; mrNone leaves closing to
    // the lambda, which runs while the dialog is shown.
    Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        EXPECT_TRUE(dialog.EditCopyHexPrefix->Focused());
        // Twelve hex digits make six one-octet blocks joined by the default space.
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "01 23 45 67 89 ab");

        dialog.EditCopyHexPrefix->SetText("0x");
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x01 0x23 0x45 0x67 0x89 0xab");
        dialog.ComboBoxCopyHexLength->SetItemIndex(1);  // a choice from code raises nothing
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x01 0x23 0x45 0x67 0x89 0xab");
        // Calling the handler by hand is what recomputes the preview; length 2 then groups two
        // octets per block.
        dialog.ComboBoxCopyHexLengthChange(dialog.ComboBoxCopyHexLength);
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x0123 0x4567 0x89ab");
        dialog.ComboBoxCopyHexEndian->SetFocus();
        QTest::keyClick(dialog.ComboBoxCopyHexEndian, Qt::Key_Down);  // the user's choice
        // The second order reverses octets inside each block: 01 23 becomes 2301.
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x2301 0x6745 0xab89");
        dialog.EditCopyHexPostfix->SetText("h");
        dialog.EditCopyHexDelimiter->SetText(", ");
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x2301h, 0x6745h, 0xab89h");

        dialog.CheckBoxCopyHexEol->SetChecked(true);
        EXPECT_TRUE(dialog.EditCopyHexEol->Enabled());
        EXPECT_EQ(dialog.EditCopyHexEol->Color(), tint);
        EXPECT_TRUE(dialog.UpDownCopyHexEol->Enabled());
        EXPECT_TRUE(dialog.LabelCopyHexEol->Enabled());
        // Two blocks per line by default, so a line break follows the second of three blocks.
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x2301h, 0x6745h\n0xab89h");
        dialog.UpDownCopyHexEol->Step(+1);
        EXPECT_EQ(dialog.EditCopyHexEol->Text(), "3");
        // At 3 blocks per line all three fit on one line and no break is left.
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x2301h, 0x6745h, 0xab89h");
        dialog.EditCopyHexEol->SetText("1");
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x2301h\n0x6745h\n0xab89h");

        // Choosing tab disables and greys the delimiter field but keeps its text, which the
        // configuration still carries.
        dialog.RadioButtonCopyHexDelimiterTab->SetChecked(true);
        EXPECT_FALSE(dialog.EditCopyHexDelimiter->Enabled());
        EXPECT_EQ(dialog.EditCopyHexDelimiter->Color(), kit::clBtnFace);
        EXPECT_TRUE(dialog.CheckBoxCopyHexEol->Enabled());
        dialog.EditCopyHexEol->SetText("2");
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "0x2301h\t0x6745h\n0xab89h");

        dialog.ButtonCopyHexCopy->Click();
    });
    EXPECT_EQ(dialog.ShowModal(), kit::mrOk);
    // Block length 2, right-to-left, tab as kind 1 and wrapping every 2 blocks, with the unused ",
    // " text still kept.
    EXPECT_EQ(dialog.GetConfiguration(), TCopyHexConfiguration(u"0x", 2, true, u"h", 1, u", ", true, 2));
    // The copied text breaks lines with \r\n where the preview shows \n.
    EXPECT_EQ(FormatHex(dialog.GetConfiguration(), source.field->Text().toStdU16String()),
              u"0x2301h\t0x6745h\r\n0xab89h");
    // Exceptions raised inside handlers during the modal are gathered by the script; none is
    // expected.
    EXPECT_TRUE(Script().exceptions.empty());
}

TEST(CopyHexForm, LineBreakChoiceKeepsTheCheckBoxState) {
    TCopyHexForm dialog;
    dialog.CheckBoxCopyHexEol->SetChecked(true);
    // Line breaks as delimiter disable the wrap box but keep it checked, so the configuration
    // still says WrapLines while its count controls are disabled.
    dialog.RadioButtonCopyHexDelimiterReturn->SetChecked(true);
    EXPECT_FALSE(dialog.EditCopyHexDelimiter->Enabled());
    EXPECT_FALSE(dialog.CheckBoxCopyHexEol->Enabled());
    EXPECT_TRUE(dialog.CheckBoxCopyHexEol->Checked());
    EXPECT_FALSE(dialog.EditCopyHexEol->Enabled());
    EXPECT_EQ(dialog.EditCopyHexEol->Color(), kit::clBtnFace);
    EXPECT_FALSE(dialog.UpDownCopyHexEol->Enabled());
    EXPECT_FALSE(dialog.LabelCopyHexEol->Enabled());
    EXPECT_EQ(dialog.GetConfiguration().DelimiterKind, 2);
    EXPECT_TRUE(dialog.GetConfiguration().WrapLines);

    // Back on tab the still-checked box re-enables the count controls.
    dialog.RadioButtonCopyHexDelimiterTab->SetChecked(true);
    EXPECT_TRUE(dialog.CheckBoxCopyHexEol->Enabled());
    EXPECT_TRUE(dialog.EditCopyHexEol->Enabled());
    EXPECT_TRUE(dialog.UpDownCopyHexEol->Enabled());

    // Unchecked before passing through Return, the box comes back enabled on Str while the count
    // controls stay disabled.
    dialog.CheckBoxCopyHexEol->SetChecked(false);
    dialog.RadioButtonCopyHexDelimiterReturn->SetChecked(true);
    dialog.RadioButtonCopyHexDelimiterStr->SetChecked(true);
    EXPECT_TRUE(dialog.EditCopyHexDelimiter->Enabled());
    EXPECT_EQ(dialog.EditCopyHexDelimiter->Color(), tint);
    EXPECT_TRUE(dialog.CheckBoxCopyHexEol->Enabled());
    EXPECT_FALSE(dialog.EditCopyHexEol->Enabled());
    EXPECT_FALSE(dialog.UpDownCopyHexEol->Enabled());
    EXPECT_FALSE(dialog.LabelCopyHexEol->Enabled());
}

// A typed count of 0 made the formatter divide by zero; the arrows' highest count must stay an
// integer the configuration can read (no digit grouping).
TEST(CopyHexForm, LineBreakCountOfZeroOrOutOfRange) {
    Source source;
    source.field->SetText("00112233");
    TCopyHexForm dialog;
    dialog.SetSourceEdit(source.field);
    dialog.CheckBoxCopyHexEol->SetChecked(true);
    // Four one-octet blocks, two per line.
    EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "00 11\n22 33");

    dialog.EditCopyHexEol->SetText("0");
    // A count of 0 shows no line breaks at all.
    EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "00 11 22 33");
    dialog.EditCopyHexEol->SetText("2147483647");
    // The largest int count likewise keeps every block on one line.
    EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "00 11 22 33");

    // The arrows write 1024 with no grouping, so the configuration reads it back as the integer
    // 1024.
    dialog.UpDownCopyHexEol->SetPosition(1024);
    EXPECT_EQ(dialog.EditCopyHexEol->Text(), "1024");
    EXPECT_EQ(dialog.GetConfiguration().BlocksPerLine, 1024);

    // A text that is no integer is the conversion error; the preview keeps what it showed.
    const QString before = dialog.MemoCopyHexPreview->Text();
    // The conversion error leaves SetText itself, outside any modal.
    EXPECT_THROW(dialog.EditCopyHexEol->SetText(""), kit::ConvertError);
    EXPECT_THROW(dialog.EditCopyHexEol->SetText("99999999999"), kit::ConvertError);
    EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), before);
}

TEST(CopyHexForm, SettingsStayBetweenShowingsAndCancelLeavesThem) {
    Source first, second;
    first.field->SetText("aabbcc");
    second.field->SetText("ddeeff00");
    TCopyHexForm dialog;

    dialog.SetSourceEdit(first.field);
    Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        dialog.EditCopyHexPrefix->SetText("$");
        dialog.RadioButtonCopyHexDelimiterReturn->SetChecked(true);
        // Escape picks the cancel button and ends with mrCancel, yet the prefix and delimiter set
        // before it stay for the next showing.
        QTest::keyClick(dialog.EditCopyHexPrefix, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.ShowModal(), kit::mrCancel);

    dialog.SetSourceEdit(second.field);
    Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        EXPECT_EQ(dialog.EditCopyHexPrefix->Text(), "$");
        EXPECT_TRUE(dialog.RadioButtonCopyHexDelimiterReturn->Checked());
        // With line breaks as delimiter each of the four blocks gets a line of its own.
        EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), "$dd\n$ee\n$ff\n$00");
        QTest::keyClick(dialog.EditCopyHexPrefix, Qt::Key_Return);  // the default button
    });
    EXPECT_EQ(dialog.ShowModal(), kit::mrOk);
    // Kind 2 is line breaks; wrapping is false because the box was never checked.
    EXPECT_EQ(dialog.GetConfiguration(), TCopyHexConfiguration(u"$", 1, false, u"", 2, u" ", false, 2));

    // Without a source the preview is emptied.
    dialog.SetSourceEdit(nullptr);
    Script().AnswerNextModal(kit::mrCancel, [&](kit::Form&) { EXPECT_EQ(dialog.MemoCopyHexPreview->Text(), ""); });
    EXPECT_EQ(dialog.ShowModal(), kit::mrCancel);
    EXPECT_TRUE(Script().exceptions.empty());
}

TEST(CopyStrForm, StartingState) {
    TCopyStrForm dialog;
    EXPECT_EQ(dialog.Caption(), "値を文字列としてコピー");
    EXPECT_EQ(dialog.size(), QSize(245, 207));
    EXPECT_EQ(dialog.SourceEdit, nullptr);
    EXPECT_EQ(dialog.LabelCopyStrCode->Caption(), "文字コード");
    EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->Items(),
              QStringList({"UTF-16 (リトルエンディアン)", "UTF-16 (ビッグエンディアン)", "UTF-8",
                           "マルチバイト (現在の言語)"}));
    // The multibyte entry for the current language is the default choice.
    EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->ItemIndex(), 3);
    EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->Color(), tint);
    EXPECT_TRUE(dialog.ButtonCopyStrCopy->IsDefault());
    EXPECT_TRUE(dialog.ButtonCopyStrCancel->IsCancel());
    EXPECT_EQ(dialog.GetConfiguration(), TCopyStrConfiguration(3));
}

TEST(CopyStrForm, EachShowingSelectsTheGuessAndChoicesUpdateThePreview) {
    Source utf16, utf8, zero;
    utf16.field->SetText("480065006C006C006F002C00200077006F0072006C0064002E000D000A00");  // UTF-16LE
    utf8.field->SetText("E697A5E69CACE8AA9E");                                                 // 日本語
    zero.field->SetText("48 00 69 00 00 00 21 00");  // "Hi", U+0000, "!" in UTF-16LE
    TCopyStrForm dialog;

    dialog.SetSourceEdit(utf16.field);
    Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        EXPECT_TRUE(dialog.ComboBoxCopyStrEncoding->Focused());
        // The UTF-16LE text is guessed as index 0 when shown; its 0D 0A appears as one \n.
        EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->ItemIndex(), 0);
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "Hello, world.\n");
        QTest::keyClick(dialog.ComboBoxCopyStrEncoding, Qt::Key_Down);  // the user's choice
        EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->ItemIndex(), 1);
        // Big-endian reading pairs the same octets the other way: 48 00 becomes U+4800.
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text().left(2), QString(QChar(0x4800)) + QChar(0x6500));
        dialog.ButtonCopyStrCopy->Click();
    });
    EXPECT_EQ(dialog.ShowModal(), kit::mrOk);
    EXPECT_EQ(dialog.GetConfiguration(), TCopyStrConfiguration(1));

    dialog.SetSourceEdit(utf8.field);
    Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->ItemIndex(), 2) << "the guess replaces the last choice";
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "日本語");
        dialog.ComboBoxCopyStrEncoding->SetItemIndex(3);  // raises nothing
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "日本語");
        // Only the handler call recomputes the preview with the new choice.
        dialog.ComboBoxCopyStrEncodingChange(dialog.ComboBoxCopyStrEncoding);
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text().toStdU16String(),
                  DecodeHexAsString(TCopyStrConfiguration(3), u"E697A5E69CACE8AA9E"));
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text().left(1), "譌") << "the same octets as CP932";
        dialog.close();  // the title bar's close
    });
    // Closing through the title bar ends with mrCancel.
    EXPECT_EQ(dialog.ShowModal(), kit::mrCancel);

    // The preview ends at U+0000; the copied text itself keeps it and what follows.
    dialog.SetSourceEdit(zero.field);
    // mrOk ends the modal without a click; the configuration then holds the choice made inside.
    Script().AnswerNextModal(kit::mrOk, [&](kit::Form&) {
        dialog.ComboBoxCopyStrEncoding->SetItemIndex(0);
        dialog.ComboBoxCopyStrEncodingChange(dialog.ComboBoxCopyStrEncoding);
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "Hi");
    });
    EXPECT_EQ(dialog.ShowModal(), kit::mrOk);
    // Four UTF-16 units: the NUL and the "!" after it survive.
    EXPECT_EQ(DecodeHexAsString(dialog.GetConfiguration(), zero.field->Text().toStdU16String()),
              std::u16string(u"Hi\0!", 4));

    // An odd digit count: guessed as the ANSI code page, nothing to preview.
    utf8.field->SetText("E697A");
    dialog.SetSourceEdit(utf8.field);
    Script().AnswerNextModal(kit::mrCancel, [&](kit::Form&) {
        EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->ItemIndex(), 3);
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "");
    });
    dialog.ShowModal();

    // Without a source the choice stays and the preview is not recomputed until asked.
    dialog.SetSourceEdit(nullptr);
    dialog.ComboBoxCopyStrEncoding->SetItemIndex(1);
    dialog.MemoCopyStrPreview->SetText("old");
    Script().AnswerNextModal(kit::mrCancel, [&](kit::Form&) {
        // With no source no guess is made, so the choice stays 1 and focus still goes to the
        // combobox.
        EXPECT_EQ(dialog.ComboBoxCopyStrEncoding->ItemIndex(), 1);
        EXPECT_TRUE(dialog.ComboBoxCopyStrEncoding->Focused());
        EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "old");
    });
    dialog.ShowModal();
    // Asked explicitly, the preview is recomputed and, without a source, emptied.
    dialog.UpdatePreview();
    EXPECT_EQ(dialog.MemoCopyStrPreview->Text(), "");
    EXPECT_TRUE(Script().exceptions.empty());
}

}  // namespace
