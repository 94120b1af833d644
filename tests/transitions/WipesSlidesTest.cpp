// Exact frames of the wipes, slides, expansions, build-ups, unrolls and pushes on coordinate-coded pictures:
// every pixel tells which picture it came from and from where.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/GdiDraw.h"
#include "transitions/TIETransitionEffects.h"

namespace {

// Red is the column, green 128 + the row, blue tells the picture: the three channels always differ.
constexpr uint32_t kSrc = 251, kTgt = 250;

TIEBitmap Coded(int w, int h, uint32_t picture) {
    TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(128 + y) << 8 | picture);
    return b;
}

uint32_t At(uint32_t picture, int x, int y) {
    return uint32_t(x) << 16 | uint32_t(128 + y) << 8 | picture;
}

struct TCodedRun {
    TIETransitionEffects engine;
    TIEBitmap out;
    TCodedRun(TIETransitionType t, int w, int h, bool alternative = false) {
        engine.Params().AlternativeStyle = alternative;
        engine.SetTransition(t);
        engine.PrepareBitmap(Coded(w, h, kSrc), Coded(w, h, kTgt));
    }
    const TIEBitmap& Frame(int step) {
        engine.CreateBitmap(float(step * 100.0 / 1024), out);
        EXPECT_EQ(engine.Step(), step);
        return out;
    }
};

// expected(x, y) gives the coded pixel that belongs at (x, y).
void ExpectFrame(const TIEBitmap& frame, const std::function<uint32_t(int, int)>& expected) {
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            ASSERT_EQ(frame.Pixel(x, y) & 0xFFFFFF, expected(x, y)) << "at " << x << "," << y;
}

// The target in place inside the rectangles, the source in place elsewhere.
std::function<uint32_t(int, int)> InPlace(std::vector<QRect> rects) {
    return [rects](int x, int y) {
        for (const QRect& r : rects)
            if (r.contains(x, y)) return At(kTgt, x, y);
        return At(kSrc, x, y);
    };
}

struct TRevealCase {
    TIETransitionType Type;
    std::vector<QRect> Target; // at step 512 of a 40 x 30 picture: sw 20, sh 15
};

} // namespace

TEST(WipesSlides, InPlaceRevealsAtHalfway) {
    const TRevealCase cases[] = {
        {iettWipeFromTopLeft, {QRect(0, 0, 20, 15)}},
        {iettWipeFromTopRight, {QRect(20, 0, 20, 15)}},
        {iettWipeFromBottomLeft, {QRect(0, 15, 20, 15)}},
        {iettWipeFromBottomRight, {QRect(20, 15, 20, 15)}},
        // 15 rows split as 7 above and 8 below.
        {iettWipeInFromTopAndBottom, {QRect(0, 0, 40, 7), QRect(0, 22, 40, 8)}},
        {iettWipeFromHorizon, {QRect(0, 7, 40, 15)}},
        {iettWipeInFromSides, {QRect(0, 0, 10, 30), QRect(30, 0, 10, 30)}},
        {iettWipeOutFromVerticalCenter, {QRect(10, 0, 20, 30)}},
        // The bottom quarters take the 8 rows of the 15 the top ones leave.
        {iettQuartersWipeInToCenter,
         {QRect(0, 0, 10, 7), QRect(30, 0, 10, 7), QRect(0, 22, 10, 8), QRect(30, 22, 10, 8)}},
    };
    for (const TRevealCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Type)));
        TCodedRun run(c.Type, 40, 30);
        run.Frame(0);
        run.Frame(200);
        ExpectFrame(run.Frame(512), InPlace(c.Target));
    }
}

TEST(WipesSlides, ReachSplitOverTwoSidesEndsOnTheTargetForOddSizes) {
    for (TIETransitionType t : {iettWipeInFromTopAndBottom, iettWipeInFromSides, iettExpandInFromSides,
                                iettExpandInFromTopAndBottom}) {
        SCOPED_TRACE(std::to_string(int(t)));
        TCodedRun run(t, 7, 5);
        ExpectFrame(run.Frame(1024), InPlace({QRect(0, 0, 7, 5)}));
    }
    // Halfway the halves of 45 meet the edges: the left half shows the target's left half squeezed, the
    // right one its right half, and the middle is still the source.
    TCodedRun run(iettExpandInFromSides, 41, 3);
    const TIEBitmap& f = run.Frame(512); // sw 21: 10 columns on the left, 11 on the right
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_LT(int(f.Pixel(x, y) >> 16 & 255), 20) << x;
        for (int x = 10; x < 30; ++x) EXPECT_EQ(f.Pixel(x, y) & 0xFFFFFF, At(kSrc, x, y)) << x;
        for (int x = 30; x < 41; ++x) EXPECT_GE(int(f.Pixel(x, y) >> 16 & 255), 20) << x;
        EXPECT_EQ(f.Pixel(40, y) & 0xFFFFFF, At(kTgt, 40, y));
    }
}

TEST(WipesSlides, QuartersMeetWithoutAGapOnOddSizes) {
    // The right and bottom quarters are a column and a row larger than the others: the last frame is the
    // target, with no middle column or row left for the live run's final copy.
    for (TIETransitionType t :
         {iettQuartersWipeInToCenter, iettQuartersExpandToCenter, iettQuartersSlideInToCenter}) {
        SCOPED_TRACE(std::to_string(int(t)));
        TCodedRun run(t, 7, 5);
        run.Frame(600);
        ExpectFrame(run.Frame(1024), InPlace({QRect(0, 0, 7, 5)}));
    }
}

TEST(WipesSlides, SlidesMoveTheWholeTarget) {
    // 16 x 8 at step 256: sw 4, sh 2.
    TCodedRun left(iettSlideInFromLeft, 16, 8);
    ExpectFrame(left.Frame(256), [](int x, int y) { return x < 4 ? At(kTgt, x + 12, y) : At(kSrc, x, y); });
    TCodedRun bottom(iettSlideInFromBottom, 16, 8);
    ExpectFrame(bottom.Frame(256), [](int x, int y) { return y >= 6 ? At(kTgt, x, y - 6) : At(kSrc, x, y); });
}

TEST(WipesSlides, QuartersSlideInFromFourSides) {
    // 16 x 8 at step 512: quarters 8 x 4, hsw 4, hsh 2.
    TCodedRun run(iettQuartersSlideInToCenter, 16, 8);
    ExpectFrame(run.Frame(512), [](int x, int y) {
        if (x < 4 && y < 4) return At(kTgt, x + 4, y);             // top left, from the left
        if (x >= 8 && y < 2) return At(kTgt, x, y + 2);            // top right, from the top
        if (x >= 12 && y >= 4 && y < 8) return At(kTgt, x - 4, y); // bottom right, from the right
        if (x < 8 && y >= 6) return At(kTgt, x, y - 2);            // bottom left, from the bottom
        return At(kSrc, x, y);
    });
}

TEST(WipesSlides, BuildUpStretchesAThinStripOverTheRest) {
    // 40 x 3: the target in place from column k on, its strip of columns k - 4 .. k - 1 stretched over
    // columns 0 .. k - 1. The strip then matches the rest once k is 4, so the run is spread over the steps
    // before that: halfway k is still well inside the picture.
    TCodedRun run(iettBuildUpFromLeft, 40, 3);
    const TIEBitmap& f = run.Frame(512);
    // The stretched strip ends on its own last column, so the in-place part seems to start a column early.
    int k = 40;
    while (k > 0 && (f.Pixel(k - 1, 1) & 0xFFFFFF) == At(kTgt, k - 1, 1)) --k;
    ++k;
    EXPECT_GT(k, 10);
    EXPECT_LT(k, 30);
    for (int y = 0; y < 3; ++y) {
        int last = k - 4;
        for (int x = 0; x < k; ++x) {
            const uint32_t p = f.Pixel(x, y) & 0xFFFFFF;
            const int from = int(p >> 16);
            EXPECT_EQ(p, At(kTgt, from, y)) << x;
            EXPECT_GE(from, last) << x;
            EXPECT_LE(from, k - 1) << x;
            last = from;
        }
        EXPECT_EQ(last, k - 1);
        for (int x = k; x < 40; ++x) EXPECT_EQ(f.Pixel(x, y) & 0xFFFFFF, At(kTgt, x, y)) << x;
    }
    // Until the last frame something is still stretched.
    EXPECT_FALSE((run.Frame(1000).Pixel(0, 0) & 0xFFFFFF) == At(kTgt, 0, 0) &&
                 (run.Frame(1000).Pixel(1, 0) & 0xFFFFFF) == At(kTgt, 1, 0) &&
                 (run.Frame(1000).Pixel(2, 0) & 0xFFFFFF) == At(kTgt, 2, 0));
    ExpectFrame(run.Frame(1024), InPlace({QRect(0, 0, 40, 3)}));
}

TEST(WipesSlides, UnrollShowsTheMirroredBackOfTheSheet) {
    // 40 x 3 at step 512: e = 20 and the roll edge 24 (e + W div 10); the roll shows columns 24..27 mirrored.
    TCodedRun left(iettUnrollFromLeft, 40, 3, true);
    ExpectFrame(left.Frame(512), [](int x, int y) {
        if (x < 20) return At(kTgt, x, y);
        if (x < 24) return At(kTgt, 47 - x, y);
        return At(kSrc, x, y);
    });
    // From the right the roll edge is 16 and the roll shows columns 12..15 mirrored onto 16..19.
    TCodedRun right(iettUnrollFromRight, 40, 3, true);
    ExpectFrame(right.Frame(512), [](int x, int y) {
        if (x >= 20) return At(kTgt, x, y);
        if (x >= 16) return At(kTgt, 31 - x, y);
        return At(kSrc, x, y);
    });
    TCodedRun top(iettUnrollFromTop, 3, 40, true);
    ExpectFrame(top.Frame(512), [](int x, int y) {
        if (y < 20) return At(kTgt, x, y);
        if (y < 24) return At(kTgt, x, 47 - y);
        return At(kSrc, x, y);
    });
    TCodedRun bottom(iettUnrollFromBottom, 3, 40, true);
    ExpectFrame(bottom.Frame(512), [](int x, int y) {
        if (y >= 20) return At(kTgt, x, y);
        if (y >= 16) return At(kTgt, x, 31 - y);
        return At(kSrc, x, y);
    });
    // Without the alternative look the roll is darkened by 77 of 255.
    TCodedRun dark(iettUnrollFromLeft, 40, 3);
    const TIEBitmap& f = dark.Frame(512);
    const uint32_t back = At(kTgt, 27, 1);
    auto darkened = [](uint32_t c) { return (c * 178 + 127) / 255; };
    EXPECT_EQ(f.Pixel(20, 1) >> 16 & 255, darkened(back >> 16 & 255));
    EXPECT_EQ(f.Pixel(20, 1) >> 8 & 255, darkened(back >> 8 & 255));
    EXPECT_EQ(f.Pixel(20, 1) & 255, darkened(back & 255));
    // At the end the roll has reached the far side: no roll is left.
    ExpectFrame(dark.Frame(1024), InPlace({QRect(0, 0, 40, 3)}));
}

TEST(WipesSlides, PushesMoveTheOldPictureByTheStep) {
    // 16 x 4: sw 4 at step 256, 8 at step 512. The old picture is pushed from where it started, so a frame
    // drawn after others is the frame drawn alone.
    TCodedRun left(iettPushLeftAndSlideOut, 16, 4);
    ExpectFrame(left.Frame(256),
                [](int x, int y) { return x < 12 ? At(kSrc, x + 4, y) : At(kTgt, x - 12, y); });
    ExpectFrame(left.Frame(512),
                [](int x, int y) { return x < 8 ? At(kSrc, x + 8, y) : At(kTgt, x - 8, y); });
    TCodedRun down(iettPushDownAndSlideOut, 4, 16);
    for (int step : {100, 256, 300}) down.Frame(step);
    ExpectFrame(down.Frame(512),
                [](int x, int y) { return y < 8 ? At(kTgt, x, y + 8) : At(kSrc, x, y - 8); });
    // The squeeze keeps the old picture whole in less room.
    TCodedRun squeeze(iettPushAndSqueezeRight, 16, 4);
    const TIEBitmap& f = squeeze.Frame(256);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(f.Pixel(x, y) & 0xFFFFFF, At(kTgt, x + 12, y)) << x;
        EXPECT_EQ(f.Pixel(4, y) & 0xFFFFFF, At(kSrc, 0, y));
        EXPECT_EQ(f.Pixel(15, y) & 0xFFFFFF, At(kSrc, 15, y));
    }
    // Squeezed to a quarter, each pixel averages two of the four it stands for: columns (or rows) 4i + 1
    // and 4i + 3 give 4i + 2; frames drawn before change nothing.
    TCodedRun right(iettPushAndSqueezeRight, 16, 4);
    right.Frame(300);
    ExpectFrame(right.Frame(768),
                [](int x, int y) { return x < 12 ? At(kTgt, x + 4, y) : At(kSrc, 4 * (x - 12) + 2, y); });
    TCodedRun toLeft(iettPushAndSqueezeLeft, 16, 4);
    ExpectFrame(toLeft.Frame(768),
                [](int x, int y) { return x < 4 ? At(kSrc, 4 * x + 2, y) : At(kTgt, x - 4, y); });
    TCodedRun upwards(iettPushAndSqueezeUp, 4, 16);
    upwards.Frame(500);
    ExpectFrame(upwards.Frame(768),
                [](int x, int y) { return y < 4 ? At(kSrc, x, 4 * y + 2) : At(kTgt, x, y - 4); });
    TCodedRun downwards(iettPushAndSqueezeDown, 4, 16);
    ExpectFrame(downwards.Frame(768),
                [](int x, int y) { return y < 12 ? At(kTgt, x, y + 4) : At(kSrc, x, 4 * (y - 12) + 2); });
}

TEST(WipesSlides, ExpansionsConvergeOnThePicture) {
    // Expanding in from the left magnifies the target's right strip; its right edge stays where it ends.
    TCodedRun in(iettExpandInFromLeft, 32, 2);
    const TIEBitmap& f = in.Frame(256); // sw 8: columns 24..31 over the whole width
    int last = 24;
    for (int x = 0; x < 32; ++x) {
        const int from = int(f.Pixel(x, 0) >> 16 & 255);
        EXPECT_EQ(f.Pixel(x, 0) & 0xFFFFFF, At(kTgt, from, 0));
        EXPECT_GE(from, last);
        last = from;
    }
    EXPECT_EQ(last, 31);
    // Expanding out from the left squeezes the whole target into the first sw columns.
    TCodedRun out(iettExpandFromLeft, 32, 2);
    const TIEBitmap& g = out.Frame(512);
    for (int x = 16; x < 32; ++x) EXPECT_EQ(g.Pixel(x, 1) & 0xFFFFFF, At(kSrc, x, 1));
    EXPECT_EQ(g.Pixel(0, 1) & 255, kTgt);
    EXPECT_EQ(g.Pixel(15, 1) & 255, kTgt);
}

TEST(WipesSlides, AlternativeLookDrawsTheDividingLineAtTheEdge) {
    TCodedRun run(iettWipeFromTopLeft, 40, 30, true);
    const TIEBitmap& f = run.Frame(512);
    const uint32_t line = run.engine.Params().WipeLineColor.rgb() & 0xFFFFFF;
    EXPECT_EQ(f.Pixel(20, 5) & 0xFFFFFF, line);
    EXPECT_EQ(f.Pixel(5, 15) & 0xFFFFFF, line);
    EXPECT_EQ(f.Pixel(5, 5) & 0xFFFFFF, At(kTgt, 5, 5));
    EXPECT_EQ(f.Pixel(30, 25) & 0xFFFFFF, At(kSrc, 30, 25));
}

TEST(WipesSlides, AlternativeExpansionsShowTheSourceDarkened) {
    // Step 512 darkens by 51 of 255 wherever the target does not cover the view.
    auto darkened = [](uint32_t p) {
        uint32_t r = 0;
        for (int shift : {0, 8, 16}) r |= ((((p >> shift) & 255) * 204 + 127) / 255) << shift;
        return r;
    };
    TCodedRun expand(iettExpandFromLeft, 32, 2, true);
    ExpectFrame(expand.Frame(512), [&](int x, int y) {
        return x < 16 ? expand.out.Pixel(x, y) & 0xFFFFFF : darkened(At(kSrc, x, y));
    });
    for (int x = 0; x < 16; ++x) EXPECT_EQ(expand.out.Pixel(x, 1) & 255, kTgt);
    TCodedRun quarters(iettQuartersWipeInToCenter, 40, 30, true);
    const std::function<uint32_t(int, int)> corners =
        InPlace({QRect(0, 0, 10, 7), QRect(30, 0, 10, 7), QRect(0, 22, 10, 8), QRect(30, 22, 10, 8)});
    ExpectFrame(quarters.Frame(512), [&](int x, int y) {
        const uint32_t p = corners(x, y);
        return (p & 255) == kTgt ? p : darkened(p);
    });
}

TEST(WipesSlides, SqueezesSampleLikeTheStretchedCopy) {
    // The squeezed old picture holds the pixels a stretched copy of it picks, slight squeezes and strong.
    struct TCase {
        TIETransitionType Type;
        int W, H, Step;
        QRect Remain;
    };
    const TCase cases[] = {
        {iettPushAndSqueezeLeft, 200, 2, 5, QRect(0, 0, 199, 2)},
        {iettPushAndSqueezeRight, 200, 2, 5, QRect(1, 0, 199, 2)},
        {iettPushAndSqueezeLeft, 200, 2, 300, QRect(0, 0, 141, 2)},
        {iettPushAndSqueezeRight, 200, 2, 300, QRect(59, 0, 141, 2)},
        {iettPushAndSqueezeUp, 2, 200, 300, QRect(0, 0, 2, 141)},
        {iettPushAndSqueezeDown, 2, 200, 300, QRect(0, 59, 2, 141)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Type)) + " at " + std::to_string(c.Step));
        TCodedRun run(c.Type, c.W, c.H);
        TIEBitmap expected = Coded(c.W, c.H, kSrc);
        StretchCopy(expected, c.Remain, Coded(c.W, c.H, kSrc), QRect(0, 0, c.W, c.H));
        const TIEBitmap& f = run.Frame(c.Step);
        for (int y = c.Remain.top(); y <= c.Remain.bottom(); ++y)
            for (int x = c.Remain.left(); x <= c.Remain.right(); ++x)
                ASSERT_EQ(f.Pixel(x, y) & 0xFFFFFF, expected.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
    }
}
