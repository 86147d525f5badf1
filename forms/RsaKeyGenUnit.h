// The RSA key-pair dialog and its worker thread.
//
// Key-generation worker protocol (followed by this worker and the DES / AES key worker):
//  - the dialog creates a new worker, suspended, for every run, together with the objects the
//    worker fills (which the dialog owns; the worker only borrows them);
//  - StartGeneration stores the inputs and resumes the thread; the worker reports through its
//    return value: 0 not started, 1 running, 2 finished with complete results, 3 failed or
//    stopped. The value is published with release ordering after the results are written and
//    read with acquire ordering, so whoever sees 2 sees the complete results;
//  - the dialog polls the status and the tries counter with timers; cancelling sets the
//    thread's terminated flag, which the generator polls, without waiting;
//  - a worker is released only at the dialog's next start or destruction, and only after it is
//    gone are the objects it used released. At a start, a worker that has not ended yet is
//    stopped and handed, with those objects, to the dialog's retired runs, released once it has
//    ended: the GUI thread never waits for a worker, except at the dialog's destruction.
// Workers own no controls, send nothing to the dialog and call nothing back.
#pragma once

#include "kit/kit.h"

#include "bigint/octet_string.h"
#include "prime/rsa_key_generator.h"
#include "rsa/rsa_private_key.h"
#include "rsa/rsa_public_key.h"

#include <cstdint>
#include <memory>
#include <vector>

// Worker statuses (the thread's return value).
enum TKeyGenStatus : int {
    KeyGenNotStarted = 0,
    KeyGenRunning = 1,
    KeyGenFinished = 2,
    KeyGenFailed = 3,
};

// One RSA key-pair generation on a thread of its own.
class TRsaKeyGenThread : public kit::Thread {
public:
    using private_key_type = quorvel::NRsaPrivateKey<16384>;
    using public_key_type = quorvel::NRsaPublicKey<16384>;

    TRsaKeyGenThread();
    ~TRsaKeyGenThread() override;

    // Stores the borrowed key objects and the run's parameters and resumes the thread. Prime
    // count 2 or more asks for a CRT key of that many primes, anything else for a plain key.
    // Called once per worker.
    void StartGeneration(private_key_type* privateKey, public_key_type* publicKey, int bits, int primeCount);

    int Status() const { return ReturnValue(); }
    // Prime candidates tested so far in this run; may lag behind the worker.
    int Tries() const;

    // The results as unsigned big-endian octets without a leading zero octet, empty for a value
    // the key does not have. Read only after Status() has returned 2.
    const quorvel::NOctetString& Modulus() const { return FModulus; }
    const quorvel::NOctetString& PublicExponent() const { return FPublicExponent; }
    const quorvel::NOctetString& PrivateExponent() const { return FPrivateExponent; }
    const quorvel::NOctetString& Prime1() const { return FPrime1; }
    const quorvel::NOctetString& Prime2() const { return FPrime2; }
    const quorvel::NOctetString& Exponent1() const { return FExponent1; }
    const quorvel::NOctetString& Exponent2() const { return FExponent2; }
    const quorvel::NOctetString& Coefficient() const { return FCoefficient; }

protected:
    void Execute() override;

private:
    quorvel::NRsaKeyGenerator<16384> FGenerator;
    public_key_type* FPublicKey = nullptr;
    private_key_type* FPrivateKey = nullptr;
    int FPrimeCount = 0;
    int FBits = 0;
    quorvel::NOctetString FModulus;
    quorvel::NOctetString FPublicExponent;
    quorvel::NOctetString FPrivateExponent;
    quorvel::NOctetString FPrime1;
    quorvel::NOctetString FPrime2;
    quorvel::NOctetString FExponent1;
    quorvel::NOctetString FExponent2;
    quorvel::NOctetString FCoefficient;
};

// Runs whose worker was stopped at a new start but had not ended yet, each with the objects
// its worker borrows: released once the worker has ended, so that a start does not wait.
class TRetiredRuns {
public:
    TRetiredRuns() = default;
    TRetiredRuns(const TRetiredRuns&) = delete;
    TRetiredRuns& operator=(const TRetiredRuns&) = delete;
    // Stops each worker still running and waits for it, then releases its objects.
    ~TRetiredRuns() = default;

    // Takes a run: the worker is stopped here; `owned` are released after the worker.
    void Add(std::unique_ptr<kit::Thread> worker, std::vector<std::shared_ptr<void>> owned);
    // Releases the runs whose worker has ended, without waiting for the others.
    void ReleaseEnded();
    std::size_t Count() const { return Runs.size(); }

private:
    struct Run {
        std::vector<std::shared_ptr<void>> owned;  // released after the worker (declared first)
        std::unique_ptr<kit::Thread> worker;
    };
    std::vector<Run> Runs;
};

// Whether a worker has been handed a run that has not ended yet: status 1, or status 0 while
// the resumed thread has not entered its run.
bool KeyGenWorkerBusy(const kit::Thread* worker);

// The elapsed-time text "hh:mm:ss" of a number of milliseconds; the hours do not wrap at 24
// and take three or four digits from 100 hours on.
QString FormatElapsedTime(std::uint32_t elapsedMs);

// The RSA key-pair dialog "RSA鍵ペア生成".
//
// For the main window: before showing, SetLowerCase, RsaKeyGenKeyTypes->SetItemIndex, the
// up-down's SetMin / SetMax / SetPosition, the time and tries labels, the progress bar and the
// eight value fields, then UpdateControls() and ShowModal(). After kit::mrOk, read
// RsaKeyGenKeyTypes->ItemIndex() and the Text() of the eight value fields.
class TRsaKeyGenForm : public kit::Form {
public:
    explicit TRsaKeyGenForm(QWidget* owner = nullptr);
    ~TRsaKeyGenForm() override;

    kit::RadioGroup* RsaKeyGenKeyTypes;
    kit::Label* LabelKeyGenKeyLength;
    kit::Edit* RsaKeyGenKeyLength;
    kit::UpDown* RsaKeyGenKeyLengthUpDown;
    kit::Button* ButtonRsaKeyGenStart;
    kit::Panel* Bevel1;
    kit::Label* LabelRsaKeyGenTime;
    kit::Label* RsaKeyGenTime;
    kit::Label* LabelRsaKeyGenTries;
    kit::Label* RsaKeyGenTries;
    kit::ProgressBar* ProgressBarRsaKeyGen;
    kit::Label* LabelRsaKeyGenModulus;
    kit::RichEdit* RsaKeyGenModulus;
    kit::Label* LabelRsaKeyGenPubExp;
    kit::RichEdit* RsaKeyGenPubExp;
    kit::Label* LabelRsaKeyGenPrivExp;
    kit::RichEdit* RsaKeyGenPrivExp;
    kit::Label* LabelRsaKeyGenPrime1;
    kit::RichEdit* RsaKeyGenPrime1;
    kit::Label* LabelRsaKeyGenPrime2;
    kit::RichEdit* RsaKeyGenPrime2;
    kit::Label* LabelExp1;
    kit::RichEdit* RsaKeyGenExp1;
    kit::Label* LabelRsaKeyGenExp2;
    kit::RichEdit* RsaKeyGenExp2;
    kit::Label* LabelRsaKeyGenCoeff;
    kit::RichEdit* RsaKeyGenCoeff;
    kit::Button* ButtonRsaKeyGenOk;
    kit::Button* ButtonRsaKeyGenCancel;
    kit::Timer* TimerRsaKeyGenTries;
    kit::Timer* TimerRsaKeyGenProgress;
    kit::Timer* TimerRsaKeyGenTime;

    void SetLowerCase(bool lowerCase) { LowerCase = lowerCase; }
    bool IsLowerCase() const { return LowerCase; }
    // Tint and enabling of the start and OK buttons.
    void UpdateControls();
    // Writes octets as hexadecimal text into a rich edit; false only when no edit is given.
    static bool ShowHexBytes(const quorvel::NOctetString& octets, kit::RichEdit* edit, bool lowerCase);

    // The worker of the last run (null before the first start); the dialog keeps it until the
    // next start or its destruction.
    const TRsaKeyGenThread* Worker() const { return Thread.get(); }
    // Stopped runs that had not ended when the next one started.
    const TRetiredRuns& RetiredRuns() const { return Retired; }
    // The key objects filled by the last run's worker; read them only once its status is 2.
    const TRsaKeyGenThread::private_key_type* GeneratedPrivateKey() const { return PrivateKey.get(); }
    const TRsaKeyGenThread::public_key_type* GeneratedPublicKey() const { return PublicKey.get(); }
    std::uint32_t StartTickCount() const { return StartTick; }

    void ButtonRsaKeyGenStartClick(kit::Component* sender);
    void ButtonRsaKeyGenCancelClick(kit::Component* sender);
    void RsaKeyGenKeyTypesClick(kit::Component* sender);
    void TimerRsaKeyGenTriesTimer(kit::Component* sender);
    void TimerRsaKeyGenProgressTimer(kit::Component* sender);
    void TimerRsaKeyGenTimeTimer(kit::Component* sender);

private:
    // Stops the timers, then stops and waits for the worker, then releases the key objects.
    void ReleaseRun();
    void StopTimers();
    QList<kit::RichEdit*> ValueFields() const;

    // Hands the last run to the retired runs when its worker has not ended, else releases it.
    void RetireRun();

    TRetiredRuns Retired;
    // Declared before the worker: the worker goes first whatever the order of release.
    std::unique_ptr<TRsaKeyGenThread::public_key_type> PublicKey;
    std::unique_ptr<TRsaKeyGenThread::private_key_type> PrivateKey;
    std::unique_ptr<TRsaKeyGenThread> Thread;
    bool LowerCase = true;
    std::uint32_t StartTick = 0;
};

// The dialog's single instance, created at program start after the main window (tests set it
// too); null while there is none.
extern TRsaKeyGenForm* RsaKeyGenForm;

// The activity indicator's next position: (position + 2000 / interval) mod 100.
int NextProgressPosition(int position, int intervalMs);
