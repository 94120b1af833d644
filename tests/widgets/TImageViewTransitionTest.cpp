// Live transitions on the image view under the offscreen platform: snapshot, run, abort, the stop event and
// the reason of a failed frame.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "EventWait.h"
#include "ViewRig.h"
#include "widgets/TImageView.h"

namespace {

// A 40 x 30 view showing a solid picture.
struct ViewRig : TViewRig {
    ViewRig() : TViewRig(40, 30, Solid(40, 30, 0xFF102030)) {}
};

// The warnings written while a test looks at them.
QStringList* gWarnings = nullptr;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && gWarnings) gWarnings->append(text);
}

} // namespace

TEST(TImageViewTransition, EffectOneFor300msRaisesOneStopEvent) {
    TImageView view;
    view.resize(64, 48);
    view.show();
    view.IEBitmap().Assign(Solid(64, 48, 0xFF123456));
    view.PrepareTransition();
    view.IEBitmap().Assign(Solid(64, 48, 0xFF654321));
    QSignalSpy stops(&view, &TImageView::OnTransitionStop);
    view.RunTransition(iettCrossDissolve, 300);
    EXPECT_TRUE(view.GetTransitionRunning());
    ASSERT_TRUE(stops.wait(kEventWaitMs));
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(view.GetTransitionRunning());
    // Once: the next run's stop is the next one raised.
    view.PrepareTransition();
    view.IEBitmap().Assign(Solid(64, 48, 0xFF123456));
    view.RunTransition(iettCrossDissolve, 300);
    ASSERT_TRUE(stops.wait(kEventWaitMs));
    EXPECT_EQ(stops.count(), 2);
    EXPECT_FALSE(view.GetTransitionRunning());
}

TEST(TImageViewTransition, SnapshotHoldsWhatTheViewShows) {
    ViewRig rig;
    rig.view.IEBitmap().Assign(Solid(20, 10, 0xFFA0B0C0)); // smaller than the view: centred on the background
    rig.view.PrepareTransition();
    const TIEBitmap& shot = rig.view.Transition()->SourceShot();
    ASSERT_EQ(shot.Width(), 40);
    ASSERT_EQ(shot.Height(), 30);
    EXPECT_EQ(shot.Pixel(0, 0) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(shot.Pixel(20, 15) & 0xFFFFFF, 0xA0B0C0u);
}

TEST(TImageViewTransition, ManualTicksRunFromSnapshotToNewPicture) {
    ViewRig rig;
    rig.Next(0xFF405060);
    QSignalSpy stops(&rig.view, &TImageView::OnTransitionStop);
    QSignalSpy steps(&rig.view, &TImageView::OnTransitionStep);
    rig.view.Transition()->SetTickSource([&] { return rig.clock; });
    rig.view.RunTransition(iettCrossDissolve, 100);
    ASSERT_TRUE(rig.view.GetTransitionRunning());
    rig.view.Transition()->TimerEvent();
    EXPECT_EQ(rig.view.Transition()->CurrentView().Pixel(5, 5) & 0xFFFFFF, 0x102030u);
    rig.clock = 50;
    rig.view.Transition()->TimerEvent();
    rig.view.Transition()->TimerEvent();
    EXPECT_EQ(rig.view.Transition()->CurrentView().Pixel(5, 5) & 0xFFFFFF, 0x283848u); // half way
    rig.clock = 100;
    rig.view.Transition()->TimerEvent();
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(steps.count(), 4);
    EXPECT_FALSE(rig.view.GetTransitionRunning());
}

TEST(TImageViewTransition, AFailedFrameReportsItsReasonBeforeTheStop) {
    ViewRig rig;
    rig.Next(0xFF405060);
    QStringList events;
    QObject::connect(&rig.view, &TImageView::OnTransitionFailed,
                     [&](const QString& reason) { events << "failed: " + reason; });
    QObject::connect(&rig.view, &TImageView::OnTransitionStep, [&](int step) {
        if (step < 0) events << "step -1";
    });
    QObject::connect(&rig.view, &TImageView::OnTransitionStop, [&] { events << "stop"; });
    QStringList written;
    gWarnings = &written;
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        gWarnings = nullptr;
    });

    rig.view.RunTransition(iettCrossDissolve, 1000);
    rig.view.Transition()->SetTransition(TIETransitionType(251)); // no such effect: drawing a frame throws
    rig.view.Transition()->TimerEvent();
    EXPECT_EQ(events.join(" | ").toStdString(), "failed: Unknown Transition! | step -1 | stop");
    EXPECT_EQ(written.join(" | ").toStdString(), "Transition stopped: Unknown Transition!");
    EXPECT_FALSE(rig.view.GetTransitionRunning());
}

TEST(TImageViewTransition, AbortEndsAtOnceWithOneStopEvent) {
    ViewRig rig;
    rig.Next(0xFF405060);
    QSignalSpy stops(&rig.view, &TImageView::OnTransitionStop);
    rig.view.RunTransition(iettFadeOut, 1000);
    rig.view.Transition()->TimerEvent();
    rig.view.AbortTransition();
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(rig.view.GetTransitionRunning());
    rig.view.AbortTransition();
    EXPECT_EQ(stops.count(), 1);
}

TEST(TImageViewTransition, StartsThatRunNothingRaiseNoStopEvent) {
    ViewRig rig;
    QSignalSpy stops(&rig.view, &TImageView::OnTransitionStop);
    // Effect 0.
    rig.Next(0xFF405060);
    rig.view.RunTransition(iettNone, 100);
    EXPECT_FALSE(rig.view.GetTransitionRunning());
    // No fresh snapshot after an earlier run.
    rig.Next(0xFF506070);
    rig.view.RunTransition(iettCrossDissolve, 1);
    rig.clock = 10;
    rig.view.Transition()->TimerEvent();
    ASSERT_EQ(stops.count(), 1);
    rig.view.RunTransition(iettCrossDissolve, 100);
    EXPECT_FALSE(rig.view.GetTransitionRunning());
    // An empty client area.
    TImageView empty;
    empty.resize(0, 0);
    QSignalSpy emptyStops(&empty, &TImageView::OnTransitionStop);
    empty.PrepareTransition();
    empty.RunTransition(iettCrossDissolve, 100);
    EXPECT_FALSE(empty.GetTransitionRunning());
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(emptyStops.count(), 0);
}

TEST(TImageViewTransition, DurationZeroOrLessUsesTransitionDuration) {
    ViewRig rig;
    rig.view.SetTransitionDuration(750);
    for (int d : {0, -1}) {
        rig.Next(0xFF405060);
        rig.view.RunTransition(iettCrossDissolve, d);
        EXPECT_EQ(rig.view.Transition()->Duration(), 750);
    }
}

TEST(TImageViewTransition, ResizeBlankAndRePrepareStopTheRun) {
    ViewRig rig;
    QSignalSpy stops(&rig.view, &TImageView::OnTransitionStop);
    rig.Next(0xFF405060);
    rig.view.RunTransition(iettCrossDissolve, 1000);
    rig.view.resize(50, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(stops.count(), 1);
    rig.view.resize(40, 30);
    rig.Next(0xFF506070);
    rig.view.RunTransition(iettCrossDissolve, 1000);
    rig.view.PrepareTransition();
    EXPECT_EQ(stops.count(), 2);
    rig.view.RunTransition(iettCrossDissolve, 1000);
    rig.view.Blank();
    EXPECT_EQ(stops.count(), 3);
}

TEST(TImageViewTransition, StopHandlerMayStartTheNextRun) {
    ViewRig rig;
    int stops = 0;
    QObject::connect(&rig.view, &TImageView::OnTransitionStop, [&] {
        if (++stops > 1) return;
        rig.Next(0xFF708090);
        rig.view.RunTransition(iettCrossDissolve, 100);
    });
    rig.Next(0xFF405060);
    rig.view.RunTransition(iettCrossDissolve, 1);
    rig.clock = 5;
    rig.view.Transition()->TimerEvent();
    EXPECT_EQ(stops, 1);
    ASSERT_TRUE(rig.view.GetTransitionRunning());
    EXPECT_EQ(rig.view.Transition()->Step(), 0);
    rig.view.Transition()->TimerEvent();
    // The second run starts from what the view showed at the end of the first.
    EXPECT_EQ(rig.view.Transition()->CurrentView().Pixel(3, 3) & 0xFFFFFF, 0x405060u);
}

TEST(TImageViewTransition, ScreenShowsEngineFramesDuringTheRunAndTheNewPictureAfter) {
    ViewRig rig;
    rig.Next(0xFF405060);
    rig.view.RunTransition(iettCrossDissolve, 100);
    rig.view.Transition()->TimerEvent();
    rig.clock = 50;
    rig.view.Transition()->TimerEvent();
    rig.view.Transition()->TimerEvent();
    // While the run is on, the view paints the engine's frame, not its own (new) picture.
    EXPECT_EQ(rig.view.grab().toImage().pixel(5, 5) & 0xFFFFFF, 0x283848u);
    rig.view.AbortTransition();
    EXPECT_EQ(rig.view.grab().toImage().pixel(5, 5) & 0xFFFFFF, 0x405060u);
}

TEST(TImageViewTransition, PanZoomFormsSetRectanglesSmoothingAndTheEndView) {
    ViewRig rig;
    rig.view.IEBitmap().Assign(Solid(80, 60, 0xFF405060));
    // No snapshot needed: the pan-zoom takes its own.
    rig.view.RunTransition(QRect(0, 0, 40, 30), QRect(40, 30, 20, 10), true, 200, 50);
    ASSERT_TRUE(rig.view.GetTransitionRunning());
    TIETransitionEffects& engine = *rig.view.Transition();
    EXPECT_EQ(engine.Transition(), iettPanZoom);
    EXPECT_EQ(engine.Params().PanZoomSmoothing, 50);
    EXPECT_EQ(engine.StartRect(), QRect(0, 0, 40, 30));
    // Fitted to the view's 4:3 client area, inside the picture.
    EXPECT_EQ(engine.EndRect(), QRect(40, 28, 20, 15));
    EXPECT_EQ(rig.view.VisibleRect(), engine.EndRect());
    // A new picture shows whole again.
    rig.view.AbortTransition();
    rig.view.IEBitmap().Assign(Solid(80, 60, 0xFF102030));
    EXPECT_EQ(rig.view.VisibleRect(), QRect(0, 0, 80, 60));
}

TEST(TImageViewTransition, NextRunsReuseTheEnginesMemoryAndShareTheSlides) {
    // A slide show at one size: after the first run no transition maps fresh memory for its frames, a slide
    // that fills the view is taken into the engine without a copy, and what a caller can see of the engine
    // between runs is its 1 x 1 shots.
    ViewRig rig;
    const uchar* frames = nullptr;
    for (int run = 0; run < 3; ++run) {
        rig.Next(run % 2 ? 0xFF405060 : 0xFF605040);
        TIETransitionEffects& engine = *rig.view.Transition();
        rig.view.RunTransition(iettCrossDissolve, 100);
        ASSERT_TRUE(rig.view.GetTransitionRunning());
        EXPECT_EQ(engine.TargetShot().Image().constBits(), rig.view.IEBitmap().Image().constBits());
        engine.TimerEvent();
        if (!frames) frames = engine.CurrentView().Image().constBits();
        EXPECT_EQ(engine.CurrentView().Image().constBits(), frames);
        rig.clock += 100;
        engine.TimerEvent();
        EXPECT_FALSE(rig.view.GetTransitionRunning());
        EXPECT_EQ(engine.SourceShot().Width(), 1);
        EXPECT_EQ(engine.RetainedPixels(), size_t(3 * 40 * 30));
        // The slide shown is untouched by the run.
        EXPECT_EQ(rig.view.IEBitmap().Pixel(3, 3), run % 2 ? 0xFF405060u : 0xFF605040u);
    }
}

TEST(TImageViewTransition, PushShowsTheOldPicturePushedByTheStepWhateverTheFrameRate) {
    // A push on screen: the frame at a step is the old picture moved by the step's extent, the same after
    // one tick or after many (a slow or fast machine shows the same picture at the same time), and the run
    // ends on the new picture.
    const auto coded = [](QRgb salt) {
        QImage img(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                img.setPixel(x, y, 0xFF000000u | salt | uint32_t(x) << 8 | uint32_t(y));
        return img;
    };
    QImage frames[2];
    for (int ticks : {1, 7}) {
        TViewRig rig(40, 30, coded(0x400000));
        rig.view.PrepareTransition();
        rig.view.IEBitmap().Assign(coded(0x800000));
        rig.view.Update();
        rig.view.RunTransition(iettPushLeftAndSlideOut, 1000);
        TIETransitionEffects& engine = *rig.view.Transition();
        engine.TimerEvent();
        for (int i = 1; i <= ticks; ++i) {
            rig.clock = uint32_t(500 * i / ticks);
            engine.TimerEvent();
        }
        engine.TimerEvent(); // draws the step the clock reached: 512
        frames[ticks == 1 ? 0 : 1] = engine.CurrentView().Image().copy();
        rig.clock = 1000;
        engine.TimerEvent();
        EXPECT_FALSE(rig.view.GetTransitionRunning());
        EXPECT_EQ(rig.view.grab().toImage().pixel(3, 4), 0xFF800000u | 3u << 8 | 4u);
    }
    EXPECT_EQ(frames[0], frames[1]);
    // Half way the old picture has moved left by half the width; the new one's left half comes in.
    EXPECT_EQ(frames[0].pixel(0, 5), 0xFF400000u | 20u << 8 | 5u);
    EXPECT_EQ(frames[0].pixel(19, 5), 0xFF400000u | 39u << 8 | 5u);
    EXPECT_EQ(frames[0].pixel(20, 5), 0xFF800000u | 0u << 8 | 5u);
    EXPECT_EQ(frames[0].pixel(39, 5), 0xFF800000u | 19u << 8 | 5u);
}
