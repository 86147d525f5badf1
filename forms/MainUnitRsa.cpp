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
    // The key parts in two columns (n over two rows, the OAEP label under d), message and
    // result one above the other at the right; the page's choices go at the left, its
    // operation buttons right of message and result.
    constexpr int col1 = 156, col2 = 306, keyWidth = 142, keyHeight = 68, pitch = 90;
    constexpr int right = 456, dataWidth = 180, dataHeight = 170;
    const Field fields[] = {
        {LabelRsaModulus, RsaModulus, fiRsaModulus, u"LabelRsaModulus", u"RsaModulus", u"モジュラス[n](hex)",
         col1, 4, keyWidth, keyHeight + pitch, &TMainForm::RsaModulusChange, &TMainForm::RsaModulusKeyPress},
        {LabelRsaPubExp, RsaPubExp, fiRsaPubExp, u"LabelRsaPubExp", u"RsaPubExp", u"公開指数[e](hex)",
         col1, 4 + 2 * pitch, keyWidth, keyHeight, &TMainForm::RsaPubExpChange, &TMainForm::RsaPubExpKeyPress},
        {LabelPrivExp, RsaPrivExp, fiRsaPrivExp, u"LabelPrivExp", u"RsaPrivExp", u"non-CRT秘密指数[d](hex)",
         col1, 4 + 3 * pitch, keyWidth, keyHeight, &TMainForm::RsaPrivExpChange, &TMainForm::RsaPrivExpKeyPress},
        {LabelRsaPrime1, RsaPrime1, fiRsaPrime1, u"LabelRsaPrime1", u"RsaPrime1", u"CRT秘密素数1[p](hex)",
         col2, 4, keyWidth, keyHeight, &TMainForm::RsaPrime1Change, &TMainForm::RsaPrime1KeyPress},
        {LabelRsaPrime2, RsaPrime2, fiRsaPrime2, u"LabelRsaPrime2", u"RsaPrime2", u"CRT秘密素数2[q](hex)",
         col2, 4 + pitch, keyWidth, keyHeight, &TMainForm::RsaPrime2Change, &TMainForm::RsaPrime2KeyPress},
        {LabelRsaExp1, RsaExp1, fiRsaExp1, u"LabelRsaExp1", u"RsaExp1", u"CRT秘密指数1[dP](hex)",
         col2, 4 + 2 * pitch, keyWidth, keyHeight, &TMainForm::RsaExp1Change, &TMainForm::RsaExp1KeyPress},
        {LabelRsaExp2, RsaExp2, fiRsaExp2, u"LabelRsaExp2", u"RsaExp2", u"CRT秘密指数2[dQ](hex)",
         col2, 4 + 3 * pitch, keyWidth, keyHeight, &TMainForm::RsaExp2Change, &TMainForm::RsaExp2KeyPress},
        {LabelRsaCoeff, RsaCoeff, fiRsaCoeff, u"LabelRsaCoeff", u"RsaCoeff", u"CRT秘密因子[qInv](hex)",
         col2, 4 + 4 * pitch, keyWidth, keyHeight, &TMainForm::RsaCoeffChange, &TMainForm::RsaCoeffKeyPress},
        {LabelRsaLabel, RsaLabel, fiRsaLabel, u"LabelRsaLabel", u"RsaLabel", u"暗号-ラベル(hex)",
         col1, 4 + 4 * pitch, keyWidth, keyHeight, &TMainForm::RsaLabelChange, &TMainForm::RsaLabelKeyPress},
        {LabelRsaPlain, RsaPlain, fiRsaPlain, u"LabelRsaPlain", u"RsaPlain", u"平文／テキスト(hex)",
         right, 4, dataWidth, dataHeight, &TMainForm::RsaPlainChange, &TMainForm::RsaPlainKeyPress},
        {LabelRsaCipher, RsaCipher, fiRsaCipher, u"LabelRsaCipher", u"RsaCipher", u"暗号文／署名(hex)",
         right, 226, dataWidth, dataHeight, &TMainForm::RsaCipherChange, &TMainForm::RsaCipherKeyPress},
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
