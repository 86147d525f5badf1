// The main window's frame: caption, pages and their captions, the letter-case selector.
#include "MainUnit.h"

#include <gtest/gtest.h>

TEST(MainForm, FrameAfterLoading) {
    TMainForm form;
    EXPECT_EQ(form.Caption(), "Vantaro " VANTARO_TEST_VERSION " - 暗号 & ハッシュ");
    ASSERT_EQ(form.Pages->PageCount(), 3);
    EXPECT_EQ(form.SharedCrypto->Caption(), "DES / AES");
    EXPECT_EQ(form.RSA->Caption(), "RSA 16384");
    EXPECT_EQ(form.Hash->Caption(), "Hash / HMAC");
    EXPECT_EQ(form.Pages->ActivePage(), form.SharedCrypto);
    EXPECT_EQ(form.HexAlpha->ItemIndex(), 0);
    EXPECT_EQ(form.HexAlpha->Color(), 0x0099FFCCu) << "light green on a white window";
    EXPECT_EQ(form.size(), QSize(746, 547));
}

TEST(MainForm, ExitButtonClosesTheWindow) {
    TMainForm form;
    form.show();
    form.ButtonExit->click();
    EXPECT_FALSE(form.isVisible());
}
