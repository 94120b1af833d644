// The slide display's decisions: effect choice, random effects, pan and zoom rectangles and start frames,
// and the busy test.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <utime.h>

#include "TestFiles.h"
#include "platform/core/Numeric.h"
#include "platform/image/TIEBitmap.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"

namespace {
// A slide's own effect text wins when it names a catalogued effect (7, 214, 246 and 249 pass, 250
// does not); "0", or an empty text with a settings effect of 0, asks the picker instead. Any other
// text falls back to the settings effect.
TEST(SlideDisplay, ChooseEffect_Table) {
    struct {
        const char* text;
        int settingsEffect;
        bool keep, enable;
        int expected;
    } cases[] = {
        {"", 7, false, true, 7},
        {"", 0, false, true, 99},
        {"0", 7, false, true, 99},
        {"7", 3, false, true, 7},
        {"214", 3, false, true, 214},
        {"246", 3, false, true, 246},
        {"249", 3, false, true, 249},
        // Numbers the catalogue does not hold, and texts that are no numbers, count as empty.
        {"250", 3, false, true, 3},
        {"300", 3, false, true, 3},
        {"abc", 3, false, true, 3},
        {"-1", 0, false, true, 99},
        // Kept pictures and switched-off transitions get no effect.
        {"7", 3, true, true, 0},
        {"7", 3, false, false, 0},
    };
    // The picker always returns 99, so an expected 99 means the result came from the picker and
    // not from the text or the settings.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseEffect(c.text, c.settingsEffect, c.keep, c.enable, [] { return 99; }), c.expected)
            << c.text;
}

TEST(SlideDisplay, PickRandomEffect_NeverTheLastAndOnlyCheckedOnes) {
    TRandom random;
    // A fixed seed makes the 5000 draws the same on every run, so a failure repeats.
    random.Seed(99);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        // The check accepts every effect that is not a multiple of three, so each draw must be
        // redrawn until it passes.
        const int e = PickRandomEffect([](int effect) { return effect % 3 != 0; }, random);
        ASSERT_GE(e, 1);
        ASSERT_LE(e, 248);
        EXPECT_NE(e % 3, 0);
        seen.insert(e);
    }
    // More than 100 distinct effects shows the draws spread over the range rather than settling on
    // a few.
    EXPECT_GT(seen.size(), 100u);
    // Nothing checked: it gives up after its redraws with whatever it drew last.
    const int e = PickRandomEffect([](int) { return false; }, random);
    // Even after giving up, the result stays inside the effect range.
    EXPECT_GE(e, 1);
    EXPECT_LE(e, 248);
}

TEST(SlideDisplay, Directions) {
    // One flag alone fixes the direction; with both set, the count's parity picks it: for panning
    // 4 gives 0 and 5 gives 1, for zooming 6 gives 0 and 7 gives 1, so the two flags map the
    // opposite way round.
    EXPECT_EQ(PanDirection(true, false, 5), 0);
    EXPECT_EQ(PanDirection(false, true, 4), 1);
    EXPECT_EQ(PanDirection(true, true, 4), 0);
    EXPECT_EQ(PanDirection(true, true, 5), 1);
    EXPECT_EQ(ZoomDirection(true, false, 4), 1);
    EXPECT_EQ(ZoomDirection(false, true, 5), 0);
    EXPECT_EQ(ZoomDirection(true, true, 6), 0);
    EXPECT_EQ(ZoomDirection(true, true, 7), 1);
}

TEST(SlideDisplay, PanoramaStartFrameAndRects) {
    // 4000 x 1000 in an 800 x 600 view, pan to the right: the left 1333 columns, then (0,0)-(1333,1000) to
    // (2667,0)-(4000,1000).
    TIEBitmap pano(4000, 1000);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 4000; ++x)
            pano.SetPixel(x, y, 0xFF000000u | uint32_t(x % 251) << 16 | 0x3300 | 7);
    const float viewAspect = 800.0f / 600.0f;
    MakePanStartFrame(pano, viewAspect, 0);
    // The start frame is the view's aspect over the full height: 1000 × 800 / 600 = 1333.3, cut to
    // 1333.
    EXPECT_EQ(pano.Width(), 1333);
    EXPECT_EQ(pano.Height(), 1000);
    // Column 1332 still holds 1332 % 251 = 77, so the left part was kept without a shift.
    EXPECT_EQ(pano.Pixel(1332, 10) >> 16 & 0xFF, 1332u % 251);
    const TMotionRects right = PanRects(4000, 1000, 800.0 / 600.0, 0);
    EXPECT_EQ(right.start, QRect(0, 0, 1333, 1000));
    // The end rectangle sits at 4000 − 1333 = 2667, flush with the right edge.
    EXPECT_EQ(right.end, QRect(2667, 0, 1333, 1000));
    const TMotionRects left = PanRects(4000, 1000, 800.0 / 600.0, 1);
    EXPECT_EQ(left.start, right.end);
    EXPECT_EQ(left.end, right.start);

    TIEBitmap fromRight(4000, 1000);
    fromRight.Fill(QColor(1, 2, 3));
    fromRight.SetPixel(3999, 0, 0xFF0A0B0Cu);
    // Panning from the right keeps the right end, so source column 3999 lands at 3999 − 2667 =
    // 1332.
    MakePanStartFrame(fromRight, viewAspect, 1);
    EXPECT_EQ(fromRight.Pixel(1332, 0), 0xFF0A0B0Cu); // the right end is kept
}

TEST(SlideDisplay, ZoomStartFrameAndRects) {
    // 1200 x 900, zoom 25, 800 x 600 view: the centred 900 x 675 part scaled to 1200 x 900, then the zoom
    // runs from (150,112)-(1050,787) to the whole picture.
    TIEBitmap photo(1200, 900);
    photo.Fill(QColor(200, 100, 50));
    // An empty size leaves the start frame at the picture's own size.
    MakeZoomStartFrame(photo, 800.0f / 600.0f, 25, QSize());
    EXPECT_EQ(photo.Width(), 1200);
    EXPECT_EQ(photo.Height(), 900);
    const TMotionRects out = ZoomRects(1200, 900, 25, 0);
    // Zoom 25 keeps 75 %: 1200 × 0.75 = 900 and 900 × 0.75 = 675, centred at (1200 − 900) / 2 =
    // 150 and (900 − 675) / 2 = 112.5, cut to 112; the corner points are inclusive, hence 1049 and
    // 786.
    EXPECT_EQ(out.start, QRect(QPoint(150, 112), QPoint(1049, 786)));
    EXPECT_EQ(out.end, QRect(0, 0, 1200, 900));
    EXPECT_EQ(ZoomRects(1200, 900, 25, 1).end, out.start);

    // At view resolution: a large picture's start frame is no larger than the view.
    TIEBitmap large(6000, 4000);
    // A uniform fill lets any pixel check that the colour survives the scaling.
    large.Fill(QColor(10, 20, 30));
    MakeZoomStartFrame(large, 800.0f / 600.0f, 25, QSize(800, 600));
    EXPECT_LE(large.Width(), 800);
    EXPECT_LE(large.Height(), 600);
    EXPECT_EQ(QColor::fromRgb(large.Pixel(10, 10)), QColor(10, 20, 30));
}

TEST(SlideDisplay, BusyTestLeavesTheFileAlone) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/settled.jpg";
    ASSERT_TRUE(WriteAll(path, "content"));
    // An old modification time makes the file look settled, and the checks below prove the busy
    // test leaves that time unchanged.
    utimbuf old{1600000000, 1600000000};
    utime(QFile::encodeName(path).constData(), &old);
    QFile::setPermissions(path, QFileDevice::ReadOwner); // read-only pictures are shown
    EXPECT_FALSE(IsFileBusy(path));
    const QFileInfo after(path);
    EXPECT_EQ(after.size(), 7);
    EXPECT_EQ(after.lastModified().toSecsSinceEpoch(), 1600000000);
    // A file that does not exist counts as busy.
    EXPECT_TRUE(IsFileBusy(dir.path() + "/missing.jpg"));
}
} // namespace

namespace {
TEST(SlideDisplay, DecodeRequestCoversWhatTheViewShows) {
    const QSize view(1920, 1080);
    struct Case {
        const char* what;
        QString rotation;
        std::function<void(TSettings&)> set;
        QSize box;
        TDecodeBound bound;
    };
    const Case cases[] = {
        {"fitted", "", [](TSettings&) {}, view, TDecodeBound::FitInside},
        {"a quarter turn swaps the sides", "m90", [](TSettings&) {}, QSize(1080, 1920),
         TDecodeBound::FitInside},
        {"half a turn does not", "p180", [](TSettings&) {}, view, TDecodeBound::FitInside},
        {"never reduced: whole", "", [](TSettings& s) { s.Reduce = false; }, QSize(), TDecodeBound::EachSide},
        {"panorama: the height", "", [](TSettings& s) { s.PanoramaMode = true; }, QSize(0, 1080),
         TDecodeBound::FitInside},
        {"panorama turned: the width before the turn", "p90", [](TSettings& s) { s.PanoramaMode = true; },
         QSize(1080, 0), TDecodeBound::FitInside},
        {"zoom: its centre part fills the view", "",
         [](TSettings& s) {
             s.ZoomMode = true;
             s.ZoomOut = true;
             s.ZoomVal = 25;
         },
         QSize(2560, 1440), TDecodeBound::Cover},
        {"zoom without a direction is no motion", "",
         [](TSettings& s) {
             s.ZoomMode = true;
             s.ZoomIn = s.ZoomOut = false;
         },
         view, TDecodeBound::FitInside},
    };
    for (const Case& c : cases) {
        TSettings s;
        s.Reduce = true;
        s.PanoramaMode = s.ZoomMode = false;
        s.ZoomIn = s.ZoomOut = false;
        // Each case starts from reduced decoding with no motion and changes only what it names.
        c.set(s);
        const TDecodeRequest r = SlideDecodeRequest(view, c.rotation, s);
        EXPECT_EQ(r.box, c.box) << c.what;
        // An empty box means the whole picture, where the bound has no meaning, so it is compared
        // only when the box has a side.
        if (c.box.width() > 0 || c.box.height() > 0) {
            EXPECT_EQ(r.bound, c.bound) << c.what;
        }
    }
}

TEST(SlideDisplay, LargerDecodeIsNeededOnlyWhenTheZoomOrViewAsksForMore) {
    const QSize original(6000, 4000);
    // Half size is 100 % of a 3000 x 2000 share: enough up to a zoom of 50 %.
    EXPECT_FALSE(NeedsLargerDecode(QSize(3000, 2000), original, ZoomDecodeRequest(original, 50.0)));
    EXPECT_TRUE(NeedsLargerDecode(QSize(3000, 2000), original, ZoomDecodeRequest(original, 70.7)));
    EXPECT_TRUE(NeedsLargerDecode(QSize(3000, 2000), original, ZoomDecodeRequest(original, 100.0)));
    // A decode already at the original size can never grow, whatever the zoom.
    EXPECT_FALSE(NeedsLargerDecode(original, original, ZoomDecodeRequest(original, 400.0)));
    EXPECT_FALSE(
        NeedsLargerDecode(QSize(3000, 2000), original, {QSize(1920, 1080), TDecodeBound::FitInside}));
    // 3840 is wider than the 3000 decoded, so the view asks for more than the half-size decode
    // holds.
    EXPECT_TRUE(NeedsLargerDecode(QSize(3000, 2000), original, {QSize(3840, 2160), TDecodeBound::FitInside}));
}
} // namespace
