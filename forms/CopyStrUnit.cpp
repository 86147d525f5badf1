/*
 * Builds a dialog that decodes a data field's octets as text and shows the result. The constructor
 * creates an encoding list, a preview and two buttons that close the dialog with a modal result,
 * binds the show and change handlers, and then finishes loading. With a source field set, each
 * showing selects the encoding guessed from the field's text and fills the preview. Every later
 * change of the list decodes the text again. GetConfiguration reads only the list's index, so a
 * caller that gets mrOk decodes the text the same way the preview did.
 */
#include "CopyStrUnit.h"

#include "required_tint.h"

TCopyStrForm* CopyStrForm = nullptr;

TCopyStrForm::TCopyStrForm(QWidget* owner) : kit::Form(owner, kit::FormKind::Dialog, QStringLiteral("CopyStrForm")) {
    SetCaption(QStringLiteral("値を文字列としてコピー"));
    SetClientSize(245, 207);
    SetFont(QStringLiteral("Tahoma"), 11);

    LabelCopyStrCode = new kit::Label(this, QStringLiteral("LabelCopyStrCode"), QStringLiteral("文字コード"));
    LabelCopyStrCode->SetBounds(5, 12, 56, 14);
    ComboBoxCopyStrEncoding = new kit::ComboList(
        this, QStringLiteral("ComboBoxCopyStrEncoding"),
        {QStringLiteral("UTF-16 (リトルエンディアン)"), QStringLiteral("UTF-16 (ビッグエンディアン)"),
         QStringLiteral("UTF-8"), QStringLiteral("マルチバイト (現在の言語)")});
    ComboBoxCopyStrEncoding->SetBounds(61, 8, 180, 21);  // the longest item just fits
    // The starting selection, which FormShow replaces on every showing that has a source field.
    ComboBoxCopyStrEncoding->SetItemIndex(CopyStrAnsi);

    LabelCopyStrPreview = new kit::Label(this, QStringLiteral("LabelCopyStrPreview"), QStringLiteral("プレビュー"));
    LabelCopyStrPreview->SetBounds(5, 38, 120, 14);
    MemoCopyStrPreview = new kit::PreviewMemo(this, QStringLiteral("MemoCopyStrPreview"));
    MemoCopyStrPreview->SetBounds(5, 54, 236, 112);

    ButtonCopyStrCopy = new kit::Button(this, QStringLiteral("ButtonCopyStrCopy"), QStringLiteral("コピー"));
    ButtonCopyStrCopy->SetBounds(78, 174, 79, 25);
    ButtonCopyStrCopy->SetModalResult(kit::mrOk);
    ButtonCopyStrCopy->SetDefault(true);
    ButtonCopyStrCancel = new kit::Button(this, QStringLiteral("ButtonCopyStrCancel"), QStringLiteral("キャンセル"));
    ButtonCopyStrCancel->SetBounds(162, 174, 79, 25);
    ButtonCopyStrCancel->SetModalResult(kit::mrCancel);
    ButtonCopyStrCancel->SetCancel(true);

    QWidget::setTabOrder(ComboBoxCopyStrEncoding, MemoCopyStrPreview);
    QWidget::setTabOrder(MemoCopyStrPreview, ButtonCopyStrCopy);
    QWidget::setTabOrder(ButtonCopyStrCopy, ButtonCopyStrCancel);

    OnShow = kit::Bind(this, &TCopyStrForm::FormShow);
    ComboBoxCopyStrEncoding->OnChange = kit::Bind(this, &TCopyStrForm::ComboBoxCopyStrEncodingChange);

    // Loaded runs once loading is finished and gives the list its required-input tint.
    FinishLoading();
}

void TCopyStrForm::Loaded() { ComboBoxCopyStrEncoding->SetColor(RequiredTint()); }

TCopyStrConfiguration TCopyStrForm::GetConfiguration() const {
    return TCopyStrConfiguration(ComboBoxCopyStrEncoding->ItemIndex());
}

void TCopyStrForm::UpdatePreview() {
    // The configuration is read even without a source, so a call with no field only empties the
    // preview.
    const TCopyStrConfiguration configuration = GetConfiguration();
    if (SourceEdit != nullptr) {
        MemoCopyStrPreview->SetText(
            QString::fromStdU16String(DecodeHexAsString(configuration, SourceEdit->Text().toStdU16String())));
    } else {
        MemoCopyStrPreview->SetText(QString());
    }
}

void TCopyStrForm::FormShow(kit::Component*) {
    if (SourceEdit != nullptr) {
        // The guess comes before the preview, so the first text shown is already decoded with the
        // guessed encoding.
        ComboBoxCopyStrEncoding->SetItemIndex(GuessStringEncoding(SourceEdit->Text().toStdU16String()));
        UpdatePreview();
    }
    // The focus goes to the list even without a source, so the arrow keys change the encoding at
    // once.
    ComboBoxCopyStrEncoding->SetFocus();
}

void TCopyStrForm::ComboBoxCopyStrEncodingChange(kit::Component*) { UpdatePreview(); }
