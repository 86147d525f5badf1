/*
 * Generates RSA key pairs on a worker thread and shows them in a dialog. TRsaKeyGenThread runs the
 * generator into key objects the dialog owns, turns the key's numbers into unsigned big-endian
 * octets and publishes a status: running, failed or finished. The dialog polls that status with
 * three timers, for the try count, the progress bar and the elapsed time, and fills eight
 * read-only hex fields once the run has finished. Each Start retires the previous run. A worker
 * still running is terminated and handed, with the key objects it writes into, to TRetiredRuns,
 * which drops runs once they have ended, so the GUI thread never waits on a running worker.
 */
#include "RsaKeyGenUnit.h"

#include "codec/text_codec.h"
#include "platform/system.h"

#include <algorithm>
#include <climits>

namespace {

// Unsigned big-endian octets of a non-negative number, without a leading zero octet; empty for 0.
template <class Number>
quorvel::NOctetString UnsignedOctets(const Number& value) {
    // Only one zero octet is dropped. For example, 00 80 01 becomes 80 01, and a lone 00 becomes
    // empty.
    quorvel::NOctetString octets = value.toOctets(0, true);
    if (!octets.empty() && octets.front() == 0) octets.erase(octets.begin());
    return octets;
}

const QString kFormFont = QStringLiteral("ＭＳ Ｐゴシック");
const QString kValueFont = QStringLiteral("Courier New");

}  // namespace

// ---- TRsaKeyGenThread ----

TRsaKeyGenThread::TRsaKeyGenThread() : FGenerator(TerminatedFlag()) {}

// TerminateAndWait both stops and joins, so destruction can block until the generator notices the
// stop request.
TRsaKeyGenThread::~TRsaKeyGenThread() {
    // The generator and the result strings are used by Execute: the thread ends before they go.
    TerminateAndWait();
}

void TRsaKeyGenThread::StartGeneration(private_key_type* privateKey, public_key_type* publicKey, int bits,
                                       int primeCount) {
    // Every input is stored before Resume, because Execute reads these fields once the worker
    // starts.
    FPrivateKey = privateKey;
    FPublicKey = publicKey;
    FBits = bits;
    FPrimeCount = primeCount;
    Resume();
}

int TRsaKeyGenThread::Tries() const {
    // The generator's unsigned count is clamped rather than cast. For example, 3,000,000,000 tries
    // reports INT_MAX (2147483647) instead of a negative number.
    return static_cast<int>(std::min<std::uint32_t>(FGenerator.tries(), INT_MAX));
}

void TRsaKeyGenThread::Execute() {
    // With no key objects, the status is never set, so the dialog's timers keep polling without a
    // result.
    if (FPublicKey == nullptr || FPrivateKey == nullptr) return;
    SetReturnValue(KeyGenRunning);
    for (quorvel::NOctetString* result : {&FModulus, &FPublicExponent, &FPrivateExponent, &FPrime1, &FPrime2,
                                          &FExponent1, &FExponent2, &FCoefficient}) {
        // Clearing every result first means that a failed run, or a non-CRT run, leaves no octets
        // from an earlier run behind.
        result->clear();
    }
    // Exponent 0 asks for the generator's default (17 up to 323 bits, 65537 above).
    const quorvel::NRsaKeyGenerator<16384>::number_type e(0);
    // A negative length is passed on as 0 bits instead of wrapping to a huge unsigned value.
    const std::uint32_t bits = static_cast<std::uint32_t>(std::max(FBits, 0));
    // Any count below 2 becomes 0. The dialog passes 2 for CRT keys and 0 otherwise.
    const std::uint32_t primeCount = static_cast<std::uint32_t>(FPrimeCount >= 2 ? FPrimeCount : 0);
    if (!FGenerator.generate(*FPrivateKey, *FPublicKey, bits, primeCount, e)) {
        SetReturnValue(KeyGenFailed);
        return;
    }
    FModulus = UnsignedOctets(FPublicKey->modulus());
    FPublicExponent = UnsignedOctets(FPublicKey->publicExponent());
    FPrivateExponent = UnsignedOctets(FPrivateKey->privateExponent());
    const auto& triplets = FPrivateKey->primes();
    // A non-CRT key yields fewer than two triplets, so the five CRT results stay empty and their
    // fields show nothing.
    if (triplets.size() >= 2) {
        // Stored order: (q, dQ, -) first, then (p, dP, qInv).
        FPrime1 = UnsignedOctets(triplets[1].prime);
        FPrime2 = UnsignedOctets(triplets[0].prime);
        FExponent1 = UnsignedOctets(triplets[1].exponent);
        FExponent2 = UnsignedOctets(triplets[0].exponent);
        FCoefficient = UnsignedOctets(triplets[1].coefficient);
    }
    // Release: whoever reads 2 sees the complete results.
    SetReturnValue(KeyGenFinished);
}

// ---- helpers shared by the key-generation dialogs ----

void TRetiredRuns::Add(std::unique_ptr<kit::Thread> worker, std::vector<std::shared_ptr<void>> owned) {
    // Terminate only sets the stop request. The worker is not joined here, so adding a run never
    // blocks the GUI thread.
    if (worker) worker->Terminate();
    // The key objects are stored beside their worker so that the memory the worker still writes
    // into stays alive until the run is released.
    Runs.push_back({std::move(owned), std::move(worker)});
    ReleaseEnded();
}

void TRetiredRuns::ReleaseEnded() {
    // A worker whose Execute has returned is joined at once.
    std::erase_if(Runs, [](const Run& run) { return !run.worker || !run.worker->Started() || run.worker->Finished(); });
}

bool KeyGenWorkerBusy(const kit::Thread* worker) {
    // A stopped worker counts as ended: it produces no result, and the next start waits for it.
    if (worker == nullptr || !worker->Started() || worker->Terminated() || worker->Finished()) return false;
    const int status = worker->ReturnValue();
    // A worker whose status already reads finished or failed is not busy, even if its thread has
    // not returned yet.
    return status == KeyGenNotStarted || status == KeyGenRunning;
}

QString FormatElapsedTime(std::uint32_t elapsedMs) {
    // For example, 3,725,000 ms gives 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds, which
    // prints as 01:02:05.
    const std::uint32_t hours = elapsedMs / 3600000u;  // at most 1193: no wrap, no sign
    const std::uint32_t minutes = elapsedMs / 60000u % 60u;
    const std::uint32_t seconds = elapsedMs / 1000u % 60u;
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                             static_cast<int>(seconds));
}

int NextProgressPosition(int position, int intervalMs) {
    // The bar advances by 2000 / interval percent per tick, so a 250 ms timer steps 8. An interval
    // of 0, or any interval above 2000, gives a step of 0 and the bar stands still.
    const unsigned step = intervalMs > 0 ? 2000u / static_cast<unsigned>(intervalMs) : 0u;
    const unsigned from = position > 0 ? static_cast<unsigned>(position) : 0u;
    // The position wraps around. From 96, adding 8 gives 104 % 100 = 4. A negative position starts
    // from 0.
    return static_cast<int>((from + step) % 100u);
}

// ---- TRsaKeyGenForm ----

TRsaKeyGenForm* RsaKeyGenForm = nullptr;

TRsaKeyGenForm::TRsaKeyGenForm(QWidget* owner) : kit::Form(owner, kit::FormKind::Dialog, QStringLiteral("RsaKeyGenForm")) {
    SetCaption(QStringLiteral("RSA鍵ペア生成"));
    SetClientSize(315, 587);
    SetFont(kFormFont, 12);

    RsaKeyGenKeyTypes = new kit::RadioGroup(this, QStringLiteral("RsaKeyGenKeyTypes"), QStringLiteral("鍵種別"),
                                            {QStringLiteral("non-CRT鍵"), QStringLiteral("CRT鍵")});
    RsaKeyGenKeyTypes->SetBounds(8, 4, 137, 65);
    RsaKeyGenKeyTypes->OnClick = kit::Bind(this, &TRsaKeyGenForm::RsaKeyGenKeyTypesClick);

    LabelKeyGenKeyLength = new kit::Label(this, QStringLiteral("LabelKeyGenKeyLength"),
                                          QStringLiteral("生成する鍵長(bits)"));
    LabelKeyGenKeyLength->SetBounds(170, 10, 137, 14);
    RsaKeyGenKeyLength = new kit::Edit(this, QStringLiteral("RsaKeyGenKeyLength"), QStringLiteral("100"));
    RsaKeyGenKeyLength->SetBounds(170, 26, 121, 21);
    RsaKeyGenKeyLength->setAttribute(Qt::WA_InputMethodEnabled, false);
    RsaKeyGenKeyLengthUpDown = new kit::UpDown(this, QStringLiteral("RsaKeyGenKeyLengthUpDown"));
    RsaKeyGenKeyLengthUpDown->SetBounds(291, 26, 16, 21);
    // The up-down control holds the value that Start reads as the key length. The edit only
    // displays it.
    RsaKeyGenKeyLengthUpDown->SetAssociate(RsaKeyGenKeyLength);
    RsaKeyGenKeyLengthUpDown->SetPosition(100);

    ButtonRsaKeyGenStart = new kit::Button(this, QStringLiteral("ButtonRsaKeyGenStart"), QStringLiteral("鍵生成開始"));
    ButtonRsaKeyGenStart->SetBounds(170, 50, 137, 21);
    ButtonRsaKeyGenStart->OnClick = kit::Bind(this, &TRsaKeyGenForm::ButtonRsaKeyGenStartClick);

    Bevel1 = new kit::Panel(this, QStringLiteral("Bevel1"), true);
    Bevel1->SetBounds(8, 78, 299, 23);
    LabelRsaKeyGenTime = new kit::Label(this, QStringLiteral("LabelRsaKeyGenTime"), QStringLiteral("経過時間:"));
    LabelRsaKeyGenTime->SetBounds(16, 82, 56, 14);
    RsaKeyGenTime = new kit::Label(this, QStringLiteral("RsaKeyGenTime"), QStringLiteral("00:00:00"));
    RsaKeyGenTime->SetBounds(74, 82, 70, 14);
    LabelRsaKeyGenTries = new kit::Label(this, QStringLiteral("LabelRsaKeyGenTries"), QStringLiteral("生成試行回数:"));
    LabelRsaKeyGenTries->SetBounds(170, 82, 76, 14);
    RsaKeyGenTries = new kit::Label(this, QStringLiteral("RsaKeyGenTries"), QStringLiteral("000"));
    RsaKeyGenTries->SetBounds(248, 82, 54, 14);

    ProgressBarRsaKeyGen = new kit::ProgressBar(this, QStringLiteral("ProgressBarRsaKeyGen"));
    ProgressBarRsaKeyGen->SetBounds(8, 108, 299, 14);

    // Each value field under its label: n, e, d on the left; p, q, dP, dQ, qInv on the right.
    struct FieldPlace {
        kit::Label** label;
        const char* labelName;
        const char* caption;
        kit::RichEdit** field;
        const char* fieldName;
        int left;
        int height;
    };
    const FieldPlace places[] = {
        {&LabelRsaKeyGenModulus, "LabelRsaKeyGenModulus", "モジュラス[n](hex)", &RsaKeyGenModulus,
         "RsaKeyGenModulus", 8, 129},
        {&LabelRsaKeyGenPubExp, "LabelRsaKeyGenPubExp", "公開指数[e](hex)", &RsaKeyGenPubExp, "RsaKeyGenPubExp", 8,
         33},
        {&LabelRsaKeyGenPrivExp, "LabelRsaKeyGenPrivExp", "non-CRT秘密指数[d](hex)", &RsaKeyGenPrivExp,
         "RsaKeyGenPrivExp", 8, 129},
        {&LabelRsaKeyGenPrime1, "LabelRsaKeyGenPrime1", "CRT秘密素数1[p](hex)", &RsaKeyGenPrime1, "RsaKeyGenPrime1",
         170, 49},
        {&LabelRsaKeyGenPrime2, "LabelRsaKeyGenPrime2", "CRT秘密素数2[q](hex)", &RsaKeyGenPrime2, "RsaKeyGenPrime2",
         170, 49},
        {&LabelExp1, "LabelExp1", "CRT秘密指数1[dP](hex)", &RsaKeyGenExp1, "RsaKeyGenExp1", 170, 49},
        {&LabelRsaKeyGenExp2, "LabelRsaKeyGenExp2", "CRT秘密指数2[dQ](hex)", &RsaKeyGenExp2, "RsaKeyGenExp2", 170, 49},
        {&LabelRsaKeyGenCoeff, "LabelRsaKeyGenCoeff", "CRT秘密因子[qInv](hex)", &RsaKeyGenCoeff, "RsaKeyGenCoeff", 170,
         49},
    };
    // There is one running top for each column, the left column at 8 and the right at 170. Both
    // start at 134.
    int nextTop[2] = {134, 134};
    for (const FieldPlace& place : places) {
        int& top = nextTop[place.left == 8 ? 0 : 1];
        *place.label = new kit::Label(this, QString::fromLatin1(place.labelName), QString::fromUtf8(place.caption));
        // The left labels may run into the gap between the columns.
        (*place.label)->SetBounds(place.left, top, place.left == 8 ? 160 : 137, 14);
        kit::RichEdit* field = new kit::RichEdit(this, QString::fromLatin1(place.fieldName));
        field->SetBounds(place.left, top + 16, 137, place.height);
        field->SetFont(kValueFont, 12);
        field->SetReadOnly(true);
        field->SetTabStop(false);
        *place.field = field;
        // Each entry advances its column by 16 + height + 14. The left column places n at 134, e
        // at 293 and d at 356, ending at 515. The right column places its five fields at 134, 213,
        // 292, 371 and 450, ending at 529, above the buttons at 554.
        top += 16 + place.height + 14;
    }

    ButtonRsaKeyGenOk = new kit::Button(this, QStringLiteral("ButtonRsaKeyGenOk"), QStringLiteral("確定"));
    ButtonRsaKeyGenOk->SetBounds(151, 554, 75, 25);
    ButtonRsaKeyGenOk->SetModalResult(kit::mrOk);
    ButtonRsaKeyGenOk->SetDefault(true);
    ButtonRsaKeyGenCancel = new kit::Button(this, QStringLiteral("ButtonRsaKeyGenCancel"), QStringLiteral("キャンセル"));
    ButtonRsaKeyGenCancel->SetBounds(232, 554, 75, 25);
    ButtonRsaKeyGenCancel->SetModalResult(kit::mrCancel);
    ButtonRsaKeyGenCancel->SetCancel(true);
    ButtonRsaKeyGenCancel->OnClick = kit::Bind(this, &TRsaKeyGenForm::ButtonRsaKeyGenCancelClick);

    // The three timers' intervals are 500, 250 and 1000 ms. They are enabled only by Start and
    // disabled by StopTimers.
    TimerRsaKeyGenTries = new kit::Timer(this, QStringLiteral("TimerRsaKeyGenTries"), 500);
    TimerRsaKeyGenTries->OnTimer = kit::Bind(this, &TRsaKeyGenForm::TimerRsaKeyGenTriesTimer);
    TimerRsaKeyGenProgress = new kit::Timer(this, QStringLiteral("TimerRsaKeyGenProgress"), 250);
    TimerRsaKeyGenProgress->OnTimer = kit::Bind(this, &TRsaKeyGenForm::TimerRsaKeyGenProgressTimer);
    TimerRsaKeyGenTime = new kit::Timer(this, QStringLiteral("TimerRsaKeyGenTime"), 1000);
    TimerRsaKeyGenTime->OnTimer = kit::Bind(this, &TRsaKeyGenForm::TimerRsaKeyGenTimeTimer);

    FinishLoading();
}

TRsaKeyGenForm::~TRsaKeyGenForm() { ReleaseRun(); }

QList<kit::RichEdit*> TRsaKeyGenForm::ValueFields() const {
    return {RsaKeyGenModulus, RsaKeyGenPubExp, RsaKeyGenPrivExp, RsaKeyGenPrime1,
            RsaKeyGenPrime2,  RsaKeyGenExp1,   RsaKeyGenExp2,    RsaKeyGenCoeff};
}

void TRsaKeyGenForm::StopTimers() {
    TimerRsaKeyGenTries->SetEnabled(false);
    TimerRsaKeyGenProgress->SetEnabled(false);
    TimerRsaKeyGenTime->SetEnabled(false);
}

void TRsaKeyGenForm::ReleaseRun() {
    // The timers stop first so that no handler reads the thread while it is being destroyed.
    StopTimers();
    // The thread goes before the key objects because Execute writes through pointers into them.
    Thread.reset();  // stops the worker and waits for its end
    PrivateKey.reset();
    PublicKey.reset();
}

void TRsaKeyGenForm::UpdateControls() {
    RsaKeyGenKeyLength->SetColor(platform::getSysColor(platform::COLOR_WINDOW) ^ 0x220033);
    // While a run is busy, both Start and OK stay disabled.
    if (KeyGenWorkerBusy(Thread.get())) {
        ButtonRsaKeyGenStart->SetEnabled(false);
        ButtonRsaKeyGenOk->SetEnabled(false);
        return;
    }
    // Otherwise, Start needs a key type to be chosen, and OK needs a modulus to be shown.
    ButtonRsaKeyGenStart->SetEnabled(RsaKeyGenKeyTypes->ItemIndex() >= 0);
    ButtonRsaKeyGenOk->SetEnabled(!RsaKeyGenModulus->Text().isEmpty());
}

bool TRsaKeyGenForm::ShowHexBytes(const quorvel::NOctetString& octets, kit::RichEdit* edit, bool lowerCase) {
    if (edit == nullptr) return false;
    std::u16string text;
    quorvel::bytesToHex(octets, text, lowerCase);
    edit->Clear();
    edit->SetText(QString::fromStdU16String(text));
    return true;
}

void TRsaKeyGenForm::RetireRun() {
    StopTimers();
    // Only a worker that is still running is handed over. A finished one, or one never started, is
    // destroyed by ReleaseRun below.
    if (Thread && Thread->Started() && !Thread->Finished()) {
        // The keys are moved out so that ReleaseRun does not free them while the retired worker
        // may still write into them.
        std::shared_ptr<void> publicKey = std::move(PublicKey);
        std::shared_ptr<void> privateKey = std::move(PrivateKey);
        Retired.Add(std::move(Thread), {std::move(publicKey), std::move(privateKey)});
    }
    ReleaseRun();
    // This also prunes runs retired earlier that have ended since then.
    Retired.ReleaseEnded();
}

void TRsaKeyGenForm::ButtonRsaKeyGenStartClick(kit::Component*) {
    // A cancelled worker may still be inside a step of its computation: it ends on its own,
    // without the GUI thread waiting for it.
    RetireRun();
    Thread = std::make_unique<TRsaKeyGenThread>();
    PublicKey = std::make_unique<TRsaKeyGenThread::public_key_type>();
    PrivateKey = std::make_unique<TRsaKeyGenThread::private_key_type>();

    const int bits = RsaKeyGenKeyLengthUpDown->Position();
    // Item 1 (CRT) asks for two primes. Any other choice passes 0, which gives a non-CRT key.
    const int primeCount = RsaKeyGenKeyTypes->ItemIndex() == 1 ? 2 : 0;

    RsaKeyGenTries->SetCaption(QStringLiteral("0"));
    RsaKeyGenTime->SetCaption(QStringLiteral("00:00:00"));
    for (kit::RichEdit* field : ValueFields()) field->Clear();

    // OK would hand over the emptied fields while the run goes on: it waits for the result.
    ButtonRsaKeyGenStart->SetEnabled(false);
    ButtonRsaKeyGenOk->SetEnabled(false);

    Thread->StartGeneration(PrivateKey.get(), PublicKey.get(), bits, primeCount);
    // The start tick is taken before the timers are enabled, so the first elapsed-time tick
    // measures from this run.
    StartTick = platform::getTickCount();
    TimerRsaKeyGenTries->SetEnabled(true);
    TimerRsaKeyGenProgress->SetEnabled(true);
    TimerRsaKeyGenTime->SetEnabled(true);
}

void TRsaKeyGenForm::ButtonRsaKeyGenCancelClick(kit::Component*) {
    // The button's modal result (or the title bar's close, which clicks it) has ended the
    // showing. The run's end is no longer taken in, so no result of it fills the dialog later,
    // even one the worker has just reported; a run under way is stopped, not waited for.
    StopTimers();
    // The worker is left in Thread and is retired or destroyed by the next Start or by ReleaseRun.
    // Once terminated, it no longer counts as busy.
    if (KeyGenWorkerBusy(Thread.get())) Thread->Terminate();
}

void TRsaKeyGenForm::RsaKeyGenKeyTypesClick(kit::Component*) { UpdateControls(); }

void TRsaKeyGenForm::TimerRsaKeyGenTriesTimer(kit::Component*) {
    // Each tick also prunes retired runs whose workers have ended.
    Retired.ReleaseEnded();
    if (!Thread) return;
    // The status first: once it reads 2 (acquire), the count read after it is the final one.
    const int status = Thread->Status();
    RsaKeyGenTries->SetCaption(QString::number(Thread->Tries()));
    if (status == KeyGenFinished) {
        StopTimers();
        // The bar is forced to 100 so that a finished run never shows a wrapped, partial position.
        ProgressBarRsaKeyGen->SetPosition(100);
        ShowHexBytes(Thread->Modulus(), RsaKeyGenModulus, LowerCase);
        ShowHexBytes(Thread->PublicExponent(), RsaKeyGenPubExp, LowerCase);
        ShowHexBytes(Thread->PrivateExponent(), RsaKeyGenPrivExp, LowerCase);
        ShowHexBytes(Thread->Prime1(), RsaKeyGenPrime1, LowerCase);
        ShowHexBytes(Thread->Prime2(), RsaKeyGenPrime2, LowerCase);
        ShowHexBytes(Thread->Exponent1(), RsaKeyGenExp1, LowerCase);
        ShowHexBytes(Thread->Exponent2(), RsaKeyGenExp2, LowerCase);
        ShowHexBytes(Thread->Coefficient(), RsaKeyGenCoeff, LowerCase);
        UpdateControls();
    } else if (status == KeyGenFailed) {
        StopTimers();
        // On failure, the bar is reset to 0 and the value fields stay as Start left them, empty.
        ProgressBarRsaKeyGen->SetPosition(0);
        // Start becomes available again for another try.
        UpdateControls();
    }
}

void TRsaKeyGenForm::TimerRsaKeyGenProgressTimer(kit::Component*) {
    // The step comes from the timer's own interval, so changing the timer's 250 ms interval also
    // changes the speed of the bar.
    ProgressBarRsaKeyGen->SetPosition(
        NextProgressPosition(ProgressBarRsaKeyGen->Position(), TimerRsaKeyGenProgress->Interval()));
}

void TRsaKeyGenForm::TimerRsaKeyGenTimeTimer(kit::Component*) {
    // Unsigned 32-bit difference: right across the wrap of the tick count.
    const std::uint32_t elapsed = platform::getTickCount() - StartTick;
    RsaKeyGenTime->SetCaption(FormatElapsedTime(elapsed));
}
