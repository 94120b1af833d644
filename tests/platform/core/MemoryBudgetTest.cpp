// The decoding budget: requests wait in arrival order until memory comes back, one larger than the shared
// limit waits to run alone, one that can never fit is refused at once, a thread that holds memory is never
// made to wait (so it cannot wait for itself or for a thread that waits for it), and a cancelled wait ends.
// A program that keeps its freed memory reuses a picture's pages for the next one on any thread, and gives a
// very large picture's memory back, and a long job's when the job held more than is kept.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

// Page faults (first touches of memory) of this process so far.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The resident size of this process in megabytes.
long ResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return 0;
}

// Makes the compiler keep what was written to memory that is freed right after.
void Keep(void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

// A picture's worth of memory allocated, written whole and freed on a thread of its own, as decodes on
// different threads do; the page faults that took.
long FaultsOfAPictureOnANewThread(size_t bytes) {
    long faults = 0;
    std::thread([&] {
        const long before = PageFaults();
        void* picture = std::malloc(bytes);
        std::memset(picture, 0x5a, bytes);
        Keep(picture);
        faults = PageFaults() - before;
        std::free(picture);
    }).join();
    return faults;
}

TEST(MemoryBudget, AProgramThatKeepsFreedMemoryReusesItsPagesAndGivesBackAVeryLargePicturesMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator takes the place of the one this sets up";
#endif
    // The allocator is set up as the programs set it up first thing in main: in a process of its own.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=MemoryBudgetChild.DISABLED_KeepsFreedMemory")});
    ASSERT_TRUE(child.waitForFinished(kProgramWaitMs));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

// ---- run only as a process of its own ----

TEST(MemoryBudgetChild, DISABLED_KeepsFreedMemory) {
    TMemoryBudget::KeepFreedMemory();
    // A 24-megapixel picture: the second one, on another thread, reuses the first one's pages.
    constexpr size_t kPicture = size_t(96) << 20;
    const long first = FaultsOfAPictureOnANewThread(kPicture);
    const long second = FaultsOfAPictureOnANewThread(kPicture);
    EXPECT_GT(first, long(kPicture / 4096 / 2));
    EXPECT_LT(second, long(kPicture / 4096 / 20)) << "first " << first;
    // A picture far larger than is kept, freed: it stays until the lease it was drawn under goes, then goes
    // back.
    const size_t huge = size_t(TMemoryBudget::KeptFreeBytes()) + (size_t(256) << 20);
    {
        TMemoryBudget budget(qint64(1) << 40);
        TMemoryLease lease;
        ASSERT_EQ(lease.Hold(budget, qint64(huge)), TMemoryBudget::TGrant::Granted);
        void* block = std::malloc(huge);
        std::memset(block, 0x5a, huge);
        Keep(block);
        // Something allocated after it, so the block is not at the heap's end where it would go by itself.
        void* after = std::malloc(4096);
        std::memset(after, 1, 4096);
        Keep(after);
        const long held = ResidentMb();
        std::free(block);
        EXPECT_GT(ResidentMb(), held - 64);
        lease.Release();
        EXPECT_LT(ResidentMb(), held - long(huge >> 20) / 2);
        std::free(after);
    }
    // A long job gives its memory back at its end only when it held more than is kept at once.
    for (const size_t bytes : {kPicture, huge}) {
        void* after = nullptr;
        long held = 0;
        {
            TJobMemory job;
            void* block = std::malloc(bytes);
            std::memset(block, 0x5a, bytes);
            Keep(block);
            after = std::malloc(4096);
            std::memset(after, 1, 4096);
            Keep(after);
            job.Sample();
            held = ResidentMb();
            std::free(block);
        }
        if (bytes == huge)
            EXPECT_LT(ResidentMb(), held - long(huge >> 20) / 2);
        else
            EXPECT_GT(ResidentMb(), held - 64) << "a job of an ordinary picture's memory gave it back";
        std::free(after);
    }
}
