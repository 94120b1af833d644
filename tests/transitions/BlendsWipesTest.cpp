// Exact frames of the blends, fades, pushes, soft wipes, straight and centre wipes, corner slides and the
// random points and boxes at chosen steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

// Runs one effect over the test pictures with background QColor(10, 20, 30). At passes the step as
// a percentage, step * 100 / 1024, so 512 gives 50, and checks that the engine reports that same
// step back.
struct Offline {
    TIETransitionEffects engine;
    TIEBitmap src, tgt, out;
    Offline(TIETransitionType t, int w, int h, bool alternative = false)
        : src(SourcePicture(w, h)), tgt(TargetPicture(w, h)) {
        engine.Params().AlternativeStyle = alternative;
        engine.SetBackground(QColor(10, 20, 30));
        engine.SetTransition(t);
        engine.PrepareBitmap(src, tgt);
    }
    const TIEBitmap& At(int step) {
        engine.CreateBitmap(float(step * 100.0 / 1024), out);
        EXPECT_EQ(engine.Step(), step);
        return out;
    }
};

// Blends each colour channel with weight w out of 1024 and truncates through >> 10. With w = 512,
// channels 100 and 200 give (51200 + 102400) >> 10 = 150. The top byte is left 0.
uint32_t Mix(uint32_t a, uint32_t b, int w) {
    uint32_t r = 0;
    for (int shift : {0, 8, 16})
        r |= ((((a >> shift) & 255) * uint32_t(1024 - w) + ((b >> shift) & 255) * uint32_t(w)) >> 10)
             << shift;
    return r;
}

// Masks off the top byte, so alpha never counts in a comparison.
uint32_t Rgb(uint32_t p) {
    return p & 0xFFFFFF;
}

// Checks every pixel of the frame against the expected one.
void ExpectFrame(const TIEBitmap& frame, const std::function<uint32_t(int, int)>& expected) {
    // ASSERT stops at the first wrong pixel and reports where it is.
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            ASSERT_EQ(Rgb(frame.Pixel(x, y)), Rgb(expected(x, y))) << "at " << x << "," << y;
}

} // namespace

// At 512 the expected value is the plain average (a + b) >> 1, the same as Mix at weight 512. Step
// 333 uses Mix directly.
TEST(BlendsWipes, CrossFadeWeighsTheStepOutOf1024) {
    Offline o(iettCrossDissolve, 7, 3);
    ExpectFrame(o.At(512), [&](int x, int y) {
        uint32_t r = 0;
        for (int s : {0, 8, 16})
            r |= ((((o.src.Pixel(x, y) >> s) & 255) + ((o.tgt.Pixel(x, y) >> s) & 255)) >> 1) << s;
        return r;
    });
    ExpectFrame(o.At(333), [&](int x, int y) { return Mix(o.src.Pixel(x, y), o.tgt.Pixel(x, y), 333); });
}

TEST(BlendsWipes, FadesPassThroughTheBackground) {
    // The fixture's background colour (10, 20, 30) packed as 0xRRGGBB.
    const uint32_t bg = 0x0A141E;
    Offline out(iettFadeOut, 5, 4);
    ExpectFrame(out.At(700), [&](int x, int y) { return Mix(out.src.Pixel(x, y), bg, 700); });
    Offline in(iettFadeIn, 5, 4);
    ExpectFrame(in.At(256), [&](int x, int y) { return Mix(bg, in.tgt.Pixel(x, y), 256); });
    Offline both(iettFadeOutIn, 5, 4);
    // Fade-out-in runs each half at double speed: step 511 weighs the background 1022, step 512 is
    // background alone, and step 700 weighs the target (700 - 512) * 2 = 376.
    ExpectFrame(both.At(511), [&](int x, int y) { return Mix(both.src.Pixel(x, y), bg, 1022); });
    ExpectFrame(both.At(512), [&](int, int) { return bg; });
    ExpectFrame(both.At(700), [&](int x, int y) { return Mix(bg, both.tgt.Pixel(x, y), 376); });
}

TEST(BlendsWipes, FadeOutInAlternativeFadesThroughTheTargetsAverageColour) {
    TIETransitionEffects engine;
    engine.Params().AlternativeStyle = true;
    engine.SetTransition(iettFadeOutIn);
    TIEBitmap tgt(8, 8);
    tgt.Fill(QColor(200, 10, 30));
    // The top row is made opaque black. Outside the sampled centre it must not change the fade
    // colour, so the frame still shows 200, 10, 30.
    for (int x = 0; x < 8; ++x) tgt.SetPixel(x, 0, 0xFF000000); // outside the sampled centre
    engine.PrepareBitmap(SourcePicture(8, 8), tgt);
    TIEBitmap frame;
    // 50 percent is step 512, where the fade shows only its colour.
    engine.CreateBitmap(50, frame);
    EXPECT_EQ(Rgb(frame.Pixel(3, 0)), 0xC80A1Eu);
}

TEST(BlendsWipes, PushesMapRowsAndColumns) {
    const int w = 10, h = 6, s = 300;
    // d is the width the target already covers and dr the width the source still holds, so d + dr
    // is one short of w because both shifts truncate.
    const int d = (s * w) >> 10, dr = ((1024 - s) * w) >> 10;  // 2 and 7
    const int hv = (s * h) >> 10, hr = ((1024 - s) * h) >> 10; // 1 and 4
    using Map = std::function<uint32_t(const TIEBitmap&, const TIEBitmap&, int, int)>;
    // Each map gives the expected pixel at step 300. In the 1 variants the entering picture slides
    // in with its far edge first: for MoveLeftRight1, columns 0 and 1 show target columns 8 and 9
    // and the source moves right by 2. In the 2 variants the target is revealed in place.
    const std::pair<TIETransitionType, Map> cases[] = {
        {iettMoveLeftRight1,
         [&](auto& a, auto& b, int x, int y) { return x < d ? b.Pixel(w - d + x, y) : a.Pixel(x - d, y); }},
        {iettMoveLeftRight2,
         [&](auto& a, auto& b, int x, int y) { return x < d ? b.Pixel(x, y) : a.Pixel(x - d, y); }},
        {iettMoveRightLeft1, [&](auto& a, auto& b, int x,
                                 int y) { return x < dr ? a.Pixel(w - dr + x, y) : b.Pixel(x - dr, y); }},
        {iettMoveRightLeft2,
         [&](auto& a, auto& b, int x, int y) { return x < dr ? a.Pixel(x, y) : b.Pixel(x - dr, y); }},
        {iettMoveUpDown1, [&](auto& a, auto& b, int x,
                              int y) { return y < hv ? b.Pixel(x, h - hv + y) : a.Pixel(x, y - hv); }},
        {iettMoveUpDown2,
         [&](auto& a, auto& b, int x, int y) { return y < hv ? b.Pixel(x, y) : a.Pixel(x, y - hv); }},
        {iettMoveDownUp1, [&](auto& a, auto& b, int x,
                              int y) { return y < hr ? a.Pixel(x, h - hr + y) : b.Pixel(x, y - hr); }},
        {iettMoveDownUp2,
         [&](auto& a, auto& b, int x, int y) { return y < hr ? a.Pixel(x, h - hr + y) : b.Pixel(x, y); }},
    };
    for (const auto& [type, map] : cases) {
        SCOPED_TRACE(int(type));
        Offline o(type, w, h);
        ExpectFrame(o.At(s), [&](int x, int y) { return map(o.src, o.tgt, x, y); });
    }
}

TEST(BlendsWipes, PushAlternativeDrawsTheDividingLineAtTheEdge) {
    Offline o(iettMoveLeftRight1, 10, 4, true);
    // At 512 on width 10, d = 5. Columns 4 and 5 hold the line colour, column 6 shows source
    // column 6 - 5 = 1, and column 3 shows target column 10 - 5 + 3 = 8.
    const TIEBitmap& f = o.At(512);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Rgb(f.Pixel(4, y)), 0xFF4646u);
        EXPECT_EQ(Rgb(f.Pixel(5, y)), 0xFF4646u);
        EXPECT_EQ(Rgb(f.Pixel(6, y)), Rgb(o.src.Pixel(1, y)));
        EXPECT_EQ(Rgb(f.Pixel(3, y)), Rgb(o.tgt.Pixel(8, y)));
    }
}

TEST(BlendsWipes, StraightWipesRoundHalfToEven) {
    // 5 x 5 at step 512: the edges fall on 2.5, which rounds to 2.
    const int s = 512;
    const std::pair<TIETransitionType, std::function<bool(int, int)>> cases[] = {
        {iettLeftRight, [](int x, int) { return x < 2; }},
        {iettRightLeft, [](int x, int) { return x == 2 || x == 3; }},
        {iettUpDown, [](int, int y) { return y < 2; }},
        {iettDownUp, [](int, int y) { return y == 2 || y == 3; }},
    };
    for (const auto& [type, isTarget] : cases) {
        SCOPED_TRACE(int(type));
        Offline o(type, 5, 5);
        ExpectFrame(o.At(s),
                    [&](int x, int y) { return isTarget(x, y) ? o.tgt.Pixel(x, y) : o.src.Pixel(x, y); });
    }
}

TEST(BlendsWipes, CentreWipesUseTheCentredRectangle) {
    // 9 x 7 at step 512: left 4 - 2, top 3 - 1, width 4, height 3.
    const QRect r(2, 2, 4, 3);
    // Center1 shows the target inside the rectangle, Center2 the source inside it with the target
    // around it.
    Offline out(iettCenter1, 9, 7);
    ExpectFrame(out.At(512),
                [&](int x, int y) { return r.contains(x, y) ? out.tgt.Pixel(x, y) : out.src.Pixel(x, y); });
    Offline in(iettCenter2, 9, 7);
    ExpectFrame(in.At(512),
                [&](int x, int y) { return r.contains(x, y) ? in.src.Pixel(x, y) : in.tgt.Pixel(x, y); });
    // The zoom stretches the whole target into the same rectangle.
    Offline zoom(iettCenterZoom1, 9, 7);
    const TIEBitmap& f = zoom.At(512);
    // Outside the rectangle the corner is still the source, while the inside shows part of the
    // scaled target.
    EXPECT_EQ(Rgb(f.Pixel(0, 0)), Rgb(zoom.src.Pixel(0, 0)));
    EXPECT_NE(Rgb(f.Pixel(2, 2)), Rgb(zoom.src.Pixel(2, 2)));
    // With the alternative look the restored source is darkened: amount 100 - 5 * 5 at step 512.
    Offline dark(iettCenter1, 9, 7, true);
    const uint32_t p = dark.src.Pixel(0, 0);
    // Scales a channel by 180 / 255 with rounding, e.g. 100 gives (18000 + 127) / 255 = 71.
    auto darken = [](uint32_t c) { return uint32_t((c * 180 + 127) / 255); };
    const uint32_t expected = darken((p >> 16) & 255) << 16 | darken((p >> 8) & 255) << 8 | darken(p & 255);
    EXPECT_EQ(Rgb(dark.At(512).Pixel(0, 0)), expected);
    // Only the source is darkened: inside the rectangle the target shows unchanged.
    EXPECT_EQ(Rgb(dark.out.Pixel(3, 3)), Rgb(dark.tgt.Pixel(3, 3)));
}

TEST(BlendsWipes, SoftWipeBlendsOneBandAheadOfTheFront) {
    // 16 wide at step 512: band 2, front MulDiv(18, 512, 1024) = 9.
    Offline o(iettSoftWipeFromLeft, 16, 2);
    ExpectFrame(o.At(512), [&](int x, int y) {
        const uint32_t a = o.src.Pixel(x, y), b = o.tgt.Pixel(x, y);
        // Columns 0 to 7 are already target, column 8 is the one blended band at half weight, and
        // from 9 on the source remains.
        return x <= 7 ? b : x == 8 ? Mix(a, b, 512) : a;
    });
    // From the right the front runs from the right edge: MulDiv(18, 512, 1024) = 9 again, mirrored roles.
    Offline r(iettSoftWipeFromRight, 16, 2);
    ExpectFrame(r.At(512), [&](int x, int y) {
        const uint32_t a = r.src.Pixel(x, y), b = r.tgt.Pixel(x, y);
        // Mirrored: the left half is still source, column 8 blends with the weights swapped, and
        // the right is target.
        return x <= 7 ? a : x == 8 ? Mix(b, a, 512) : b;
    });
    Offline v(iettSoftWipeFromTop, 2, 16);
    ExpectFrame(v.At(512), [&](int x, int y) {
        const uint32_t a = v.src.Pixel(x, y), b = v.tgt.Pixel(x, y);
        return y <= 7 ? b : y == 8 ? Mix(a, b, 512) : a;
    });
}

// Five columns are too few for a blend band, so every pixel is either source or target, and step
// 1024 ends exactly on the target.
TEST(BlendsWipes, SoftWipeOnANarrowPictureHasAHardEdge) {
    for (TIETransitionType t : {iettSoftWipeFromLeft, iettSoftWipeFromRight}) {
        Offline o(t, 5, 3);
        const TIEBitmap& f = o.At(512);
        for (int x = 0; x < 5; ++x) {
            const uint32_t p = Rgb(f.Pixel(x, 1));
            EXPECT_TRUE(p == Rgb(o.src.Pixel(x, 1)) || p == Rgb(o.tgt.Pixel(x, 1))) << x;
        }
        EXPECT_TRUE(SameImage(o.At(1024), o.tgt));
    }
}

TEST(BlendsWipes, CornerSlidesOffsetTheWholeTarget) {
    // 8 x 6 at step 512: dx 4, dy 3.
    Offline tl(iettFromUpLeft, 8, 6);
    // The target's bottom-right part, offset by (4, 3), fills the top-left quarter, so the whole
    // target slides in from the upper left.
    ExpectFrame(tl.At(512), [&](int x, int y) {
        return x < 4 && y < 3 ? tl.tgt.Pixel(x + 4, y + 3) : tl.src.Pixel(x, y);
    });
    Offline br(iettFromBottomRight, 8, 6);
    ExpectFrame(br.At(512), [&](int x, int y) {
        // From the bottom right, the target's top-left part shows in the bottom-right quarter.
        return x >= 4 && y >= 3 ? br.tgt.Pixel(x - 4, y - 3) : br.src.Pixel(x, y);
    });
    Offline tr(iettFromUpRight, 8, 6);
    ExpectFrame(tr.At(512), [&](int x, int y) {
        // From the upper right, the target's bottom-left part shows in the top-right quarter.
        return x >= 4 && y < 3 ? tr.tgt.Pixel(x - 4, y + 3) : tr.src.Pixel(x, y);
    });
}

TEST(BlendsWipes, RandomPointsAndBoxesAddOnlyTheDifference) {
    for (TIETransitionType t : {iettRandomPoints, iettRandomBoxes}) {
        SCOPED_TRACE(int(t));
        Offline o(t, 24, 16);
        // Seeded after construction, so the pattern depends on 11 and not on the earlier state.
        o.engine.RandomGenerator().Seed(11);
        // Step 0 puts the source in out, so later frames only add target pixels.
        o.At(0);
        // At returns the shared out bitmap, which the next call overwrites, so the frame is
        // copied.
        const QImage first = o.At(400).Image().copy();
        EXPECT_EQ(first, o.At(400).Image()); // the same step again adds nothing
        const TIEBitmap& later = o.At(700);
        int changed = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const uint32_t p = Rgb(later.Pixel(x, y));
                ASSERT_TRUE(p == Rgb(o.src.Pixel(x, y)) || p == Rgb(o.tgt.Pixel(x, y)));
                // A pixel once revealed stays revealed.
                if (Rgb(first.pixel(x, y)) == Rgb(o.tgt.Pixel(x, y))) {
                    EXPECT_EQ(p, Rgb(o.tgt.Pixel(x, y)));
                }
                // Counts the pixels that show the target, so a frame with no change at all fails.
                changed += p == Rgb(o.tgt.Pixel(x, y));
            }
        EXPECT_GT(changed, 0);
    }
}

TEST(BlendsWipes, RandomBoxesAlignToEightPixels) {
    Offline o(iettRandomBoxes, 32, 24);
    // Every pixel must match the state of its cell's top-left pixel, e.g. (13, 9) is checked
    // against (8, 8).
    const TIEBitmap& f = o.At(600);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // Within one 8 x 8 cell every pixel shows the same picture.
            const bool revealed = Rgb(f.Pixel(x, y)) == Rgb(o.tgt.Pixel(x, y));
            const int cx = x / 8 * 8, cy = y / 8 * 8;
            EXPECT_EQ(revealed, Rgb(f.Pixel(cx, cy)) == Rgb(o.tgt.Pixel(cx, cy)));
        }
}

TEST(BlendsWipes, FramesDrawnInBandsDoNotDependOnHowManyBandsDrawThem) {
    // Blends, random points (each row with a generator of its own), squeezes, soft wipes, the darkened old
    // picture of the second looks and the shape masks are drawn in bands of rows: one band and three give the
    // same frames, frame after frame, on an odd size that splits unevenly.
    struct TBands {
        // Resets the band count on every exit from the test, including an ASSERT that returns
        // early.
        ~TBands() { SetParallelBands(0); }
    } restore;
    // Effect numbers, cast to TIETransitionType below.
    const int effects[] = {1, 3, 25, 31, 45, 75, 114, 155, 158, 201, 219, 220, 222, 6, 74, 242, 243};
    for (int t : effects)
        for (bool alt : {false, true}) {
            SCOPED_TRACE(std::to_string(t) + (alt ? " alt" : ""));
            // At 701 x 393 the rows do not split evenly into three bands.
            Offline one(TIETransitionType(t), 701, 393, alt), three(TIETransitionType(t), 701, 393, alt);
            // The same run seed for both: prepared again after seeding.
            for (Offline* o : {&one, &three}) {
                o->engine.RandomGenerator().Seed(5);
                // Preparing again after seeding gives both engines the same run seed.
                o->engine.PrepareBitmap(o->src, o->tgt);
            }
            for (int step : {0, 150, 600, 1000}) {
                // The band count is set before each frame: one band for the reference, three for
                // the frame compared with it.
                SetParallelBands(1);
                const QImage want = one.At(step).Image().copy();
                SetParallelBands(3);
                ASSERT_TRUE(three.At(step).Image() == want) << step;
            }
        }
}
