// The RSA key-pair dialog and its worker: keys generated through the dialog's own handlers and
// checked by GMP, OpenSSL and the library; cancelling, restarting and destroying during a run;
// the elapsed time across the wrap of the tick count; the activity bar; the enabling of start
// and OK.
#include <thread>
#include <atomic>
#include "RsaKeyGenUnit.h"

#include "bigint/gmp_oracle.h"
#include "key_gen_test_support.h"
#include "kit/testing/scripted_services.h"
#include "platform/system.h"
#include "rsa/rsa_test_support.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

using keygen_test::ClickAsUser;
using keygen_test::Ended;
using keygen_test::TickUntilTakenIn;
using keygen_test::WaitWithEvents;
using quorvel::testing::Number;
using quorvel::testing::PrivateKey;
using quorvel::testing::PublicKey;
using quorvel::testing::Triplet;

mpz_class Mpz(const QString& hex) { return mpz_class(hex.toStdString(), 16); }
bool IsPrime(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) > 0; }
std::uint32_t Width(const mpz_class& x) { return static_cast<std::uint32_t>(mpz_sizeinbase(x.get_mpz_t(), 2)); }
mpz_class Inverse(const mpz_class& x, const mpz_class& m) {
    mpz_class y;
    EXPECT_NE(mpz_invert(y.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t()), 0);
    return y;
}
mpz_class Unsigned(const quorvel::NOctetString& octets) {
    return quorvel::testing::octetsToMpz(quorvel::testing::concat({0}, octets));
}
Number LibNumber(const QString& hex) { return quorvel::testing::hexNumber(hex.toStdString()); }

class RsaKeyGenDialog : public ::testing::Test {
protected:
    // As the main window prepares the dialog before showing it.
    void Prepare(int keyType, int bits, bool lowerCase = true) {
        form.SetLowerCase(lowerCase);
        form.RsaKeyGenKeyTypes->SetItemIndex(keyType);
        form.RsaKeyGenKeyLengthUpDown->SetMax(16384);
        form.RsaKeyGenKeyLengthUpDown->SetMin(128);
        form.RsaKeyGenKeyLengthUpDown->SetPosition(bits);
        form.RsaKeyGenTime->SetCaption(QStringLiteral("00:00:00"));
        form.RsaKeyGenTries->SetCaption(QStringLiteral("0"));
        form.ProgressBarRsaKeyGen->SetPosition(0);
        for (kit::RichEdit* field : Fields()) field->Clear();
        form.UpdateControls();
    }

    bool RunToEnd() {
        return TickUntilTakenIn(form.TimerRsaKeyGenTries, {form.TimerRsaKeyGenProgress, form.TimerRsaKeyGenTime});
    }

    // Waits until the worker of the last start has entered its generation.
    bool WaitUntilRunning() {
        return WaitWithEvents([&] { return form.Worker() != nullptr && form.Worker()->Status() == KeyGenRunning; });
    }

    bool TimersOff() const {
        return !form.TimerRsaKeyGenTries->Enabled() && !form.TimerRsaKeyGenProgress->Enabled() &&
               !form.TimerRsaKeyGenTime->Enabled();
    }

    std::vector<kit::RichEdit*> Fields() const {
        return {form.RsaKeyGenModulus, form.RsaKeyGenPubExp, form.RsaKeyGenPrivExp, form.RsaKeyGenPrime1,
                form.RsaKeyGenPrime2,  form.RsaKeyGenExp1,   form.RsaKeyGenExp2,    form.RsaKeyGenCoeff};
    }
    std::vector<kit::RichEdit*> CrtFields() const {
        return {form.RsaKeyGenPrime1, form.RsaKeyGenPrime2, form.RsaKeyGenExp1, form.RsaKeyGenExp2,
                form.RsaKeyGenCoeff};
    }

    TRsaKeyGenForm form;
};

struct KeyCase {
    int keyType;  // 0 plain, 1 CRT
    int bits;
    bool lowerCase;
    const char* exponent;
};

class RsaKeyGenDialogKeys : public RsaKeyGenDialog, public ::testing::WithParamInterface<KeyCase> {};

// Start, the timers, OK: the main window's reading of the dialog gets a sound key pair of the
// exact length in the chosen letter case, and the library encrypts and decrypts with it.
TEST_P(RsaKeyGenDialogKeys, OkHandsOverASoundKeyPair) {
    const KeyCase c = GetParam();
    Prepare(c.keyType, c.bits, c.lowerCase);
    EXPECT_TRUE(form.ButtonRsaKeyGenStart->Enabled());
    EXPECT_FALSE(form.ButtonRsaKeyGenOk->Enabled());
    kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        ClickAsUser(form.ButtonRsaKeyGenStart);
        ASSERT_TRUE(RunToEnd());
        ClickAsUser(form.ButtonRsaKeyGenOk);
    });
    ASSERT_EQ(form.ShowModal(), kit::mrOk);
    ASSERT_EQ(form.Worker()->Status(), KeyGenFinished);
    EXPECT_EQ(form.ProgressBarRsaKeyGen->Position(), 100);
    EXPECT_TRUE(TimersOff());
    EXPECT_EQ(form.RsaKeyGenTries->Caption(), QString::number(form.Worker()->Tries()));
    EXPECT_GT(form.Worker()->Tries(), 0);

    for (kit::RichEdit* field : Fields()) {
        const QString text = field->Text();
        EXPECT_EQ(text, c.lowerCase ? text.toLower() : text.toUpper()) << field->Name().toStdString();
    }
    const mpz_class n = Mpz(form.RsaKeyGenModulus->Text());
    const mpz_class e = Mpz(form.RsaKeyGenPubExp->Text());
    EXPECT_EQ(Width(n), static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(form.RsaKeyGenModulus->Text().size(), (c.bits + 7) / 8 * 2) << "no leading zero octet";
    EXPECT_EQ(form.RsaKeyGenPubExp->Text().toLower(), QString::fromLatin1(c.exponent));

    // The texts are the numbers of the key objects the worker filled.
    EXPECT_TRUE(form.GeneratedPublicKey()->modulus() == LibNumber(form.RsaKeyGenModulus->Text()));
    EXPECT_TRUE(form.GeneratedPrivateKey()->publicExponent() == LibNumber(form.RsaKeyGenPubExp->Text()));

    PublicKey publicKey;
    ASSERT_EQ(publicKey.setKey(LibNumber(form.RsaKeyGenModulus->Text()), LibNumber(form.RsaKeyGenPubExp->Text())), 0);
    PrivateKey privateKey;
    if (c.keyType == 0) {
        for (kit::RichEdit* field : CrtFields()) EXPECT_TRUE(field->Text().isEmpty()) << field->Name().toStdString();
        const mpz_class d = Mpz(form.RsaKeyGenPrivExp->Text());
        EXPECT_LT(d, n);
        // m^(e d) = m for every m exactly when e d = 1 modulo lcm(p - 1, q - 1).
        gmp_randclass random(gmp_randinit_default);
        random.seed(c.bits);
        for (int i = 0; i < 8; ++i) {
            const mpz_class m = random.get_z_range(n);
            mpz_class back;
            mpz_class ed = e * d;
            mpz_powm(back.get_mpz_t(), m.get_mpz_t(), ed.get_mpz_t(), n.get_mpz_t());
            EXPECT_EQ(back, m);
        }
        ASSERT_EQ(privateKey.setKey(LibNumber(form.RsaKeyGenModulus->Text()), LibNumber(form.RsaKeyGenPrivExp->Text()),
                                    LibNumber(form.RsaKeyGenPubExp->Text())),
                  0);
    } else {
        EXPECT_TRUE(form.RsaKeyGenPrivExp->Text().isEmpty());
        const mpz_class p = Mpz(form.RsaKeyGenPrime1->Text());
        const mpz_class q = Mpz(form.RsaKeyGenPrime2->Text());
        EXPECT_TRUE(IsPrime(p));
        EXPECT_TRUE(IsPrime(q));
        EXPECT_EQ(p * q, n);
        EXPECT_EQ(Mpz(form.RsaKeyGenExp1->Text()), Inverse(e, p - 1));
        EXPECT_EQ(Mpz(form.RsaKeyGenExp2->Text()), Inverse(e, q - 1));
        EXPECT_EQ(Mpz(form.RsaKeyGenCoeff->Text()), Inverse(q, p));
        mpz_class lambda;
        const mpz_class pm1 = p - 1;
        const mpz_class qm1 = q - 1;
        mpz_lcm(lambda.get_mpz_t(), pm1.get_mpz_t(), qm1.get_mpz_t());
        const mpz_class d = Inverse(e, lambda);
        EXPECT_EQ(mpz_class(e * d % lambda), 1);
        const std::vector<Triplet> triplets = {
            {LibNumber(form.RsaKeyGenPrime2->Text()), LibNumber(form.RsaKeyGenExp2->Text()), Number()},
            {LibNumber(form.RsaKeyGenPrime1->Text()), LibNumber(form.RsaKeyGenExp1->Text()),
             LibNumber(form.RsaKeyGenCoeff->Text())}};
        ASSERT_EQ(privateKey.setCrtKey(triplets, LibNumber(form.RsaKeyGenPubExp->Text())), 0);
        // OpenSSL's full check of the key as the library exports it.
        const auto key = quorvel::testing::opensslRead(privateKey.exportKey(), true);
        ASSERT_TRUE(key);
        EXPECT_TRUE(quorvel::testing::opensslAccepts(key.get()));
    }

    // The library encrypts with the public texts and decrypts with the private ones.
    const std::size_t k = (static_cast<std::size_t>(c.bits) + 7) / 8;
    quorvel::NOctetString message(k - 11);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7 + 1);
    quorvel::NOctetString cipherText;
    quorvel::NOctetString plainText;
    ASSERT_EQ(publicKey.beginEncrypt(0, quorvel::NRsaDef::formatPkcs1V15, {}, {}), 0);
    ASSERT_EQ(publicKey.encrypt(message, cipherText), 0);
    ASSERT_EQ(privateKey.beginDecrypt(0, quorvel::NRsaDef::formatPkcs1V15, {}, {}), 0);
    ASSERT_EQ(privateKey.decrypt(cipherText, plainText), 0);
    EXPECT_EQ(plainText, message);
}

INSTANTIATE_TEST_SUITE_P(Keys, RsaKeyGenDialogKeys,
                         ::testing::Values(KeyCase{0, 256, true, "11"}, KeyCase{1, 256, false, "11"},
                                           KeyCase{1, 323, true, "11"}, KeyCase{0, 324, true, "010001"},
                                           KeyCase{0, 512, false, "010001"}, KeyCase{1, 512, true, "010001"},
                                           KeyCase{1, 128, true, "11"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.keyType == 0 ? "plain" : "crt") +
                                    std::to_string(info.param.bits) + (info.param.lowerCase ? "lower" : "upper");
                         });

// The worker itself: a CRT key of three primes (the dialog asks for two) puts p = the prime of
// triplet 1 and q = that of triplet 0 into its results; a length the generator cannot make and
// a worker stopped before its start end with 3 and no results; a worker without key objects
// ends at 0.
TEST(RsaKeyGenThread, ResultsAndFailures) {
    {
        PublicKey publicKey;
        PrivateKey privateKey;
        TRsaKeyGenThread worker;
        EXPECT_EQ(worker.Status(), KeyGenNotStarted);
        worker.StartGeneration(&privateKey, &publicKey, 1024, 3);
        ASSERT_TRUE(WaitWithEvents([&] { return Ended(&worker); }));
        ASSERT_EQ(worker.Status(), KeyGenFinished);
        const auto& triplets = privateKey.primes();
        ASSERT_EQ(triplets.size(), 3u);
        mpz_class product = 1;
        for (const Triplet& t : triplets) product *= quorvel::testing::toMpz(t.prime);
        const mpz_class n = Unsigned(worker.Modulus());
        EXPECT_EQ(product, n);
        EXPECT_EQ(Width(n), 1024u);
        EXPECT_EQ(Unsigned(worker.Prime1()),
                  quorvel::testing::toMpz(triplets[1].prime));
        EXPECT_EQ(Unsigned(worker.Prime2()),
                  quorvel::testing::toMpz(triplets[0].prime));
        EXPECT_TRUE(worker.PrivateExponent().empty());
        const auto key = quorvel::testing::opensslRead(privateKey.exportKey(), true);
        ASSERT_TRUE(key);
        EXPECT_TRUE(quorvel::testing::opensslAccepts(key.get()));
    }
    struct Failing {
        int bits;
        bool stopFirst;
    };
    for (const Failing f : {Failing{16385, false}, Failing{15, false}, Failing{4096, true}}) {
        PublicKey publicKey;
        PrivateKey privateKey;
        TRsaKeyGenThread worker;
        if (f.stopFirst) worker.Terminate();
        worker.StartGeneration(&privateKey, &publicKey, f.bits, 0);
        ASSERT_TRUE(WaitWithEvents([&] { return Ended(&worker); }));
        EXPECT_EQ(worker.Status(), KeyGenFailed) << f.bits;
        for (const auto* result : {&worker.Modulus(), &worker.PublicExponent(), &worker.PrivateExponent(),
                                   &worker.Prime1(), &worker.Prime2(), &worker.Exponent1(), &worker.Exponent2(),
                                   &worker.Coefficient()}) {
            EXPECT_TRUE(result->empty());
        }
    }
    TRsaKeyGenThread empty;
    empty.StartGeneration(nullptr, nullptr, 256, 0);
    ASSERT_TRUE(WaitWithEvents([&] { return empty.Finished(); }));
    EXPECT_EQ(empty.Status(), KeyGenNotStarted);
}

// Cancel during a long run stops the worker without waiting: the timers stop, the worker ends
// with 3, start becomes available again, and a new run then produces a key.
TEST_F(RsaKeyGenDialog, CancelStopsALongRunAndANewRunFollows) {
    Prepare(0, 8192);
    kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
        ClickAsUser(form.ButtonRsaKeyGenStart);
        ASSERT_TRUE(WaitUntilRunning());
        EXPECT_FALSE(form.ButtonRsaKeyGenStart->Enabled());
        EXPECT_FALSE(form.ButtonRsaKeyGenOk->Enabled());
        ClickAsUser(form.ButtonRsaKeyGenCancel);
    });
    ASSERT_EQ(form.ShowModal(), kit::mrCancel);
    EXPECT_TRUE(TimersOff());
    EXPECT_TRUE(form.Worker()->Terminated());
    ASSERT_TRUE(WaitWithEvents([&] { return Ended(form.Worker()); }));
    EXPECT_EQ(form.Worker()->Status(), KeyGenFailed);
    for (kit::RichEdit* field : Fields()) EXPECT_TRUE(field->Text().isEmpty());

    Prepare(1, 256);
    EXPECT_TRUE(form.ButtonRsaKeyGenStart->Enabled());
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form.Worker()->Status(), KeyGenFinished);
    EXPECT_EQ(Width(Mpz(form.RsaKeyGenModulus->Text())), 256u);
    EXPECT_TRUE(form.ButtonRsaKeyGenOk->Enabled());
}

// Cancel right after start, while the new worker may not have entered its run yet (status 0):
// the run is still stopped rather than left to finish an 8192-bit key in the background.
// Start is available again at once: the stopped worker is waited for by the next start.
TEST_F(RsaKeyGenDialog, CancelRightAfterStartStopsTheRun) {
    Prepare(0, 8192);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ClickAsUser(form.ButtonRsaKeyGenCancel);
    EXPECT_EQ(form.ModalResult(), kit::mrCancel);
    EXPECT_TRUE(form.Worker()->Terminated());
    EXPECT_TRUE(TimersOff());
    form.UpdateControls();
    EXPECT_TRUE(form.ButtonRsaKeyGenStart->Enabled());
    ASSERT_TRUE(WaitWithEvents([&] { return Ended(form.Worker()); }));
    EXPECT_EQ(form.Worker()->Status(), KeyGenFailed);
}

// Start right after Cancel does not wait for the stopped worker: the new run starts at once
// with a worker of its own, the old one (with the keys it fills) is kept aside until it has
// ended, and the tries timer then releases it. The new run still makes its key.
TEST_F(RsaKeyGenDialog, StartAfterCancelDoesNotWaitForTheOldWorker) {
    Prepare(1, 16384);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(WaitUntilRunning());
    const TRsaKeyGenThread* old = form.Worker();
    ASSERT_TRUE(WaitWithEvents([&] { return old->Tries() > 0; }));
    form.ButtonRsaKeyGenCancelClick(form.ButtonRsaKeyGenCancel);
    form.UpdateControls();
    ASSERT_TRUE(form.ButtonRsaKeyGenStart->Enabled());
    Prepare(1, 256);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    EXPECT_NE(form.Worker(), nullptr);
    EXPECT_FALSE(form.Worker()->Terminated());
    EXPECT_LE(form.RetiredRuns().Count(), 1u);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form.Worker()->Status(), KeyGenFinished);
    EXPECT_EQ(Width(Mpz(form.RsaKeyGenModulus->Text())), 256u);
    // Ended runs go at the next tick of the tries timer or the next start.
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form.RetiredRuns().Count(), 0u);
}

// The retired runs release a run only once its worker has ended.
TEST(RetiredRuns, ReleaseOnlyEndedWorkers) {
    struct Blocked : kit::Thread {
        std::atomic<bool> release{false};
        void Execute() override {
            while (!release.load()) std::this_thread::yield();
        }
        ~Blocked() override { TerminateAndWait(); }
    };
    auto owned = std::make_shared<int>(5);
    std::weak_ptr<int> watch = owned;
    auto worker = std::make_unique<Blocked>();
    Blocked* raw = worker.get();
    worker->Resume();
    {
        TRetiredRuns runs;
        runs.Add(std::move(worker), {std::move(owned)});
        EXPECT_TRUE(raw->Terminated());
        EXPECT_EQ(runs.Count(), 1u);
        EXPECT_FALSE(watch.expired());
        raw->release = true;
        ASSERT_TRUE(WaitWithEvents([&] {
            runs.ReleaseEnded();
            return runs.Count() == 0;
        }));
        EXPECT_TRUE(watch.expired());
    }
}

// Destroying the dialog while its worker runs, or while a stopped worker still finishes its
// candidate, stops the worker and waits for it before the keys it fills go.
TEST(RsaKeyGenDialogLifetime, DestructionDuringARun) {
    for (const bool cancelFirst : {false, true}) {
        auto form = std::make_unique<TRsaKeyGenForm>();
        form->RsaKeyGenKeyTypes->SetItemIndex(1);
        form->RsaKeyGenKeyLengthUpDown->SetMax(16384);
        form->RsaKeyGenKeyLengthUpDown->SetPosition(8192);
        form->UpdateControls();
        form->ButtonRsaKeyGenStart->Click();
        ASSERT_TRUE(WaitWithEvents([&] { return form->Worker()->Status() == KeyGenRunning; }));
        if (cancelFirst) form->ButtonRsaKeyGenCancel->Click();
        form.reset();
    }
}

// The title bar's close (the window manager's close request) does what Cancel does, whatever
// state the run is in: a 16384-bit run under way is stopped and ends, the timers stop, and no end
// of the run fills the dialog afterwards, not even one the worker reported just before the
// close. Shown again as the main window prepares it, the dialog starts clean: start available,
// OK waiting for a key, and a new run makes its key.
TEST_F(RsaKeyGenDialog, TitleBarCloseDoesWhatCancelDoes) {
    enum class Run { None, UnderWay, Reported, TakenIn };
    struct CloseCase {
        const char* name;
        Run run;
        int bits;
    };
    const CloseCase cases[] = {{"idle", Run::None, 256},
                               {"under way", Run::UnderWay, 16384},
                               {"reported, not taken in", Run::Reported, 256},
                               {"taken in", Run::TakenIn, 256}};
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(1, c.bits);
        kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
            if (c.run != Run::None) ClickAsUser(form.ButtonRsaKeyGenStart);
            if (c.run == Run::UnderWay) {
                ASSERT_TRUE(WaitUntilRunning());
                ASSERT_TRUE(WaitWithEvents([&] { return form.Worker()->Tries() > 0; }));
            } else if (c.run == Run::Reported) {
                // No events meanwhile: the timers have not seen the end.
                ASSERT_TRUE(quorvel::testing::waitUntil([&] { return Ended(form.Worker()); }));
                ASSERT_TRUE(form.TimerRsaKeyGenTries->Enabled());
            } else if (c.run == Run::TakenIn) {
                ASSERT_TRUE(RunToEnd());
            }
            form.close();
        });
        ASSERT_EQ(form.ShowModal(), kit::mrCancel);
        EXPECT_TRUE(TimersOff());
        if (c.run == Run::UnderWay) {
            ASSERT_TRUE(form.Worker()->Terminated());
            ASSERT_TRUE(WaitWithEvents([&] { return Ended(form.Worker()); }));
            EXPECT_EQ(form.Worker()->Status(), KeyGenFailed);
        }
        if (c.run != Run::TakenIn) {
            for (kit::RichEdit* field : Fields()) EXPECT_TRUE(field->Text().isEmpty()) << field->Name().toStdString();
        }

        Prepare(0, 256);
        EXPECT_TRUE(TimersOff());
        kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) {
            EXPECT_TRUE(form.ButtonRsaKeyGenStart->Enabled());
            EXPECT_FALSE(form.ButtonRsaKeyGenOk->Enabled());
            for (kit::RichEdit* field : Fields()) EXPECT_TRUE(field->Text().isEmpty()) << field->Name().toStdString();
            ClickAsUser(form.ButtonRsaKeyGenStart);
            ASSERT_TRUE(RunToEnd());
            ClickAsUser(form.ButtonRsaKeyGenOk);
        });
        ASSERT_EQ(form.ShowModal(), kit::mrOk);
        EXPECT_EQ(Width(Mpz(form.RsaKeyGenModulus->Text())), 256u);
        EXPECT_FALSE(form.RsaKeyGenPrivExp->Text().isEmpty()) << "the new run's key type";
    }
}

// Cancel without a run under way only ends the showing; a finished worker keeps its status
// and the shown values stay.
TEST_F(RsaKeyGenDialog, CancelWithoutARunOnlyCloses) {
    kit::testing::Script().AnswerNextModal(kit::mrNone, [&](kit::Form&) { ClickAsUser(form.ButtonRsaKeyGenCancel); });
    EXPECT_EQ(form.ShowModal(), kit::mrCancel);
    EXPECT_EQ(form.Worker(), nullptr);

    Prepare(0, 256);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(RunToEnd());
    const QString n = form.RsaKeyGenModulus->Text();
    ClickAsUser(form.ButtonRsaKeyGenCancel);
    EXPECT_FALSE(form.Worker()->Terminated());
    EXPECT_EQ(form.Worker()->Status(), KeyGenFinished);
    EXPECT_EQ(form.RsaKeyGenModulus->Text(), n);
}

// Start and OK during a second run: OK waits for the new result instead of handing over the
// emptied fields; a key-type click keeps both disabled and does not change the run's key type.
// A failed run brings start back at once.
TEST_F(RsaKeyGenDialog, StartAndOkFollowTheRun) {
    Prepare(1, 256);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(form.ButtonRsaKeyGenOk->Enabled());

    form.RsaKeyGenKeyLengthUpDown->SetPosition(8192);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    EXPECT_FALSE(form.ButtonRsaKeyGenOk->Enabled());
    EXPECT_FALSE(form.ButtonRsaKeyGenStart->Enabled());
    for (kit::RichEdit* field : Fields()) EXPECT_TRUE(field->Text().isEmpty());
    form.RsaKeyGenKeyTypes->SetItemIndex(0);
    EXPECT_FALSE(form.ButtonRsaKeyGenOk->Enabled());
    EXPECT_FALSE(form.ButtonRsaKeyGenStart->Enabled());
    // Back to a small key: the next start waits for the stopped 8192-bit worker.
    form.ButtonRsaKeyGenCancel->Click();
    form.RsaKeyGenKeyTypes->SetItemIndex(1);
    form.RsaKeyGenKeyLengthUpDown->SetPosition(256);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    form.RsaKeyGenKeyTypes->SetItemIndex(0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(form.RsaKeyGenPrivExp->Text().isEmpty()) << "the run keeps the key type of its start";
    EXPECT_FALSE(form.RsaKeyGenCoeff->Text().isEmpty());

    form.RsaKeyGenKeyLengthUpDown->SetMax(20000);
    form.RsaKeyGenKeyLengthUpDown->SetPosition(16385);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form.Worker()->Status(), KeyGenFailed);
    EXPECT_EQ(form.ProgressBarRsaKeyGen->Position(), 0);
    EXPECT_TRUE(form.RsaKeyGenModulus->Text().isEmpty());
    EXPECT_TRUE(form.ButtonRsaKeyGenStart->Enabled());
    EXPECT_FALSE(form.ButtonRsaKeyGenOk->Enabled());
}

// The activity bar moves on from where it stands by 8 a tick and wraps below 100.
TEST_F(RsaKeyGenDialog, ProgressBarStaysInRange) {
    Prepare(0, 256);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(form.ProgressBarRsaKeyGen->Position(), 100);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    const int expected[] = {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 4, 12};
    for (const int position : expected) {
        form.TimerRsaKeyGenProgress->Tick();
        EXPECT_EQ(form.ProgressBarRsaKeyGen->Position(), position);
    }
    EXPECT_EQ(NextProgressPosition(99, 250), 7);
    EXPECT_EQ(NextProgressPosition(50, 0), 50);
    EXPECT_EQ(NextProgressPosition(-5, 250), 8);
}

// The elapsed time is the unsigned difference of two tick counts: right across the wrap of the
// 32-bit count and beyond 24 days, where a signed count would turn negative.
TEST_F(RsaKeyGenDialog, ElapsedTimeAcrossTheTickWrap) {
    Prepare(0, 256);
    platform::setTickCountForTesting(0xFFFFFFFFu - 2000u);
    ClickAsUser(form.ButtonRsaKeyGenStart);
    const std::uint32_t start = form.StartTickCount();
    struct Elapsed {
        std::uint32_t ms;
        const char* text;
    };
    // Each a few hundred milliseconds inside its second, so the running clock cannot cross it.
    const Elapsed cases[] = {
        {300, "00:00:00"},
        {8500, "00:00:08"},
        {3600000u * 23 + 59 * 60000 + 59 * 1000 + 300, "23:59:59"},
        {3600000u * 100 + 300, "100:00:00"},
        {2147483648u + 200, "596:31:23"},      // 2^31 ms
        {25u * 24 * 3600000 + 61000 + 300, "600:01:01"},
        {4294967000u, "1193:02:47"},
    };
    for (const Elapsed& c : cases) {
        platform::setTickCountForTesting(start + c.ms);
        form.TimerRsaKeyGenTime->Tick();
        EXPECT_EQ(form.RsaKeyGenTime->Caption().toStdString(), c.text) << c.ms;
    }
    EXPECT_EQ(FormatElapsedTime(0), "00:00:00");
    ASSERT_TRUE(RunToEnd());
}

}  // namespace
