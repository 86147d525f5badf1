// The main window's frame, its data fields and the protocol every tab follows: the update
// lock, the Updating flag, the change handler and operation button patterns, and the change
// of hexadecimal letter case.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "win32/clipboard.h"

#include <optional>

using namespace mainunit;
namespace hexfield = vantaro::hexfield;

TMainForm::TMainForm(QWidget* owner) : kit::Form(owner, kit::FormKind::Main, QStringLiteral("MainForm")) {
    // The description: the frame, then the pages' controls in their tab order, then the
    // controls below the pages. No event is raised while it is loaded.
    CreateFrame();
    // CreateFrame must come first: every data field takes PopupMenuDataIo, which it creates.
    CreateSharedPage();
    CreateRsaPage();
    CreateHashPage();
    // This comes after the three pages because it binds the mouse-down handlers of data fields
    // that the pages have created.
    CreatePopupMenu();

    LabelHexAlpha = new kit::Label(this, QStringLiteral("LabelHexAlpha"), QStringLiteral("16進数の表記"));
    LabelHexAlpha->SetBounds(16, 508, 90, 16);
    HexAlpha = new kit::ComboList(this, QStringLiteral("HexAlpha"),
                                  {QStringLiteral("0123456789abcdef"), QStringLiteral("0123456789ABCDEF")});
    HexAlpha->SetBounds(112, 504, 161, 22);
    // Lower case at start; the selection is set before OnChange is bound, so it runs no handler.
    HexAlpha->SetItemIndex(0);
    HexAlpha->OnChange = kit::Bind(this, &TMainForm::HexAlphaChange);

    ButtonExit = new kit::Button(this, QStringLiteral("ButtonExit"), QStringLiteral("終了"));
    ButtonExit->SetBounds(656, 502, 75, 25);
    ButtonExit->OnClick = kit::Bind(this, &TMainForm::ButtonExitClick);

    // Loaded() runs the first refreshes with every member still zero (Updating false,
    // RsaKeyBits 0, every flag false but HashText's, which Loaded sets).
    FinishLoading();

    // This is registered only after FinishLoading, so Loaded's first refreshes run while
    // ByteStringFormat is still 0.
    ByteStringFormat = quorvel::NWin32Clipboard::registerFormat(quorvel::NWin32Clipboard::byteStringFormatName);
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateFrame() {
    SetCaption(QStringLiteral("Vantaro " VANTARO_VERSION " - 暗号 & ハッシュ"));
    SetClientSize(746, 547);
    SetColor(kit::clBtnFace);
    SetFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
    move(192, 114);

    OpenFileDialog = new kit::OpenDialog(this, QStringLiteral("OpenFileDialog"));
    SaveFileDialog = new kit::SaveDialog(this, QStringLiteral("SaveFileDialog"));
    SaveFileDialog->OnTypeChange = kit::Bind(this, &TMainForm::SaveFileDialogTypeChange);
    PopupMenuDataIo = new kit::PopupMenu(this, QStringLiteral("PopupMenuDataIo"));

    Pages = new kit::PageControl(this, QStringLiteral("Pages"));
    Pages->SetBounds(8, 8, 729, 481);
    SharedCrypto = new kit::TabSheet(Pages, QStringLiteral("SharedCrypto"), QStringLiteral("DES / AES"));
    RSA = new kit::TabSheet(Pages, QStringLiteral("RSA"), QStringLiteral("RSA"));
    Hash = new kit::TabSheet(Pages, QStringLiteral("Hash"), QStringLiteral("Hash / HMAC"));
    Pages->SetActivePage(SharedCrypto);
}

kit::RichEdit* TMainForm::CreateDataField(QWidget* sheet, FieldIndex index, const QString& name, int left, int top,
                                          int width, int height) {
    auto* field = new kit::RichEdit(sheet, name);
    field->SetBounds(left, top, width, height);
    field->SetFont(QStringLiteral("Courier New"), 12);
    field->SetDefaultTextColor(platform::getSysColor(platform::COLOR_WINDOWTEXT));
    field->SetPopupMenu(PopupMenuDataIo);
    // Registering the field here is what lets DataField and FieldIndexOf find it; the index must
    // be below DataFieldCount, since std::array's [] does no bounds check.
    dataFields_[static_cast<std::size_t>(index)] = field;
    return field;
}

kit::Label* TMainForm::CreateLabel(QWidget* sheet, const QString& name, const QString& caption, int left, int top) {
    auto* label = new kit::Label(sheet, name, caption);
    label->move(left, top);
    label->adjustSize();
    return label;
}

kit::Button* TMainForm::CreateEraseButton(QWidget* sheet, const QString& name, int left, int top,
                                          void (TMainForm::*click)(kit::Component*)) {
    auto* button = new kit::Button(sheet, name, QStringLiteral("すべて削除"));
    button->SetBounds(left, top, 75, 25);
    button->OnClick = kit::Bind(this, click);
    return button;
}

void TMainForm::CreateOperationButtons(QWidget* sheet, int left, std::initializer_list<OperationButton> buttons) {
    for (const OperationButton& op : buttons) {
        // op.button is a reference to the form's member pointer, so this assignment fills in that
        // member.
        op.button = new kit::Button(sheet, QString::fromUtf16(op.name), QString::fromUtf16(op.caption));
        op.button->SetBounds(left, op.top, 75, 25);
        op.button->SetHint(QString::fromUtf16(op.hint));
        op.button->OnClick = kit::Bind(this, op.click);
    }
}

int TMainForm::FieldIndexOf(const kit::RichEdit* field) const {
    for (int i = 0; i < DataFieldCount; ++i) {
        // Until every page is built, the slots that have no field are null, so without the null
        // test a null argument would match the first empty slot.
        if (dataFields_[static_cast<std::size_t>(i)] == field && field != nullptr) return i;
    }
    return -1;
}

void TMainForm::Loaded() {
    kit::Form::Loaded();
    // The tint is derived from the system window colour, so it follows the colour scheme.
    HexAlpha->SetColor(platform::getSysColor(platform::COLOR_WINDOW) ^ 0x660033);
    // The caption is built from the limit, so with 16384 the tab reads "RSA 16384".
    RSA->SetCaption(QStringLiteral("RSA ") + QString::number(RsaKeyBitsLimit));
    // An empty message is valid: with it the first refresh enables the hash button.
    FieldValid[fiHashText] = true;
    // An empty list tells each refresh that no field changed, so it only sets up the page's state
    // and buttons.
    const ChangedFieldList none;
    UpdateSharedPage(none);
    UpdateRsaPage(none);
    UpdateHashPage(none);
}

void TMainForm::ButtonExitClick(kit::Component*) { Close(); }

// ---- Patterns ----

void TMainForm::RunChangeHandler(Refresh refresh, const ChangedFieldList& list) {
    // The test comes before the lock: a refresh holds Updating while it writes fields, and the
    // change events those writes raise must return here rather than refresh again.
    if (Updating) return;
    LockGuard lock(UpdateLock);
    (this->*refresh)(list);
}

void TMainForm::RunOperation(kit::Control* output, Operation operation, Refresh refresh, kit::RichEdit* written,
                             kit::Button* selfDisabled) {
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    BusyCursor busy(output);
    // This stays false if the operation throws; the guards then unwind and no refresh runs.
    bool done = false;
    {
        // Enabled again at once after a failure; after a success the refresh decides.
        std::optional<DisabledScope> disabled;
        // Emplaced only for a button that was given; leaving the inner block re-enables the button
        // before the refresh, which may then disable it again.
        if (selfDisabled != nullptr) disabled.emplace(selfDisabled);
        done = (this->*operation)();
    }
    // The braced list builds a ChangedFieldList that holds only the written field.
    if (done) (this->*refresh)({written});
}

void TMainForm::RunVerification(kit::RichEdit* message, kit::RichEdit* signature, kit::Button* button,
                                Operation operation) {
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    BusyCursor messageBusy(message);
    BusyCursor signatureBusy(signature);
    // Nothing is written, so unlike RunOperation there is no refresh after the operation.
    DisabledScope disabled(button);
    (this->*operation)();
}

void TMainForm::NormalizeField(FieldIndex index, int minDigits, int maxDigits) {
    // The result is stored under the same index that DataField uses, so FieldValid and dataFields_
    // stay in step.
    FieldValid[static_cast<std::size_t>(index)] = NormalizeHexField(DataField(index), minDigits, maxDigits);
}

// ---- Letter case ----

hexfield::LetterCase TMainForm::HexLetterCase() const {
    // Any index other than 0 gives upper case, and that includes -1 when nothing is selected.
    return HexAlpha->ItemIndex() == 0 ? hexfield::LetterCase::Lower : hexfield::LetterCase::Upper;
}

void TMainForm::HexAlphaChange(kit::Component*) {
    // The new choice is read before the lock is taken; the refreshes below also go through
    // HexLetterCase, so they see the same case.
    const bool toLower = HexAlpha->ItemIndex() == 0;
    LockGuard lock(UpdateLock);
    if (Updating) return;
    FlagScope updating(Updating);

    struct Page {
        kit::TabSheet* sheet;
        Refresh refresh;
        std::initializer_list<FieldIndex> fields;
    };
    const Page pages[] = {
        {SharedCrypto, &TMainForm::UpdateSharedPage, {fiSharedKey, fiSharedIv, fiSharedPlain, fiSharedCipher}},
        {RSA, &TMainForm::UpdateRsaPage,
         {fiRsaModulus, fiRsaPubExp, fiRsaPrivExp, fiRsaPrime1, fiRsaPrime2, fiRsaExp1, fiRsaExp2, fiRsaCoeff,
          fiRsaPlain, fiRsaLabel, fiRsaCipher}},
        {Hash, &TMainForm::UpdateHashPage, {fiHashKey, fiHashText, fiHashDigest}},
    };
    for (const Page& page : pages) {
        // The hourglass covers one page at a time while that page's fields are rewritten and
        // refreshed.
        BusyCursor busy(page.sheet);
        ChangedFieldList list;
        for (FieldIndex index : page.fields) {
            kit::RichEdit* field = DataField(index);
            // Empty fields are neither rewritten nor listed, so a page whose fields are all empty
            // is refreshed with an empty list.
            if (field->TextLength() == 0) continue;
            RecaseHexField(field, toLower);
            list.Add(field);
        }
        (this->*page.refresh)(list);
    }
}

// ---- Data fields ----

bool TMainForm::IsValidHexField(kit::RichEdit* field, int minDigits, int maxDigits) const {
    if (field == nullptr) return false;
    return hexfield::IsValidHexField(View(field->Text()), minDigits, maxDigits);
}

bool TMainForm::NormalizeHexField(kit::RichEdit* field, int minDigits, int maxDigits) {
    if (field == nullptr) return false;
    // The clean-up runs in place on the field's own text (no copy of a long value); the field
    // then has the default colour throughout, and the runs that are not digits are coloured.
    // The field learns first what the clean-up may change: after the user's edit, it keeps
    // that for the edit's undo.
    hexfield::NormalizedInPlace result;
    // The caret is read before any change, so NormalizeHexFieldInPlace can move it along with the
    // edits it makes before the text is cut.
    const auto caret = static_cast<std::size_t>(field->SelStart());
    const hexfield::LetterCase letterCase = HexLetterCase();
    hexfield::CleanUpSpan span;
    {
        const QString text = field->Text();  // shared, dropped before the rewrite
        span = hexfield::FindHexFieldCleanUp(reinterpret_cast<const char16_t*>(text.constData()),
                                             static_cast<std::size_t>(text.size()), maxDigits, letterCase);
    }
    // The lambda tells RewriteText where the text first changed, or -1 when it did not change at
    // all; it shortens the buffer to the normalised length, which can only be as long as or
    // shorter than the old one.
    auto rewrite = [&](QString& text) -> qsizetype {
        result = hexfield::NormalizeHexFieldInPlace(reinterpret_cast<char16_t*>(text.data()),
                                                    static_cast<std::size_t>(text.size()), caret, minDigits,
                                                    maxDigits, letterCase, span);
        if (result.firstChange == std::u16string_view::npos) return -1;
        text.truncate(static_cast<qsizetype>(result.length));
        return static_cast<qsizetype>(result.firstChange);
    };
    // The same span bounds both the range handed to RewriteText and the work done inside the
    // lambda.
    field->RewriteText(static_cast<qsizetype>(span.from), static_cast<qsizetype>(span.to), rewrite);
    {
        // The colouring is grouped as one field update, which ends at the close of this block.
        FieldUpdate update(field);
        field->ResetDefaultAttributes();
        const kit::TColor invalid = InvalidCharColor();
        // Each run of characters that are not digits is coloured with InvalidCharColor, using the
        // start and length from the normalisation result.
        for (const hexfield::CharRun& run : result.invalidRuns) {
            field->SetRangeColor(static_cast<int>(run.start), static_cast<int>(run.length), invalid);
        }
    }
    // The caret position comes from the normalisation result, which accounts for characters
    // removed in front of it.
    field->SetSelStart(static_cast<int>(result.caret));
    // After normalisation the field reads as unmodified, whatever the rewrite changed.
    field->SetModified(false);
    return result.valid;
}

bool TMainForm::GetFieldBytes(kit::RichEdit* field, quorvel::NOctetString& octets, bool padLeft) const {
    if (field == nullptr) return false;
    // padLeft decides how an odd digit count is completed when it is turned into octets.
    return hexfield::GetFieldBytes(View(field->Text()), octets, padLeft);
}

bool TMainForm::SetFieldBytes(const quorvel::NOctetString& octets, kit::RichEdit* field, bool replaceAll) {
    if (field == nullptr) return false;
    // hexfield decides from replaceAll whether the whole text is replaced; the octets are written
    // in the letter case chosen in HexAlpha.
    const hexfield::FieldInsertion insertion = hexfield::SetFieldBytes(octets, replaceAll, HexLetterCase());
    if (insertion.selectAll) field->SelectAll();
    // This replaces the selection, or inserts at the caret when nothing is selected.
    field->SetSelText(ToQString(insertion.text));
    return true;
}

bool TMainForm::RecaseHexField(kit::RichEdit* field, bool toLower) {
    if (field == nullptr) return false;
    const QString text = field->Text();
    // An empty field is left untouched; every non-null field still returns true.
    if (!text.isEmpty()) {
        field->SetText(ToQString(hexfield::RecaseHexField(
            View(text), toLower ? hexfield::LetterCase::Lower : hexfield::LetterCase::Upper)));
        // The colours go with the old text until the next normalisation.
        field->ResetDefaultAttributes();
    }
    return true;
}

// The key is passed by reference, so the filter can change or drop the typed character.
void TMainForm::DataFieldKeyPress(char16_t& key) { hexfield::DataFieldKeyPress(key); }

void TMainForm::EraseField(kit::RichEdit* field) {
    field->Clear();
    // The focus returns to the cleared field so the user can type a new value straight away.
    field->SetFocus();
}
