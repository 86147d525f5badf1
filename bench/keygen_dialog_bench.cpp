// The RSA key-pair dialog stays responsive while its worker makes a 4096-bit CRT key: the key is
// started from the Start button, offscreen, and the Qt event loop serves the dialog's three
// timers until the result is shown.
//
// Qt's default (coarse) timers schedule each tick from the moment the previous one was served
// and may serve it up to 5% of the interval early or late, so a tick is due one interval after
// the previous tick of its timer (the first one, after the Start handler that starts the timers
// has returned). The counters:
//  - late_ms_<interval>: each timer's worst lateness over all runs, and worst_late_ms the worst
//    of the three. Qt's own slack accounts for up to 12.5 / 25 / 50 ms (twice that where a tick
//    served early is followed by one served late);
//  - click_ms: the longest Start handler (it releases the previous run's worker before it
//    starts the next one);
//  - ticks_<interval>: ticks served over all runs, and run_ms the mean time from the click to
//    the shown key.
// A GUI thread that never waits for the worker keeps every tick within 50 ms of its due time.

#include <benchmark/benchmark.h>

#include "RsaKeyGenUnit.h"
#include "offscreen_app.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Times the ticks of one dialog timer; the dialog's own handler still runs on every tick.
class TickWatch {
public:
    explicit TickWatch(kit::Timer* timer) : timer_(timer) {
        kit::NotifyEvent handler = timer->OnTimer;
        timer->OnTimer = [this, handler](kit::Component* sender) {
            const Clock::time_point now = Clock::now();
            worstLateMs_ = std::max(worstLateMs_, Ms(now - previous_ - std::chrono::milliseconds(timer_->Interval())));
            previous_ = now;
            ++ticks_;
            handler(sender);
        };
    }
    // The timer was started now.
    void Restart(Clock::time_point start) { previous_ = start; }

    double WorstLateMs() const { return worstLateMs_; }
    double Ticks() const { return static_cast<double>(ticks_); }

    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

private:
    kit::Timer* timer_;
    Clock::time_point previous_;
    long ticks_ = 0;
    double worstLateMs_ = -1e9;
};

void BM_KeyGenDialogTimerLateness(benchmark::State& state) {
    bench::App();
    TRsaKeyGenForm dialog;
    dialog.RsaKeyGenKeyTypes->SetItemIndex(1);  // CRT key
    dialog.RsaKeyGenKeyLengthUpDown->SetMax(16384);
    dialog.RsaKeyGenKeyLengthUpDown->SetPosition(static_cast<int>(state.range(0)));
    dialog.UpdateControls();
    dialog.show();
    QCoreApplication::processEvents();

    TickWatch tries(dialog.TimerRsaKeyGenTries);
    TickWatch progress(dialog.TimerRsaKeyGenProgress);
    TickWatch elapsed(dialog.TimerRsaKeyGenTime);

    // The run ends at the poll that finds the worker done and stops the timers.
    QEventLoop loop;
    QTimer finished;
    finished.setInterval(10);
    QObject::connect(&finished, &QTimer::timeout, &loop, [&] {
        if (!dialog.TimerRsaKeyGenTries->Enabled()) loop.quit();
    });
    // A generous limit: a run that never ends is reported as an error, not waited for.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(std::chrono::minutes(10));
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });

    double runMs = 0;
    double clickMs = 0;
    for (auto _ : state) {
        const Clock::time_point click = Clock::now();
        dialog.ButtonRsaKeyGenStart->Click();
        const Clock::time_point started = Clock::now();
        clickMs = std::max(clickMs, TickWatch::Ms(started - click));
        for (TickWatch* watch : {&tries, &progress, &elapsed}) watch->Restart(started);
        finished.start();
        limit.start();
        loop.exec();
        finished.stop();
        limit.stop();
        runMs += TickWatch::Ms(Clock::now() - click);
        if (timedOut) {
            state.SkipWithError("key generation did not end");
            break;
        }
        if (dialog.Worker()->Status() != KeyGenFinished || dialog.RsaKeyGenModulus->Text().isEmpty()) {
            state.SkipWithError("no key shown");
            break;
        }
    }

    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["worst_late_ms"] = std::max({tries.WorstLateMs(), progress.WorstLateMs(), elapsed.WorstLateMs()});
    state.counters["late_ms_250"] = progress.WorstLateMs();
    state.counters["late_ms_500"] = tries.WorstLateMs();
    state.counters["late_ms_1000"] = elapsed.WorstLateMs();
    state.counters["click_ms"] = clickMs;
    state.counters["ticks_250"] = progress.Ticks();
    state.counters["ticks_500"] = tries.Ticks();
    state.counters["ticks_1000"] = elapsed.Ticks();
    state.counters["run_ms"] = runMs / iterations;
}

}  // namespace

// Start right after Cancel while the worker searches the primes of a 16384-bit key: the
// cancelled worker is still testing a candidate of 8192 bits. The counters: click_ms, the
// longest Start handler after a Cancel (the GUI thread's freeze), and mean_click_ms.
void BM_KeyGenDialogStartAfterCancel(benchmark::State& state) {
    bench::App();
    TRsaKeyGenForm dialog;
    dialog.RsaKeyGenKeyTypes->SetItemIndex(1);
    dialog.RsaKeyGenKeyLengthUpDown->SetMax(16384);
    dialog.RsaKeyGenKeyLengthUpDown->SetPosition(static_cast<int>(state.range(0)));
    dialog.UpdateControls();
    dialog.show();
    QCoreApplication::processEvents();

    double worstMs = 0;
    double totalMs = 0;
    dialog.ButtonRsaKeyGenStartClick(nullptr);
    for (auto _ : state) {
        // The worker is inside the search: it has formed a few candidates.
        while (dialog.Worker()->Tries() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dialog.ButtonRsaKeyGenCancelClick(nullptr);
        const Clock::time_point click = Clock::now();
        dialog.ButtonRsaKeyGenStartClick(nullptr);
        const double ms = TickWatch::Ms(Clock::now() - click);
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
    }
    dialog.ButtonRsaKeyGenCancelClick(nullptr);
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["click_ms"] = worstMs;
    state.counters["mean_click_ms"] = totalMs / iterations;
}

BENCHMARK(BM_KeyGenDialogStartAfterCancel)->Arg(16384)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KeyGenDialogTimerLateness)
    ->Arg(4096)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
