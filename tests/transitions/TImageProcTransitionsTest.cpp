// The processor's offline transitions: preparation sizes and bands, its errors, and the two bitmap forms.
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "transitions/TImageProcTransitions.h"

namespace {

QImage Solid(int w, int h, QRgb rgb) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(rgb);
    return img;
}

QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EQuorvaneError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(TImageProcTransitions, PreparationTakesTheLargerSidesAndCentresBothPictures) {
    TImageProcTransitions proc;
    TIEBitmap start(Solid(640, 480, 0xFF112233)), end(Solid(600, 800, 0xFF445566));
    proc.PrepareTransitionBitmaps(start, &end, iettCrossDissolve, -1, -1, QColor(7, 8, 9), rfFastLinear);
    // The TIEBitmap forms leave the pictures resampled and resized in place.
    ASSERT_EQ(start.Width(), 640);
    ASSERT_EQ(start.Height(), 800);
    EXPECT_EQ(start.Pixel(320, 100) & 0xFFFFFF, 0x070809u); // band above
    EXPECT_EQ(start.Pixel(320, 400) & 0xFFFFFF, 0x112233u);
    EXPECT_EQ(start.Pixel(320, 700) & 0xFFFFFF, 0x070809u); // band below
    EXPECT_EQ(end.Pixel(19, 400) & 0xFFFFFF, 0x070809u);    // 20-pixel bands left and right
    EXPECT_EQ(end.Pixel(20, 400) & 0xFFFFFF, 0x445566u);
    EXPECT_EQ(end.Pixel(620, 400) & 0xFFFFFF, 0x070809u);
    TIEBitmap frame;
    proc.CreateTransitionBitmap(100, frame);
    EXPECT_EQ(frame.Width(), 640);
    EXPECT_EQ(frame.Height(), 800);
    EXPECT_EQ(frame.Pixel(320, 400) & 0xFFFFFF, 0x445566u);
}

TEST(TImageProcTransitions, PlainImageFormsLeaveTheCallersImagesUnchanged) {
    TImageProcTransitions proc;
    const QImage start = Solid(30, 20, 0xFF102030), end = Solid(10, 40, 0xFF405060);
    proc.PrepareTransitionBitmaps(start, &end, iettFadeOut, 25, 25, QColor(), rfNone);
    EXPECT_EQ(start.size(), QSize(30, 20));
    EXPECT_EQ(end.size(), QSize(10, 40));
    QImage frame;
    proc.CreateTransitionBitmap(0, frame);
    EXPECT_EQ(frame.size(), QSize(25, 25));
    // Scaled down to fit 25 x 25 and centred on the processor's background (black by default).
    EXPECT_EQ(frame.pixel(12, 12) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(frame.pixel(12, 0) & 0xFFFFFF, 0u);
}

TEST(TImageProcTransitions, BackgroundMinusOneTakesTheAttachedViewsColour) {
    TImageProcTransitions proc;
    proc.SetBackground(QColor(1, 1, 1));
    proc.SetAttachedViewBackground(QColor(200, 100, 50));
    TIEBitmap start(Solid(4, 2, 0xFF000000)), end(Solid(4, 2, 0xFF000000));
    proc.PrepareTransitionBitmaps(start, &end, iettCrossDissolve, 4, 6, QColor(), rfNone);
    EXPECT_EQ(start.Pixel(0, 0) & 0xFFFFFF, 0xC86432u);
    EXPECT_EQ(proc.Transition()->Background(), QColor(200, 100, 50));
}

TEST(TImageProcTransitions, RefusesMissingEndAndFramesBeforePreparation) {
    TImageProcTransitions proc;
    TIEBitmap frame;
    EXPECT_EQ(ErrorOf([&] { proc.CreateTransitionBitmap(10, frame); }),
              QStringLiteral("Transition has not been prepared!"));
    TIEBitmap start(Solid(8, 8, 0xFF336699));
    EXPECT_EQ(ErrorOf([&] {
                  proc.PrepareTransitionBitmaps(start, nullptr, iettCrossDissolve, -1, -1, QColor(), rfNone);
              }),
              QStringLiteral("EndBitmap not assigned"));
    // The pan-zoom motion needs no end picture: it keeps the start at full size for its rectangles.
    proc.PrepareTransitionBitmaps(start, nullptr, iettPanZoom, QRect(0, 0, 4, 4), QRect(2, 2, 6, 3), true, 16,
                                  8, false, QColor(), rfNone, nullptr);
    ASSERT_NE(proc.TransitionFullBitmap(), nullptr);
    EXPECT_EQ(proc.TransitionFullBitmap()->Width(), 8);
    EXPECT_EQ(proc.Transition()->EndRect().width(), 2 * proc.Transition()->EndRect().height());
}

TEST(TImageProcTransitions, ParamsAndTimingReachTheEngine) {
    TImageProcTransitions proc;
    TIEBitmap start(Solid(4, 4, 0xFF000000)), end(Solid(4, 4, 0xFFFFFFFF));
    proc.PrepareTransitionBitmaps(start, &end, iettCrossDissolve, QRect(), QRect(), false, -1, -1, false,
                                  QColor(), rfFastLinear, 200, iettLogarithmic);
    EXPECT_EQ(proc.Transition()->Params().PanZoomSmoothing, 200);
    EXPECT_EQ(proc.Transition()->Params().Timing, iettLogarithmic);
    EXPECT_EQ(proc.Transition()->Params().PanZoomFilter, rfFastLinear);
}

TEST(FitRectToAspect, GrowsAboutTheCentreInsideThePicture) {
    const QRect bounds(0, 0, 100, 50);
    EXPECT_EQ(FitRectToAspect(QRect(40, 20, 10, 10), 2.0, bounds), QRect(35, 20, 20, 10));
    EXPECT_EQ(FitRectToAspect(QRect(40, 20, 40, 10), 2.0, bounds), QRect(40, 15, 40, 20));
    // Near an edge the grown rectangle is moved back inside.
    EXPECT_EQ(FitRectToAspect(QRect(0, 0, 10, 10), 2.0, bounds), QRect(0, 0, 20, 10));
    // Too large for the picture: shrunk to fit, ratio kept.
    EXPECT_EQ(FitRectToAspect(QRect(0, 0, 100, 50), 4.0, bounds), QRect(0, 13, 100, 25));
}
