// Slides decoded off the window's thread: a decode runs on a worker and hands its result back to the window
// by a queued call, so a slow file never stops painting, keys or a shutdown. A newer decode supersedes an
// older one: the older result is dropped, and a decode that has not begun yet never runs.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class TSlideLoader : public QObject {
public:
    explicit TSlideLoader(QObject* parent = nullptr);
    // Drops the result of a running decode without waiting for it: the worker finishes on its own and touches
    // nothing of the window.
    ~TSlideLoader() override;
    TSlideLoader(const TSlideLoader&) = delete;
    TSlideLoader& operator=(const TSlideLoader&) = delete;

    // Runs work on a worker thread, then done(result) on this object's thread, unless Start or Cancel came
    // in between. work may use only what it holds by value: never a widget, the program-wide state or a
    // picture the window also holds.
    template <class Result> void Start(std::function<Result()> work, std::function<void(Result&)> done) {
        auto result = std::make_shared<Result>();
        StartJob([work = std::move(work), result] { *result = work(); },
                 [done = std::move(done), result] { done(*result); });
    }
    // Drops the pending result, if any.
    void Cancel();
    // A decode was started and its result is neither handed over nor dropped yet.
    bool Pending() const { return bool(fDeliver); }

    // Runs on the worker before each decode; tests hold a decode there until they release it.
    std::function<void()> BeforeDecode;
    // Decodes on the calling thread and hands the result over before Start returns. The test programs that
    // drive the windows call after call set InlineByDefault, so each display has finished when the call that
    // started it returns; the real programs and the tests of slow slides decode on workers.
    static bool InlineByDefault;
    bool RunInline = InlineByDefault;

    // Decodes still running in this process, superseded ones included.
    static int RunningDecodes();
    // Waits until no decode runs, at most timeoutMs; true when none runs any more. A program that ends
    // waits here briefly, then ends without waiting for a decode that is still running.
    static bool WaitForDecodes(int timeoutMs);

private:
    struct TShared;
    struct TJob;
    void StartJob(std::function<void()> run, std::function<void()> deliver);
    void Deliver(quint64 id);
    static void Work(std::shared_ptr<TShared> shared, TJob job);

    std::shared_ptr<TShared> fShared;
    std::function<void()> fDeliver;
    quint64 fWanted = 0; // the job whose result is handed over
};

// The last step of a program whose windows are closed and whose files are saved: it returns when no slide
// decode runs within a short grace; otherwise (a slow or stuck file) the process ends at once with status,
// since waiting would hold the shutdown and a normal end would free what the worker still uses.
void EndWithoutWaitingForDecodes(int status);
