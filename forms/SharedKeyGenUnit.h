// The DES / AES key dialog and its worker thread; the worker follows the key-generation worker
// protocol described in RsaKeyGenUnit.h.
#pragma once

#include "RsaKeyGenUnit.h"

#include "bigint/octet_string.h"
#include "cipher/block_cipher.h"
#include "cipher/block_cipher_key_generator.h"

#include <memory>

// One random key generation (one, two or three keys) for a block cipher on a thread of its own.
class TSharedKeyGenThread : public kit::Thread {
public:
    TSharedKeyGenThread();
    ~TSharedKeyGenThread() override;

    // Stores the borrowed cipher and the key count (1 to 3) and resumes the thread. Called once
    // per worker.
    void StartGeneration(quorvel::NBlockCipher* cipher, int keyCount);

    int Status() const { return ReturnValue(); }
    // Candidate keys drawn so far in this run; may lag behind the worker.
    int Tries() const;
    // The key octets K1 K2 ... Kn; read only after Status() has returned 2.
    const quorvel::NOctetString& Key() const { return FKey; }

protected:
    void Execute() override;

private:
    quorvel::NBlockCipherKeyGenerator FGenerator;
    quorvel::NBlockCipher* FCipher = nullptr;
    int FKeyCount = 0;
    quorvel::NOctetString FKey;
};

// The DES / AES key dialog "DES/AES鍵生成".
//
// For the main window: before showing, SetLowerCase, SharedKeyGenAlgs->SetItemIndex,
// SharedKeyGenCascades->SetItemIndex, the key-length and tries labels, the progress bar and the
// key field, then UpdateControls() and ShowModal(). After kit::mrOk, read
// SharedKeyGenAlgs->ItemIndex(), SharedKeyGenCascades->ItemIndex() and SharedKeyGenKey->Text().
class TSharedKeyGenForm : public kit::Form {
public:
    explicit TSharedKeyGenForm(QWidget* owner = nullptr);
    ~TSharedKeyGenForm() override;

    kit::Label* LabelSharedKeyGenCommonAlgs;
    kit::ComboList* SharedKeyGenCommonAlgs;
    kit::RadioGroup* SharedKeyGenAlgs;
    kit::RadioGroup* SharedKeyGenCascades;
    kit::Panel* BevelSharedKeyGenKeyLength;
    kit::Label* LabelSharedKeyGenKeyLength;
    kit::Label* SharedKeyGenKeyLength;
    kit::Button* ButtonSharedKeyGenStart;
    kit::Panel* BevelSharedKeyGenTries;
    kit::Label* LabelSharedKeyGenTries;
    kit::Label* SharedKeyGenTries;
    kit::ProgressBar* ProgressBarSharedKeyGen;
    kit::Label* LabelSharedKeyGenKey;
    kit::RichEdit* SharedKeyGenKey;
    kit::Button* ButtonSharedKeyGenOk;
    kit::Button* ButtonSharedKeyGenCancel;
    kit::Timer* TimerSharedKeyGenTries;
    kit::Timer* TimerSharedKeyGenProgress;

    void SetLowerCase(bool lowerCase) { LowerCase = lowerCase; }
    bool IsLowerCase() const { return LowerCase; }
    // Tint, preset list and radio groups kept in line, key-length label, start and OK enabling.
    void UpdateControls();
    // The key length in bits for the chosen algorithm and key count (DES at 56 bits a key);
    // 0 while either choice is missing.
    int KeyBits() const;
    static bool ShowHexBytes(const quorvel::NOctetString& octets, kit::RichEdit* edit, bool lowerCase) {
        return TRsaKeyGenForm::ShowHexBytes(octets, edit, lowerCase);
    }

    // The worker of the last run (null before the first start), kept until the next start or
    // the dialog's destruction.
    const TSharedKeyGenThread* Worker() const { return Thread.get(); }
    // Stopped runs that had not ended when the next one started.
    const TRetiredRuns& RetiredRuns() const { return Retired; }

    void ButtonSharedKeyGenStartClick(kit::Component* sender);
    void ButtonSharedKeyGenCancelClick(kit::Component* sender);
    void SharedKeyGenCommonAlgsChange(kit::Component* sender);
    void SharedKeyGenAlgsClick(kit::Component* sender);
    void SharedKeyGenCascadesClick(kit::Component* sender);
    void TimerSharedKeyGenTriesTimer(kit::Component* sender);
    void TimerSharedKeyGenProgressTimer(kit::Component* sender);

private:
    // Stops the timers, then stops and waits for the worker, then releases the cipher.
    void ReleaseRun();
    void StopTimers();

    // Hands the last run to the retired runs when its worker has not ended, else releases it.
    void RetireRun();

    TRetiredRuns Retired;
    // Declared before the worker: the worker goes first whatever the order of release.
    std::unique_ptr<quorvel::NBlockCipher> Cipher;
    std::unique_ptr<TSharedKeyGenThread> Thread;
    bool LowerCase = true;
};

// The dialog's single instance, created at program start after the RSA key-pair dialog (tests
// set it too); null while there is none.
extern TSharedKeyGenForm* SharedKeyGenForm;
