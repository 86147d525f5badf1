// The main window as the user meets it, offscreen: start-up to the first shown window;
// pasting 1 and 16 MiB of octets as hexadecimal text into the message field (normalised,
// coloured and painted); typing one character at the start and in the middle of a field of
// 64 KiB and of 16 MiB of octets; scrolling a 16 MiB field from its top to its end and
// painting it; selecting and copying it with the keys; hashing a pasted megabyte from the
// button to the painted digest; a 16384-bit CRT signature and decryption from the RSA page's
// buttons beside the library's own operations; opening 4 and 16 MiB binary files into the
// message field and saving 4 MiB back as a hexadecimal text file through the popup menu's
// items, with scripted answers to the file dialogs.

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
#include <QScrollBar>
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

// The message field on the shown hash page, focused.
struct HashPage {
    HashPage() {
        form.Pages->SetActivePage(form.Hash);
        form.show();
        form.HashText->SetFocus();
        Shown(&form);
    }
    TMainForm form;
};

// A key as the window system delivers it to the focused field.
void SendKey(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Argument: MiB of octets.
void BM_PasteIntoHashText(benchmark::State& state) {
    App();
    HashPage page;
    const std::size_t octets = static_cast<std::size_t>(state.range(0)) << 20;
    QGuiApplication::clipboard()->setText(PastedHex(octets, 1));
    for (auto _ : state) {
        page.form.HashText->paste();
        Shown(page.form.HashText);
        state.PauseTiming();
        if (page.form.HashText->TextLength() != static_cast<int>(2 * octets)) state.SkipWithError("not normalised");
        page.form.HashText->Clear();
        Shown(&page.form);
        state.ResumeTiming();
    }
    QGuiApplication::clipboard()->clear();
}
BENCHMARK(BM_PasteIntoHashText)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arguments: KiB of octets in the field, and where the key goes: 0 at the start (every
// character after it moves), 1 in the middle.
void BM_TypeOneCharacter(benchmark::State& state) {
    App();
    HashPage page;
    kit::RichEdit* field = page.form.HashText;
    const std::size_t octets = static_cast<std::size_t>(state.range(0)) << 10;
    Paste(field, PastedHex(octets, 2).replace(QLatin1Char('g'), QLatin1Char('0')));
    QGuiApplication::clipboard()->clear();
    field->SetSelStart(state.range(1) == 0 ? 0 : field->TextLength() / 2);
    Shown(&page.form);
    if (field->TextLength() != static_cast<int>(2 * octets)) return state.SkipWithError("not normalised");
    bool type = true;
    for (auto _ : state) {
        // A digit typed, then taken back with Delete behind it: every iteration one key.
        if (type) {
            SendKey(field, Qt::Key_A, QStringLiteral("a"));
        } else {
            SendKey(field, Qt::Key_Backspace, QStringLiteral("\b"));
        }
        Shown(field);
        type = !type;
    }
}
BENCHMARK(BM_TypeOneCharacter)->Args({64, 0})->Args({64, 1})->Args({16384, 0})->Args({16384, 1})
    ->Unit(benchmark::kMillisecond);

// A field of 16 MiB of octets; what follows the paste.
struct FullHashPage : HashPage {
    FullHashPage() {
        Paste(form.HashText, PastedHex(std::size_t{16} << 20, 6).replace(QLatin1Char('g'), QLatin1Char('0')));
        QGuiApplication::clipboard()->clear();
        form.HashText->SetSelStart(0);
        Shown(&form);
    }
};

void BM_ScrollTopToEnd16MiB(benchmark::State& state) {
    App();
    FullHashPage page;
    QScrollBar* bar = page.form.HashText->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->maximum());
        Shown(page.form.HashText);
        state.PauseTiming();
        bar->setValue(0);
        Shown(page.form.HashText);
        state.ResumeTiming();
    }
    if (bar->maximum() < (1 << 20)) state.SkipWithError("fewer rows than expected");
}
BENCHMARK(BM_ScrollTopToEnd16MiB)->Unit(benchmark::kMillisecond);

void BM_SelectAllAndCopy16MiB(benchmark::State& state) {
    App();
    FullHashPage page;
    kit::RichEdit* field = page.form.HashText;
    for (auto _ : state) {
        SendKey(field, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
        SendKey(field, Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
        Shown(field);
        state.PauseTiming();
        if (QGuiApplication::clipboard()->text().size() != field->TextLength()) state.SkipWithError("not copied");
        QGuiApplication::clipboard()->clear();
        field->SetSelStart(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllAndCopy16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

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

constexpr std::size_t fileOctets = std::size_t{1} << 22;  // the saved value
constexpr qsizetype fileDigits = 2 * static_cast<qsizetype>(fileOctets);
constexpr int binaryOpenFilter = 2;  // "バイナリファイル(*.*)" of the data open dialog
constexpr int hexSaveFilter = 2;     // "Hexファイル(*.txt)" of the data save dialog
constexpr int savedLineWidth = 64;

// Random octets written as a binary file in `dir`; its path.
QString WriteRandomFile(const QTemporaryDir& dir, unsigned seed, std::size_t size = fileOctets) {
    std::mt19937 rng(seed);
    std::string octets(size, '\0');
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
bool OpenIntoHashText(TMainForm& form, const QString& path, std::size_t size = fileOctets) {
    kit::testing::Script().AnswerNextOpen(path, binaryOpenFilter);
    form.PopupItemOpen->Click();
    Shown(form.HashText);
    return kit::testing::Script().PendingAnswers() == 0 && form.HashText->TextLength() == 2 * static_cast<qsizetype>(size) &&
           form.FieldValid[TMainForm::fiHashText];
}

// Argument: MiB of octets in the file.
void BM_OpenBinaryIntoHashText(benchmark::State& state) {
    App();
    kit::testing::Script().Reset();
    QTemporaryDir dir;
    if (!dir.isValid()) return state.SkipWithError("no temporary folder");
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    const QString path = WriteRandomFile(dir, 4, size);
    TMainForm form;
    FocusHashText(form);
    for (auto _ : state) {
        if (!OpenIntoHashText(form, path, size)) {
            state.SkipWithError("field not all the file's digits, valid, after the open");
            break;
        }
        state.PauseTiming();
        form.HashText->Clear();
        Shown(&form);
        state.ResumeTiming();
    }
    kit::testing::Script().Reset();
}
BENCHMARK(BM_OpenBinaryIntoHashText)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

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
