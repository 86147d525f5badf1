// The dialog "値を文字列としてコピー": the user chooses the encoding that a data field's octets
// are decoded from and sees the decoded text. Every showing selects the guessed encoding.
//
// The main window keeps one instance for the life of the program. Use:
//
//   CopyStrForm->SetSourceEdit(field);
//   if (CopyStrForm->ShowModal() == kit::mrOk) {
//       const TCopyStrConfiguration configuration = CopyStrForm->GetConfiguration();
//       const std::u16string text = DecodeHexAsString(configuration, field->Text().toStdU16String());
//       ...
//   }
//
// The dialog itself copies nothing.
#pragma once

#include "forms/core/copy_str_decode.h"
#include "kit/kit.h"

class TCopyStrForm : public kit::Form {
public:
    explicit TCopyStrForm(QWidget* owner = nullptr);

    // The field to decode (not owned; null allowed).
    void SetSourceEdit(kit::RichEdit* field) { SourceEdit = field; }
    // The encoding selected in the list (0 to 3).
    TCopyStrConfiguration GetConfiguration() const;
    // Decodes the source field's whole text into the preview, which shows it up to its first
    // U+0000; without a source the preview is emptied.
    void UpdatePreview();

    kit::RichEdit* SourceEdit = nullptr;

    kit::Label* LabelCopyStrCode;
    kit::ComboList* ComboBoxCopyStrEncoding;
    kit::Label* LabelCopyStrPreview;
    kit::PreviewMemo* MemoCopyStrPreview;
    kit::Button* ButtonCopyStrCopy;
    kit::Button* ButtonCopyStrCancel;

    void FormShow(kit::Component* sender);
    void ComboBoxCopyStrEncodingChange(kit::Component* sender);

protected:
    void Loaded() override;
};

// The program's one instance, created by the program entry after the main window (tests set
// their own); the main window's popup items show it.
extern TCopyStrForm* CopyStrForm;
