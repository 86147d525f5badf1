// The DES / AES key dialog and its worker: keys for every algorithm and key count, taken by the
// library; the preset list and the radio groups kept in line; stops and releases.
#include "SharedKeyGenUnit.h"

#include "cipher/block_ciphers.h"
#include "codec/text_codec.h"
#include "key_gen_test_support.h"
#include "kit/testing/scripted_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

using keygen_test::ClickAsUser;
using keygen_test::Ended;
using keygen_test::TickUntilTakenIn;
using keygen_test::WaitWithEvents;
using quorvel::NBlockCipherDef;

quorvel::NOctetString Octets(const QString& hex) {
    quorvel::NOctetString out;
    EXPECT_TRUE(quorvel::hexToBytes(hex.toStdString(), out, true));
    return out;
}

class SharedKeyGenDialog : public ::testing::Test {
protected:
    // As the main window prepares the dialog before showing it.
    void Prepare(int algorithm, int cascade, bool lowerCase = true) {
        form.SetLowerCase(lowerCase);
        form.SharedKeyGenAlgs->SetItemIndex(algorithm);
        form.SharedKeyGenCascades->SetItemIndex(cascade);
        form.SharedKeyGenKeyLength->SetCaption(QStringLiteral("0"));
        form.SharedKeyGenTries->SetCaption(QStringLiteral("0"));
        form.ProgressBarSharedKeyGen->SetPosition(0);
        form.SharedKeyGenKey->Clear();
        form.UpdateControls();
    }

    bool RunToEnd() { return TickUntilTakenIn(form.TimerSharedKeyGenTries, {form.TimerSharedKeyGenProgress}); }

    // The user's choice of a preset: the list has the focus while the dialog is shown.
    void ChoosePreset(int index) {
        form.SharedKeyGenCommonAlgs->SetFocus();
        form.SharedKeyGenCommonAlgs->SetItemIndex(index);
        form.SharedKeyGenCommonAlgsChange(form.SharedKeyGenCommonAlgs);
    }

    TSharedKeyGenForm form;
};

// Every algorithm with every keys-and-cascade choice: the label's length, a key of 8, 16, 24 or
// 32 octets a key in the chosen letter case, handed over by OK and taken by the library, which
// encrypts and decrypts a block with it in the chosen cascade.
TEST_F(SharedKeyGenDialog, KeysForEveryAlgorithmAndKeyCount) {
    const int bitsPerKey[] = {56, 128, 192, 256};
    const int octetsPerKey[] = {8, 16, 24, 32};
    const int keyCounts[] = {1, 2, 2, 3, 3};
    const int cascadeKinds[] = {NBlockCipherDef::cascadeSingle, NBlockCipherDef::cascadeEde,
                                NBlockCipherDef::cascadeEee, NBlockCipherDef::cascadeEde, NBlockCipherDef::cascadeEee};
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
        for (int cascade = 0; cascade < 5; ++cascade) {
            SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << ", cascade " << cascade);
            const bool lowerCase = (algorithm + cascade) % 2 == 0;
            Prepare(algorithm, cascade, lowerCase);
            const int keyCount = keyCounts[cascade];
            EXPECT_EQ(form.KeyBits(), bitsPerKey[algorithm] * keyCount);
            EXPECT_EQ(form.SharedKeyGenKeyLength->Caption(), QString::number(bitsPerKey[algorithm] * keyCount));
            kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
                ASSERT_TRUE(form.ButtonSharedKeyGenStart->Enabled());
                form.ButtonSharedKeyGenStart->Click();
                EXPECT_FALSE(form.ButtonSharedKeyGenOk->Enabled());
                ASSERT_TRUE(RunToEnd());
                ASSERT_TRUE(form.ButtonSharedKeyGenOk->Enabled());
                form.ButtonSharedKeyGenOk->Click();
            });
            ASSERT_EQ(form.ShowModal(), kit::mrOk);
            ASSERT_EQ(form.Worker()->Status(), KeyGenFinished);
            EXPECT_EQ(form.ProgressBarSharedKeyGen->Position(), 100);
            EXPECT_EQ(form.SharedKeyGenTries->Caption(), QString::number(form.Worker()->Tries()));
            EXPECT_GE(form.Worker()->Tries(), 1);
            EXPECT_EQ(form.SharedKeyGenAlgs->ItemIndex(), algorithm);
            EXPECT_EQ(form.SharedKeyGenCascades->ItemIndex(), cascade);

            const QString text = form.SharedKeyGenKey->Text();
            EXPECT_EQ(text, lowerCase ? text.toLower() : text.toUpper());
            const quorvel::NOctetString key = Octets(text);
            ASSERT_EQ(key.size(), static_cast<std::size_t>(octetsPerKey[algorithm] * keyCount));
            EXPECT_EQ(key, form.Worker()->Key());
            EXPECT_TRUE(quorvel::NBlockCipherKeyGenerator::isAcceptable(key));

            // The library takes the key in its export form and encrypts in the chosen cascade.
            auto cipher = quorvel::createBlockCipher(algorithm);
            quorvel::NOctetString encoded(2 + key.size());
            encoded[0] = 0x80;
            encoded[1] = static_cast<std::uint8_t>(key.size());
            std::copy(key.begin(), key.end(), encoded.begin() + 2);
            ASSERT_EQ(cipher->importKey(encoded), 0);
            EXPECT_EQ(cipher->keyBytes(), key);
            const NBlockCipherDef::block_cipher_mode_type mode(cascadeKinds[cascade], NBlockCipherDef::chainingEcb);
            const quorvel::NOctetString block(cipher->blockBits() / 8, 0x5A);
            quorvel::NOctetString encrypted;
            quorvel::NOctetString decrypted;
            ASSERT_EQ(cipher->beginEncrypt(mode, 0, 0, {}), 0);
            ASSERT_EQ(cipher->encrypt(block, encrypted), 0);
            EXPECT_NE(encrypted, block);
            ASSERT_EQ(cipher->beginDecrypt(mode, 0, 0, {}), 0);
            ASSERT_EQ(cipher->decrypt(encrypted, decrypted), 0);
            EXPECT_EQ(decrypted, block);
        }
    }
}

// The main window's choices set the preset list: DES with two keys E-D-E shows "2-key Triple
// DES", AES 128 with one key "AES 128", anything else the individual setting; start needs both
// choices.
TEST_F(SharedKeyGenDialog, ChoicesSetThePresetList) {
    struct Case {
        int algorithm;
        int cascade;
        int preset;
        int bits;
    };
    const Case cases[] = {{0, 1, 1, 112}, {1, 0, 2, 128}, {0, 2, 0, 112}, {0, 0, 0, 56},   {1, 1, 0, 256},
                          {3, 4, 0, 768}, {2, 3, 0, 576}, {-1, 0, 0, 0},  {1, -1, 0, 0}};
    for (const Case& c : cases) {
        TSharedKeyGenForm fresh;
        fresh.SharedKeyGenAlgs->SetItemIndex(c.algorithm);
        fresh.SharedKeyGenCascades->SetItemIndex(c.cascade);
        fresh.UpdateControls();
        EXPECT_EQ(fresh.SharedKeyGenCommonAlgs->ItemIndex(), c.preset) << c.algorithm << "/" << c.cascade;
        EXPECT_EQ(fresh.SharedKeyGenKeyLength->Caption(), QString::number(c.bits));
        EXPECT_EQ(fresh.ButtonSharedKeyGenStart->Enabled(), c.bits != 0);
        EXPECT_FALSE(fresh.ButtonSharedKeyGenOk->Enabled());
        EXPECT_EQ(fresh.SharedKeyGenCommonAlgs->Color(), 0x00DDFFCCu) << "the required tint on a white window";
    }
}

// A preset chosen in the list sets both radio groups; the individual setting changes nothing.
// The list's focus left over from a showing does not override the main window's choices made
// before the next one.
TEST_F(SharedKeyGenDialog, PresetsDriveTheChoicesOnlyWhileShown) {
    form.show();
    ChoosePreset(2);
    EXPECT_EQ(form.SharedKeyGenAlgs->ItemIndex(), 1);
    EXPECT_EQ(form.SharedKeyGenCascades->ItemIndex(), 0);
    EXPECT_EQ(form.SharedKeyGenKeyLength->Caption(), "128");
    ChoosePreset(1);
    EXPECT_EQ(form.SharedKeyGenAlgs->ItemIndex(), 0);
    EXPECT_EQ(form.SharedKeyGenCascades->ItemIndex(), 1);
    EXPECT_EQ(form.SharedKeyGenKeyLength->Caption(), "112");
    ChoosePreset(0);
    EXPECT_EQ(form.SharedKeyGenAlgs->ItemIndex(), 0);
    EXPECT_EQ(form.SharedKeyGenCascades->ItemIndex(), 1);
    ChoosePreset(2);
    form.hide();
    ASSERT_TRUE(form.SharedKeyGenCommonAlgs->Focused());

    Prepare(3, 4);
    EXPECT_EQ(form.SharedKeyGenAlgs->ItemIndex(), 3);
    EXPECT_EQ(form.SharedKeyGenCascades->ItemIndex(), 4);
    EXPECT_EQ(form.SharedKeyGenCommonAlgs->ItemIndex(), 0);
    EXPECT_EQ(form.SharedKeyGenKeyLength->Caption(), "768");
}

// Choices changed during a run do not change the run: OK hands over the choices as shown with
// the key as generated. A second run disables OK until its key is shown.
TEST_F(SharedKeyGenDialog, ChoicesChangedDuringARun) {
    Prepare(0, 4);
    form.ButtonSharedKeyGenStart->Click();
    form.SharedKeyGenAlgs->SetItemIndex(3);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form.SharedKeyGenKey->Text().size(), 48);
    EXPECT_EQ(form.SharedKeyGenKeyLength->Caption(), "768");
    EXPECT_TRUE(form.ButtonSharedKeyGenOk->Enabled());

    form.ButtonSharedKeyGenStart->Click();
    EXPECT_FALSE(form.ButtonSharedKeyGenOk->Enabled());
    EXPECT_TRUE(form.SharedKeyGenKey->Text().isEmpty());
    form.TimerSharedKeyGenProgress->Tick();
    EXPECT_EQ(form.ProgressBarSharedKeyGen->Position(), 8) << "moves on from 100";
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form.SharedKeyGenKey->Text().size(), 192);
}

// The title bar's close (the window manager's close request) does what Cancel does, whatever
// state the run is in: a worker still busy is stopped, the timers stop, and no key of the run
// fills the dialog afterwards, not even one the worker reported just before the close. Shown
// again as the main window prepares it, the dialog starts clean and a new run makes its key.
TEST_F(SharedKeyGenDialog, TitleBarCloseDoesWhatCancelDoes) {
    enum class Run { None, JustStarted, Reported, TakenIn };
    const std::pair<const char*, Run> cases[] = {{"idle", Run::None},
                                                 {"just started", Run::JustStarted},
                                                 {"reported, not taken in", Run::Reported},
                                                 {"taken in", Run::TakenIn}};
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        Prepare(3, 4);
        kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
            if (run != Run::None) ClickAsUser(form.ButtonSharedKeyGenStart);
            if (run == Run::Reported) {
                // No events meanwhile: the timers have not seen the end.
                ASSERT_TRUE(quorvel::testing::waitUntil([&] { return Ended(form.Worker()); }));
                ASSERT_TRUE(form.TimerSharedKeyGenTries->Enabled());
            } else if (run == Run::TakenIn) {
                ASSERT_TRUE(RunToEnd());
            }
            form.close();
        });
        ASSERT_EQ(form.ShowModal(), kit::mrCancel);
        EXPECT_FALSE(form.TimerSharedKeyGenTries->Enabled());
        EXPECT_FALSE(form.TimerSharedKeyGenProgress->Enabled());
        if (run == Run::JustStarted) {
            // Stopped if it was still busy, else ended with a key that is not shown.
            ASSERT_TRUE(WaitWithEvents([&] { return Ended(form.Worker()); }));
            EXPECT_TRUE(form.Worker()->Terminated() || form.Worker()->Status() == KeyGenFinished);
        }
        if (run != Run::TakenIn) {
            EXPECT_TRUE(form.SharedKeyGenKey->Text().isEmpty());
        }

        Prepare(1, 0);
        kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
            EXPECT_TRUE(form.ButtonSharedKeyGenStart->Enabled());
            EXPECT_FALSE(form.ButtonSharedKeyGenOk->Enabled());
            EXPECT_TRUE(form.SharedKeyGenKey->Text().isEmpty());
            ClickAsUser(form.ButtonSharedKeyGenStart);
            ASSERT_TRUE(RunToEnd());
            ClickAsUser(form.ButtonSharedKeyGenOk);
        });
        ASSERT_EQ(form.ShowModal(), kit::mrOk);
        EXPECT_EQ(form.SharedKeyGenKey->Text().size(), 32) << "one AES 128 key";
    }
}

// The worker: a stop before its start ends the run with 3 and no key, leaving the cipher
// without a key; a worker without a cipher ends at 0.
TEST(SharedKeyGenThread, StopAndMissingCipher) {
    auto cipher = quorvel::createBlockCipher(3);
    TSharedKeyGenThread stopped;
    stopped.Terminate();
    stopped.StartGeneration(cipher.get(), 3);
    ASSERT_TRUE(WaitWithEvents([&] { return Ended(&stopped); }));
    EXPECT_EQ(stopped.Status(), KeyGenFailed);
    EXPECT_TRUE(stopped.Key().empty());
    EXPECT_TRUE(cipher->keyBytes().empty());

    TSharedKeyGenThread empty;
    empty.StartGeneration(nullptr, 1);
    ASSERT_TRUE(WaitWithEvents([&] { return empty.Finished(); }));
    EXPECT_EQ(empty.Status(), KeyGenNotStarted);
}

// Cancel right after start and destruction right after start: the worker is stopped if it is
// still busy (it then shows nothing), waited for before the cipher goes, and never left running.
TEST(SharedKeyGenDialogLifetime, CancelAndDestroyRightAfterStart) {
    for (int round = 0; round < 20; ++round) {
        auto form = std::make_unique<TSharedKeyGenForm>();
        form->SharedKeyGenAlgs->SetItemIndex(round % 4);
        form->SharedKeyGenCascades->SetItemIndex(round % 5);
        form->ButtonSharedKeyGenStart->Click();
        if (round % 2 == 0) {
            form->ButtonSharedKeyGenCancel->Click();
            EXPECT_EQ(form->ModalResult(), kit::mrCancel);
            ASSERT_TRUE(WaitWithEvents([&] { return Ended(form->Worker()); }));
            if (form->Worker()->Terminated()) {
                EXPECT_FALSE(form->TimerSharedKeyGenTries->Enabled());
            }
        }
        form.reset();
    }
}

}  // namespace
