// The worker thread: created suspended, stopped through its flag, its return value published
// with its results, and its destructor waiting for the end.
#include "kit/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Polls the condition and yields between tries until it holds. It gives up and returns false after
// 60 seconds on the steady clock, so an ASSERT on the result fails the test instead of hanging it.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Stands for a generator that polls an outside stop flag.
bool Search(const std::atomic<bool>* stop, std::atomic<int>& tries) {
    while (!stop->load(std::memory_order_relaxed)) tries.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// Execute publishes 1 at once and then one of two outcomes. If produce is set, it fills results
// and then publishes 2. Otherwise it spins in Search until the terminated flag is set and then
// publishes 3, because Search only returns false. Last, it bumps the shared ended_ counter, which
// counts finished runs.
class Worker : public kit::Thread {
public:
    explicit Worker(std::atomic<int>& ended) : ended_(ended) {}
    // Waiting here, in the derived destructor, keeps the thread from touching tries, results or
    // ended_ after the derived part is destroyed.
    ~Worker() override { TerminateAndWait(); }
    std::atomic<int> tries{0};
    std::vector<int> results;
    bool produce = false;

protected:
    void Execute() override {
        // Set before the loop, so that the first test can see 1 while Search is still spinning.
        SetReturnValue(1);
        if (produce) {
            for (int i = 0; i < 1000; ++i) results.push_back(i);
            // Published only after all 1000 pushes; the second test reads results unlocked as soon
            // as it sees 2.
            SetReturnValue(2);
        } else {
            SetReturnValue(Search(TerminatedFlag(), tries) ? 2 : 3);
        }
        ended_.fetch_add(1);
    }

private:
    std::atomic<int>& ended_;
};

}  // namespace

TEST(Thread, CreatedSuspendedThenStoppedThroughItsFlag) {
    std::atomic<int> ended{0};
    Worker worker(ended);
    EXPECT_EQ(worker.ReturnValue(), 0);
    EXPECT_FALSE(worker.Started());
    worker.Resume();
    // A second Resume must not start a second run; ended staying at 1 proves it.
    worker.Resume();  // once only
    ASSERT_TRUE(Eventually([&] { return worker.tries.load() > 0; }));
    EXPECT_EQ(worker.ReturnValue(), 1);
    worker.Terminate();
    EXPECT_TRUE(worker.Terminated());
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    // 3, because Search ends only when the terminated flag is set, and it then returns false.
    EXPECT_EQ(worker.ReturnValue(), 3);
    EXPECT_EQ(ended.load(), 1);
}

TEST(Thread, ResultsAreCompleteOnceTheReturnValueIsSeen) {
    std::atomic<int> ended{0};
    Worker worker(ended);
    worker.produce = true;
    worker.Resume();
    ASSERT_TRUE(Eventually([&] { return worker.ReturnValue() == 2; }));
    ASSERT_EQ(worker.results.size(), 1000u);
    EXPECT_EQ(worker.results.back(), 999);
}

TEST(Thread, DestructorStopsAndWaitsAndANeverStartedThreadNeverRuns) {
    std::atomic<int> ended{0};
    {
        Worker running(ended);
        running.Resume();
        ASSERT_TRUE(Eventually([&] { return running.tries.load() > 0; }));
    }
    EXPECT_EQ(ended.load(), 1) << "the destructor waited for the end of Execute";
    {
        // Never resumed, so its destructor must end it without Execute ever running: ended stays
        // at 1.
        Worker idle(ended);
    }
    EXPECT_EQ(ended.load(), 1);
}

TEST(Thread, AnExceptionInExecuteEndsTheThreadQuietly) {
    struct Failing : kit::Thread {
        ~Failing() override { TerminateAndWait(); }
        // The exception must not escape the thread; the test expects Finished and a stored
        // FatalException instead.
        void Execute() override { throw std::runtime_error("worker"); }
    } failing;
    failing.Resume();
    failing.WaitFor();
    EXPECT_TRUE(failing.Finished());
    EXPECT_TRUE(failing.FatalException() != nullptr);
}
