// The Qt printer writing PDF files, read back by poppler: the job's title, one page per picture turned by
// auto orientation, contact sheets as pages of one document, and an aborted job that leaves the old file.
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/print/FakePrinter.h"
#include "platform/print/PdfTools.h"
#include "platform/print/PrintJobs.h"
#include "platform/print/TQtPrinter.h"

namespace {

class QtPrinterPdfTest : public ::testing::Test {
protected:
    QString Picture(const QString& name, int w, int h, QRgb rgb) {
        return WritePlainPicture(fDir.path(), name, w, h, rgb);
    }
    QTemporaryDir fDir;
    QPrinter fQPrinter{QPrinter::HighResolution};
};

TEST_F(QtPrinterPdfTest, SelectedPicturesPrintAsOneDocumentWithEachPageTurned) {
    const QString pdf = fDir.path() + "/selected.pdf";
    fQPrinter.setOutputFormat(QPrinter::PdfFormat);
    fQPrinter.setOutputFileName(pdf);
    fQPrinter.setPageOrientation(QPageLayout::Portrait);
    TQtPrinter printer(fQPrinter);
    const QStringList files = {Picture("wide.png", 300, 150, qRgb(220, 30, 40)),
                               Picture("tall.png", 150, 300, qRgb(30, 60, 220)),
                               Picture("wide2.png", 300, 200, qRgb(40, 180, 60))};
    const TPrintOutcome outcome =
        PrintPictures(printer, "Quorvane - Selected Pages", files, TPrintLayout(), true);
    ASSERT_TRUE(outcome.Error.isEmpty()) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.Pages, 3);

    const TPdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.Title, "Quorvane - Selected Pages");
    EXPECT_EQ(info.Pages, 3);
    ASSERT_EQ(info.PageSizes.size(), 3);
    EXPECT_GT(info.PageSizes[0].width(), info.PageSizes[0].height());
    EXPECT_LT(info.PageSizes[1].width(), info.PageSizes[1].height());
    EXPECT_GT(info.PageSizes[2].width(), info.PageSizes[2].height());

    // Each picture fills its page's width or height, centred, on the page it was turned for.
    const QRgb colours[] = {qRgb(220, 30, 40), qRgb(30, 60, 220), qRgb(40, 180, 60)};
    for (int page = 1; page <= 3; ++page) {
        const QImage pixels = RenderPdfPage(pdf, page, 20);
        ASSERT_FALSE(pixels.isNull());
        EXPECT_EQ(pixels.width() > pixels.height(), page != 2) << page;
        EXPECT_TRUE(NearColor(pixels.pixel(pixels.width() / 2, pixels.height() / 2), colours[page - 1]))
            << page;
        EXPECT_TRUE(NearColor(pixels.pixel(pixels.width() / 2, 0), qRgb(255, 255, 255)) ||
                    NearColor(pixels.pixel(0, pixels.height() / 2), qRgb(255, 255, 255)))
            << page;
    }
}

TEST_F(QtPrinterPdfTest, SixteenPicturesMakeOneTwoPageThumbnailsDocument) {
    const QString pdf = fDir.path() + "/sheets.pdf";
    fQPrinter.setOutputFormat(QPrinter::PdfFormat);
    fQPrinter.setOutputFileName(pdf);
    fQPrinter.setPageOrientation(QPageLayout::Portrait);
    QStringList files;
    for (int i = 0; i < 16; ++i) files << Picture(QString("p%1.png").arg(i), 80, 60, qRgb(200, 10 * i, 50));
    TQtPrinter printer(fQPrinter);
    const TPrintOutcome outcome = PrintContactSheets(printer, "Thumbnails", files, 3, 5, TPrintLayout());
    ASSERT_TRUE(outcome.Error.isEmpty()) << outcome.Error.toStdString();
    const TPdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.Title, "Thumbnails");
    EXPECT_EQ(info.Pages, 2);
    // The second sheet: one picture in its top-left cell, the rest white.
    const QImage second = RenderPdfPage(pdf, 2, 30);
    const int cw = second.width() / 3, ch = second.height() / 5;
    EXPECT_TRUE(NearColor(second.pixel(cw / 2, ch / 2), qRgb(200, 150, 50)));
    EXPECT_TRUE(NearColor(second.pixel(cw + cw / 2, ch / 2), qRgb(255, 255, 255)));
    EXPECT_TRUE(NearColor(second.pixel(cw / 2, ch + ch / 2), qRgb(255, 255, 255)));
}

// The first and the last column, and the first row, that show colour on the line through a page's middle
// (-1 when none does).
struct TInkEdges {
    int Left = -1, Right = -1, Top = -1;
};
TInkEdges InkEdges(const QImage& page, QRgb colour) {
    TInkEdges edges;
    for (int x = 0; x < page.width(); ++x)
        if (NearColor(page.pixel(x, page.height() / 2), colour, 40)) {
            if (edges.Left < 0) edges.Left = x;
            edges.Right = x;
        }
    for (int y = 0; y < page.height() && edges.Top < 0; ++y)
        if (NearColor(page.pixel(page.width() / 2, y), colour, 40)) edges.Top = y;
    return edges;
}

TEST_F(QtPrinterPdfTest, MarginsAreMeasuredFromThePapersEdgeWhereThePrinterAllows) {
    // A printer that cannot print the outer quarter inch of the sheet.
    fQPrinter.setOutputFormat(QPrinter::PdfFormat);
    fQPrinter.setPageOrientation(QPageLayout::Portrait);
    fQPrinter.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(fQPrinter.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
    const QRgb colour = qRgb(30, 60, 220);
    const QString file = Picture("p.png", 80, 60, colour);
    const struct {
        const char* name;
        double margin;   // inches, on every side
        double expected; // where the picture starts, in inches from the sheet's edge
    } cases[] = {{"half an inch", 0.5, 0.5}, {"inside what the printer cannot print", 0.1, 0.25}};
    for (const auto& c : cases) {
        const QString pdf = fDir.path() + "/" + c.name + ".pdf";
        fQPrinter.setOutputFileName(pdf);
        TQtPrinter printer(fQPrinter);
        TPrintLayout layout;
        layout.MarginLeft = layout.MarginTop = layout.MarginRight = layout.MarginBottom = c.margin;
        layout.PrintSize = iesFitToPageStretch;
        const TPrintOutcome outcome = PrintPictures(printer, "Margins", {file}, layout, false);
        ASSERT_TRUE(outcome.Error.isEmpty()) << outcome.Error.toStdString();
        const QImage page = RenderPdfPage(pdf, 1, 100); // 850 x 1100 pixels for the sheet
        ASSERT_EQ(page.size(), QSize(850, 1100)) << c.name;
        const TInkEdges edges = InkEdges(page, colour);
        const int inset = int(c.expected * 100);
        EXPECT_NEAR(edges.Left, inset, 1.5) << c.name;
        EXPECT_NEAR(edges.Top, inset, 1.5) << c.name;
        EXPECT_NEAR(edges.Right, 849 - inset, 1.5) << c.name;
    }
}

// Fails at the second picture drawn, as a printer that runs out of memory or disk would.
class TFailingSecondDraw : public TQtPrinter {
public:
    using TQtPrinter::TQtPrinter;
    bool Draw(const QImage& image, const QRect& rect, QString* error) override {
        if (++fDraws == 2) {
            *error = "No space left on device";
            return false;
        }
        return TQtPrinter::Draw(image, rect, error);
    }

private:
    int fDraws = 0;
};

TEST_F(QtPrinterPdfTest, AnAbortedJobLeavesTheOldFileAndNoTemporaryFile) {
    const QString pdf = fDir.path() + "/out/kept.pdf";
    ASSERT_TRUE(QDir().mkpath(fDir.path() + "/out"));
    ASSERT_TRUE(WriteAll(pdf, "the old document"));
    fQPrinter.setOutputFormat(QPrinter::PdfFormat);
    fQPrinter.setOutputFileName(pdf);
    TFailingSecondDraw printer(fQPrinter);
    const QStringList files = {Picture("a.png", 30, 20, qRgb(1, 2, 3)),
                               Picture("b.png", 30, 20, qRgb(1, 2, 3))};
    const TPrintOutcome outcome =
        PrintPictures(printer, "Quorvane - All Pages", files, TPrintLayout(), false);
    EXPECT_EQ(outcome.Error, "No space left on device");
    EXPECT_EQ(ReadAll(pdf), "the old document");
    EXPECT_EQ(QDir(fDir.path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList({"kept.pdf"}));
    EXPECT_EQ(fQPrinter.outputFileName(), pdf); // the printer still names the user's file

    // The next job replaces it.
    TQtPrinter again(fQPrinter);
    EXPECT_EQ(PrintPictures(again, "Quorvane - All Pages", files, TPrintLayout(), false).Pages, 2);
    EXPECT_EQ(ReadPdfInfo(pdf).Pages, 2);
}

} // namespace
