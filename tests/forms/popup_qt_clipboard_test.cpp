// Values between two running copies of the program, through the system clipboard (the
// offscreen platform's): one main window copies, and a second one, seeing the clipboard as
// another program's data, finds "Byte String" and pastes the octets.
#include "main_form_support.h"
#include "platform/clipboard_store.h"
#include "qt_clipboard_store.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace mainform_test;

TEST(PopupQtClipboard, ByteStringPlacedByOneWindowIsPastedByAnother) {
    platform::setClipboardStore(std::make_unique<platform::QtClipboardStore>());
    auto first = std::make_unique<TMainForm>();
    first->show();
    first->Pages->SetActivePage(first->Hash);
    UserReplace(first->HashText, "00ff10");
    first->HashText->SetFocus();
    first->PopupItemCopyHexByteC->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "0x00, 0xff, 0x10");
    first.reset();

    // The second copy: a store of its own, which did not place what the clipboard holds.
    platform::setClipboardStore(std::make_unique<platform::QtClipboardStore>());
    TMainForm second;
    second.show();
    EXPECT_EQ(second.ClassifyClipboard(), TMainForm::ccBytes);
    second.Pages->SetActivePage(second.RSA);
    second.RsaPlain->SetFocus();
    second.PopupItemPaste->Click();
    EXPECT_EQ(second.RsaPlain->Text(), "00ff10") << "the octets, not the formatted text";
    EXPECT_TRUE(second.FieldValid[TMainForm::fiRsaPlain]);
    platform::setClipboardStore(nullptr);
}
