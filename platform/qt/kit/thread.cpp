#include "kit/thread.h"

namespace kit {

Thread::~Thread() { TerminateAndWait(); }

void Thread::Resume() {
    if (resumed_) return;
    resumed_ = true;
    // Everything written before this call is visible to the thread: starting it synchronises.
    worker_ = std::thread([this] { Run(); });
}

void Thread::Run() {
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    finished_.store(true, std::memory_order_release);
}

void Thread::WaitFor() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void Thread::TerminateAndWait() {
    Terminate();
    WaitFor();
}

}  // namespace kit
