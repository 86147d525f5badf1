// Worker thread: created suspended, started by Resume(), stopped by Terminate().
//
// Terminated() is an atomic flag whose address may be handed to code that polls it on the
// worker. ReturnValue is stored with release ordering and read with acquire ordering, so a
// reader that sees a value sees everything the worker wrote before storing it. The object never
// frees itself; its owner deletes it. The destructor terminates the thread and waits for its
// end; a derived class whose Execute() uses its own members must call TerminateAndWait() first
// in its own destructor, before those members go. A thread never resumed never runs.
#pragma once

#include <atomic>
#include <exception>
#include <thread>

namespace kit {

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // Starts the thread (once; later calls do nothing).
    void Resume();
    void Terminate() { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return terminated_.load(std::memory_order_relaxed); }
    const std::atomic<bool>* TerminatedFlag() const { return &terminated_; }
    int ReturnValue() const { return returnValue_.load(std::memory_order_acquire); }
    bool Started() const { return resumed_; }
    // True once Execute() has returned (or thrown).
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the end of a started thread; returns at once for one never started.
    void WaitFor();
    // Terminate() and WaitFor().
    void TerminateAndWait();
    // An exception that escaped Execute(), if any (read after the end).
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void Execute() = 0;
    void SetReturnValue(int value) { returnValue_.store(value, std::memory_order_release); }

private:
    void Run();
    std::atomic<bool> terminated_{false};
    std::atomic<int> returnValue_{0};
    std::atomic<bool> finished_{false};
    std::exception_ptr fatal_;
    bool resumed_ = false;
    std::thread worker_;
};

}  // namespace kit
