// The view's pan-zoom starts by preset, and a motion that outlives the picture it started on.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "ViewRig.h"
#include "widgets/TImageView.h"

namespace {

// Each channel depends on the position, so a frame's pixels show which part of the picture it came
// from.
QImage Coded(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 & 255, y * 13 & 255, (x + y) * 3 & 255));
    return img;
}

} // namespace

TEST(TImageViewPanZoom, PresetFormRunsTheMotionBetweenThePresetRectangles) {
    TViewRig rig(500, 400, Coded(1006, 806));
    QSignalSpy stops(&rig.view, &TImageView::OnTransitionStop);
    // The checks below show that 1000 is the duration and 96 the smoothing.
    rig.view.RunTransition(iepzPanTopLeftToBottomRight, 20, 1000, 96);
    ASSERT_TRUE(rig.view.GetTransitionRunning());
    TIETransitionEffects& engine = *rig.view.Transition();
    EXPECT_EQ(engine.Transition(), iettPanZoom);
    EXPECT_EQ(engine.Params().PanZoomSmoothing, 96);
    EXPECT_EQ(engine.Duration(), 1000);
    // Both rectangles lie in the 1000 x 800 area at (2, 2) that the zoom-in preset starts from.
    // 800 x 640 is four fifths of that area in the client's 5:4 shape, and the end reaches its
    // corner at 202 + 800 = 1002.
    EXPECT_EQ(engine.StartRect(), QRect(2, 2, 800, 640));
    EXPECT_EQ(engine.EndRect(), QRect(202, 162, 800, 640));
    EXPECT_EQ(rig.view.VisibleRect(), QRect(202, 162, 800, 640));
    // With the clock past the 1000 duration, one tick finishes the run and raises exactly one
    // stop.
    rig.clock = 2000;
    engine.TimerEvent();
    EXPECT_FALSE(rig.view.GetTransitionRunning());
    EXPECT_EQ(stops.count(), 1);
}

TEST(TImageViewPanZoom, PresetRectanglesAreFittedToTheClientShape) {
    // A 4006x1006 panorama in a 1920x1080 view: the pan runs left to right over 1778x1000 rectangles.
    TViewRig rig(1920, 1080, Coded(4006, 1006));
    rig.view.RunTransition(iepzPanLeftToRightOrTopToBottom, 20, 500, 255);
    TIETransitionEffects& engine = *rig.view.Transition();
    // 1000 * 1920 / 1080 = 1777.8 gives 1778. The end x, 2 + 4000 - 1778 = 2224, puts the last
    // rectangle against the right edge at 4002.
    EXPECT_EQ(engine.StartRect(), QRect(2, 2, 1778, 1000));
    EXPECT_EQ(engine.EndRect(), QRect(2224, 2, 1778, 1000));
    EXPECT_EQ(engine.Params().PanZoomSmoothing, 255);
}

TEST(TImageViewPanZoom, EffectWithPresetRectangles) {
    TViewRig rig(500, 400, Solid(1006, 806, 0xFF405060));
    // The snapshot takes the solid picture before the coded one replaces it, so the dissolve runs
    // between two different pictures.
    rig.view.PrepareTransition();
    rig.view.IEBitmap().Assign(Coded(1006, 806));
    rig.view.RunTransition(iettCrossDissolve, 300, iepzZoomInToCenter, 20, 150);
    ASSERT_TRUE(rig.view.GetTransitionRunning());
    TIETransitionEffects& engine = *rig.view.Transition();
    EXPECT_EQ(engine.Transition(), iettCrossDissolve);
    EXPECT_EQ(engine.Params().PanZoomSmoothing, 150);
    EXPECT_EQ(engine.StartRect(), QRect(2, 2, 1000, 800));
    // It has the same centre as the start, (502, 402), at four fifths of the start's size.
    EXPECT_EQ(engine.EndRect(), QRect(102, 82, 800, 640));
    rig.view.AbortTransition();
}

TEST(TImageViewPanZoom, EmptyClientAreaStartsNothing) {
    TImageView view;
    view.resize(0, 0);
    view.IEBitmap().Assign(Coded(64, 48));
    QSignalSpy stops(&view, &TImageView::OnTransitionStop);
    // With a 0 x 0 client area nothing starts, so no stop is raised either.
    view.RunTransition(iepzZoomInToCenter, 20, 500, 96);
    EXPECT_FALSE(view.GetTransitionRunning());
    EXPECT_EQ(stops.count(), 0);
}

TEST(TImageViewPanZoom, ReplacingThePictureDuringTheMotionKeepsItsFrames) {
    TViewRig rig(40, 30, Coded(80, 60));
    rig.view.RunTransition(QRect(0, 0, 40, 30), QRect(40, 30, 40, 30), false, 1000, 255);
    TIETransitionEffects& engine = *rig.view.Transition();
    engine.TimerEvent();
    // The view drops its picture for a much smaller one while the motion goes on.
    rig.view.IEBitmap().Assign(Solid(4, 4, 0xFF010203));
    rig.clock = 500;
    engine.TimerEvent();
    engine.TimerEvent();
    ASSERT_TRUE(engine.Running());
    // The frame at step 512 shows the old picture's rectangle at (20, 15).
    const QImage old = Coded(80, 60);
    // Rectangle and view are both 40 x 30, so the scale is one and view pixel (39, 29) is picture
    // pixel (20 + 39, 15 + 29) = (59, 44). The frames still come from the 80 x 60 picture, not
    // from the 4 x 4 one.
    EXPECT_EQ(engine.CurrentView().Pixel(0, 0) & 0xFFFFFF, old.pixel(20, 15) & 0xFFFFFF);
    EXPECT_EQ(engine.CurrentView().Pixel(39, 29) & 0xFFFFFF, old.pixel(59, 44) & 0xFFFFFF);
    rig.view.AbortTransition();
    EXPECT_FALSE(rig.view.GetTransitionRunning());
}
