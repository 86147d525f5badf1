// Opening and saving files through the popup menu. Four formats, chosen by the dialog's filter
// index only: hexadecimal data files (the field's text, a line feed after every 64 digits),
// binary data files (the value's octets), key files (the key's export, raw) and hexadecimal
// key files (the export as hexadecimal; white space skipped when read).
//
// A file is read whole before anything changes (one that cannot be read to its end counts as
// empty); a save prepares everything in memory and writes through a stream that replaces the
// old file only once the new one is complete.
#include "MainUnit.h"

#include "MainUnitGuards.h"
#include "codec/text_codec.h"
#include "forms/core/open_file.h"
#include "win32/fstream.h"

#include <algorithm>
#include <string>

using namespace mainunit;

namespace {

const QString dataOpenFilter = QStringLiteral("Hexファイル(*.hex,*.txt)|*.hex;*.txt|バイナリファイル(*.*)|*.*");
const QString keyOpenFilter = QStringLiteral("鍵ファイル(*.key)|*.key|Hexファイル(*.hex,*.txt)|*.hex;*.txt");
const QString dataSaveFilter =
    QStringLiteral("Hexファイル(*.hex)|*.hex|Hexファイル(*.txt)|*.txt|バイナリファイル(*.dat, *.*)|*.*");
const QString keySaveFilter = QStringLiteral("鍵ファイル(*.key)|*.key|Hexファイル(*.hex)|*.hex|Hexファイル(*.txt)|*.txt");

constexpr unsigned writeBytes = quorvel::NWin32FstreamBase::mode_write | quorvel::NWin32FstreamBase::mode_bytes;
constexpr unsigned writeText = quorvel::NWin32FstreamBase::mode_write;
constexpr int lineWidth = 64;

// The file's octets; a file that does not open or cannot be read to its end gives none, as an
// empty file does.
quorvel::NOctetString ReadFile(const QString& path) {
    return vantaro::openfile::ReadWholeFile(path.toStdU16String()).value_or(quorvel::NOctetString{});
}

// Text of one octet per character as octets.
quorvel::NOctetString Octets(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

// ---- Opening ----

bool TMainForm::OpenDataFile(kit::RichEdit* edit) {
    OpenFileDialog->SetFilter(dataOpenFilter);
    if (!OpenFileDialog->Execute()) return false;
    const quorvel::NOctetString content = ReadFile(OpenFileDialog->FileName());
    const std::u16string text = vantaro::openfile::DataFileText(
        content, OpenFileDialog->FilterIndex(),
        HexAlpha->ItemIndex() == 0 ? vantaro::hexfield::LetterCase::Lower : vantaro::hexfield::LetterCase::Upper);
    if (text.empty()) return false;
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    edit->SetText(ToQString(text));
    RefreshActivePage({edit});
    return true;
}

bool TMainForm::ReadKeyFile(quorvel::NOctetString& octets) {
    OpenFileDialog->SetFilter(keyOpenFilter);
    OpenFileDialog->SetFilterIndex(1);
    if (!OpenFileDialog->Execute()) return false;
    const quorvel::NOctetString content = ReadFile(OpenFileDialog->FileName());
    return vantaro::openfile::KeyFileOctets(content, OpenFileDialog->FilterIndex(), octets);
}

bool TMainForm::OpenRsaKeyFile() {
    quorvel::NOctetString octets;
    if (!ReadKeyFile(octets)) return false;
    // Octets that hold no key the fields can show leave them as they were; the page is
    // refreshed all the same.
    ShowRsaKey(octets, QStringLiteral("ファイル %1 ").arg(OpenFileDialog->FileName()), QStringLiteral("開く"));
    return true;
}

bool TMainForm::OpenSharedKeyFile() {
    quorvel::NOctetString octets;
    return ReadKeyFile(octets) && ShowSharedKey(octets);
}

// ---- Saving ----

bool TMainForm::ExecuteSaveDialog(std::int32_t kind, const QString& filter) {
    SaveKind = kind;
    SaveFileDialog->SetFilter(filter);
    SaveFileDialog->SetFileName(QString());
    SaveFileDialog->SetOverwritePrompt(true);
    SaveFileDialog->SetDefaultExt(QStringLiteral("dat"));
    return SaveFileDialog->Execute();
}

bool TMainForm::WriteChosenFile(const quorvel::NOctetString& octets, unsigned mode) {
    const QString path = SaveFileDialog->FileName();
    const std::u16string name = path.toStdU16String();
    bool written = false;
    {
        quorvel::NWin32Ofstream out(name.c_str(), mode);
        if (out.isOpen()) {
            if (!octets.empty()) out.write(octets.data(), static_cast<std::uint32_t>(octets.size()));
            written = !out.fail() || octets.empty();
            // A stream that failed a write drops the new content and keeps the old file.
            written = out.close() && written;
        }
    }
    if (!written) {
        kit::ShowMessage(QStringLiteral("ファイル %1 に保存できませんでした").arg(path), QStringLiteral("保存"));
    }
    return written;
}

bool TMainForm::SaveValue(kit::RichEdit* edit) {
    if (!ExecuteSaveDialog(0, dataSaveFilter)) return false;
    switch (SaveFileDialog->FilterIndex()) {
        case 1:
        case 2: {
            std::u16string wrapped;
            quorvel::wrapLines(View(edit->Text()), wrapped, 0, lineWidth);
            quorvel::NOctetString octets;
            octets.reserve(wrapped.size());
            for (char16_t c : wrapped) octets.push_back(static_cast<std::uint8_t>(c & 0xFF));
            return WriteChosenFile(octets, writeText);
        }
        case 3: {
            // An odd digit count is completed with a 0 at the end, as copies and operations do.
            quorvel::NOctetString octets;
            if (!GetFieldBytes(edit, octets, false)) return false;
            return WriteChosenFile(octets, writeBytes);
        }
        default: return true;
    }
}

bool TMainForm::SaveRsaKey() {
    if (!ExecuteSaveDialog(1, keySaveFilter)) return false;
    quorvel::NOctetString exported;
    if (!ExportRsaKey(exported)) return false;
    switch (SaveFileDialog->FilterIndex()) {
        case 1: return WriteChosenFile(exported, writeBytes);
        case 2:
        case 3: {
            std::string hex;
            std::string wrapped;
            quorvel::bytesToHex(exported, hex, HexAlpha->ItemIndex() == 0);
            quorvel::wrapLines(hex, wrapped, 0, lineWidth);
            return WriteChosenFile(Octets(wrapped), writeText);
        }
        default: return true;
    }
}

bool TMainForm::SaveSharedKey() {
    if (!ExecuteSaveDialog(2, keySaveFilter)) return false;
    quorvel::NOctetString exported;
    if (!ExportSharedKey(exported, true)) return false;
    switch (SaveFileDialog->FilterIndex()) {
        case 1: return WriteChosenFile(exported, writeBytes);
        case 2:
        case 3: {
            std::string hex;
            quorvel::bytesToHex(exported, hex, HexAlpha->ItemIndex() == 0);
            return WriteChosenFile(Octets(hex), writeText);
        }
        default: return true;
    }
}

void TMainForm::SaveFileDialogTypeChange(kit::Component*) {
    static const char16_t* const dataExt[] = {u"hex", u"txt", u""};
    static const char16_t* const keyExt[] = {u"key", u"hex", u"txt"};
    const int index = SaveFileDialog->FilterIndex();
    QString ext;
    if (index >= 1 && index <= 3) {
        if (SaveKind == 0) ext = QString::fromUtf16(dataExt[index - 1]);
        if (SaveKind == 1 || SaveKind == 2) ext = QString::fromUtf16(keyExt[index - 1]);
    }
    SaveFileDialog->SetDefaultExt(ext);
}

// ---- The item handlers ----

void TMainForm::PopupItemOpenClick(kit::Component*) {
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    kit::RichEdit* target = FocusedDataField();
    if (target == nullptr || target == HashDigest) return;
    if (target == SharedKey) {
        if (OpenSharedKeyFile()) UpdateSharedPage({SharedKey});
    } else if (IsRsaKeyField(target)) {
        if (OpenRsaKeyFile()) {
            UpdateRsaPage({RsaModulus, RsaPubExp, RsaPrivExp, RsaPrime1, RsaPrime2, RsaExp1, RsaExp2, RsaCoeff});
        }
    } else {
        OpenDataFile(target);
    }
}

void TMainForm::PopupItemSaveClick(kit::Component*) {
    kit::RichEdit* target = FocusedDataField();
    if (target == nullptr) return;
    if (target == SharedKey) {
        SaveSharedKey();
    } else if (IsRsaKeyField(target)) {
        SaveRsaKey();
    } else {
        SaveValue(target);
    }
}
