// The main window: three tab pages, the letter-case selector and the exit button.
#pragma once

#include "kit/kit.h"

class TMainForm : public kit::Form {
public:
    explicit TMainForm(QWidget* owner = nullptr);

    // The key-size limit of the RSA page, shown in its tab caption.
    static constexpr int RsaKeyBitsLimit = 16384;

    kit::PageControl* Pages;
    kit::TabSheet* SharedCrypto;
    kit::TabSheet* RSA;
    kit::TabSheet* Hash;
    kit::Button* ButtonExit;
    kit::Label* LabelHexAlpha;
    kit::ComboList* HexAlpha;

    void ButtonExitClick(kit::Component* sender);

protected:
    void Loaded() override;
};
