// The RSA page: a key in eight fields (plain n, e, d or CRT p, q, dP, dQ, qInv), the message
// and the cipher text or signature, the OAEP label and the scheme choices; its refresh with the
// length rules of each scheme; encryption, decryption, signing and verification; and key
// generation from the main window with the two key dialogs.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "RsaKeyGenUnit.h"
#include "SharedKeyGenUnit.h"
#include "digest/digest.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace mainunit;

namespace {

using PublicKey = quorvel::NRsaPublicKey<TMainForm::RsaKeyBitsLimit>;
using PrivateKey = quorvel::NRsaPrivateKey<TMainForm::RsaKeyBitsLimit>;
using Number = quorvel::NLongInt<32768>;
// Key parts are built as Number, passed to setKey and setCrtKey, and the primes are read back as
// it, so the alias must be the key's own number type.
static_assert(std::is_same_v<PrivateKey::number_type, Number>);

// Items of the two format lists and of the key-type group.
enum Format { formatNone = 0, formatPkcs1V15 = 1, formatPkcs1V21 = 2 };
// The values are the items of RsaKeyTypes, 0 for plain and 1 for CRT, which GenerateRsaKey copies
// to and from the dialog.
enum KeyType { keyPlain = 0, keyCrt = 1 };
// These are positions in HashNames: RIPEMD-320 is refused for PKCS#1 v1.5 signatures, and SHA-1 is
// the default of every hash list.
constexpr int hashRipemd320 = 5;
constexpr int hashSha1 = 6;
// The smallest modulus that any operation of the page accepts.
constexpr std::uint32_t minimumKeyBits = 128;

// a - b when a > b, else 0.
std::int32_t positiveDifference(std::int32_t a, std::int32_t b) { return a > b ? a - b : 0; }

// Octets of the digest of a hash item, and the length of its DER DigestInfo.
std::uint32_t HashOctets(int hash) { return (quorvel::digestBitsOf(hash) + 7) / 8; }

// A field's number as the refresh measures it: its significant octets and, when it fits the
// numbers of the page, its value. A text longer than any number of the page (more than 32760
// bits, which is past every modulus and every encoded message) is never converted: the
// conversion would keep only the bits that fit and make a huge value look small.
struct MeasuredNumber {
    // The octets left after the leading zeros, e.g. 00 80 01 gives 2, so the zero octet
    // GetKeyPartBytes adds before a high first octet is not counted.
    std::size_t significantOctets = 0;
    // False when the conversion failed; Below then reports false, so an oversized number never
    // passes a modulus test.
    bool fits = false;
    Number value;
};

MeasuredNumber Measure(const quorvel::NOctetString& keyPartOctets) {
    MeasuredNumber m;
    // An empty or all-zero input finds no nonzero octet and yields zero significant octets.
    const auto first = std::find_if(keyPartOctets.begin(), keyPartOctets.end(), [](std::uint8_t o) { return o != 0; });
    m.significantOctets = static_cast<std::size_t>(keyPartOctets.end() - first);
    // octetsToNumber reports whether the value fit; when it did not, value is not to be used,
    // which Below honours.
    m.fits = quorvel::rsa_detail::octetsToNumber(keyPartOctets, m.value);
    return m;
}

// x < n for a measured number and a modulus.
bool Below(const MeasuredNumber& x, const Number& n) { return x.fits && x.value < n; }

}  // namespace

// ---- Controls ----

void TMainForm::CreateRsaPage() {
    QWidget* sheet = RSA;
    // The left edge of the column that holds the key-type group, the length, the generation button
    // and every scheme choice.
    const int left = 8;
    const int choiceWidth = 120;

    RsaKeyTypes = new kit::RadioGroup(sheet, QStringLiteral("RsaKeyTypes"), QStringLiteral("鍵種別"),
                                      {QStringLiteral("non-CRT鍵"), QStringLiteral("CRT鍵")});
    RsaKeyTypes->SetBounds(left, 4, choiceWidth, 57);
    // A new page starts with the plain key type, so n, e and d are the fields in use.
    RsaKeyTypes->SetItemIndex(keyPlain);
    RsaKeyTypes->OnClick = kit::Bind(this, &TMainForm::RsaKeyTypesClick);

    LabelRsaKeyLength = CreateLabel(sheet, QStringLiteral("LabelRsaKeyLength"), QStringLiteral("鍵長(bits)"), left, 70);
    // Shows RsaKeyBits as decimal text; UpdateRsaPage rewrites it and GenerateRsaKey reads it back
    // with StrToInt.
    RsaKeyLength = CreateLabel(sheet, QStringLiteral("RsaKeyLength"), QStringLiteral("0"), left + 68, 70);
    RsaKeyLength->setMinimumWidth(60);

    ButtonRsaGen = new kit::Button(sheet, QStringLiteral("ButtonRsaGen"), QStringLiteral("鍵を生成..."));
    ButtonRsaGen->SetBounds(left, 90, 89, 25);
    ButtonRsaGen->OnClick = kit::Bind(this, &TMainForm::ButtonRsaGenClick);

    // The scheme choices, each under its label.
    const QStringList formats = {QStringLiteral("なし"), QStringLiteral("PKCS#1 v1.5"), QStringLiteral("PKCS#1 v2.1")};
    // The members are references to the form's pointers, so the loop below stores each created
    // control in the form through them.
    struct Choice {
        kit::Label*& label;
        kit::ComboList*& list;
        const char16_t* labelName;
        const char16_t* name;
        const char16_t* caption;
        bool isFormat;
        int top;
        void (TMainForm::*change)(kit::Component*);
    };
    const Choice choices[] = {
        {LabelRsaCipherFormats, RsaCipherFormats, u"LabelRsaCipherFormats", u"RsaCipherFormats", u"暗号-形式", true,
         124, &TMainForm::RsaCipherFormatsChange},
        {LabelRsaCipherHashAlgs, RsaCipherHashAlgs, u"LabelRsaCipherHashAlgs", u"RsaCipherHashAlgs", u"暗号-ハッシュ",
         false, 164, &TMainForm::RsaCipherHashAlgsChange},
        {LabelRsaCipherMgfHashAlgs, RsaCipherMgfHashAlgs, u"LabelRsaCipherMgfHashAlgs", u"RsaCipherMgfHashAlgs",
         u"暗号-MGF", false, 204, &TMainForm::RsaCipherMgfHashAlgsChange},
        {LabelRsaSignFormats, RsaSignFormats, u"LabelRsaSignFormats", u"RsaSignFormats", u"署名-形式", true, 252,
         &TMainForm::RsaSignFormatsChange},
        {LabelRsaSignHashAlgs, RsaSignHashAlgs, u"LabelRsaSignHashAlgs", u"RsaSignHashAlgs", u"署名-ハッシュ", false,
         292, &TMainForm::RsaSignHashAlgsChange},
        {LabelRsaSignMgfHashAlgs, RsaSignMgfHashAlgs, u"LabelRsaSignMgfHashAlgs", u"RsaSignMgfHashAlgs", u"署名-MGF",
         false, 332, &TMainForm::RsaSignMgfHashAlgsChange},
    };
    for (const Choice& c : choices) {
        c.label = CreateLabel(sheet, QString::fromUtf16(c.labelName), QString::fromUtf16(c.caption), left, c.top);
        c.list = new kit::ComboList(sheet, QString::fromUtf16(c.name), c.isFormat ? formats : HashNames());
        c.list->SetBounds(left, c.top + 16, choiceWidth, 22);
        // Eleven rows show every hash name without scrolling.
        c.list->SetDropDownCount(11);
        // Format lists start on PKCS#1 v1.5, and hash lists start on SHA-1.
        c.list->SetItemIndex(c.isFormat ? formatPkcs1V15 : hashSha1);
        c.list->OnChange = kit::Bind(this, c.change);
    }

    LabelRsaSignSaltLen =
        CreateLabel(sheet, QStringLiteral("LabelRsaSignSaltLen"), QStringLiteral("署名-ソルト長"), left, 372);
    RsaSignSaltLen = new kit::Edit(sheet, QStringLiteral("RsaSignSaltLen"), QStringLiteral("20"));
    RsaSignSaltLen->SetBounds(left, 388, 64, 22);
    RsaSignSaltLen->SetNumbersOnly(true);
    RsaSignSaltLen->SetRightAligned(true);
    // The field is set up for digit input; UpdateRsaPage still parses its text and ignores
    // anything that is not a non-negative number.
    RsaSignSaltLen->setAttribute(Qt::WA_InputMethodEnabled, false);
    RsaSignSaltLen->OnChange = kit::Bind(this, &TMainForm::RsaSignSaltLenChange);
    RsaSignSaltLen->OnKeyPress = kit::Bind(this, &TMainForm::RsaSignSaltLenKeyPress);
    RsaSignSaltLenUpDown = new kit::UpDown(sheet, QStringLiteral("RsaSignSaltLenUpDown"));
    RsaSignSaltLenUpDown->SetBounds(left + 64, 388, 17, 22);
    RsaSignSaltLenUpDown->SetAssociate(RsaSignSaltLen);
    RsaSignSaltLenUpDown->SetThousands(false);
    RsaSignSaltLenUpDown->SetMin(0);
    // A placeholder range: under PSS, UpdateRsaPage replaces the maximum with what the key allows.
    RsaSignSaltLenUpDown->SetMax(100);
    // The position matches the text "20", the 20-octet digest of the default SHA-1.
    RsaSignSaltLenUpDown->SetPosition(20);

    // Like Choice, the reference members let the loop write each created label and field into the
    // form.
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
    // Two columns of key parts (n over two rows, the label under d), the message, the
    // buttons and the result at the right.
    const Field fields[] = {
        {LabelRsaModulus, RsaModulus, fiRsaModulus, u"LabelRsaModulus", u"RsaModulus", u"モジュラス[n](hex)",
         136, 4, 140, 156, &TMainForm::RsaModulusChange, &TMainForm::RsaModulusKeyPress},
        {LabelRsaPubExp, RsaPubExp, fiRsaPubExp, u"LabelRsaPubExp", u"RsaPubExp", u"公開指数[e](hex)",
         136, 180, 140, 68, &TMainForm::RsaPubExpChange, &TMainForm::RsaPubExpKeyPress},
        {LabelPrivExp, RsaPrivExp, fiRsaPrivExp, u"LabelPrivExp", u"RsaPrivExp", u"non-CRT秘密指数[d](hex)",
         136, 268, 140, 68, &TMainForm::RsaPrivExpChange, &TMainForm::RsaPrivExpKeyPress},
        {LabelRsaPrime1, RsaPrime1, fiRsaPrime1, u"LabelRsaPrime1", u"RsaPrime1", u"CRT秘密素数1[p](hex)",
         284, 4, 140, 68, &TMainForm::RsaPrime1Change, &TMainForm::RsaPrime1KeyPress},
        {LabelRsaPrime2, RsaPrime2, fiRsaPrime2, u"LabelRsaPrime2", u"RsaPrime2", u"CRT秘密素数2[q](hex)",
         284, 92, 140, 68, &TMainForm::RsaPrime2Change, &TMainForm::RsaPrime2KeyPress},
        {LabelRsaExp1, RsaExp1, fiRsaExp1, u"LabelRsaExp1", u"RsaExp1", u"CRT秘密指数1[dP](hex)",
         284, 180, 140, 68, &TMainForm::RsaExp1Change, &TMainForm::RsaExp1KeyPress},
        {LabelRsaExp2, RsaExp2, fiRsaExp2, u"LabelRsaExp2", u"RsaExp2", u"CRT秘密指数2[dQ](hex)",
         284, 268, 140, 68, &TMainForm::RsaExp2Change, &TMainForm::RsaExp2KeyPress},
        {LabelRsaCoeff, RsaCoeff, fiRsaCoeff, u"LabelRsaCoeff", u"RsaCoeff", u"CRT秘密因子[qInv](hex)",
         284, 356, 140, 68, &TMainForm::RsaCoeffChange, &TMainForm::RsaCoeffKeyPress},
        {LabelRsaLabel, RsaLabel, fiRsaLabel, u"LabelRsaLabel", u"RsaLabel", u"暗号-ラベル(hex)",
         136, 356, 140, 68, &TMainForm::RsaLabelChange, &TMainForm::RsaLabelKeyPress},
        {LabelRsaPlain, RsaPlain, fiRsaPlain, u"LabelRsaPlain", u"RsaPlain", u"平文／テキスト(hex)",
         432, 4, 100, 388, &TMainForm::RsaPlainChange, &TMainForm::RsaPlainKeyPress},
        {LabelRsaCipher, RsaCipher, fiRsaCipher, u"LabelRsaCipher", u"RsaCipher", u"暗号文／署名(hex)",
         615, 4, 100, 388, &TMainForm::RsaCipherChange, &TMainForm::RsaCipherKeyPress},
    };
    for (const Field& f : fields) {
        f.label = CreateLabel(sheet, QString::fromUtf16(f.labelName), QString::fromUtf16(f.caption), f.left, f.top);
        // Each field sits 16 pixels under its label, as the scheme lists do.
        f.field = CreateDataField(sheet, f.index, QString::fromUtf16(f.name), f.left, f.top + 16, f.width, f.height);
        f.field->OnChange = kit::Bind(this, f.change);
        f.field->OnKeyPress = kit::Bind(this, f.keyPress);
    }

    // The four operation buttons share the column at 536 and differ only in their top positions.
    CreateOperationButtons(sheet, 536,
                           {{ButtonRsaEncrypt, u"ButtonRsaEncrypt", u"＞暗号化＞", u"RSA暗号化 公開鍵を使用", 140,
                             &TMainForm::ButtonRsaEncryptClick},
                            {ButtonRsaDecrypt, u"ButtonRsaDecrypt", u"＜ 復号 ＜", u"RSA復号 秘密鍵を使用", 175,
                             &TMainForm::ButtonRsaDecryptClick},
                            {ButtonRsaSign, u"ButtonRsaSign", u"＞ 署名 ＞", u"デジタル署名生成 秘密鍵を使用", 240,
                             &TMainForm::ButtonRsaSignClick},
                            {ButtonRsaVerify, u"ButtonRsaVerify", u"＞ 検証 ＜", u"デジタル署名検証 公開鍵を使用", 275,
                             &TMainForm::ButtonRsaVerifyClick}});

    ButtonRsaErasePlain = CreateEraseButton(sheet, QStringLiteral("ButtonRsaErasePlain"), 444, 414, &TMainForm::ButtonRsaErasePlainClick);
    ButtonRsaEraseCipher = CreateEraseButton(sheet, QStringLiteral("ButtonRsaEraseCipher"), 627, 414, &TMainForm::ButtonRsaEraseCipherClick);
}

// ---- Refresh ----

void TMainForm::UpdateRsaPage(const ChangedFieldList& list) {
    // Updating stays held for the whole refresh.
    FlagScope updating(Updating);
    const kit::TColor required = RequiredTint();

    // Validation of the listed fields: key parts 1 to 4096 digits (16384 bits); message, result
    // and label any length, empty included.
    static constexpr FieldIndex keyParts[] = {fiRsaModulus, fiRsaPubExp, fiRsaPrivExp, fiRsaPrime1,
                                              fiRsaPrime2,  fiRsaExp1,   fiRsaExp2,    fiRsaCoeff};
    // Set when any key part was listed, and only then are the modulus and key length recomputed. A
    // change of scheme or message reuses the stored RsaModulusValue.
    bool keyListed = false;
    for (FieldIndex index : keyParts) {
        if (!list.Contains(DataField(index))) continue;
        // One to RsaKeyBitsLimit / 4 hexadecimal digits, at four bits each, so a key part is never
        // valid when empty.
        NormalizeField(index, 1, RsaKeyBitsLimit / 4);
        keyListed = true;
    }
    for (FieldIndex index : {fiRsaPlain, fiRsaCipher, fiRsaLabel}) {
        if (list.Contains(DataField(index))) NormalizeField(index, 0, -1);
    }

    // The modulus: n when given, else p * q, else 0; only when a key part changed.
    const auto given = [this](FieldIndex index) { return DataField(index)->TextLength() > 0 && FieldValid[index]; };
    // The result of GetKeyPartBytes is not checked here, because callers first use given() to know
    // the field is non-empty and valid.
    const auto valueOf = [this](kit::RichEdit* field) {
        quorvel::NOctetString octets;
        GetKeyPartBytes(field, octets);
        return Number(octets, true);
    };
    if (keyListed) {
        if (given(fiRsaModulus)) {
            RsaModulusValue = valueOf(RsaModulus);
        } else if (given(fiRsaPrime1) && given(fiRsaPrime2)) {
            // Without n, the modulus is p times q, e.g. p = 0B and q = 0D give 8F (143), which is
            // 8 bits.
            RsaModulusValue = valueOf(RsaPrime1);
            RsaModulusValue *= valueOf(RsaPrime2);
        } else {
            RsaModulusValue.setZero();
        }
        // RsaKeyBits and the caption persist between refreshes, and GenerateRsaKey reads the
        // caption. A zero modulus gives 0 bits, which keyUsable later rejects.
        RsaKeyBits = RsaModulusValue.bitLength();
        RsaKeyLength->SetCaption(QString::number(RsaKeyBits));
    }

    // Key fields by key type.
    const int keyType = RsaKeyTypes->ItemIndex();
    // No item selected (-1) takes every key field out of use and blocks every operation through
    // keyUsable.
    const bool typeChosen = keyType == keyPlain || keyType == keyCrt;
    for (kit::RichEdit* field : {RsaModulus, RsaPubExp}) SetInUse(field, typeChosen, required);
    // d is in use only for the plain key type, and the five CRT parts only for the CRT type.
    SetInUse(RsaPrivExp, keyType == keyPlain, required);
    for (kit::RichEdit* field : {RsaPrime1, RsaPrime2, RsaExp1, RsaExp2, RsaCoeff}) {
        SetInUse(field, keyType == keyCrt, required);
    }

    // Scheme choices.
    const int cipherFormat = RsaCipherFormats->ItemIndex();
    const int signFormat = RsaSignFormats->ItemIndex();
    const int cipherHash = RsaCipherHashAlgs->ItemIndex();
    const int signHash = RsaSignHashAlgs->ItemIndex();
    RsaCipherFormats->SetColor(required);
    const bool oaep = cipherFormat == formatPkcs1V21;
    SetInUse(RsaCipherHashAlgs, oaep, required);
    SetInUse(RsaCipherMgfHashAlgs, oaep, required);
    // The label is optional: when in use it gets the plain window colour instead of the required
    // tint.
    SetInUse(RsaLabel, oaep, kit::clWindow);

    const std::uint32_t bits = RsaKeyBits;
    // The octets of bits - 1, the length the encoding rules use: 1024 bits give 1030 / 8 = 128,
    // and so do 1025 bits.
    const std::uint64_t kEncoded = (static_cast<std::uint64_t>(bits) + 6) / 8;  // k'
    // The octets of the full modulus: 1024 bits give 128, and 1025 bits give 129.
    const std::int32_t k = static_cast<std::int32_t>((static_cast<std::uint64_t>(bits) + 7) / 8);
    RsaSignFormats->SetColor(required);
    const bool pss = signFormat == formatPkcs1V21;
    // Every signature format takes a hash, so this list is always in use.
    SetInUse(RsaSignHashAlgs, true, required);
    SetInUse(RsaSignMgfHashAlgs, pss, required);
    SetInUse(RsaSignSaltLen, pss, required);
    if (pss && signHash >= 0) {
        // The largest salt the up-down offers is k minus the digest and 2, e.g. 1024 bits with
        // SHA-1 give 128 - 20 - 2 = 106. positiveDifference keeps it at 0 for keys that are too
        // small.
        RsaSignSaltLenUpDown->SetMax(positiveDifference(k, static_cast<std::int32_t>(HashOctets(signHash)) + 2));
    }

    // The salt length: a non-negative decimal number; a text that is none (a minus sign or
    // letters pasted, a number past 32 bits) lets no signature operation start.
    std::optional<std::uint64_t> salt;
    // An empty salt field leaves salt unset, which blocks PSS signing and verification through
    // signatureFits.
    if (pss && !RsaSignSaltLen->Text().isEmpty()) {
        try {
            // StrToInt throws ConvertError for text that is not a number. The catch below then
            // leaves salt unset, as a negative value does.
            const int value = kit::StrToInt(RsaSignSaltLen->Text());
            if (value >= 0) salt = static_cast<std::uint64_t>(value);
        } catch (const kit::ConvertError&) {
        }
    }

    // The numbers the rules measure.
    quorvel::NOctetString octets;
    // A field that does not read as hexadecimal is measured as empty, giving zero significant
    // octets. The same buffer is reused for the cipher text.
    const MeasuredNumber m = Measure(GetKeyPartBytes(RsaPlain, octets) ? octets : quorvel::NOctetString{});
    const MeasuredNumber c = Measure(GetKeyPartBytes(RsaCipher, octets) ? octets : quorvel::NOctetString{});
    const Number& n = RsaModulusValue;

    const bool keyUsable = typeChosen && bits >= minimumKeyBits;
    // Validity alone suffices, because a valid key part has at least one digit.
    const bool publicKey = FieldValid[fiRsaModulus] && FieldValid[fiRsaPubExp];
    const bool privateKey = keyType == keyPlain ? FieldValid[fiRsaModulus] && FieldValid[fiRsaPrivExp]
                                                : FieldValid[fiRsaPrime1] && FieldValid[fiRsaPrime2] &&
                                                      FieldValid[fiRsaExp1] && FieldValid[fiRsaExp2] &&
                                                      FieldValid[fiRsaCoeff];
    const bool plainEmpty = RsaPlain->TextLength() == 0;
    const bool cipherEmpty = RsaCipher->TextLength() == 0;
    const bool plainGiven = !plainEmpty && FieldValid[fiRsaPlain];
    // An empty message counts as usable for signing and verifying; encryption needs plainGiven, a
    // non-empty valid message.
    const bool plainUsable = plainEmpty || FieldValid[fiRsaPlain];
    const bool cipherGiven = !cipherEmpty && FieldValid[fiRsaCipher];
    const bool labelValid = FieldValid[fiRsaLabel];

    // Encryption: the message's significant octets within the encoded message.
    bool encrypt = false;
    // Encryption needs a usable key, a valid n and e, and a non-empty message; the format decides
    // the size rule.
    if (keyUsable && publicKey && plainGiven) {
        switch (cipherFormat) {
            // Raw RSA: the message, read as a number, must be below n.
            case formatNone: encrypt = Below(m, n); break;
            // PKCS#1 v1.5 padding needs 11 octets, so 1024 bits (k' = 128) allow messages of up to
            // 117 significant octets.
            case formatPkcs1V15: encrypt = m.significantOctets + 11 <= kEncoded; break;
            case formatPkcs1V21:
                // OAEP needs two digests and 2 octets, so 1024 bits with SHA-1 allow 128 - 40 - 2
                // = 86 octets. The label must also be valid.
                encrypt = cipherHash >= 0 && labelValid &&
                          2 * std::uint64_t{HashOctets(cipherHash)} + m.significantOctets + 2 <= kEncoded;
                break;
            default: break;
        }
    }
    // Decryption: a cipher text below the modulus.
    bool decrypt = false;
    // Decryption needs the private parts of the selected key type and a non-empty, valid cipher
    // text.
    if (keyUsable && privateKey && cipherGiven) {
        switch (cipherFormat) {
            // Decryption checks only that the cipher text is below n; RsaDecrypt reports a cipher
            // text the key refuses.
            case formatNone: case formatPkcs1V15: decrypt = Below(c, n); break;
            case formatPkcs1V21: decrypt = Below(c, n) && labelValid; break;
            default: break;
        }
    }
    // Signing: the encoded digest fits the key.
    const auto signatureFits = [&]() {
        if (signHash < 0) return false;
        switch (signFormat) {
            // Raw signature: the digest must have fewer bits than the modulus, e.g. SHA-512 needs
            // a modulus of at least 513 bits.
            case formatNone: return quorvel::digestBitsOf(signHash) < bits;
            case formatPkcs1V15:
                // RIPEMD-320 is refused; otherwise the DigestInfo plus 11 octets of padding must
                // stay below k'.
                return signHash != hashRipemd320 && quorvel::digestInfoLength(signHash) + std::uint64_t{11} < kEncoded;
            // PSS fits the salt, the digest and 2 octets within k', e.g. 1024 bits with SHA-1
            // allow salts up to 106 octets. An unset salt fails.
            case formatPkcs1V21: return salt.has_value() && *salt + HashOctets(signHash) + 2 <= kEncoded;
            default: return false;
        }
    };
    // Signing accepts an empty message; only the key and the chosen scheme limit it.
    const bool sign = keyUsable && privateKey && plainUsable && signatureFits();
    // Verification: a signature below the modulus; PKCS#1 encodings that fit the key.
    const bool verify = keyUsable && publicKey && plainUsable && cipherGiven && signHash >= 0 && Below(c, n) &&
                        (signFormat == formatNone || (signFormat > formatNone && signatureFits()));

    ButtonRsaEncrypt->SetEnabled(encrypt);
    ButtonRsaDecrypt->SetEnabled(decrypt);
    ButtonRsaSign->SetEnabled(sign);
    ButtonRsaVerify->SetEnabled(verify);
    ButtonRsaErasePlain->SetEnabled(!plainEmpty);
    ButtonRsaEraseCipher->SetEnabled(!cipherEmpty);
}

// ---- Keys ----

bool TMainForm::GetKeyPartBytes(kit::RichEdit* field, quorvel::NOctetString& out) const {
    quorvel::NOctetString octets;
    // Read with left padding (third argument true), unlike the message fields, which pass false.
    if (!GetFieldBytes(field, octets, true)) return false;
    // A first octet of 80 or above gets a zero octet in front, e.g. 80 01 becomes 00 80 01; out is
    // written only on success.
    if (!octets.empty() && octets.front() >= 0x80) octets.insert(octets.begin(), 0);
    out = std::move(octets);
    return true;
}

// Holds whichever key a builder made; the unique_ptr members free it when the operation's RsaKeys
// goes out of scope.
struct TMainForm::RsaKeys {
    std::unique_ptr<PublicKey> publicKey;
    std::unique_ptr<PrivateKey> privateKey;
};

// The key is built fresh for each operation from the n and e fields.
bool TMainForm::BuildRsaPublicKey(RsaKeys& keys) const {
    quorvel::NOctetString n;
    quorvel::NOctetString e;
    // Both n and e must read; otherwise no key object is created.
    if (!GetKeyPartBytes(RsaModulus, n) || !GetKeyPartBytes(RsaPubExp, e)) return false;
    keys.publicKey = std::make_unique<PublicKey>();
    // The key's own status decides, since setKey can still refuse the pair.
    return keys.publicKey->setKey(Number(n, true), Number(e, true)) == quorvel::NCipherDef::statusOk;
}

bool TMainForm::BuildRsaPrivateKey(RsaKeys& keys, bool withPublicExponent) const {
    // Decryption and signing pass a zero public exponent to a plain key; a CRT key gets the
    // exponent field's value, if any, for the check of its results. An export carries the
    // field's exponent (an empty field gives zero).
    quorvel::NOctetString e;
    // With the exponent requested, an unreadable e field ends the build.
    if (withPublicExponent && !GetKeyPartBytes(RsaPubExp, e)) return false;
    // A default Number serves as the zero exponent.
    const Number exponent = withPublicExponent ? Number(e, true) : Number();
    if (RsaKeyTypes->ItemIndex() == keyPlain) {
        quorvel::NOctetString n;
        quorvel::NOctetString d;
        if (!GetKeyPartBytes(RsaModulus, n) || !GetKeyPartBytes(RsaPrivExp, d)) return false;
        keys.privateKey = std::make_unique<PrivateKey>();
        return keys.privateKey->setKey(Number(n, true), Number(d, true), exponent) == quorvel::NCipherDef::statusOk;
    }
    quorvel::NOctetString p, q, dP, dQ, qInv;
    // The loop stops at the first CRT field that does not read.
    for (auto [field, part] : {std::pair{RsaPrime1, &p}, {RsaPrime2, &q}, {RsaExp1, &dP}, {RsaExp2, &dQ},
                               {RsaCoeff, &qInv}}) {
        if (!GetKeyPartBytes(field, *part)) return false;
    }
    // Stored order: (q, dQ, a coefficient nothing reads), then (p, dP, qInv).
    std::vector<PrivateKey::prime_triplet_type> triplets(2);
    triplets[0].prime = Number(q, true);
    triplets[0].exponent = Number(dQ, true);
    triplets[1].prime = Number(p, true);
    triplets[1].exponent = Number(dP, true);
    triplets[1].coefficient = Number(qInv, true);
    // The modulus and exponent fields, where they hold values (an empty or unreadable field
    // counts as none): primes that cannot give right results, or whose product is not the
    // modulus, make no key; with the exponent the key checks every result with the public
    // operation and refuses a wrong one.
    Number modulus;
    Number checkExponent = exponent;
    quorvel::NOctetString octets;
    if (GetKeyPartBytes(RsaModulus, octets)) modulus = Number(octets, true);
    if (!withPublicExponent && GetKeyPartBytes(RsaPubExp, octets)) checkExponent = Number(octets, true);
    // Checked before the key object is created, so inconsistent primes leave keys.privateKey
    // empty.
    if (!PrivateKey::consistentPrimes(triplets, modulus)) return false;
    keys.privateKey = std::make_unique<PrivateKey>();
    return keys.privateKey->setCrtKey(triplets, checkExponent) == quorvel::NCipherDef::statusOk;
}

bool TMainForm::ExportRsaKey(quorvel::NOctetString& exported) const {
    const int keyType = RsaKeyTypes->ItemIndex();
    // The private key is exported when its first private part has text: d for a plain key, or p
    // for a CRT key. For example, a CRT key with p empty exports the public key from n and e.
    const bool privateKey = (keyType == keyPlain && RsaPrivExp->TextLength() > 0) ||
                            (keyType == keyCrt && RsaPrime1->TextLength() > 0);
    RsaKeys keys;
    if (privateKey) {
        if (!BuildRsaPrivateKey(keys, true)) return false;
        exported = keys.privateKey->exportKey();
    } else {
        if (!BuildRsaPublicKey(keys)) return false;
        exported = keys.publicKey->exportKey();
    }
    // An empty export counts as a failure.
    return !exported.empty();
}

// ---- Operations ----

namespace {

// The encryption parameters: OAEP's hashes and label for format 2, else the default record.
bool CipherParameters(TMainForm& form, std::uint32_t& format, quorvel::NRsaDef::rsa_param_type& param) {
    format = static_cast<std::uint32_t>(form.RsaCipherFormats->ItemIndex());
    // Reset first, so every format except OAEP passes the default record.
    param = {};
    if (format != formatPkcs1V21) return true;
    quorvel::NOctetString label;
    // The label is read without left padding; an unreadable label ends the operation.
    if (!form.GetFieldBytes(form.RsaLabel, label, false)) return false;
    param = {form.RsaCipherHashAlgs->ItemIndex(), form.RsaCipherMgfHashAlgs->ItemIndex(), label};
    return true;
}

}  // namespace

bool TMainForm::RsaSignParameters(std::uint32_t& format, quorvel::NRsaDef::rsa_param_type& param) const {
    format = static_cast<std::uint32_t>(RsaSignFormats->ItemIndex());
    switch (format) {
        case formatNone:
        // Raw and PKCS#1 v1.5 signatures take only the hash item.
        case formatPkcs1V15: param = quorvel::NRsaDef::rsa_param_type(RsaSignHashAlgs->ItemIndex()); break;
        case formatPkcs1V21: {
            // The refresh lets no signature operation start without a non-negative salt length.
            const int salt = kit::StrToInt(RsaSignSaltLen->Text());
            // A negative salt ends the operation before any key call.
            if (salt < 0) return false;
            param = {RsaSignHashAlgs->ItemIndex(), RsaSignMgfHashAlgs->ItemIndex(), static_cast<std::uint32_t>(salt)};
            break;
        }
        default: param = {}; break;
    }
    return true;
}

bool TMainForm::RsaEncrypt() {
    quorvel::NOctetString message;
    RsaKeys keys;
    // The key is built before the message is read; either failure leaves RsaCipher unchanged.
    if (!BuildRsaPublicKey(keys) || !GetFieldBytes(RsaPlain, message, false)) return false;
    std::uint32_t format = 0;
    quorvel::NRsaDef::rsa_param_type param;
    if (!CipherParameters(*this, format, param)) return false;
    PublicKey& key = *keys.publicKey;
    quorvel::NOctetString cipherText;
    // A refusal by beginEncrypt or encrypt ends the operation without a message box, unlike a
    // refused decryption.
    if (key.beginEncrypt(0, format, param, {}) != quorvel::NCipherDef::statusOk) return false;
    if (key.encrypt(message, cipherText) != quorvel::NCipherDef::statusOk) return false;
    // The cipher text replaces the cipher field only after encryption succeeded.
    return SetFieldBytes(cipherText, RsaCipher, true);
}

bool TMainForm::RsaDecrypt() {
    quorvel::NOctetString cipherText;
    RsaKeys keys;
    if (!BuildRsaPrivateKey(keys) || !GetFieldBytes(RsaCipher, cipherText, false)) return false;
    std::uint32_t format = 0;
    quorvel::NRsaDef::rsa_param_type param;
    if (!CipherParameters(*this, format, param)) return false;
    PrivateKey& key = *keys.privateKey;
    if (key.beginDecrypt(0, format, param, {}) != quorvel::NCipherDef::statusOk) return false;
    quorvel::NOctetString plainText;
    // A refused cipher text is reported in a box and returns false, leaving RsaPlain unchanged.
    if (key.decrypt(cipherText, plainText) != quorvel::NCipherDef::statusOk) {
        kit::ShowMessage(QStringLiteral("× 不正な暗号文です"), QStringLiteral("復号結果"));
        return false;
    }
    return SetFieldBytes(plainText, RsaPlain, true);
}

bool TMainForm::RsaSign() {
    quorvel::NOctetString message;
    RsaKeys keys;
    if (!BuildRsaPrivateKey(keys) || !GetFieldBytes(RsaPlain, message, false)) return false;
    std::uint32_t format = 0;
    quorvel::NRsaDef::rsa_param_type param;
    if (!RsaSignParameters(format, param)) return false;
    PrivateKey& key = *keys.privateKey;
    quorvel::NOctetString signature;
    if (key.beginSign(0, format, param, {}) != quorvel::NCipherDef::statusOk) return false;
    if (key.sign(message, signature) != quorvel::NCipherDef::statusOk) return false;
    // The signature goes to RsaCipher, the same field verification reads.
    return SetFieldBytes(signature, RsaCipher, true);
}

bool TMainForm::RsaVerify() {
    quorvel::NOctetString message;
    quorvel::NOctetString signature;
    RsaKeys keys;
    if (!BuildRsaPublicKey(keys) || !GetFieldBytes(RsaPlain, message, false) ||
        !GetFieldBytes(RsaCipher, signature, false))
        return false;
    std::uint32_t format = 0;
    quorvel::NRsaDef::rsa_param_type param;
    // Verification reads the same scheme list, hashes and salt as signing.
    if (!RsaSignParameters(format, param)) return false;
    PublicKey& key = *keys.publicKey;
    if (key.beginVerify(0, format, param, {}) != quorvel::NCipherDef::statusOk) return false;
    // verify takes the signature first. Both outcomes show a box and return true because the check
    // ran; false means it could not run.
    switch (key.verify(signature, message)) {
        case quorvel::NCipherDef::statusOk:
            kit::ShowMessage(QStringLiteral("○ 正常な署名です"), QStringLiteral("署名検証結果"));
            return true;
        case quorvel::NCipherDef::statusMismatch:
            kit::ShowMessage(QStringLiteral("× 異常な署名です"), QStringLiteral("署名検証結果"));
            return true;
        default:
            return false;
    }
}

// ---- Key generation ----

bool TMainForm::GenerateRsaKey() {
    // Without the dialog there is nothing to generate.
    if (RsaKeyGenForm == nullptr) return false;
    TRsaKeyGenForm& dialog = *RsaKeyGenForm;
    dialog.SetLowerCase(HexAlpha->ItemIndex() == 0);
    dialog.RsaKeyGenKeyTypes->SetItemIndex(RsaKeyTypes->ItemIndex());
    // The dialog opens at the page's key length, or at the smallest when there is no key.
    kit::UpDown* length = dialog.RsaKeyGenKeyLengthUpDown;
    // The maximum and minimum are set before the position so that the position falls in range; a
    // page length of 0 (no key) leaves it at 128.
    length->SetMax(RsaKeyBitsLimit);
    length->SetMin(static_cast<int>(minimumKeyBits));
    length->SetPosition(static_cast<int>(minimumKeyBits));
    const int current = kit::StrToInt(RsaKeyLength->Caption());
    if (current >= static_cast<int>(minimumKeyBits)) length->SetPosition(current);
    dialog.RsaKeyGenTime->SetCaption(QStringLiteral("00:00:00"));
    dialog.RsaKeyGenTries->SetCaption(QStringLiteral("0"));
    dialog.ProgressBarRsaKeyGen->SetPosition(0);
    const std::pair<kit::RichEdit*, kit::RichEdit*> copies[] = {
        {dialog.RsaKeyGenModulus, RsaModulus}, {dialog.RsaKeyGenPubExp, RsaPubExp},
        {dialog.RsaKeyGenPrivExp, RsaPrivExp}, {dialog.RsaKeyGenPrime1, RsaPrime1},
        {dialog.RsaKeyGenPrime2, RsaPrime2},   {dialog.RsaKeyGenExp1, RsaExp1},
        {dialog.RsaKeyGenExp2, RsaExp2},       {dialog.RsaKeyGenCoeff, RsaCoeff}};
    // The dialog's fields are emptied so that a key from an earlier run is not handed over again.
    for (const auto& [from, to] : copies) from->Clear();
    dialog.UpdateControls();
    // Any result but OK hands nothing over and leaves the page's fields unchanged.
    if (dialog.ShowModal() != kit::mrOk) return false;
    // A dialog closed with OK but without a key (no modulus or exponent) hands over nothing.
    if (dialog.RsaKeyGenModulus->TextLength() == 0 || dialog.RsaKeyGenPubExp->TextLength() == 0) return false;
    // The page takes the dialog's key type, which may differ from the one the dialog opened with.
    RsaKeyTypes->SetItemIndex(dialog.RsaKeyGenKeyTypes->ItemIndex());
    // All eight, whatever the key type: the values the key does not have arrive empty.
    for (const auto& [from, to] : copies) to->SetText(from->Text());
    return true;
}

// The lock and Updating are held from before GenerateRsaKey writes the first field until the
// refresh has run.
void TMainForm::ButtonRsaGenClick(kit::Component*) {
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    if (!GenerateRsaKey()) return;
    // Every key field was rewritten, the emptied ones included: all eight are validated again,
    // so that no field keeps the flag of the text it had before.
    UpdateRsaPage({RsaModulus, RsaPubExp, RsaPrivExp, RsaPrime1, RsaPrime2, RsaExp1, RsaExp2, RsaCoeff});
}

bool TMainForm::GenerateSharedKey() {
    if (SharedKeyGenForm == nullptr) return false;
    TSharedKeyGenForm& dialog = *SharedKeyGenForm;
    dialog.SetLowerCase(HexAlpha->ItemIndex() == 0);
    dialog.SharedKeyGenAlgs->SetItemIndex(SharedAlgs->ItemIndex());
    dialog.SharedKeyGenCascades->SetItemIndex(SharedCascades->ItemIndex());
    dialog.SharedKeyGenKeyLength->SetCaption(SharedKeyLength->Caption());
    dialog.SharedKeyGenTries->SetCaption(QStringLiteral("0"));
    dialog.ProgressBarSharedKeyGen->SetPosition(0);
    dialog.SharedKeyGenKey->Clear();
    dialog.UpdateControls();
    if (dialog.ShowModal() != kit::mrOk) return false;
    // OK without a key hands over nothing.
    if (dialog.SharedKeyGenKey->TextLength() == 0) return false;
    SharedAlgs->SetItemIndex(dialog.SharedKeyGenAlgs->ItemIndex());
    SharedCascades->SetItemIndex(dialog.SharedKeyGenCascades->ItemIndex());
    // Writing the key text is the only field change; the caller refreshes the page with SharedKey
    // listed.
    SharedKey->SetText(dialog.SharedKeyGenKey->Text());
    return true;
}

// Updating is set before the dialog opens, but the lock is taken only once a key has come back; a
// cancelled dialog returns without taking it.
void TMainForm::ButtonSharedGenClick(kit::Component*) {
    FlagScope updating(Updating);
    if (!GenerateSharedKey()) return;
    LockGuard lock(UpdateLock);
    UpdateSharedPage({SharedKey});
}

// ---- Handlers ----

void TMainForm::RsaKeyTypesClick(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
// Each key field lists only itself, so only that field is normalized, while the modulus and length
// are recomputed from all the fields.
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
// The label's validity depends on the format: it is validated again with every change.
void TMainForm::RsaCipherFormatsChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {RsaLabel}); }
// Scheme changes list no field: the stored modulus is reused and only the enabling rules run
// again.
void TMainForm::RsaCipherHashAlgsChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
void TMainForm::RsaCipherMgfHashAlgsChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
void TMainForm::RsaSignFormatsChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
void TMainForm::RsaSignHashAlgsChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
void TMainForm::RsaSignMgfHashAlgsChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
// Salt edits also list nothing; the refresh re-reads the salt text each time.
void TMainForm::RsaSignSaltLenChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateRsaPage, {}); }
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
// The salt field has its own key filter rather than DataFieldKeyPress.
void TMainForm::RsaSignSaltLenKeyPress(kit::Component*, char16_t& key) { vantaro::hexfield::RsaSignSaltLenKeyPress(key); }
void TMainForm::ButtonRsaErasePlainClick(kit::Component*) { EraseField(RsaPlain); }
void TMainForm::ButtonRsaEraseCipherClick(kit::Component*) { EraseField(RsaCipher); }

// Encryption and signing both write to RsaCipher, while decryption writes RsaPlain.
void TMainForm::ButtonRsaEncryptClick(kit::Component*) {
    RunOperation(RsaCipher, &TMainForm::RsaEncrypt, &TMainForm::UpdateRsaPage, RsaCipher, ButtonRsaEncrypt);
}
void TMainForm::ButtonRsaDecryptClick(kit::Component*) {
    RunOperation(RsaPlain, &TMainForm::RsaDecrypt, &TMainForm::UpdateRsaPage, RsaPlain, ButtonRsaDecrypt);
}
void TMainForm::ButtonRsaSignClick(kit::Component*) {
    RunOperation(RsaCipher, &TMainForm::RsaSign, &TMainForm::UpdateRsaPage, RsaCipher, ButtonRsaSign);
}
void TMainForm::ButtonRsaVerifyClick(kit::Component*) {
    // Verification writes no field, so it goes through RunVerification rather than RunOperation.
    RunVerification(RsaPlain, RsaCipher, ButtonRsaVerify, &TMainForm::RsaVerify);
}
