// The RSA key-pair dialog stays responsive while its worker makes a 4096-bit CRT key: the key is
// started from the Start button, offscreen, and the Qt event loop serves the dialog's three
// timers until the result is shown. Every tick's lateness is its arrival time less the previous
// tick of the same timer (or the click, for the first) plus the timer's interval. The counters
// give the worst lateness of each timer over all runs, in milliseconds, and the ticks served; a
// GUI thread that never waits for the worker keeps every tick within a few tens of milliseconds.

#include <benchmark/benchmark.h>

#include "RsaKeyGenUnit.h"
#include "offscreen_app.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Times the ticks of one dialog timer; the dialog's own handler still runs on every tick.
class TickWatch {
public:
    explicit TickWatch(kit::Timer* timer) : timer_(timer) {
        kit::NotifyEvent handler = timer->OnTimer;
        timer->OnTimer = [this, handler](kit::Component* sender) {
            const Clock::time_point now = Clock::now();
            const Clock::time_point due = previous_ + std::chrono::milliseconds(timer_->Interval());
            worstMs_ = std::max(worstMs_, std::chrono::duration<double, std::milli>(now - due).count());
            previous_ = now;
            ++ticks_;
            handler(sender);
        };
    }
    // The timer is started now (the Start click).
    void Restart(Clock::time_point start) { previous_ = start; }

    double WorstMs() const { return worstMs_; }
    long Ticks() const { return ticks_; }

private:
    kit::Timer* timer_;
    Clock::time_point previous_;
    double worstMs_ = -1e9;
    long ticks_ = 0;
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
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (TickWatch* watch : {&tries, &progress, &elapsed}) watch->Restart(start);
        dialog.ButtonRsaKeyGenStart->Click();
        finished.start();
        limit.start();
        loop.exec();
        finished.stop();
        limit.stop();
        runMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
    state.counters["worst_late_ms"] = std::max({tries.WorstMs(), progress.WorstMs(), elapsed.WorstMs()});
    state.counters["late_ms_500"] = tries.WorstMs();
    state.counters["late_ms_250"] = progress.WorstMs();
    state.counters["late_ms_1000"] = elapsed.WorstMs();
    state.counters["ticks_500"] = static_cast<double>(tries.Ticks());
    state.counters["ticks_250"] = static_cast<double>(progress.Ticks());
    state.counters["ticks_1000"] = static_cast<double>(elapsed.Ticks());
    state.counters["run_ms"] = runMs / iterations;
}

}  // namespace

BENCHMARK(BM_KeyGenDialogTimerLateness)
    ->Arg(4096)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
