// The dialog "値を16進書式付きでコピー": the user chooses how a data field's hexadecimal text
// is formatted for the clipboard and sees the result live.
//
// The main window keeps one instance for the life of the program; the controls keep the
// user's last choices from one showing to the next. Use:
//
//   CopyHexForm->SetSourceEdit(field);
//   if (CopyHexForm->ShowModal() == kit::mrOk) {
//       const TCopyHexConfiguration configuration = CopyHexForm->GetConfiguration();  // may throw
//       const std::u16string text = FormatHex(configuration, field->Text().toStdU16String());
//       ...
//   }
//
// The dialog itself copies nothing.
#pragma once

#include "forms/core/copy_hex_format.h"
#include "kit/kit.h"

class TCopyHexForm : public kit::Form {
public:
    explicit TCopyHexForm(QWidget* owner = nullptr);

    // The field whose text the preview formats (not owned; null allowed).
    void SetSourceEdit(kit::RichEdit* field) { SourceEdit = field; }
    // The settings the controls show. A line-break count that is no 32-bit integer (an empty
    // edit, too many digits) throws kit::ConvertError.
    TCopyHexConfiguration GetConfiguration();
    // Formats the source field's whole text into the preview, or empties it without a source.
    // A conversion error of GetConfiguration() leaves the preview as it was.
    void UpdatePreview();

    kit::RichEdit* SourceEdit = nullptr;

    kit::Label* LabelCopyHexPrefix;
    kit::Edit* EditCopyHexPrefix;
    kit::Label* LabelCopyHexLength;
    kit::ComboList* ComboBoxCopyHexLength;
    kit::Label* LabelCopyHexEndian;
    kit::ComboList* ComboBoxCopyHexEndian;
    kit::Label* LabelCopyHexPostfix;
    kit::Edit* EditCopyHexPostfix;
    kit::Label* LabelCopyHexDelimiter;
    kit::Panel* PanelCopyHexDelimiter;
    kit::RadioButton* RadioButtonCopyHexDelimiterStr;
    kit::RadioButton* RadioButtonCopyHexDelimiterTab;
    kit::RadioButton* RadioButtonCopyHexDelimiterReturn;
    kit::Edit* EditCopyHexDelimiter;
    kit::CheckBox* CheckBoxCopyHexEol;
    kit::Edit* EditCopyHexEol;
    kit::UpDown* UpDownCopyHexEol;
    kit::Label* LabelCopyHexEol;
    kit::Label* LabelCopyHexPreview;
    kit::PreviewMemo* MemoCopyHexPreview;
    kit::Button* ButtonCopyHexCopy;
    kit::Button* ButtonCopyHexCancel;

    void FormShow(kit::Component* sender);
    void EditCopyHexPrefixChange(kit::Component* sender);
    void ComboBoxCopyHexLengthChange(kit::Component* sender);
    void ComboBoxCopyHexEndianChange(kit::Component* sender);
    void EditCopyHexPostfixChange(kit::Component* sender);
    void EditCopyHexDelimiterChange(kit::Component* sender);
    void EditCopyHexEolChange(kit::Component* sender);
    void RadioButtonCopyHexDelimiterStrClick(kit::Component* sender);
    void RadioButtonCopyHexDelimiterTabClick(kit::Component* sender);
    void RadioButtonCopyHexDelimiterReturnClick(kit::Component* sender);
    void CheckBoxCopyHexEolClick(kit::Component* sender);

protected:
    void Loaded() override;

private:
    // Enables or disables an edit, tinted as a required input when enabled, button-face when not.
    static void EnableEdit(kit::Edit* edit, bool enabled);
    // The line-break count's edit, arrows and label are usable exactly when the box is checked.
    void FollowEolCheckBox();
};

// The program's one instance, created by the program entry after the main window (tests set
// their own); the main window's popup items show it.
extern TCopyHexForm* CopyHexForm;
