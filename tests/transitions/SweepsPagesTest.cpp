// Sweeps, turning shapes, twists, Pacman, page flips and cube rotations: the positions and colours their
// geometry gives at chosen steps, the mouth's clock, and the face mapping they share.
#include <gtest/gtest.h>

#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/QuadMapping.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

const QColor kBackground(0x20, 0x40, 0x60);

float Percent(int step) {
    return float(step * 100.0 / 1024);
}

struct TRun {
    TIEBitmap Source, Target, Frame;
    TIETransitionEffects Engine;

    TRun(int t, int w, int h, bool alt = false) : Source(SourcePicture(w, h)), Target(TargetPicture(w, h)) {
        Engine.Params().AlternativeStyle = alt;
        Engine.SetBackground(kBackground);
        Engine.SetTransition(TIETransitionType(t));
        Engine.PrepareBitmap(Source, Target);
    }
    const TIEBitmap& At(int step) {
        Engine.CreateBitmap(Percent(step), Frame);
        return Frame;
    }
    bool IsSource(int x, int y) const {
        return (Frame.Pixel(x, y) & 0xFFFFFF) == (Source.Pixel(x, y) & 0xFFFFFF);
    }
    bool IsTarget(int x, int y) const {
        return (Frame.Pixel(x, y) & 0xFFFFFF) == (Target.Pixel(x, y) & 0xFFFFFF);
    }
};

// One channel blended with the background: (c * r + b * (1024 - r)) >> 10.
uint32_t Shaded(uint32_t p, QColor c, int r) {
    const auto mix = [&](int shift, int bg) {
        return ((int((p >> shift) & 255) * r + bg * (1024 - r)) >> 10) << shift;
    };
    return uint32_t(mix(16, c.red()) | mix(8, c.green()) | mix(0, c.blue()));
}

} // namespace

TEST(ClockSweeps, HalfTurnRevealsRightHalfAndFullTurnEverything) {
    TRun run(139, 16, 9);
    run.At(512);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_TRUE(x >= 8 ? run.IsTarget(x, y) : run.IsSource(x, y)) << x << "," << y;
        }
    // Odd sizes put the far corners beyond the centre's distance to the near ones; they are covered too.
    for (int t : {139, 140, 235, 236}) {
        TRun odd(t, 17, 9);
        EXPECT_TRUE(SameImage(odd.At(1024), odd.Target)) << t;
    }
}

TEST(ClockSweeps, TwoPhaseSweepsShowBlackAtMidRun) {
    const struct {
        int Type;
        bool Alt;
    } cases[] = {{139, true},  {235, true},  {236, true}, {247, false},
                 {248, false}, {249, false}, {249, true}};
    for (const auto& c : cases) {
        TRun run(c.Type, 24, 16, c.Alt);
        run.At(0);
        const TIEBitmap& frame = run.At(512);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(frame.Pixel(x, y) & 0xFFFFFF, 0u) << c.Type << " at " << x << "," << y;
        EXPECT_TRUE(SameImage(run.At(1024), run.Target)) << c.Type;
    }
}

TEST(TurningShapes, RectanglesComeBackUprightAtFullSize) {
    for (int t : {143, 144, 169, 170}) {
        TRun run(t, 16, 8);
        run.At(0);
        run.At(300);
        EXPECT_TRUE(SameImage(run.At(1024), run.Target)) << t;
    }
}

TEST(ZigzagWipes, ClosingBandsEndOnTheTarget) {
    for (int t : {190, 191})
        for (bool alt : {false, true})
            for (const QSize size : {QSize(40, 30), QSize(33, 21), QSize(7, 5)}) {
                TRun run(t, size.width(), size.height(), alt);
                run.At(0);
                run.At(700);
                EXPECT_TRUE(SameImage(run.At(1024), run.Target)) << t << " " << size.width();
            }
}

TEST(ZigzagWipes, FrontReachesTheBottomOfLowPictures) {
    // Twelve teeth of 1 pixel cover only 11 rows; the front still spans the whole height.
    TRun run(8, 30, 15);
    EXPECT_TRUE(SameImage(run.At(1024), run.Target));
}

TEST(MultipleTwist, CellsReachTheRightEdge) {
    // 98 / 6 rounds to cells of 16, six of which end at column 96.
    TRun run(225, 98, 32);
    run.At(1024);
    for (int y = 4; y < 28; ++y) EXPECT_FALSE(run.IsSource(96, y)) << y;
}

TEST(Pacman, FourRowsAtStep300EatRowOneFromTheRight) {
    uint32_t now = 1000;
    TRun run(231, 64, 48);
    run.Engine.SetTickSource([&] { return now; });
    run.At(300);
    // h = 13, slice 256: row 1 (rows 13..25) runs right to left and has reached x = 64 - MulDiv(64, 44, 256).
    const int x = 64 - MulDiv(64, 44, 256);
    ASSERT_EQ(x, 53);
    EXPECT_TRUE(run.IsTarget(10, 5));  // row 0 is finished
    EXPECT_TRUE(run.IsTarget(53, 14)); // the eaten band
    EXPECT_TRUE(run.IsTarget(63, 25));
    EXPECT_TRUE(run.IsSource(45, 14)); // ahead of the body
    EXPECT_TRUE(run.IsSource(50, 19)); // inside the wide-open mouth
    EXPECT_TRUE(run.IsTarget(32, 18)); // a pellet ahead, centred at 33 with radius 1
    EXPECT_TRUE(run.IsSource(30, 19)); // between pellets
    EXPECT_TRUE(run.IsSource(10, 30)); // row 2 not started
}

TEST(Pacman, MouthFollowsTheEngineClock) {
    uint32_t now = 5000;
    TRun run(231, 64, 48);
    run.Engine.SetTickSource([&] { return now; });
    const int expected[] = {0, 0, 1, 2, 3, 0};
    const uint32_t advance[] = {0, 50, 60, 101, 101, 101};
    for (int i = 0; i < 6; ++i) {
        now += advance[i];
        run.At(300);
        EXPECT_EQ(run.Engine.PacmanState(), expected[i]) << i;
        if (expected[i] == 2) {
            EXPECT_TRUE(run.IsTarget(50, 19)); // nearly shut: the body covers the pixel
        }
    }
    // A new run starts wide open whatever the clock did.
    now += 250;
    run.Engine.PrepareBitmap(run.Source, run.Target);
    run.At(300);
    EXPECT_EQ(run.Engine.PacmanState(), 0);
}

TEST(PageFlip, ShadingAndEdgeAtAQuarterOfTheRun) {
    TRun run(186, 64, 8);
    run.At(0);
    const TIEBitmap& frame = run.At(256);
    // The page ends at c = 32 + MulDiv(64, 256, 1024) = 48; beyond it the target is shaded with r = 768.
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(frame.Pixel(48, y) & 0xFFFFFF, 0u) << y;
        for (int x : {49, 55, 63})
            EXPECT_EQ(frame.Pixel(x, y) & 0xFFFFFF, Shaded(run.Target.Pixel(x, y), kBackground, 768)) << x;
        EXPECT_TRUE(run.IsSource(5, y));
    }
}

TEST(PageFlip, EdgeOnAtMidRunWithoutShading) {
    TRun run(186, 64, 8);
    run.At(0);
    run.At(512);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(run.Frame.Pixel(32, y) & 0xFFFFFF, 0u);
        for (int x = 33; x < 64; ++x) EXPECT_TRUE(run.IsTarget(x, y)) << x;
        for (int x = 0; x < 32; ++x) EXPECT_TRUE(run.IsSource(x, y)) << x;
    }
}

TEST(PageFlip, PerspectiveTurnShowsTheBackground) {
    for (int t : {187, 189}) {
        TRun run(t, 64, 40);
        run.At(0);
        run.At(300);
        // a = MulDiv(40, 300, 5120) = 2: the spine is shortened, so the background shows above and below it.
        EXPECT_EQ(run.Frame.Pixel(32, 0) & 0xFFFFFF, kBackground.rgb() & 0xFFFFFF) << t;
        EXPECT_EQ(run.Frame.Pixel(32, 39) & 0xFFFFFF, kBackground.rgb() & 0xFFFFFF) << t;
    }
}

TEST(CubeRotation, VeilAlphas) {
    const struct {
        int Step;
        bool Swap;
        int First, Second;
    } cases[] = {{0, false, 16, 15},   {0, true, 15, 16},   {512, false, 15, 15}, {1024, false, 15, 16},
                 {1024, true, 16, 15}, {57, false, 16, 15}, {58, false, 15, 15}};
    for (const auto& c : cases) {
        const auto [first, second] = TIETransitionEffects::CubeVeilAlphas(c.Step, c.Swap);
        EXPECT_EQ(first, c.First) << c.Step << " " << c.Swap;
        EXPECT_EQ(second, c.Second) << c.Step << " " << c.Swap;
    }
    // The veil comes in over the first steps of the run and goes again over the last ones.
    using E = TIETransitionEffects;
    EXPECT_EQ(E::CubeVeilStrength(0), 0);
    EXPECT_EQ(E::CubeVeilStrength(1024), 0);
    EXPECT_EQ(E::CubeVeilStrength(E::kCubeVeilRamp / 2), E::kCubeVeilRamp / 2);
    EXPECT_EQ(E::CubeVeilStrength(512), E::kCubeVeilRamp);
    EXPECT_EQ(E::CubeVeilStrength(1024 - E::kCubeVeilRamp / 4), E::kCubeVeilRamp / 4);
}

TEST(CubeRotation, RunStartsOnTheSourceAndEndsOnTheTargetWithTheVeilBetween) {
    for (int t : {215, 216, 217, 218, 237, 238, 239, 240}) {
        TRun run(t, 32, 20);
        EXPECT_TRUE(SameImage(run.At(0), run.Source)) << t;
        EXPECT_TRUE(SameImage(run.At(1024), run.Target)) << t;
        // Mid-run the source's band (the second for 215 and 237, which bring the target in first) carries
        // the full veil: the step puts 512 columns of the band on the far side, alpha 15.
        const TIEBitmap& frame = run.At(256);
        const QPoint p = t == 215 || t == 237   ? QPoint(31, 10)
                         : t == 217 || t == 239 ? QPoint(16, 19)
                         : t == 216 || t == 238 ? QPoint(0, 10)
                                                : QPoint(16, 0);
        // Weight of the colour: alpha 15 of 255 out of 1024.
        const int weight = 15 * 1024 / 255;
        // The face is squeezed or turned, so the pixel shown comes from somewhere in the source: check that
        // it is a source pixel blended toward the background by that weight.
        bool found = false;
        for (int y = 0; y < 20 && !found; ++y)
            for (int x = 0; x < 32 && !found; ++x)
                found = (frame.Pixel(p.x(), p.y()) & 0xFFFFFF) ==
                        (Shaded(run.Source.Pixel(x, y), kBackground, 1024 - weight) & 0xFFFFFF);
        EXPECT_TRUE(found) << t;
    }
}

TEST(FaceEffects, FramesDoNotDependOnHowManyBandsDrawThem) {
    // Large faces and the many cells of the multiple twists are drawn in bands of rows on several cores:
    // the frame must come out the same in one band as in three (an odd size splits unevenly; the twists'
    // faces overlap their neighbours' cells by a pixel).
    struct TBands {
        ~TBands() { SetParallelBands(0); }
    } restore;
    for (int t : {187, 188, 189, 223, 224, 225, 226, 237, 238, 239, 240})
        for (bool alt : {false, true}) {
            TRun one(t, 1283, 721, alt), three(t, 1283, 721, alt);
            for (int step : {200, 600, 900}) {
                SetParallelBands(1);
                const QImage want = one.At(step).Image().copy();
                SetParallelBands(3);
                ASSERT_TRUE(three.At(step).Image() == want) << t << " " << alt << " " << step;
            }
        }
}

TEST(QuadMapping, UprightRectangleIsAnExactCopyAndMirroredCornersMirror) {
    const TIEBitmap src = SourcePicture(9, 7);
    TIEBitmap dst(9, 7);
    MapQuad(dst, {QPointF(0, 0), QPointF(9, 0), QPointF(9, 7), QPointF(0, 7)}, src, QRect(0, 0, 9, 7));
    EXPECT_TRUE(SameImage(dst, src));
    MapQuad(dst, {QPointF(9, 0), QPointF(0, 0), QPointF(0, 7), QPointF(9, 7)}, src, QRect(0, 0, 9, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(8 - x, y));
}

TEST(QuadMapping, EveryPixelTakesTheSourcePixelItsCentreMapsTo) {
    // Each source pixel holds its own coordinates; the faces cover rows long enough for the eight-pixel
    // paths and their tails. They show a part of the picture that does not start at the origin (which
    // turned faces copy out before reading it) and the whole picture (read where it is).
    TIEBitmap src(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) src.SetPixel(x, y, 0xFF000000u | uint32_t(x) << 12 | uint32_t(y));
    const TQuad faces[] = {
        {QPointF(20, 1), QPointF(69, 12), QPointF(50, 49), QPointF(1, 38)}, // turned parallelogram
        {QPointF(2, 5), QPointF(61, 0), QPointF(61, 50), QPointF(2, 45)},   // vertical sides
        {QPointF(9, 3), QPointF(58, 3), QPointF(67, 44), QPointF(0, 44)},   // horizontal top and bottom
        {QPointF(4, 2), QPointF(66, 9), QPointF(57, 47), QPointF(11, 40)},  // neither
    };
    for (const QRect& srcRect : {QRect(3, 2, 41, 30), QRect(0, 0, 64, 48)})
        for (int wide = 0; wide < 2; ++wide)
            for (const TQuad& face : faces) {
                const TAvx2Allowance paths(wide == 1);
                TIEBitmap dst(70, 50);
                dst.Image().fill(0xFFFFFFFFu); // no source pixel is white
                MapQuad(dst, face, src, srcRect);
                QTransform m;
                QPolygonF from, to;
                for (const QPointF& p : face) from << p;
                const QRectF r(srcRect);
                to << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
                ASSERT_TRUE(QTransform::quadToQuad(from, to, m));
                int covered = 0;
                for (int y = 0; y < 50; ++y)
                    for (int x = 0; x < 70; ++x) {
                        const uint32_t p = dst.Pixel(x, y);
                        if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
                        ++covered;
                        const QPointF at = m.map(QPointF(x + 0.5, y + 0.5));
                        // Positions within a hair of a pixel border may round either way in single precision.
                        const auto near = [](double exact, int got, int lo, int hi) {
                            const double held = std::clamp(exact, double(lo), double(hi));
                            return got == int(held) || std::abs(held - std::round(held)) < 1e-3;
                        };
                        ASSERT_TRUE(near(at.x(), int((p >> 12) & 0xFFF), srcRect.left(), srcRect.right()))
                            << x << "," << y << " maps to " << at.x();
                        ASSERT_TRUE(near(at.y(), int(p & 0xFFF), srcRect.top(), srcRect.bottom()))
                            << x << "," << y << " maps to " << at.y();
                    }
                // The face covers its own area, give or take its border pixels.
                double area = 0, perimeter = 0;
                for (size_t i = 0; i < 4; ++i) {
                    const QPointF a = face[i], b = face[(i + 1) % 4];
                    area += a.x() * b.y() - b.x() * a.y();
                    perimeter += std::hypot(b.x() - a.x(), b.y() - a.y());
                }
                EXPECT_NEAR(covered, std::abs(area) / 2, perimeter / 2);
            }
}

TEST(QuadMapping, ShadeTouchesOnlyDrawnPixelsInItsColumns) {
    const TIEBitmap src = SourcePicture(40, 30);
    const TQuad face{QPointF(3, 4), QPointF(33, 0), QPointF(33, 30), QPointF(3, 26)};
    TQuadShade shade;
    shade.X0 = 20, shade.X1 = 38, shade.Colour = 0xFF204060u, shade.Weight = 300;
    TIEBitmap plain(40, 30), shaded(40, 30);
    plain.Image().fill(0xFFFFFFFFu);
    shaded.Image().fill(0xFFFFFFFFu);
    MapQuad(plain, face, src, QRect(0, 0, 40, 30));
    MapQuad(shaded, face, src, QRect(0, 0, 40, 30), nullptr, &shade);
    for (int y = 0; y < 30; ++y) {
        // Blending the plain row over the shade's columns, then keeping what the face did not draw, gives
        // the shaded row.
        std::vector<uint32_t> want(plain.ScanLine(y), plain.ScanLine(y) + 40);
        BlendRowColor(want.data() + 20, want.data() + 20, shade.Colour, shade.Weight, 18);
        for (int x = 0; x < 40; ++x) {
            const bool drawn = plain.Pixel(x, y) != 0xFFFFFFFFu;
            ASSERT_EQ(shaded.Pixel(x, y), drawn ? want[size_t(x)] : 0xFFFFFFFFu) << x << "," << y;
        }
    }
}

TEST(QuadMapping, EdgeOnFacesDrawNothing) {
    const TIEBitmap src = SourcePicture(8, 8);
    TIEBitmap dst(8, 8);
    dst.Image().fill(0xFF123456u);
    const TQuad flat[] = {
        {QPointF(4, 0), QPointF(4, 0), QPointF(4, 8), QPointF(4, 8)}, // zero width
        {QPointF(0, 3), QPointF(8, 3), QPointF(8, 3), QPointF(0, 3)}, // zero height
        {QPointF(0, 0), QPointF(4, 4), QPointF(8, 8), QPointF(2, 2)}, // all on one line
    };
    for (const TQuad& q : flat) MapQuad(dst, q, src, QRect(0, 0, 8, 8));
    MapParallelogram(dst, QPointF(4, 4), QPointF(8, 0), QPointF(0, 8), src, QRect(0, 0, 8, 8));
    FillOutsideQuads(dst, {flat[0]}, Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.Pixel(x, y) & 0xFFFFFF, 0xFF0000u);
}

TEST(QuadMapping, FillOutsideLeavesExactlyTheFacesAlone) {
    const TIEBitmap src = SourcePicture(20, 10);
    TIEBitmap dst(20, 10);
    const TQuad face{QPointF(2, 1), QPointF(12, 0), QPointF(12, 10), QPointF(2, 9)};
    dst.Image().fill(0xFF000000u);
    FillOutsideQuads(dst, {face}, Qt::red);
    MapQuad(dst, face, src, QRect(0, 0, 20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_NE(dst.Pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
            if (x < 2 || x >= 12) {
                ASSERT_EQ(dst.Pixel(x, y) & 0xFFFFFF, 0xFF0000u);
            }
        }
}

TEST(MultipleTwist, OutShowsTheNewPictureAroundEachShrinkingCell) {
    // Odd sizes leave a part cell at the right and bottom; both looks, several steps.
    for (bool alt : {false, true}) {
        TRun run(226, 101, 43, alt);
        run.At(0);
        for (int step : {100, 300, 512, 700, 1000}) {
            const TIEBitmap& frame = run.At(step);
            const int columns = alt ? 12 : 6, rows = alt ? 8 : 4;
            const int w = DelphiRound(101.0 / columns), h = DelphiRound(43.0 / rows);
            const double dx = MulDiv(w, step, 1024) / 2.0, dy = MulDiv(h, step, 1024) / 2.0;
            TIEBitmap want = run.Target;
            want.Image().detach();
            for (int y = 0; y < 43; y += h)
                for (int x = 0; x < 101; x += w)
                    MapParallelogram(want, QPointF(x + dx, y + dy), QPointF(x + w, y), QPointF(x, y + h),
                                     run.Source, QRect(x, y, w, h));
            ASSERT_TRUE(SameImage(frame, want)) << alt << " " << step;
        }
    }
}
