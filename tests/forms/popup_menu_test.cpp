// The data fields' popup menu: its items, the classification of the clipboard (with keys
// exported by OpenSSL and by the cipher library), the enabled items of every field for each
// kind of clipboard content, the focused field as the target, and the submenu of formats
// rebuilt at every right click.
#include "popup_support.h"

#include "cipher/block_ciphers.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

using namespace popup_test;
using namespace mainform_test;

namespace {

// PKCS#1 RSAPublicKey and RSAPrivateKey of a key pair made by OpenSSL.
struct RsaExports {
    Octets publicKey;
    Octets privateKey;
};

const RsaExports& OpenSslRsaKey() {
    static const RsaExports exports = [] {
        RsaExports e;
        EVP_PKEY* key = EVP_RSA_gen(1024);
        EXPECT_NE(key, nullptr);
        unsigned char* der = nullptr;
        int length = i2d_PublicKey(key, &der);
        e.publicKey.assign(der, der + length);
        OPENSSL_free(der);
        der = nullptr;
        length = i2d_PrivateKey(key, &der);
        e.privateKey.assign(der, der + length);
        OPENSSL_free(der);
        EVP_PKEY_free(key);
        return e;
    }();
    return exports;
}

// The export of a DES / AES key made by the cipher library.
Octets SharedKeyExport(std::int32_t algorithm, std::size_t keyOctets) {
    auto cipher = quorvel::createBlockCipher(algorithm);
    Octets key(keyOctets);
    for (std::size_t i = 0; i < keyOctets; ++i) key[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    EXPECT_EQ(cipher->setKeyBytes(key), 0);
    return cipher->exportKey();
}

std::string LowerHex(const Octets& octets) { return Hex(octets); }

// The RSA page's key types and its OAEP encryption format, under which the label is in use.
enum { keyPlain = 0, keyCrt = 1, cipherOaep = 2 };

}  // namespace

TEST_F(PopupTest, MenuItemsInOrder) {
    std::vector<std::string> items;
    kit::MenuItem& menu = form->PopupMenuDataIo->Items();
    for (int i = 0; i < menu.Count(); ++i) {
        items.push_back(menu.Item(i)->Name().toStdString() + " " + menu.Item(i)->Caption().toStdString());
    }
    const std::vector<std::string> expected = {
        "PopupItemCopy 値をコピー(&C)",
        "PopupItemCopyHex 値を16進書式付きでコピー(&F)",
        "PopupItemCopyStr 値を文字列としてコピー(&T)...",
        "PopupItemPaste 貼り付け(&V)",
        "PopupItemPasteBinary バイト列と見なして貼り付け(&G)",
        "PopupItemEraseAll すべて削除(&D)",
        "PopupItemSeparator1 -",
        "PopupItemCopyKey 鍵をコピー(&H)",
        "PopupItemPasteKey 鍵を貼り付け(&J)",
        "PopupItemSeparator2 -",
        "PopupItemOpen 開く(&O)...",
        "PopupItemSave 保存(&S)...",
    };
    EXPECT_EQ(items, expected);
    ASSERT_EQ(form->PopupItemCopyHex->Count(), 3);
    EXPECT_EQ(form->PopupItemCopyHex->Item(0)->Caption(), "バイト区切り - 99 99 (&B)");
    EXPECT_EQ(form->PopupItemCopyHex->Item(1)->Caption(), "バイト区切りC言語 - 0x99, 0x99 (&C)");
    EXPECT_EQ(form->PopupItemCopyHex->Item(2)->Caption(), "詳細指定(&D)...");
    EXPECT_TRUE(form->PopupItemSeparator1->IsSeparator());
    EXPECT_TRUE(form->PopupItemSeparator2->IsSeparator());
    for (int i = 0; i < TMainForm::DataFieldCount; ++i) EXPECT_EQ(form->DataField(i)->Popup(), form->PopupMenuDataIo);
}

TEST_F(PopupTest, ClipboardClasses) {
    const RsaExports& rsa = OpenSslRsaKey();
    const Octets des = SharedKeyExport(0, 8);
    const Octets aes = SharedKeyExport(3, 32);
    ASSERT_EQ(des.front(), 0x80);
    ASSERT_EQ(aes.front(), 0x80);
    const std::uint32_t bs = ByteString();
    using F = std::vector<std::pair<std::uint32_t, Octets>>;
    struct Case {
        const char* what;
        F formats;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"empty", {}, TMainForm::ccNothing},
        {"TEXT of digits, odd count", {{platform::CF_TEXT, AnsiTerminated("00112")}}, TMainForm::ccText},
        {"TEXT with a 0x prefix", {{platform::CF_TEXT, AnsiTerminated("0x0011")}}, TMainForm::ccText},
        {"TEXT of hexadecimal that is no key", {{platform::CF_TEXT, AnsiTerminated("00 11\r\n22")}}, TMainForm::ccText},
        {"UNICODETEXT alone (TEXT derived)", {{platform::CF_UNICODETEXT, Utf16Terminated(u"鍵 key")}},
         TMainForm::ccText},
        {"Byte String holding a value", {{bs, {0x00, 0x11}}}, TMainForm::ccBytes},
        {"Byte String: RSA public key", {{bs, rsa.publicKey}}, TMainForm::ccRsaPublicKey},
        {"Byte String: RSA private key", {{bs, rsa.privateKey}}, TMainForm::ccRsaPrivateKey},
        {"Byte String: DES key", {{bs, des}}, TMainForm::ccSharedKey},
        {"Byte String: AES-256 key", {{bs, aes}}, TMainForm::ccSharedKey},
        {"TEXT: RSA public key in hexadecimal",
         {{platform::CF_TEXT, AnsiTerminated(LowerHex(rsa.publicKey))}}, TMainForm::ccRsaPublicKey},
        {"TEXT: RSA private key in upper-case hexadecimal",
         {{platform::CF_TEXT, AnsiTerminated(QHex(rsa.privateKey).toUpper().toStdString())}},
         TMainForm::ccRsaPrivateKey},
        {"TEXT of a DES key element", {{platform::CF_TEXT, AnsiTerminated("8008 0011223344556677")}},
         TMainForm::ccSharedKey},
        // The cipher library's import sets the key from the element, so an element too short
        // for one key is refused.
        {"TEXT 8000: an empty key element", {{platform::CF_TEXT, AnsiTerminated("8000")}}, TMainForm::ccText},
        {"Byte String of a value beside the TEXT of a key",
         {{bs, {0x00, 0x11}}, {platform::CF_TEXT, AnsiTerminated(LowerHex(rsa.publicKey))}}, TMainForm::ccBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.formats);
        EXPECT_EQ(form->ClassifyClipboard(), c.expected);
        EXPECT_FALSE(store->acquired());
    }

    // A picture alone: formats, but neither "Byte String" nor TEXT.
    Place({});
    store->putWithoutMemoryBlock(2);
    EXPECT_EQ(form->ClassifyClipboard(), TMainForm::ccNoText);

    // Held open by another program: nothing.
    Place({{bs, rsa.publicKey}});
    store->holdElsewhere(true);
    EXPECT_EQ(form->ClassifyClipboard(), TMainForm::ccNothing);
    store->holdElsewhere(false);
}

// Key imports are tried only on blocks that can be key exports: "Byte String" of up to
// 64 KiB, TEXT of up to twice as many digits. A DES key element followed by anything is
// accepted by the import, so a large block that starts with one shows where the trial stops.
TEST_F(PopupTest, KeyTrialOnlyOnBlocksUpTo64KiB) {
    const std::uint32_t limit = TMainForm::MaxKeyTrialOctets;
    Octets block = SharedKeyExport(0, 8);
    block.resize(limit, 0x5A);
    Place({{ByteString(), block}});
    EXPECT_EQ(form->ClassifyClipboard(), TMainForm::ccSharedKey) << "64 KiB: tried";
    block.push_back(0x5A);
    Place({{ByteString(), block}});
    EXPECT_EQ(form->ClassifyClipboard(), TMainForm::ccBytes) << "64 KiB + 1: not read";

    std::string digits = "80080011223344556677";
    digits.resize(2 * limit, '0');
    Place({{platform::CF_TEXT, AnsiTerminated(digits)}});
    EXPECT_EQ(form->ClassifyClipboard(), TMainForm::ccSharedKey) << "the digits of 64 KiB: tried";
    digits += "00";
    Place({{platform::CF_TEXT, AnsiTerminated(digits)}});
    EXPECT_EQ(form->ClassifyClipboard(), TMainForm::ccText) << "longer: text, not read";
}

// The enabled items of all 18 fields for five kinds of clipboard content. The fields: a DES
// key, an empty IV, "0011" in every value field, an RSA public key (modulus and public
// exponent) with the other key parts empty, and a digest. The RSA page enables only the key
// fields of its key type and the label only for OAEP, and a disabled field takes no right
// click: each field is clicked under the key type that enables it.
TEST_F(PopupTest, EnabledItemsOfEveryField) {
    UserPick(form->RsaCipherFormats, cipherOaep);
    form->SharedAlgs->SetItemIndex(0);
    form->SharedCascades->SetItemIndex(0);
    UserReplace(form->SharedKey, "0011223344556677");
    for (kit::RichEdit* field : {form->SharedPlain, form->SharedCipher, form->RsaPlain, form->RsaCipher, form->RsaLabel,
                                 form->HashKey, form->HashText}) {
        UserReplace(field, "0011");
    }
    UserReplace(form->RsaModulus, "c5");
    UserReplace(form->RsaPubExp, "03");
    form->HashUtilizers->SetItemIndex(1);  // HMAC: the key field in use
    form->ButtonHashHash->Click();
    ASSERT_EQ(form->HashDigest->TextLength(), 40);
    ASSERT_TRUE(form->HashKey->isEnabled());

    const std::uint32_t bs = ByteString();
    const RsaExports& rsa = OpenSslRsaKey();
    enum Clip { Empty, Value, PublicKey, DesKey, Picture, ClipCount };
    auto place = [&](int clip) {
        switch (clip) {
            case Empty: Place({}); break;
            case Value: Place({{bs, {0x00, 0x11}}, {platform::CF_UNICODETEXT, Utf16Terminated(u"0011")}}); break;
            case PublicKey: Place({{bs, rsa.publicKey}}); break;
            case DesKey: Place({{bs, SharedKeyExport(0, 8)}}); break;
            case Picture: Place({}); store->putWithoutMemoryBlock(2); break;
        }
    };
    struct Row {
        kit::RichEdit* field;
        const char* enabled[ClipCount];  // Empty, Value, PublicKey, DesKey, Picture
        int keyType = keyPlain;
    };
    const char* const value[] = {"CFTDOS", "CFTVGDOS", "CFTVGDOS", "CFTVGDOS", "CFTGDOS"};
    const char* const keyPart[] = {"CFTDHOS", "CFTVDHOS", "CFTDHJOS", "CFTDHOS", "CFTDHOS"};
    const char* const emptyKeyPart[] = {"HOS", "VHOS", "HJOS", "HOS", "HOS"};
    auto row = [](kit::RichEdit* field, const char* const (&e)[ClipCount], int keyType = keyPlain) {
        return Row{field, {e[0], e[1], e[2], e[3], e[4]}, keyType};
    };
    const Row rows[] = {
        {form->SharedKey, {"CFTDHOS", "CFTVDHOS", "CFTDHOS", "CFTDHJOS", "CFTDHOS"}},
        {form->SharedIv, {"O", "VO", "O", "O", "O"}},
        row(form->SharedPlain, value),       row(form->SharedCipher, value),
        row(form->RsaModulus, keyPart),      row(form->RsaPubExp, keyPart),
        row(form->RsaPrivExp, emptyKeyPart), row(form->RsaPrime1, emptyKeyPart, keyCrt),
        row(form->RsaPrime2, emptyKeyPart, keyCrt), row(form->RsaExp1, emptyKeyPart, keyCrt),
        row(form->RsaExp2, emptyKeyPart, keyCrt),   row(form->RsaCoeff, emptyKeyPart, keyCrt),
        row(form->RsaPlain, value),          row(form->RsaCipher, value),
        row(form->RsaLabel, value),          row(form->HashKey, value),
        row(form->HashText, value),
        {form->HashDigest, {"CFTDS", "CFTDS", "CFTDS", "CFTDS", "CFTDS"}},
    };
    for (int clip = 0; clip < ClipCount; ++clip) {
        place(clip);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.field->Name().toStdString() + " / clipboard " + std::to_string(clip));
            form->RsaKeyTypes->SetItemIndex(r.keyType);
            ASSERT_TRUE(r.field->Enabled());
            const int opensBefore = store->opens;
            RightClick(r.field);
            EXPECT_EQ(EnabledItems(), r.enabled[clip]);
            EXPECT_EQ(form->FocusedDataField(), r.field) << "the right-clicked field is the target";
            if (r.field == form->HashDigest) {
                EXPECT_EQ(store->opens, opensBefore) << "the clipboard is not opened";
            }
        }
    }
    EXPECT_TRUE(script().exceptions.empty());
}

// The private key of the chosen key type counts as a key in the fields; a CRT key needs no
// modulus. Only the key fields the key type enables take a right click: the private exponent
// under CRT and the CRT parts under non-CRT are disabled and leave the items as they are.
TEST_F(PopupTest, RsaKeyInTheFieldsByKeyType) {
    Place({});
    form->RsaKeyTypes->SetItemIndex(keyCrt);
    for (kit::RichEdit* f : {form->RsaPrime1, form->RsaPrime2, form->RsaExp1, form->RsaExp2, form->RsaCoeff}) {
        UserReplace(f, "0b");
    }
    for (int i = TMainForm::fiRsaModulus; i <= TMainForm::fiRsaCoeff; ++i) {
        if (i == TMainForm::fiRsaPrivExp) continue;
        SCOPED_TRACE(form->DataField(i)->Name().toStdString());
        RightClick(form->DataField(i));
        EXPECT_EQ(form->FocusedDataField(), form->DataField(i));
        EXPECT_TRUE(form->PopupItemCopyKey->Enabled());
        EXPECT_TRUE(form->PopupItemSave->Enabled());
    }
    RightClick(form->RsaModulus);
    EXPECT_FALSE(form->PopupItemCopy->Enabled());
    ASSERT_FALSE(form->RsaPrivExp->Enabled());
    RightClick(form->RsaPrivExp);
    EXPECT_EQ(form->FocusedDataField(), form->RsaModulus) << "a disabled field takes no right click";
    EXPECT_TRUE(form->PopupItemOpen->Enabled());

    form->RsaKeyTypes->SetItemIndex(keyPlain);
    for (kit::RichEdit* f : {form->RsaModulus, form->RsaPubExp, form->RsaPrivExp}) {
        SCOPED_TRACE(f->Name().toStdString());
        RightClick(f);
        EXPECT_EQ(form->FocusedDataField(), f);
        EXPECT_FALSE(form->PopupItemCopyKey->Enabled()) << "CRT parts do not make a non-CRT key";
        EXPECT_FALSE(form->PopupItemSave->Enabled());
    }
    UserReplace(form->RsaModulus, "c5");
    UserReplace(form->RsaPrivExp, "07");
    RightClick(form->RsaPubExp);
    EXPECT_TRUE(form->PopupItemCopyKey->Enabled()) << "modulus and private exponent";
    EXPECT_TRUE(form->PopupItemSave->Enabled());
    UserReplace(form->RsaPrivExp, "0g");
    RightClick(form->RsaPrivExp);
    EXPECT_FALSE(form->PopupItemCopyKey->Enabled()) << "an invalid private exponent is no value";
    EXPECT_FALSE(form->PopupItemSave->Enabled());
    ASSERT_FALSE(form->RsaCoeff->Enabled());
    form->RsaCoeff->SetFocus();
    EXPECT_EQ(form->FocusedDataField(), form->RsaPrivExp) << "a disabled field takes no focus";
}

// The submenu lists the clipboard's formats at every right click on a value field, each item
// made anew; a right click on any other field leaves it empty and disabled.
TEST_F(PopupTest, FormatSubmenuRebuiltAtEveryRightClick) {
    const std::uint32_t bs = ByteString();
    Place({{bs, {0x00, 0x11}}, {platform::CF_UNICODETEXT, Utf16Terminated(u"0011")}});
    store->putWithoutMemoryBlock(2);
    RightClick(form->SharedPlain);
    EXPECT_TRUE(form->PopupItemPasteBinary->Enabled());
    EXPECT_EQ(SubItems(), (std::vector<std::string>{
                              "PopupItemPasteBinary0:Byte String", "PopupItemPasteBinary1:UNICODETEXT",
                              "PopupItemPasteBinary2:BITMAP(off)", "PopupItemPasteBinary3:TEXT",
                              "PopupItemPasteBinary4:OEMTEXT"}));
    const kit::MenuItem* first = form->PopupItemPasteBinary->Item(0);
    EXPECT_EQ(first->MenuIndex(), 0);

    Place({{platform::CF_TEXT, AnsiTerminated("abc")}});
    RightClick(form->HashText);
    EXPECT_EQ(SubItems(), (std::vector<std::string>{"PopupItemPasteBinary0:TEXT", "PopupItemPasteBinary1:UNICODETEXT",
                                                    "PopupItemPasteBinary2:OEMTEXT"}));
    EXPECT_EQ(form->PopupItemPasteBinary->SubMenu()->actions().size(), 3) << "no action of the last list is left";

    RightClick(form->RsaModulus);
    EXPECT_FALSE(form->PopupItemPasteBinary->Enabled());
    EXPECT_TRUE(SubItems().empty());
    EXPECT_TRUE(form->PopupItemPasteBinary->SubMenu()->actions().isEmpty());

    // Opened for the classification but not for the listing: enabled, empty.
    Place({{bs, {0x01}}});
    RightClick(form->HashText);
    ASSERT_EQ(SubItems().size(), 1u);
    store->holdElsewhere(true);
    RightClick(form->HashText);
    EXPECT_FALSE(form->PopupItemPasteBinary->Enabled()) << "held elsewhere: nothing";
    EXPECT_TRUE(SubItems().empty());
    store->holdElsewhere(false);
}

// A press of the left button changes nothing; only the right one sets the items.
TEST_F(PopupTest, OnlyTheRightButtonSetsTheItems) {
    Place({{ByteString(), {0x00}}});
    RightClick(form->SharedPlain);
    ASSERT_EQ(EnabledItems(), "VGO");
    const int opens = store->opens;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), form->RsaModulus->viewport()->mapToGlobal(QPointF(4, 4)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    form->Pages->SetActivePage(form->RSA);
    QCoreApplication::sendEvent(form->RsaModulus->viewport(), &press);
    EXPECT_EQ(EnabledItems(), "VGO");
    EXPECT_EQ(store->opens, opens);
    EXPECT_EQ(SubItems().size(), 1u);
}

// The target is the focused data field of the active page; none when the focus is elsewhere.
TEST_F(PopupTest, FocusedDataFieldOfTheActivePage) {
    form->Pages->SetActivePage(form->RSA);
    UserPick(form->RsaCipherFormats, cipherOaep);  // the label is in use only for OAEP
    form->RsaLabel->SetFocus();
    EXPECT_EQ(form->FocusedDataField(), form->RsaLabel);
    form->HexAlpha->SetFocus();
    EXPECT_EQ(form->FocusedDataField(), nullptr);
    form->Pages->SetActivePage(form->Hash);
    form->HashDigest->SetFocus();
    EXPECT_EQ(form->FocusedDataField(), form->HashDigest);
}
