// The popup menu of the data fields: its items, the classification of the clipboard, the
// popup target, and the mouse-down handlers that enable the items for the field that was
// right-clicked and rebuild the submenu of the clipboard's formats.
//
// Order of one right click: the field's mouse-down handler runs on the press, then the field
// takes the focus and opens the menu, so FocusedDataField() finds the field that was clicked.
// The enabled states are a forecast: every item reads the clipboard afresh.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "cipher/block_ciphers.h"
#include "codec/text_codec.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"
#include "win32/clipboard.h"

#include <string_view>

using namespace mainunit;

namespace {

// The enabling rules treat the data fields in five groups.
enum class FieldGroup { SharedKey, Iv, RsaKey, Value, Digest };

FieldGroup GroupOf(int index) {
    switch (index) {
        case TMainForm::fiSharedKey: return FieldGroup::SharedKey;
        case TMainForm::fiSharedIv: return FieldGroup::Iv;
        case TMainForm::fiRsaModulus:
        case TMainForm::fiRsaPubExp:
        case TMainForm::fiRsaPrivExp:
        case TMainForm::fiRsaPrime1:
        case TMainForm::fiRsaPrime2:
        case TMainForm::fiRsaExp1:
        case TMainForm::fiRsaExp2:
        case TMainForm::fiRsaCoeff: return FieldGroup::RsaKey;
        case TMainForm::fiHashDigest: return FieldGroup::Digest;
        default: return FieldGroup::Value;
    }
}

// The key trial: an RSA private key, else an RSA public key, else a DES / AES key element
// (any element whose identifier octet is 0x80, so AES keys too); `otherwise` when none of the
// three imports accepts the octets. Each key object lives for its own test only.
std::int32_t KeyTrial(const quorvel::NOctetString& octets, std::int32_t otherwise) {
    if (quorvel::NRsaPrivateKey<16384>().importKey(octets) == 0) return TMainForm::ccRsaPrivateKey;
    if (quorvel::NRsaPublicKey<16384>().importKey(octets) == 0) return TMainForm::ccRsaPublicKey;
    if (quorvel::NDes().importKey(octets) == 0) return TMainForm::ccSharedKey;
    return otherwise;
}

}  // namespace

void TMainForm::CreatePopupMenu() {
    kit::MenuItem& menu = PopupMenuDataIo->Items();
    PopupItemCopy = menu.Add(QStringLiteral("値をコピー(&C)"), QStringLiteral("PopupItemCopy"));
    PopupItemCopyHex = menu.Add(QStringLiteral("値を16進書式付きでコピー(&F)"), QStringLiteral("PopupItemCopyHex"));
    PopupItemCopyHexByte =
        PopupItemCopyHex->Add(QStringLiteral("バイト区切り - 99 99 (&B)"), QStringLiteral("PopupItemCopyHexByte"));
    PopupItemCopyHexByteC = PopupItemCopyHex->Add(QStringLiteral("バイト区切りC言語 - 0x99, 0x99 (&C)"),
                                                  QStringLiteral("PopupItemCopyHexByteC"));
    PopupItemCopyHexDetailed =
        PopupItemCopyHex->Add(QStringLiteral("詳細指定(&D)..."), QStringLiteral("PopupItemCopyHexDetailed"));
    PopupItemCopyStr = menu.Add(QStringLiteral("値を文字列としてコピー(&T)..."), QStringLiteral("PopupItemCopyStr"));
    PopupItemPaste = menu.Add(QStringLiteral("貼り付け(&V)"), QStringLiteral("PopupItemPaste"));
    PopupItemPasteBinary =
        menu.Add(QStringLiteral("バイト列と見なして貼り付け(&G)"), QStringLiteral("PopupItemPasteBinary"));
    PopupItemEraseAll = menu.Add(QStringLiteral("すべて削除(&D)"), QStringLiteral("PopupItemEraseAll"));
    PopupItemSeparator1 = menu.Add(QStringLiteral("-"), QStringLiteral("PopupItemSeparator1"));
    PopupItemCopyKey = menu.Add(QStringLiteral("鍵をコピー(&H)"), QStringLiteral("PopupItemCopyKey"));
    PopupItemPasteKey = menu.Add(QStringLiteral("鍵を貼り付け(&J)"), QStringLiteral("PopupItemPasteKey"));
    PopupItemSeparator2 = menu.Add(QStringLiteral("-"), QStringLiteral("PopupItemSeparator2"));
    PopupItemOpen = menu.Add(QStringLiteral("開く(&O)..."), QStringLiteral("PopupItemOpen"));
    PopupItemSave = menu.Add(QStringLiteral("保存(&S)..."), QStringLiteral("PopupItemSave"));

    PopupItemCopy->OnClick = kit::Bind(this, &TMainForm::PopupItemCopyClick);
    PopupItemCopyHexByte->OnClick = kit::Bind(this, &TMainForm::PopupItemCopyHexByteClick);
    PopupItemCopyHexByteC->OnClick = kit::Bind(this, &TMainForm::PopupItemCopyHexByteCClick);
    PopupItemCopyHexDetailed->OnClick = kit::Bind(this, &TMainForm::PopupItemCopyHexDetailedClick);
    PopupItemCopyStr->OnClick = kit::Bind(this, &TMainForm::PopupItemCopyStrClick);
    PopupItemPaste->OnClick = kit::Bind(this, &TMainForm::PopupItemPasteClick);
    PopupItemEraseAll->OnClick = kit::Bind(this, &TMainForm::PopupItemEraseAllClick);
    PopupItemCopyKey->OnClick = kit::Bind(this, &TMainForm::PopupItemCopyKeyClick);
    PopupItemPasteKey->OnClick = kit::Bind(this, &TMainForm::PopupItemPasteKeyClick);
    PopupItemOpen->OnClick = kit::Bind(this, &TMainForm::PopupItemOpenClick);
    PopupItemSave->OnClick = kit::Bind(this, &TMainForm::PopupItemSaveClick);

    using MouseDown = void (TMainForm::*)(kit::Component*, kit::MouseButton, int, int);
    static constexpr MouseDown handlers[DataFieldCount] = {
        &TMainForm::SharedKeyMouseDown,  &TMainForm::SharedIvMouseDown,   &TMainForm::SharedPlainMouseDown,
        &TMainForm::SharedCipherMouseDown, &TMainForm::RsaModulusMouseDown, &TMainForm::RsaPubExpMouseDown,
        &TMainForm::RsaPrivExpMouseDown, &TMainForm::RsaPrime1MouseDown,  &TMainForm::RsaPrime2MouseDown,
        &TMainForm::RsaExp1MouseDown,    &TMainForm::RsaExp2MouseDown,    &TMainForm::RsaCoeffMouseDown,
        &TMainForm::RsaPlainMouseDown,   &TMainForm::RsaCipherMouseDown,  &TMainForm::RsaLabelMouseDown,
        &TMainForm::HashKeyMouseDown,    &TMainForm::HashTextMouseDown,   &TMainForm::HashDigestMouseDown,
    };
    for (int i = 0; i < DataFieldCount; ++i) DataField(i)->OnMouseDown = kit::Bind(this, handlers[i]);
}

// ---- Clipboard classification ----

std::int32_t TMainForm::ClassifyClipboard() {
    quorvel::NWin32Clipboard clipboard(ClipboardOwner());
    if (!clipboard.isOpen() || clipboard.entries().empty()) return ccNothing;

    // "Byte String" first and alone. A block too large for a key export is not read; data of
    // another program that does not come in time counts as absent.
    using Read = quorvel::NWin32Clipboard::ReadResult;
    quorvel::NOctetString octets;
    if (clipboard.hasData(ByteStringFormat)) {
        const Read read = clipboard.readData(ByteStringFormat, MaxKeyTrialOctets, false, octets);
        if (read == Read::tooLarge) return ccBytes;
        if (read == Read::ok && !octets.empty()) return KeyTrial(octets, ccBytes);
    }

    if (!clipboard.hasData(platform::CF_TEXT)) return ccNoText;
    // Text longer than the digits of the largest export tried is text whatever it holds.
    std::vector<std::uint8_t> block;
    const Read read = clipboard.readData(platform::CF_TEXT, 2 * MaxKeyTrialOctets + 1, false, block);
    if (read == Read::tooLarge) return ccText;
    if (read != Read::ok || block.empty()) return ccNoText;
    // The last octet is the terminator; nothing else is cut.
    const std::string text(block.begin(), block.end() - 1);
    octets.clear();
    if (!quorvel::hexToBytes(std::string_view(text), octets, true)) return ccText;
    return KeyTrial(octets, ccText);
}

// ---- Popup target ----

kit::RichEdit* TMainForm::FocusedDataField() const {
    const kit::TabSheet* page = Pages->ActivePage();
    int first = 0;
    int end = 0;
    if (page == SharedCrypto) {
        first = fiSharedKey;
        end = fiRsaModulus;
    } else if (page == RSA) {
        first = fiRsaModulus;
        end = fiHashKey;
    } else if (page == Hash) {
        first = fiHashKey;
        end = DataFieldCount;
    }
    // The fields of a page are in test order in the index.
    for (int i = first; i < end; ++i) {
        if (DataField(i)->Focused()) return DataField(i);
    }
    return nullptr;
}

// ---- Enabling ----

bool TMainForm::FieldHasValue(FieldIndex index) const {
    return DataField(index)->TextLength() > 0 && FieldValid[static_cast<std::size_t>(index)];
}

bool TMainForm::RsaKeyInFields() const {
    if (FieldHasValue(fiRsaModulus) && FieldHasValue(fiRsaPubExp)) return true;
    const int keyType = RsaKeyTypes->ItemIndex();
    if (keyType == 0) return FieldHasValue(fiRsaModulus) && FieldHasValue(fiRsaPrivExp);
    if (keyType == 1) {
        return FieldHasValue(fiRsaPrime1) && FieldHasValue(fiRsaPrime2) && FieldHasValue(fiRsaExp1) &&
               FieldHasValue(fiRsaExp2) && FieldHasValue(fiRsaCoeff);
    }
    return false;
}

void TMainForm::DataFieldMouseDown(kit::RichEdit* field, kit::MouseButton button) {
    if (button != kit::MouseButton::Right) return;
    const int index = FieldIndexOf(field);
    if (index < 0) return;
    const FieldGroup group = GroupOf(index);
    // Another program's clipboard is waited for only briefly, so that the menu opens at once
    // whoever owns the clipboard: what does not come in time counts as absent this time.
    const platform::ClipboardDeadline deadline(ClipboardClickWait);
    // The digest field takes nothing from the clipboard: it is not opened.
    const std::int32_t c = group == FieldGroup::Digest ? ccNothing : ClassifyClipboard();

    const bool hasValue = FieldHasValue(static_cast<FieldIndex>(index));
    const bool rsaKey = group == FieldGroup::RsaKey && RsaKeyInFields();
    const bool plainClass = c == ccText || c == ccBytes;
    const bool keyClass = c == ccSharedKey || c == ccRsaPublicKey || c == ccRsaPrivateKey;

    PopupItemCopy->SetEnabled(hasValue);
    PopupItemCopyHex->SetEnabled(hasValue);
    PopupItemCopyStr->SetEnabled(hasValue);
    switch (group) {
        case FieldGroup::Value: PopupItemPaste->SetEnabled(plainClass || keyClass); break;
        case FieldGroup::Digest: PopupItemPaste->SetEnabled(false); break;
        default: PopupItemPaste->SetEnabled(plainClass); break;
    }
    PopupItemEraseAll->SetEnabled(field->TextLength() > 0);
    PopupItemCopyKey->SetEnabled(group == FieldGroup::SharedKey ? hasValue : rsaKey);
    PopupItemPasteKey->SetEnabled((group == FieldGroup::SharedKey && c == ccSharedKey) ||
                                  (group == FieldGroup::RsaKey && (c == ccRsaPublicKey || c == ccRsaPrivateKey)));
    PopupItemOpen->SetEnabled(group != FieldGroup::Digest);
    PopupItemSave->SetEnabled(group == FieldGroup::RsaKey ? rsaKey : hasValue);

    // The submenu of the last right click goes on every field; a value field lists the
    // clipboard's formats again.
    PopupItemPasteBinary->Clear();
    const bool pasteBinary = group == FieldGroup::Value && c != ccNothing;
    PopupItemPasteBinary->SetEnabled(pasteBinary);
    if (pasteBinary) RebuildPasteBinaryMenu();
}

void TMainForm::RebuildPasteBinaryMenu() {
    quorvel::NWin32Clipboard clipboard(ClipboardOwner());
    const auto& entries = clipboard.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString name = QStringLiteral("PopupItemPasteBinary") + QString::number(i);
        kit::MenuItem* item = PopupItemPasteBinary->Add(ToQString(entries[i].name()), name);
        item->OnClick = kit::Bind(this, &TMainForm::PopupItemPasteBinaryClick);
        item->SetEnabled(entries[i].size() != 0 || !entries[i].sizeKnown());
    }
}

// ---- The mouse-down handlers ----

void TMainForm::SharedKeyMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(SharedKey, b); }
void TMainForm::SharedIvMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(SharedIv, b); }
void TMainForm::SharedPlainMouseDown(kit::Component*, kit::MouseButton b, int, int) {
    DataFieldMouseDown(SharedPlain, b);
}
void TMainForm::SharedCipherMouseDown(kit::Component*, kit::MouseButton b, int, int) {
    DataFieldMouseDown(SharedCipher, b);
}
void TMainForm::RsaModulusMouseDown(kit::Component*, kit::MouseButton b, int, int) {
    DataFieldMouseDown(RsaModulus, b);
}
void TMainForm::RsaPubExpMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaPubExp, b); }
void TMainForm::RsaPrivExpMouseDown(kit::Component*, kit::MouseButton b, int, int) {
    DataFieldMouseDown(RsaPrivExp, b);
}
void TMainForm::RsaPrime1MouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaPrime1, b); }
void TMainForm::RsaPrime2MouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaPrime2, b); }
void TMainForm::RsaExp1MouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaExp1, b); }
void TMainForm::RsaExp2MouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaExp2, b); }
void TMainForm::RsaCoeffMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaCoeff, b); }
void TMainForm::RsaPlainMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaPlain, b); }
void TMainForm::RsaCipherMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaCipher, b); }
void TMainForm::RsaLabelMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(RsaLabel, b); }
void TMainForm::HashKeyMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(HashKey, b); }
void TMainForm::HashTextMouseDown(kit::Component*, kit::MouseButton b, int, int) { DataFieldMouseDown(HashText, b); }
void TMainForm::HashDigestMouseDown(kit::Component*, kit::MouseButton b, int, int) {
    DataFieldMouseDown(HashDigest, b);
}
