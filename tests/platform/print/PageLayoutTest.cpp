// The page layout: where a picture lands on a page for every size mode, position and margin, the gamma
// table, the cells of a contact sheet with the exact truncations the layout has always had, and the
// page-shaped preview.
#include <QImage>
#include <gtest/gtest.h>

#include "platform/print/PageLayout.h"
#include "platform/print/PrintImage.h"

namespace {

// One row of the placement table: position is a number from 0 to 10 that VerticalPosOf and
// HorizontalPosOf split, the margins are in inches, and expected is the picture's rectangle in
// page pixels.
struct PlaceCase {
    const char* name;
    TPrintSize mode;
    int position;
    double left, top, right, bottom;
    QSize picture;
    int pictureDpi;
    QRect expected;
};

TEST(PlacePicture, SizeModesPositionsAndMargins) {
    // A Letter page at 600 dpi, margins 0 unless a row says otherwise.
    const QRect page(0, 0, 5100, 6600);
    // Worked example for the first row: 2000 x 1000 fitted to a width of 5100 gives a height of
    // 2550, so centred the top is (6600 - 2550) / 2 = 2025, and at the bottom it is 6600 - 2550 =
    // 4050. Specified 6 x 4 in at 600 dpi is 3600 x 2400 at (750, 2100).
    const PlaceCase cases[] = {
        {"fit 2:1 centred", iesFitToPage, 5, 0, 0, 0, 0, {2000, 1000}, 96, {0, 2025, 5100, 2550}},
        {"fit 2:1 bottom left", iesFitToPage, 7, 0, 0, 0, 0, {2000, 1000}, 96, {0, 4050, 5100, 2550}},
        {"fit 2:1 top right", iesFitToPage, 3, 0, 0, 0, 0, {2000, 1000}, 96, {0, 0, 5100, 2550}},
        {"fit tall, right", iesFitToPage, 6, 0, 0, 0, 0, {1000, 3000}, 96, {2900, 0, 2200, 6600}},
        {"fit enlarges", iesFitToPage, 5, 0, 0, 0, 0, {20, 10}, 96, {0, 2025, 5100, 2550}},
        {"stretch", iesFitToPageStretch, 1, 0, 0, 0, 0, {2000, 1000}, 96, {0, 0, 5100, 6600}},
        {"specified 6 x 4 in", iesSpecifiedSize, 5, 0, 0, 0, 0, {2000, 1000}, 96, {750, 2100, 3600, 2400}},
        {"specified beyond the page", iesSpecifiedSize, 5, 0, 0, 0, 0, {1, 1}, 96, {-1650, 2100, 8400, 2400}},
        {"fit within 1 in margins", iesFitToPage, 5, 1, 1, 1, 1, {2000, 1000}, 96, {600, 2325, 3900, 1950}},
        {"normal at 300 dpi", iesNormal, 1, 0.5, 0.25, 0, 0, {1200, 600}, 300, {300, 150, 2400, 1200}},
        {"normal, no dpi counts 96", iesNormal, 9, 0, 0, 0, 0, {96, 48}, 0, {4500, 6300, 600, 300}},
        {"normal too large fits", iesNormal, 5, 0, 0, 0, 0, {6000, 4000}, 72, {0, 1600, 5100, 3400}},
        {"margins eat the page", iesFitToPage, 5, 5, 0, 5, 0, {2000, 1000}, 96, {3000, 3300, 0, 0}},
        {"negative margins count 0", iesFitToPageStretch, 1, -1, -1, 0, 0, {1, 1}, 96, {0, 0, 5100, 6600}},
    };
    // In "normal, no dpi counts 96", 96 x 48 at 96 dpi is 1 x 0.5 in, or 600 x 300, so position 9
    // puts it at (4500, 6300). In "margins eat the page", 5 in each side is 6000 of a 5100 width,
    // so the width drops to 0 at x 3000.
    for (const PlaceCase& c : cases) {
        TPrintLayout layout;
        layout.PrintSize = c.mode;
        layout.VerticalPos = VerticalPosOf(c.position);
        layout.HorizontalPos = HorizontalPosOf(c.position);
        layout.MarginLeft = c.left;
        layout.MarginTop = c.top;
        layout.MarginRight = c.right;
        layout.MarginBottom = c.bottom;
        // Only the "beyond the page" row gets 14 in (8400 px, so x = (5100 - 8400) / 2 = -1650).
        // It is picked by its 1 x 1 picture, because every other specified row wants 6 in.
        layout.SpecWidth = c.mode == iesSpecifiedSize && c.picture == QSize(1, 1) ? 14 : 6;
        layout.SpecHeight = 4;
        // The page is passed as both the paper and the printable area, so in this table the
        // margins count from the printable edge.
        EXPECT_EQ(PlacePicture(page, page, 600, layout, c.picture, c.pictureDpi, c.pictureDpi), c.expected)
            << c.name;
    }
}

// With paper 75 px bigger than the printable area on each side, half an inch (300 px) from the
// paper lands 225 px in, leaving 5250 - 600 = 4650. A 0.1 in left margin (60 px) is narrower than
// 75, so the left edge stays at the printable area's 0.
TEST(PlacePicture, MarginsFromThePapersEdgeNoNarrowerThanThePrintersOwn) {
    // Letter at 600 dpi; the printer cannot print the outer eighth of an inch (75 pixels).
    const QRect paper(-75, -75, 5100 + 150, 6600 + 150), printable(0, 0, 5100, 6600);
    const struct {
        const char* name;
        double left, top, right, bottom;
        QRect expected;
    } cases[] = {
        {"half an inch all round", 0.5, 0.5, 0.5, 0.5, {225, 225, 4650, 6150}},
        {"none: the printer's edge", 0, 0, 0, 0, {0, 0, 5100, 6600}},
        {"narrower than the printer's edge on the left", 0.1, 1, 0, 0, {0, 525, 5100, 6075}},
    };
    for (const auto& c : cases) {
        TPrintLayout layout;
        layout.PrintSize = iesFitToPageStretch;
        layout.MarginLeft = c.left;
        layout.MarginTop = c.top;
        layout.MarginRight = c.right;
        layout.MarginBottom = c.bottom;
        EXPECT_EQ(PlacePicture(paper, printable, 600, layout, {10, 10}, 96, 96), c.expected) << c.name;
    }
}

// Positions 1 to 9 run row by row from top left to bottom right, while 0 and 10 both centre. Print
// sizes 0 to 3 map in order, and any other number, such as 7 or -1, falls back to fit to page.
TEST(PlacePicture, PositionAndSizeMaps) {
    const TVerticalPos v[] = {ievpCenter, ievpTop,    ievpTop,    ievpTop,    ievpCenter, ievpCenter,
                              ievpCenter, ievpBottom, ievpBottom, ievpBottom, ievpCenter};
    const THorizontalPos h[] = {iehpCenter, iehpLeft, iehpCenter, iehpRight, iehpLeft,  iehpCenter,
                                iehpRight,  iehpLeft, iehpCenter, iehpRight, iehpCenter};
    for (int position = 0; position <= 10; ++position) {
        EXPECT_EQ(VerticalPosOf(position), v[position]) << position;
        EXPECT_EQ(HorizontalPosOf(position), h[position]) << position;
    }
    EXPECT_EQ(PrintSizeOf(0), iesNormal);
    EXPECT_EQ(PrintSizeOf(1), iesFitToPage);
    EXPECT_EQ(PrintSizeOf(2), iesFitToPageStretch);
    EXPECT_EQ(PrintSizeOf(3), iesSpecifiedSize);
    EXPECT_EQ(PrintSizeOf(7), iesFitToPage);
    EXPECT_EQ(PrintSizeOf(-1), iesFitToPage);
}

// A gamma of 1, 0 or below must leave the image as it was. With gamma 2, 64 goes to round(255 *
// sqrt(64 / 255)) = 128, 0 and 255 stay put, and alpha 200 is not touched.
TEST(ApplyGamma, EachChannelThroughTheTable_AlphaKept_NoGammaChangesNothing) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(64, 0, 255, 200));
    image.setPixel(1, 0, qRgba(128, 32, 16, 255));
    QImage same = image;
    for (double none : {1.0, 0.0, -2.0}) {
        ApplyGamma(same, none);
        EXPECT_EQ(same, image) << none;
    }
    ApplyGamma(image, 2.0);
    EXPECT_EQ(image.pixel(0, 0), qRgba(128, 0, 255, 200));
    // round(255 * sqrt(v / 255)): 128 -> 181, 32 -> 90, 16 -> 64.
    EXPECT_EQ(image.pixel(1, 0), qRgba(181, 90, 64, 255));
}

struct SheetCase {
    const char* name;
    QSize picture;
    int column, row;
    QRect fitted;
    QPoint drawnEnd; // right and bottom edges, exclusive
};

// A 4800 x 6600 sheet in 3 across and 5 down gives 1600 x 1320 cells. For 3:4 the fitted width is
// 1320 * 3 / 4 = 990, centred at x (1600 - 990) / 2 = 305. The drawn size is 95% truncated: 990 *
// 0.95 = 940.5 becomes 940.
TEST(ContactSheet, CellsFittedAndDrawnAt95Percent) {
    const QSize cell = ContactSheetCellSize({4800, 6600}, 3, 5);
    ASSERT_EQ(cell, QSize(1600, 1320));
    const SheetCase cases[] = {
        {"2:1", {2000, 1000}, 0, 0, {0, 260, 1600, 800}, {1520, 1020}},
        // 1600 / 1.3333334f truncates to 1199; a single-precision division would give 1200.
        {"4:3", {4000, 3000}, 0, 0, {0, 60, 1600, 1199}, {1520, 1199}},
        {"3:4", {3000, 4000}, 0, 0, {305, 0, 990, 1320}, {305 + 940, 1254}},
        {"the cell's own shape takes the width branch", {1600, 1320}, 0, 0, {0, 0, 1600, 1319}, {1520, 1253}},
        {"second row, third column", {2000, 1000}, 2, 1, {3200, 1580, 1600, 800}, {4720, 2340}},
    };
    // The drawn rectangle shares the fitted one's top left corner and is only shrunk. In the
    // second row and third column it is offset by (2 * 1600, 1320), so 260 becomes 1580.
    for (const SheetCase& c : cases) {
        const TSheetPlacement p = ContactSheetPlacement(cell, c.column, c.row, c.picture);
        EXPECT_EQ(p.Fitted, c.fitted) << c.name;
        EXPECT_EQ(p.Drawn.topLeft(), c.fitted.topLeft()) << c.name;
        EXPECT_EQ(QPoint(p.Drawn.x() + p.Drawn.width(), p.Drawn.y() + p.Drawn.height()), c.drawnEnd)
            << c.name;
    }
    // Cells or drawings under a pixel hold nothing.
    EXPECT_TRUE(
        ContactSheetPlacement(ContactSheetCellSize({100, 100}, 1000, 1), 0, 0, {10, 10}).Drawn.isEmpty());
    // A 1000 x 1 picture fitted into 100 x 100 would be 0.1 px tall, so nothing is drawn.
    EXPECT_TRUE(ContactSheetPlacement({100, 100}, 0, 0, {1000, 1}).Drawn.isEmpty());
}

// A sheet holds across * down pictures, rounded up, so 16 in 3 x 5 cells needs 2 sheets. Across
// and down are also capped: 3000 / 3 = 1000 rows, and 2,000,000 / (1000 * 1000) = 2 sheets, both
// of which imply a limit of 1000.
TEST(ContactSheet, SheetCountAndClampedAcrossAndDown) {
    EXPECT_EQ(ContactSheetCount(15, 3, 5), 1);
    EXPECT_EQ(ContactSheetCount(16, 3, 5), 2);
    EXPECT_EQ(ContactSheetCount(0, 3, 5), 0);
    EXPECT_EQ(ContactSheetCount(3, 0, -4), 3); // across and down count at least 1
    EXPECT_EQ(ContactSheetCount(2000000, 5000, 5000), 2);
    EXPECT_EQ(ContactSheetCellSize({3000, 3000}, 0, 100000), QSize(3000, 3));
}

} // namespace

namespace {

// At a tenth of the size the 1050 x 1300 sheet becomes 105 x 130, drawn 6 px in. The bitmap adds 6
// px on each side and 4 px of shadow, so it is 6 + 130 + 6 + 4 = 146 tall.
TEST(PreviewPrintImage, ThePaperAroundThePrintableAreaAtTheViewsScale) {
    // A sheet 1050 x 1300 with a printable area 850 x 1100 one inch in (100 dpi), in a view that scales it by
    // a tenth.
    const TPrintPage page{QRect(-100, -100, 1050, 1300), QSize(850, 1100), 100};
    const QSize view(6 + 105 + 6 + 4, 400);
    const TPreviewGeometry g = PreviewGeometry(view, page, TPrintLayout(), QSize(200, 100), 96, 96);
    EXPECT_EQ(g.Bitmap, QSize(121, 146));
    EXPECT_EQ(g.Paper, QRect(6, 6, 105, 130));
    EXPECT_EQ(g.Printable, QRect(16, 16, 85, 110));
    EXPECT_EQ(g.Picture, QRect(16, 50, 85, 42)); // fitted, centred: (0, 337) 850 x 425 on the page

    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(qRgb(200, 0, 0));
    TPrintLayout stretched;
    stretched.PrintSize = iesSpecifiedSize;
    // 20 in at 100 dpi is 2000 px, far wider than the 850 px printable area.
    stretched.SpecWidth = 20; // far beyond the page: only the printable area shows it
    const QImage preview = PreviewPrintImage(view, page, {red, {200, 100}, 96, 96}, stretched, Qt::black);
    ASSERT_EQ(preview.size(), g.Bitmap);
    // Pixel (10, 70) lies between the paper's edge at 6 and the printable edge at 16, and (113,
    // 70) lies just right of the paper's edge at 6 + 105 = 111, within the shadow.
    EXPECT_EQ(preview.pixel(50, 70), qRgb(200, 0, 0));
    EXPECT_EQ(preview.pixel(10, 70), qRgb(255, 255, 255)); // paper outside the printable area
    EXPECT_EQ(preview.pixel(2, 70), qRgb(0, 0, 0));        // the view's background
    EXPECT_EQ(preview.pixel(113, 70), qRgb(96, 96, 96));   // the shadow
    // A 10 x 10 view leaves no room for the page, so the preview is a null image.
    EXPECT_TRUE(PreviewPrintImage({10, 10}, page, {red, {200, 100}, 96, 96}, stretched, Qt::black).isNull());
}

} // namespace
