// Keys through the clipboard and data / key files through the popup operations: what each
// save writes per filter index, files read back into the fields, DER keys exchanged with
// OpenSSL, refused inputs leaving the fields as they were, and failed writes reported.
#include "popup_support.h"

#include "cipher/block_ciphers.h"

#include <QApplication>
#include <QTemporaryDir>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace popup_test;
using namespace mainform_test;

namespace {

Octets ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const QString& path, const Octets& octets) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
}

Octets Ascii(std::string_view text) { return {text.begin(), text.end()}; }

struct OpenSslKey {
    EVP_PKEY* key = nullptr;
    Octets publicDer;
    Octets privateDer;
};

// An RSA key made by OpenSSL with the given number of primes.
OpenSslKey MakeKey(int primes) {
    OpenSslKey k;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_primes(ctx, primes), 1);
    EXPECT_EQ(EVP_PKEY_generate(ctx, &k.key), 1);
    EVP_PKEY_CTX_free(ctx);
    unsigned char* der = nullptr;
    int length = i2d_PublicKey(k.key, &der);
    k.publicDer.assign(der, der + length);
    OPENSSL_free(der);
    der = nullptr;
    length = i2d_PrivateKey(k.key, &der);
    k.privateDer.assign(der, der + length);
    OPENSSL_free(der);
    return k;
}

const OpenSslKey& TwoPrimeKey() {
    static const OpenSslKey key = MakeKey(2);
    return key;
}

// The modulus of a PKCS#1 RSAPrivateKey as OpenSSL's own reader sees it (the EVP decoders
// refuse keys without d or without CRT parts); null when it does not read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool SameModulus(const Octets& der, EVP_PKEY* key) {
    const unsigned char* p = der.data();
    RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size()));
    if (rsa == nullptr) return false;
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    const bool same = n != nullptr && BN_cmp(RSA_get0_n(rsa), n) == 0;
    BN_free(n);
    RSA_free(rsa);
    return same;
}
#pragma GCC diagnostic pop

// Whether OpenSSL reads the DER as an RSA key with the same public part as `key`.
bool SamePublicKey(const Octets& der, bool privateKey, EVP_PKEY* key) {
    const unsigned char* p = der.data();
    EVP_PKEY* read = privateKey ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()))
                                : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
    if (read == nullptr) return false;
    const bool same = EVP_PKEY_eq(read, key) == 1;
    EVP_PKEY_free(read);
    return same;
}

std::string Text(kit::RichEdit* field) { return field->Text().toStdString(); }

}  // namespace

class FilesTest : public PopupTest {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::vector<std::string> RsaTexts() {
        std::vector<std::string> texts;
        for (kit::RichEdit* f : {form->RsaModulus, form->RsaPubExp, form->RsaPrivExp, form->RsaPrime1, form->RsaPrime2,
                                 form->RsaExp1, form->RsaExp2, form->RsaCoeff}) {
            texts.push_back(Text(f));
        }
        return texts;
    }
    // The RSA fields filled from a DER key through the key-file open.
    void OpenRsaDer(const Octets& der) {
        WriteAll(Path("in.key"), der);
        script().AnswerNextOpen(Path("in.key"), 1);
        ASSERT_TRUE(form->OpenRsaKeyFile());
    }
    // A right click on the field with the window active, so that the field takes the focus.
    void Target(kit::RichEdit* field) {
        form->Pages->SetActivePage(static_cast<kit::TabSheet*>(field->parentWidget()));
        QApplication::setActiveWindow(form.get());
        QCoreApplication::processEvents();
        RightClick(field);
    }
    QTemporaryDir dir;
};

// ---- Data files ----

TEST_F(FilesTest, DataFileFormatsAndRoundTrips) {
    std::string digits;
    for (int i = 0; i < 130; ++i) digits += "0123456789abcdef"[i % 16];
    form->Pages->SetActivePage(form->Hash);
    UserReplace(form->HashText, QString::fromStdString(digits));

    for (int index : {1, 2}) {
        script().AnswerNextSave(Path("v.hex"), index);
        ASSERT_TRUE(form->SaveValue(form->HashText));
        const Octets file = ReadAll(Path("v.hex"));
        ASSERT_EQ(file.size(), 132u) << index;
        EXPECT_EQ(file[64], '\n');
        EXPECT_EQ(file[129], '\n');
        EXPECT_NE(file.back(), '\n');
    }
    const auto& shown = script().fileDialogs.back();
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.defaultExt, "dat");
    EXPECT_TRUE(shown.overwritePrompt);
    EXPECT_EQ(shown.filter, "Hexファイル(*.hex)|*.hex|Hexファイル(*.txt)|*.txt|バイナリファイル(*.dat, *.*)|*.*");

    script().AnswerNextSave(Path("v.dat"), 3);
    ASSERT_TRUE(form->SaveValue(form->HashText));
    EXPECT_EQ(ReadAll(Path("v.dat")), FromHex(digits));

    // Back into another field, by each format.
    for (auto [file, index] : {std::pair{"v.hex", 1}, {"v.dat", 2}}) {
        form->HashKey->Clear();
        script().AnswerNextOpen(Path(file), index);
        ASSERT_TRUE(form->OpenDataFile(form->HashKey)) << file;
        EXPECT_EQ(Text(form->HashKey), digits) << file;
        EXPECT_TRUE(form->FieldValid[TMainForm::fiHashKey]);
    }

    // Exactly 64 digits: the line feed closes the file.
    UserReplace(form->HashText, QString::fromStdString(digits.substr(0, 64)));
    script().AnswerNextSave(Path("64.txt"), 2);
    ASSERT_TRUE(form->SaveValue(form->HashText));
    const Octets file = ReadAll(Path("64.txt"));
    ASSERT_EQ(file.size(), 65u);
    EXPECT_EQ(file.back(), '\n');
}

TEST_F(FilesTest, BinaryDataFileShowsInTheChosenCase) {
    WriteAll(Path("b.dat"), {0x00, 0xFF});
    for (auto [alpha, expected] : {std::pair{0, "00ff"}, {1, "00FF"}}) {
        UserPick(form->HexAlpha, alpha);
        script().AnswerNextOpen(Path("b.dat"), 2);
        ASSERT_TRUE(form->OpenDataFile(form->HashText));
        EXPECT_EQ(Text(form->HashText), expected);
    }
}

// A zero octet in a hexadecimal data file is an invalid character like any other: the whole
// file reaches the field, the zero shown as U+FFFD, and the field ends invalid (the text used
// to end at the first zero, so "0102<NUL>ff" read as a valid 0102 and "<NUL>" as an empty field).
TEST_F(FilesTest, ZeroOctetInTextDataFileIsInvalid) {
    form->Pages->SetActivePage(form->Hash);
    const struct {
        const char* what;
        Octets content;
        std::u16string expected;  // after the refresh's clean-up
        int invalidAt;
    } cases[] = {
        {"inside", {'0', '1', '0', '2', 0, ' ', 'f', 'f', '\n'}, u"0102\uFFFDff", 4},
        {"at the end", {'a', 'b', 0}, u"ab\uFFFD", 2},
        {"alone", {0}, u"\uFFFD", 0},
        {"after a Shift_JIS lead octet", {'1', '2', 0x82, 0}, u"12\uFFFD\uFFFD", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserReplace(form->HashText, "abcd");
        ASSERT_TRUE(form->FieldValid[TMainForm::fiHashText]);
        WriteAll(Path("z.txt"), c.content);
        script().AnswerNextOpen(Path("z.txt"), 1);
        ASSERT_TRUE(form->OpenDataFile(form->HashText));
        EXPECT_EQ(form->HashText->Text().toStdU16String(), c.expected);
        EXPECT_FALSE(form->FieldValid[TMainForm::fiHashText]);
        EXPECT_EQ(form->HashText->CharColor(c.invalidAt), invalidColor);
    }
}

TEST_F(FilesTest, DigestIsSaved) {
    UserReplace(form->HashText, "616263");
    form->ButtonHashHash->Click();
    ASSERT_FALSE(form->HashDigest->Text().isEmpty());
    script().AnswerNextSave(Path("d.dat"), 3);
    ASSERT_TRUE(form->SaveValue(form->HashDigest));
    EXPECT_EQ(Hex(ReadAll(Path("d.dat"))), Text(form->HashDigest));
}

TEST_F(FilesTest, DefaultExtensionFollowsKindAndType) {
    const struct {
        std::int32_t kind;
        const char* ext[4];  // index 1, 2, 3, 4
    } table[] = {{0, {"hex", "txt", "", ""}}, {1, {"key", "hex", "txt", ""}}, {2, {"key", "hex", "txt", ""}},
                 {3, {"", "", "", ""}}};
    for (const auto& row : table) {
        form->SaveKind = row.kind;
        for (int index = 1; index <= 4; ++index) {
            form->SaveFileDialog->SetDefaultExt("dat");
            form->SaveFileDialog->SetFilterIndex(index);
            form->SaveFileDialogTypeChange(form->SaveFileDialog);
            EXPECT_EQ(form->SaveFileDialog->DefaultExt(), row.ext[index - 1]) << row.kind << " " << index;
        }
    }
    // The type picked in the dialog gives a typed name its extension; the index stays for
    // the next save of any kind.
    form->SharedAlgs->SetItemIndex(0);
    UserReplace(form->SharedKey, "0123456789abcdef");
    script().AnswerNextSave(Path("k"), 1);
    ASSERT_TRUE(form->SaveSharedKey());
    EXPECT_TRUE(QFile::exists(Path("k.key")));
    UserReplace(form->HashText, "00");
    script().AnswerNextSave(Path("v"), 3);
    ASSERT_TRUE(form->SaveValue(form->HashText));
    EXPECT_TRUE(QFile::exists(Path("v"))) << "binary: no extension added";
    script().AnswerNextSave(Path("k2"), 3);
    ASSERT_TRUE(form->SaveSharedKey());
    EXPECT_EQ(script().fileDialogs.back().filterIndex, 3);
    EXPECT_EQ(script().fileDialogs.back().defaultExt, "dat");
    EXPECT_TRUE(QFile::exists(Path("k2.dat"))) << "no type change reported: the key save keeps dat";
}

// ---- DES / AES key files ----

TEST_F(FilesTest, SharedKeyFiles) {
    form->SharedAlgs->SetItemIndex(0);
    UserReplace(form->SharedKey, "0123456789ABCDEF");
    script().AnswerNextSave(Path("des.hex"), 2);
    ASSERT_TRUE(form->SaveSharedKey());
    EXPECT_EQ(ReadAll(Path("des.hex")), Ascii("80080123456789abcdef"));
    script().AnswerNextSave(Path("des.key"), 1);
    ASSERT_TRUE(form->SaveSharedKey());
    EXPECT_EQ(ReadAll(Path("des.key")), FromHex("80080123456789abcdef"));

    for (auto [file, index] : {std::pair{"des.hex", 2}, {"des.key", 1}}) {
        form->SharedKey->Clear();
        script().AnswerNextOpen(Path(file), index);
        ASSERT_TRUE(form->OpenSharedKeyFile()) << file;
        EXPECT_EQ(Text(form->SharedKey), "0123456789abcdef") << file;
    }

    // A DES key under AES-128 gives no key: refused, the field keeps its text. Three DES keys
    // under AES-128 give the first 16 octets.
    form->SharedAlgs->SetItemIndex(1);
    UserReplace(form->SharedKey, "ffeeddccbbaa99887766554433221100");
    script().AnswerNextOpen(Path("des.key"), 1);
    EXPECT_FALSE(form->OpenSharedKeyFile());
    EXPECT_EQ(Text(form->SharedKey), "ffeeddccbbaa99887766554433221100");
    const std::string three = "8018" "0123456789abcdef" "1123456789abcdef" "2123456789abcdef";
    WriteAll(Path("three.key"), FromHex(three));
    script().AnswerNextOpen(Path("three.key"), 1);
    ASSERT_TRUE(form->OpenSharedKeyFile());
    EXPECT_EQ(Text(form->SharedKey), three.substr(4, 32));
}

TEST_F(FilesTest, MalformedKeyFilesChangeNothing) {
    OpenRsaDer(TwoPrimeKey().publicDer);
    UserReplace(form->SharedKey, "0123456789abcdef");
    const auto rsaBefore = RsaTexts();
    const struct {
        const char* what;
        Octets content;
        int index;
    } cases[] = {
        {"0x prefix", Ascii("0x8008 0123456789abcdef"), 2},
        {"odd digit count", Ascii("80080123456789abcde"), 2},
        {"comma", Ascii("80,08"), 2},
        {"not DER", FromHex("31080123456789abcdef"), 1},
        {"truncated", FromHex("3082"), 1},
        {"empty", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(Path("bad"), c.content);
        script().AnswerNextOpen(Path("bad"), c.index);
        EXPECT_FALSE(form->OpenSharedKeyFile());
        EXPECT_EQ(Text(form->SharedKey), "0123456789abcdef");
        script().AnswerNextOpen(Path("bad"), c.index);
        form->OpenRsaKeyFile();
        EXPECT_EQ(RsaTexts(), rsaBefore);
    }
}

// ---- RSA key files and OpenSSL ----

TEST_F(FilesTest, RsaKeyFilesExchangedWithOpenSsl) {
    const OpenSslKey& k = TwoPrimeKey();
    // A CRT private key: the five CRT parts, no private exponent.
    OpenRsaDer(k.privateDer);
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), 1);
    EXPECT_TRUE(form->RsaPrivExp->Text().isEmpty());
    EXPECT_EQ(Text(form->RsaPubExp), "010001");
    for (kit::RichEdit* f : {form->RsaPrime1, form->RsaPrime2, form->RsaExp1, form->RsaExp2, form->RsaCoeff}) {
        EXPECT_FALSE(f->Text().isEmpty());
    }
    for (int index : {1, 2, 3}) {
        script().AnswerNextSave(Path("crt"), index);
        ASSERT_TRUE(form->SaveRsaKey());
    }
    EXPECT_TRUE(SameModulus(ReadAll(Path("crt.dat")), k.key)) << "modulus p*q; no type change yet: dat";
    const Octets hexFile = ReadAll(Path("crt.txt"));
    EXPECT_EQ(hexFile[64], '\n');
    const auto crtTexts = RsaTexts();
    for (kit::RichEdit* f : {form->RsaModulus, form->RsaPrime1}) f->Clear();
    script().AnswerNextOpen(Path("crt.txt"), 2);
    ASSERT_TRUE(form->OpenRsaKeyFile());
    EXPECT_EQ(RsaTexts(), crtTexts) << "hexadecimal key file read back, line feeds skipped";

    // A plain private key (n, e, d) saved and read back; OpenSSL reads its DER.
    const std::string n = Text(form->RsaModulus);
    Octets dDer;
    {
        BIGNUM* d = nullptr;
        ASSERT_EQ(EVP_PKEY_get_bn_param(k.key, OSSL_PKEY_PARAM_RSA_D, &d), 1);
        char* hex = BN_bn2hex(d);
        form->RsaKeyTypes->SetItemIndex(0);
        UserReplace(form->RsaPrivExp, hex);
        OPENSSL_free(hex);
        BN_free(d);
    }
    script().AnswerNextSave(Path("plain.key"), 1);
    ASSERT_TRUE(form->SaveRsaKey());
    const Octets plain = ReadAll(Path("plain.key"));
    EXPECT_TRUE(SameModulus(plain, k.key));
    form->RsaKeyTypes->SetItemIndex(1);
    OpenRsaDer(plain);
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), 0);
    EXPECT_EQ(Text(form->RsaModulus), n);
    EXPECT_FALSE(form->RsaPrivExp->Text().isEmpty());
    EXPECT_TRUE(form->RsaPrime1->Text().isEmpty());

    // The public key.
    OpenRsaDer(k.publicDer);
    EXPECT_TRUE(form->RsaPrivExp->Text().isEmpty());
    script().AnswerNextSave(Path("pub.key"), 1);
    ASSERT_TRUE(form->SaveRsaKey());
    EXPECT_EQ(ReadAll(Path("pub.key")), k.publicDer);
    EXPECT_TRUE(SamePublicKey(k.publicDer, false, k.key));
}

// ---- Keys through the clipboard ----

TEST_F(FilesTest, CopyAndPasteKeys) {
    form->SharedAlgs->SetItemIndex(1);
    UserReplace(form->SharedKey, "000102030405060708090A0B0C0D0E0F");
    ASSERT_TRUE(form->CopySharedKey());
    EXPECT_EQ(Read(ByteString()), FromHex("8010000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(Read(platform::CF_TEXT), AnsiTerminated("8010000102030405060708090a0b0c0d0e0f"));
    form->SharedKey->Clear();
    ASSERT_TRUE(form->PasteSharedKey());
    EXPECT_EQ(Text(form->SharedKey), "000102030405060708090a0b0c0d0e0f");

    // TEXT wins over "Byte String", even when it is not hexadecimal.
    Place({{platform::CF_TEXT, AnsiTerminated("zz")}, {ByteString(), FromHex("8010000102030405060708090a0b0c0d0e0f")}});
    UserReplace(form->SharedKey, "ff");
    EXPECT_FALSE(form->PasteSharedKey());
    EXPECT_EQ(Text(form->SharedKey), "ff");

    const OpenSslKey& k = TwoPrimeKey();
    Place({{ByteString(), k.privateDer}});
    ASSERT_TRUE(form->PasteRsaKey());
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), 1);
    ASSERT_TRUE(form->CopyRsaKey());
    EXPECT_TRUE(SameModulus(*Read(ByteString()), k.key));
    Place({{ByteString(), k.publicDer}});
    ASSERT_TRUE(form->PasteRsaKey());
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), 1) << "a public key keeps the key type";
    EXPECT_TRUE(form->RsaPrime1->Text().isEmpty());
}

// ---- Mends ----

// An element too short for one key of the algorithm sets no key: the paste fails and the
// field keeps its text (it used to be emptied with success reported).
TEST_F(FilesTest, PasteOfTooShortSharedKeyFails) {
    form->SharedAlgs->SetItemIndex(1);
    UserReplace(form->SharedKey, "00112233445566778899aabbccddeeff");
    Place({{ByteString(), FromHex("80080123456789abcdef")}});
    EXPECT_FALSE(form->PasteSharedKey());
    EXPECT_EQ(Text(form->SharedKey), "00112233445566778899aabbccddeeff");
}

// A key field that is not hexadecimal ends the copy as it ends the save (it used to be read
// as zero: valid n and e with d = 12g4 exported a private key with d = 0).
TEST_F(FilesTest, CopyOfRsaKeyWithInvalidFieldFails) {
    OpenRsaDer(TwoPrimeKey().publicDer);
    form->RsaKeyTypes->SetItemIndex(0);
    UserReplace(form->RsaPrivExp, "12g4");
    Place({{ByteString(), Octets{1, 2}}});
    EXPECT_FALSE(form->CopyRsaKey());
    EXPECT_EQ(Read(ByteString()), (Octets{1, 2})) << "clipboard untouched";
    script().AnswerNextSave(Path("x.key"), 1);
    EXPECT_FALSE(form->SaveRsaKey());
    EXPECT_FALSE(QFile::exists(Path("x.key")));
}

// A key of three primes cannot be shown in p and q fields: refused, fields untouched (it used
// to show the first two primes' parts as if they were the key), and said in a message box
// naming where the key came from (the refusal used to be silent while the paste item stayed
// enabled).
TEST_F(FilesTest, MultiPrimeKeyIsRefusedWithAMessage) {
    const OpenSslKey three = MakeKey(3);
    OpenRsaDer(TwoPrimeKey().publicDer);
    const auto before = RsaTexts();
    WriteAll(Path("m.key"), three.privateDer);
    WriteAll(Path("m.hex"), Ascii(Hex(three.privateDer)));
    const struct {
        const char* what;
        std::function<bool()> run;
        bool result;
        QString source;
        QString caption;
    } cases[] = {
        {"paste",
         [&] {
             Place({{ByteString(), three.privateDer}});
             return form->PasteRsaKey();
         },
         false, "クリップボード", "鍵を貼り付け"},
        {"key file",
         [&] {
             script().AnswerNextOpen(Path("m.key"), 1);
             return form->OpenRsaKeyFile();
         },
         true, Path("m.key"), "開く"},
        {"hexadecimal key file",
         [&] {
             script().AnswerNextOpen(Path("m.hex"), 2);
             return form->OpenRsaKeyFile();
         },
         true, Path("m.hex"), "開く"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script().messages.clear();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(RsaTexts(), before);
        ASSERT_EQ(script().messages.size(), 1u);
        EXPECT_EQ(script().messages[0].caption, c.caption);
        EXPECT_TRUE(script().messages[0].text.contains(c.source)) << script().messages[0].text.toStdString();
        EXPECT_TRUE(script().messages[0].text.contains("素数が3つ以上")) << script().messages[0].text.toStdString();
    }
    // A key of two primes still reads without a word.
    script().messages.clear();
    Place({{ByteString(), TwoPrimeKey().privateDer}});
    EXPECT_TRUE(form->PasteRsaKey());
    EXPECT_EQ(form->RsaKeyTypes->ItemIndex(), 1);
    EXPECT_TRUE(script().messages.empty());
    EVP_PKEY_free(three.key);
}

// A save that cannot create its file reports it in a message box naming the file and
// returns false; an existing file in the way stays as it was.
TEST_F(FilesTest, FailedSaveIsReported) {
    UserReplace(form->HashText, "0102");
    const QString missing = Path("no/such/folder/v.hex");
    script().messages.clear();
    script().AnswerNextSave(missing, 1);
    EXPECT_FALSE(form->SaveValue(form->HashText));
    ASSERT_EQ(script().messages.size(), 1u);
    EXPECT_TRUE(script().messages[0].text.contains(missing));
    EXPECT_FALSE(QFile::exists(missing));

    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    script().AnswerNextSave(Path("taken"), 3);
    EXPECT_FALSE(form->SaveValue(form->HashText));
    EXPECT_EQ(script().messages.size(), 2u);
    EXPECT_TRUE(QFileInfo(Path("taken")).isDir());
}

// A file the platform does not open (a folder, or above its size limit) reads nothing: the
// open fails and the field keeps its text.
TEST_F(FilesTest, UnreadableFilesLeaveTheField) {
    UserReplace(form->HashText, "abcd");
    {
        std::ofstream big(Path("big.dat").toStdString(), std::ios::binary);
    }
    std::filesystem::resize_file(Path("big.dat").toStdString(), platform::maxDataOctets + 1);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const char* name : {"big.dat", "folder", "missing"}) {
        for (int index : {1, 2}) {
            script().AnswerNextOpen(Path(name), index);
            EXPECT_FALSE(form->OpenDataFile(form->HashText)) << name;
            EXPECT_EQ(Text(form->HashText), "abcd") << name;
        }
    }
}

// The popup items route by the field under the menu: a data field opens and saves its value,
// SharedKey and the RSA key fields their keys; the digest field is never opened.
TEST_F(FilesTest, ItemsRouteByTheTarget) {
    Target(form->HashDigest);
    if (form->FocusedDataField() != form->HashDigest) GTEST_SKIP() << "the platform gives no focus here";
    form->PopupItemOpen->Click();
    EXPECT_EQ(script().fileDialogs.size(), 0u) << "the digest field is not opened";

    WriteAll(Path("v.hex"), Ascii("01 02\n"));
    script().AnswerNextOpen(Path("v.hex"), 1);
    Target(form->HashText);
    form->PopupItemOpen->Click();
    EXPECT_EQ(Text(form->HashText), "0102");
    EXPECT_TRUE(form->FieldValid[TMainForm::fiHashText]);
    EXPECT_TRUE(LockIsFree(form->UpdateLock));
    EXPECT_FALSE(form->Updating);

    // The key open refreshes the RSA page, which enables the save.
    WriteAll(Path("in.key"), TwoPrimeKey().publicDer);
    script().AnswerNextOpen(Path("in.key"), 1);
    Target(form->RsaPubExp);
    form->PopupItemOpen->Click();
    EXPECT_TRUE(form->FieldValid[TMainForm::fiRsaModulus]);
    script().AnswerNextSave(Path("pub"), 2);
    Target(form->RsaModulus);
    form->PopupItemSave->Click();
    EXPECT_EQ(script().fileDialogs.back().filter.toStdString(),
              "鍵ファイル(*.key)|*.key|Hexファイル(*.hex)|*.hex|Hexファイル(*.txt)|*.txt");
    EXPECT_EQ(ReadAll(Path("pub.hex")).size(), TwoPrimeKey().publicDer.size() * 2 + 4) << "lines of 64 digits";
    EXPECT_TRUE(script().exceptions.empty());
}
