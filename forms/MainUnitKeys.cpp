// Keys through the clipboard: the DES / AES key of SharedKey and the RSA key of the eight RSA
// key fields exported as "Byte String" and hexadecimal TEXT, and exported keys imported and
// shown in those fields (also for opened key files).
//
// A copy changes no field and takes neither the lock nor Updating. A paste holds the lock and
// Updating from before the first field is written until after the page's refresh.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "cipher/block_ciphers.h"
#include "codec/text_codec.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"
#include "win32/clipboard.h"

#include <memory>
#include <string>

using namespace mainunit;

namespace {

using PublicKey = quorvel::NRsaPublicKey<TMainForm::RsaKeyBitsLimit>;
using PrivateKey = quorvel::NRsaPrivateKey<TMainForm::RsaKeyBitsLimit>;
using Number = quorvel::NLongInt<32768>;

// The exported key on the clipboard: TEXT (as hexadecimal, its last octet, the terminator,
// dropped) when it has data, else "Byte String" when listed, else the first format listed.
// Empty when nothing could be read or TEXT is not hexadecimal.
quorvel::NOctetString ReadClipboardKey(platform::WindowHandle owner, std::uint32_t byteStringFormat) {
    quorvel::NWin32Clipboard clipboard(owner);
    const auto& entries = clipboard.entries();
    if (entries.empty()) return {};
    quorvel::NOctetString octets;
    const auto limit = static_cast<std::uint32_t>(platform::maxDataOctets);
    if (clipboard.hasData(platform::CF_TEXT)) {
        std::vector<std::uint8_t> block;
        clipboard.readData(platform::CF_TEXT, limit, false, block);
        const std::string text(block.begin(), block.empty() ? block.end() : block.end() - 1);
        if (!quorvel::hexToBytes(std::string_view(text), octets, true)) octets.clear();
        return octets;
    }
    const std::uint32_t format =
        clipboard.indexOf(byteStringFormat) >= 0 ? byteStringFormat : entries.front().format();
    if (!clipboard.hasData(format) || clipboard.readData(format, limit, false, octets) !=
                                          quorvel::NWin32Clipboard::ReadResult::ok)
        octets.clear();
    return octets;
}

}  // namespace

bool TMainForm::IsRsaKeyField(const kit::RichEdit* field) const {
    const int index = FieldIndexOf(field);
    return index >= fiRsaModulus && index <= fiRsaCoeff;
}

// ---- Copies ----

bool TMainForm::PlaceKey(const quorvel::NOctetString& exported) {
    quorvel::NWin32Clipboard clipboard(ClipboardOwner());
    if (!clipboard.isOpen()) return false;
    clipboard.clear();
    const auto n = static_cast<std::uint32_t>(exported.size());
    bool placed = clipboard.setData(ByteStringFormat, exported.data(), n, false) > 0;
    std::string text;
    quorvel::bytesToHex(exported, text, HexAlpha->ItemIndex() == 0);
    // The digits and their terminator (the string's own zero).
    placed = clipboard.setData(platform::CF_TEXT, text.c_str(), 2 * n + 1, false) > 0 || placed;
    return placed;
}

bool TMainForm::ExportSharedKey(quorvel::NOctetString& exported, bool padLeft) const {
    quorvel::NOctetString octets;
    if (!GetFieldBytes(SharedKey, octets, padLeft)) return false;
    const std::unique_ptr<quorvel::NBlockCipher> cipher = quorvel::createBlockCipher(SharedAlgs->ItemIndex());
    if (cipher->setKeyBytes(octets) != quorvel::NCipherDef::statusOk) return false;
    exported = cipher->exportKey();
    return !exported.empty();
}

bool TMainForm::CopySharedKey() {
    quorvel::NOctetString exported;
    return ExportSharedKey(exported, false) && PlaceKey(exported);
}

bool TMainForm::CopyRsaKey() {
    // A field that is not hexadecimal ends the copy, as it ends the save of the same key.
    quorvel::NOctetString exported;
    return ExportRsaKey(exported) && PlaceKey(exported);
}

// ---- Showing an imported key ----

bool TMainForm::ShowSharedKey(const quorvel::NOctetString& octets) {
    const std::unique_ptr<quorvel::NBlockCipher> cipher = quorvel::createBlockCipher(SharedAlgs->ItemIndex());
    if (cipher->importKey(octets) != quorvel::NCipherDef::statusOk) return false;
    // Contents shorter than one key of the algorithm set no key: nothing to show.
    const quorvel::NOctetString keys = cipher->keyBytes();
    return !keys.empty() && SetFieldBytes(keys, SharedKey, true);
}

namespace {

// A key number as its minimal octets, without a leading 00; zero gives an empty field.
bool ShowNumber(TMainForm& form, const Number& value, kit::RichEdit* field) {
    quorvel::NOctetString octets = value.toOctets(0, true);
    if (!octets.empty() && octets.front() == 0) octets.erase(octets.begin());
    return form.SetFieldBytes(octets, field, true);
}

}  // namespace

bool TMainForm::ShowRsaKey(const quorvel::NOctetString& octets, const QString& source, const QString& caption) {
    auto privateKey = std::make_unique<PrivateKey>();
    if (privateKey->importKey(octets) == quorvel::NCipherDef::statusOk) {
        const auto& primes = privateKey->primes();
        // The fields hold two primes: a key with more cannot be shown without losing parts.
        // Said in a box, since the menu keeps offering the same key.
        if (primes.size() > 2) {
            kit::ShowMessage(QStringLiteral("%1の鍵は素数が3つ以上あるため読み込みませんでした").arg(source), caption);
            return false;
        }
        RsaKeyTypes->SetItemIndex(privateKey->keyStruct() == quorvel::NRsaDef::keyCrt ? 1 : 0);
        bool written = ShowNumber(*this, privateKey->modulus(), RsaModulus);
        written = ShowNumber(*this, privateKey->publicExponent(), RsaPubExp) && written;
        written = ShowNumber(*this, privateKey->privateExponent(), RsaPrivExp) && written;
        const Number zero;
        const bool crt = primes.size() == 2;
        const std::pair<kit::RichEdit*, const Number*> parts[] = {
            {RsaPrime1, crt ? &primes[1].prime : &zero},    {RsaPrime2, crt ? &primes[0].prime : &zero},
            {RsaExp1, crt ? &primes[1].exponent : &zero},   {RsaExp2, crt ? &primes[0].exponent : &zero},
            {RsaCoeff, crt ? &primes[1].coefficient : &zero},
        };
        for (const auto& [field, value] : parts) written = ShowNumber(*this, *value, field) && written;
        return written;
    }
    privateKey.reset();
    auto publicKey = std::make_unique<PublicKey>();
    if (publicKey->importKey(octets) != quorvel::NCipherDef::statusOk) return false;
    if (!ShowNumber(*this, publicKey->modulus(), RsaModulus) || !ShowNumber(*this, publicKey->publicExponent(), RsaPubExp)) {
        return false;
    }
    for (kit::RichEdit* field : {RsaPrivExp, RsaPrime1, RsaPrime2, RsaExp1, RsaExp2, RsaCoeff}) {
        SetFieldBytes({}, field, true);
    }
    return true;
}

// ---- Pastes ----

bool TMainForm::PasteSharedKey() { return ShowSharedKey(ReadClipboardKey(ClipboardOwner(), ByteStringFormat)); }

bool TMainForm::PasteRsaKey() {
    return ShowRsaKey(ReadClipboardKey(ClipboardOwner(), ByteStringFormat), QStringLiteral("クリップボード"),
                      QStringLiteral("鍵を貼り付け"));
}

// ---- The item handlers ----

void TMainForm::PopupItemCopyKeyClick(kit::Component*) {
    kit::RichEdit* target = FocusedDataField();
    if (target == SharedKey) {
        CopySharedKey();
    } else if (target != nullptr && IsRsaKeyField(target)) {
        CopyRsaKey();
    }
}

void TMainForm::PopupItemPasteKeyClick(kit::Component*) {
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    kit::RichEdit* target = FocusedDataField();
    if (target == SharedKey) {
        if (PasteSharedKey()) UpdateSharedPage({SharedKey});
    } else if (target != nullptr && IsRsaKeyField(target)) {
        if (PasteRsaKey()) {
            UpdateRsaPage({RsaModulus, RsaPubExp, RsaPrivExp, RsaPrime1, RsaPrime2, RsaExp1, RsaExp2, RsaCoeff});
        }
    }
}
