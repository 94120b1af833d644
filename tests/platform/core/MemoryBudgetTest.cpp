// The decoding budget: requests wait in arrival order until memory comes back, one larger than the shared
// limit waits to run alone, one that can never fit is refused at once, a thread that holds memory is never
// made to wait (so it cannot wait for itself or for a thread that waits for it), and a cancelled wait ends.
#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "ProgramRun.h"
#include "platform/core/MemoryBudget.h"

namespace {

using TGrant = TMemoryBudget::TGrant;

// A request on a thread of its own, holding what it got until told to let go.
class TRequest {
public:
    TRequest(TMemoryBudget& budget, qint64 bytes, const std::atomic<bool>* cancel = nullptr)
        : fThread([this, &budget, bytes, cancel] {
              const TGrant grant = fLease.Hold(budget, bytes, cancel);
              fGrant.set_value(grant);
              fDone.get_future().wait();
              fLease.Release();
          }) {}
    ~TRequest() {
        LetGo();
        fThread.join();
    }
    bool Answered() { return fAnswer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    TGrant Grant() { return fAnswer.get(); }
    void LetGo() {
        if (!fLetGo.exchange(true)) fDone.set_value();
    }

private:
    TMemoryLease fLease;
    std::promise<TGrant> fGrant;
    std::shared_future<TGrant> fAnswer = fGrant.get_future().share();
    std::promise<void> fDone;
    std::atomic<bool> fLetGo{false};
    std::thread fThread;
};

TEST(MemoryBudget, WaitersGetMemoryInTheOrderTheyAskedAsItComesBack) {
    TMemoryBudget budget(100);
    TRequest first(budget, 60);
    ASSERT_EQ(first.Grant(), TGrant::Granted);
    TRequest second(budget, 50); // does not fit beside the first
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 1; }));
    TRequest third(budget, 30); // would fit, but comes after the second
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 2; }));
    EXPECT_FALSE(second.Answered());
    EXPECT_FALSE(third.Answered());
    first.LetGo();
    EXPECT_EQ(second.Grant(), TGrant::Granted);
    EXPECT_EQ(third.Grant(), TGrant::Granted);
    EXPECT_EQ(budget.InUse(), 80);
    second.LetGo();
    third.LetGo();
    ASSERT_TRUE(WaitUntil([&] { return budget.InUse() == 0; }));
}

TEST(MemoryBudget, RequestsThatCanNeverFitOrWouldWaitForTheirOwnThreadAreAnsweredAtOnce) {
    TMemoryBudget budget(100);
    TMemoryLease tooLarge;
    EXPECT_EQ(tooLarge.Hold(budget, 101), TGrant::NeverFits);
    EXPECT_EQ(tooLarge.Bytes(), 0);

    // This thread holds memory and asks for more while another thread waits for what it holds: the request
    // is answered at once (granted beyond the limit when it fits with what this thread holds, refused when it
    // never could), so neither thread waits for the other.
    TMemoryLease held;
    ASSERT_EQ(held.Hold(budget, 40), TGrant::Granted);
    TRequest other(budget, 40);
    ASSERT_EQ(other.Grant(), TGrant::Granted);
    TRequest waiting(budget, 50);
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 1; }));
    TMemoryLease more, beyond;
    EXPECT_EQ(more.Hold(budget, 50), TGrant::Granted);
    EXPECT_EQ(beyond.Hold(budget, 11), TGrant::NeverFits); // 40 + 50 + 11 > 100 for this thread alone
    EXPECT_EQ(budget.InUse(), 130);
    EXPECT_FALSE(waiting.Answered());
    more.Release();
    held.Release();
    EXPECT_EQ(waiting.Grant(), TGrant::Granted);
}

// A picture that some readers need more than the shared limit for is decoded alone, not refused: its request
// waits until nothing else is held, and those after it wait until it is given back.
TEST(MemoryBudget, ARequestBeyondTheLimitIsGrantedAloneUpToTheAloneLimit) {
    TMemoryBudget budget(100, 300);
    TMemoryLease never;
    EXPECT_EQ(never.Hold(budget, 301), TGrant::NeverFits);
    TRequest first(budget, 60);
    ASSERT_EQ(first.Grant(), TGrant::Granted);
    TRequest large(budget, 250);
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 1; }));
    TRequest after(budget, 10); // would fit beside the first, but comes after the large one
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 2; }));
    first.LetGo();
    EXPECT_EQ(large.Grant(), TGrant::Granted);
    EXPECT_EQ(budget.InUse(), 250);
    EXPECT_FALSE(after.Answered());
    large.LetGo();
    EXPECT_EQ(after.Grant(), TGrant::Granted);
}

TEST(MemoryBudget, ACancelledWaitEndsAndTheNextInLineGoesOn) {
    TMemoryBudget budget(100);
    TMemoryLease held;
    ASSERT_EQ(held.Hold(budget, 70), TGrant::Granted);
    std::atomic<bool> cancel{false};
    TRequest stopped(budget, 50, &cancel);
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 1; }));
    TRequest next(budget, 30);
    ASSERT_TRUE(WaitUntil([&] { return budget.Waiting() == 2; }));
    cancel = true;
    budget.Wake();
    EXPECT_EQ(stopped.Grant(), TGrant::Cancelled);
    EXPECT_EQ(next.Grant(), TGrant::Granted);
    EXPECT_EQ(budget.InUse(), 100);
}

TEST(MemoryBudget, ALeaseKeepsWhatCoversARequestAndGivesBackOnAnyThread) {
    TMemoryBudget budget(100);
    TMemoryLease lease;
    ASSERT_EQ(lease.Hold(budget, 60), TGrant::Granted);
    EXPECT_EQ(lease.Hold(budget, 40), TGrant::Granted); // covered: nothing more is drawn
    EXPECT_EQ(budget.InUse(), 60);
    EXPECT_EQ(lease.Hold(budget, 90), TGrant::Granted); // given back first, then drawn whole
    EXPECT_EQ(budget.InUse(), 90);
    lease.ShrinkTo(20);
    EXPECT_EQ(budget.InUse(), 20);
    std::thread([moved = std::move(lease)]() mutable { moved.Release(); }).join();
    EXPECT_EQ(budget.InUse(), 0);
    // The memory given back on the other thread no longer counts as this thread's.
    TRequest first(budget, 100);
    ASSERT_EQ(first.Grant(), TGrant::Granted);
    TMemoryLease again;
    std::atomic<bool> cancel{true};
    EXPECT_EQ(again.Hold(budget, 10, &cancel), TGrant::Cancelled);
}

} // namespace
