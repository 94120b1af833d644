// The image tools on tiny pictures whose three channels differ: red-eye removal with its selection, the
// colour modes, crop and channels, the adjustments, filters, effects and the frequency filter.
#include <QPainter>
#include <gtest/gtest.h>

#include "ImageTestUtil.h"
#include "platform/image/TImageProc.h"
#include "platform/image/TSelectionMask.h"

namespace {

// Three channels as plain ints. The defaulted equality compares all three, so EXPECT_EQ can check
// whole colours at once.
struct TRgb {
    int r, g, b;
    bool operator==(const TRgb&) const = default;
};

// gtest finds this through argument-dependent lookup, since it shares TRgb's namespace, so a
// failure prints a colour as r,g,b.
void PrintTo(const TRgb& c, std::ostream* os) {
    *os << c.r << "," << c.g << "," << c.b;
}

// Packs a colour as opaque 0xAARRGGBB: {200, 40, 40} gives 0xffc82828. Each channel must lie in
// 0..255, since nothing masks it before the shift.
uint32_t Px(TRgb c) {
    return 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}
// Unpacks the low 24 bits and drops alpha, so Rgb(Px(c)) equals c for every in-range c.
TRgb Rgb(uint32_t p) {
    return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

// One row of pixels.
TIEBitmap Row(const std::vector<TRgb>& pixels) {
    TIEBitmap b(int(pixels.size()), 1);
    // Pixel i lands in column i, so the order of a test's cases is the column order.
    for (size_t i = 0; i < pixels.size(); ++i) b.SetPixel(int(i), 0, Px(pixels[i]));
    return b;
}

// Every pixel gets the packed opaque value of c.
TIEBitmap Flat(int w, int h, TRgb c) {
    TIEBitmap b(w, h);
    b.Image().fill(Px(c));
    return b;
}

// Counts pixels whose red, green and blue are all 255, with alpha ignored. The dither and
// threshold tests measure their output with it.
int WhiteCount(const TIEBitmap& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += (b.Pixel(x, y) & 0xffffff) == 0xffffff;
    return n;
}

// All cases share one row and one call with no selection. Traced through the formula of the next
// test: {200, 40, 40} has v = 200 / 80 = 2.5, so f clamps to 0 and gives {0, 30, 20}. {70, 50, 50}
// has v of exactly 0.7 and stays as it is. {71, 50, 50} has v 0.71 and f about 0.985, so it loses
// one red. {100, 1, 1} takes q = b because g < 2, and its blue of 0.5 rounds to even, 0.
TEST(RedEye, PixelTable) {
    struct TCase {
        TRgb in, out;
    };
    const std::vector<TCase> cases = {
        {{200, 40, 40}, {0, 30, 20}},  {{120, 60, 60}, {72, 54, 48}},   {{70, 50, 50}, {70, 50, 50}},
        {{255, 0, 0}, {0, 0, 0}},      {{200, 100, 25}, {171, 96, 23}}, {{200, 25, 100}, {0, 19, 50}},
        {{200, 42, 41}, {0, 32, 20}},  {{200, 38, 43}, {0, 28, 22}},    {{100, 1, 1}, {0, 1, 0}},
        {{100, 0, 200}, {93, 0, 193}}, {{71, 50, 50}, {70, 50, 50}},    {{255, 255, 255}, {255, 255, 255}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    std::vector<TRgb> in;
    for (const TCase& c : cases) in.push_back(c.in);
    TIEBitmap b = Row(in);
    TImageProc::RemoveRedEyes(b, nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].in));
        // The bytes in memory are blue, green, red.
        const auto* bytes = reinterpret_cast<const uint8_t*>(b.ScanLine(0)) + 4 * i;
        // Reading the raw bytes checks the layout in memory as well, not only what Pixel reports.
        EXPECT_EQ((TRgb{bytes[2], bytes[1], bytes[0]}), cases[i].out);
    }
}

// The worker skips pixels by precomputed thresholds; every one of the 2^24 colours must still come out as the
// formula, evaluated plainly, says.
TEST(RedEye, EveryColourAsThePlainFormula) {
    // 4096 x 4096 is exactly 2^24 pixels. Writing y << 12 | x puts colour c at (c & 4095, c >>
    // 12), so each colour appears once and the check below finds it there.
    TIEBitmap b(4096, 4096);
    for (int y = 0; y < 4096; ++y) {
        uint32_t* row = b.ScanLine(y);
        for (int x = 0; x < 4096; ++x) row[x] = 0xff000000u | uint32_t(y) << 12 | uint32_t(x);
    }
    // The region is the whole picture, with no progress callback and no sender.
    TImageProc::_IERemoveRedEyes(b, 0, 0, 4096, 4096, {}, nullptr);
    int wrong = 0;
    // Stops after five mismatches to keep the output short.
    for (uint32_t c = 0; c < (1u << 24) && wrong < 5; ++c) {
        const TRgb in = Rgb(c);
        TRgb want = in;
        // d is at least 1, so black does not divide by zero. q falls back to blue alone when green
        // is below 2.
        const double d = std::max(in.g + in.b, 1);
        const double q = in.g >= 2 ? double(in.b) / in.g : double(in.b);
        const double v = in.r / d * std::clamp(std::sqrt(q), 0.5, 1.5);
        // The test is strict, so v of exactly 0.7 stays unchanged. o reaches 0 once v is about
        // 2.03 or more; there f = 0 clears red, keeps three quarters of green and keeps half of
        // blue.
        if (v > 0.7) {
            const double o = std::max(1.775 - (0.75 * v + 0.25), 0.0), f = o * o;
            // nearbyint rounds in the current mode, by default half to even, so 0.5 becomes 0 and
            // 1.5 becomes 2.
            want = {int(std::nearbyint(in.r * f)), int(std::nearbyint(in.g * (1 - (1 - f) / 4))),
                    int(std::nearbyint(in.b * (1 - (1 - f) / 2)))};
        }
        const TRgb got = Rgb(b.Pixel(int(c & 4095), int(c >> 12)));
        if (got != want) {
            ++wrong;
            ADD_FAILURE() << testing::PrintToString(in) << " -> " << testing::PrintToString(got) << ", want "
                          << testing::PrintToString(want);
        }
    }
}

// A selection limits the change to pixels inside its shapes. Without a selection, every pixel is
// treated.
TEST(RedEye, OnlyPixelsWhoseCentreIsInsideAnEllipseChange_NoSelectionTakesTheWhole) {
    const TRgb red{200, 40, 40}, done{0, 30, 20};
    // Two eyes with red skin between them.
    TIEBitmap b = Flat(24, 8, red);
    // With the true flag each 8 x 8 square holds a circle of radius 4 about (4, 4) and (20, 4).
    // The corner centre (0.5, 0.5) lies 4.95 from it and the centre (0.5, 2.5) lies 3.81 from it.
    const TSelectionMask mask = TSelectionMask::FromShapes(
        {{QRectF(0, 0, 8, 8), true}, {QRectF(16, 0, 8, 8), true}}, b.Image().size());
    ASSERT_FALSE(mask.IsEmpty());
    // The bounds also span the gap between the eyes. Columns 8..15, checked below, therefore stay
    // red only if each pixel is tested against the shapes themselves.
    EXPECT_EQ(mask.Bounds(), QRect(0, 0, 24, 8));
    TImageProc::RemoveRedEyes(b, &mask);
    for (int x = 8; x < 16; ++x)
        for (int y = 0; y < 8; ++y) ASSERT_EQ(Rgb(b.Pixel(x, y)), red) << x << "," << y;
    for (int eye : {0, 16}) {
        EXPECT_EQ(Rgb(b.Pixel(eye + 4, 4)), done);
        // The corner pixel's centre (0.5, 0.5) lies outside the circle, its neighbour's (0.5, 2.5) inside.
        EXPECT_EQ(Rgb(b.Pixel(eye, 0)), red);
        EXPECT_EQ(Rgb(b.Pixel(eye, 2)), done);
    }

    // With no selection a flat red 5 x 3 picture turns entirely to {0, 30, 20}, and no pixel may
    // come out white.
    TIEBitmap whole = Flat(5, 3, red);
    TImageProc::RemoveRedEyes(whole, nullptr);
    EXPECT_EQ(WhiteCount(whole), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Rgb(whole.Pixel(x, y)), done);
}

TEST(RedEye, PictureBecomes24BitAndProgressRunsFromZeroBelowHundred) {
    TIEBitmap b(4, 5);
    // Swaps in a 32-bit picture with alpha 128, to check that red-eye removal drops the alpha
    // channel.
    b.Image() = QImage(4, 5, QImage::Format_ARGB32);
    b.Image().fill(qRgba(200, 40, 40, 128));
    TImageProc::RemoveRedEyes(b, nullptr);
    EXPECT_FALSE(b.HasAlpha());
    // Px sets alpha to 0xff, so this also checks that the result is opaque.
    EXPECT_EQ(b.Pixel(0, 0), Px({0, 30, 20}));

    TIEBitmap rows = Flat(3, 4, {1, 2, 3});
    std::vector<int> seen;
    int sender = 0;
    // The 100 x 100 region is larger than the 3 x 4 picture, yet exactly four reports come, one
    // per picture row, and the last stays below 100. The callback gets back the sender pointer it
    // was given.
    TImageProc::_IERemoveRedEyes(
        rows, 0, 0, 100, 100,
        [&](void* s, int percent) {
            EXPECT_EQ(s, &sender);
            seen.push_back(percent);
        },
        &sender);
    // Rows 0..3 over 3.5: 0, 28, 57, 85.
    EXPECT_EQ(seen, (std::vector<int>{0, 28, 57, 85}));
}

// A shape wholly outside the 10 x 10 picture leaves the mask empty. A rectangle of negative size
// counts in its normalised form: (6, 6, -2, -2) covers 4..5, as Contains(4, 5) shows. (-2, -2, 4,
// 4) clips to 0..1, so (2, 2) falls in the gap between the two.
TEST(SelectionMask, UnionOfShapesClippedToThePicture) {
    const TSelectionMask none = TSelectionMask::FromShapes({{QRectF(50, 50, 4, 4), false}}, QSize(10, 10));
    EXPECT_TRUE(none.IsEmpty());
    const TSelectionMask m = TSelectionMask::FromShapes(
        {{QRectF(-2, -2, 4, 4), false}, {QRectF(6, 6, -2, -2), false}}, QSize(10, 10));
    EXPECT_EQ(m.Bounds(), QRect(0, 0, 6, 6));
    EXPECT_TRUE(m.Contains(1, 1));
    EXPECT_FALSE(m.Contains(2, 2));
    EXPECT_TRUE(m.Contains(4, 5));
}

TEST(ColourModes, GreyNegativeAnd24Bit) {
    TIEBitmap b = Row({{200, 100, 50}, {50, 100, 200}});
    // The luma weights 0.299, 0.587 and 0.114 reproduce both values: 59.8 + 58.7 + 5.7 = 124.2 for
    // the first pixel and 96.45 for the second, both rounded down.
    TImageProc::ConvertToGray(b);
    EXPECT_EQ(Rgb(b.Pixel(0, 0)), (TRgb{124, 124, 124}));
    EXPECT_EQ(Rgb(b.Pixel(1, 0)), (TRgb{96, 96, 96}));

    TIEBitmap n(1, 1);
    n.Image() = QImage(1, 1, QImage::Format_ARGB32);
    // Format_ARGB32 keeps alpha unpremultiplied, so the channels are stored as given. Negative
    // turns each channel into 255 minus itself and leaves alpha at 0x80.
    n.SetPixel(0, 0, 0x80000000u | Px({200, 100, 50}));
    TImageProc::Negative(n);
    EXPECT_EQ(n.Pixel(0, 0), 0x80000000u | Px({55, 155, 205}));
    // Dropping alpha makes the pixel opaque and leaves its channels unchanged.
    TImageProc::ConvertTo24Bit(n);
    EXPECT_FALSE(n.HasAlpha());
    EXPECT_EQ(n.Pixel(0, 0), Px({55, 155, 205}));
}

TEST(ColourModes, ThresholdLevels) {
    // Y of 127 and 128 (their exact sums lie a hair below: Y is rounded first); pure white and a grey just
    // below it.
    const TRgb y127{127, 127, 127}, y128{128, 128, 128}, white{255, 255, 255}, nearWhite{254, 254, 254};
    TIEBitmap b = Row({y127, y128, {200, 100, 50}});
    // A pixel turns white when its rounded Y reaches the level: 127 stays black and 128 turns
    // white.
    TImageProc::ConvertToBWThreshold(b, 128);
    EXPECT_EQ(Rgb(b.Pixel(0, 0)), (TRgb{0, 0, 0}));
    EXPECT_EQ(Rgb(b.Pixel(1, 0)), white);
    EXPECT_EQ(Rgb(b.Pixel(2, 0)), (TRgb{0, 0, 0})); // Y 124
    TIEBitmap top = Row({white, nearWhite, {250, 250, 250}});
    // At level 255 only pure white stays white; 254 and 250 turn black.
    TImageProc::ConvertToBWThreshold(top, 255);
    EXPECT_EQ(Rgb(top.Pixel(0, 0)), white);
    EXPECT_EQ(Rgb(top.Pixel(1, 0)), (TRgb{0, 0, 0}));
    EXPECT_EQ(Rgb(top.Pixel(2, 0)), (TRgb{0, 0, 0}));
}

TEST(ColourModes, OrderedAndErrorDiffusionDither) {
    TIEBitmap flat = Flat(8, 8, {128, 128, 128});
    // A flat mid grey through the ordered pattern turns exactly half of the 64 pixels white.
    TImageProc::ConvertToBWOrdered(flat);
    EXPECT_EQ(WhiteCount(flat), 32);

    for (int v : {64, 128, 192}) {
        TIEBitmap b = Flat(64, 64, {v, v, v});
        // Error diffusion keeps the mean, so the share of white pixels must match v / 255 within 2
        // %. For 64 that is about 1028 of 4096.
        TImageProc::ConvertToBWFloydSteinberg(b);
        EXPECT_NEAR(WhiteCount(b) / 4096.0, v / 255.0, 0.02) << v;
    }
    for (TRgb c : {TRgb{0, 0, 0}, TRgb{255, 255, 255}}) {
        // Pure black and pure white carry no error to spread, so a 9 x 7 field stays all black or
        // all 63 white.
        TIEBitmap b = Flat(9, 7, c);
        TImageProc::ConvertToBWFloydSteinberg(b);
        EXPECT_EQ(WhiteCount(b), c.r ? 63 : 0);
    }
}

TEST(ColourModes, EqualizeStretchesEachChannelAlone) {
    // Red spans 100..150 and blue spans 30..90. Each is stretched on its own to 0..255, so red 150
    // and blue 90 both reach 255.
    TIEBitmap b = Row({{100, 7, 30}, {150, 7, 60}, {150, 7, 90}});
    TImageProc::AutoEqualize(b);
    EXPECT_EQ(Rgb(b.Pixel(0, 0)), (TRgb{0, 7, 0}));     // green holds one value: unchanged
    EXPECT_EQ(Rgb(b.Pixel(1, 0)), (TRgb{255, 7, 128})); // 255 * 1 / 2 = 127.5, to even
    EXPECT_EQ(Rgb(b.Pixel(2, 0)), (TRgb{255, 7, 255}));
}

TEST(Geometry, QuarterTurnsCropAndChannels) {
    const TIEBitmap original = ImageTest::CoordBitmap(5, 3);
    TIEBitmap b = original;
    // Four quarter turns must give back the exact picture, size included.
    for (int i = 0; i < 4; ++i) TImageProc::Rotate(b, 90);
    EXPECT_EQ(b.Image(), original.Image());
    // "90" turns counter-clockwise: of [A B], B ends above A.
    TIEBitmap ab = Row({{10, 20, 30}, {40, 50, 60}});
    TImageProc::Rotate(ab, 90);
    ASSERT_EQ(ab.Image().size(), QSize(1, 2));
    EXPECT_EQ(Rgb(ab.Pixel(0, 0)), (TRgb{40, 50, 60}));
    // A free turn by 90 degrees lands every pixel where the exact turn does.
    TIEBitmap free = original;
    // Qt::black is the background, and no pixel should show it at an exact right angle.
    TImageProc::RotateAngle(free, 90, Qt::black);
    TIEBitmap exact = original;
    TImageProc::Rotate(exact, 90);
    EXPECT_EQ(free.Image(), exact.Image());

    TIEBitmap c = original;
    // The crop rectangle is clipped to the 5 x 3 picture, so from (3, 1) only 2 x 2 remains and
    // true is returned.
    EXPECT_TRUE(TImageProc::Crop(c, QRect(3, 1, 10, 10)));
    EXPECT_EQ(c.Image().size(), QSize(2, 2));
    EXPECT_EQ(c.Pixel(0, 0), original.Pixel(3, 1));
    // A rectangle wholly outside the now 2 x 2 picture returns false and leaves the picture as it
    // was.
    EXPECT_FALSE(TImageProc::Crop(c, QRect(5, 5, 2, 2)));
    EXPECT_EQ(c.Image().size(), QSize(2, 2));

    // Each result is a grey picture holding one channel, in the order red, green, blue.
    const auto channels = TImageProc::ExtractChannels(Row({{200, 100, 50}}));
    EXPECT_EQ(Rgb(channels[0].Pixel(0, 0)), (TRgb{200, 200, 200}));
    EXPECT_EQ(Rgb(channels[1].Pixel(0, 0)), (TRgb{100, 100, 100}));
    EXPECT_EQ(Rgb(channels[2].Pixel(0, 0)), (TRgb{50, 50, 50}));
}

TEST(Adjustments, TablesRoundHalfToEvenAndClamp) {
    // Each case holds a name, an operation, the colour of a one-pixel row before it and the colour
    // expected after.
    struct TCase {
        const char* name;
        std::function<void(TIEBitmap&)> op;
        TRgb in, out;
    };
    // More traced values. Gamma 2 maps 64 to 255 * sqrt(64 / 255) = 127.75, which rounds to 128.
    // Levels out maps 51 to 100 + 51 / 255 * 100 = 120. HSL grey keeps the lightness (200 + 50) /
    // 2 = 125. Colorize keeps lightness 100 / 255; at full saturation that gives a maximum of 200
    // and a minimum of 0, and hue 240 puts the maximum in blue. Posterize to 2 levels splits at
    // 128.
    const std::vector<TCase> cases = {
        // (131 - 128) * 1.5 + 128 = 132.5 -> 132; (129 - 128) * 1.5 + 128 = 129.5 -> 130.
        {"contrast", [](TIEBitmap& b) { TImageProc::Contrast(b, 50, 0); }, {131, 129, 250}, {132, 130, 255}},
        {"brightness", [](TIEBitmap& b) { TImageProc::Contrast(b, 0, -100); }, {200, 100, 50}, {100, 0, 0}},
        {"gamma", [](TIEBitmap& b) { TImageProc::Gamma(b, 2.0); }, {64, 0, 255}, {128, 0, 255}},
        {"rgb", [](TIEBitmap& b) { TImageProc::AdjustRGB(b, 10, -20, 300); }, {200, 100, 50}, {210, 80, 255}},
        {"hue", [](TIEBitmap& b) { TImageProc::AdjustHSV(b, 120, 0, 0); }, {255, 0, 0}, {0, 255, 0}},
        {"hsv grey",
         [](TIEBitmap& b) { TImageProc::AdjustHSV(b, 0, -100, 0); },
         {200, 100, 50},
         {200, 200, 200}},
        {"hsv dark", [](TIEBitmap& b) { TImageProc::AdjustHSV(b, 0, 0, -100); }, {200, 100, 50}, {0, 0, 0}},
        {"hsl grey",
         [](TIEBitmap& b) { TImageProc::AdjustHSL(b, 0, -100, 0); },
         {200, 100, 50},
         {125, 125, 125}},
        {"hsl light",
         [](TIEBitmap& b) { TImageProc::AdjustHSL(b, 0, 0, 100); },
         {200, 100, 50},
         {255, 255, 255}},
        {"hsl unchanged",
         [](TIEBitmap& b) { TImageProc::AdjustHSL(b, 0, 0, 0); },
         {200, 100, 50},
         {200, 100, 50}},
        // (125 - 50) / 150 = 0.5 of the output range 0..255: 127.5 -> 128.
        {"levels",
         [](TIEBitmap& b) { TImageProc::Levels(b, 50, 200, 1.0, 0, 255); },
         {125, 20, 230},
         {128, 0, 255}},
        {"levels out",
         [](TIEBitmap& b) { TImageProc::Levels(b, 0, 255, 1.0, 100, 200); },
         {0, 255, 51},
         {100, 200, 120}},
        {"posterize", [](TIEBitmap& b) { TImageProc::Posterize(b, 2); }, {127, 128, 30}, {0, 255, 0}},
        {"sepia white", [](TIEBitmap& b) { TImageProc::Sepia(b); }, {255, 255, 255}, {255, 255, 239}},
        {"colorize", [](TIEBitmap& b) { TImageProc::Colorize(b, 240, 100); }, {100, 100, 100}, {0, 0, 200}},
    };
    for (const TCase& c : cases) {
        // The row is rebuilt for each case, so no operation sees another's result.
        TIEBitmap b = Row({c.in});
        c.op(b);
        EXPECT_EQ(Rgb(b.Pixel(0, 0)), c.out) << c.name;
    }
}

TEST(Adjustments, AutoEnhanceStretchesBetweenTheRarePoints) {
    // 1000 pixels: one stray at each end (0.1 %), the rest from 50 to 150.
    TIEBitmap b(1000, 1);
    // x % 101 walks red through 50..150 nearly ten times.
    for (int x = 0; x < 1000; ++x) b.SetPixel(x, 0, Px({50 + x % 101, 100, 100}));
    b.SetPixel(0, 0, Px({0, 100, 100}));
    b.SetPixel(999, 0, Px({255, 100, 100}));
    // Ignoring 0.1 % at each end drops the two strays, so the stretch maps 50..150 onto 0..255. A
    // stretch over 0..255 would leave 51 as it is.
    TImageProc::AutoEnhance(b);
    EXPECT_EQ(Rgb(b.Pixel(1, 0)).r, 3); // 51 -> (51 - 50) 255 / 100 = 2.55
    EXPECT_EQ(Rgb(b.Pixel(100, 0)).r, 255);
    EXPECT_EQ(Rgb(b.Pixel(5, 0)).g, 100); // one value: unchanged
}

TEST(Adjustments, CurveIsMonotoneThroughThePoints) {
    // The points come unsorted, with {255, 255} first. The table must still pass through each
    // point and never fall.
    const auto t = TImageProc::CurveTable({{255, 255}, {0, 10}, {64, 20}, {128, 200}, {192, 210}});
    EXPECT_EQ(t[0], 10);
    EXPECT_EQ(t[64], 20);
    EXPECT_EQ(t[128], 200);
    EXPECT_EQ(t[255], 255);
    for (int v = 1; v < 256; ++v) ASSERT_GE(t[v], t[v - 1]) << v;
    // Between two equal heights the curve stays flat instead of overshooting.
    const auto flat = TImageProc::CurveTable({{0, 0}, {100, 80}, {200, 80}, {255, 255}});
    for (int v = 100; v <= 200; ++v) ASSERT_EQ(flat[v], 80) << v;
    // A single point yields the identity table, so its height of 200 is not used at 30.
    const auto identity = TImageProc::CurveTable({{30, 200}});
    EXPECT_EQ(identity[30], 30);
}

TEST(Filters, KernelsMedianMorphologyAndSharpen) {
    // Identity kernel and the edges repeated: the average of [0 90 255] at the left edge is (0+0+90)/3.
    TIEBitmap row = Row({{0, 10, 20}, {90, 10, 20}, {255, 10, 20}});
    TIEBitmap same = row;
    // The identity kernel with divisor 1 and offset 0 must reproduce the row exactly.
    TImageProc::UserFilter(same, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0);
    EXPECT_EQ(same.Image(), row.Image());
    TIEBitmap avg = row;
    // With divisor 3 and offset 5, red at the right edge is (90 + 255 + 255) / 3 + 5 = 205. Green
    // and blue are the same in all three pixels and become 10 + 5 and 20 + 5.
    TImageProc::UserFilter(avg, {0, 0, 0, 1, 1, 1, 0, 0, 0}, 3, 5);
    EXPECT_EQ(Rgb(avg.Pixel(0, 0)), (TRgb{35, 15, 25}));
    EXPECT_EQ(Rgb(avg.Pixel(2, 0)), (TRgb{205, 15, 25}));

    // One bright dot on a dark field.
    TIEBitmap dot = Flat(9, 9, {10, 20, 30});
    dot.SetPixel(4, 4, Px({250, 240, 230}));
    TIEBitmap median = dot;
    // A median of radius 1 sees one bright pixel among nine, so the dot vanishes.
    TImageProc::MedianFilter(median, 1);
    EXPECT_EQ(median.Image(), Flat(9, 9, {10, 20, 30}).Image());
    TIEBitmap eroded = dot;
    // Size 3 erosion removes the lone dot, leaving the field as it was.
    TImageProc::Morph(eroded, moErode, 3);
    EXPECT_EQ(eroded.Image(), Flat(9, 9, {10, 20, 30}).Image());
    TIEBitmap dilated = dot;
    // Dilation of size 5 spreads the dot two pixels each way, so it reaches (2, 2) but not (1, 2).
    TImageProc::Morph(dilated, moDilate, 5);
    EXPECT_EQ(Rgb(dilated.Pixel(2, 2)), (TRgb{250, 240, 230}));
    EXPECT_EQ(Rgb(dilated.Pixel(1, 2)), (TRgb{10, 20, 30}));
    TIEBitmap opened = dot;
    // Opening loses the dot for good, while closing, checked below, gives it back exactly.
    TImageProc::Morph(opened, moOpen, 3);
    EXPECT_EQ(opened.Image(), Flat(9, 9, {10, 20, 30}).Image());
    TIEBitmap closed = dot;
    TImageProc::Morph(closed, moClose, 3);
    EXPECT_EQ(closed.Image(), dot.Image());

    // Sharpening raises the dot against its blurred surround; a flat field stays as it is.
    TIEBitmap sharp = Flat(9, 9, {100, 110, 120});
    sharp.SetPixel(4, 4, Px({150, 160, 170}));
    TImageProc::Sharpen(sharp, 1, 100, 0);
    EXPECT_GT(Rgb(sharp.Pixel(4, 4)).r, 150);
    TIEBitmap flat = Flat(9, 9, {100, 110, 120});
    // Neither sharpening nor blurring may move a flat field by even one level.
    TImageProc::Sharpen(flat, 2, 200, 0);
    TImageProc::Blur(flat, 2);
    EXPECT_EQ(flat.Image(), Flat(9, 9, {100, 110, 120}).Image());
}

TEST(Effects, NeutralSettingsChangeNothing) {
    // In the coordinate picture, neighbours differ by 7 in red across and 11 in green down, so any
    // misplaced pixel shows.
    const TIEBitmap original = ImageTest::CoordBitmap(16, 12);
    const std::vector<std::pair<const char*, std::function<void(TIEBitmap&)>>> ops = {
        {"lens 1",
         [](TIEBitmap& b) {
             // A magnification of 1.0 must leave the lens area as it was.
             TImageProc::Lens(b, {8, 6}, 5, 1.0);
         }},
        {"wave 0", [](TIEBitmap& b) { TImageProc::Wave(b, 0, 10, 30); }},
        {"rotate 0", [](TIEBitmap& b) { TImageProc::RotateAngle(b, 0, Qt::red); }},
        {"bump mix 0", [](TIEBitmap& b) { TImageProc::BumpMap(b, 45, 45, 10, 0); }},
        {"fft keep all", [](TIEBitmap& b) { TImageProc::FftFilter(b, QRectF(0, 0, 1, 1), true); }},
        {"fft remove none", [](TIEBitmap& b) { TImageProc::FftFilter(b, QRectF(), false); }},
    };
    // Each operation gets a fresh copy. It must keep the size and stay within one level per
    // channel, which allows for rounding.
    for (const auto& [name, op] : ops) {
        TIEBitmap b = original;
        op(b);
        ASSERT_EQ(b.Image().size(), original.Image().size()) << name;
        int worst = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                worst = std::max(worst, ImageTest::ColourDistance(b.Pixel(x, y), original.Pixel(x, y)));
        EXPECT_LE(worst, 1) << name;
    }
}

TEST(Effects, GeometryOfTheEffects) {
    // A turn by 45 degrees grows the canvas to hold the corners, which take the background.
    TIEBitmap turned = Flat(20, 10, {200, 100, 50});
    TImageProc::RotateAngle(turned, 45, QColor(1, 2, 3));
    EXPECT_EQ(turned.Image().size(), QSize(22, 22)); // ceil(30 / sqrt 2)
    // The corner (0, 0) falls outside the turned picture and takes the background colour, while
    // the centre (11, 11) keeps the picture's colour.
    EXPECT_EQ(Rgb(turned.Pixel(0, 0)), (TRgb{1, 2, 3}));
    EXPECT_EQ(Rgb(turned.Pixel(11, 11)), (TRgb{200, 100, 50}));

    // The shadow lies below and right of the picture, which stays on top, opaque.
    TIEBitmap shadow = Flat(10, 10, {200, 100, 50});
    // The canvas grows by 8 plus 6 across and by 8 plus 5 down, to 24 x 23, and gains alpha. The
    // shadow there is blue and more than 100 opaque, while the corner stays fully transparent.
    TImageProc::SoftShadow(shadow, 4, 6, 5, QColor(0, 0, 255));
    EXPECT_EQ(shadow.Image().size(), QSize(10 + 8 + 6, 10 + 8 + 5));
    EXPECT_TRUE(shadow.HasAlpha());
    EXPECT_EQ(shadow.Pixel(4, 4), 0xff000000u | Px({200, 100, 50}));
    EXPECT_EQ(shadow.Pixel(4 + 10 + 2, 4 + 10 + 1) & 0x00ffffffu, 0x0000ffu);
    EXPECT_GT(shadow.Pixel(4 + 10 + 2, 4 + 10 + 1) >> 24, 100u);
    EXPECT_EQ(shadow.Pixel(0, 0) >> 24, 0u);

    // A lens magnifies its middle: the pixel beside the centre shows what lay nearer to it.
    TIEBitmap lens = ImageTest::CoordBitmap(21, 21);
    // The centre (10.5, 10.5) is the middle of pixel (10, 10), so that pixel maps to itself. (0,
    // 0) lies about 14.1 away, beyond radius 8, and keeps its colour. (14, 10), 4 from the centre,
    // is magnified.
    TImageProc::Lens(lens, {10.5, 10.5}, 8, 4.0);
    EXPECT_EQ(lens.Pixel(10, 10), ImageTest::CoordBitmap(21, 21).Pixel(10, 10));
    EXPECT_NE(lens.Pixel(14, 10), ImageTest::CoordBitmap(21, 21).Pixel(14, 10));
    EXPECT_EQ(lens.Pixel(0, 0), ImageTest::CoordBitmap(21, 21).Pixel(0, 0));

    // A relief lit from the left: the rising edge facing the light is brighter than the flat, the far one
    // darker.
    TIEBitmap bump = Flat(12, 3, {100, 100, 100});
    for (int y = 0; y < 3; ++y)
        for (int x = 4; x < 8; ++x) bump.SetPixel(x, y, Px({160, 160, 160}));
    // (1, 1) is flat ground far from the plateau and keeps 100. Columns 3 and 8 flank the plateau
    // of columns 4..7 and must come out different.
    TImageProc::BumpMap(bump, 180, 45, 10, 100);
    EXPECT_EQ(Rgb(bump.Pixel(1, 1)).r, 100);
    EXPECT_NE(Rgb(bump.Pixel(3, 1)).r, Rgb(bump.Pixel(8, 1)).r);
}

TEST(Effects, FrequencyFilterAndSpectrum) {
    // Stripes of period 2 on a mid grey: their frequency sits at the spectrum's left edge, away from the
    // centre.
    TIEBitmap stripes(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            stripes.SetPixel(x, y, Px(x % 2 ? TRgb{150, 130, 110} : TRgb{110, 90, 70}));
    // The spectrum is centred: the mean sits at (8, 8), and horizontal frequency 8 of 16, the
    // stripes' own, wraps to column 0.
    const TIEBitmap spectrum = TImageProc::FftSpectrum(stripes);
    ASSERT_EQ(spectrum.Image().size(), QSize(16, 16));
    EXPECT_EQ(Rgb(spectrum.Pixel(8, 8)).r, 255); // the mean, largest
    EXPECT_GT(Rgb(spectrum.Pixel(0, 8)).r, 200); // the stripes
    EXPECT_EQ(Rgb(spectrum.Pixel(4, 3)).r, 0);   // nothing else
    // Keeping only the middle keeps the mean: the stripes are gone, the colours keep their differences.
    TIEBitmap low = stripes;
    // Y of the bright stripe, about 133.7, and of the dark one, about 93.7, both become 113.7, so
    // each channel moves by 20: 150 - 20 = 130 and 110 + 20 = 130.
    TImageProc::FftFilter(low, QRectF(0.25, 0.25, 0.5, 0.5), true);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Rgb(low.Pixel(x, 5)), (TRgb{130, 110, 90})) << x;
    // Removing the middle takes the mean Y (113.7) away instead: the bright stripe keeps Y 20.
    TIEBitmap high = stripes;
    TImageProc::FftFilter(high, QRectF(0.25, 0.25, 0.5, 0.5), false);
    // The bright stripe minus 113.7 gives 36.3 for red, 16.3 for green and -3.7 for blue, which is
    // clamped to 0.
    EXPECT_EQ(Rgb(high.Pixel(1, 0)), (TRgb{36, 16, 0}));
}

} // namespace
