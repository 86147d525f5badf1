#include "MainUnit.h"

#include "platform/system.h"

TMainForm::TMainForm(QWidget* owner) : kit::Form(owner, kit::FormKind::Main, QStringLiteral("MainForm")) {
    SetCaption(QStringLiteral("Vantaro " VANTARO_VERSION " - 暗号 & ハッシュ"));
    SetClientSize(746, 547);
    SetColor(kit::clBtnFace);
    SetFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
    move(192, 114);

    Pages = new kit::PageControl(this, QStringLiteral("Pages"));
    Pages->SetBounds(8, 8, 729, 481);
    SharedCrypto = new kit::TabSheet(Pages, QStringLiteral("SharedCrypto"), QStringLiteral("DES / AES"));
    RSA = new kit::TabSheet(Pages, QStringLiteral("RSA"), QStringLiteral("RSA"));
    Hash = new kit::TabSheet(Pages, QStringLiteral("Hash"), QStringLiteral("Hash / HMAC"));
    Pages->SetActivePage(SharedCrypto);

    LabelHexAlpha = new kit::Label(this, QStringLiteral("LabelHexAlpha"), QStringLiteral("16進数の表記"));
    LabelHexAlpha->SetBounds(16, 508, 90, 16);
    HexAlpha = new kit::ComboList(this, QStringLiteral("HexAlpha"),
                                  {QStringLiteral("0123456789abcdef"), QStringLiteral("0123456789ABCDEF")});
    HexAlpha->SetBounds(112, 504, 161, 22);
    HexAlpha->SetItemIndex(0);

    ButtonExit = new kit::Button(this, QStringLiteral("ButtonExit"), QStringLiteral("終了"));
    ButtonExit->SetBounds(656, 502, 75, 25);
    ButtonExit->OnClick = kit::Bind(this, &TMainForm::ButtonExitClick);

    FinishLoading();
}

void TMainForm::Loaded() {
    HexAlpha->SetColor(platform::getSysColor(platform::COLOR_WINDOW) ^ 0x660033);
    RSA->SetCaption(QStringLiteral("RSA ") + QString::number(RsaKeyBitsLimit));
}

void TMainForm::ButtonExitClick(kit::Component*) { Close(); }
