// Tests of the quarter turns, flips, resampling and average colour of the image layer.
#include "platform/image/TImageProc.h"

#include "platform/core/Cpu.h"
#include "platform/image/ImageTestUtil.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace ImageTest;

namespace {

// Compares sizes first, so the pixel loop never indexes past the smaller bitmap; equal dimensions
// with every pixel equal is the only true case.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

// Every filter the resampler accepts, looped over by the tests that must hold whatever filter is
// chosen.
const TResampleFilter kAllFilters[] = {rfNone,     rfTriangle, rfHermite, rfBell,   rfBSpline,
                                       rfLanczos3, rfMitchell, rfNearest, rfLinear, rfFastLinear};

} // namespace

TEST(TImageProc, Rotate_FourQuarterTurnsGiveBackThePicture) {
    const TIEBitmap original = CoordBitmap(37, 23);
    // Four steps of 90, -90 or 270 each add up to a whole turn, so the copy must end where it
    // began; each step must also report success.
    for (int step : {90, -90, 270}) {
        TIEBitmap b = original;
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(TImageProc::Rotate(b, step));
        EXPECT_TRUE(SamePixels(b, original)) << "step " << step;
    }
    // Two half turns also make a whole turn. The return values are not checked here because only
    // the final pixels matter.
    TIEBitmap b = original;
    TImageProc::Rotate(b, 180);
    TImageProc::Rotate(b, 180);
    EXPECT_TRUE(SamePixels(b, original));
}

TEST(TImageProc, Rotate_MovesEveryPixelToItsTurnedPlace) {
    const int w = 70, h = 45; // larger than one block of the turn, odd height
    const TIEBitmap src = CoordBitmap(w, h);
    struct TCase {
        int degrees;
        bool swapsSides;
        // Source coordinates of the target pixel (x, y).
        int (*sx)(int x, int y, int w, int h);
        int (*sy)(int x, int y, int w, int h);
    };
    // Each case maps a target pixel back to its source. For 90 degrees, target (0,0) comes from
    // source (69,0), and the result is 45 wide and 70 tall. The cases for -90 and 270 share one
    // mapping because they are the same turn.
    const TCase cases[] = {
        {90, true, [](int, int y, int w, int) { return w - 1 - y; }, [](int x, int, int, int) { return x; }},
        {-90, true, [](int, int y, int, int) { return y; }, [](int x, int, int, int h) { return h - 1 - x; }},
        {270, true, [](int, int y, int, int) { return y; }, [](int x, int, int, int h) { return h - 1 - x; }},
        {180, false, [](int x, int, int w, int) { return w - 1 - x; },
         [](int, int y, int, int h) { return h - 1 - y; }},
        {0, false, [](int x, int, int, int) { return x; }, [](int, int y, int, int) { return y; }},
    };
    // Each case works on its own copy of the source, so one turn's result never feeds the next
    // case.
    for (const TCase& c : cases) {
        TIEBitmap b = src;
        ASSERT_TRUE(TImageProc::Rotate(b, c.degrees));
        ASSERT_EQ(b.Width(), c.swapsSides ? h : w) << c.degrees;
        ASSERT_EQ(b.Height(), c.swapsSides ? w : h) << c.degrees;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                ASSERT_EQ(b.Pixel(x, y), CoordPixel(c.sx(x, y, w, h), c.sy(x, y, w, h)))
                    << c.degrees << " at " << x << "," << y;
    }
}

// A refused angle must return false and leave the bitmap exactly as it was built.
TEST(TImageProc, Rotate_RefusesAnglesOtherThanQuarterTurns) {
    TIEBitmap b = CoordBitmap(5, 3);
    EXPECT_FALSE(TImageProc::Rotate(b, 45));
    EXPECT_TRUE(SamePixels(b, CoordBitmap(5, 3)));
}

// Even width and odd height: the horizontal flip sends column 0 to column 5, and the vertical flip
// leaves the middle row 2 in place.
TEST(TImageProc, Flip_MirrorsAlongTheChosenAxis) {
    const int w = 6, h = 5;
    TIEBitmap horizontal = CoordBitmap(w, h), vertical = CoordBitmap(w, h);
    TImageProc::Flip(horizontal, fdHorizontal);
    TImageProc::Flip(vertical, fdVertical);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(horizontal.Pixel(x, y), CoordPixel(w - 1 - x, y));
            ASSERT_EQ(vertical.Pixel(x, y), CoordPixel(x, h - 1 - y));
        }
}

TEST(TImageProc, Resample_FlatColourStaysExactForEveryFilter) {
    TIEBitmap src(53, 31);
    src.Fill(QColor(200, 60, 20));
    for (TResampleFilter f : kAllFilters)
        for (QSize size : {QSize(17, 9), QSize(120, 77), QSize(53, 10), QSize(1, 1)}) {
            TIEBitmap dst;
            TImageProc::Resample(src, dst, size.width(), size.height(), f);
            ASSERT_EQ(dst.Width(), size.width());
            ASSERT_EQ(dst.Height(), size.height());
            for (int y = 0; y < dst.Height(); ++y)
                for (int x = 0; x < dst.Width(); ++x)
                    ASSERT_EQ(dst.Pixel(x, y), 0xffc83c14u)
                        << int(f) << " " << size.width() << "x" << size.height();
        }
}

TEST(TImageProc, Resample_LinearRampsStayLinear) {
    // A symmetric filter whose weights sum to one maps a linear ramp onto the same ramp, sampled at each
    // target pixel's centre; a weight applied to the wrong source pixel shows at once. The channels run
    // differently.
    const int w = 240, h = 180;
    TIEBitmap src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src.SetPixel(x, y, 0xff000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(239 - x));
    for (TResampleFilter f : {rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfLinear})
        for (QSize size : {QSize(71, 53), QSize(37, 180), QSize(500, 401)}) {
            TIEBitmap dst;
            TImageProc::Resample(src, dst, size.width(), size.height(), f);
            // Source pixels per target pixel. For a width of 71 this is 240/71, about 3.38; for
            // 500 it is 0.48.
            const double sx = double(w) / size.width(), sy = double(h) / size.height();
            // Away from the borders, where the filter window is cut.
            const int marginX = int(4 * std::max(sx, 1.0)) + 4, marginY = int(4 * std::max(sy, 1.0)) + 4;
            // The margin is counted in target pixels. At 71 wide it is int(4 * 3.38) + 4 = 17
            // source pixels, which gives int(17 / 3.38) = 5 target pixels. At 500 wide it is 8
            // source pixels, which gives 16 target pixels.
            for (int y = int(marginY / sy); y < size.height() - int(marginY / sy); ++y)
                for (int x = int(marginX / sx); x < size.width() - int(marginX / sx); ++x) {
                    // Centre of the target pixel in source coordinates. At 71 wide, target x = 10
                    // gives 10.5 * 3.38 - 0.5, about 34.99, so red should be about 35.
                    const double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
                    const QColor c = QColor::fromRgb(dst.Pixel(x, y));
                    ASSERT_NEAR(c.red(), cx, 1.0) << int(f) << " at " << x << "," << y;
                    ASSERT_NEAR(c.green(), cy, 1.0) << int(f) << " at " << x << "," << y;
                    ASSERT_NEAR(c.blue(), 239 - cx, 1.0) << int(f) << " at " << x << "," << y;
                }
        }
}

// A source one pixel wide and two tall, enlarged, makes every filter's window run past the edges.
// The corner pixels must still be the source colour.
TEST(TImageProc, Resample_TinySourceGrowsWithoutReadingOutside) {
    TIEBitmap src(1, 2);
    src.SetPixel(0, 0, 0xff102030u);
    src.SetPixel(0, 1, 0xff102030u);
    for (TResampleFilter f : kAllFilters) {
        TIEBitmap dst;
        TImageProc::Resample(src, dst, 9, 11, f);
        ASSERT_EQ(dst.Pixel(8, 10), 0xff102030u) << int(f);
        ASSERT_EQ(dst.Pixel(0, 0), 0xff102030u) << int(f);
    }
}

// Exact halving: target pixel n takes source pixel 2n+1. For example, target 3 takes source 7.
TEST(TImageProc, Resample_NoneTakesTheNearestSourcePixels) {
    const TIEBitmap src = CoordBitmap(40, 30);
    TIEBitmap dst;
    TImageProc::Resample(src, dst, 20, 15, rfNone);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(dst.Pixel(x, y), CoordPixel(2 * x + 1, 2 * y + 1));
}

TEST(TImageProc, Resample_SharpEdgeRingsWithoutWrappingAround) {
    // Lanczos and Mitchell overshoot at a black/white edge; the result must clip, not wrap.
    TIEBitmap src(40, 4);
    // Columns 0..19 are black and 20..39 are white; all four rows are the same.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 40; ++x) src.SetPixel(x, y, x < 20 ? 0xff000000u : 0xffffffffu);
    for (TResampleFilter f : {rfLanczos3, rfMitchell, rfBSpline}) {
        TIEBitmap up, down;
        TImageProc::Resample(src, up, 97, 4, f);
        TImageProc::Resample(src, down, 13, 2, f);
        for (const TIEBitmap* b : {&up, &down}) {
            const int w = b->Width();
            // Only the low byte is checked, in the outer thirds. For the 97-wide result these are
            // x < 32 and x >= 65. An overshoot that wrapped instead of clipping would turn white
            // into a value near 0.
            for (int x = 0; x < w / 3; ++x) EXPECT_LE(b->Pixel(x, 0) & 0xff, 40u) << int(f) << " x " << x;
            for (int x = w - w / 3; x < w; ++x)
                EXPECT_GE(b->Pixel(x, 0) & 0xff, 215u) << int(f) << " x " << x;
        }
    }
}

TEST(TImageProc, Resample_FastLinearBlendsNeighbours) {
    TIEBitmap src(2, 1);
    // Two source pixels enlarged four times. The end targets' centres fall at -0.375 and 1.375,
    // outside the source, so they must equal the edge pixels.
    src.SetPixel(0, 0, 0xff000000u);
    src.SetPixel(1, 0, 0xffc8641eu); // 200, 100, 30
    TIEBitmap dst;
    TImageProc::Resample(src, dst, 8, 1, rfFastLinear);
    EXPECT_EQ(dst.Pixel(0, 0), 0xff000000u);
    EXPECT_EQ(dst.Pixel(7, 0), 0xffc8641eu);
    // Each channel, at shifts 0, 8 and 16, must never fall from one target pixel to the next.
    for (int x = 1; x < 8; ++x) {
        const uint32_t a = dst.Pixel(x - 1, 0), b = dst.Pixel(x, 0);
        for (int shift : {0, 8, 16}) EXPECT_LE((a >> shift) & 0xff, (b >> shift) & 0xff) << x;
    }
    // Target pixel 4's centre maps to 0.625 of the way from the first source pixel to the second.
    const QColor mid = QColor::fromRgb(dst.Pixel(4, 0));
    // 200 * 0.625 = 125, 100 * 0.625 = 62.5 and 30 * 0.625 = 18.75; a tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(mid.red(), 125, 1);
    EXPECT_NEAR(mid.green(), 62, 1);
    EXPECT_NEAR(mid.blue(), 19, 1);
}

TEST(TImageProc, Resample_TransparentPixelsLendNoColour) {
    // Opaque green beside fully transparent red: reducing must not tint the green.
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixel(x, y, x < 8 ? qRgba(30, 200, 90, 255) : qRgba(255, 0, 0, 0));
    TIEBitmap src(img), dst;
    ASSERT_TRUE(src.HasAlpha());
    // Reduction by four. Target column 1 is centred at source 5.5, so the widened triangle reaches
    // the transparent columns from 8 on. Its alpha must drop below 255, but its colour must stay
    // the green of the opaque pixels.
    TImageProc::Resample(src, dst, 4, 4, rfTriangle);
    ASSERT_TRUE(dst.HasAlpha());
    const QRgb edge = dst.Pixel(1, 0);
    EXPECT_GT(qAlpha(edge), 128);
    EXPECT_LT(qAlpha(edge), 255);
    EXPECT_NEAR(qRed(edge), 30, 3);
    EXPECT_NEAR(qGreen(edge), 200, 3);
    EXPECT_NEAR(qBlue(edge), 90, 3);
    // Column 0 must come out exactly the opaque green, with alpha 255.
    EXPECT_EQ(dst.Pixel(0, 0), qRgba(30, 200, 90, 255));
}

TEST(TImageProc, Resample_SameObjectAsSourceAndTarget) {
    TIEBitmap b = CoordBitmap(30, 20);
    // Source and target are one object. By the halving rule above, target (3,4) must hold what
    // source (7,9) held before the call.
    TImageProc::Resample(b, b, 15, 10, rfNone);
    ASSERT_EQ(b.Width(), 15);
    EXPECT_EQ(b.Pixel(3, 4), CoordPixel(7, 9));
}

TEST(TImageProc, Resample_WidePathGivesTheNarrowPixels) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    // Noise in every byte, alpha too, so that any tap or channel taken from the wrong place shows.
    TIEBitmap src(67, 41);
    // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
    uint32_t seed = 12345;
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            src.SetPixel(x, y, seed);
        }
    for (TResampleFilter f : kAllFilters)
        // Odd and even target widths; one source column or two (one tap, two taps); reduced and enlarged.
        for (const QSize size : {QSize(33, 20), QSize(34, 41), QSize(1, 7), QSize(2, 3), QSize(150, 90)})
            for (const int width : {67, 1, 2, 5}) {
                SCOPED_TRACE(testing::Message() << "filter " << int(f) << " from " << width << " to "
                                                << size.width() << "x" << size.height());
                TIEBitmap source;
                // Crops the noise to the first 1, 2, 5 or all 67 columns, so narrow sources are
                // tested too.
                source.Assign(src.Image().copy(0, 0, width, src.Height()));
                TIEBitmap wide, narrow;
                TImageProc::Resample(source, wide, size.width(), size.height(), f);
                {
                    // The braces confine this allowance to the second call, so the first call may
                    // take the AVX2 path and the second is compared against it.
                    const TAvx2Allowance forbid(false);
                    TImageProc::Resample(source, narrow, size.width(), size.height(), f);
                }
                EXPECT_TRUE(SamePixels(wide, narrow));
            }
}

TEST(TImageProc, RowResampler_GivesResamplesPixelsFromRowsInFlight) {
    // More rows than the resampler holds in flight, so the caller waits for slots or scales them itself.
    const TIEBitmap src = CoordBitmap(150, 120);
    for (TResampleFilter f : kAllFilters) {
        // Filters that cannot stream are skipped; the whole-picture result for the others is the
        // expected output.
        if (!TRowResampler::Streams(f)) continue;
        // Reduced, enlarged, and each side alone; narrow targets in one band of columns, wide ones in two.
        for (const QSize size :
             {QSize(17, 13), QSize(190, 170), QSize(150, 20), QSize(70, 120), QSize(1, 1)}) {
            SCOPED_TRACE(testing::Message()
                         << "filter " << int(f) << " to " << size.width() << "x" << size.height());
            TIEBitmap expected;
            TImageProc::Resample(src, expected, size.width(), size.height(), f);
            // On the calling thread alone, and with a helper beside it.
            for (const bool beside : {false, true}) {
                TIEBitmap streamed(size.width(), size.height());
                // Scales into the target bitmap's image while rows arrive. The flag chooses
                // whether a helper works beside the calling thread.
                TRowResampler rows(src.Width(), src.Height(), streamed.Image(), f, beside);
                ASSERT_TRUE(rows.IsValid());
                // The order per row is Row() for a buffer, fill it with the source scan line, then
                // Push(). The rows go in top to bottom.
                for (int y = 0; y < src.Height(); ++y) {
                    std::copy_n(src.ScanLine(y), src.Width(), rows.Row());
                    rows.Push();
                }
                // Finish() must come before the comparison, so the rows still in flight are
                // written into the target.
                rows.Finish();
                EXPECT_TRUE(SamePixels(streamed, expected)) << (beside ? "beside" : "alone");
            }
        }
    }
}

TEST(TImageProc, CalcAverageRGB_AveragesOverThePicture) {
    TIEBitmap b(100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) b.SetPixel(x, y, x < 50 ? 0xffc8500au : 0xff1e64f0u);
    const QColor avg = TImageProc::CalcAverageRGB(b, 500);
    EXPECT_EQ(avg.red(), (200 + 30) / 2);
    EXPECT_EQ(avg.green(), (80 + 100) / 2);
    EXPECT_EQ(avg.blue(), (10 + 240) / 2);
    // An empty bitmap averages to black instead of failing.
    EXPECT_EQ(TImageProc::CalcAverageRGB(TIEBitmap(), 500), QColor(0, 0, 0));
    // A coarse grid still sees both halves.
    EXPECT_NEAR(TImageProc::CalcAverageRGB(b, 4).red(), 115, 1);
}
