// Driving the key-generation dialogs in tests: their timers are ticked by hand while the
// worker runs on its own thread, and every wait is for a condition, never for a time.
#pragma once

#include "RsaKeyGenUnit.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

namespace keygen_test {

// Polls a condition while the event loop keeps running, within the generous limit.
inline bool WaitWithEvents(const std::function<bool()>& condition) {
    return quorvel::testing::waitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    });
}

// Whether the worker has reported its end (2 or 3).
template <class Worker>
bool Ended(const Worker* worker) {
    if (worker == nullptr) return false;
    const int status = worker->Status();
    return status == KeyGenFinished || status == KeyGenFailed;
}

// Ticks the dialog's timers (status timer last) until it has taken in the end of the run: the
// status timer switches itself off once it has seen 2 or 3.
inline bool TickUntilTakenIn(kit::Timer* statusTimer, std::initializer_list<kit::Timer*> others) {
    return WaitWithEvents([&] {
        for (kit::Timer* timer : others) timer->Tick();
        statusTimer->Tick();
        return !statusTimer->Enabled();
    });
}

// A user's click: only on an enabled button.
inline void ClickAsUser(kit::Button* button) {
    ASSERT_TRUE(button->Enabled()) << button->Name().toStdString();
    button->Click();
}

}  // namespace keygen_test
