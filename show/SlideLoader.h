// Slides decoded off the window's thread: a decode runs on a worker and hands its result back to the window
// by a queued call, so a slow file never stops painting, keys or a shutdown. A newer decode supersedes an
// older one: the older result is dropped, and a decode that has not begun yet never runs. The next slide of
// a running show can be decoded ahead, while the slide before it is on screen, and is then handed over at
// once when its turn comes.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <typeinfo>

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
    // picture the window also holds. With a key that names the decode kept ahead (DecodeAhead), that decode's
    // result is handed over instead of running work: before Start returns when it is ready, else as soon as
    // it is.
    template <class Result>
    void Start(std::function<Result()> work, std::function<void(Result&)> done, const QString& key = {}) {
        if (!key.isEmpty() && key == fAheadKey && fAheadType && *fAheadType == typeid(Result)) {
            auto result = std::static_pointer_cast<Result>(fAheadResult);
            AdoptAhead([done = std::move(done), result] { done(*result); });
            return;
        }
        auto result = std::make_shared<Result>();
        StartJob([work = std::move(work), result] { *result = work(); },
                 [done = std::move(done), result] { done(*result); });
    }
    // Runs work on a worker now and keeps its result for a Start with the same key (a non-empty text that
    // names what is decoded and from which state of the file). A decode ahead never holds back one that is
    // shown: a Start of another key, a Cancel or the next DecodeAhead drops it, and when it has not begun
    // yet it never runs.
    template <class Result> void DecodeAhead(const QString& key, std::function<Result()> work) {
        auto result = std::make_shared<Result>();
        StartAhead(key, typeid(Result), result, [work = std::move(work), result] { *result = work(); });
    }
    // The key of the decode kept ahead, empty when none is kept; AheadReady: its result is there.
    QString AheadKey() const { return fAheadKey; }
    bool AheadReady() const;
    // Drops the pending result, if any, and unless keepAhead the decode kept ahead (a display that may take
    // it over keeps it).
    void Cancel(bool keepAhead = false);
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
    void StartAhead(const QString& key, const std::type_info& type, std::shared_ptr<void> result,
                    std::function<void()> run);
    // The decode kept ahead becomes the one whose result is handed over, by deliver.
    void AdoptAhead(std::function<void()> deliver);
    // Lets go of this side's hold on the decode kept ahead.
    void ForgetAhead();
    void Submit(TJob job);
    void Deliver(quint64 id);
    static void Work(std::shared_ptr<TShared> shared, TJob job);

    std::shared_ptr<TShared> fShared;
    std::function<void()> fDeliver;
    quint64 fNextId = 0;
    quint64 fWanted = 0; // the job whose result is handed over
    // The decode kept ahead.
    QString fAheadKey;
    const std::type_info* fAheadType = nullptr;
    std::shared_ptr<void> fAheadResult;
    quint64 fAheadId = 0;
};

// The last step of a program whose windows are closed and whose files are saved: it returns when no slide
// decode runs within a short grace; otherwise (a slow or stuck file) the process ends at once with status,
// since waiting would hold the shutdown and a normal end would free what the worker still uses.
void EndWithoutWaitingForDecodes(int status);
