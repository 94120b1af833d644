// The player's text overlay, its macros and its watermark: block and line places for every position and
// rotation on a recording surface, the player's sizing, macros that never read the playing computer's files,
// and watermark files that are not plain pictures.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestFiles.h"
#include "player/PlayerOverlays.h"
#include "show/RecordingSurface.h"
#include "show/SettingsStore.h"

using namespace SlidePackage;

namespace {

// Position and rotation come from the caller, and the offsets default to none. The frame is on so
// that Draw can find its box, and detection is off, so the layout follows txt_pos and txt_rot as
// given. Each line of the text is 20 pixels tall, which is why the lines step by 20.
TSettings TextSettings(int pos, int rot, int x = 0, int y = 0) {
    TSettings s;
    s.txt_str = QStringLiteral("AB{-}CDEF{-}G"); // 20, 40 and 10 pixels wide: a block of 44 x 60
    s.txt_pos = pos;
    s.txt_rot = rot;
    s.txt_x = x;
    s.txt_y = y;
    s.txt_bord = true;
    s.TxtDetect = false;
    return s;
}

// Frame stays a null QRect when no box is drawn. Lines holds each text's top-left corner in the
// order the surface recorded the texts, and Texts keeps those objects for checks of their font.
struct TDrawn {
    QRect Frame;
    std::vector<QPoint> Lines;
    std::vector<TIEVObject> Texts;
};

// Draws on a recording surface of the picture's size, inside the area (the whole picture by default).
TDrawn Draw(const TSettings& s, int w, int h, QRect area = QRect()) {
    // The surface has the picture's size, so drawing outside the area still lands on it and can be
    // measured.
    TRecordingSurface surface(w, h);
    TImageVect vect(surface);
    if (area.isNull()) area = QRect(0, 0, w, h);
    // QRect's right() and bottom() are inclusive, hence the +1. For example, QRect(QPoint(100,
    // 50), QPoint(419, 289)) is passed as 100, 50, 420, 290, a cell of 320 x 240.
    DrawPlayerTextOverlay(vect, area.left(), area.top(), area.right() + 1, area.bottom() + 1, w, h,
                          PackagedMacros(TParamsBlock()), s);
    EXPECT_EQ(vect.ObjectsCount(), 0); // nothing stays as an object
    TDrawn d;
    // If several boxes were drawn, the last one wins. With txt_bord off none is drawn and Frame
    // stays null.
    for (const TIEVObject& o : surface.Drawn)
        if (o.Kind == iekBOX) d.Frame = o.Rect();
    d.Texts = surface.Texts();
    for (const TIEVObject& o : d.Texts) d.Lines.emplace_back(o.Left, o.Top);
    return d;
}

std::vector<QPoint> Points(std::initializer_list<std::pair<int, int>> xy) {
    std::vector<QPoint> out;
    for (const auto& [x, y] : xy) out.emplace_back(x, y);
    return out;
}

} // namespace

// Each case gives the picture's size, the position, rotation, offsets, detection and cell, then
// the expected frame and line corners. Example: in "centre", 640 x 480 at position 4, the block
// lands at 320 - 22 = 298 and 240 - 30 = 210.
TEST(PlayerOverlayGeometry, BlockAndLinesOnTheListedPictures) {
    struct Case {
        const char* name;
        int w, h, pos, rot, x, y;
        bool detect;
        QRect area;
        QRect frame;
        std::vector<QPoint> lines;
    } cases[] = {
        {"top left", 640, 480, 0, 0, 0, 0, false, {}, {0, 0, 44, 60}, Points({{0, 0}, {0, 20}, {0, 40}})},
        {"centre",
         640,
         480,
         4,
         0,
         0,
         0,
         false,
         {},
         {298, 210, 44, 60},
         Points({{298, 210}, {298, 230}, {298, 250}})},
        {"bottom right",
         640,
         480,
         8,
         0,
         0,
         0,
         false,
         {},
         {596, 420, 44, 60},
         Points({{596, 420}, {596, 440}, {596, 460}})},
        {"offsets",
         640,
         480,
         8,
         0,
         7,
         -3,
         false,
         {},
         {603, 417, 44, 60},
         Points({{603, 417}, {603, 437}, {603, 457}})},
        {"upside down",
         640,
         480,
         8,
         2,
         0,
         0,
         false,
         {},
         {596, 420, 44, 60},
         Points({{596, 460}, {596, 440}, {596, 420}})},
        {"a quarter",
         640,
         480,
         8,
         1,
         0,
         0,
         false,
         {},
         {580, 436, 60, 44},
         Points({{580, 436}, {600, 436}, {620, 436}})},
        {"three quarters",
         640,
         480,
         8,
         3,
         0,
         0,
         false,
         {},
         {580, 436, 60, 44},
         Points({{620, 436}, {600, 436}, {580, 436}})},
        // A portrait picture with a landscape layout: position 6 and three quarters, the offsets swapped.
        {"portrait",
         480,
         640,
         8,
         0,
         0,
         0,
         true,
         {},
         {0, 596, 60, 44},
         Points({{40, 596}, {20, 596}, {0, 596}})},
        {"portrait offsets",
         480,
         640,
         8,
         0,
         7,
         -3,
         true,
         {},
         {-3, 603, 60, 44},
         Points({{37, 603}, {17, 603}, {-3, 603}})},
        {"square is portrait",
         500,
         500,
         8,
         0,
         0,
         0,
         true,
         {},
         {0, 456, 60, 44},
         Points({{40, 456}, {20, 456}, {0, 456}})},
        {"cell centre",
         640,
         480,
         4,
         0,
         0,
         0,
         false,
         QRect(QPoint(100, 50), QPoint(419, 289)),
         {238, 140, 44, 60},
         Points({{238, 140}, {238, 160}, {238, 180}})},
        {"cell bottom right",
         640,
         480,
         8,
         0,
         0,
         0,
         false,
         QRect(QPoint(100, 50), QPoint(419, 289)),
         {376, 230, 44, 60},
         Points({{376, 230}, {376, 250}, {376, 270}})},
    };
    // Worked cases. "offsets" moves the bottom-right corner 596, 420 by +7 and -3 to 603, 417.
    // "cell centre" puts the centre of 100..420 by 50..290 at 238, 140. "cell bottom right" lands
    // at 420 - 44 = 376 and 290 - 60 = 230.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings s = TextSettings(c.pos, c.rot, c.x, c.y);
        // Detection overrides TextSettings' false here. The portrait cases lay out as position 6
        // with three quarters, so a 480 x 640 picture puts the 60 x 44 block at 0, 640 - 44 = 596.
        // Their offsets swap, so x = 7 moves the top to 603 and y = -3 moves the left to -3. A 500
        // x 500 picture counts as portrait too: 500 - 44 = 456.
        s.TxtDetect = c.detect;
        s.TxtOrient = 0;
        const TDrawn d = Draw(s, c.w, c.h, c.area);
        EXPECT_EQ(d.Frame, c.frame);
        EXPECT_EQ(d.Lines, c.lines);
    }
}

// Every one of the 9 positions and 4 rotations is checked against the same grid formulas, on a 640
// x 480 picture with no offsets and no detection.
TEST(PlayerOverlayGeometry, EveryPositionAndRotationFollowsTheFormulas) {
    const int W = 640, H = 480;
    for (int pos = 0; pos < 9; ++pos) {
        for (int rot = 0; rot < 4; ++rot) {
            SCOPED_TRACE(testing::Message() << "position " << pos << " rotation " << rot);
            // Odd rotations turn the block, so its 44 x 60 becomes 60 x 44.
            const bool across = rot % 2 == 1;
            const int w = across ? 60 : 44, h = across ? 44 : 60;
            // Positions run row by row. For example, position 5 is column 2, row 1, so at rotation
            // 1 it lands at 640 - 60 = 580 and 240 - 22 = 218.
            const int col = pos % 3, row = pos / 3;
            const int x = col == 0 ? 0 : col == 1 ? W / 2 - w / 2 : W - w;
            const int y = row == 0 ? 0 : row == 1 ? H / 2 - h / 2 : H - h;
            const TDrawn d = Draw(TextSettings(pos, rot), W, H);
            EXPECT_EQ(d.Frame, QRect(x, y, w, h));
            ASSERT_EQ(d.Lines.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                const QPoint expected = rot == 0   ? QPoint(x, y + 20 * i)
                                        : rot == 1 ? QPoint(x + 20 * i, y)
                                        : rot == 2 ? QPoint(x, y + h - 20 * (i + 1))
                                                   : QPoint(x + w - 20 * (i + 1), y);
                EXPECT_EQ(d.Lines[size_t(i)], expected) << "line " << i;
                // Each line's font is turned by the rotation in degrees: 0, 90, 180 or 270.
                EXPECT_EQ(d.Texts[size_t(i)].Font.Angle, rot * 90);
            }
        }
    }
}

// The player draws at txt_fsize even when the main program's automatic size and background box are
// switched on.
TEST(PlayerOverlayStyle, FontAsSetNoWrappingNoBoxBehindTheText) {
    TSettings s = TextSettings(0, 0);
    s.txt_fsize = 8;
    s.txt_dynfont = true;    // the main program's automatic size: not the player's
    s.txt_background = true; // nor its box behind the text
    s.txt_bord = false;
    // The surface is 30 wide, narrower than the 40-pixel line "CDEF", which must still come out
    // whole on one line.
    TRecordingSurface surface(30, 1080); // narrower than the widest line
    TImageVect vect(surface);
    DrawPlayerTextOverlay(vect, 0, 0, 30, 1080, 30, 1080, PackagedMacros(TParamsBlock()), s);
    const auto texts = surface.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].Text, QStringLiteral("CDEF"));
    for (const TIEVObject& t : texts) {
        EXPECT_EQ(t.BrushStyle, bsClear);
        EXPECT_EQ(t.TextBrushStyle, bsClear);
        EXPECT_EQ(t.PenStyle, psClear);
        EXPECT_EQ(t.Font.Size, 8);
    }
    // Measuring used size 8 as well, not only drawing, so no size was worked out from the surface.
    for (const TIEVFont& f : surface.MeasuredFonts) EXPECT_EQ(f.Size, 8);
    // With the frame off and no background, exactly three objects are drawn: the three lines.
    EXPECT_EQ(surface.Drawn.size(), 3u); // no frame, no box
}

TEST(PlayerOverlayMacros, PackedPictureNeverReadsLocalFiles) {
    // A file of the same bare name in the working folder, with a caption and a date of its own.
    QTemporaryDir dir;
    // The decoy has the bare name of the packed picture's path. If it were read, its bytes would
    // differ from any packed picture.
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("beach.jpg")), QByteArray("not the packed picture")));
    const QString before = QDir::currentPath();
    // Once the temporary folder is the working folder, a lookup of the bare name "beach.jpg" would
    // find the decoy.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    TParamsBlock stored;
    stored.FileType = ioJPEG;
    stored.FileName = QStringLiteral("/photos/beach.jpg");
    stored.PageIndex = 2;
    stored.IPTCCaption = QStringLiteral("Waves {$TL}");
    stored.EXIFTitle = QStringLiteral("Evening");
    // The macros come from the stored record alone. Of the fields set, the cases show PageIndex 2
    // giving {$PN} as 3, the caption feeding {$DS} and EXIFTitle feeding {$tl}.
    const TOverlayMacros m = PackagedMacros(stored);
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{$F} ({$D})", "beach ()"},
        {"{$T}{$DT}|{$FE}|{$FP}", "|beach.jpg|/photos/beach.jpg"},
        {"{$PN}/{$PC}", "3/1"},
        {"{$DS}|{$tl}", "Waves {$TL}|Evening"}, // a description that holds a macro stays as it is
    };
    // In the first case {$F} drops the extension and {$D} expands to nothing. In the second, {$FE}
    // keeps the extension and {$FP} gives the stored path unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandOverlayMacros(QString::fromLatin1(c.text), m), QString::fromLatin1(c.expected))
            << c.text;

    // A path packed on Windows splits at its backslashes.
    stored.FileName = QStringLiteral("C:\\Photos\\harbour.view.png");
    // Only the last extension is dropped: "harbour.view.png" gives "harbour.view". {$DS} is empty
    // because this record still has no change to IPTCCaption beyond the earlier one, and the
    // expected result shows it empty after the path change to a PNG.
    stored.FileType = ioPNG;
    EXPECT_EQ(ExpandOverlayMacros(QStringLiteral("{$FE}|{$F}|{$DS}"), PackagedMacros(stored)),
              QStringLiteral("harbour.view.png|harbour.view|"));
    // A TIFF slide carries no record: the file macros are empty.
    EXPECT_EQ(ExpandOverlayMacros(QStringLiteral("[{$F}{$FE}{$FP}]{$PN}"), PackagedMacros(TParamsBlock())),
              QStringLiteral("[]1"));
    QDir::setCurrent(before);
}

// A picture path is accepted only when it is absolute and names a real picture file. The same
// verdict must come from both IsUsableWatermarkFile and DrawPackagedWatermark.
TEST(PlayerWatermark, OnlyAnAbsolutePathToAPlainPictureFile) {
    QTemporaryDir dir;
    TIEBitmap mark(4, 3);
    mark.Fill(QColor(0x30, 0x60, 0x90));
    const QString picture = dir.filePath(QStringLiteral("mark.png"));
    // A real 4 x 3 PNG that both checks accept.
    ASSERT_TRUE(TImageIO().SaveToFile(picture, mark, nullptr));
    const QString fifo = dir.filePath(QStringLiteral("wm.png"));
    // A named pipe with a picture's extension, readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteAll(text, QByteArray("words")));
    // A folder whose name looks like a picture.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.png")));
    const QString before = QDir::currentPath();
    // With the temporary folder as the working folder, the relative "mark.png" does name the real
    // picture, yet it must still be refused.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    struct Case {
        QString path;
        bool usable;
    } cases[] = {
        {picture, true},
        {QStringLiteral("mark.png"), false}, // relative: whatever the working folder holds
        {dir.filePath(QStringLiteral("missing.png")), false},
        {fifo, false},
        {text, false},
        {dir.filePath(QStringLiteral("folder.png")), false},
        {QString(), false},
    };
    // An accepted path draws exactly one object. A refused one draws nothing, and the draw reports
    // false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(IsUsableWatermarkFile(c.path), c.usable);
        TSettings s;
        s.wmi_i = c.path;
        s.wmi_p = 0;
        TRecordingSurface surface(100, 80);
        TImageVect vect(surface);
        // The pipe has no writer: opening it would wait for ever.
        EXPECT_EQ(DrawPackagedWatermark(vect, s), c.usable);
        EXPECT_EQ(surface.Drawn.size(), c.usable ? 1u : 0u);
    }
    QDir::setCurrent(before);
}
