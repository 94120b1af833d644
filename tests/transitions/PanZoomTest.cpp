// The pan and zoom motion: preset rectangles, the frames of a motion (scaling, letterbox, monotonic edges,
// smoothing), what the engine reads of the full-size picture and how it holds it.
#include <QString>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "platform/gdi/GdiDraw.h"
#include "platform/image/TImageProc.h"
#include "transitions/EffectsPanZoom.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

// Rectangles written as left, top, right, bottom (right and bottom exclusive).
QRect Ltrb(int l, int t, int r, int b) {
    // Converts exclusive right and bottom edges to a width and height, so Ltrb(2, 2, 1424, 802) is
    // QRect(2, 2, 1422, 800), the zoomed 1422x800 rectangle at the panorama's top left.
    return QRect(l, t, r - l, b - t);
}

// Prints a rectangle in the same left, top, right, bottom form that Ltrb takes. Right is x +
// width, so it is exclusive, and a failing row reads like the tables.
std::string Show(const QRect& r) {
    // Formatted by Qt: GCC 12 at -O3 mistakes string concatenations like these for overlapping copies.
    return QStringLiteral("(%1,%2,%3,%4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.x() + r.width())
        .arg(r.y() + r.height())
        .toStdString();
}

// One expected result of the preset computation. The client size, bitmap size, zoom and preset
// number go in; the start and end rectangles are what must come out.
struct TPresetRow {
    int ClientW, ClientH, BitmapW, BitmapH, Zoom, Preset;
    QRect Start, End;
};

// Client 1920x1080 over a 4006x1006 panorama, zoom 20: inner area 4000x1000, fitting rectangle 1778x1000,
// zoomed 1422x800, full zoom 3200x800.
const QRect Z0 = Ltrb(2, 2, 1424, 802), Z1 = Ltrb(1291, 2, 2713, 802), Z2 = Ltrb(2580, 2, 4002, 802),
            Z3 = Ltrb(2, 102, 1424, 902), Z4 = Ltrb(1291, 102, 2713, 902), Z5 = Ltrb(2580, 102, 4002, 902),
            Z6 = Ltrb(2, 202, 1424, 1002), Z7 = Ltrb(1291, 202, 2713, 1002), Z8 = Ltrb(2580, 202, 4002, 1002);
// The 1778x1000 fitting rectangle at the left, centre and right of the inner area. The centre one
// starts at 2 + (4000 - 1778) / 2 = 1113.
const QRect FL = Ltrb(2, 2, 1780, 1002), FC = Ltrb(1113, 2, 2891, 1002), FR = Ltrb(2224, 2, 4002, 1002);
// The whole inner area, 4000x1000 starting at (2, 2).
const QRect WH = Ltrb(2, 2, 4002, 1002);
// The 3200x800 full zoom at nine positions. The middle column starts at 2 + (4000 - 3200) / 2 =
// 402 and the middle row at 2 + (1000 - 800) / 2 = 102.
const QRect U0 = Ltrb(2, 2, 3202, 802), U1 = Ltrb(402, 2, 3602, 802), U2 = Ltrb(802, 2, 4002, 802),
            U3 = Ltrb(2, 102, 3202, 902), U4 = Ltrb(402, 102, 3602, 902), U5 = Ltrb(802, 102, 4002, 902),
            U6 = Ltrb(2, 202, 3202, 1002), U7 = Ltrb(402, 202, 3602, 1002), U8 = Ltrb(802, 202, 4002, 1002);

// Fixes the panorama's client, bitmap and zoom so that only the preset and its two rectangles vary
// from row to row.
#define PANO(p, s, e)                                                                                        \
    { 1920, 1080, 4006, 1006, 20, p, s, e }
// Presets 0 to 3 go corner to opposite corner, 4 to 11 go between a corner or edge and the centre,
// and 12 to 17 pan the fitting rectangle. Presets 18 to 27 go between fit and zoom, and 28 to 45
// go between the whole area and the nine full-zoom positions.
const TPresetRow kPanorama[] = {
    PANO(0, Z0, Z8),  PANO(1, Z2, Z6),  PANO(2, Z6, Z2),  PANO(3, Z8, Z0),  PANO(4, Z0, Z4),
    PANO(5, Z2, Z4),  PANO(6, Z6, Z4),  PANO(7, Z8, Z4),  PANO(8, Z4, Z0),  PANO(9, Z4, Z2),
    PANO(10, Z4, Z6), PANO(11, Z4, Z8), PANO(12, FL, FR), PANO(13, FL, FC), PANO(14, FR, FC),
    PANO(15, FR, FL), PANO(16, FC, FL), PANO(17, FC, FR), PANO(18, FL, Z0), PANO(19, FR, Z2),
    PANO(20, FC, Z4), PANO(21, FL, Z6), PANO(22, FR, Z8), PANO(23, Z0, FL), PANO(24, Z2, FR),
    PANO(25, Z4, FC), PANO(26, Z6, FL), PANO(27, Z8, FR), PANO(28, WH, U0), PANO(29, WH, U1),
    PANO(30, WH, U2), PANO(31, WH, U3), PANO(32, WH, U4), PANO(33, WH, U5), PANO(34, WH, U6),
    PANO(35, WH, U7), PANO(36, WH, U8), PANO(37, U0, WH), PANO(38, U1, WH), PANO(39, U2, WH),
    PANO(40, U3, WH), PANO(41, U4, WH), PANO(42, U5, WH), PANO(43, U6, WH), PANO(44, U7, WH),
    PANO(45, U8, WH),
};
#undef PANO

// The last rows show that a bitmap too small for the inner area, a client of zero width or height,
// or preset 46 give the whole bitmap as both rectangles.
const TPresetRow kOtherShapes[] = {
    // Same shape as the client area (inner 1000x800 for 500x400): the zoomed 800x640 rectangle moves.
    {500, 400, 1006, 806, 20, 0, Ltrb(2, 2, 802, 642), Ltrb(202, 162, 1002, 802)},
    {500, 400, 1006, 806, 20, 12, Ltrb(2, 82, 802, 722), Ltrb(202, 82, 1002, 722)},
    {500, 400, 1006, 806, 20, 14, Ltrb(202, 82, 1002, 722), Ltrb(102, 82, 902, 722)},
    {500, 400, 1006, 806, 20, 20, Ltrb(2, 2, 1002, 802), Ltrb(102, 82, 902, 722)},
    {500, 400, 1006, 806, 20, 13, Ltrb(2, 82, 802, 722), Ltrb(102, 82, 902, 722)},
    // Full zoom to the centre ends on the inner area reduced to 80 % both ways, centred.
    {500, 400, 1006, 806, 20, 32, Ltrb(2, 2, 1002, 802), Ltrb(102, 82, 902, 722)},
    // A zoom of 0 or 1 acts as 20.
    {500, 400, 1006, 806, 0, 0, Ltrb(2, 2, 802, 642), Ltrb(202, 162, 1002, 802)},
    {500, 400, 1006, 806, 1, 0, Ltrb(2, 2, 802, 642), Ltrb(202, 162, 1002, 802)},
    {500, 400, 1006, 806, 50, 0, Ltrb(2, 2, 502, 402), Ltrb(502, 402, 1002, 802)},
    // Portrait with the client's shape: the pans run top to bottom over the zoomed 640x800 rectangle.
    {400, 500, 806, 1006, 20, 12, Ltrb(82, 2, 722, 802), Ltrb(82, 202, 722, 1002)},
    {400, 500, 806, 1006, 20, 17, Ltrb(82, 102, 722, 902), Ltrb(82, 202, 722, 1002)},
    // Taller than the client in proportion: the fitting rectangle spans the inner width; 562.5 rounds to
    // even.
    {1920, 1080, 1006, 2006, 20, 12, Ltrb(2, 2, 1002, 564), Ltrb(2, 1440, 1002, 2002)},
    {1920, 1080, 1006, 2006, 20, 14, Ltrb(2, 1440, 1002, 2002), Ltrb(2, 721, 1002, 1283)},
    // Degenerate sizes never give a rectangle without area.
    {500, 400, 1006, 806, 100, 0, Ltrb(2, 2, 3, 3), Ltrb(1001, 801, 1002, 802)},
    {500, 400, 1006, 806, 150, 20, Ltrb(2, 2, 1002, 802), Ltrb(501, 401, 502, 402)},
    {1, 1000, 1006, 7, 20, 12, Ltrb(2, 2, 3, 3), Ltrb(1001, 2, 1002, 3)},
    {500, 400, 6, 806, 20, 0, Ltrb(0, 0, 6, 806), Ltrb(0, 0, 6, 806)},
    {500, 400, 1006, 5, 20, 20, Ltrb(0, 0, 1006, 5), Ltrb(0, 0, 1006, 5)},
    {0, 400, 1006, 806, 20, 0, Ltrb(0, 0, 1006, 806), Ltrb(0, 0, 1006, 806)},
    {500, 0, 1006, 806, 20, 0, Ltrb(0, 0, 1006, 806), Ltrb(0, 0, 1006, 806)},
    {500, 400, 1006, 806, 20, 46, Ltrb(0, 0, 1006, 806), Ltrb(0, 0, 1006, 806)},
};

// Start and end begin as a sentinel that no row expects, so a call that leaves either untouched
// fails. Each message names the preset and both sizes so that a failing row can be found.
void CheckPresets(const TPresetRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TPresetRow& r = rows[i];
        QRect start(-1, -1, -1, -1), end(-1, -1, -1, -1);
        // The preset number is cast straight to the enum, which lets the rows test 46, a value
        // past the panorama's last preset.
        GetPanZoomEffectStartEndRects(r.ClientW, r.ClientH, r.BitmapW, r.BitmapH, TIEPanZoomType(r.Preset),
                                      r.Zoom, start, end);
        EXPECT_EQ(Show(start), Show(r.Start)) << "preset " << r.Preset << " client " << r.ClientW << "x"
                                              << r.ClientH << " bitmap " << r.BitmapW << "x" << r.BitmapH;
        EXPECT_EQ(Show(end), Show(r.End)) << "preset " << r.Preset << " client " << r.ClientW << "x"
                                          << r.ClientH << " bitmap " << r.BitmapW << "x" << r.BitmapH;
    }
}

// A colour that differs from the picture and shot, used wherever the frame must show the
// background: letterbox bars and transparent pixels.
const QColor kBackground(0x20, 0x40, 0x60);

// An offline engine moving over a coded picture.
struct TMotion {
    // An engine driven offline: frames come only from CreateBitmap at chosen steps, with no timer.
    TIETransitionEffects engine;
    // The picture the motion pans over. The engine is given its address after PrepareBitmap.
    TIEBitmap full;
    TMotion(int fullW, int fullH, int w, int h, QRect start, QRect end, TResampleFilter filter, int smoothing)
        : full(CodedPicture(fullW, fullH, 5)) {
        engine.SetTransition(iettPanZoom);
        engine.SetBackground(kBackground);
        engine.Params().PanZoomFilter = filter;
        engine.Params().PanZoomSmoothing = smoothing;
        engine.SetStartRect(start);
        engine.SetEndRect(end);
        // The shot is passed as both source and target, and its size sets the w x h frame size
        // that every frame is drawn at.
        TIEBitmap shot(w, h);
        shot.Fill(QColor(1, 2, 3));
        engine.PrepareBitmap(shot, shot);
        engine.SetFullImage(&full);
    }
    TIEBitmap Frame(int step) {
        TIEBitmap frame;
        // Steps run from 0 to 1024 and are mapped to a percentage, so step 512 is exactly 50. The
        // frame is copied deeply before it is returned, so each returned bitmap owns its pixels.
        engine.CreateBitmap(float(step * 100.0 / 1024), frame);
        return TIEBitmap(frame.Image().copy());
    }
};

// What a frame must show for rect: the rectangle alone, scaled with the filter.
TIEBitmap Scaled(const TIEBitmap& full, const QRect& rect, int w, int h, TResampleFilter filter) {
    // The reference every exact comparison uses. It crops with QImage::copy and resamples only
    // that crop, so the engine must neither read outside the rectangle nor differ from this
    // resampler.
    TIEBitmap crop(full.Image().copy(rect)), out;
    TImageProc::Resample(crop, out, w, h, filter);
    return out;
}

// Rounded division by 255 without a divide, exact for blends of two bytes. For example, 35100
// becomes 35228, then 35228 + 137 = 35365, and 35365 >> 8 gives 138, which is 137.65 rounded.
uint32_t Div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

} // namespace

TEST(PanZoomPresets, AllPresetsOfAPanorama) {
    CheckPresets(kPanorama, std::size(kPanorama));
}

TEST(PanZoomPresets, ShapesZoomsAndDegenerateSizes) {
    CheckPresets(kOtherShapes, std::size(kOtherShapes));
}

TEST(PanZoomMotion, FramesShowTheInterpolatedRectangleScaledWithTheFilter) {
    // Each filter must give the same result the reference resampler gives. Smoothing 0 keeps
    // frames from blending with earlier ones.
    for (TResampleFilter filter : {rfNone, rfFastLinear, rfLanczos3, rfBSpline}) {
        SCOPED_TRACE("filter " + std::to_string(int(filter)));
        // 20x15 rectangles shown in a 16x12 frame; halfway the rectangle is at (10, 7).
        TMotion m(40, 30, 16, 12, QRect(0, 0, 20, 15), QRect(20, 15, 20, 15), filter, 0);
        EXPECT_TRUE(SameImage(m.Frame(0), Scaled(m.full, QRect(0, 0, 20, 15), 16, 12, filter)));
        // At 50 % the exact midpoint is (10, 7.5), and the engine shows it as (10, 7), as the
        // reference rectangle here states.
        EXPECT_TRUE(SameImage(m.Frame(512), Scaled(m.full, QRect(10, 7, 20, 15), 16, 12, filter)));
        EXPECT_TRUE(SameImage(m.Frame(1024), Scaled(m.full, QRect(20, 15, 20, 15), 16, 12, filter)));
    }
    // A zoom in enlarges: 8x6 into 16x12 at the end.
    TMotion m(40, 30, 16, 12, QRect(0, 0, 40, 30), QRect(16, 12, 8, 6), rfFastLinear, 255);
    // Smoothing 255 acts like 0, as the smoothing test below checks, so the end frame is the exact
    // scaled rectangle even right after frame 0.
    EXPECT_TRUE(SameImage(m.Frame(0), Scaled(m.full, QRect(0, 0, 40, 30), 16, 12, rfFastLinear)));
    EXPECT_TRUE(SameImage(m.Frame(1024), Scaled(m.full, QRect(16, 12, 8, 6), 16, 12, rfFastLinear)));
}

TEST(PanZoomMotion, RectanglePartlyOutsideIsShiftedInside) {
    // The rectangle starts 5 pixels left of the picture. It keeps its 20x30 size and is moved to x
    // = 0, and with a 20x30 frame and rfNone the frame is a plain copy.
    TMotion m(40, 30, 20, 30, QRect(-5, 0, 20, 30), QRect(-5, 0, 20, 30), rfNone, 0);
    EXPECT_TRUE(SameImage(m.Frame(0), Scaled(m.full, QRect(0, 0, 20, 30), 20, 30, rfNone)));
}

TEST(PanZoomMotion, RectangleLargerThanThePictureIsLetterboxedOnTheBackground) {
    // 40x60 over a 40x30 picture: cut to the picture and shown 20x15, centred in the 20x30 frame.
    for (TResampleFilter filter : {rfNone, rfFastLinear, rfMitchell}) {
        // The picture is cut to 40x30 and fitted to width 20, giving 20x15. Centred in 30 rows, it
        // starts at row (30 - 15) / 2 = 7.5, shown as 7.
        TMotion m(40, 30, 20, 30, QRect(0, 0, 40, 60), QRect(0, 0, 40, 60), filter, 96);
        const TIEBitmap picture = Scaled(m.full, QRect(0, 0, 40, 30), 20, 15, filter);
        // Step 300 with smoothing 96 must still match, because blending a pixel with itself gives
        // the same pixel: Div255(c * 255) is c for every byte.
        for (int step : {0, 300}) {
            const TIEBitmap f = m.Frame(step);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 20; ++x) {
                    const bool inside = y >= 7 && y < 22;
                    const uint32_t want = inside ? picture.Pixel(x, y - 7) : kBackground.rgb();
                    // Only the colour bits are compared, so the alpha of the frame and of the
                    // background colour play no part.
                    ASSERT_EQ(f.Pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF)
                        << x << "," << y << " step " << step << " filter " << int(filter);
                }
        }
    }
}

TEST(PanZoomMotion, EdgesNeverMoveBackwardsInARun) {
    struct TCase {
        QRect Start, End;
        int Late, Early; // drawn in this order; the early step must not pull the edges back
    };
    const TCase cases[] = {
        {QRect(0, 0, 20, 15), QRect(20, 15, 20, 15), 512, 400}, // moving right and down
        {QRect(20, 15, 20, 15), QRect(0, 0, 20, 15), 512, 400}, // moving left and up
        {QRect(0, 0, 40, 30), QRect(10, 8, 20, 15), 700, 600},  // zooming in: edges move inwards
        {QRect(10, 8, 20, 15), QRect(0, 0, 40, 30), 700, 600},  // zooming out: edges move outwards
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Show(c.Start) + " -> " + Show(c.End));
        TMotion m(40, 30, 20, 15, c.Start, c.End, rfNone, 0);
        // Step 0 starts a run, so the late and early frames that follow belong to the same run.
        m.Frame(0);
        const TIEBitmap late = m.Frame(c.Late);
        const TIEBitmap early = m.Frame(c.Early);
        // The earlier step must give the very same frame, because each edge stays where the later
        // step put it rather than moving back.
        EXPECT_TRUE(SameImage(early, late));
        // A new run starts over from the start rectangle.
        EXPECT_TRUE(SameImage(m.Frame(0), Scaled(m.full, c.Start, 20, 15, rfNone)));
    }
}

TEST(PanZoomMotion, SmoothingBlendsWithThePreviousFrame) {
    for (int smoothing : {0, 1, 96, 254, 255}) {
        SCOPED_TRACE("smoothing " + std::to_string(smoothing));
        TMotion m(40, 30, 20, 15, QRect(0, 0, 20, 15), QRect(20, 15, 20, 15), rfNone, smoothing);
        const TIEBitmap first = m.Frame(0);
        EXPECT_TRUE(SameImage(first, Scaled(m.full, QRect(0, 0, 20, 15), 20, 15, rfNone)));
        const TIEBitmap second = m.Frame(512);
        const TIEBitmap exact = Scaled(m.full, QRect(10, 7, 20, 15), 20, 15, rfNone);
        // Values below 1 or above 254 switch blending off, so both 0 and 255 give the exact frame.
        if (smoothing < 1 || smoothing > 254) {
            EXPECT_TRUE(SameImage(second, exact));
            continue;
        }
        // a weights the new frame and 255 - a the previous one, per channel, rounded by Div255.
        const uint32_t a = uint32_t(smoothing), ia = 255 - a;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) {
                const uint32_t n = exact.Pixel(x, y), o = first.Pixel(x, y);
                // For example, with smoothing 96, a new channel of 200 over an old 100 gives
                // Div255(19200 + 15900) = 138.
                const uint32_t want = Div255(((n >> 16) & 255) * a + ((o >> 16) & 255) * ia) << 16 |
                                      Div255(((n >> 8) & 255) * a + ((o >> 8) & 255) * ia) << 8 |
                                      Div255((n & 255) * a + (o & 255) * ia);
                ASSERT_EQ(second.Pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
            }
    }
}

TEST(PanZoomMotion, RectanglesWithoutAreaShowOnePixel) {
    // Each of these has no area: QRect() is 0x0 at (0, 0), and the others are zero and negative
    // sizes at (7, 4).
    const QRect empties[] = {QRect(), QRect(7, 4, 0, 0), QRect(7, 4, -5, -3)};
    for (const QRect& r : empties) {
        SCOPED_TRACE(Show(r));
        TMotion m(16, 12, 8, 6, r, r, rfFastLinear, 96);
        for (int step : {0, 512, 1024}) {
            const TIEBitmap f = m.Frame(step);
            // The whole frame must be the one picture pixel at the rectangle's corner, clamped
            // into the picture: (0, 0) for QRect() and (7, 4) for the other two.
            const uint32_t want = m.full.Pixel(std::max(r.x(), 0), std::max(r.y(), 0)) & 0xFFFFFF;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) ASSERT_EQ(f.Pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
        }
    }
    // A one-pixel picture in a one-pixel frame.
    TMotion tiny(1, 1, 1, 1, QRect(0, 0, 5, 5), QRect(), rfLanczos3, 96);
    // A 5x5 start over a 1x1 picture and an empty end still give that one pixel at 70 %, even with
    // Lanczos3.
    EXPECT_EQ(tiny.Frame(700).Pixel(0, 0) & 0xFFFFFF, tiny.full.Pixel(0, 0) & 0xFFFFFF);
}

// Each filter is run both shrinking the 30x20 rectangle to 12x8 and enlarging it to 75x50. Any
// read outside it would pull magenta into the border pixels.
TEST(PanZoomMotion, ResamplingReadsOnlyTheVisibleRectangle) {
    // The visible 30x20 rectangle is one colour; everything around it is a colour that must not bleed in.
    TIEBitmap full(60, 40);
    full.Fill(QColor(255, 0, 255));
    FillRect(full, QRect(15, 10, 30, 20), QColor(10, 200, 60));
    for (TResampleFilter filter : {rfNone, rfFastLinear, rfTriangle, rfBSpline, rfLanczos3, rfMitchell}) {
        for (QSize size : {QSize(12, 8), QSize(75, 50)}) {
            TIETransitionEffects engine;
            engine.SetTransition(iettPanZoom);
            engine.Params().PanZoomFilter = filter;
            engine.SetStartRect(QRect(15, 10, 30, 20));
            engine.SetEndRect(QRect(15, 10, 30, 20));
            TIEBitmap shot(size.width(), size.height());
            engine.PrepareBitmap(shot, shot);
            engine.SetFullImage(&full);
            TIEBitmap f;
            engine.CreateBitmap(40, f);
            for (int y = 0; y < f.Height(); ++y)
                for (int x = 0; x < f.Width(); ++x) {
                    const QColor c = QColor::fromRgb(f.Pixel(x, y));
                    // A total channel error of up to 3 allows for the filters' rounding, while
                    // magenta bleeding in would exceed it by far.
                    ASSERT_LE(std::abs(c.red() - 10) + std::abs(c.green() - 200) + std::abs(c.blue() - 60), 3)
                        << x << "," << y << " filter " << int(filter);
                }
        }
    }
}

TEST(PanZoomMotion, PictureWithTransparencyIsShownOverTheBackground) {
    QImage img(4, 4, QImage::Format_ARGB32);
    // Every pixel is fully transparent except the opaque one at (1, 1), all in the same colour.
    img.fill(qRgba(200, 100, 50, 0));
    img.setPixel(1, 1, qRgba(200, 100, 50, 255));
    TIEBitmap full(img);
    TIETransitionEffects engine;
    engine.SetTransition(iettPanZoom);
    engine.SetBackground(kBackground);
    engine.SetStartRect(QRect(0, 0, 4, 4));
    engine.SetEndRect(QRect(0, 0, 4, 4));
    TIEBitmap shot(4, 4);
    engine.PrepareBitmap(shot, shot);
    engine.SetFullImage(&full);
    TIEBitmap f;
    engine.CreateBitmap(0, f);
    // A fully transparent pixel comes out as the opaque background colour.
    EXPECT_EQ(f.Pixel(0, 0), 0xFF000000u | (kBackground.rgb() & 0xFFFFFF));
    // The opaque pixel keeps its colour: 200, 100 and 50 are C8, 64 and 32, with full alpha.
    EXPECT_EQ(f.Pixel(1, 1), 0xFFC86432u);
}

TEST(PanZoomMotion, EngineKeepsItsOwnShareOfThePicture) {
    auto picture = std::make_unique<TIEBitmap>(CodedPicture(40, 30, 5));
    // The expected frame is taken before the caller changes its picture, so it shows the original
    // content.
    const TIEBitmap expected = Scaled(*picture, QRect(10, 5, 20, 15), 20, 15, rfNone);
    TIETransitionEffects engine;
    engine.SetTransition(iettPanZoom);
    engine.SetStartRect(QRect(10, 5, 20, 15));
    engine.SetEndRect(QRect(10, 5, 20, 15));
    TIEBitmap shot(20, 15);
    engine.PrepareBitmap(shot, shot);
    engine.SetFullImage(picture.get());
    // The caller replaces its picture by a smaller one, then drops it altogether.
    picture->Assign(CodedPicture(4, 4, 9).Image());
    TIEBitmap f;
    // Frames still show the original 40x30 content after the caller's bitmap was given a 4x4 image
    // and then destroyed.
    engine.CreateBitmap(50, f);
    EXPECT_TRUE(SameImage(f, expected));
    picture.reset();
    engine.CreateBitmap(60, f);
    EXPECT_TRUE(SameImage(f, expected));
    // Passing null clears the engine's picture, which FullImage then reports.
    engine.SetFullImage(nullptr);
    EXPECT_EQ(engine.FullImage(), nullptr);
}

TEST(PanZoomMotion, DrawingReadsThePictureWithoutCopyingIt) {
    for (TResampleFilter filter : {rfNone, rfFastLinear, rfLanczos3}) {
        TMotion m(40, 30, 16, 12, QRect(0, 0, 20, 15), QRect(20, 15, 20, 15), filter, 96);
        m.Frame(0);
        m.Frame(300);
        m.Frame(1024);
        ASSERT_NE(m.engine.FullImage(), nullptr);
        // After frames at three steps, the engine's picture still uses the very pixel buffer of
        // m.full, so drawing did not copy or detach it.
        EXPECT_EQ(m.engine.FullImage()->Image().constBits(), m.full.Image().constBits()) << int(filter);
    }
}

TEST(PanZoomMotion, WithoutAPictureTheFrameIsTheTarget) {
    TIETransitionEffects engine;
    engine.SetTransition(iettPanZoom);
    const TIEBitmap src = SourcePicture(6, 4), tgt = TargetPicture(6, 4);
    engine.PrepareBitmap(src, tgt);
    TIEBitmap f;
    // With no picture set, a pan-and-zoom frame at 30 % is simply the target shot.
    engine.CreateBitmap(30, f);
    EXPECT_TRUE(SameImage(f, tgt));
}

TEST(PanZoomMotion, LiveRunEndsOnTheMotionNotOnTheTarget) {
    FakeOwner owner;
    TIETransitionEffects engine(&owner);
    uint32_t clock = 0;
    // The engine reads time only from this clock, which the loop advances 20 per tick, so a
    // 100-long run ends within a few ticks. The bound of 20 only stops a run that never ends.
    engine.SetTickSource([&] { return clock; });
    engine.SetSizes(20, 15);
    engine.SourceShot().Fill(QColor(1, 2, 3));
    engine.TargetShot().Fill(QColor(4, 5, 6));
    const TIEBitmap picture = CodedPicture(40, 30, 5);
    engine.SetFullImage(&picture);
    engine.SetStartRect(QRect(0, 0, 20, 15));
    engine.SetEndRect(QRect(20, 15, 20, 15));
    engine.Params().PanZoomSmoothing = 255;
    engine.SetTransition(iettPanZoom);
    engine.SetDuration(100);
    int stops = 0;
    engine.SetOnTransitionStop([&] { ++stops; });
    engine.Run(true);
    ASSERT_TRUE(engine.Running());
    for (int i = 0; i < 20 && engine.Running(); ++i) {
        engine.TimerEvent();
        ASSERT_TRUE(owner.LastFrame.Width() == 20 && owner.LastFrame.Height() == 15);
        // No frame of the run may show the target shot's fill colour at (3, 3); every frame comes
        // from the motion.
        EXPECT_NE(owner.LastFrame.Pixel(3, 3) & 0xFFFFFF, 0x040506u) << "frame " << i;
        clock += 20;
    }
    EXPECT_FALSE(engine.Running());
    EXPECT_EQ(stops, 1);
    // The stop callback fires once and the owner is asked to repaint once, after the last frame.
    EXPECT_EQ(owner.Repaints, 1);
    // The last frame shown is the motion's; the view's own repaint then shows the end rectangle.
    EXPECT_TRUE(SameImage(owner.LastFrame, Scaled(picture, QRect(15, 11, 20, 15), 20, 15, rfNone)));
    // The run lets go of the picture.
    EXPECT_EQ(engine.FullImage(), nullptr);
}
