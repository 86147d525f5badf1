// The Hash / HMAC page: eleven digests of a message, or its HMAC under a key.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "digest/digest.h"
#include "digest/keyed_digest.h"

#include <memory>

using namespace mainunit;

// The order of these names is the algorithm numbering. ComputeHash passes the selected item index
// straight to the digest factories. The RSA page's lists use this same list, with RIPEMD-320 at
// index 5 and SHA-1 at index 6, so inserting or moving a name shifts every algorithm id.
const QStringList& mainunit::HashNames() {
    // Built once on first use and returned by reference, so every radio group and combo list that
    // takes the names shares this one list.
    static const QStringList names = {
        QStringLiteral("MD2"),        QStringLiteral("MD5"),        QStringLiteral("RIPEMD-128"),
        QStringLiteral("RIPEMD-160"), QStringLiteral("RIPEMD-256"), QStringLiteral("RIPEMD-320"),
        QStringLiteral("SHA-1"),      QStringLiteral("SHA-224"),    QStringLiteral("SHA-256"),
        QStringLiteral("SHA-384"),    QStringLiteral("SHA-512")};
    return names;
}

// The key field is created for both modes; UpdateHashPage marks it in use only while HMAC is
// selected.
void TMainForm::CreateHashPage() {
    QWidget* sheet = Hash;
    HashUtilizers = new kit::RadioGroup(sheet, QStringLiteral("HashUtilizers"), QStringLiteral("応用アルゴリズム"),
                                        {QStringLiteral("なし"), QStringLiteral("HMAC")});
    HashUtilizers->SetBounds(16, 16, 121, 57);
    // Index 0 is the plain digest and index 1 is HMAC, the two cases ComputeHash switches on.
    HashUtilizers->SetItemIndex(0);
    HashUtilizers->OnClick = kit::Bind(this, &TMainForm::HashUtilizersClick);

    HashAlgs = new kit::RadioGroup(sheet, QStringLiteral("HashAlgs"), QStringLiteral("アルゴリズム"), HashNames());
    HashAlgs->SetBounds(16, 80, 121, 233);
    // Starts on SHA-1, the seventh name.
    HashAlgs->SetItemIndex(6);
    HashAlgs->OnClick = kit::Bind(this, &TMainForm::HashAlgsClick);

    LabelHashKey = CreateLabel(sheet, QStringLiteral("LabelHashKey"), QStringLiteral("鍵(hex)"), 160, 18);
    HashKey = CreateDataField(sheet, fiHashKey, QStringLiteral("HashKey"), 160, 32, 137, 65);
    HashKey->OnChange = kit::Bind(this, &TMainForm::HashKeyChange);
    HashKey->OnKeyPress = kit::Bind(this, &TMainForm::HashKeyKeyPress);

    LabelHashText = CreateLabel(sheet, QStringLiteral("LabelHashText"), QStringLiteral("テキスト(hex)"), 328, 18);
    HashText = CreateDataField(sheet, fiHashText, QStringLiteral("HashText"), 328, 32, 137, 377);
    HashText->OnChange = kit::Bind(this, &TMainForm::HashTextChange);
    HashText->OnKeyPress = kit::Bind(this, &TMainForm::HashTextKeyPress);

    ButtonHashEraseText = CreateEraseButton(sheet, QStringLiteral("ButtonHashEraseText"), 352, 416, &TMainForm::ButtonHashEraseTextClick);

    ButtonHashHash = new kit::Button(sheet, QStringLiteral("ButtonHashHash"), QStringLiteral("＞ハッシュ＞"));
    ButtonHashHash->SetBounds(480, 208, 75, 25);
    ButtonHashHash->SetHint(QStringLiteral("ダイジェスト算出"));
    ButtonHashHash->OnClick = kit::Bind(this, &TMainForm::ButtonHashHashClick);

    LabelHashDigest = CreateLabel(sheet, QStringLiteral("LabelHashDigest"), QStringLiteral("ダイジェスト(hex)"), 568, 18);
    HashDigest = CreateDataField(sheet, fiHashDigest, QStringLiteral("HashDigest"), 568, 32, 137, 377);
    HashDigest->SetText(QStringLiteral("\n"));  // one empty line, as described
    // The digest is written only through SetFieldBytes in ComputeHash; UpdateHashPage lifts this
    // flag only while it normalizes the field.
    HashDigest->SetReadOnly(true);
    HashDigest->OnChange = kit::Bind(this, &TMainForm::HashDigestChange);
    HashDigest->OnKeyPress = kit::Bind(this, &TMainForm::HashDigestKeyPress);

    ButtonHashEraseDigest = CreateEraseButton(sheet, QStringLiteral("ButtonHashEraseDigest"), 592, 416, &TMainForm::ButtonHashEraseDigestClick);
}

void TMainForm::UpdateHashPage(const ChangedFieldList& list) {
    // Updating stays held until the refresh returns, through every normalization and enabling step
    // below.
    FlagScope updating(Updating);

    // Only the fields the caller listed are normalized again. The bounds 0 and -1 accept any
    // length, the empty text included, so an empty message is valid and can be hashed.
    if (list.Contains(HashKey)) NormalizeField(fiHashKey, 0, -1);
    if (list.Contains(HashText)) NormalizeField(fiHashText, 0, -1);
    if (list.Contains(HashDigest)) {
        HashDigest->SetReadOnly(false);
        NormalizeField(fiHashDigest, 0, -1);
        HashDigest->SetReadOnly(true);
    }

    const bool hmac = HashUtilizers->ItemIndex() == 1;
    SetInUse(HashKey, hmac, RequiredTint());

    // Hashing needs a selected algorithm and a valid message. The key counts only under HMAC, so
    // with "なし" selected an invalid key field does not disable the button.
    ButtonHashHash->SetEnabled(HashAlgs->ItemIndex() >= 0 && FieldValid[fiHashText] &&
                               (!hmac || FieldValid[fiHashKey]));
    ButtonHashEraseText->SetEnabled(HashText->TextLength() > 0);
    ButtonHashEraseDigest->SetEnabled(HashDigest->TextLength() > 0);
}

// Any failure returns false before HashDigest is written; the field changes only in the last step.
bool TMainForm::ComputeHash() {
    const quorvel::digest_algorithm_type hashId = HashAlgs->ItemIndex();
    quorvel::NOctetString result;
    switch (HashUtilizers->ItemIndex()) {
        case 0: {
            std::unique_ptr<quorvel::NDigest> digest = quorvel::createDigest(hashId);
            quorvel::NOctetString message;
            if (!GetFieldBytes(HashText, message, false)) return false;
            // The output buffer is sized from the algorithm before digesting, e.g. SHA-256's 256
            // bits give 32 octets.
            result.assign(digest->digestBits() / 8, 0);
            if (!digest->begin() || !digest->digest(message, result)) return false;
            break;
        }
        case 1: {
            std::unique_ptr<quorvel::NKeyedDigest> hmac = quorvel::createKeyedDigest(0);
            quorvel::NOctetString key;
            // The key is read and given to begin before the message is read; begin also selects
            // the hash by the same item index.
            if (!GetFieldBytes(HashKey, key, false)) return false;
            if (!hmac->begin(hashId, key, 0)) return false;
            quorvel::NOctetString message;
            if (!GetFieldBytes(HashText, message, false)) return false;
            // The MAC length is read after begin, once the hash is known.
            result.assign(hmac->macBits() / 8, 0);
            if (!hmac->mac(message, result)) return false;
            break;
        }
        // No mode selected (index -1) computes nothing.
        default:
            return false;
    }
    return SetFieldBytes(result, HashDigest, true);
}

// ---- Handlers ----

void TMainForm::HashUtilizersClick(kit::Component*) { RunChangeHandler(&TMainForm::UpdateHashPage, {HashKey}); }
// An algorithm change lists no field: nothing is normalized, and only the button states are
// recomputed.
void TMainForm::HashAlgsClick(kit::Component*) { RunChangeHandler(&TMainForm::UpdateHashPage, {}); }
void TMainForm::HashKeyChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateHashPage, {HashKey}); }
void TMainForm::HashTextChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateHashPage, {HashText}); }
void TMainForm::HashDigestChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateHashPage, {HashDigest}); }
void TMainForm::HashKeyKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::HashTextKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::HashDigestKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::ButtonHashEraseTextClick(kit::Component*) { EraseField(HashText); }
void TMainForm::ButtonHashEraseDigestClick(kit::Component*) { EraseField(HashDigest); }

void TMainForm::ButtonHashHashClick(kit::Component*) {
    RunOperation(HashDigest, &TMainForm::ComputeHash, &TMainForm::UpdateHashPage, HashDigest);
}
