// Shape wipes and word effects: the exact regions the wipes reveal, the letter the word effects show at a
// step, the grids of growing and random shapes, and the random shapes' persistence over a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "platform/gdi/IEShapeRegion.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

float Percent(int step) {
    return float(step * 100.0 / 1024);
}

struct TShapeRun {
    TIEBitmap Source, Target;
    TIETransitionEffects Engine;
    TShapeRun(int transition, int w, int h, bool alt = false, const QString& word = QStringLiteral("A"),
              uint64_t seed = 1)
        : Source(SourcePicture(w, h)), Target(TargetPicture(w, h)) {
        Engine.RandomGenerator().Seed(seed);
        Engine.Params().AlternativeStyle = alt;
        Engine.Params().WordTransWord = word;
        Engine.SetTransition(TIETransitionType(transition));
        Engine.PrepareBitmap(Source, Target);
    }
    TIEBitmap Frame(int step) {
        TIEBitmap frame;
        Engine.CreateBitmap(Percent(step), frame);
        return frame;
    }
};

// Pixels that differ from "the target under region, the source elsewhere".
long long Mismatches(const TIEBitmap& frame, const TShapeRun& run, const TRegion& region) {
    long long miss = 0;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const TIEBitmap& want = region.Contains(x, y) ? run.Target : run.Source;
            if ((frame.Pixel(x, y) & 0xFFFFFF) != (want.Pixel(x, y) & 0xFFFFFF)) ++miss;
        }
    return miss;
}

std::set<std::pair<int, int>> TargetPixels(const TIEBitmap& frame, const TIEBitmap& target) {
    std::set<std::pair<int, int>> shown;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            if ((frame.Pixel(x, y) & 0xFFFFFF) == (target.Pixel(x, y) & 0xFFFFFF)) shown.insert({x, y});
    return shown;
}

TRegion Quad(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
    return TRegion::FromPolygon({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}});
}

} // namespace

TEST(ShapeEffects, CentreWipesRevealExactlyTheirShapes) {
    // 64 x 48 at step 512: step extents 32 x 24, centre (32, 24), half extents 16 x 12.
    struct TCase {
        int Transition;
        TRegion Region;
    };
    const TRegion whole = TRegion::FromRect(0, 0, 64, 48);
    const TCase cases[] = {
        {181, Quad(0, 24, 32, 0, 64, 24, 32, 48)},
        {182, whole.Xored(Quad(0, 24, 32, 0, 64, 24, 32, 48))},
        // The ring between the outer diamond growing past the picture and the inner one shrinking.
        {183, Quad(-16, 24, 32, -12, 80, 24, 32, 60).Xored(Quad(16, 24, 32, 12, 48, 24, 32, 36))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Transition);
        TShapeRun run(c.Transition, 64, 48);
        EXPECT_EQ(Mismatches(run.Frame(512), run, c.Region), 0);
    }
}

TEST(ShapeEffects, CircularWipeCoversThePictureAtTheEndAndDarkensTheSourceInItsSecondLook) {
    for (const QSize& size : {QSize(64, 48), QSize(7, 3), QSize(48, 64)}) {
        TShapeRun run(117, size.width(), size.height());
        EXPECT_TRUE(SameImage(run.Frame(1024), run.Target));
    }
    // The circle is a rounded rectangle that covers the corners long before its sides reach the edges: the
    // run is spread over the steps until then, so at 90 % a corner still shows the old picture. Outside the
    // circle the source is darkened in the second look, all three channels alike.
    TShapeRun run(117, 64, 48, true);
    const TIEBitmap frame = run.Frame(922);
    const uint32_t s = run.Source.Pixel(0, 0), f = frame.Pixel(0, 0);
    int amount = -1;
    for (int shift : {0, 8, 16}) {
        const int c = int((s >> shift) & 255), d = int((f >> shift) & 255);
        ASSERT_LT(d, c) << shift;
        for (int a = 1; a < 256; ++a)
            if ((c * (255 - a) + 127) / 255 == d) {
                if (shift == 0) amount = a;
                EXPECT_TRUE(shift == 0 || (c * (255 - amount) + 127) / 255 == d) << shift;
                break;
            }
    }
    EXPECT_GT(amount, 0);
    EXPECT_EQ(frame.Pixel(32, 24) & 0xFFFFFF, run.Target.Pixel(32, 24) & 0xFFFFFF);
}

TEST(ShapeEffects, WordWipeShowsTheLetterOfTheStep) {
    // Outward the letter range is 0..614: with two letters the first up to step 306, the second from 307.
    const int steps[] = {306, 307};
    const char* const letters[] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(steps[i]);
        TShapeRun word(244, 120, 80, false, QStringLiteral("AB"));
        TShapeRun same(244, 120, 80, false, QString::fromLatin1(letters[i]));
        TShapeRun other(244, 120, 80, false, QString::fromLatin1(letters[1 - i]));
        const QRect box(10, 5, 100, 70);
        const auto region = [&](TShapeRun& run) {
            return *run.Engine.CreateRegionFromLetter(box, steps[i], 0, 614, false, true);
        };
        const TRegion shown = region(word);
        EXPECT_EQ(shown.Xored(region(same)).Area(), 0);
        EXPECT_GT(shown.Xored(region(other)).Area(), 0);
    }
    // The letter ranges of the routines, with a word of three letters.
    using E = TIETransitionEffects;
    struct TCase {
        int From, To, Step;
        const char* Letter;
    };
    const TCase cases[] = {{614, 1024, 614, "A"}, {614, 1024, 750, "A"}, {614, 1024, 751, "B"},
                           {614, 1024, 887, "B"}, {614, 1024, 888, "C"}, {102, 820, 341, "A"},
                           {102, 820, 342, "B"},  {102, 820, 581, "C"},  {0, 512, 170, "A"},
                           {0, 512, 171, "B"},    {0, 512, 342, "C"},    {0, 512, 1024, "C"}};
    for (const TCase& c : cases)
        EXPECT_EQ(E::LetterText(QStringLiteral("ABC"), c.Step, c.From, c.To, false), QString(c.Letter))
            << c.From << ".." << c.To << " at " << c.Step;
}

TEST(ShapeEffects, ExpandingShapesGrowOnTheirGrid) {
    // 100 x 60: cell 60 div 10 + 1 = 7; circles centred at odd multiples of 7 while 2ih < 100 and 2jh < 60.
    // Halfway the centres show the new picture and the points between four circles the old one.
    TShapeRun run(115, 100, 60);
    const TIEBitmap frame = run.Frame(512);
    for (int j = 0; 2 * j * 7 < 60; ++j)
        for (int i = 0; 2 * i * 7 < 100; ++i) {
            const int x = (2 * i + 1) * 7, y = (2 * j + 1) * 7;
            if (x >= 100 || y >= 60) continue;
            EXPECT_EQ(frame.Pixel(x, y) & 0xFFFFFF, run.Target.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
            if (x + 7 < 100 && y + 7 < 60) {
                EXPECT_EQ(frame.Pixel(x + 7, y + 7) & 0xFFFFFF, run.Source.Pixel(x + 7, y + 7) & 0xFFFFFF)
                    << x + 7 << "," << y + 7;
            }
        }

    // Triangles: pitches 11 x 7 on 100 x 60, half sizes MulDiv(11, 256, 512) = 6 (5.5 away from zero) and
    // MulDiv(7, 256, 512) = 4, rows from one above the picture down to 2j * 7 < 60 + 7.
    TShapeRun triangles(114, 100, 60);
    TRegion tri;
    for (int j = -1; 2 * j * 7 < 67; ++j)
        for (int i = 0; 2 * i * 11 < 100; ++i) {
            const int x = (2 * i + 1) * 11, y = (2 * j + 1) * 7;
            tri = tri.United(
                TRegion::FromPolygon({{x - 6.0, y + 4.0}, {double(x), y - 4.0}, {x + 6.0, y + 4.0}}));
        }
    EXPECT_EQ(Mismatches(triangles.Frame(256), triangles, tri), 0);
}

TEST(ShapeEffects, RandomShapesStayShownAtEveryLaterStep) {
    for (int transition : {192, 193, 194, 195, 242}) {
        SCOPED_TRACE(transition);
        TShapeRun run(transition, 96, 64);
        std::set<std::pair<int, int>> before;
        for (int step : {40, 200, 201, 512, 700, 700, 1000, 1024}) {
            const TIEBitmap frame = run.Frame(step);
            const auto now = TargetPixels(frame, run.Target);
            for (const auto& p : before)
                ASSERT_TRUE(now.count(p)) << p.first << "," << p.second << " at " << step;
            before = now;
        }
    }
    // A word of several letters starts each new letter from the source, but the cells chosen only grow.
    TShapeRun word(242, 96, 64, false, QStringLiteral("AB"));
    std::vector<QPoint> before;
    for (int step : {40, 200, 512, 1024}) {
        // b = 64 div 14 + 1 = 5, pitch trunc(5 * 0.4) = 2.
        const std::vector<QPoint> now = word.Engine.RandomShapeCentres(step, 2);
        for (const QPoint& p : before) EXPECT_NE(std::find(now.begin(), now.end(), p), now.end());
        EXPECT_GE(now.size(), before.size());
        before = now;
    }
    EXPECT_EQ(before.size(), size_t(24 * 16)); // every cell at step 1024
}

TEST(ShapeEffects, RandomShapesDrawnStepByStepMatchOneFrameDrawnAtOnce) {
    // The same run seed: a run that drew earlier frames ends on the frame a fresh run draws at once.
    struct TCase {
        int Transition;
        const char* Word;
        bool Alt;
    };
    const TCase cases[] = {{192, "A", false}, {193, "A", true},   {194, "A", false},
                           {242, "A", false}, {242, "AB", false}, {242, "Quorvane", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Transition) + " " + c.Word);
        TShapeRun steps(c.Transition, 90, 70, c.Alt, QString::fromLatin1(c.Word), 77);
        TShapeRun once(c.Transition, 90, 70, c.Alt, QString::fromLatin1(c.Word), 77);
        for (int step : {100, 300, 301, 480}) steps.Frame(step);
        EXPECT_TRUE(SameImage(steps.Frame(700), once.Frame(700)));
    }
}

TEST(ShapeEffects, RandomExplosionsTurnWithTheParityOfTheStep) {
    // 96 x 64: half size b = 64 div 18 + 1 = 4, pitch trunc(4 * 0.5) = 2; even steps turn by 180 degrees.
    // (Before the last eighth of the run, where the shapes grow to close their gaps.)
    for (int step : {802, 803}) {
        SCOPED_TRACE(step);
        TShapeRun run(195, 96, 64, false, QStringLiteral("A"), 5);
        const double angle = step % 2 == 0 ? 180 : 0;
        TRegion expected;
        for (const QPoint& c : run.Engine.RandomShapeCentres(step, 2))
            expected = expected.United(
                IECreateShapeRegion(iesExplosion, QRectF(c.x() - 4, c.y() - 4, 8, 8), iebDefault, angle));
        EXPECT_EQ(Mismatches(run.Frame(step), run, expected), 0);
    }
}

TEST(ShapeEffects, RandomExplosionsKeepTheBurstsOfEarlierFrames) {
    // Every frame draws all cells reached so far in its own turn over the previous frame, so the view holds
    // each cell in every turn it was drawn with.
    TShapeRun run(195, 96, 64, false, QStringLiteral("A"), 9);
    TRegion expected;
    TIEBitmap frame;
    for (int step : {100, 301, 302, 640, 641, 700}) {
        const double angle = step % 2 == 0 ? 180 : 0;
        for (const QPoint& c : run.Engine.RandomShapeCentres(step, 2))
            expected = expected.United(
                IECreateShapeRegion(iesExplosion, QRectF(c.x() - 4, c.y() - 4, 8, 8), iebDefault, angle));
        frame = run.Frame(step);
        EXPECT_EQ(Mismatches(frame, run, expected), 0) << step;
    }
}

TEST(ShapeEffects, SmallPicturesStepTheRandomGridByAtLeastOnePixel) {
    // Random letters on 20 x 20: b = 20 div 14 + 1 = 2 and trunc(2 * 0.4) = 0; the grid steps by 1 pixel.
    TShapeRun run(242, 20, 20);
    const TIEBitmap frame = run.Frame(1024);
    EXPECT_EQ(frame.Width(), 20);
    EXPECT_EQ(run.Engine.RandomShapeCentres(1024, 0).size(), size_t(10 * 10));
    for (int t : {192, 193, 194, 195, 242})
        for (const QSize& size : {QSize(1, 1), QSize(2, 9), QSize(13, 2)}) {
            TShapeRun tiny(t, size.width(), size.height());
            EXPECT_EQ(tiny.Frame(1024).Height(), size.height()) << t;
        }
}

TEST(ShapeEffects, KeptLetterRastersFollowTheWordFontAndHeight) {
    // Letter rasters are reused across frames; a change of word, style or height must never reuse a stale
    // one, and a repeated request must give the same region as a fresh engine.
    TIETransitionEffects engine, fresh;
    const QRect box(0, 0, 90, 90);
    auto region = [](TIETransitionEffects& e, const QRect& r) {
        return e.CreateRegionFromLetter(r, 0, 0, 512, true, true).value_or(TRegion());
    };
    const TRegion first = region(engine, box);
    EXPECT_TRUE(region(engine, box).Xored(first).IsEmpty());
    EXPECT_TRUE(region(fresh, box).Xored(first).IsEmpty());
    engine.Params().WordTransFontStyle = TFontStyles{};
    EXPECT_FALSE(region(engine, box).Xored(first).IsEmpty());
    engine.Params().WordTransFontStyle = TFontStyles{fsBold};
    EXPECT_TRUE(region(engine, box).Xored(first).IsEmpty());
    engine.Params().WordTransWord = QStringLiteral("W");
    EXPECT_FALSE(region(engine, box).Xored(first).IsEmpty());
    engine.Params().WordTransWord = QStringLiteral("A");
    // Many heights in a row (a growing letter) and back: still the letter of its own height.
    for (int h = 10; h <= 200; h += 2) region(engine, QRect(0, 0, h, h));
    EXPECT_TRUE(region(engine, box).Xored(first).IsEmpty());
}
