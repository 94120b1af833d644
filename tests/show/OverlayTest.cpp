// Text overlay, watermark and caption bar: macro expansion, layout remaps, font scale, rectangles and angles
// per position and rotation, wrapping, caption choice per format, watermark positions; against a recording
// surface, with one run on real pixels.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/image/CaptionFixtures.h"
#include "platform/image/ImageTestUtil.h"
#include "show/Overlays.h"
#include "show/RecordingSurface.h"
#include "show/SettingsStore.h"

using namespace CaptionFixture;

namespace {

TSettings OverlaySettings(const QString& text) {
    TSettings s;
    s.txt_str = text;
    s.txt_dynfont = false;
    s.txt_fsize = 14;
    s.txt_pos = 0;
    s.txt_rot = 0;
    s.TxtDetect = false;
    return s;
}

std::vector<TIEVObject> DrawOn(TRecordingSurface& surface, const TSettings& s,
                               const TOverlayPicture& picture = {}) {
    TImageVect vect(surface);
    DrawTextOverlay(vect, picture, s);
    EXPECT_EQ(vect.ObjectsCount(), 0); // nothing of the overlay stays as an object
    return surface.Texts();
}

QStringList TextsOf(const std::vector<TIEVObject>& objects) {
    QStringList out;
    for (const TIEVObject& o : objects) out << o.Text;
    return out;
}

TEST(OverlayMacros, ShotDateAndFileName_TwoLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.jpg");
    ASSERT_TRUE(ImageTest::WriteAll(path, PlainJpeg()));
    TRecordingSurface surface(800, 600);
    const auto texts = DrawOn(surface, OverlaySettings("Shot {$D}{-}{$FE}"), {path, {}, 0, 0, 0});
    const QString date = ShortDateText(QFileInfo(path).lastModified());
    EXPECT_EQ(TextsOf(texts), QStringList({"Shot " + date, "a.jpg"}));
}

TEST(OverlayMacros, Expansion_Table) {
    QTemporaryDir dir;
    // A file name and a caption that look like macros are text, never expanded a second time.
    const QString path = dir.filePath("x{$DS}y.jpg");
    ASSERT_TRUE(ImageTest::WriteAll(path, JpegWithIptc(IptcRecord(2, 120, "Cap {$F}"))));
    const QDateTime when = QFileInfo(path).lastModified();
    const TOverlayMacros macros = MacrosFor({path, {}, 0, 0, 0});
    struct {
        const char* text;
        QString expected;
    } cases[] = {
        {"{$F}", "x{$DS}y"},
        {"{$fe}", "x{$DS}y.jpg"},
        {"{$FP}", path},
        {"{$PN}/{$pc}", "1/1"},
        {"{$DS}", "Cap {$F}"},
        {"[{$ds}] {$F}", "[Cap {$F}] x{$DS}y"},
        {"{$TL}", ""},
        {"{$d} {$T}", ShortDateText(when) + " " + LongTimeText(when)},
        {"{$DT}", DateTimeText(when)},
        {"{$X} {$ and {$", "{$X} {$ and {$"},
        {"{{$F}}", "{x{$DS}y}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandOverlayMacros(QString::fromUtf8(c.text), macros), c.expected) << c.text;
    const QDateTime midnight(QDate(2024, 5, 6), QTime(0, 0));
    EXPECT_EQ(DateTimeText(midnight), ShortDateText(midnight));
    EXPECT_EQ(DateTimeText(midnight.addSecs(61)),
              ShortDateText(midnight) + " " + LongTimeText(midnight.addSecs(61)));
    EXPECT_FALSE(LongTimeText(midnight.addSecs(61)).contains(QLatin1String("UTC")));
}

TEST(OverlayLayout, PortraitRemap_AllPositions) {
    const int expected[9] = {2, 5, 8, 1, 4, 7, 0, 3, 6};
    for (int p = 0; p < 9; ++p) EXPECT_EQ(PortraitPosition(p), expected[p]) << p;
}

TEST(OverlayLayout, DetectOrientation_Table) {
    struct {
        bool detect;
        int orient, pos, rot, w, h;
        int ePos, eRot, eX, eY;
    } cases[] = {
        {true, 0, 1, 0, 600, 800, 5, 3, 7, 5}, // portrait picture, landscape layout: turned
        {true, 0, 1, 0, 800, 600, 1, 0, 5, 7}, // landscape picture: as stored
        {true, 0, 1, 0, 500, 500, 5, 3, 7, 5}, // a square counts as portrait
        {true, 1, 1, 2, 800, 600, 5, 1, 7, 5}, // landscape picture, portrait layout: turned
        {true, 1, 1, 2, 600, 800, 1, 2, 5, 7},
        {false, 0, 1, 0, 600, 800, 1, 0, 5, 7}, // detection off
        {false, 0, 9, 4, 800, 600, 0, 0, 5, 7}, // outside 0..8 and 0..3: 0
        {false, 0, -1, -1, 800, 600, 0, 0, 5, 7},
        {true, 0, 12, 7, 600, 800, 2, 3, 7, 5}, // refused first, then turned
    };
    for (const auto& c : cases) {
        TSettings s;
        s.TxtDetect = c.detect;
        s.TxtOrient = c.orient;
        s.txt_pos = c.pos;
        s.txt_rot = c.rot;
        s.txt_x = 5;
        s.txt_y = 7;
        const TOverlayLayout l = OverlayLayout(s, c.w, c.h);
        EXPECT_EQ(l.Position, c.ePos) << c.pos << " " << c.w << "x" << c.h;
        EXPECT_EQ(l.Rotation, c.eRot) << c.pos << " " << c.w << "x" << c.h;
        EXPECT_EQ(l.X, c.eX);
        EXPECT_EQ(l.Y, c.eY);
        EXPECT_EQ(s.txt_pos, c.pos); // the stored layout is left as it is
    }
}

TEST(OverlayLayout, FontScalePins) {
    struct {
        bool dynamic;
        int height, expected;
    } cases[] = {{true, 1080, 14}, {true, 1079, 13}, {true, 540, 7}, {true, 4000, 51}, {false, 4000, 14}};
    for (const auto& c : cases) {
        TSettings s = OverlaySettings("Text");
        s.txt_dynfont = c.dynamic;
        TRecordingSurface surface(1000, c.height);
        const auto texts = DrawOn(surface, s);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Font.Size, c.expected) << c.height;
        EXPECT_EQ(surface.MeasuredFonts.back().Size, c.expected) << c.height; // measured with the same font
    }
}

// Two lines 40 and 20 pixels wide, 20 high, on 1000 x 600: the block is 44 long and 40 across.
TEST(OverlayLayout, PositionAndRotation_RectanglesAndAngles) {
    struct {
        int pos, rot;
        QRect first, second;
    } cases[] = {
        {0, 0, {0, 0, 44, 20}, {0, 19, 44, 20}}, // each line 0.99 of a line lower
        {4, 0, {478, 280, 44, 20}, {478, 299, 44, 20}},
        {8, 0, {956, 560, 44, 20}, {956, 579, 44, 20}},
        {2, 0, {956, 0, 44, 20}, {956, 19, 44, 20}},
        {6, 0, {0, 560, 44, 20}, {0, 579, 44, 20}},
        {0, 1, {0, 0, 20, 44}, {20, 0, 20, 44}}, // 90: lines from left to right
        {8, 1, {960, 556, 20, 44}, {980, 556, 20, 44}},
        {0, 2, {0, 20, 44, 20}, {0, 0, 44, 20}}, // 180: the first line at the bottom
        {4, 2, {478, 300, 44, 20}, {478, 280, 44, 20}},
        {0, 3, {20, 0, 20, 44}, {0, 0, 20, 44}}, // 270: the first line at the right
        {8, 3, {980, 556, 20, 44}, {960, 556, 20, 44}},
    };
    for (const auto& c : cases) {
        TSettings s = OverlaySettings("abcd{-}ef");
        s.txt_pos = c.pos;
        s.txt_rot = c.rot;
        TRecordingSurface surface(1000, 600);
        const auto texts = DrawOn(surface, s);
        ASSERT_EQ(texts.size(), 2u) << c.pos << "/" << c.rot;
        EXPECT_EQ(texts[0].Rect(), c.first) << c.pos << "/" << c.rot;
        EXPECT_EQ(texts[1].Rect(), c.second) << c.pos << "/" << c.rot;
        EXPECT_EQ(texts[0].Font.Angle, c.rot * 90);
        EXPECT_EQ(texts[0].Text, QStringLiteral("abcd"));
    }
}

TEST(OverlayLayout, OffsetsAndAlignment) {
    TSettings s = OverlaySettings("abcd");
    s.txt_x = -5;
    s.txt_y = 11;
    s.txt_dynfont = true; // on 540 pixels the top offset counts half
    s.txt_align = 3;
    TRecordingSurface surface(1000, 540);
    const auto texts = DrawOn(surface, s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Left, -5);
    EXPECT_EQ(texts[0].Top, 5);
    EXPECT_EQ(texts[0].TextAlign, iejRight);
    for (int align : {1, 0, 7}) {
        s.txt_align = align;
        TRecordingSurface other(1000, 540);
        EXPECT_EQ(DrawOn(other, s)[0].TextAlign, iejLeft) << align;
    }
}

TEST(OverlayDrawing, FrameBackgroundShadowTransparency_SetEveryTime) {
    TSettings s = OverlaySettings("abcd{-}ef");
    s.txt_pos = 4;
    s.txt_bord = true;
    s.txt_background = true;
    s.txt_bgcolor = 0x3020A0; // stored colours are 0x00BBGGRR
    s.txt_color = 0x10C040;
    s.txt_shad = true;
    s.txt_transp = 300;
    TRecordingSurface surface(1000, 600);
    TImageVect vect(surface);
    DrawTextOverlay(vect, {}, s);
    ASSERT_EQ(surface.Drawn.size(), 3u);
    const TIEVObject& box = surface.Drawn[0];
    EXPECT_EQ(box.Kind, iekBOX);
    EXPECT_EQ(box.Rect(), QRect(478, 280, 44, 40));
    EXPECT_EQ(box.PenStyle, psSolid);
    EXPECT_EQ(box.PenColor, QColor(0x40, 0xC0, 0x10));
    EXPECT_EQ(box.BrushStyle, bsSolid);
    for (const TIEVObject& t : surface.Texts()) {
        EXPECT_EQ(t.PenStyle, psClear);
        EXPECT_EQ(t.BrushStyle, bsSolid);
        EXPECT_EQ(t.TextBrushStyle, bsSolid);
        EXPECT_EQ(t.BrushColor, QColor(0xA0, 0x20, 0x30));
        EXPECT_EQ(t.Font.Color, QColor(0x40, 0xC0, 0x10));
        EXPECT_TRUE(t.SoftShadow);
        EXPECT_EQ(t.Transparency, 255);
    }
    // The next drawing, after a watermark, with the background, frame and shadow off: nothing carries over.
    QTemporaryDir dir;
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(QColor(10, 200, 90));
    ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
    s.wmi_i = dir.filePath("logo.png");
    s.wmi_b = 1;
    s.wmi_s = 1;
    ASSERT_TRUE(DrawImageWatermark(vect, s));
    s.txt_bord = s.txt_background = s.txt_shad = false;
    s.txt_transp = 128;
    surface.Drawn.clear();
    DrawTextOverlay(vect, {}, s);
    ASSERT_EQ(surface.Drawn.size(), 2u);
    for (const TIEVObject& t : surface.Drawn) {
        EXPECT_EQ(t.Kind, iekTEXT);
        EXPECT_EQ(t.BrushStyle, bsClear);
        EXPECT_EQ(t.TextBrushStyle, bsClear);
        EXPECT_FALSE(t.SoftShadow);
        EXPECT_FALSE(t.BitmapBorder);
        EXPECT_FALSE(t.Bitmap);
        EXPECT_EQ(t.Transparency, 128);
    }
}

TEST(OverlayDrawing, MultipleCell_RectanglesAndFullLineSteps) {
    TSettings s = OverlaySettings("abcd{-}ef");
    s.txt_pos = 4;
    s.txt_dynfont = true;
    TRecordingSurface surface(1000, 540); // font scale from the composed picture: 0.5
    TImageVect vect(surface);
    DrawTextOverlayMultiple(vect, 100, 50, 300, 250, {QString(), {}, 40, 30, 0}, s);
    const auto texts = surface.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Rect(), QRect(178, 130, 44, 20));
    EXPECT_EQ(texts[1].Rect(), QRect(178, 150, 44, 20)); // a whole line lower
    EXPECT_EQ(texts[0].Font.Size, 7);
    // The cell's picture decides the orientation: a portrait picture turns the layout.
    s.TxtDetect = true;
    surface.Drawn.clear();
    DrawTextOverlayMultiple(vect, 100, 50, 300, 250, {QString(), {}, 30, 40, 0}, s);
    EXPECT_EQ(surface.Texts()[0].Font.Angle, 270);
    // The cell's width wraps.
    s.TxtDetect = false;
    s.txt_str = "aaaa bbbb cccc";
    surface.Drawn.clear();
    DrawTextOverlayMultiple(vect, 0, 0, 100, 100, {QString(), {}, 40, 30, 0}, s);
    EXPECT_EQ(TextsOf(surface.Texts()), QStringList({"aaaa bbbb ", "cccc"}));
}

// Wrapped lines nearly fill the picture: their block, a tenth longer than the widest, would start before the
// picture's edge in the centre and right columns. Every line lies inside the picture, in a whole picture and
// in a cell of a page.
TEST(OverlayLayout, WrappedLinesLieInsideThePictureAtEveryPositionAndRotation) {
    for (int position = 0; position < 9; ++position) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            for (int align : {1, 2, 3}) {
                TSettings s =
                    OverlaySettings("one two three four five six seven eight nine ten eleven twelve");
                s.txt_pos = position;
                s.txt_rot = rotation;
                s.txt_align = align;
                TRecordingSurface surface(300, 200);
                const auto texts = DrawOn(surface, s);
                ASSERT_GE(texts.size(), 3u);
                for (const TIEVObject& t : texts)
                    EXPECT_TRUE(QRect(0, 0, 300, 200).contains(t.Rect()))
                        << position << "/" << rotation << "/" << align << ": " << t.Text.toStdString()
                        << " at " << t.Left << "," << t.Top << " " << t.Width << "x" << t.Height;
                TRecordingSurface page(1000, 1000);
                TImageVect vect(page);
                DrawTextOverlayMultiple(vect, 100, 100, 400, 300, {QString(), {}, 300, 200, 0}, s);
                for (const TIEVObject& t : page.Texts())
                    EXPECT_TRUE(QRect(100, 100, 300, 200).contains(t.Rect())) << position << "/" << rotation;
            }
        }
    }
}

TEST(OverlayWrap, WrapText_Table) {
    const TTextWidth tenEach = [](const QString& t) { return int(t.size()) * 10; };
    struct {
        const char* line;
        int width, expected;
    } cases[] = {
        {"hello world foo", 75, 6},   // the blank stays at the end of the first part
        {"hello world foo", 115, 12}, // the blank that reaches the width still goes with the first part
        {"abcdefghij", 35, 3},        // no blank: broken inside the word
        {" abcdef", 35, 3},           // a blank in first place does not count
        {"abc", 5, 1},                // even the first character is too wide: one character still goes
        {"abc", 0, 1},
        {"abc", -20, 1},
        {"a", 5, 1},
        {"", 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapText(QString::fromLatin1(c.line), c.width, tenEach), c.expected)
            << c.line << " " << c.width;
}

TEST(OverlayWrap, WrapLines_AlwaysMovesOn) {
    const TTextWidth tenEach = [](const QString& t) { return int(t.size()) * 10; };
    EXPECT_EQ(WrapLines({"aaaa bbbb cccc", "dd"}, 85, tenEach),
              QStringList({"aaaa ", "bbbb ", "cccc", "dd"}));
    // A huge font on a narrow picture: one character per line, and it ends.
    const QStringList one = WrapLines({QString(300, QLatin1Char('x'))}, 5, tenEach);
    EXPECT_EQ(one.size(), 300);
    EXPECT_EQ(one.front(), QStringLiteral("x"));
    // Drawn on a picture 3 pixels wide.
    TRecordingSurface surface(3, 400);
    const auto texts = DrawOn(surface, OverlaySettings("hello world"));
    EXPECT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[5].Text, QStringLiteral(" "));
}

// Text far beyond what the picture shows: only the lines that fit are laid out and drawn, the first ones, and
// the measuring stays near what those lines hold, whether the text is many lines or one endless line.
TEST(OverlayDrawing, HugeText_OnlyWhatFitsIsLaidOut) {
    QString manyLines;
    for (int i = 0; i < 20000; ++i) manyLines += QStringLiteral("line %1{-}").arg(i);
    const QString oneLine = QString(200000, QLatin1Char('w'));
    struct {
        const char* name;
        QString text;
        int rotation;
        QString first;
    } cases[] = {
        {"many lines", manyLines, 0, "line 0"},
        {"one endless line", oneLine, 0, QString(99, QLatin1Char('w'))},
        {"one endless line, turned", oneLine, 1, QString(9, QLatin1Char('w'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings s = OverlaySettings(c.text);
        s.txt_rot = c.rotation;
        // 1000 x 100, ten pixels a character and twenty a line: five lines fit level, fifty turned; a line
        // without blanks keeps one character less than the first prefix that reaches the width.
        TRecordingSurface surface(1000, 100);
        const auto texts = DrawOn(surface, s);
        const int fit = OverlayLinesThatFit(c.rotation ? 1000 : 100, 20);
        ASSERT_FALSE(texts.empty());
        EXPECT_LE(int(texts.size()), fit);
        EXPECT_GE(int(texts.size()), c.rotation ? 50 : 5);
        EXPECT_EQ(texts.front().Text, c.first);
        EXPECT_LT(surface.MeasuredCharacters, 64 * 1024);
    }
}

TEST(OverlayWrap, WrapLines_StopsAtTheLinesThatFitAndMeasuresOnlyThem) {
    qint64 measured = 0;
    const TTextWidth tenEach = [&measured](const QString& t) {
        measured += t.size();
        return int(t.size()) * 10;
    };
    const QStringList lines =
        WrapLines({QString(1 << 20, QLatin1Char('x')), "never reached"}, 95, tenEach, 3);
    EXPECT_EQ(lines, QStringList({"xxxxxxxxx", "xxxxxxxxx", "xxxxxxxxx"}));
    EXPECT_LT(measured, 4096);
    EXPECT_EQ(FirstOverlayLines("a\r\nb\nc\rd", 3), QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(FirstOverlayLines("a\r\nb", 5), QStringLiteral("a\r\nb"));
}

TEST(OverlayDrawing, EmptyText_DrawsNothing) {
    TRecordingSurface surface(100, 100);
    EXPECT_TRUE(DrawOn(surface, OverlaySettings("")).empty());
    EXPECT_TRUE(surface.Drawn.empty());
}

TEST(CaptionBar, Selection_PerFormat) {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("Boat Trip.jpg");
    ASSERT_TRUE(ImageTest::WriteAll(
        jpeg, JpegWithIptc(IptcRecord(2, 120, "On the lake"), JpegWithXPTitle("Lake title"))));
    const QString bare = dir.filePath("bare.jpeg");
    ASSERT_TRUE(ImageTest::WriteAll(bare, PlainJpeg()));
    TIOParams tiffParams;
    tiffParams.ImageDescription = QStringLiteral("Tiff description");
    struct {
        QString path;
        TIOParams params;
        int selection;
        QString expected;
    } cases[] = {
        {jpeg, {}, 0, "Boat Trip.jpg"},
        {jpeg, {}, 1, "On the lake"},
        {jpeg, {}, 2, "Global one"},
        {jpeg, {}, 3, "Lake title"},
        {jpeg, {}, 4, ""},
        {jpeg, {}, -1, ""},
        {bare, {}, 1, ""}, // no IPTC caption: an empty caption bar
        {dir.filePath("scan.TIF"), tiffParams, 1, "Tiff description"}, // what the loader found
        {dir.filePath("x.png"), tiffParams, 1, ""},
    };
    for (const auto& c : cases) {
        TSettings s;
        s.ShowCaption = true;
        s.CaptionSelection = c.selection;
        s.GlobalCaption = QStringLiteral("Global one");
        QLabel label(QStringLiteral("old"));
        SetCaptionText(&label, c.path, c.params, s);
        EXPECT_EQ(label.text(), c.expected) << qPrintable(c.path) << " " << c.selection;
    }
    TSettings off;
    off.ShowCaption = false;
    QLabel label(QStringLiteral("old"));
    SetCaptionText(&label, jpeg, {}, off);
    EXPECT_EQ(label.text(), QStringLiteral("old"));
}

class WatermarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        QImage logo(100, 50, QImage::Format_RGB32);
        logo.fill(QColor(10, 200, 90));
        ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
        s.wmi_i = dir.filePath("logo.png");
        s.wmi_x = 3;
        s.wmi_y = -4;
    }
    QTemporaryDir dir;
    TSettings s;
};

TEST_F(WatermarkTest, Positions_Table) {
    const QPoint expected[] = {{3, -4},    {453, -4}, {903, -4},  {3, 271},  {453, 271},
                               {903, 271}, {3, 546},  {453, 546}, {903, 546}};
    for (int p = -1; p <= 9; ++p) {
        s.wmi_p = p;
        TRecordingSurface surface(1000, 600);
        TImageVect vect(surface);
        ASSERT_TRUE(DrawImageWatermark(vect, s));
        ASSERT_EQ(surface.Drawn.size(), 1u);
        const TIEVObject& o = surface.Drawn[0];
        const int used = p >= 0 && p <= 8 ? p : 0; // positions outside 0..8 count as 0
        EXPECT_EQ(o.Rect(), QRect(expected[used], QSize(100, 50))) << p;
        EXPECT_EQ(o.Kind, iekBITMAP);
        EXPECT_EQ(vect.ObjectsCount(), 0);
    }
}

TEST_F(WatermarkTest, ShadowBorderTransparency) {
    s.wmi_s = 2;
    s.wmi_b = 0;
    s.wmi_t = 90;
    TRecordingSurface surface(1000, 600);
    TImageVect vect(surface);
    ASSERT_TRUE(DrawImageWatermark(vect, s));
    EXPECT_TRUE(surface.Drawn[0].SoftShadow);
    EXPECT_FALSE(surface.Drawn[0].BitmapBorder);
    EXPECT_EQ(surface.Drawn[0].Transparency, 90);
}

TEST_F(WatermarkTest, MissingOrNoPicture_DrawsNothing) {
    ASSERT_TRUE(ImageTest::WriteAll(dir.filePath("notes.txt"), "text"));
    ASSERT_TRUE(ImageTest::WriteAll(dir.filePath("broken.png"), "not a png"));
    for (const QString& path : {dir.filePath("missing.png"), dir.filePath("notes.txt"),
                                dir.filePath("broken.png"), QString(), dir.path()}) {
        s.wmi_i = path;
        TRecordingSurface surface(1000, 600);
        TImageVect vect(surface);
        EXPECT_FALSE(DrawImageWatermark(vect, s)) << qPrintable(path);
        EXPECT_TRUE(surface.Drawn.empty());
    }
}

// A folder of captioned JPEGs: the caption bar shows the IPTC caption and the overlay "{$F} ({$PN})" lands in
// the bottom-right corner of the real picture.
TEST(OverlayPixels, CaptionedJpeg_CaptionBarAndOverlayCorner) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pier.jpg");
    ASSERT_TRUE(ImageTest::WriteAll(
        path, JpegWithIptc(IptcRecord(2, 120, "Evening pier"), PlainJpeg(400, 300, QColor(250, 245, 240)))));
    TImageIO io;
    TIEBitmap picture;
    ASSERT_TRUE(io.LoadFromFile(path, picture, nullptr));
    TSettings s = OverlaySettings("{$F} ({$PN})");
    s.ShowCaption = true;
    s.CaptionSelection = 1;
    s.txt_pos = 8;
    s.txt_color = 0x102030;
    QLabel label;
    SetCaptionText(&label, path, io.Params, s);
    EXPECT_EQ(label.text(), QStringLiteral("Evening pier"));
    DrawTextOverlay(picture, path, io.Params, s);
    auto darkIn = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(picture.Pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(darkIn(QRect(250, 260, 150, 40)), 20);
    EXPECT_EQ(darkIn(QRect(0, 0, 250, 250)), 0);
}

TEST(OverlayPixels, ReducedPictureGetsTheOverlayOfItsOriginal) {
    // The same overlay (fixed font size, an offset, a shadow) over a 400 x 300 picture and over that picture
    // decoded at half size with the original's units: the second is the first reduced.
    TSettings s = OverlaySettings("Harbour at dusk");
    s.txt_fsize = 24;
    s.txt_pos = 4;
    s.txt_shad = true;
    s.txt_color = 0xFFFFFF;
    auto grey = [](int w, int h) {
        TIEBitmap b(w, h);
        b.Fill(QColor(60, 60, 60));
        return b;
    };
    TIEBitmap full = grey(400, 300), half = grey(200, 150), halfInPixels = grey(200, 150);
    DrawTextOverlay(full, {}, {}, s);
    DrawTextOverlay(half, {}, {}, s, QSize(400, 300));
    DrawTextOverlay(halfInPixels, {}, {}, s);
    const QImage reduced = full.Image().scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto difference = [&](const TIEBitmap& b) {
        long sum = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) sum += std::abs(qGray(b.Pixel(x, y)) - qGray(reduced.pixel(x, y)));
        return double(sum) / (200 * 150);
    };
    EXPECT_LT(difference(half), 2.0);
    EXPECT_GT(difference(halfInPixels), 4.0)
        << "text of the same pixel size is twice as large on the reduced picture";
}

} // namespace
