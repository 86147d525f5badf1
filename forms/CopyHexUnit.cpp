/*
 * Builds the dialog that copies a field's value as formatted hexadecimal and previews the result.
 * The constructor lays out the controls and only then binds their handlers, so setting the
 * starting values runs no handler. After that, each edit change, list change, radio click and
 * check-box click ends in UpdatePreview. UpdatePreview reads every control into a
 * TCopyHexConfiguration through GetConfiguration and formats SourceEdit's text with FormatHex. The
 * delimiter radio buttons and the wrap check box enable or grey out the controls that depend on
 * them, and EnableEdit keeps each edit's enabled state and colour in step.
 */
#include "CopyHexUnit.h"

#include "required_tint.h"

// Global form pointer that starts null; nothing in this file assigns it.
TCopyHexForm* CopyHexForm = nullptr;

TCopyHexForm::TCopyHexForm(QWidget* owner) : kit::Form(owner, kit::FormKind::Dialog, QStringLiteral("CopyHexForm")) {
    SetCaption(QStringLiteral("値を16進書式付きでコピー"));
    SetClientSize(203, 364);
    SetFont(QStringLiteral("Tahoma"), 11);

    // The widest label ("ブロック内のバイト順序") and the byte-order list need the whole width.
    constexpr int labelX = 6, fieldX = 128, fieldW = 71;
    // Labels start at x 6 and fields at x 128 with width 71, so each field ends at 199 and leaves
    // 4 pixels of the 203-pixel client width.
    LabelCopyHexPrefix = new kit::Label(this, QStringLiteral("LabelCopyHexPrefix"), QStringLiteral("16進接頭辞"));
    LabelCopyHexPrefix->SetBounds(labelX, 11, 120, 14);
    EditCopyHexPrefix = new kit::Edit(this, QStringLiteral("EditCopyHexPrefix"));
    EditCopyHexPrefix->SetBounds(fieldX, 8, fieldW, 20);

    LabelCopyHexLength = new kit::Label(this, QStringLiteral("LabelCopyHexLength"), QStringLiteral("ブロックのバイト数"));
    LabelCopyHexLength->SetBounds(labelX, 37, 120, 14);
    // The items are block byte counts from 1 to 64 in powers of two. GetConfiguration turns the
    // chosen text into a number with StrToInt, so every item must stay a plain integer; index 0
    // makes 1 the default.
    ComboBoxCopyHexLength = new kit::ComboList(
        this, QStringLiteral("ComboBoxCopyHexLength"),
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16"),
         QStringLiteral("32"), QStringLiteral("64")});
    ComboBoxCopyHexLength->SetBounds(fieldX, 34, fieldW, 21);
    // Seven rows, one per item, so the list opens without scrolling.
    ComboBoxCopyHexLength->SetDropDownCount(7);
    ComboBoxCopyHexLength->SetItemIndex(0);

    LabelCopyHexEndian = new kit::Label(this, QStringLiteral("LabelCopyHexEndian"), QStringLiteral("ブロック内のバイト順序"));
    LabelCopyHexEndian->SetBounds(labelX, 64, 122, 14);
    // Index 0 is left to right. GetConfiguration passes ItemIndex() != 0 as the byte-order flag,
    // so any index other than 0 counts as right to left.
    ComboBoxCopyHexEndian = new kit::ComboList(this, QStringLiteral("ComboBoxCopyHexEndian"),
                                               {QStringLiteral("左から右"), QStringLiteral("右から左")});
    ComboBoxCopyHexEndian->SetBounds(fieldX, 61, fieldW, 21);
    ComboBoxCopyHexEndian->SetItemIndex(0);

    LabelCopyHexPostfix = new kit::Label(this, QStringLiteral("LabelCopyHexPostfix"), QStringLiteral("16進接尾辞"));
    LabelCopyHexPostfix->SetBounds(labelX, 91, 120, 14);
    EditCopyHexPostfix = new kit::Edit(this, QStringLiteral("EditCopyHexPostfix"));
    EditCopyHexPostfix->SetBounds(fieldX, 88, fieldW, 20);

    LabelCopyHexDelimiter = new kit::Label(this, QStringLiteral("LabelCopyHexDelimiter"), QStringLiteral("ブロック間の区切り"));
    LabelCopyHexDelimiter->SetBounds(labelX, 117, 110, 14);
    // The panel starts at x 108, 20 pixels left of the fields. The space-captioned string button
    // is 18 wide and ends at 126, just before EditCopyHexDelimiter at 128 on the same row, so that
    // edit stands beside it as its text.
    PanelCopyHexDelimiter = new kit::Panel(this, QStringLiteral("PanelCopyHexDelimiter"));
    PanelCopyHexDelimiter->SetBounds(fieldX - 20, 114, 83, 64);
    RadioButtonCopyHexDelimiterStr =
        new kit::RadioButton(PanelCopyHexDelimiter, QStringLiteral("RadioButtonCopyHexDelimiterStr"), QStringLiteral(" "));
    RadioButtonCopyHexDelimiterStr->SetBounds(0, 2, 18, 17);
    RadioButtonCopyHexDelimiterStr->SetChecked(true);
    RadioButtonCopyHexDelimiterTab =
        new kit::RadioButton(PanelCopyHexDelimiter, QStringLiteral("RadioButtonCopyHexDelimiterTab"), QStringLiteral("タブ"));
    RadioButtonCopyHexDelimiterTab->SetBounds(0, 24, 80, 17);
    RadioButtonCopyHexDelimiterReturn =
        new kit::RadioButton(PanelCopyHexDelimiter, QStringLiteral("RadioButtonCopyHexDelimiterReturn"), QStringLiteral("改行"));
    RadioButtonCopyHexDelimiterReturn->SetBounds(0, 46, 80, 17);
    EditCopyHexDelimiter = new kit::Edit(this, QStringLiteral("EditCopyHexDelimiter"), QStringLiteral(" "));
    EditCopyHexDelimiter->SetBounds(fieldX, 114, fieldW, 20);

    // The count edit, its up-down and its label start disabled, the state FollowEolCheckBox gives
    // them while the box is unchecked.
    CheckBoxCopyHexEol = new kit::CheckBox(this, QStringLiteral("CheckBoxCopyHexEol"));
    CheckBoxCopyHexEol->SetBounds(labelX, 188, 16, 17);
    EditCopyHexEol = new kit::Edit(this, QStringLiteral("EditCopyHexEol"), QStringLiteral("2"));
    EditCopyHexEol->SetBounds(24, 186, 34, 20);
    EditCopyHexEol->SetNumbersOnly(true);
    EditCopyHexEol->SetRightAligned(true);
    EditCopyHexEol->SetEnabled(false);
    // The up-down is tied to EditCopyHexEol and limited to 2 through 1024. Its starting position 2
    // matches the edit's starting text "2".
    UpDownCopyHexEol = new kit::UpDown(this, QStringLiteral("UpDownCopyHexEol"));
    UpDownCopyHexEol->SetBounds(58, 186, 15, 20);
    UpDownCopyHexEol->SetAssociate(EditCopyHexEol);
    UpDownCopyHexEol->SetMin(2);
    UpDownCopyHexEol->SetMax(1024);
    UpDownCopyHexEol->SetThousands(false);  // "1,024" would be no integer to the configuration
    UpDownCopyHexEol->SetPosition(2);
    UpDownCopyHexEol->SetEnabled(false);
    LabelCopyHexEol = new kit::Label(this, QStringLiteral("LabelCopyHexEol"), QStringLiteral("ブロックごとに折り返し"));
    LabelCopyHexEol->SetBounds(77, 189, 122, 14);
    LabelCopyHexEol->SetEnabled(false);

    LabelCopyHexPreview = new kit::Label(this, QStringLiteral("LabelCopyHexPreview"), QStringLiteral("プレビュー"));
    LabelCopyHexPreview->SetBounds(labelX, 216, 120, 14);
    MemoCopyHexPreview = new kit::PreviewMemo(this, QStringLiteral("MemoCopyHexPreview"));
    MemoCopyHexPreview->SetBounds(labelX, 232, 193, 93);
    // Kept out of keyboard focus, so Tab skips the read-only preview.
    MemoCopyHexPreview->SetTabStop(false);

    ButtonCopyHexCopy = new kit::Button(this, QStringLiteral("ButtonCopyHexCopy"), QStringLiteral("コピー"));
    ButtonCopyHexCopy->SetBounds(labelX, 333, 94, 25);
    // The modal results close the dialog with OK from Copy or Cancel from Cancel. Copy is the
    // default button and Cancel the cancel button.
    ButtonCopyHexCopy->SetModalResult(kit::mrOk);
    ButtonCopyHexCopy->SetDefault(true);
    ButtonCopyHexCancel = new kit::Button(this, QStringLiteral("ButtonCopyHexCancel"), QStringLiteral("キャンセル"));
    ButtonCopyHexCancel->SetBounds(105, 333, 94, 25);
    ButtonCopyHexCancel->SetModalResult(kit::mrCancel);
    ButtonCopyHexCancel->SetCancel(true);

    // The chain follows the visual top-to-bottom order and leaves out the up-down and the preview.
    QWidget::setTabOrder(EditCopyHexPrefix, ComboBoxCopyHexLength);
    QWidget::setTabOrder(ComboBoxCopyHexLength, ComboBoxCopyHexEndian);
    QWidget::setTabOrder(ComboBoxCopyHexEndian, EditCopyHexPostfix);
    QWidget::setTabOrder(EditCopyHexPostfix, RadioButtonCopyHexDelimiterStr);
    QWidget::setTabOrder(RadioButtonCopyHexDelimiterStr, RadioButtonCopyHexDelimiterTab);
    QWidget::setTabOrder(RadioButtonCopyHexDelimiterTab, RadioButtonCopyHexDelimiterReturn);
    QWidget::setTabOrder(RadioButtonCopyHexDelimiterReturn, EditCopyHexDelimiter);
    QWidget::setTabOrder(EditCopyHexDelimiter, CheckBoxCopyHexEol);
    QWidget::setTabOrder(CheckBoxCopyHexEol, EditCopyHexEol);
    QWidget::setTabOrder(EditCopyHexEol, ButtonCopyHexCopy);
    QWidget::setTabOrder(ButtonCopyHexCopy, ButtonCopyHexCancel);

    // Handlers are bound only after every control exists and holds its starting value, so
    // UpdatePreview never meets a control that has not been built.
    OnShow = kit::Bind(this, &TCopyHexForm::FormShow);
    EditCopyHexPrefix->OnChange = kit::Bind(this, &TCopyHexForm::EditCopyHexPrefixChange);
    ComboBoxCopyHexLength->OnChange = kit::Bind(this, &TCopyHexForm::ComboBoxCopyHexLengthChange);
    ComboBoxCopyHexEndian->OnChange = kit::Bind(this, &TCopyHexForm::ComboBoxCopyHexEndianChange);
    EditCopyHexPostfix->OnChange = kit::Bind(this, &TCopyHexForm::EditCopyHexPostfixChange);
    EditCopyHexDelimiter->OnChange = kit::Bind(this, &TCopyHexForm::EditCopyHexDelimiterChange);
    EditCopyHexEol->OnChange = kit::Bind(this, &TCopyHexForm::EditCopyHexEolChange);
    RadioButtonCopyHexDelimiterStr->OnClick = kit::Bind(this, &TCopyHexForm::RadioButtonCopyHexDelimiterStrClick);
    RadioButtonCopyHexDelimiterTab->OnClick = kit::Bind(this, &TCopyHexForm::RadioButtonCopyHexDelimiterTabClick);
    RadioButtonCopyHexDelimiterReturn->OnClick = kit::Bind(this, &TCopyHexForm::RadioButtonCopyHexDelimiterReturnClick);
    CheckBoxCopyHexEol->OnClick = kit::Bind(this, &TCopyHexForm::CheckBoxCopyHexEolClick);

    FinishLoading();
}

// The editable fields take the required tint. EditCopyHexEol takes the button face instead because
// it starts disabled, the same colour pair that EnableEdit uses.
void TCopyHexForm::Loaded() {
    const kit::TColor tint = RequiredTint();
    EditCopyHexPrefix->SetColor(tint);
    ComboBoxCopyHexLength->SetColor(tint);
    ComboBoxCopyHexEndian->SetColor(tint);
    EditCopyHexPostfix->SetColor(tint);
    EditCopyHexDelimiter->SetColor(tint);
    EditCopyHexEol->SetColor(kit::clBtnFace);
}

// kind is 0 for the string delimiter, 1 for tab and 2 for newline, which is the fallback when
// neither of the first two is checked. The delimiter text, the wrap flag and the wrap count are
// passed whatever kind is chosen. For example, "16" in the length list gives 16 and "右から左" gives
// true. The wrap count parses only because the up-down writes no thousands separator.
TCopyHexConfiguration TCopyHexForm::GetConfiguration() {
    std::int32_t kind = 2;
    if (RadioButtonCopyHexDelimiterStr->Checked()) {
        kind = 0;
    } else if (RadioButtonCopyHexDelimiterTab->Checked()) {
        kind = 1;
    }
    return TCopyHexConfiguration(EditCopyHexPrefix->Text().toStdU16String(),
                                 kit::StrToInt(ComboBoxCopyHexLength->Text()),
                                 ComboBoxCopyHexEndian->ItemIndex() != 0,
                                 EditCopyHexPostfix->Text().toStdU16String(), kind,
                                 EditCopyHexDelimiter->Text().toStdU16String(), CheckBoxCopyHexEol->Checked(),
                                 kit::StrToInt(EditCopyHexEol->Text()));
}

// The preview is rebuilt in full on every change. With no SourceEdit it is left empty.
void TCopyHexForm::UpdatePreview() {
    const TCopyHexConfiguration configuration = GetConfiguration();
    if (SourceEdit != nullptr) {
        MemoCopyHexPreview->SetText(
            QString::fromStdU16String(FormatHex(configuration, SourceEdit->Text().toStdU16String())));
    } else {
        MemoCopyHexPreview->SetText(QString());
    }
}

// Enabled state and colour always change together, tinted when enabled and button face when
// disabled.
void TCopyHexForm::EnableEdit(kit::Edit* edit, bool enabled) {
    edit->SetEnabled(enabled);
    edit->SetColor(enabled ? RequiredTint() : kit::clBtnFace);
}

// The count edit, its up-down and its label follow the check box's current state, not its enabled
// state.
void TCopyHexForm::FollowEolCheckBox() {
    const bool on = CheckBoxCopyHexEol->Checked();
    EnableEdit(EditCopyHexEol, on);
    UpDownCopyHexEol->SetEnabled(on);
    LabelCopyHexEol->SetEnabled(on);
}

// No change event has fired yet when the form appears, so the first preview is drawn here.
void TCopyHexForm::FormShow(kit::Component*) {
    EditCopyHexPrefix->SetFocus();
    UpdatePreview();
}

// Each setting's change handler only refreshes the preview.
void TCopyHexForm::EditCopyHexPrefixChange(kit::Component*) { UpdatePreview(); }
void TCopyHexForm::ComboBoxCopyHexLengthChange(kit::Component*) { UpdatePreview(); }
void TCopyHexForm::ComboBoxCopyHexEndianChange(kit::Component*) { UpdatePreview(); }
void TCopyHexForm::EditCopyHexPostfixChange(kit::Component*) { UpdatePreview(); }
void TCopyHexForm::EditCopyHexDelimiterChange(kit::Component*) { UpdatePreview(); }
void TCopyHexForm::EditCopyHexEolChange(kit::Component*) { UpdatePreview(); }

// Choosing the string delimiter re-enables and focuses its edit, re-enables the wrap box and
// restores the wrap controls from the box's check.
void TCopyHexForm::RadioButtonCopyHexDelimiterStrClick(kit::Component*) {
    EnableEdit(EditCopyHexDelimiter, true);
    EditCopyHexDelimiter->SetFocus();
    CheckBoxCopyHexEol->SetEnabled(true);
    FollowEolCheckBox();
    UpdatePreview();
}

// Tab needs no delimiter text, so the edit is greyed while wrapping stays available.
void TCopyHexForm::RadioButtonCopyHexDelimiterTabClick(kit::Component*) {
    EnableEdit(EditCopyHexDelimiter, false);
    CheckBoxCopyHexEol->SetEnabled(true);
    FollowEolCheckBox();
    UpdatePreview();
}

// Newline disables the wrap box and greys all its dependents directly, without FollowEolCheckBox.
// Because the box keeps its check, choosing the string or tab delimiter later brings the wrap
// controls back as they were.
void TCopyHexForm::RadioButtonCopyHexDelimiterReturnClick(kit::Component*) {
    EnableEdit(EditCopyHexDelimiter, false);
    CheckBoxCopyHexEol->SetEnabled(false);  // keeps its check
    EnableEdit(EditCopyHexEol, false);
    UpDownCopyHexEol->SetEnabled(false);
    LabelCopyHexEol->SetEnabled(false);
    UpdatePreview();
}

// Toggling the wrap box updates its dependents first, so the preview reflects the new wrap state.
void TCopyHexForm::CheckBoxCopyHexEolClick(kit::Component*) {
    FollowEolCheckBox();
    UpdatePreview();
}
