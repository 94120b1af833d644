// Bars, blinds and random blocks: the rectangle lists of the patterns on small sizes, the band-by-band union,
// the wide-bars schedule, the coverage of the random patterns at the end and their steadiness within a run.
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Numeric.h"
#include "transitions/EffectsBarsBlinds.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

// Rectangles as left, top, right, bottom.
struct TBox {
    int L, T, R, B;
    bool operator==(const TBox&) const = default;
};

std::vector<TBox> Boxes(const TComplexRegion& region) {
    std::vector<TBox> out;
    for (const QRect& q : region.Rects())
        out.push_back({q.x(), q.y(), q.x() + q.width(), q.y() + q.height()});
    return out;
}

std::string Text(const std::vector<TBox>& boxes) {
    std::string s;
    // Formatted by Qt: GCC 12 at -O3 mistakes string concatenations like these for overlapping copies.
    for (const TBox& b : boxes)
        s += QStringLiteral("(%1,%2,%3,%4)").arg(b.L).arg(b.T).arg(b.R).arg(b.B).toStdString();
    return s;
}

#define EXPECT_BOXES(region, ...) EXPECT_EQ(Text(Boxes(region)), Text(std::vector<TBox>{__VA_ARGS__}))

// The frame pixels that show the target.
std::set<std::pair<int, int>> TargetPixels(const TIEBitmap& frame, const TIEBitmap& target) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            if ((frame.Pixel(x, y) & 0xFFFFFF) == (target.Pixel(x, y) & 0xFFFFFF)) out.insert({x, y});
    return out;
}

struct TRun {
    TIETransitionEffects engine;
    TIEBitmap src, tgt, out;
    TRun(TIETransitionType t, int w, int h, bool alternative = false, uint64_t seed = 1)
        : src(SourcePicture(w, h)), tgt(TargetPicture(w, h)) {
        engine.RandomGenerator().Seed(seed);
        engine.Params().AlternativeStyle = alternative;
        engine.SetTransition(t);
        engine.PrepareBitmap(src, tgt);
    }
    const TIEBitmap& Frame(int step) {
        engine.CreateBitmap(float(step * 100.0 / 1024), out);
        EXPECT_EQ(engine.Step(), step);
        return out;
    }
};

} // namespace

TEST(BarsBlinds, BarsRectanglesOnSmallSizes) {
    // 10 x 6, thickness 1 (6 div 50 + 1).
    {
        TComplexRegion r; // first pass from the left: every other row
        BarsRegion(r, 4, 0, 10, 6, 2, 0, 50);
        EXPECT_BOXES(r, {0, 0, 4, 1}, {0, 2, 4, 3}, {0, 4, 4, 5}, {0, 6, 4, 7});
    }
    {
        TComplexRegion r; // second pass: the rows in between grow, the first ones are whole
        BarsRegion(r, 13, 0, 10, 6, 2, 0, 50);
        EXPECT_BOXES(r, {0, 1, 3, 2}, {0, 0, 10, 1}, {0, 3, 3, 4}, {0, 2, 10, 3}, {0, 5, 3, 6},
                     {0, 4, 10, 5});
    }
    {
        TComplexRegion r; // right then left, second pass from the right
        BarsRegion(r, 13, 0, 10, 6, 4, 0, 50);
        EXPECT_BOXES(r, {7, 1, 10, 2}, {0, 0, 10, 1}, {7, 3, 10, 4}, {0, 2, 10, 3}, {7, 5, 10, 6},
                     {0, 4, 10, 5});
    }
    {
        TComplexRegion r; // from both sides in one pass
        BarsRegion(r, 4, 0, 10, 6, 3, 0, 50);
        EXPECT_BOXES(r, {0, 1, 4, 2}, {6, 0, 10, 1}, {0, 3, 4, 4}, {6, 2, 10, 3}, {0, 5, 4, 6}, {6, 4, 10, 5},
                     {0, 7, 4, 8}, {6, 6, 10, 7});
    }
    {
        TComplexRegion r; // columns from the bottom on 4 x 6
        BarsRegion(r, 0, 3, 4, 6, 0, 1, 50);
        EXPECT_BOXES(r, {0, 3, 1, 6}, {2, 3, 3, 6}, {4, 3, 5, 6});
    }
    {
        TComplexRegion r; // thickness 3 on 8 x 8 with divisor 4: columns from the top, second pass
        BarsRegion(r, 0, 10, 8, 8, 0, 2, 4);
        EXPECT_BOXES(r, {3, 0, 6, 2}, {0, 0, 3, 8}, {9, 0, 12, 2}, {6, 0, 9, 8});
    }
}

TEST(BarsBlinds, BlindsAndExpandingRectanglesOnSmallSizes) {
    {
        TComplexRegion r; // half-pitch 3 at step 512: d = 2 around the centres 3 and 9
        HorizontalBlindsRegion(r, 8, 10, 3, 512);
        EXPECT_BOXES(r, {0, 1, 8, 5}, {0, 7, 8, 11});
    }
    {
        TComplexRegion r;
        VerticalBlindsRegion(r, 10, 4, 3, 512);
        EXPECT_BOXES(r, {1, 0, 5, 4}, {7, 0, 11, 4});
    }
    {
        TComplexRegion r; // pitch 4 at step 512: strips of 2
        UnevenBlindsRegion(r, 10, 3, 4, 512, 0);
        EXPECT_BOXES(r, {0, 0, 2, 3}, {4, 0, 6, 3}, {8, 0, 10, 3});
    }
    {
        TComplexRegion r;
        UnevenBlindsRegion(r, 10, 3, 4, 512, 1);
        EXPECT_BOXES(r, {8, 0, 10, 3}, {4, 0, 6, 3}, {0, 0, 2, 3});
    }
    {
        TComplexRegion r;
        UnevenBlindsRegion(r, 3, 10, 4, 512, 2);
        EXPECT_BOXES(r, {0, 0, 3, 2}, {0, 4, 3, 6}, {0, 8, 3, 10});
    }
    {
        TComplexRegion r;
        UnevenBlindsRegion(r, 3, 10, 4, 512, 3);
        EXPECT_BOXES(r, {0, 8, 3, 10}, {0, 4, 3, 6}, {0, 0, 3, 2});
    }
    {
        TComplexRegion r; // a pitch of 0 adds nothing, so no region at all
        for (int side = 0; side < 4; ++side) UnevenBlindsRegion(r, 3, 3, 0, 37, side);
        EXPECT_EQ(r.Count(), 0);
        EXPECT_FALSE(BandRegion(r, 3, 3).has_value());
    }
    {
        TComplexRegion r; // squares of half side 1 around (2, 2), (6, 2), (2, 6), (6, 6) on 7 x 5
        ExpandingRectanglesRegion(r, 7, 5, 2, 512);
        EXPECT_BOXES(r, {1, 1, 3, 3}, {5, 1, 7, 3}, {1, 5, 3, 7}, {5, 5, 7, 7});
    }
}

TEST(BarsBlinds, ZeroPitchOnTinyPicturesDrawsNothing) {
    // The pitch of the uneven blinds is the step extent, 0 in the first steps of a small picture.
    for (TIETransitionType t : {iettUnevenBlindsFromLeft, iettUnevenBlindsFromRight, iettUnevenBlindsFromTop,
                                iettUnevenBlindsFromBottom}) {
        for (bool alternative : {false, true}) {
            TRun run(t, 3, 2, alternative);
            EXPECT_TRUE(SameImage(run.Frame(37), run.src)) << int(t);
            EXPECT_TRUE(SameImage(run.Frame(1024), run.tgt)) << int(t);
        }
    }
}

TEST(BarsBlinds, WideBarsRunOneAfterAnother) {
    // 12 bars of thickness 2 across 24 x 12 from the left, length 24: bar i starts at 85 i and is whole at
    // 85 (i + 1).
    const int order[12] = {5, 0, 11, 3, 7, 1, 9, 2, 10, 4, 8, 6};
    {
        TComplexRegion r;
        WideBarsRegion(r, 24, 12, 0, 12, 255, order);
        EXPECT_BOXES(r, {0, 10, 24, 12}, {0, 0, 24, 2}, {0, 22, 24, 24});
    }
    {
        TComplexRegion r; // bar 3 is under way: MulDiv(24, 45, 85) = 13
        WideBarsRegion(r, 24, 12, 0, 12, 300, order);
        EXPECT_BOXES(r, {0, 10, 24, 12}, {0, 0, 24, 2}, {0, 22, 24, 24}, {0, 6, 13, 8});
    }
    {
        TComplexRegion r; // from the bottom: thickness 24 div 12 + 1 = 3, length 12
        WideBarsRegion(r, 24, 12, 3, 12, 300, order);
        EXPECT_BOXES(r, {15, 0, 18, 12}, {0, 0, 3, 12}, {33, 0, 36, 12}, {9, 6, 12, 12});
    }
    {
        TComplexRegion r; // from the right with 6 bars, slice 170
        WideBarsRegion(r, 24, 12, 1, 6, 255, order);
        EXPECT_BOXES(r, {0, 15, 24, 18}, {12, 0, 24, 3});
    }
    // The engine keeps one order for the whole run, a permutation, and draws a new one for a new run.
    TRun run(iettRectanglesFromTheTop, 24, 12);
    run.Frame(100);
    const std::array<int, 30> first = run.engine.RandomOrder();
    std::vector<int> sorted(first.begin(), first.begin() + 12);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sorted[size_t(i)], i);
    run.Frame(600);
    EXPECT_EQ(run.engine.RandomOrder(), first);
    run.engine.PrepareBitmap(run.src, run.tgt);
    run.Frame(100);
    EXPECT_NE(run.engine.RandomOrder(), first);
}

TEST(BarsBlinds, ShredsCoverOddSizesAtTheEnd) {
    // With the whole reach split as (r div 2, r - r div 2) the middle column or row is never missed.
    for (int kind : {3, 4}) {
        for (QSize size : {QSize(7, 5), QSize(9, 3), QSize(5, 11)}) {
            TTransitionRandom random(7);
            TComplexRegion rows, cols;
            ShredRegion(rows, random, size.width(), 0, size.width(), size.height(), kind, 0, 200);
            ShredRegion(cols, random, 0, size.height(), size.width(), size.height(), 0, kind, 200);
            EXPECT_EQ(BandRegion(rows, size.width(), size.height())->Area(), size.width() * size.height())
                << kind;
            EXPECT_EQ(BandRegion(cols, size.width(), size.height())->Area(), size.width() * size.height())
                << kind;
        }
    }
}

TEST(BarsBlinds, RandomPatternsCoverThePictureAtTheEnd) {
    for (TIETransitionType t :
         {iettRandomBigBoxes, iettRandomPuzzlePieces, iettRandomBoxesWithWord, iettSpeckledWipeFromLeft,
          iettSpeckledWipeFromRight, iettSpeckledWipeFromTop, iettSpeckledWipeFromBottom,
          iettShreddedFromLeft, iettShreddedFromCenter, iettShreddedToCenter}) {
        for (bool alternative : {false, true}) {
            for (QSize size : {QSize(61, 37), QSize(160, 90), QSize(33, 200)}) {
                SCOPED_TRACE(std::to_string(int(t)) + (alternative ? " alt " : " ") +
                             std::to_string(size.width()) + "x" + std::to_string(size.height()));
                TRun run(t, size.width(), size.height(), alternative, 99);
                run.Frame(512);
                EXPECT_TRUE(SameImage(run.Frame(1024), run.tgt));
                // Straight after preparation too, whatever came before.
                TRun fresh(t, size.width(), size.height(), alternative, 5);
                EXPECT_TRUE(SameImage(fresh.Frame(1024), fresh.tgt));
            }
        }
    }
}

TEST(BarsBlinds, RandomBlocksStayShownWithinARun) {
    for (TIETransitionType t : {iettRandomBigBoxes, iettRandomPuzzlePieces}) {
        SCOPED_TRACE(int(t));
        TRun run(t, 160, 90);
        const auto early = TargetPixels(run.Frame(300), run.tgt);
        EXPECT_FALSE(early.empty());
        EXPECT_LT(early.size(), size_t(160 * 90));
        run.Frame(0); // back to the source
        const auto later = TargetPixels(run.Frame(600), run.tgt);
        EXPECT_GT(later.size(), early.size());
        EXPECT_TRUE(std::includes(later.begin(), later.end(), early.begin(), early.end()));
        // Another run draws another pattern.
        run.engine.PrepareBitmap(run.src, run.tgt);
        EXPECT_NE(TargetPixels(run.Frame(300), run.tgt), early);
    }
}

TEST(BarsBlinds, BoxesWithWordBuildAroundTheWordThenFillIt) {
    TRun run(iettRandomBoxesWithWord, 160, 90);
    // Below 615 the word stays the old picture: its middle is never the target.
    const auto around = TargetPixels(run.Frame(600), run.tgt);
    EXPECT_GT(around.size(), size_t(160 * 90) / 2);
    // From 615 the area around the word is complete, even when the frames skipped the last steps before.
    TRun skipping(iettRandomBoxesWithWord, 160, 90);
    skipping.Frame(300);
    const auto filling = TargetPixels(skipping.Frame(700), skipping.tgt);
    EXPECT_TRUE(filling.count({2, 2}));
    EXPECT_TRUE(filling.count({157, 87}));
    EXPECT_LT(filling.size(), size_t(160 * 90));
    EXPECT_GT(filling.size(), around.size());
}

TEST(BarsBlinds, BoxesWithWordFramesFollowTheBoxesAndTheWord) {
    // The frame is rebuilt here from the pattern functions, the run's seed and the word region.
    for (int step : {300, 600, 700, 1000}) {
        SCOPED_TRACE(step);
        TRun run(iettRandomBoxesWithWord, 160, 90, false, 21);
        const TIEBitmap& frame = run.Frame(step);
        TTransitionRandom random(run.engine.RunSeed());
        TComplexRegion rects;
        const int threshold = step < 615 ? MulDiv(step, 1024, 614) : MulDiv(step - 614, 1024, 410);
        ASSERT_GT(RandomBoxesRegion(rects, random, 160, 90, 2, threshold), 0);
        const TRegion boxes = *BandRegion(rects, 160, 90);
        const TRegion word =
            *run.engine.CreateRegionFromLetter(QRect(8, 4, 144, 82), step, 0, 1024, true, true);
        const TRegion whole = TRegion::FromRect(0, 0, 160, 90);
        const TRegion expected =
            step < 615 ? boxes.Subtracted(word) : boxes.Intersected(word).United(whole.Subtracted(word));
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ((frame.Pixel(x, y) & 0xFFFFFF) == (run.tgt.Pixel(x, y) & 0xFFFFFF),
                          expected.Contains(x, y))
                    << x << "," << y;
    }
}

TEST(BarsBlinds, BandRegionIsTheUnionOfTheRectangles) {
    TTransitionRandom random(3);
    for (int round = 0; round < 20; ++round) {
        TComplexRegion rects;
        std::vector<QRect> plain;
        const int n = 1 + random.Random(60);
        for (int i = 0; i < n; ++i) {
            const int l = random.Random(50) - 10, t = random.Random(40) - 10;
            const int r = l + random.Random(30) - 3, b = t + random.Random(25) - 3;
            rects.AddRect(l, t, r, b);
            plain.push_back(QRect(l, t, r - l, b - t));
        }
        const std::optional<TRegion> band = BandRegion(rects, 37, 23);
        ASSERT_TRUE(band.has_value());
        const TRegion expected = TRegion::FromRects(plain).Intersected(TRegion::FromRect(0, 0, 37, 23));
        EXPECT_EQ(band->Area(), expected.Area()) << round;
        for (int y = -2; y < 26; ++y)
            for (int x = -2; x < 40; ++x)
                ASSERT_EQ(band->Contains(x, y), expected.Contains(x, y)) << x << "," << y;
    }
    TComplexRegion none;
    EXPECT_FALSE(BandRegion(none, 5, 5).has_value());
    TComplexRegion outside;
    outside.AddRect(10, 10, 20, 20);
    ASSERT_TRUE(BandRegion(outside, 5, 5).has_value());
    EXPECT_TRUE(BandRegion(outside, 5, 5)->IsEmpty());
}
