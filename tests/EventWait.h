// Waiting inside a test's own event loop for what the program does in its own time: a worker's result, a
// timer's tick, a player's end. The wait ends at the event; its bound lies far above the slowest honest run
// on a machine whose every core is busy, so it only ends a test that would otherwise hang.
#pragma once

#include <QCoreApplication>
#include <QTest>

inline constexpr int kEventWaitMs = 60000;

// Runs the event loop until done() holds; false when the bound passed first.
template <class TDone> [[nodiscard]] bool WaitForEvent(TDone done) {
    return QTest::qWaitFor(done, kEventWaitMs);
}

// Delivers everything that was posted to this thread's event loop before the call (and what those handlers
// post in turn comes after the marker): once it returns, nothing that was already on its way can still
// arrive. A source that has been stopped or destroyed sends nothing later, so this is how a test sees that
// it stayed quiet, without betting on a stretch of time.
[[nodiscard]] inline bool DeliverPosted() {
    bool delivered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return WaitForEvent([&delivered] { return delivered; });
}
