// The main window: three tab pages (DES / AES, RSA, Hash / HMAC) around 18 hexadecimal data
// fields, the letter-case selector and the exit button.
//
// Every user action enters through a public handler. Handlers follow two patterns around the
// update lock and the Updating flag:
//   change handler:   return at once while Updating is set; hold the lock; refresh the
//                     handler's tab with the list of the fields that changed.
//   operation button: hold the lock; set Updating; hourglass on the output field; run the
//                     operation; on success refresh the tab with {output field}.
// A refresh sets Updating for its own duration, so the change events that its own writes to
// fields and choices raise return at once. Guards restore the flag, the cursor and the lock on
// every path, an exception included.
//
// The source is split by tab: MainUnit.cpp (frame, fields, protocol), MainUnitShared.cpp
// (DES / AES), MainUnitRsa.cpp (RSA), MainUnitHash.cpp (Hash / HMAC).
#pragma once

#include "bigint/long_int.h"
#include "bigint/octet_string.h"
#include "forms/core/copy_hex_format.h"
#include "forms/core/copy_str_decode.h"
#include "forms/core/hex_field.h"
#include "kit/kit.h"
#include "platform/clipboard.h"
#include "platform/system.h"
#include "rsa/rsa.h"

#include <chrono>
#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <initializer_list>

// The argument of every tab refresh: the data fields whose text has just changed. A refresh
// only asks whether a field is in it; order and repetition mean nothing.
class ChangedFieldList {
public:
    ChangedFieldList() = default;
    ChangedFieldList(std::initializer_list<kit::RichEdit*> fields) {
        for (kit::RichEdit* f : fields) Add(f);
    }
    void Add(kit::RichEdit* field) { fields_.append(field); }
    bool Contains(const kit::RichEdit* field) const { return fields_.contains(const_cast<kit::RichEdit*>(field)); }
    bool IsEmpty() const { return fields_.isEmpty(); }
    int Count() const { return static_cast<int>(fields_.size()); }
    void Clear() { fields_.clear(); }

private:
    QVarLengthArray<kit::RichEdit*, 3> fields_;
};

class TMainForm : public kit::Form {
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // The key-size limit of the RSA page, shown in its tab caption: 4096 hexadecimal digits.
    static constexpr int RsaKeyBitsLimit = 16384;

    // The data fields' indexes in FieldValid.
    enum FieldIndex : int {
        fiSharedKey, fiSharedIv, fiSharedPlain, fiSharedCipher,
        fiRsaModulus, fiRsaPubExp, fiRsaPrivExp, fiRsaPrime1, fiRsaPrime2, fiRsaExp1, fiRsaExp2,
        fiRsaCoeff, fiRsaPlain, fiRsaCipher, fiRsaLabel,
        fiHashKey, fiHashText, fiHashDigest,
        DataFieldCount
    };
    // The field with an index, and the index of a field (-1 for anything else).
    kit::RichEdit* DataField(int index) const { return dataFields_.at(static_cast<std::size_t>(index)); }
    int FieldIndexOf(const kit::RichEdit* field) const;

    // ---- Frame ----
    kit::PageControl* Pages;
    kit::TabSheet* SharedCrypto;
    kit::TabSheet* RSA;
    kit::TabSheet* Hash;
    kit::Button* ButtonExit;
    kit::Label* LabelHexAlpha;
    kit::ComboList* HexAlpha;
    kit::OpenDialog* OpenFileDialog;
    kit::SaveDialog* SaveFileDialog;
    // The popup menu of every data field; its items and handlers belong with the clipboard
    // and file code.
    kit::PopupMenu* PopupMenuDataIo;

    void ButtonExitClick(kit::Component* sender);
    void HexAlphaChange(kit::Component* sender);

    // ---- Own members ----
    platform::CriticalSection UpdateLock;
    std::uint32_t ByteStringFormat = 0;
    bool Updating = false;
    quorvel::NLongInt<32768> RsaModulusValue;
    std::uint32_t RsaKeyBits = 0;
    std::array<bool, DataFieldCount> FieldValid{};
    std::int32_t SaveKind = 0;

    // ---- Data fields (rules shared by all 18) ----
    static bool IsHexChar(char16_t c) { return vantaro::hexfield::IsHexChar(c); }
    static bool IsBlankChar(char16_t c) { return vantaro::hexfield::IsBlankChar(c); }
    static bool IsDecimalChar(char16_t c) { return vantaro::hexfield::IsDecimalChar(c); }
    bool IsValidHexField(kit::RichEdit* field, int minDigits, int maxDigits) const;
    // Cleans up, bounds, re-cases and colours the field in one text write; returns validity.
    bool NormalizeHexField(kit::RichEdit* field, int minDigits, int maxDigits);
    bool GetFieldBytes(kit::RichEdit* field, quorvel::NOctetString& octets, bool padLeft) const;
    bool SetFieldBytes(const quorvel::NOctetString& octets, kit::RichEdit* field, bool replaceAll);
    bool RecaseHexField(kit::RichEdit* field, bool toLower);
    // The letter case chosen in HexAlpha: lower for item 0, else upper.
    vantaro::hexfield::LetterCase HexLetterCase() const;

    // Tab refreshes (the refresh protocol).
    void UpdateSharedPage(const ChangedFieldList& list);
    void UpdateRsaPage(const ChangedFieldList& list);
    void UpdateHashPage(const ChangedFieldList& list);

    // ---- DES / AES page ----
    kit::Label* LabelSharedCommonAlgs;
    kit::ComboList* SharedCommonAlgs;
    kit::RadioGroup* SharedAlgs;
    kit::RadioGroup* SharedCascades;
    kit::RadioGroup* SharedChains;
    kit::Label* LabelSharedKeyLength;
    kit::Label* SharedKeyLength;
    kit::Label* LabelSharedBlockLength;
    kit::Label* SharedBlockLength;
    kit::Label* LabelSharedKey;
    kit::RichEdit* SharedKey;
    kit::Button* ButtonSharedGen;
    kit::Label* LabelSharedIv;
    kit::RichEdit* SharedIv;
    kit::Label* LabelCfbWidth;
    kit::ComboList* SharedCfbWidth;
    kit::Label* LabelSharedSignWidth;
    kit::Edit* SharedSignWidth;
    kit::UpDown* SharedSignWidthUpDown;
    kit::Label* LabelSharedPlain;
    kit::RichEdit* SharedPlain;
    kit::Button* ButtonSharedErasePlain;
    kit::Button* ButtonSharedEncrypt;
    kit::Button* ButtonSharedDecrypt;
    kit::Button* ButtonSharedSign;
    kit::Button* ButtonSharedVerify;
    kit::Label* LabelSharedCipher;
    kit::RichEdit* SharedCipher;
    kit::Button* ButtonSharedEraseCipher;

    void SharedCommonAlgsChange(kit::Component* sender);
    void SharedAlgsClick(kit::Component* sender);
    void SharedCascadesClick(kit::Component* sender);
    void SharedChainsClick(kit::Component* sender);
    void SharedCfbWidthChange(kit::Component* sender);
    void SharedSignWidthChange(kit::Component* sender);
    void SharedKeyChange(kit::Component* sender);
    void SharedIvChange(kit::Component* sender);
    void SharedPlainChange(kit::Component* sender);
    void SharedCipherChange(kit::Component* sender);
    void SharedKeyKeyPress(kit::Component* sender, char16_t& key);
    void SharedIvKeyPress(kit::Component* sender, char16_t& key);
    void SharedPlainKeyPress(kit::Component* sender, char16_t& key);
    void SharedCipherKeyPress(kit::Component* sender, char16_t& key);
    void ButtonSharedErasePlainClick(kit::Component* sender);
    void ButtonSharedEraseCipherClick(kit::Component* sender);
    void ButtonSharedEncryptClick(kit::Component* sender);
    void ButtonSharedDecryptClick(kit::Component* sender);
    void ButtonSharedSignClick(kit::Component* sender);
    void ButtonSharedVerifyClick(kit::Component* sender);

    // The operations: true when the output field was written (verification: a box shown).
    bool SharedEncrypt();
    bool SharedDecrypt();
    bool SharedSign();
    bool SharedVerify();

    // ---- RSA page ----
    kit::RadioGroup* RsaKeyTypes;
    kit::Label* LabelRsaKeyLength;
    kit::Label* RsaKeyLength;
    kit::Button* ButtonRsaGen;
    kit::Label* LabelRsaModulus;
    kit::RichEdit* RsaModulus;
    kit::Label* LabelRsaPubExp;
    kit::RichEdit* RsaPubExp;
    kit::Label* LabelPrivExp;
    kit::RichEdit* RsaPrivExp;
    kit::Label* LabelRsaPrime1;
    kit::RichEdit* RsaPrime1;
    kit::Label* LabelRsaPrime2;
    kit::RichEdit* RsaPrime2;
    kit::Label* LabelRsaExp1;
    kit::RichEdit* RsaExp1;
    kit::Label* LabelRsaExp2;
    kit::RichEdit* RsaExp2;
    kit::Label* LabelRsaCoeff;
    kit::RichEdit* RsaCoeff;
    kit::Label* LabelRsaPlain;
    kit::RichEdit* RsaPlain;
    kit::Button* ButtonRsaErasePlain;
    kit::Button* ButtonRsaEncrypt;
    kit::Button* ButtonRsaDecrypt;
    kit::Button* ButtonRsaSign;
    kit::Button* ButtonRsaVerify;
    kit::Label* LabelRsaCipher;
    kit::RichEdit* RsaCipher;
    kit::Button* ButtonRsaEraseCipher;
    kit::Label* LabelRsaLabel;
    kit::RichEdit* RsaLabel;
    kit::Label* LabelRsaCipherFormats;
    kit::ComboList* RsaCipherFormats;
    kit::Label* LabelRsaCipherHashAlgs;
    kit::ComboList* RsaCipherHashAlgs;
    kit::Label* LabelRsaCipherMgfHashAlgs;
    kit::ComboList* RsaCipherMgfHashAlgs;
    kit::Label* LabelRsaSignFormats;
    kit::ComboList* RsaSignFormats;
    kit::Label* LabelRsaSignHashAlgs;
    kit::ComboList* RsaSignHashAlgs;
    kit::Label* LabelRsaSignMgfHashAlgs;
    kit::ComboList* RsaSignMgfHashAlgs;
    kit::Label* LabelRsaSignSaltLen;
    kit::Edit* RsaSignSaltLen;
    kit::UpDown* RsaSignSaltLenUpDown;

    void RsaKeyTypesClick(kit::Component* sender);
    void RsaModulusChange(kit::Component* sender);
    void RsaPubExpChange(kit::Component* sender);
    void RsaPrivExpChange(kit::Component* sender);
    void RsaPrime1Change(kit::Component* sender);
    void RsaPrime2Change(kit::Component* sender);
    void RsaExp1Change(kit::Component* sender);
    void RsaExp2Change(kit::Component* sender);
    void RsaCoeffChange(kit::Component* sender);
    void RsaPlainChange(kit::Component* sender);
    void RsaCipherChange(kit::Component* sender);
    void RsaLabelChange(kit::Component* sender);
    void RsaCipherFormatsChange(kit::Component* sender);
    void RsaCipherHashAlgsChange(kit::Component* sender);
    void RsaCipherMgfHashAlgsChange(kit::Component* sender);
    void RsaSignFormatsChange(kit::Component* sender);
    void RsaSignHashAlgsChange(kit::Component* sender);
    void RsaSignMgfHashAlgsChange(kit::Component* sender);
    void RsaSignSaltLenChange(kit::Component* sender);
    void RsaModulusKeyPress(kit::Component* sender, char16_t& key);
    void RsaPubExpKeyPress(kit::Component* sender, char16_t& key);
    void RsaPrivExpKeyPress(kit::Component* sender, char16_t& key);
    void RsaPrime1KeyPress(kit::Component* sender, char16_t& key);
    void RsaPrime2KeyPress(kit::Component* sender, char16_t& key);
    void RsaExp1KeyPress(kit::Component* sender, char16_t& key);
    void RsaExp2KeyPress(kit::Component* sender, char16_t& key);
    void RsaCoeffKeyPress(kit::Component* sender, char16_t& key);
    void RsaPlainKeyPress(kit::Component* sender, char16_t& key);
    void RsaCipherKeyPress(kit::Component* sender, char16_t& key);
    void RsaLabelKeyPress(kit::Component* sender, char16_t& key);
    void RsaSignSaltLenKeyPress(kit::Component* sender, char16_t& key);
    void ButtonRsaErasePlainClick(kit::Component* sender);
    void ButtonRsaEraseCipherClick(kit::Component* sender);
    void ButtonRsaEncryptClick(kit::Component* sender);
    void ButtonRsaDecryptClick(kit::Component* sender);
    void ButtonRsaSignClick(kit::Component* sender);
    void ButtonRsaVerifyClick(kit::Component* sender);

    // One RSA key part of a key field: the field's digits as a number (an odd count completed
    // with a 0 in front) in big-endian octets, a 00 octet in front of a first octet of 0x80 or
    // more so that the signed reading gives the positive value; empty for an empty field.
    // False, out untouched, when the text is not hexadecimal.
    bool GetKeyPartBytes(kit::RichEdit* field, quorvel::NOctetString& out) const;

    // The operations: true when the output field was written (verification: a box shown).
    bool RsaEncrypt();
    bool RsaDecrypt();
    bool RsaSign();
    bool RsaVerify();

    // ---- Key generation from the main window ----
    // Prepare the key dialog from the page's choices, show it modally and, after OK with a
    // key in it, copy its choices and key text into the page; true when copied.
    bool GenerateRsaKey();
    bool GenerateSharedKey();
    void ButtonRsaGenClick(kit::Component* sender);
    void ButtonSharedGenClick(kit::Component* sender);

    // ---- Hash / HMAC page ----
    kit::RadioGroup* HashUtilizers;
    kit::RadioGroup* HashAlgs;
    kit::Label* LabelHashKey;
    kit::RichEdit* HashKey;
    kit::Label* LabelHashText;
    kit::RichEdit* HashText;
    kit::Button* ButtonHashEraseText;
    kit::Button* ButtonHashHash;
    kit::Label* LabelHashDigest;
    kit::RichEdit* HashDigest;
    kit::Button* ButtonHashEraseDigest;

    void HashUtilizersClick(kit::Component* sender);
    void HashAlgsClick(kit::Component* sender);
    void HashKeyChange(kit::Component* sender);
    void HashTextChange(kit::Component* sender);
    void HashDigestChange(kit::Component* sender);
    void HashKeyKeyPress(kit::Component* sender, char16_t& key);
    void HashTextKeyPress(kit::Component* sender, char16_t& key);
    void HashDigestKeyPress(kit::Component* sender, char16_t& key);
    void ButtonHashEraseTextClick(kit::Component* sender);
    void ButtonHashEraseDigestClick(kit::Component* sender);
    void ButtonHashHashClick(kit::Component* sender);

    // Digest or HMAC of HashText into HashDigest; true when the field was written.
    bool ComputeHash();

    // ---- Popup menu, copying and pasting, files, key generation ----

    // What the clipboard holds, as a right click on a data field sees it. The values are
    // fixed; 4, 6 and 8 are not used.
    enum ClipboardClass : std::int32_t {
        ccNothing = 0,        // the clipboard did not open, or lists no format
        ccText = 1,           // TEXT that is no hexadecimal key export
        ccNoText = 2,         // formats, but neither "Byte String" nor TEXT data
        ccBytes = 3,          // "Byte String" that is no key export
        ccSharedKey = 5,      // an exported DES / AES key
        ccRsaPublicKey = 7,   // an exported RSA public key
        ccRsaPrivateKey = 9,  // an exported RSA private key
    };
    // The largest block the classification tries key imports on: "Byte String" data of up to
    // this many octets, TEXT data of up to twice as many digits and its terminator. The
    // largest key export is about 10 KB; a larger block is classed without being read.
    static constexpr std::uint32_t MaxKeyTrialOctets = 64 * 1024;
    // How long a right click waits for another program's clipboard in all.
    static constexpr std::chrono::milliseconds ClipboardClickWait{150};

    // The popup menu's items, in menu order (the three formatted copies in a submenu; the
    // paste-as-octets submenu is rebuilt at every right click on a value field).
    kit::MenuItem* PopupItemCopy;
    kit::MenuItem* PopupItemCopyHex;
    kit::MenuItem* PopupItemCopyHexByte;
    kit::MenuItem* PopupItemCopyHexByteC;
    kit::MenuItem* PopupItemCopyHexDetailed;
    kit::MenuItem* PopupItemCopyStr;
    kit::MenuItem* PopupItemPaste;
    kit::MenuItem* PopupItemPasteBinary;
    kit::MenuItem* PopupItemEraseAll;
    kit::MenuItem* PopupItemSeparator1;
    kit::MenuItem* PopupItemCopyKey;
    kit::MenuItem* PopupItemPasteKey;
    kit::MenuItem* PopupItemSeparator2;
    kit::MenuItem* PopupItemOpen;
    kit::MenuItem* PopupItemSave;

    // The right-button press on a data field: classifies the clipboard and sets the items.
    void SharedKeyMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void SharedIvMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void SharedPlainMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void SharedCipherMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaModulusMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaPubExpMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaPrivExpMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaPrime1MouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaPrime2MouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaExp1MouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaExp2MouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaCoeffMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaPlainMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaCipherMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void RsaLabelMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void HashKeyMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void HashTextMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);
    void HashDigestMouseDown(kit::Component* sender, kit::MouseButton button, int x, int y);

    // The popup items' handlers. Each acts on FocusedDataField() and does nothing without one.
    void PopupItemCopyClick(kit::Component* sender);
    void PopupItemCopyHexByteClick(kit::Component* sender);
    void PopupItemCopyHexByteCClick(kit::Component* sender);
    void PopupItemCopyHexDetailedClick(kit::Component* sender);
    void PopupItemCopyStrClick(kit::Component* sender);
    void PopupItemPasteClick(kit::Component* sender);
    // Every item of the paste-as-octets submenu: pastes the format at the item's position.
    void PopupItemPasteBinaryClick(kit::Component* sender);
    void PopupItemEraseAllClick(kit::Component* sender);
    void PopupItemCopyKeyClick(kit::Component* sender);
    void PopupItemPasteKeyClick(kit::Component* sender);
    void PopupItemOpenClick(kit::Component* sender);
    void PopupItemSaveClick(kit::Component* sender);

    // The clipboard's class (ClipboardClass); opens the clipboard for the call only.
    std::int32_t ClassifyClipboard();
    // The data field of the active page that has the keyboard focus; null when none has it.
    kit::RichEdit* FocusedDataField() const;
    // Whether the fields hold an RSA key: a public key (modulus and public exponent), or the
    // private key of the chosen key type.
    bool RsaKeyInFields() const;

    // Copies of a field's value; true when at least one format was placed. The field's
    // octets go as "Byte String" (not by CopyAsString), its text as UNICODETEXT.
    bool CopyValue(kit::RichEdit* field);
    bool CopyFormattedHex(kit::RichEdit* field, const TCopyHexConfiguration& configuration);
    bool CopyAsString(kit::RichEdit* field, const TCopyStrConfiguration& configuration);
    // Pastes into the field's selection; true when the field was written.
    bool PasteValue(kit::RichEdit* field);
    bool PasteClipboardEntryAsBytes(kit::RichEdit* field, std::int32_t index);

    // The window the clipboard is opened for.
    platform::WindowHandle ClipboardOwner() const { return const_cast<TMainForm*>(this); }
    // Refreshes the active page with the list (the frame of the field-writing popup items).
    void RefreshActivePage(const ChangedFieldList& list);

    // ---- Keys through the clipboard ----
    // Export of the key in SharedKey / the RSA key fields placed as "Byte String" and TEXT;
    // true when either was placed.
    bool CopySharedKey();
    bool CopyRsaKey();
    // The clipboard's key (TEXT before "Byte String") imported and shown in the key fields;
    // true when shown. A refused import changes no field.
    bool PasteSharedKey();
    bool PasteRsaKey();

    // ---- Files ----
    // The open dialog's choice read into the field (refreshing the active page), SharedKey or
    // the RSA key fields; false when cancelled or nothing was read.
    bool OpenDataFile(kit::RichEdit* edit);
    bool OpenRsaKeyFile();
    bool OpenSharedKeyFile();
    // The field's value, the RSA key or the DES / AES key saved in the format of the save
    // dialog's filter index; false when cancelled, nothing could be prepared or the file could
    // not be written (a message box names it).
    bool SaveValue(kit::RichEdit* edit);
    bool SaveRsaKey();
    bool SaveSharedKey();
    // The save dialog's type change: the default extension for SaveKind and the type.
    void SaveFileDialogTypeChange(kit::Component* sender);

protected:
    void Loaded() override;

private:
    using Refresh = void (TMainForm::*)(const ChangedFieldList&);
    using Operation = bool (TMainForm::*)();

    // Builds the pages; called by the constructor while the form is being described.
    void CreateFrame();
    void CreateSharedPage();
    void CreateRsaPage();
    void CreateHashPage();
    // One data field: Courier New, always-on scroll bar and the popup menu, registered under its
    // index. The caller binds its Change and KeyPress handlers once the field's first text is
    // in place (the read-only digest's empty line must not run a refresh).
    kit::RichEdit* CreateDataField(QWidget* sheet, FieldIndex index, const QString& name, int left, int top,
                                   int width, int height);
    // The four operation buttons of a page, 75 x 25 at `left`, each with its hint and click.
    struct OperationButton {
        kit::Button*& button;
        const char16_t* name;
        const char16_t* caption;
        const char16_t* hint;
        int top;
        void (TMainForm::*click)(kit::Component*);
    };
    void CreateOperationButtons(QWidget* sheet, int left, std::initializer_list<OperationButton> buttons);
    // A label over a field or choice.
    kit::Label* CreateLabel(QWidget* sheet, const QString& name, const QString& caption, int left, int top);
    // An erase button ("すべて削除", 75 x 25) under a field, with its click handler.
    kit::Button* CreateEraseButton(QWidget* sheet, const QString& name, int left, int top,
                                   void (TMainForm::*click)(kit::Component*));

    // The change handler pattern.
    void RunChangeHandler(Refresh refresh, const ChangedFieldList& list);
    // The operation button pattern; a button given is disabled while the operation runs.
    void RunOperation(kit::Control* output, Operation operation, Refresh refresh, kit::RichEdit* written,
                      kit::Button* selfDisabled = nullptr);
    // The verification button: the lock, Updating, both fields busy and the button disabled
    // around the operation; no field changes and nothing is refreshed.
    void RunVerification(kit::RichEdit* message, kit::RichEdit* signature, kit::Button* button, Operation operation);
    // Normalises a field and stores its flag.
    void NormalizeField(FieldIndex index, int minDigits, int maxDigits);
    // The key filter of the data fields.
    static void DataFieldKeyPress(char16_t& key);
    // Erase button: clears the field and focuses it.
    static void EraseField(kit::RichEdit* field);

    // Reads the DES / AES page's choices into a fresh keyed cipher; the steps shared by the
    // four operations.
    struct SharedSetup;
    bool PrepareSharedCipher(SharedSetup& setup);
    // Encryption or decryption: the steps the two share.
    bool SharedCipherOperation(bool encrypt);
    // The CMAC tag width of the MAC-width text; 0 outside CMAC.
    std::uint32_t SharedMacWidth() const;

    // ---- Popup menu ----
    // The items of the popup menu, and the data fields' mouse-down handlers bound.
    void CreatePopupMenu();
    // The mouse-down handlers' common body.
    void DataFieldMouseDown(kit::RichEdit* field, kit::MouseButton button);
    // Empties the paste-as-octets submenu and fills it with the clipboard's formats.
    void RebuildPasteBinaryMenu();
    // Whether the field's text is not empty and valid.
    bool FieldHasValue(FieldIndex index) const;
    // The frame of the items that write the target field: the update lock and Updating held,
    // the edit run on the target, the active page refreshed with the target when it reports a
    // change.
    void RunTargetEdit(const std::function<bool(kit::RichEdit*)>& edit);
    // Empties the clipboard and places the octets (when there are any) as "Byte String" and
    // the text with its terminator as UNICODETEXT; true when either was placed.
    bool PlaceValue(const quorvel::NOctetString& octets, std::u16string_view text);

    // The RSA page's keys, built from the fields for one operation.
    struct RsaKeys;
    bool BuildRsaPublicKey(RsaKeys& keys) const;
    // The private key of the chosen key type; with withPublicExponent the exponent of RsaPubExp
    // goes into it (exports), else zero (the operations).
    bool BuildRsaPrivateKey(RsaKeys& keys, bool withPublicExponent = false) const;
    // The export of the key in the RSA key fields: the private key of the chosen type when its
    // first private field holds text, else the public key. False when a field read is not
    // hexadecimal or the key cannot be set.
    bool ExportRsaKey(quorvel::NOctetString& exported) const;
    // The export of SharedKey's keys for the chosen algorithm (an odd digit count completed
    // at the start or the end); false when the text is not hexadecimal.
    bool ExportSharedKey(quorvel::NOctetString& exported, bool padLeft) const;
    // An exported key shown in SharedKey / the RSA key fields; false, no field changed, when
    // the import refuses the octets or yields no key that the fields can show. A private key
    // of more than two primes is refused with a message box: `source` names where the key
    // came from and `caption` is the box's caption.
    bool ShowSharedKey(const quorvel::NOctetString& octets);
    bool ShowRsaKey(const quorvel::NOctetString& octets, const QString& source, const QString& caption);
    // Empties the clipboard and places the export as "Byte String" and as hexadecimal TEXT.
    bool PlaceKey(const quorvel::NOctetString& exported);
    // Whether the field is one of the eight RSA key fields.
    bool IsRsaKeyField(const kit::RichEdit* field) const;
    // The key open's dialog and file: false when cancelled or a hexadecimal key file does
    // not decode.
    bool ReadKeyFile(quorvel::NOctetString& octets);
    // The save dialog prepared for the kind and shown; true when confirmed.
    bool ExecuteSaveDialog(std::int32_t kind, const QString& filter);
    // Writes the octets to the save dialog's file, replacing it only when complete; on
    // failure a message box names the file and false is returned.
    bool WriteChosenFile(const quorvel::NOctetString& octets, unsigned mode);
    // The signature parameters of the page's choices (verification and signing).
    bool RsaSignParameters(std::uint32_t& format, quorvel::NRsaDef::rsa_param_type& param) const;

    std::array<kit::RichEdit*, DataFieldCount> dataFields_{};
    // Set while the preset selector's own change handler refreshes: a choice made in the
    // selector applies its preset; every other refresh shows the preset that matches.
    bool presetChosen_ = false;
};
