// The DES / AES page: the choices of algorithm, key cascade and chaining mode, the refresh
// that follows them, and encryption, decryption, CMAC generation and verification.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "cipher/block_ciphers.h"

#include <memory>
#include <optional>

using namespace mainunit;

namespace {

// By SharedAlgs item: octets of one key, block length in bits, effective bits of one key.
struct AlgorithmParameters {
    int keyOctets;
    int blockBits;
    int keyBits;
};
// DES uses 8 key octets, a 64-bit block and 56 effective key bits; the AES items use 16, 24 or 32
// octets with a 128-bit block. The refresh multiplies octets and bits by the cascade's key count:
// 3-key DES gives 24 octets, shown as 168 bits.
constexpr AlgorithmParameters algorithmParameters[] = {{8, 64, 56}, {16, 128, 128}, {24, 128, 192}, {32, 128, 256}};
// Returned for an algorithm item outside 0 to 3, such as -1 when nothing is selected. The key
// length then becomes 0 and the block length 0, which the refresh guards against before dividing
// by the block length.
constexpr AlgorithmParameters noAlgorithm = {0, 0, 0};

// By SharedCascades item: the number of keys and the cascade of the cipher mode.
constexpr int keysOfCascade[] = {1, 2, 2, 3, 3};
// Items 1 and 3 map to the same E-D-E constant, and items 2 and 4 to the same E-E-E constant. A
// pair differs only in keysOfCascade, that is, in the key length the refresh demands from the key
// field.
constexpr std::int32_t cascadeOfItem[] = {quorvel::NBlockCipherDef::cascadeSingle, quorvel::NBlockCipherDef::cascadeEde,
                                          quorvel::NBlockCipherDef::cascadeEee, quorvel::NBlockCipherDef::cascadeEde,
                                          quorvel::NBlockCipherDef::cascadeEee};

// By SharedCommonAlgs item 1 to 3: the SharedAlgs, SharedCascades and SharedChains items.
struct Preset {
    int algorithm;
    int cascade;
    int chaining;
};
// Indexed by selector item minus one, since item 0 (individual setting) has no preset. Item 1 is
// DES, 2 keys E-D-E, CBC; item 2 is AES 128, 1 key, CBC; item 3 is AES 128, 1 key, CMAC. No two
// entries are equal, so at most one can match the current choices.
constexpr Preset presets[] = {{0, 1, 1}, {1, 0, 1}, {1, 0, 5}};

// The values equal the SharedChains item order and are compared directly with setup.mode.chaining,
// which PrepareSharedCipher fills from that item index. Reordering the radio items would break
// both the refresh and the operations.
enum Chaining { chainEcb = 0, chainCbc = 1, chainCfb = 2, chainOfb = 3, chainCtr = 4, chainCmac = 5 };

// Returns a reference to one of the static constants, so callers may hold it for the whole
// refresh.
const AlgorithmParameters& ParametersOf(int algorithmItem) {
    return algorithmItem >= 0 && algorithmItem < 4 ? algorithmParameters[algorithmItem] : noAlgorithm;
}

// A missing cascade choice yields 0 keys, so the required key length becomes 0 digits.
int KeysOf(int cascadeItem) { return cascadeItem >= 0 && cascadeItem < 5 ? keysOfCascade[cascadeItem] : 0; }

// The MAC width typed into its field, or none for an empty field or a text that is not a
// number (letters pasted, a number past 32 bits): such a width counts as missing, as the RSA
// salt length does, so that the refresh runs to its end instead of raising the conversion
// error on every change of the page.
std::optional<int> MacWidthValue(const QString& text) {
    // An empty field returns before conversion, so only a non-empty, non-numeric text reaches the
    // catch.
    if (text.isEmpty()) return std::nullopt;
    try {
        return kit::StrToInt(text);
    } catch (const kit::ConvertError&) {
        return std::nullopt;
    }
}

}  // namespace

// The initial selections agree with each other: AES 128, 1 key and CBC are exactly preset item 2,
// which the selector starts on.
void TMainForm::CreateSharedPage() {
    QWidget* sheet = SharedCrypto;
    LabelSharedCommonAlgs =
        CreateLabel(sheet, QStringLiteral("LabelSharedCommonAlgs"), QStringLiteral("定番アルゴリズム"), 16, 10);
    SharedCommonAlgs = new kit::ComboList(sheet, QStringLiteral("SharedCommonAlgs"),
                                          {QStringLiteral("（個別設定）"), QStringLiteral("2-key Triple DES, CBC"),
                                           QStringLiteral("AES128, CBC"), QStringLiteral("AES128, CMAC")});
    SharedCommonAlgs->SetBounds(16, 26, 153, 22);
    // Item 2 matches the radio groups' initial items set below, so the first refresh's preset
    // search shows this same item.
    SharedCommonAlgs->SetItemIndex(2);
    SharedCommonAlgs->OnChange = kit::Bind(this, &TMainForm::SharedCommonAlgsChange);

    SharedAlgs = new kit::RadioGroup(sheet, QStringLiteral("SharedAlgs"), QStringLiteral("アルゴリズム"),
                                     {QStringLiteral("DES"), QStringLiteral("AES 128"), QStringLiteral("AES 192"),
                                      QStringLiteral("AES 256")});
    SharedAlgs->SetBounds(16, 56, 153, 93);
    SharedAlgs->SetItemIndex(1);
    SharedAlgs->OnClick = kit::Bind(this, &TMainForm::SharedAlgsClick);

    SharedCascades = new kit::RadioGroup(sheet, QStringLiteral("SharedCascades"), QStringLiteral("鍵とカスケード"),
                                         {QStringLiteral("1 key  (E)"), QStringLiteral("2 keys (E-D-E)"),
                                          QStringLiteral("2 keys (E-E-E)"), QStringLiteral("3 keys (E-D-E)"),
                                          QStringLiteral("3 keys (E-E-E)")});
    SharedCascades->SetBounds(16, 154, 153, 111);
    SharedCascades->SetItemIndex(0);
    SharedCascades->OnClick = kit::Bind(this, &TMainForm::SharedCascadesClick);

    SharedChains = new kit::RadioGroup(sheet, QStringLiteral("SharedChains"), QStringLiteral("連鎖モード"),
                                       {QStringLiteral("ECB"), QStringLiteral("CBC"), QStringLiteral("CFB"),
                                        QStringLiteral("OFB"), QStringLiteral("CTR"), QStringLiteral("CMAC")});
    SharedChains->SetBounds(16, 270, 153, 129);
    SharedChains->SetItemIndex(1);
    SharedChains->OnClick = kit::Bind(this, &TMainForm::SharedChainsClick);

    LabelSharedKeyLength = CreateLabel(sheet, QStringLiteral("LabelSharedKeyLength"), QStringLiteral("鍵長(bits):"), 16, 408);
    SharedKeyLength = CreateLabel(sheet, QStringLiteral("SharedKeyLength"), QStringLiteral("0"), 120, 408);
    SharedKeyLength->setMinimumWidth(40);
    LabelSharedBlockLength =
        CreateLabel(sheet, QStringLiteral("LabelSharedBlockLength"), QStringLiteral("ブロック長(bits):"), 16, 426);
    SharedBlockLength = CreateLabel(sheet, QStringLiteral("SharedBlockLength"), QStringLiteral("0"), 120, 426);
    SharedBlockLength->setMinimumWidth(40);

    LabelSharedKey = CreateLabel(sheet, QStringLiteral("LabelSharedKey"), QStringLiteral("鍵(hex)"), 184, 10);
    SharedKey = CreateDataField(sheet, fiSharedKey, QStringLiteral("SharedKey"), 184, 26, 161, 97);
    SharedKey->OnChange = kit::Bind(this, &TMainForm::SharedKeyChange);
    SharedKey->OnKeyPress = kit::Bind(this, &TMainForm::SharedKeyKeyPress);

    ButtonSharedGen = new kit::Button(sheet, QStringLiteral("ButtonSharedGen"), QStringLiteral("鍵を生成..."));
    ButtonSharedGen->SetBounds(184, 128, 89, 25);
    ButtonSharedGen->OnClick = kit::Bind(this, &TMainForm::ButtonSharedGenClick);

    LabelSharedIv = CreateLabel(sheet, QStringLiteral("LabelSharedIv"), QStringLiteral("IV／カウンター列(hex)"), 184, 162);
    SharedIv = CreateDataField(sheet, fiSharedIv, QStringLiteral("SharedIv"), 184, 178, 161, 97);
    SharedIv->OnChange = kit::Bind(this, &TMainForm::SharedIvChange);
    SharedIv->OnKeyPress = kit::Bind(this, &TMainForm::SharedIvKeyPress);

    LabelCfbWidth = CreateLabel(sheet, QStringLiteral("LabelCfbWidth"), QStringLiteral("CFBモードのビット幅"), 184, 288);
    // Created with no items; the refresh fills it with the widths for the current block length
    // each time CFB is chosen.
    SharedCfbWidth = new kit::ComboList(sheet, QStringLiteral("SharedCfbWidth"));
    SharedCfbWidth->SetBounds(184, 304, 81, 22);
    SharedCfbWidth->OnChange = kit::Bind(this, &TMainForm::SharedCfbWidthChange);

    LabelSharedSignWidth =
        CreateLabel(sheet, QStringLiteral("LabelSharedSignWidth"), QStringLiteral("MAC-ビット幅"), 184, 338);
    SharedSignWidth = new kit::Edit(sheet, QStringLiteral("SharedSignWidth"));
    SharedSignWidth->SetBounds(184, 354, 57, 22);
    SharedSignWidth->SetNumbersOnly(true);
    SharedSignWidth->SetRightAligned(true);
    SharedSignWidth->OnChange = kit::Bind(this, &TMainForm::SharedSignWidthChange);
    SharedSignWidthUpDown = new kit::UpDown(sheet, QStringLiteral("SharedSignWidthUpDown"));
    SharedSignWidthUpDown->SetBounds(241, 354, 17, 22);
    SharedSignWidthUpDown->SetAssociate(SharedSignWidth);
    SharedSignWidthUpDown->SetThousands(false);
    SharedSignWidthUpDown->SetMin(1);
    // 128 is the largest block length of any algorithm here; in CMAC mode the refresh lowers the
    // maximum to the chosen block length, 64 for DES.
    SharedSignWidthUpDown->SetMax(128);
    SharedSignWidthUpDown->SetPosition(64);

    LabelSharedPlain =
        CreateLabel(sheet, QStringLiteral("LabelSharedPlain"), QStringLiteral("平文／テキスト(hex)"), 360, 10);
    SharedPlain = CreateDataField(sheet, fiSharedPlain, QStringLiteral("SharedPlain"), 360, 26, 129, 377);
    SharedPlain->OnChange = kit::Bind(this, &TMainForm::SharedPlainChange);
    SharedPlain->OnKeyPress = kit::Bind(this, &TMainForm::SharedPlainKeyPress);
    ButtonSharedErasePlain = CreateEraseButton(sheet, QStringLiteral("ButtonSharedErasePlain"), 387, 412, &TMainForm::ButtonSharedErasePlainClick);

    CreateOperationButtons(sheet, 498,
                           {{ButtonSharedEncrypt, u"ButtonSharedEncrypt", u"＞暗号化＞", u"共通鍵による暗号化", 150,
                             &TMainForm::ButtonSharedEncryptClick},
                            {ButtonSharedDecrypt, u"ButtonSharedDecrypt", u"＜ 復号 ＜", u"共通鍵による復号", 185,
                             &TMainForm::ButtonSharedDecryptClick},
                            {ButtonSharedSign, u"ButtonSharedSign", u"＞ MAC ＞", u"共通鍵によるMAC生成", 250,
                             &TMainForm::ButtonSharedSignClick},
                            {ButtonSharedVerify, u"ButtonSharedVerify", u"＞ 検証 ＜", u"共通鍵によるMAC検証", 285,
                             &TMainForm::ButtonSharedVerifyClick}});

    LabelSharedCipher =
        CreateLabel(sheet, QStringLiteral("LabelSharedCipher"), QStringLiteral("暗号文／MAC(hex)"), 582, 10);
    SharedCipher = CreateDataField(sheet, fiSharedCipher, QStringLiteral("SharedCipher"), 582, 26, 129, 377);
    SharedCipher->OnChange = kit::Bind(this, &TMainForm::SharedCipherChange);
    SharedCipher->OnKeyPress = kit::Bind(this, &TMainForm::SharedCipherKeyPress);
    ButtonSharedEraseCipher = CreateEraseButton(sheet, QStringLiteral("ButtonSharedEraseCipher"), 609, 412, &TMainForm::ButtonSharedEraseCipherClick);
}

void TMainForm::UpdateSharedPage(const ChangedFieldList& list) {
    // Updating stays set for the whole refresh and is cleared on every return, so the change and
    // click events raised by the setters below find it set.
    FlagScope updating(Updating);
    const kit::TColor required = RequiredTint();

    SharedKey->SetColor(required);
    SharedCommonAlgs->SetColor(required);

    // Preset: a choice just made in the selector applies; otherwise the selector shows the
    // preset that matches the choices. The radio groups' clicks see Updating and do nothing.
    if (presetChosen_) {
        // Item 0 (individual setting) leaves the radio groups as they are.
        const int item = SharedCommonAlgs->ItemIndex();
        if (item >= 1 && item <= 3) {
            const Preset& preset = presets[item - 1];
            SharedAlgs->SetItemIndex(preset.algorithm);
            SharedCascades->SetItemIndex(preset.cascade);
            SharedChains->SetItemIndex(preset.chaining);
        }
    } else {
        const int algorithm = SharedAlgs->ItemIndex();
        const int cascade = SharedCascades->ItemIndex();
        const int chaining = SharedChains->ItemIndex();
        int shown = 0;
        // If no preset matches, shown stays 0, and the selector falls back to individual setting.
        for (int i = 0; i < 3; ++i) {
            const Preset& p = presets[i];
            if (p.algorithm == algorithm && p.cascade == cascade && p.chaining == chaining) shown = i + 1;
        }
        SharedCommonAlgs->SetItemIndex(shown);
    }

    // Read again after the preset branch, because applying a preset may have changed all three
    // items.
    const int algorithm = SharedAlgs->ItemIndex();
    const int cascade = SharedCascades->ItemIndex();
    const int chaining = SharedChains->ItemIndex();
    const AlgorithmParameters& parameters = ParametersOf(algorithm);
    const int keyCount = KeysOf(cascade);
    // For AES 256 with 1 key: 32 octets, shown as 256 bits. For DES with 2 keys: 16 octets, shown
    // as 112 bits.
    const int keyOctets = parameters.keyOctets * keyCount;
    const int blockBits = parameters.blockBits;
    SharedKeyLength->SetCaption(QString::number(parameters.keyBits * keyCount));
    SharedBlockLength->SetCaption(QString::number(blockBits));

    // IV.
    const bool ivInUse = chaining >= chainCbc && chaining <= chainCtr;
    // CBC, CFB, OFB and CTR (items 1 to 4) take an IV or counter list; ECB and CMAC do not.
    SetInUse(SharedIv, ivInUse, required);
    LabelSharedIv->SetCaption(chaining == chainCtr ? QStringLiteral("カウンター列(hex)") : QStringLiteral("IV(hex)"));
    LabelSharedIv->adjustSize();

    // Widths.
    if (chaining == chainCfb) {
        SharedCfbWidth->SetEnabled(false);
        // The old width is remembered only while an item is selected, because the list is rebuilt
        // just below.
        const QString remembered = SharedCfbWidth->ItemIndex() >= 0 ? SharedCfbWidth->Text() : QString();
        QStringList widths;
        // Powers of two up to the block length. AES gives 1, 2, 4, ..., 128 (8 items); DES gives 1
        // to 64 (7 items). With no algorithm selected, blockBits is 0 and the list is empty.
        for (int width = 1; width <= blockBits; width *= 2) widths << QString::number(width);
        SharedCfbWidth->SetItems(widths);
        // Starts at width 1, then moves to the remembered width if it is still in the list. A
        // 128-bit width chosen under AES falls back to 1 after a switch to DES.
        SharedCfbWidth->SetItemIndex(0);
        if (!remembered.isEmpty()) {
            const int value = kit::StrToInt(remembered);
            for (int i = 0; i < widths.size(); ++i) {
                if (kit::StrToInt(widths.at(i)) == value) SharedCfbWidth->SetItemIndex(i);
            }
        }
        SetInUse(SharedCfbWidth, true, required);
        SetInUse(SharedSignWidth, false, required);
    } else if (chaining == chainCmac) {
        SetInUse(SharedCfbWidth, false, required);
        SetInUse(SharedSignWidth, true, required);
        kit::UpDown* upDown = SharedSignWidthUpDown;
        // The maximum follows the block length, so a DES tag can be at most 64 bits.
        upDown->SetMax(blockBits);
        // A width that is no number (letters pasted) is left as it is and counts as missing.
        const std::optional<int> typed = MacWidthValue(SharedSignWidth->Text());
        // While the user is typing, a numeric value out of range is clamped in the text itself.
        // Typing 200 under AES turns the text into 128, and 0 into 1.
        if (SharedSignWidth->Focused()) {
            if (typed) {
                if (*typed > upDown->Max()) {
                    SharedSignWidth->SetText(QString::number(upDown->Max()));
                } else if (*typed < upDown->Min()) {
                    SharedSignWidth->SetText(QString::number(upDown->Min()));
                }
                // Reads the text again after the clamp, so the position takes the clamped value
                // rather than the typed one.
                upDown->SetPosition(kit::StrToInt(SharedSignWidth->Text()));
            }
        } else {
            // Without focus, for example after a switch from AES to DES with 128 shown, the
            // position is clamped to 64 and a numeric text follows it. A missing width is left
            // missing.
            if (upDown->Position() > upDown->Max()) upDown->SetPosition(upDown->Max());
            if (typed && *typed != upDown->Position()) {
                SharedSignWidth->SetText(QString::number(upDown->Position()));
            }
        }
    } else {
        SetInUse(SharedCfbWidth, false, required);
        SetInUse(SharedSignWidth, false, required);
    }

    // Column captions.
    const bool cmac = chaining == chainCmac;
    LabelSharedPlain->SetCaption(cmac ? QStringLiteral("テキスト(hex)") : QStringLiteral("平文(hex)"));
    LabelSharedCipher->SetCaption(cmac ? QStringLiteral("MAC(hex)") : QStringLiteral("暗号文(hex)"));
    LabelSharedPlain->adjustSize();
    LabelSharedCipher->adjustSize();

    // Validation.
    NormalizeField(fiSharedKey, 2 * keyOctets, 2 * keyOctets);
    // Other modes require exactly one block, 32 digits for AES. CTR passes -1 instead of the
    // one-block upper bound, because a counter list may span several blocks; the operation later
    // cuts it to whole blocks.
    if (ivInUse) NormalizeField(fiSharedIv, blockBits / 4, chaining == chainCtr ? -1 : blockBits / 4);
    // Key and IV are normalized on every refresh because their required lengths depend on the
    // choices. Plain and cipher text are normalized only when their own handler named them as
    // changed.
    if (list.Contains(SharedPlain)) NormalizeField(fiSharedPlain, 1, -1);
    if (list.Contains(SharedCipher)) NormalizeField(fiSharedCipher, 1, -1);

    const bool choicesMade = algorithm >= 0 && cascade >= 0;
    const bool keyValid = FieldValid[fiSharedKey];
    const bool ivValid = FieldValid[fiSharedIv];
    const bool cfbChosen = SharedCfbWidth->ItemIndex() >= 0;
    const bool plainEmpty = SharedPlain->TextLength() == 0;
    const bool plainValid = FieldValid[fiSharedPlain];
    const bool cipherValid = FieldValid[fiSharedCipher];
    const bool widthGiven = MacWidthValue(SharedSignWidth->Text()).has_value();
    // Ciphertext must be a whole number of blocks in hex digits, 32 for AES and 16 for DES. The
    // blockBits > 0 test stops a modulo by zero when no algorithm is selected.
    const bool wholeBlocks = blockBits > 0 && SharedCipher->TextLength() % (blockBits / 4) == 0;

    // Encrypt or MAC.
    bool encrypt = false;
    // Encryption needs a non-empty plaintext. CMAC falls into the default case, so in CMAC mode
    // only the MAC button can be enabled.
    if (choicesMade && keyValid && !plainEmpty && plainValid) {
        switch (chaining) {
            case chainEcb: encrypt = true; break;
            case chainCbc: case chainOfb: case chainCtr: encrypt = ivValid; break;
            case chainCfb: encrypt = ivValid && cfbChosen; break;
            default: break;
        }
    }
    // Unlike encryption, a MAC may be computed over an empty text.
    const bool sign = !encrypt && choicesMade && cmac && keyValid && (plainEmpty || plainValid) && widthGiven;
    ButtonSharedEncrypt->SetEnabled(encrypt);
    ButtonSharedSign->SetEnabled(sign);
    ButtonSharedErasePlain->SetEnabled(!plainEmpty);

    // Decrypt or verify.
    bool decrypt = false;
    if (choicesMade && keyValid && cipherValid) {
        switch (chaining) {
            case chainEcb: decrypt = wholeBlocks; break;
            case chainCbc: case chainOfb: case chainCtr: decrypt = ivValid && wholeBlocks; break;
            // CFB needs no whole blocks, only a non-empty ciphertext.
            case chainCfb: decrypt = ivValid && cfbChosen && SharedCipher->TextLength() > 0; break;
            default: break;
        }
    }
    const bool verify =
        !decrypt && choicesMade && cmac && keyValid && (plainEmpty || plainValid) && cipherValid && widthGiven;
    ButtonSharedDecrypt->SetEnabled(decrypt);
    ButtonSharedVerify->SetEnabled(verify);
    ButtonSharedEraseCipher->SetEnabled(SharedCipher->TextLength() > 0);
}

// ---- Operations ----

struct TMainForm::SharedSetup {
    // The setup owns the cipher, which is freed when the setup goes out of scope on any return
    // path.
    std::unique_ptr<quorvel::NBlockCipher> cipher;
    // Pairs the cascade constant with the chaining item index.
    quorvel::NBlockCipherDef::block_cipher_mode_type mode;
};

bool TMainForm::PrepareSharedCipher(SharedSetup& setup) {
    // Built from the algorithm item index, so its order must match the SharedAlgs list.
    setup.cipher = quorvel::createBlockCipher(SharedAlgs->ItemIndex());
    quorvel::NOctetString key;
    if (!GetFieldBytes(SharedKey, key, false)) return false;
    // A key that the cipher rejects makes the whole operation fail before any mode is set up.
    if (setup.cipher->setKeyBytes(key) != quorvel::NCipherDef::statusOk) return false;
    const int cascade = SharedCascades->ItemIndex();
    setup.mode = {cascade >= 0 && cascade < 5 ? cascadeOfItem[cascade] : cascade, SharedChains->ItemIndex()};
    return true;
}

bool TMainForm::SharedCipherOperation(bool encrypt) {
    SharedSetup setup;
    if (!PrepareSharedCipher(setup)) return false;
    quorvel::NOctetString iv;
    if (!GetFieldBytes(SharedIv, iv, false)) return false;
    quorvel::NOctetString input;
    if (!GetFieldBytes(encrypt ? SharedPlain : SharedCipher, input, false)) return false;

    // AES example: a 40-octet counter list is cut to 32 octets (two blocks), and a 50-octet input
    // is then cut to 32 octets.
    if (setup.mode.chaining == chainCtr) {
        // The counter list holds whole blocks; input beyond it is not processed.
        const std::size_t block = SharedAlgs->ItemIndex() == 0 ? 8 : 16;
        iv.resize(iv.size() / block * block);
        if (input.size() > iv.size()) input.resize(iv.size());
    }
    std::uint32_t parameter = 0;
    if (setup.mode.chaining == chainCfb) {
        // The text is always one of the numbers the refresh put into the list, and the refresh
        // enables CFB only when an item is chosen.
        parameter = static_cast<std::uint32_t>(kit::StrToInt(SharedCfbWidth->Text()));
    } else if (setup.mode.chaining == chainCmac) {
        parameter = static_cast<std::uint32_t>(SharedSignWidthUpDown->Position());
    }

    quorvel::NBlockCipher& cipher = *setup.cipher;
    const auto format = quorvel::NBlockCipherDef::formatZeroFill;
    quorvel::NOctetString output;
    if (encrypt) {
        if (cipher.beginEncrypt(setup.mode, format, parameter, iv) != quorvel::NCipherDef::statusOk) return false;
        if (cipher.encrypt(input, output) != quorvel::NCipherDef::statusOk) return false;
    } else {
        if (cipher.beginDecrypt(setup.mode, format, parameter, iv) != quorvel::NCipherDef::statusOk) return false;
        if (cipher.decrypt(input, output) != quorvel::NCipherDef::statusOk) return false;
    }
    // Encryption writes to the cipher field and decryption to the plain field, the opposite of the
    // field each one reads.
    return SetFieldBytes(output, encrypt ? SharedCipher : SharedPlain, true);
}

bool TMainForm::SharedEncrypt() { return SharedCipherOperation(true); }
bool TMainForm::SharedDecrypt() { return SharedCipherOperation(false); }

std::uint32_t TMainForm::SharedMacWidth() const {
    // Gives 0 in every mode except CMAC.
    if (SharedChains->ItemIndex() != chainCmac) return 0;
    // The refresh enables MAC and verification only for a width that is a number; anything
    // else reaches the cipher as 0, which it refuses.
    const std::optional<int> width = MacWidthValue(SharedSignWidth->Text());
    // A zero or negative width also becomes 0.
    return width && *width > 0 ? static_cast<std::uint32_t>(*width) : 0;
}

bool TMainForm::SharedSign() {
    SharedSetup setup;
    if (!PrepareSharedCipher(setup)) return false;
    quorvel::NOctetString message;
    if (!GetFieldBytes(SharedPlain, message, false)) return false;
    const std::uint32_t width = SharedMacWidth();
    quorvel::NOctetString tag;
    // CMAC takes no IV, so an empty octet string is passed.
    if (setup.cipher->beginSign(setup.mode, quorvel::NBlockCipherDef::formatZeroFill, width, {}) !=
        quorvel::NCipherDef::statusOk)
        return false;
    if (setup.cipher->sign(message, tag) != quorvel::NCipherDef::statusOk) return false;
    return SetFieldBytes(tag, SharedCipher, true);
}

bool TMainForm::SharedVerify() {
    SharedSetup setup;
    if (!PrepareSharedCipher(setup)) return false;
    quorvel::NOctetString message;
    quorvel::NOctetString mac;
    if (!GetFieldBytes(SharedPlain, message, false) || !GetFieldBytes(SharedCipher, mac, false)) return false;
    const std::uint32_t width = SharedMacWidth();
    if (setup.cipher->beginVerify(setup.mode, quorvel::NBlockCipherDef::formatZeroFill, width, {}) !=
        quorvel::NCipherDef::statusOk)
        return false;
    // A match and a mismatch both count as a completed operation and show their own message; only
    // other statuses return false.
    switch (setup.cipher->verify(mac, message)) {
        case quorvel::NCipherDef::statusOk:
            kit::ShowMessage(QStringLiteral("○ 正常なMACです"), QStringLiteral("MAC検証結果"));
            return true;
        case quorvel::NCipherDef::statusMismatch:
            kit::ShowMessage(QStringLiteral("× 異常なMACです"), QStringLiteral("MAC検証結果"));
            return true;
        default:
            return false;
    }
}

// ---- Handlers ----

void TMainForm::SharedCommonAlgsChange(kit::Component*) {
    // presetChosen_ is set only for this refresh, so only a change in the selector makes
    // UpdateSharedPage apply a preset. The other handlers run with it cleared, and the refresh
    // instead makes the selector show the matching preset.
    FlagScope chosen(presetChosen_);
    RunChangeHandler(&TMainForm::UpdateSharedPage, {});
}
void TMainForm::SharedAlgsClick(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {}); }
void TMainForm::SharedCascadesClick(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {}); }
void TMainForm::SharedChainsClick(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {}); }
void TMainForm::SharedCfbWidthChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {}); }
void TMainForm::SharedSignWidthChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {}); }
// Naming the changed field lets the refresh decide which of plain and cipher text to normalize.
void TMainForm::SharedKeyChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {SharedKey}); }
void TMainForm::SharedIvChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {SharedIv}); }
void TMainForm::SharedPlainChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {SharedPlain}); }
void TMainForm::SharedCipherChange(kit::Component*) { RunChangeHandler(&TMainForm::UpdateSharedPage, {SharedCipher}); }
void TMainForm::SharedKeyKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::SharedIvKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::SharedPlainKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::SharedCipherKeyPress(kit::Component*, char16_t& key) { DataFieldKeyPress(key); }
void TMainForm::ButtonSharedErasePlainClick(kit::Component*) { EraseField(SharedPlain); }
void TMainForm::ButtonSharedEraseCipherClick(kit::Component*) { EraseField(SharedCipher); }

void TMainForm::ButtonSharedEncryptClick(kit::Component*) {
    // The result lands in the cipher field, which is passed both as the target and as the field
    // the refresh is told has changed.
    RunOperation(SharedCipher, &TMainForm::SharedEncrypt, &TMainForm::UpdateSharedPage, SharedCipher);
}
void TMainForm::ButtonSharedDecryptClick(kit::Component*) {
    RunOperation(SharedPlain, &TMainForm::SharedDecrypt, &TMainForm::UpdateSharedPage, SharedPlain);
}
void TMainForm::ButtonSharedSignClick(kit::Component*) {
    RunOperation(SharedCipher, &TMainForm::SharedSign, &TMainForm::UpdateSharedPage, SharedCipher);
}

void TMainForm::ButtonSharedVerifyClick(kit::Component*) {
    // Verification reads both fields and writes neither; the outcome is reported only through the
    // message box in SharedVerify.
    RunVerification(SharedPlain, SharedCipher, ButtonSharedVerify, &TMainForm::SharedVerify);
}
