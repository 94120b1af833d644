// The memory that picture decodes draw from: one budget for the whole process, shared by every thread, so a
// pool of decoding threads never holds more than the budget at once however many files it is given.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

class TMemoryBudget {
public:
    enum class TGrant {
        Granted,
        NeverFits, // more than the whole budget: waiting would never help
        Cancelled  // the caller's cancel flag was set while it waited
    };

    // limit: what the requests of all threads hold together; alone: what one request may hold while it is
    // the only one (at least limit).
    explicit TMemoryBudget(qint64 limit, qint64 alone = 0) : fLimit(limit), fAlone(std::max(alone, limit)) {}
    TMemoryBudget(const TMemoryBudget&) = delete;
    TMemoryBudget& operator=(const TMemoryBudget&) = delete;

    // The budget every decode of the process draws from, of DefaultLimit() and DefaultAloneLimit().
    static TMemoryBudget& Process();
    // 1152 MiB (the largest picture a reader accepts and what the usual readers take beside it), or half the
    // machine's memory when that is less.
    static qint64 DefaultLimit();
    // What the hungriest reader takes for the largest picture (6 GiB: 20 bytes a pixel for a JPEG 2000 of
    // four components), or half the machine's memory when that is less: a picture that some readers cannot
    // decode within the shared limit is decoded alone rather than refused.
    static qint64 DefaultAloneLimit();
    // Keeps the memory of pictures and their decoders in the process once it is freed, so the next picture
    // reuses pages already touched instead of taking fresh ones from the system (a first touch costs far
    // more than the decoding work on a page on these machines). All threads share one heap (a thread's own
    // heap cannot hold a large picture and hands it back whole when it is freed), large blocks come from
    // the heap rather than mappings of their own, and free memory at the heap's end goes back to the system
    // only beyond KeptFreeBytes(). A program calls this first thing in main, before any thread starts.
    static void KeepFreedMemory();
    // A quarter of the default limit: what a few decodes of large photos take at once.
    static qint64 KeptFreeBytes();
    // Gives the process's free memory back to the system, after a very large picture or a long job. A budget
    // does so when the last memory drawn from it is given back and a lease larger than KeptFreeBytes() was
    // among it; what a run of ordinary pictures frees stays for the next ones.
    static void TrimFreeMemory();

    qint64 Limit() const;
    qint64 AloneLimit() const;
    // New limits (alone at least limit; 0: the same as limit); requests that wait are looked at again.
    void SetLimit(qint64 limit, qint64 alone = 0);
    qint64 InUse() const;
    // Requests waiting for memory now.
    int Waiting() const;
    // Makes the waiting requests look at their cancel flags again: whoever sets a flag calls this after.
    void Wake();

private:
    friend class TMemoryLease;
    // Waits until bytes fit beside what others hold, in the order the requests came; a request larger than
    // the limit (up to the alone limit) waits until nothing else is held, and those after it wait for it to
    // be given back. A thread that already holds memory of this budget is never made to wait (it might wait
    // for itself, or for a thread that waits for it): its request is granted at once when it fits together
    // with what the thread holds, even when other threads' memory then takes the total over the limit for a
    // while.
    TGrant Acquire(qint64 bytes, const std::atomic<bool>* cancel);
    void Release(std::thread::id owner, qint64 bytes);

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    qint64 fLimit;
    qint64 fAlone;
    qint64 fInUse = 0;
    std::unordered_map<std::thread::id, qint64> fHeld;
    std::deque<uint64_t> fQueue; // tickets of the waiting requests, oldest first
    uint64_t fNextTicket = 0;
    bool fLargeReleased = false; // a lease beyond what the process keeps free was given back
};

// The memory a long job (a video) holds at once beyond what the process held when it began, sampled as the
// job goes. At the job's end the process's free memory goes back to the system when that peak was larger
// than KeptFreeBytes(), as after a very large picture; otherwise it stays for the next job or picture, which
// reuses its pages instead of touching fresh ones. (The free memory the allocator counts cannot tell: blocks
// a trim gave back stay counted as free.)
class TJobMemory {
public:
    TJobMemory();
    ~TJobMemory();
    TJobMemory(const TJobMemory&) = delete;
    TJobMemory& operator=(const TJobMemory&) = delete;
    void Sample();

private:
    qint64 fStart, fPeak;
};

// Memory drawn from a budget, given back when the lease is released or destroyed (on any thread). Not for
// use by two threads at once.
class TMemoryLease {
public:
    TMemoryLease() = default;
    ~TMemoryLease() { Release(); }
    TMemoryLease(TMemoryLease&& other) noexcept { *this = std::move(other); }
    TMemoryLease& operator=(TMemoryLease&& other) noexcept;
    TMemoryLease(const TMemoryLease&) = delete;
    TMemoryLease& operator=(const TMemoryLease&) = delete;

    // Makes the lease hold at least bytes of budget. When it holds less, it gives back what it holds first
    // and then draws the whole amount, waiting as TMemoryBudget describes; on any result but Granted it holds
    // nothing. cancel (may be null) stops the wait once it is true.
    TMemoryBudget::TGrant Hold(TMemoryBudget& budget, qint64 bytes,
                               const std::atomic<bool>* cancel = nullptr);
    // Gives back what is held beyond bytes.
    void ShrinkTo(qint64 bytes);
    void Release();
    qint64 Bytes() const { return fBytes; }

private:
    TMemoryBudget* fBudget = nullptr;
    std::thread::id fOwner;
    qint64 fBytes = 0;
};
