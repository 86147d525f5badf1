// The cancellation base: the own flag, the outside flag, the hook and copies.

#include <gtest/gtest.h>

#include <atomic>

#include "prime/terminateable.h"

namespace quorvel {
namespace {

// Counts the hook's runs and records what isTerminated answered inside it.
class Node : public NTerminateable {
public:
    using NTerminateable::NTerminateable;
    int hookRuns = 0;
    bool terminatedInHook = false;

protected:
    // Records isTerminated as seen from inside the hook, which shows whether terminate sets the
    // flag before or after calling it.
    void onTerminate() override {
        ++hookRuns;
        terminatedInHook = isTerminated();
    }
};

TEST(Terminateable, OwnFlag) {
    Node node(nullptr);
    EXPECT_FALSE(node.isTerminated());
    EXPECT_EQ(node.externalFlag(), nullptr);
    // terminate sets the own flag and calls the hook; a second call runs the hook again rather
    // than doing nothing.
    node.terminate();
    EXPECT_TRUE(node.isTerminated());
    EXPECT_EQ(node.hookRuns, 1);
    EXPECT_TRUE(node.terminatedInHook) << "the flag is set before the hook runs";
    node.terminate();
    EXPECT_EQ(node.hookRuns, 2) << "every call runs the hook again";
    EXPECT_TRUE(node.isTerminated());
}

TEST(Terminateable, OutsideFlagIsReadAtEveryCall) {
    std::atomic<bool> stop{false};
    Node node(&stop);
    EXPECT_EQ(node.externalFlag(), &stop);
    EXPECT_FALSE(node.isTerminated());
    // Setting the outside flag is seen by the next isTerminated without any terminate call, so the
    // hook does not run.
    stop = true;
    EXPECT_TRUE(node.isTerminated());
    EXPECT_EQ(node.hookRuns, 0) << "the outside flag does not run the hook";
    stop = false;
    EXPECT_FALSE(node.isTerminated()) << "the own flag stayed clear";
}

TEST(Terminateable, CopiesAndAssignment) {
    std::atomic<bool> stop{false};
    Node stopped(&stop);
    stopped.terminate();
    // Copy construction and assignment carry both the own flag's state and the outside flag
    // pointer.
    const Node copy(stopped);
    EXPECT_TRUE(copy.isTerminated());
    EXPECT_EQ(copy.externalFlag(), &stop);

    Node target(nullptr);
    target = stopped;
    EXPECT_TRUE(target.isTerminated());
    EXPECT_EQ(target.externalFlag(), &stop);

    const Node fresh(nullptr);
    // Assignment overwrites the own flag, so copying an unterminated object clears it;
    // self-assignment leaves everything as it was.
    target = fresh;
    EXPECT_FALSE(target.isTerminated()) << "assigning an unterminated object clears the own flag";
    EXPECT_EQ(target.externalFlag(), nullptr);

    Node& self = stopped;
    stopped = self;
    EXPECT_TRUE(stopped.isTerminated());
    EXPECT_EQ(stopped.externalFlag(), &stop);
}

}  // namespace
}  // namespace quorvel
