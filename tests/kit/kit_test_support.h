// A bare form for kit tests: loaded, so its controls raise their events.
#pragma once

#include "kit/kit.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace kit_test {

class TestForm : public kit::Form {
public:
    TestForm() : kit::Form(nullptr, kit::FormKind::Dialog, QStringLiteral("TestForm")) { FinishLoading(); }
};

// Polls a condition, running the event loop, for at most a generous minute.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

}  // namespace kit_test
