// The RSA page: its eleven data fields and their labels, and the part of its refresh that
// validates them.
//
// TO BE COMPLETED with the RSA operations: the key type, the scheme choices, the key-length
// display, the buttons, the modulus computation and the enabling rules of the page.
#include "MainUnit.h"

#include "MainUnitGuards.h"

using namespace mainunit;

void TMainForm::CreateRsaPage() {
    QWidget* sheet = RSA;
    struct Field {
        kit::Label*& label;
        kit::RichEdit*& field;
        FieldIndex index;
        const char16_t* labelName;
        const char16_t* name;
        const char16_t* caption;
        int left, top, width, height;
        void (TMainForm::*change)(kit::Component*);
        void (TMainForm::*keyPress)(kit::Component*, char16_t&);
    };
    // Two columns of key parts (n over two rows), the message and the result at the right;
    // the choices of the page go at the left, the buttons between message and result.
    const Field fields[] = {
        {LabelRsaModulus, RsaModulus, fiRsaModulus, u"LabelRsaModulus", u"RsaModulus", u"モジュラス[n](hex)",
         164, 4, 121, 156, &TMainForm::RsaModulusChange, &TMainForm::RsaModulusKeyPress},
        {LabelRsaPubExp, RsaPubExp, fiRsaPubExp, u"LabelRsaPubExp", u"RsaPubExp", u"公開指数[e](hex)",
         164, 180, 121, 68, &TMainForm::RsaPubExpChange, &TMainForm::RsaPubExpKeyPress},
        {LabelPrivExp, RsaPrivExp, fiRsaPrivExp, u"LabelPrivExp", u"RsaPrivExp", u"non-CRT秘密指数[d](hex)",
         164, 268, 121, 68, &TMainForm::RsaPrivExpChange, &TMainForm::RsaPrivExpKeyPress},
        {LabelRsaPrime1, RsaPrime1, fiRsaPrime1, u"LabelRsaPrime1", u"RsaPrime1", u"CRT秘密素数1[p](hex)",
         293, 4, 121, 68, &TMainForm::RsaPrime1Change, &TMainForm::RsaPrime1KeyPress},
        {LabelRsaPrime2, RsaPrime2, fiRsaPrime2, u"LabelRsaPrime2", u"RsaPrime2", u"CRT秘密素数2[q](hex)",
         293, 92, 121, 68, &TMainForm::RsaPrime2Change, &TMainForm::RsaPrime2KeyPress},
        {LabelRsaExp1, RsaExp1, fiRsaExp1, u"LabelRsaExp1", u"RsaExp1", u"CRT秘密指数1[dP](hex)",
         293, 180, 121, 68, &TMainForm::RsaExp1Change, &TMainForm::RsaExp1KeyPress},
        {LabelRsaExp2, RsaExp2, fiRsaExp2, u"LabelRsaExp2", u"RsaExp2", u"CRT秘密指数2[dQ](hex)",
         293, 268, 121, 68, &TMainForm::RsaExp2Change, &TMainForm::RsaExp2KeyPress},
        {LabelRsaCoeff, RsaCoeff, fiRsaCoeff, u"LabelRsaCoeff", u"RsaCoeff", u"CRT秘密因子[qInv](hex)",
         293, 356, 121, 68, &TMainForm::RsaCoeffChange, &TMainForm::RsaCoeffKeyPress},
        {LabelRsaLabel, RsaLabel, fiRsaLabel, u"LabelRsaLabel", u"RsaLabel", u"暗号-ラベル(hex)",
         164, 356, 121, 68, &TMainForm::RsaLabelChange, &TMainForm::RsaLabelKeyPress},
        {LabelRsaPlain, RsaPlain, fiRsaPlain, u"LabelRsaPlain", u"RsaPlain", u"平文／テキスト(hex)",
         422, 4, 105, 388, &TMainForm::RsaPlainChange, &TMainForm::RsaPlainKeyPress},
        {LabelRsaCipher, RsaCipher, fiRsaCipher, u"LabelRsaCipher", u"RsaCipher", u"暗号文／署名(hex)",
         606, 4, 105, 388, &TMainForm::RsaCipherChange, &TMainForm::RsaCipherKeyPress},
    };
    for (const Field& f : fields) {
        f.label = CreateLabel(sheet, QString::fromUtf16(f.labelName), QString::fromUtf16(f.caption), f.left, f.top);
        f.field = CreateDataField(sheet, f.index, QString::fromUtf16(f.name), f.left, f.top + 16, f.width, f.height);
        f.field->OnChange = kit::Bind(this, f.change);
        f.field->OnKeyPress = kit::Bind(this, f.keyPress);
    }
}

void TMainForm::UpdateRsaPage(const ChangedFieldList& list) {
    FlagScope updating(Updating);
    // Key parts: 1 to 4096 digits (16384 bits); message, result and label: any length.
    static constexpr FieldIndex keyParts[] = {fiRsaModulus, fiRsaPubExp, fiRsaPrivExp, fiRsaPrime1,
                                              fiRsaPrime2,  fiRsaExp1,   fiRsaExp2,    fiRsaCoeff};
    for (FieldIndex index : keyParts) {
        if (list.Contains(DataField(index))) NormalizeField(index, 1, RsaKeyBitsLimit / 4);
    }
    for (FieldIndex index : {fiRsaPlain, fiRsaCipher, fiRsaLabel}) {
        if (list.Contains(DataField(index))) NormalizeField(index, 0, -1);
    }
    // TO BE COMPLETED: the modulus and key length, the enabling and colours of the key
    // fields and scheme choices, the salt bound and the four operation buttons.
}

void TMainForm::RsaModulusChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaModulus}); }
void TMainForm::RsaPubExpChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaPubExp}); }
void TMainForm::RsaPrivExpChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaPrivExp}); }
void TMainForm::RsaPrime1Change(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaPrime1}); }
void TMainForm::RsaPrime2Change(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaPrime2}); }
void TMainForm::RsaExp1Change(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaExp1}); }
void TMainForm::RsaExp2Change(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaExp2}); }
void TMainForm::RsaCoeffChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaCoeff}); }
void TMainForm::RsaPlainChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaPlain}); }
void TMainForm::RsaCipherChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaCipher}); }
void TMainForm::RsaLabelChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaLabel}); }
void TMainForm::RsaModulusKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaPubExpKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaPrivExpKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaPrime1KeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaPrime2KeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaExp1KeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaExp2KeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaCoeffKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaPlainKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaCipherKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::RsaLabelKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
