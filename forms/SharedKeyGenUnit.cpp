/*
 * Generates DES / AES keys on a worker thread and shows them in a dialog. At each start the dialog
 * retires the previous run, creates a fresh worker and block cipher, derives the key count from
 * the cascade choice and resumes the worker. One timer polls the worker's status and tries: on
 * status 2 it shows the key as hex, on status 3 it resets the bar. A second timer only moves the
 * progress bar. The worker runs the generator on the cipher and keeps the key octets that follow
 * the export's two-octet header, while UpdateControls keeps the preset list and the radio groups
 * in step and enables the start and OK buttons.
 */
#include "SharedKeyGenUnit.h"

#include "cipher/block_ciphers.h"
#include "platform/system.h"

#include <algorithm>
#include <climits>

// ---- TSharedKeyGenThread ----

TSharedKeyGenThread::TSharedKeyGenThread() : FGenerator(TerminatedFlag()) {}

TSharedKeyGenThread::~TSharedKeyGenThread() {
    // The generator and the key string are used by Execute: the thread ends before they go.
    TerminateAndWait();
}

// The inputs are stored before Resume, so Execute sees them once the thread runs; per the worker
// protocol this is called once per worker.
void TSharedKeyGenThread::StartGeneration(quorvel::NBlockCipher* cipher, int keyCount) {
    FCipher = cipher;
    FKeyCount = keyCount;
    Resume();
}

// The generator's unsigned count is clamped so the int never turns negative: 3,000,000,000 tries
// reads as 2,147,483,647.
int TSharedKeyGenThread::Tries() const {
    return static_cast<int>(std::min<std::uint32_t>(FGenerator.tries(), INT_MAX));
}

void TSharedKeyGenThread::Execute() {
    // With no cipher the run returns without setting a status, so the status stays 0.
    if (FCipher == nullptr) return;
    SetReturnValue(KeyGenRunning);
    FKey.clear();
    // The generator was given the thread's terminated flag in the constructor, so a cancelled run
    // ends here with status 3 and an empty key.
    if (!FGenerator.generate(*FCipher, FKeyCount)) {
        SetReturnValue(KeyGenFailed);
        return;
    }
    // The export is 0x80, a one-octet length (at most 96 key octets), then K1 ... Kn.
    const quorvel::NOctetString exported = FCipher->exportKey();
    // An export of two octets or fewer leaves the key empty, which keeps the dialog's OK button
    // disabled; an export of 18 octets keeps its last 16.
    if (exported.size() > 2) FKey.assign(exported.begin() + 2, exported.end());
    // Release: whoever reads 2 sees the complete key.
    SetReturnValue(KeyGenFinished);
}

// ---- TSharedKeyGenForm ----

TSharedKeyGenForm* SharedKeyGenForm = nullptr;

TSharedKeyGenForm::TSharedKeyGenForm(QWidget* owner)
    : kit::Form(owner, kit::FormKind::Dialog, QStringLiteral("SharedKeyGenForm")) {
    SetCaption(QStringLiteral("DES/AES鍵生成"));
    SetClientSize(315, 329);
    SetFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);

    LabelSharedKeyGenCommonAlgs = new kit::Label(this, QStringLiteral("LabelSharedKeyGenCommonAlgs"),
                                                 QStringLiteral("定番アルゴリズム"));
    LabelSharedKeyGenCommonAlgs->SetBounds(8, 10, 145, 14);
    SharedKeyGenCommonAlgs = new kit::ComboList(
        this, QStringLiteral("SharedKeyGenCommonAlgs"),
        {QStringLiteral("（個別設定）"), QStringLiteral("2-key Triple DES"), QStringLiteral("AES 128")});
    SharedKeyGenCommonAlgs->SetBounds(8, 26, 145, 22);
    // Index 0 is the individual-setting entry; entries 1 and 2 are mapped onto the radio groups by
    // UpdateControls.
    SharedKeyGenCommonAlgs->SetItemIndex(0);
    SharedKeyGenCommonAlgs->OnChange = kit::Bind(this, &TSharedKeyGenForm::SharedKeyGenCommonAlgsChange);

    SharedKeyGenAlgs = new kit::RadioGroup(
        this, QStringLiteral("SharedKeyGenAlgs"), QStringLiteral("アルゴリズム"),
        {QStringLiteral("DES"), QStringLiteral("AES 128"), QStringLiteral("AES 192"), QStringLiteral("AES 256")});
    SharedKeyGenAlgs->SetBounds(8, 56, 145, 97);
    SharedKeyGenAlgs->OnClick = kit::Bind(this, &TSharedKeyGenForm::SharedKeyGenAlgsClick);

    SharedKeyGenCascades = new kit::RadioGroup(
        this, QStringLiteral("SharedKeyGenCascades"), QStringLiteral("鍵とカスケード"),
        {QStringLiteral("1 key  (E)"), QStringLiteral("2 keys (E-D-E)"), QStringLiteral("2 keys (E-E-E)"),
         QStringLiteral("3 keys (E-D-E)"), QStringLiteral("3 keys (E-E-E)")});
    SharedKeyGenCascades->SetBounds(8, 160, 145, 117);
    SharedKeyGenCascades->OnClick = kit::Bind(this, &TSharedKeyGenForm::SharedKeyGenCascadesClick);

    BevelSharedKeyGenKeyLength = new kit::Panel(this, QStringLiteral("BevelSharedKeyGenKeyLength"), true);
    BevelSharedKeyGenKeyLength->SetBounds(170, 8, 137, 23);
    LabelSharedKeyGenKeyLength = new kit::Label(this, QStringLiteral("LabelSharedKeyGenKeyLength"),
                                                QStringLiteral("生成する鍵長(bits):"));
    LabelSharedKeyGenKeyLength->SetBounds(176, 12, 100, 14);
    SharedKeyGenKeyLength = new kit::Label(this, QStringLiteral("SharedKeyGenKeyLength"), QStringLiteral("000"));
    SharedKeyGenKeyLength->SetBounds(276, 12, 26, 14);
    SharedKeyGenKeyLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ButtonSharedKeyGenStart = new kit::Button(this, QStringLiteral("ButtonSharedKeyGenStart"),
                                              QStringLiteral("鍵生成開始"));
    ButtonSharedKeyGenStart->SetBounds(170, 38, 137, 25);
    ButtonSharedKeyGenStart->OnClick = kit::Bind(this, &TSharedKeyGenForm::ButtonSharedKeyGenStartClick);

    BevelSharedKeyGenTries = new kit::Panel(this, QStringLiteral("BevelSharedKeyGenTries"), true);
    BevelSharedKeyGenTries->SetBounds(170, 70, 137, 23);
    LabelSharedKeyGenTries = new kit::Label(this, QStringLiteral("LabelSharedKeyGenTries"),
                                            QStringLiteral("生成試行回数:"));
    LabelSharedKeyGenTries->SetBounds(176, 74, 76, 14);
    SharedKeyGenTries = new kit::Label(this, QStringLiteral("SharedKeyGenTries"), QStringLiteral("000"));
    SharedKeyGenTries->SetBounds(252, 74, 50, 14);
    SharedKeyGenTries->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ProgressBarSharedKeyGen = new kit::ProgressBar(this, QStringLiteral("ProgressBarSharedKeyGen"));
    ProgressBarSharedKeyGen->SetBounds(170, 100, 137, 14);

    LabelSharedKeyGenKey = new kit::Label(this, QStringLiteral("LabelSharedKeyGenKey"), QStringLiteral("鍵(hex)"));
    LabelSharedKeyGenKey->SetBounds(170, 124, 137, 14);
    SharedKeyGenKey = new kit::RichEdit(this, QStringLiteral("SharedKeyGenKey"));
    SharedKeyGenKey->SetBounds(170, 140, 137, 65);
    SharedKeyGenKey->SetFont(QStringLiteral("Courier New"), 12);
    SharedKeyGenKey->SetReadOnly(true);
    SharedKeyGenKey->SetTabStop(true);

    ButtonSharedKeyGenOk = new kit::Button(this, QStringLiteral("ButtonSharedKeyGenOk"), QStringLiteral("確定"));
    ButtonSharedKeyGenOk->SetBounds(151, 296, 75, 25);
    // OK and Cancel close the modal dialog with their results; Cancel also stops a busy worker
    // through its click handler.
    ButtonSharedKeyGenOk->SetModalResult(kit::mrOk);
    ButtonSharedKeyGenOk->SetDefault(true);
    ButtonSharedKeyGenCancel = new kit::Button(this, QStringLiteral("ButtonSharedKeyGenCancel"),
                                               QStringLiteral("キャンセル"));
    ButtonSharedKeyGenCancel->SetBounds(232, 296, 75, 25);
    ButtonSharedKeyGenCancel->SetModalResult(kit::mrCancel);
    ButtonSharedKeyGenCancel->SetCancel(true);
    ButtonSharedKeyGenCancel->OnClick = kit::Bind(this, &TSharedKeyGenForm::ButtonSharedKeyGenCancelClick);

    // The tries timer also detects the run's end; at the 250 ms progress interval the bar moves by
    // 2000 / 250 = 8 per tick, so 96 wraps to 4.
    TimerSharedKeyGenTries = new kit::Timer(this, QStringLiteral("TimerSharedKeyGenTries"), 500);
    TimerSharedKeyGenTries->OnTimer = kit::Bind(this, &TSharedKeyGenForm::TimerSharedKeyGenTriesTimer);
    TimerSharedKeyGenProgress = new kit::Timer(this, QStringLiteral("TimerSharedKeyGenProgress"), 250);
    TimerSharedKeyGenProgress->OnTimer = kit::Bind(this, &TSharedKeyGenForm::TimerSharedKeyGenProgressTimer);

    FinishLoading();
}

TSharedKeyGenForm::~TSharedKeyGenForm() { ReleaseRun(); }

void TSharedKeyGenForm::StopTimers() {
    TimerSharedKeyGenTries->SetEnabled(false);
    TimerSharedKeyGenProgress->SetEnabled(false);
}

// The worker is reset before the cipher because Execute uses the cipher until the thread has
// ended.
void TSharedKeyGenForm::ReleaseRun() {
    StopTimers();
    Thread.reset();  // stops the worker and waits for its end
    Cipher.reset();
}

// Bits per key times the key count of the cascade: DES with cascade 1 gives 56 × 2 = 112, AES 192
// with cascade 3 gives 192 × 3 = 576. No selection, or an algorithm index of 4 or more, gives 0,
// which disables start.
int TSharedKeyGenForm::KeyBits() const {
    const int algorithm = SharedKeyGenAlgs->ItemIndex();
    const int cascade = SharedKeyGenCascades->ItemIndex();
    if (algorithm < 0 || cascade < 0) return 0;
    static constexpr int bitsPerKey[] = {56, 128, 192, 256};
    const int bits = algorithm < 4 ? bitsPerKey[algorithm] : 0;
    if (cascade == 1 || cascade == 2) return bits * 2;
    if (cascade == 3 || cascade == 4) return bits * 3;
    return bits;
}

void TSharedKeyGenForm::UpdateControls() {
    SharedKeyGenCommonAlgs->SetColor(platform::getSysColor(platform::COLOR_WINDOW) ^ 0x220033);
    // While a run is busy the preset sync and the key length are left as they are; the tries timer
    // calls this again once the run has ended.
    if (KeyGenWorkerBusy(Thread.get())) {
        ButtonSharedKeyGenStart->SetEnabled(false);
        ButtonSharedKeyGenOk->SetEnabled(false);
        return;
    }
    // A hidden dialog's remembered focus does not count: the main window's choices, made
    // before the showing, are not to be overridden by the preset chosen in the last showing.
    if (isVisible() && SharedKeyGenCommonAlgs->Focused()) {
        // The preset drives the radio groups; each choice that changes runs this again.
        switch (SharedKeyGenCommonAlgs->ItemIndex()) {
        // Preset 1 selects DES with two keys E-D-E, preset 2 selects AES 128 with one key; the
        // individual entry leaves the radio groups alone.
        case 1:
            SharedKeyGenAlgs->SetItemIndex(0);
            SharedKeyGenCascades->SetItemIndex(1);
            break;
        case 2:
            SharedKeyGenAlgs->SetItemIndex(1);
            SharedKeyGenCascades->SetItemIndex(0);
            break;
        default:
            break;
        }
    } else {
        // The reverse mapping: any combination other than the two presets shows the individual
        // entry, so AES 128 with cascade 2 gives 0.
        const int algorithm = SharedKeyGenAlgs->ItemIndex();
        const int cascade = SharedKeyGenCascades->ItemIndex();
        int preset = 0;
        if (algorithm == 0 && cascade == 1) preset = 1;
        if (algorithm == 1 && cascade == 0) preset = 2;
        SharedKeyGenCommonAlgs->SetItemIndex(preset);
    }
    const int bits = KeyBits();
    SharedKeyGenKeyLength->SetCaption(QString::number(bits));
    // Start needs a nonzero key length and OK needs a shown key.
    ButtonSharedKeyGenStart->SetEnabled(bits != 0);
    ButtonSharedKeyGenOk->SetEnabled(!SharedKeyGenKey->Text().isEmpty());
}

// A worker that has started and not yet finished is handed, with its cipher, to the retired runs,
// which leaves both members empty, so the GUI thread does not wait for it. Otherwise ReleaseRun
// releases the worker and the cipher here. Earlier retired runs that have ended are released last.
void TSharedKeyGenForm::RetireRun() {
    StopTimers();
    if (Thread && Thread->Started() && !Thread->Finished()) {
        std::shared_ptr<void> cipher = std::move(Cipher);
        Retired.Add(std::move(Thread), {std::move(cipher)});
    }
    ReleaseRun();
    Retired.ReleaseEnded();
}

void TSharedKeyGenForm::ButtonSharedKeyGenStartClick(kit::Component*) {
    // A cancelled worker ends on its own, without the GUI thread waiting for it.
    RetireRun();
    Thread = std::make_unique<TSharedKeyGenThread>();
    Cipher = quorvel::createBlockCipher(SharedKeyGenAlgs->ItemIndex());

    const int cascade = SharedKeyGenCascades->ItemIndex();
    // Cascade 0, or no selection, gives one key; cascades 1 and 2 give two keys; cascades 3 and 4
    // give three.
    const int keyCount = cascade >= 3 ? 3 : cascade >= 1 ? 2 : 1;

    // The previous run's count and key are cleared; the progress bar continues from its current
    // position.
    SharedKeyGenTries->SetCaption(QStringLiteral("0"));
    SharedKeyGenKey->Clear();

    // OK would hand over the emptied key field while the run goes on: it waits for the key.
    ButtonSharedKeyGenStart->SetEnabled(false);
    ButtonSharedKeyGenOk->SetEnabled(false);

    // The timers are enabled only after the worker has its inputs, so the first tick already reads
    // this run's status.
    Thread->StartGeneration(Cipher.get(), keyCount);
    TimerSharedKeyGenTries->SetEnabled(true);
    TimerSharedKeyGenProgress->SetEnabled(true);
}

void TSharedKeyGenForm::ButtonSharedKeyGenCancelClick(kit::Component*) {
    // As the RSA dialog's Cancel: the run's end is no longer taken in, a busy worker is stopped.
    StopTimers();
    // Terminate only sets the flag the generator polls; the stopped worker stays in Thread until
    // the next start or the dialog's destruction.
    if (KeyGenWorkerBusy(Thread.get())) Thread->Terminate();
}

void TSharedKeyGenForm::SharedKeyGenCommonAlgsChange(kit::Component*) { UpdateControls(); }
void TSharedKeyGenForm::SharedKeyGenAlgsClick(kit::Component*) { UpdateControls(); }
void TSharedKeyGenForm::SharedKeyGenCascadesClick(kit::Component*) { UpdateControls(); }

void TSharedKeyGenForm::TimerSharedKeyGenTriesTimer(kit::Component*) {
    // Each tick also releases retired runs whose worker has ended since the last tick.
    Retired.ReleaseEnded();
    if (!Thread) return;
    // The status first: once it reads 2 (acquire), the count read after it is the final one.
    const int status = Thread->Status();
    SharedKeyGenTries->SetCaption(QString::number(Thread->Tries()));
    // Status 2 fills the bar and shows the key with the dialog's case setting, then UpdateControls
    // enables OK when the key is not empty. Status 3 empties the bar and re-enables start.
    // Statuses 0 and 1 leave the timers running.
    if (status == KeyGenFinished) {
        StopTimers();
        ProgressBarSharedKeyGen->SetPosition(100);
        ShowHexBytes(Thread->Key(), SharedKeyGenKey, LowerCase);
        UpdateControls();
    } else if (status == KeyGenFailed) {
        StopTimers();
        ProgressBarSharedKeyGen->SetPosition(0);
        UpdateControls();
    }
}

void TSharedKeyGenForm::TimerSharedKeyGenProgressTimer(kit::Component*) {
    // The indicator only cycles to show activity; it does not measure how far the generation has
    // come.
    ProgressBarSharedKeyGen->SetPosition(
        NextProgressPosition(ProgressBarSharedKeyGen->Position(), TimerSharedKeyGenProgress->Interval()));
}
