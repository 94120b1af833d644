// Slides of several pictures: grid arithmetic with its worked example, the walk through the slide list,
// empty cells for missing, busy and damaged pictures, overlays per cell, and six real pictures in a 3 x 2
// grid.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

#include "platform/image/ImageTestUtil.h"
#include "show/MultipleSlide.h"
#include "show/RecordingSurface.h"
#include "show/SettingsStore.h"

namespace {

QRect Ltrb(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

TEST(MultipleSlide, GridCells_RaiseCountsBelowOne) {
    const TGridCells g = GridCells(QSize(1000, 600), 5, 3);
    EXPECT_EQ(g.CellWidth, 200);
    EXPECT_EQ(g.CellHeight, 200);
    EXPECT_EQ(g.CellAspect, 1.0f);
    const TGridCells one = GridCells(QSize(1000, 600), 0, -2);
    EXPECT_EQ(one.Columns, 1);
    EXPECT_EQ(one.Rows, 1);
    EXPECT_EQ(one.CellWidth, 1000);
    EXPECT_EQ(GridCells(QSize(3, 2), 5, 3).CellWidth, 0);
}

TEST(MultipleSlide, PlaceInCell_WorkedExampleAndEdges) {
    const TGridCells g = GridCells(QSize(1000, 600), 5, 3);
    struct {
        int c, r, w, h;
        QRect expected;
    } cases[] = {
        {0, 0, 400, 300, Ltrb(0, 25, 189, 166)}, // 200 / 1.3333334f is just below 150
        {1, 1, 400, 300, Ltrb(200, 225, 389, 366)},
        {0, 0, 300, 400, Ltrb(25, 0, 167, 189)}, // portrait: fitted to the height, centred across
        {4, 2, 200, 200, Ltrb(800, 400, 989, 589)},
        {0, 0, 1, 1000, QRect()}, // under one pixel wide: skipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceInCell(c.c, c.r, g, c.w, c.h), c.expected)
            << c.c << "," << c.r << " " << c.w << "x" << c.h;
    EXPECT_EQ(PlaceInCell(0, 0, GridCells(QSize(3, 2), 5, 3), 400, 300), QRect());
}

struct TFakeFiles {
    std::set<QString> busy, damaged, missing;
    TGridHooks Hooks() {
        TGridHooks h;
        h.Exists = [this](const QString& p) { return !missing.count(p); };
        h.IsBusy = [this](const QString& p) { return busy.count(p) > 0; };
        h.Load = [this](const QString& p, QSize, TIEBitmap& out, TIOParams& params) {
            if (damaged.count(p)) return false;
            out = TIEBitmap(400, 300);
            out.Fill(QColor(20, 90, 160));
            params.ImageDescription = p;
            return true;
        };
        return h;
    }
};

QStringList Lines(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i) list << QStringLiteral("/p/%1.jpg,,%2,%3").arg(i).arg(i % 7 + 1).arg(i * 100);
    return list;
}

TEST(MultipleSlide, FortyLinesInFiveByThree_SlidesAndCaption) {
    TSettings s;
    s.ThumbWidth = 5;
    s.ThumbHeight = 3;
    QStringList list = Lines(40);
    TFakeFiles files;
    int index = 0;
    std::vector<int> starts;
    std::vector<size_t> counts;
    TMultipleSlide last;
    for (int slide = 0; slide < 3; ++slide) {
        TRecordingSurface surface(0, 0);
        TImageVect vect(surface);
        last = ComposeMultipleSlide(vect, QSize(1000, 600), Qt::black, list, index, s, files.Hooks());
        starts.push_back(last.StartIndex);
        counts.push_back(surface.Stretched.size());
        EXPECT_EQ(surface.Resets, 1);
        EXPECT_EQ(surface.Width(), 1000);
        if (slide == 0) {
            EXPECT_EQ(surface.Stretched[6], Ltrb(200, 225, 389, 366));
        }
        ++index; // the next slide begins after the last line used
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 15, 30}));
    EXPECT_EQ(counts, (std::vector<size_t>{15, 15, 10}));
    EXPECT_EQ(index - 1, 39);
    EXPECT_EQ(MultipleSlideCaption(QStringLiteral("Quorvane"), last.StartIndex, index - 1, int(list.size())),
              QStringLiteral("Quorvane [31-40/40] "));
    // Effect, interval and path of the slide are those of its last cell.
    EXPECT_EQ(last.EffectText, QStringLiteral("5"));
    EXPECT_EQ(last.Interval, 3900);
    EXPECT_EQ(last.LastPath, QStringLiteral("/p/39.jpg"));
    EXPECT_EQ(last.LastParams.ImageDescription, QStringLiteral("/p/39.jpg"));
}

TEST(MultipleSlide, BusyDamagedAndMissing_LeaveCellsEmpty) {
    TSettings s;
    s.ThumbWidth = 3;
    s.ThumbHeight = 1;
    TFakeFiles files;
    files.busy = {"/p/0.jpg"};
    files.damaged = {"/p/1.jpg"};
    files.missing = {"/p/3.jpg"};
    QStringList list = Lines(6);
    list[2] = QStringLiteral("/p/clip.mp4"); // not a picture format: like a missing file
    int index = 0;
    TRecordingSurface surface(0, 0);
    TImageVect vect(surface);
    TMultipleSlide slide =
        ComposeMultipleSlide(vect, QSize(600, 200), Qt::black, list, index, s, files.Hooks());
    EXPECT_TRUE(surface.Stretched.empty()); // three empty cells, and the slide completes
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.size(), 6);
    EXPECT_EQ(slide.LastParams.ImageDescription, QString()); // the last picture was not loaded

    // With folder monitoring the missing line and the video go, and the next cell takes the line that moved
    // up.
    s.FolderMonitor = true;
    index = 2;
    TRecordingSurface second(0, 0);
    TImageVect vect2(second);
    slide = ComposeMultipleSlide(vect2, QSize(600, 200), Qt::black, list, index, s, files.Hooks());
    EXPECT_EQ(list, QStringList({Lines(6)[0], Lines(6)[1], Lines(6)[4], Lines(6)[5]}));
    ASSERT_EQ(second.Stretched.size(), 1u); // cells 0 and 1 empty, line 4 in the third cell
    EXPECT_EQ(second.Stretched[0].left(), 400);
    EXPECT_EQ(index, 2);

    // Everything removed: the index stays in the list's range.
    QStringList gone{QStringLiteral("/p/3.jpg")};
    index = 0;
    TRecordingSurface third(0, 0);
    TImageVect vect3(third);
    ComposeMultipleSlide(vect3, QSize(600, 200), Qt::black, gone, index, s, files.Hooks());
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_EQ(index, 0);
}

TEST(MultipleSlide, OverlayPerCellAndWatermarkOnce) {
    QTemporaryDir dir;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(10, 200, 90));
    ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
    TSettings s;
    s.ThumbWidth = 2;
    s.ThumbHeight = 1;
    s.WatermarkEnable = true;
    s.txt_str = QStringLiteral("{$PN}");
    s.txt_pos = 0;
    s.txt_dynfont = false;
    s.wmi_enable = true;
    s.wmi_i = dir.filePath("logo.png");
    s.wmi_p = 8;
    QStringList list = Lines(2);
    list[1] = QStringLiteral("/p/1.jpg,p90");
    TFakeFiles files;
    int index = 0;
    TRecordingSurface surface(0, 0);
    TImageVect vect(surface);
    ComposeMultipleSlide(vect, QSize(800, 300), Qt::black, list, index, s, files.Hooks());
    ASSERT_EQ(surface.Stretched.size(), 2u);
    EXPECT_EQ(surface.StretchedSizes[1], QSize(300, 400)); // turned by its rotation code
    const auto texts = surface.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Left, surface.Stretched[0].left());
    EXPECT_EQ(texts[0].Top, surface.Stretched[0].top());
    EXPECT_EQ(texts[1].Left, surface.Stretched[1].left());
    ASSERT_EQ(surface.Drawn.size(), 3u);
    EXPECT_EQ(surface.Drawn.back().Kind, iekBITMAP);
    EXPECT_EQ(surface.Drawn.back().Rect(), QRect(760, 280, 40, 20));

    // The player draws both its own way: each cell's overlay gets the cell and its picture, the watermark
    // comes once, and nothing else is drawn.
    TGridHooks hooks = files.Hooks();
    std::vector<QRect> cells;
    std::vector<QSize> pictures;
    int watermarks = 0;
    hooks.CellOverlay = [&](TImageVect&, int l, int t, int r, int b, const TOverlayPicture& cell) {
        cells.push_back(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
        pictures.emplace_back(cell.Width, cell.Height);
    };
    hooks.Watermark = [&](TImageVect&) { ++watermarks; };
    index = 0;
    TRecordingSurface hooked(0, 0);
    TImageVect hookedVect(hooked);
    ComposeMultipleSlide(hookedVect, QSize(800, 300), Qt::black, list, index, s, hooks);
    EXPECT_EQ(cells, hooked.Stretched);
    EXPECT_EQ(pictures, (std::vector<QSize>{QSize(400, 300), QSize(300, 400)}));
    EXPECT_EQ(watermarks, 1);
    EXPECT_TRUE(hooked.Drawn.empty());
}

// Six real pictures in a 3 x 2 grid: each cell shows its own colour, a corrupt file stays an empty cell.
TEST(MultipleSlide, SixPicturesThreeByTwo_RealPixels) {
    QTemporaryDir dir;
    const QColor colours[6] = {{200, 30, 60},  {30, 200, 90},  {40, 70, 210},
                               {220, 180, 20}, {130, 20, 170}, {20, 160, 170}};
    QStringList list;
    for (int i = 0; i < 6; ++i) {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(colours[i]);
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(image.save(path));
        list << path;
    }
    ASSERT_TRUE(ImageTest::WriteAll(dir.filePath("bad.jpg"), "damaged"));
    list << dir.filePath("bad.jpg");
    TSettings s;
    s.ThumbWidth = 3;
    s.ThumbHeight = 2;
    TIEBitmap composite(10, 10);
    TBitmapSurface surface(composite);
    TImageVect vect(surface);
    int index = 0;
    ComposeMultipleSlide(vect, QSize(600, 400), QColor(0, 0, 0), list, index, s);
    ASSERT_EQ(composite.Width(), 600);
    ASSERT_EQ(composite.Height(), 400);
    EXPECT_EQ(index, 5);
    const TGridCells g = GridCells(QSize(600, 400), 3, 2);
    for (int i = 0; i < 6; ++i) {
        const QRect r = PlaceInCell(i % 3, i / 3, g, 120, 90);
        EXPECT_LE(
            ImageTest::ColourDistance(composite.Pixel(r.center().x(), r.center().y()), colours[i].rgb()), 2)
            << i;
    }
    // The 5 % margin at the right of the first cell shows the background.
    EXPECT_EQ(composite.Pixel(198, 100) & 0xFFFFFF, 0u);
    index = 6;
    ComposeMultipleSlide(vect, QSize(600, 400), QColor(0, 0, 0), list, index, s);
    EXPECT_EQ(composite.Pixel(95, 100) & 0xFFFFFF, 0u);
}

} // namespace
