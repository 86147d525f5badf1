// Copying and pasting values through the popup menu: a field's value copied as octets and
// text, as formatted hexadecimal or as a decoded string; pasted back from "Byte String" or
// text, or from any clipboard format taken as octets; and a field erased.
//
// Copies change no field and take neither the lock nor Updating. The items that write the
// target run in one frame: the update lock held, Updating set, the active page refreshed with
// the target when it changed.
#include "MainUnit.h"

#include "CopyHexUnit.h"
#include "CopyStrUnit.h"
#include "MainUnitGuards.h"
#include "platform/data_limit.h"
#include "qt_clipboard_store.h"
#include "win32/clipboard.h"

#include <bit>
#include <optional>

using namespace mainunit;

// UNICODETEXT is placed straight from the text's UTF-16 units.
static_assert(std::endian::native == std::endian::little, "UTF-16 units are placed as little-endian octets");

namespace {

// A format's data (text formats without their terminator when asText is set), read also when
// the listing did not learn its size; empty when it has none, it did not come in time or it
// is above the platform's size limit.
quorvel::NOctetString ReadFormat(quorvel::NWin32Clipboard& clipboard, std::uint32_t format, bool asText) {
    if (!clipboard.hasData(format)) return {};
    quorvel::NOctetString octets;
    if (clipboard.readData(format, static_cast<std::uint32_t>(platform::maxDataOctets), asText, octets) !=
        quorvel::NWin32Clipboard::ReadResult::ok)
        return {};
    return octets;
}

}  // namespace

// ---- Copies ----

bool TMainForm::PlaceValue(const quorvel::NOctetString& octets, std::u16string_view text) {
    quorvel::NWin32Clipboard clipboard(ClipboardOwner());
    if (!clipboard.isOpen()) return false;
    clipboard.clear();
    bool placed = false;
    if (!octets.empty() && octets.size() <= platform::maxDataOctets) {
        placed = clipboard.setData(ByteStringFormat, octets.data(), static_cast<std::uint32_t>(octets.size()), false) > 0;
    }
    // The text and its two-octet terminator: the units are followed by a zero unit in a
    // std::u16string, so they are placed from a terminated copy.
    const std::size_t count = text.size() * 2 + 2;
    if (count <= platform::maxDataOctets) {
        const std::u16string terminated(text);
        placed = clipboard.setData(platform::CF_UNICODETEXT, terminated.c_str(), static_cast<std::uint32_t>(count),
                                   false) > 0 ||
                 placed;
    }
    return placed;
}

bool TMainForm::CopyValue(kit::RichEdit* field) {
    const QString text = field->Text();
    if (text.isEmpty()) return false;
    quorvel::NOctetString octets;
    if (!GetFieldBytes(field, octets, false)) octets.clear();
    return PlaceValue(octets, View(text));
}

bool TMainForm::CopyFormattedHex(kit::RichEdit* field, const TCopyHexConfiguration& configuration) {
    const QString text = field->Text();
    if (text.isEmpty()) return false;
    quorvel::NOctetString octets;
    if (!GetFieldBytes(field, octets, false)) octets.clear();
    return PlaceValue(octets, FormatHex(configuration, View(text)));
}

bool TMainForm::CopyAsString(kit::RichEdit* field, const TCopyStrConfiguration& configuration) {
    const QString text = field->Text();
    if (text.isEmpty()) return false;
    return PlaceValue({}, DecodeHexAsString(configuration, View(text)));
}

// ---- Pastes ----

bool TMainForm::PasteValue(kit::RichEdit* field) {
    quorvel::NWin32Clipboard clipboard(ClipboardOwner());
    if (clipboard.entries().empty()) return false;

    // "Byte String" goes before text. A "Byte String" listed without data is one the
    // platform does not hand out (above its size limit): the paste fails rather than take
    // the text beside it.
    if (clipboard.indexOf(ByteStringFormat) >= 0) {
        const quorvel::NOctetString octets = ReadFormat(clipboard, ByteStringFormat, false);
        // Nothing read replaces nothing: the selection stays.
        return !octets.empty() && SetFieldBytes(octets, field, false);
    }

    // The text through the path every paste of text takes, from the owner listed above; the
    // field takes it up to its first U+0000. Nothing read changes nothing.
    std::optional<QString> text = platform::readClipboardText();
    if (!text) return false;
    field->SetSelText(std::move(*text));
    return true;
}

bool TMainForm::PasteClipboardEntryAsBytes(kit::RichEdit* field, std::int32_t index) {
    quorvel::NWin32Clipboard clipboard(ClipboardOwner());
    const auto& entries = clipboard.entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
    // Text formats without their terminator; every other format whole. No data (also a block
    // above the platform's size limit, listed without data) or nothing read: no paste.
    const quorvel::NOctetString octets = ReadFormat(clipboard, entries[static_cast<std::size_t>(index)].format(), true);
    return !octets.empty() && SetFieldBytes(octets, field, false);
}

// ---- The item handlers ----

void TMainForm::PopupItemCopyClick(kit::Component*) {
    if (kit::RichEdit* target = FocusedDataField()) CopyValue(target);
}

void TMainForm::PopupItemCopyHexByteClick(kit::Component*) {
    if (kit::RichEdit* target = FocusedDataField()) CopyFormattedHex(target, CopyHexByteConfiguration());
}

void TMainForm::PopupItemCopyHexByteCClick(kit::Component*) {
    if (kit::RichEdit* target = FocusedDataField()) CopyFormattedHex(target, CopyHexByteCConfiguration());
}

void TMainForm::PopupItemCopyHexDetailedClick(kit::Component*) {
    kit::RichEdit* target = FocusedDataField();
    CopyHexForm->SetSourceEdit(target);
    if (target == nullptr || CopyHexForm->ShowModal() != kit::mrOk) return;
    CopyFormattedHex(target, CopyHexForm->GetConfiguration());
}

void TMainForm::PopupItemCopyStrClick(kit::Component*) {
    kit::RichEdit* target = FocusedDataField();
    CopyStrForm->SetSourceEdit(target);
    if (target == nullptr || CopyStrForm->ShowModal() != kit::mrOk) return;
    CopyAsString(target, CopyStrForm->GetConfiguration());
}

void TMainForm::RefreshActivePage(const ChangedFieldList& list) {
    const kit::TabSheet* page = Pages->ActivePage();
    if (page == SharedCrypto) {
        UpdateSharedPage(list);
    } else if (page == RSA) {
        UpdateRsaPage(list);
    } else if (page == Hash) {
        UpdateHashPage(list);
    }
}

void TMainForm::RunTargetEdit(const std::function<bool(kit::RichEdit*)>& edit) {
    LockGuard lock(UpdateLock);
    FlagScope updating(Updating);
    kit::RichEdit* target = FocusedDataField();
    if (target != nullptr && edit(target)) RefreshActivePage({target});
}

void TMainForm::PopupItemPasteClick(kit::Component*) {
    RunTargetEdit([this](kit::RichEdit* target) { return !target->ReadOnly() && PasteValue(target); });
}

void TMainForm::PopupItemPasteBinaryClick(kit::Component* sender) {
    const auto* item = dynamic_cast<const kit::MenuItem*>(sender);
    if (item == nullptr) return;
    const std::int32_t index = item->MenuIndex();
    RunTargetEdit([this, index](kit::RichEdit* target) {
        return !target->ReadOnly() && PasteClipboardEntryAsBytes(target, index);
    });
}

void TMainForm::PopupItemEraseAllClick(kit::Component*) {
    RunTargetEdit([](kit::RichEdit* target) {
        target->Clear();
        return true;
    });
}
