// Copies, blends and lines on bitmaps: clipping, exact arithmetic and the Windows multiply-divide.
#include <gtest/gtest.h>

#include "platform/core/Cpu.h"
#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "platform/gdi/PixelGather.h"

#include <vector>

namespace {

// Builds an opaque bitmap where red follows the column, green the row and blue both, each masked
// to a byte; salt shifts red and blue so equal-sized bitmaps differ. Up to width 16 each column
// has its own red, so a pixel shows where it was copied from.
TIEBitmap Coded(int w, int h, int salt = 0) {
    TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       0xFF000000u | uint32_t((x * 16 + salt) & 255) << 16 |
                           uint32_t((y * 16 + 3) & 255) << 8 | uint32_t((x * 5 + y * 7 + 1 + salt) & 255));
    return b;
}

// Compares colours only, dropping the alpha byte.
uint32_t Rgb(const TIEBitmap& b, int x, int y) {
    return b.Pixel(x, y) & 0xFFFFFF;
}

} // namespace

// Halves round away from zero: 5/2 = 2.5 gives 3 and -5/2 gives -3; a zero divisor gives -1, even
// for 0/0.
TEST(GdiDraw, MulDivRoundsHalvesAwayFromZeroAndReturnsMinusOneOnZero) {
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(640, 512, 1024), 320);
    EXPECT_EQ(MulDiv(1024, 3, 0), -1);
    EXPECT_EQ(MulDiv(0, 0, 0), -1);
}

TEST(GdiDraw, BlockCopyClipsBothSidesAndHandlesOverlap) {
    TIEBitmap dst(4, 4), src = Coded(4, 4);
    dst.Fill(Qt::black);
    // The destination starts one column left of the bitmap, so source column 0 is cut off and
    // destination (0,2) gets source (1,0); rows 2 and 3 take source rows 0 and 1, and rows 0 and 1
    // stay black.
    BlockCopy(dst, -1, 2, 4, 4, src, 0, 0);
    EXPECT_EQ(Rgb(dst, 0, 2), Rgb(src, 1, 0));
    EXPECT_EQ(Rgb(dst, 2, 3), Rgb(src, 3, 1));
    EXPECT_EQ(Rgb(dst, 0, 0), 0u);
    // Starting the source at (3,3) leaves one source pixel, so the oversized 10 x 10 request
    // writes only destination (0,0).
    BlockCopy(dst, 0, 0, 10, 10, src, 3, 3);
    EXPECT_EQ(Rgb(dst, 0, 0), Rgb(src, 3, 3));
    EXPECT_EQ(Rgb(dst, 1, 0), 0u);
    // Moving a block down and right inside one bitmap reads every row before it is overwritten.
    TIEBitmap self = Coded(5, 5);
    const TIEBitmap orig = Coded(5, 5);
    // The destination lies below and right of the source in the same bitmap, so each row must be
    // read before it is overwritten; expected values come from an unchanged copy.
    BlockCopy(self, 1, 1, 4, 4, self, 0, 0);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) EXPECT_EQ(Rgb(self, x, y), Rgb(orig, x - 1, y - 1));
    const TRegion clip = TRegion::FromRect(0, 0, 1, 1);
    TIEBitmap clipped(3, 3);
    clipped.Fill(Qt::black);
    BlockCopy(clipped, 0, 0, 3, 3, src, 0, 0, &clip);
    EXPECT_EQ(Rgb(clipped, 0, 0), Rgb(src, 0, 0));
    EXPECT_EQ(Rgb(clipped, 1, 0), 0u);
}

TEST(GdiDraw, StretchCopyIsExactAtEqualSizeRepeatsAndAverages) {
    const TIEBitmap src = Coded(4, 2);
    TIEBitmap dst(8, 4);
    StretchCopy(dst, QRect(0, 0, 4, 2), src, QRect(0, 0, 4, 2));
    EXPECT_EQ(Rgb(dst, 3, 1), Rgb(src, 3, 1));
    // Doubling both sides maps destination (x,y) to source (x/2, y/2): (7,3) to (3,1) and (2,1) to
    // (1,0).
    StretchCopy(dst, QRect(0, 0, 8, 4), src, QRect(0, 0, 4, 2));
    EXPECT_EQ(Rgb(dst, 7, 3), Rgb(src, 3, 1));
    EXPECT_EQ(Rgb(dst, 2, 1), Rgb(src, 1, 0));
    TIEBitmap half(2, 1);
    // Halving both sides makes each destination pixel the mean of a 2 x 2 block, rounded by adding
    // 2 before dividing by 4; pixel 1 covers source columns 2 and 3.
    StretchCopy(half, QRect(0, 0, 2, 1), src, QRect(0, 0, 4, 2));
    auto avg = [&](int shift, int x0) {
        uint32_t s = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = x0; x < x0 + 2; ++x) s += (src.Pixel(x, y) >> shift) & 255;
        return (s + 2) / 4;
    };
    for (int shift : {0, 8, 16}) EXPECT_EQ((half.Pixel(1, 0) >> shift) & 255, avg(shift, 2));
    // A target rectangle partly outside the bitmap is clipped, not wrapped.
    TIEBitmap small(3, 3);
    small.Fill(Qt::black);
    // The 8 x 4 target at (-2,-2) is twice the source size, so destination (0,0) is target offset
    // (2,2), source (1,1); destination row 2 is offset 4, past the target's last row, and stays
    // black.
    StretchCopy(small, QRect(-2, -2, 8, 4), src, QRect(0, 0, 4, 2));
    EXPECT_EQ(Rgb(small, 0, 0), Rgb(src, 1, 1));
    EXPECT_EQ(Rgb(small, 0, 2), 0u);
}

TEST(GdiDraw, ParallelogramCopyMapsCorners) {
    const TIEBitmap src = Coded(5, 3);
    TIEBitmap dst(5, 3);
    const QPointF same[3] = {{0, 0}, {5, 0}, {0, 3}};
    // The points are where the source's top-left, top-right and bottom-left corners land; matching
    // the source rectangle gives an exact copy.
    ParallelogramCopy(dst, same, src, QRect(0, 0, 5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Rgb(dst, x, y), Rgb(src, x, y));
    const QPointF mirrored[3] = {{5, 0}, {0, 0}, {5, 3}};
    ParallelogramCopy(dst, mirrored, src, QRect(0, 0, 5, 3));
    EXPECT_EQ(Rgb(dst, 0, 1), Rgb(src, 4, 1));
    EXPECT_EQ(Rgb(dst, 4, 2), Rgb(src, 0, 2));
}

TEST(GdiDraw, ConstantAlphaRoundsToNearest) {
    TIEBitmap b(2, 1);
    b.SetPixel(0, 0, 0xFFC86432); // red 200, green 100, blue 50
    b.SetPixel(1, 0, 0xFFC86432);
    // Weight 100 of 255 toward black scales each channel by 155/255: 200 gives 121.57, rounded to
    // 122, 100 gives 61 and 50 gives 30. Only the first pixel is inside the rectangle.
    AlphaBlendColor(b, QRect(0, 0, 1, 1), Qt::black, 100);
    EXPECT_EQ(Rgb(b, 0, 0), uint32_t(122 << 16 | 61 << 8 | 30));
    EXPECT_EQ(Rgb(b, 1, 0), 0xC86432u);
    EXPECT_EQ(b.Pixel(0, 0) >> 24, 0xFFu);
    TIEBitmap w(1, 1);
    w.SetPixel(0, 0, 0xFF000000);
    TIEBitmap white(1, 1);
    white.SetPixel(0, 0, 0xFFFFFFFF);
    // Weight 255 replaces the destination with the source colour entirely.
    AlphaBlendCopy(w, QRect(0, 0, 1, 1), white, 0, 0, 255);
    EXPECT_EQ(Rgb(w, 0, 0), 0xFFFFFFu);
}

TEST(GdiDraw, LinesCoverTheirNamedPixels) {
    TIEBitmap b(6, 4);
    b.Fill(Qt::black);
    // A vertical line of width 2 at x = 3 covers columns 2 and 3 only; its end at y = 4 is past
    // the bitmap, so every row is drawn.
    DrawLine(b, 3, 0, 3, 4, Qt::red, 2);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Rgb(b, 2, y), 0xFF0000u);
        EXPECT_EQ(Rgb(b, 3, y), 0xFF0000u);
        EXPECT_EQ(Rgb(b, 4, y), 0u);
        EXPECT_EQ(Rgb(b, 1, y), 0u);
    }
    b.Fill(Qt::black);
    DrawLine(b, 0, 1, 6, 1, Qt::green, 1);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Rgb(b, x, 1), 0x00FF00u);
        EXPECT_EQ(Rgb(b, x, 0), 0u);
    }
    DrawLine(b, 100, 100, 200, 200, Qt::blue, 3); // outside: nothing, no fault
}

TEST(GdiDraw, RowBlendsAreExact) {
    // 19 pixels: rounds of eight, of four and single pixels; with and without the eight-wide path.
    const TIEBitmap a = Coded(19, 1, 1), c = Coded(19, 1, 90);
    TIEBitmap out(19, 1);
    for (bool wide : {false, true}) {
        // The allowance is set per pass, so the same weights run once through the scalar path and
        // once through the eight-wide path.
        const TAvx2Allowance allowance(wide);
        for (int w : {0, 1, 333, 512, 1023, 1024}) {
            // Weight w of 1024 goes to c and the rest to a, truncated by the shift: w = 0 gives a,
            // w = 1024 gives c, and every channel must match exactly.
            BlendRow(out.ScanLine(0), a.ScanLine(0), c.ScanLine(0), w, 19);
            for (int x = 0; x < 19; ++x)
                for (int shift : {0, 8, 16}) {
                    const uint32_t pa = (a.Pixel(x, 0) >> shift) & 255, pc = (c.Pixel(x, 0) >> shift) & 255;
                    EXPECT_EQ((out.Pixel(x, 0) >> shift) & 255,
                              (pa * uint32_t(1024 - w) + pc * uint32_t(w)) >> 10)
                        << "weight " << w << " at " << x << (wide ? " (eight-wide)" : "");
                }
            EXPECT_EQ(out.Pixel(5, 0) >> 24, 0xFFu);
        }
    }
}

TEST(GdiDraw, CopyThroughRegionTouchesOnlyTheRegion) {
    const TIEBitmap src = Coded(5, 5);
    TIEBitmap dst(5, 5);
    dst.Fill(Qt::black);
    // The ellipse covers every pixel of the 5 x 5 bitmap, and the subtracted rectangle leaves a
    // hole over pixels 1 to 3 each way, so (1,1) stays black while (0,0) and (4,4) are copied.
    CopyThroughRegion(dst, src,
                      TRegion::FromEllipse(-3, -3, 13, 13).Subtracted(TRegion::FromRect(1, 1, 3, 3)));
    EXPECT_EQ(Rgb(dst, 0, 0), Rgb(src, 0, 0));
    EXPECT_EQ(Rgb(dst, 1, 1), 0u);
    EXPECT_EQ(Rgb(dst, 4, 4), Rgb(src, 4, 4));
}

TEST(GdiDraw, CopiesOntoTheSameBitmapReadTheOriginal) {
    TIEBitmap self = Coded(8, 6);
    const TIEBitmap orig = Coded(8, 6);
    TIEBitmap expected = Coded(8, 6);
    StretchCopy(expected, QRect(1, 1, 4, 3), orig, QRect(0, 0, 8, 6));
    // Shrinking the whole bitmap into part of itself overwrites pixels still to be read; the
    // result must equal the same copy made from a separate original.
    StretchCopy(self, QRect(1, 1, 4, 3), self, QRect(0, 0, 8, 6));
    EXPECT_EQ(self.Image(), expected.Image());
    const QPointF p[3] = {{8, 0}, {0, 0}, {8, 6}};
    TIEBitmap mirrored = Coded(8, 6);
    ParallelogramCopy(mirrored, p, mirrored, QRect(0, 0, 8, 6));
    EXPECT_EQ(Rgb(mirrored, 0, 0), Rgb(orig, 7, 0));
    EXPECT_EQ(Rgb(mirrored, 7, 5), Rgb(orig, 0, 5));
}

TEST(PixelGather, WideAndScalarPathsAgreeAtEveryLength) {
    // Lengths around the eight-pixel step of the wide path, with offsets in random order and pixels whose
    // channels sum past a byte in the average.
    std::vector<uint32_t> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 0x3B1F7u + 0xC0FFEEu);
    std::vector<int> a(24), b(24);
    // Multiplying by 37 or 11 modulo 32 gives distinct columns out of order within one 32-pixel
    // row.
    for (size_t i = 0; i < a.size(); ++i) a[i] = int(i * 37 % 32), b[i] = int(i * 11 % 32);
    for (int wide = 0; wide < 2; ++wide)
        for (int n = 0; n <= 20; ++n) {
            const TAvx2Allowance paths(wide == 1);
            // One extra slot preset to 7 is a sentinel, checked after the loop to show neither
            // gather writes past n entries, n = 0 included.
            std::vector<uint32_t> got(size_t(n) + 1, 7u), averaged(size_t(n) + 1, 7u);
            GatherPixels(got.data(), pixels.data(), a.data(), n);
            // The second row starts 32 pixels in; each result averages rows 0 and 1 at columns
            // a[k] and b[k].
            GatherAverage4(averaged.data(), pixels.data(), pixels.data() + 32, a.data(), b.data(), n);
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(got[size_t(k)], pixels[size_t(a[size_t(k)])]) << wide << " " << n << " " << k;
                uint32_t want = 0xFF000000u;
                for (int shift : {0, 8, 16}) {
                    // Each channel's four bytes are summed with 2 added before dividing by 4,
                    // rounding to nearest, and alpha is expected at 0xFF.
                    uint32_t sum = 2;
                    for (int row : {0, 32})
                        for (int col : {a[size_t(k)], b[size_t(k)]})
                            sum += (pixels[size_t(row + col)] >> shift) & 255;
                    want |= (sum / 4) << shift;
                }
                ASSERT_EQ(averaged[size_t(k)], want) << wide << " " << n << " " << k;
            }
            // Nothing past the end is written.
            EXPECT_EQ(got[size_t(n)], 7u);
            EXPECT_EQ(averaged[size_t(n)], 7u);
        }
}

TEST(GdiDraw, StretchCopyOfEqualWidthRepeatsWholeRows) {
    const TIEBitmap src = Coded(13, 3, 5);
    TIEBitmap dst(13, 6);
    // Equal widths and twice the height: destination row y must equal source row y / 2, unchanged.
    StretchCopy(dst, QRect(0, 0, 13, 6), src, QRect(0, 0, 13, 3));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(Rgb(dst, x, y), Rgb(src, x, y / 2)) << x << "," << y;
}

TEST(GdiDraw, LargeAreasDrawTheSameInOneBandAsInThree) {
    // Large copies, blends and fills are drawn in bands of rows on several cores. A sequence of them, over
    // an odd height that splits unevenly, with a clip region and with copies inside one bitmap (whose rows
    // are read where others are written), must give the same pixels in one band as in three.
    struct TBands {
        // Sets the band count back to 0 when the test ends, even when an assertion leaves early.
        ~TBands() { SetParallelBands(0); }
    } restore;
    const TIEBitmap a = Coded(701, 603, 1), b = Coded(701, 603, 77);
    const TRegion ring =
        TRegion::FromEllipse(-40, 10, 650, 590).Subtracted(TRegion::FromRect(200, 150, 420, 400));
    const auto draw = [&](int bands) {
        SetParallelBands(bands);
        // Each call starts from a fresh copy of a, so both runs draw the same sequence on the same
        // input and only the band count differs.
        TIEBitmap frame = a;
        StretchCopy(frame, QRect(5, 3, 690, 597), b, QRect(0, 0, 701, 603)); // near full size
        StretchCopy(frame, QRect(0, 0, 300, 250), b, QRect(0, 0, 701, 603)); // shrunk, averaged
        StretchCopy(frame, QRect(0, 0, 701, 603), frame, QRect(10, 10, 400, 300),
                    &ring); // grown, onto itself
        AlphaBlendColor(frame, QRect(0, 0, 701, 603), QColor(20, 40, 60), 90);
        AlphaBlendColor(frame, QRect(7, 0, 690, 603), Qt::black, 200, &b);
        CopyThroughRegion(frame, a, ring);
        BlockCopy(frame, 3, 0, 698, 603, frame, 0, 0);  // along rows inside one bitmap
        BlockCopy(frame, 0, 0, 701, 590, frame, 0, 13); // up inside one bitmap
        BlockCopy(frame, 0, 9, 701, 594, frame, 0, 0);  // down inside one bitmap
        BlockCopy(frame, 0, 0, 701, 603, b, 0, 0, &ring);
        FillRegion(frame, ring.Subtracted(TRegion::FromRect(0, 0, 350, 603)), QColor(1, 2, 3));
        FillRect(frame, QRect(100, 500, 601, 103), QColor(9, 8, 7));
        return frame;
    };
    const TIEBitmap one = draw(1);
    EXPECT_TRUE(draw(3).Image() == one.Image());
}
