// Holds slide decodes until the test releases them: a decode that never ends on its own, without a clock.
// Plugged into a window's TSlideLoader::BeforeDecode.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <mutex>

class TDecodeGate {
public:
    // The next count decodes wait at the gate; later ones pass.
    void Hold(int count = 1) {
        const std::lock_guard lock(fMutex);
        fToHold = count;
        ++fRound;
    }
    void Release() {
        const std::lock_guard lock(fMutex);
        fReleased = fRound;
        fToHold = 0;
        fChanged.notify_all();
    }
    // Decodes that have reached the gate while it held.
    int Held() {
        const std::lock_guard lock(fMutex);
        return fHeld;
    }
    // A held decode came on the window's own thread (where waiting would hang the test for good).
    bool ReachedOnWindowThread() {
        const std::lock_guard lock(fMutex);
        return fOnWindowThread;
    }

    // Called before each decode.
    void Pass() {
        std::unique_lock lock(fMutex);
        if (fToHold <= 0) return;
        --fToHold;
        ++fHeld;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            fOnWindowThread = true;
            return;
        }
        const int round = fRound;
        fChanged.wait(lock, [this, round] { return fReleased >= round; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fToHold = 0;
    int fHeld = 0;
    int fRound = 0; // each Hold starts a round; Release lets every decode of the rounds so far go
    int fReleased = 0;
    bool fOnWindowThread = false;
};

// Counts the paint events of a widget, to see a window go on painting while a decode is held.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};
