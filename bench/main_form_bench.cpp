// The main window as the user meets it, offscreen: start-up to the first shown window,
// pasting a megabyte of octets as hexadecimal text into the message field (normalised,
// coloured and painted), typing one character into a field of 64 KiB octets, and hashing the
// pasted megabyte from the button to the painted digest; a 16384-bit CRT signature and
// decryption from the RSA page's buttons beside the library's own operations; opening a
// 4 MiB binary file into the message field and saving it back as a hexadecimal text file
// through the popup menu's items, with scripted answers to the file dialogs.

#include <benchmark/benchmark.h>

#include "MainUnit.h"
#include "kit/testing/scripted_services.h"
#include "offscreen_app.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

using bench::App;

// Everything the window has queued (layout, paint) done, and the field painted.
void Shown(QWidget* widget) {
    QCoreApplication::processEvents();
    widget->repaint();
}

// Octets as the user pastes them: "hh " per octet, a line break after every 32, and one
// character that is no digit in every 64 KiB so that the colouring has runs to paint.
QString PastedHex(std::size_t octets, unsigned seed) {
    static const char digits[] = "0123456789ABCDEF";
    std::mt19937 rng(seed);
    QString text;
    text.reserve(static_cast<qsizetype>(octets * 3 + octets / 32));
    for (std::size_t i = 0; i < octets; ++i) {
        const unsigned v = rng() & 0xFF;
        text += QLatin1Char(digits[v >> 4]);
        text += QLatin1Char(i % 65536 == 65535 ? 'g' : digits[v & 15]);
        text += QLatin1Char(i % 32 == 31 ? '\n' : ' ');
    }
    return text;
}

// Through the clipboard and the control's own paste, as Ctrl+V does.
void Paste(kit::RichEdit* field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field->paste();
}

void BM_StartUpToShownWindow(benchmark::State& state) {
    App();
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>();
        form->show();
        Shown(form.get());
        state.PauseTiming();
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond);

void BM_PasteMebibyteIntoHashText(benchmark::State& state) {
    App();
    TMainForm form;
    form.Pages->SetActivePage(form.Hash);
    form.show();
    Shown(&form);
    const QString pasted = PastedHex(std::size_t{1} << 20, 1);
    QGuiApplication::clipboard()->setText(pasted);
    for (auto _ : state) {
        form.HashText->paste();
        Shown(form.HashText);
        state.PauseTiming();
        if (form.HashText->TextLength() != (2 << 20)) state.SkipWithError("not normalised");
        form.HashText->Clear();
        Shown(&form);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteMebibyteIntoHashText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypeOneCharacterInto64KiB(benchmark::State& state) {
    App();
    TMainForm form;
    form.Pages->SetActivePage(form.Hash);
    form.show();
    Paste(form.HashText, PastedHex(std::size_t{1} << 16, 2).remove(QLatin1Char('g')));
    form.HashText->SetFocus();
    form.HashText->SetSelStart(form.HashText->TextLength() / 2);
    Shown(&form);
    bool type = true;
    for (auto _ : state) {
        // A digit typed, then taken back with Backspace: every iteration one key.
        QKeyEvent key(QEvent::KeyPress, type ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                      type ? QStringLiteral("a") : QStringLiteral("\b"));
        QCoreApplication::sendEvent(form.HashText, &key);
        Shown(form.HashText);
        type = !type;
    }
}
BENCHMARK(BM_TypeOneCharacterInto64KiB)->Unit(benchmark::kMillisecond);

void BM_HashMebibyteFromTheButton(benchmark::State& state) {
    App();
    TMainForm form;
    form.Pages->SetActivePage(form.Hash);
    form.show();
    Paste(form.HashText, PastedHex(std::size_t{1} << 20, 3).replace(QLatin1Char('g'), QLatin1Char('0')));
    Shown(&form);
    if (!form.ButtonHashHash->Enabled()) state.SkipWithError("message not valid");
    for (auto _ : state) {
        form.ButtonHashHash->Click();
        Shown(form.HashDigest);
    }
}
BENCHMARK(BM_HashMebibyteFromTheButton)->Unit(benchmark::kMillisecond);

// ---- Files through the popup menu: a 4 MiB value in a temporary folder.

constexpr std::size_t fileOctets = std::size_t{1} << 22;
constexpr qsizetype fileDigits = 2 * static_cast<qsizetype>(fileOctets);
constexpr int binaryOpenFilter = 2;  // "バイナリファイル(*.*)" of the data open dialog
constexpr int hexSaveFilter = 2;     // "Hexファイル(*.txt)" of the data save dialog
constexpr int savedLineWidth = 64;

// Random octets written as a binary file in `dir`; its path.
QString WriteRandomFile(const QTemporaryDir& dir, unsigned seed) {
    std::mt19937 rng(seed);
    std::string octets(fileOctets, '\0');
    for (char& o : octets) o = static_cast<char>(rng() & 0xFF);
    const QString path = dir.filePath(QStringLiteral("random.dat"));
    std::ofstream(path.toStdString(), std::ios::binary).write(octets.data(), static_cast<std::streamsize>(octets.size()));
    return path;
}

// The form on the hash page with the message field focused, as the right click leaves it
// before the popup item runs.
void FocusHashText(TMainForm& form) {
    form.Pages->SetActivePage(form.Hash);
    form.show();
    form.HashText->SetFocus();
    Shown(&form);
}

// The popup's open item on the message field, the binary filter answered, to the shown field.
bool OpenIntoHashText(TMainForm& form, const QString& path) {
    kit::testing::Script().AnswerNextOpen(path, binaryOpenFilter);
    form.PopupItemOpen->Click();
    Shown(form.HashText);
    return kit::testing::Script().PendingAnswers() == 0 && form.HashText->TextLength() == fileDigits &&
           form.FieldValid[TMainForm::fiHashText];
}

void BM_OpenBinary4MiBIntoHashText(benchmark::State& state) {
    App();
    kit::testing::Script().Reset();
    QTemporaryDir dir;
    if (!dir.isValid()) return state.SkipWithError("no temporary folder");
    const QString path = WriteRandomFile(dir, 4);
    TMainForm form;
    FocusHashText(form);
    for (auto _ : state) {
        if (!OpenIntoHashText(form, path)) {
            state.SkipWithError("field not 8 Mi valid digits after the open");
            break;
        }
        state.PauseTiming();
        form.HashText->Clear();
        Shown(&form);
        state.ResumeTiming();
    }
    kit::testing::Script().Reset();
}
BENCHMARK(BM_OpenBinary4MiBIntoHashText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveHashText4MiBAsHexText(benchmark::State& state) {
    App();
    kit::testing::Script().Reset();
    QTemporaryDir dir;
    if (!dir.isValid()) return state.SkipWithError("no temporary folder");
    TMainForm form;
    FocusHashText(form);
    if (!OpenIntoHashText(form, WriteRandomFile(dir, 5))) return state.SkipWithError("value not opened");
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    // Every 64 digits closed by a line feed.
    const std::uintmax_t expectedSize = static_cast<std::uintmax_t>(fileDigits + fileDigits / savedLineWidth);
    for (auto _ : state) {
        kit::testing::Script().AnswerNextSave(path, hexSaveFilter);
        form.PopupItemSave->Click();
        state.PauseTiming();
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path.toStdString(), error);
        if (error || size != expectedSize || kit::testing::Script().PendingAnswers() != 0 ||
            !kit::testing::Script().messages.empty()) {
            state.SkipWithError("file not 8 Mi digits and their line feeds");
            break;
        }
        std::filesystem::remove(path.toStdString(), error);
        state.ResumeTiming();
    }
    kit::testing::Script().Reset();
}
BENCHMARK(BM_SaveHashText4MiBAsHexText)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The RSA page with a 16384-bit CRT key: from the button to the shown result, beside the
// library's own operation on the same key. The key is made by OpenSSL once (minutes) and kept
// in the PEM file named by VANTARO_RSA16384_PEM, else rsa16384.pem in the working directory.

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using RsaNumber = quorvel::NRsaPrivateKey<16384>::number_type;

EVP_PKEY* Key16384() {
    static Pkey key = [] {
        const QByteArray path = qEnvironmentVariableIsSet("VANTARO_RSA16384_PEM")
                                    ? qgetenv("VANTARO_RSA16384_PEM")
                                    : QByteArray("rsa16384.pem");
        if (FILE* in = std::fopen(path.constData(), "r")) {
            Pkey read(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr));
            std::fclose(in);
            if (read) return read;
        }
        EVP_PKEY* made = nullptr;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 16384) == 1) {
            EVP_PKEY_keygen(ctx, &made);
        }
        EVP_PKEY_CTX_free(ctx);
        if (FILE* out = std::fopen(path.constData(), "w")) {
            if (made != nullptr) PEM_write_PrivateKey(out, made, nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(out);
        }
        return Pkey(made);
    }();
    return key.get();
}

quorvel::NOctetString KeyOctets(const char* name) {
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(Key16384(), name, &bn);
    quorvel::NOctetString octets(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, octets.data());
    BN_free(bn);
    return octets;
}

QString HexText(const quorvel::NOctetString& octets) {
    static const char digits[] = "0123456789abcdef";
    QString text;
    for (std::uint8_t o : octets) {
        text += QLatin1Char(digits[o >> 4]);
        text += QLatin1Char(digits[o & 15]);
    }
    return text;
}

RsaNumber KeyNumber(const char* name) {
    quorvel::NOctetString octets = KeyOctets(name);
    octets.insert(octets.begin(), 0);
    return RsaNumber(octets, true);
}

// The library's CRT key, as the page builds it: (q, dQ, -), (p, dP, qInv), e zero.
std::unique_ptr<quorvel::NRsaPrivateKey<16384>> LibraryKey() {
    auto key = std::make_unique<quorvel::NRsaPrivateKey<16384>>();
    std::vector<quorvel::NRsaPrivateKey<16384>::prime_triplet_type> triplets(2);
    triplets[0].prime = KeyNumber(OSSL_PKEY_PARAM_RSA_FACTOR2);
    triplets[0].exponent = KeyNumber(OSSL_PKEY_PARAM_RSA_EXPONENT2);
    triplets[1].prime = KeyNumber(OSSL_PKEY_PARAM_RSA_FACTOR1);
    triplets[1].exponent = KeyNumber(OSSL_PKEY_PARAM_RSA_EXPONENT1);
    triplets[1].coefficient = KeyNumber(OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    key->setCrtKey(triplets, RsaNumber());
    return key;
}

const quorvel::NOctetString rsaMessage(100, 0x5A);

// A v1.5 cipher text of the message under the key.
quorvel::NOctetString RsaCipherText() {
    quorvel::NRsaPublicKey<16384> pub;
    quorvel::NOctetString n = KeyOctets(OSSL_PKEY_PARAM_RSA_N);
    quorvel::NOctetString e = KeyOctets(OSSL_PKEY_PARAM_RSA_E);
    n.insert(n.begin(), 0);
    e.insert(e.begin(), 0);
    pub.setKey(RsaNumber(n, true), RsaNumber(e, true));
    quorvel::NOctetString c;
    pub.beginEncrypt(0, quorvel::NRsaDef::formatPkcs1V15, {}, {});
    pub.encrypt(rsaMessage, c);
    return c;
}

// The page with the CRT key, the message and its cipher text; PKCS#1 v1.5 with SHA-256.
struct RsaPage {
    RsaPage() {
        form.Pages->SetActivePage(form.RSA);
        form.show();
        form.RsaKeyTypes->SetItemIndex(1);
        const std::pair<kit::RichEdit*, const char*> parts[] = {
            {form.RsaModulus, OSSL_PKEY_PARAM_RSA_N},        {form.RsaPubExp, OSSL_PKEY_PARAM_RSA_E},
            {form.RsaPrime1, OSSL_PKEY_PARAM_RSA_FACTOR1},   {form.RsaPrime2, OSSL_PKEY_PARAM_RSA_FACTOR2},
            {form.RsaExp1, OSSL_PKEY_PARAM_RSA_EXPONENT1},   {form.RsaExp2, OSSL_PKEY_PARAM_RSA_EXPONENT2},
            {form.RsaCoeff, OSSL_PKEY_PARAM_RSA_COEFFICIENT1}};
        for (const auto& [field, name] : parts) Paste(field, HexText(KeyOctets(name)));
        form.RsaSignHashAlgs->SetItemIndex(8);
        form.RsaSignHashAlgsChange(form.RsaSignHashAlgs);
        Paste(form.RsaPlain, HexText(rsaMessage));
        Shown(&form);
    }
    TMainForm form;
};

void BM_RsaPageSign16384Crt(benchmark::State& state) {
    App();
    if (Key16384() == nullptr) return state.SkipWithError("no key");
    RsaPage page;
    if (!page.form.ButtonRsaSign->Enabled()) return state.SkipWithError("signing not enabled");
    for (auto _ : state) {
        page.form.ButtonRsaSign->Click();
        Shown(page.form.RsaCipher);
    }
    if (page.form.RsaCipher->TextLength() != 4096) state.SkipWithError("no signature");
}
BENCHMARK(BM_RsaPageSign16384Crt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibrarySign16384Crt(benchmark::State& state) {
    if (Key16384() == nullptr) return state.SkipWithError("no key");
    const auto key = LibraryKey();
    quorvel::NOctetString signature;
    for (auto _ : state) {
        key->beginSign(0, quorvel::NRsaDef::formatPkcs1V15, quorvel::NRsaDef::rsa_param_type(8), {});
        key->sign(rsaMessage, signature);
    }
    if (signature.size() != 2048) state.SkipWithError("no signature");
}
BENCHMARK(BM_LibrarySign16384Crt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RsaPageDecrypt16384Crt(benchmark::State& state) {
    App();
    if (Key16384() == nullptr) return state.SkipWithError("no key");
    RsaPage page;
    Paste(page.form.RsaCipher, HexText(RsaCipherText()));
    Shown(&page.form);
    if (!page.form.ButtonRsaDecrypt->Enabled()) return state.SkipWithError("decryption not enabled");
    for (auto _ : state) {
        page.form.ButtonRsaDecrypt->Click();
        Shown(page.form.RsaPlain);
    }
    if (page.form.RsaPlain->TextLength() != 200) state.SkipWithError("no plain text");
}
BENCHMARK(BM_RsaPageDecrypt16384Crt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibraryDecrypt16384Crt(benchmark::State& state) {
    if (Key16384() == nullptr) return state.SkipWithError("no key");
    const auto key = LibraryKey();
    const quorvel::NOctetString cipherText = RsaCipherText();
    quorvel::NOctetString plainText;
    for (auto _ : state) {
        key->beginDecrypt(0, quorvel::NRsaDef::formatPkcs1V15, {}, {});
        key->decrypt(cipherText, plainText);
    }
    if (plainText != rsaMessage) state.SkipWithError("not decrypted");
}
BENCHMARK(BM_LibraryDecrypt16384Crt)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
