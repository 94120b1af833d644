// The print jobs on a printer that records them: one job per command, pages turned only when the
// orientation changes, contact sheets of one job composed at no more than 300 dpi, unreadable pictures left
// out and named, and a failing page that aborts the job.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/print/FakePrinter.h"
#include "platform/print/PrintJobs.h"

namespace {

class PrintJobsTest : public ::testing::Test {
protected:
    QString Picture(const QString& name, int w, int h, QRgb rgb) {
        return WritePlainPicture(fDir.path(), name, w, h, rgb);
    }
    QStringList Pictures(int count) {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << Picture(QString("p%1.png").arg(i, 2, 10, QChar('0')), 40, 30, qRgb(200, 40 + i, 10));
        return files;
    }

    QTemporaryDir fDir;
    std::shared_ptr<TFakePrinterRecord> fRecord = std::make_shared<TFakePrinterRecord>();
    TFakePrinter fPrinter{fRecord};
};

TEST_F(PrintJobsTest, PicturesAreOneJobWhosePagesTurnOnlyWhenTheOrientationChanges) {
    const QString wide = Picture("wide.png", 40, 20, qRgb(10, 20, 30));
    const QString wide2 = Picture("wide2.png", 60, 20, qRgb(10, 20, 30));
    const QString tall = Picture("tall.png", 20, 40, qRgb(10, 20, 30));
    const TPrintOutcome outcome =
        PrintPictures(fPrinter, "Quorvane - Selected Pages", {wide, wide2, tall}, TPrintLayout(), true);
    EXPECT_EQ(fRecord->CallText(), "Orientation:L | Begin:Quorvane - Selected Pages | Draw | NewPage | Draw "
                                   "| Orientation:P | NewPage | Draw | End");
    EXPECT_EQ(outcome.Pages, 3);
    EXPECT_TRUE(outcome.Error.isEmpty());
    EXPECT_EQ(outcome.LastFile, tall);
    ASSERT_EQ(fRecord->Pages.size(), 3);
    EXPECT_EQ(fRecord->Pages[0].Orientation, TPageOrientation::Landscape);
    EXPECT_EQ(fRecord->Pages[2].Orientation, TPageOrientation::Portrait);
    // Fitted to the landscape page (1100 x 850) and centred.
    EXPECT_EQ(fRecord->Pages[0].Draws[0].Rect, QRect(0, 150, 1100, 550));

    // Without auto orientation the printer keeps its orientation.
    fRecord->Calls.clear();
    PrintPictures(fPrinter, "Quorvane - All Pages", {tall, wide}, TPrintLayout(), false);
    EXPECT_EQ(fRecord->CallText(), "Begin:Quorvane - All Pages | Draw | NewPage | Draw | End");
}

TEST_F(PrintJobsTest, UnreadablePicturesAreLeftOutAndNamed_NothingReadableNoJob) {
    const QString good = Picture("good.png", 40, 20, qRgb(1, 2, 3));
    const QString broken = fDir.path() + "/broken.jpg";
    ASSERT_TRUE(WriteAll(broken, QByteArray("\xFF\xD8\xFF\xE0 not a picture")));
    const QString missing = fDir.path() + "/missing.png";

    TPrintOutcome outcome = PrintPictures(fPrinter, "T", {broken, good, missing}, TPrintLayout(), false);
    EXPECT_EQ(outcome.Pages, 1);
    EXPECT_EQ(outcome.Unreadable, QStringList({broken, missing}));
    EXPECT_EQ(fRecord->CallText(), "Begin:T | Draw | End");

    fRecord->Calls.clear();
    outcome = PrintPictures(fPrinter, "T", {broken, missing}, TPrintLayout(), true);
    EXPECT_TRUE(fRecord->Calls.isEmpty());
    EXPECT_EQ(outcome.Pages, 0);
    outcome = PrintPictures(fPrinter, "T", {}, TPrintLayout(), true);
    outcome = PrintContactSheets(fPrinter, "Thumbnails", {}, 3, 5, TPrintLayout());
    EXPECT_TRUE(fRecord->Calls.isEmpty());
}

TEST_F(PrintJobsTest, AFailingPageAbortsTheJobAndNoFurtherPageStarts) {
    fRecord->ThrowAtDraw = 1;
    const QStringList files = Pictures(3);
    const TPrintOutcome outcome = PrintPictures(fPrinter, "T", files, TPrintLayout(), false);
    EXPECT_EQ(fRecord->CallText(), "Begin:T | Draw | NewPage | Draw | Abort");
    EXPECT_TRUE(outcome.Error.contains("paper jam")) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.Pages, 0);
    EXPECT_FALSE(fRecord->InJob);

    fRecord->Calls.clear();
    fRecord->DrawCalls = 0;
    fRecord->ThrowAtDraw = 0;
    PrintContactSheets(fPrinter, "Thumbnails", Pictures(16), 3, 5, TPrintLayout());
    EXPECT_EQ(fRecord->CallText(), "Begin:Thumbnails | Draw | Abort");
}

TEST_F(PrintJobsTest, ContactSheetsAreThePagesOfOneJob_TheLastSheetHoldsWhatIsLeft) {
    // 15 pictures fill one 3 x 5 sheet exactly.
    TPrintOutcome outcome = PrintContactSheets(fPrinter, "Thumbnails", Pictures(15), 3, 5, TPrintLayout());
    EXPECT_EQ(fRecord->CallText(), "Begin:Thumbnails | Draw | End");
    EXPECT_EQ(outcome.Pages, 1);

    fRecord->Calls.clear();
    fRecord->Pages.clear();
    const QStringList files = Pictures(16);
    fRecord->Orientation = TPageOrientation::Landscape; // kept: sheets do not turn
    outcome = PrintContactSheets(fPrinter, "Thumbnails", files, 3, 5, TPrintLayout());
    EXPECT_EQ(fRecord->CallText(), "Begin:Thumbnails | Draw | NewPage | Draw | End");
    EXPECT_EQ(outcome.Pages, 2);
    EXPECT_EQ(outcome.LastFile, files.last());
    ASSERT_EQ(fRecord->Pages.size(), 2);
    EXPECT_EQ(fRecord->Pages[1].Orientation, TPageOrientation::Landscape);
    // The sheet fills the page: 1100 x 850 at 100 dpi, cells of 366 x 170.
    const TFakePrinterRecord::TDraw& second = fRecord->Pages[1].Draws[0];
    EXPECT_EQ(second.Rect, QRect(0, 0, 1100, 850));
    ASSERT_EQ(second.Image.size(), QSize(1100, 850));
    // 40 x 30 fits its cell 226 x 170 from x = 70; it is drawn at 95 %: 214 x 161.
    EXPECT_EQ(second.Image.pixel(70 + 100, 80), qRgb(200, 55, 10));
    EXPECT_EQ(second.Image.pixel(70 + 220, 80), qRgb(255, 255, 255));  // the 5 % gap
    EXPECT_EQ(second.Image.pixel(366 + 183, 85), qRgb(255, 255, 255)); // the next cell is empty
    EXPECT_EQ(second.Image.pixel(183, 170 + 85), qRgb(255, 255, 255));
}

TEST_F(PrintJobsTest, SheetsAreComposedAtNoMoreThan300DpiAndUnreadableCellsStayWhite) {
    // A 1200 dpi printer: the sheet is made at 300 dpi and drawn over the whole page.
    fRecord->Dpi = 1200;
    fRecord->PortraitPage = {10200, 13200};
    QStringList files = Pictures(2);
    const QString broken = fDir.path() + "/broken.png";
    ASSERT_TRUE(WriteAll(broken, "not a picture"));
    files.insert(1, broken);
    const TPrintOutcome outcome = PrintContactSheets(fPrinter, "Thumbnails", files, 3, 1, TPrintLayout());
    EXPECT_EQ(outcome.Unreadable, QStringList({broken}));
    ASSERT_EQ(fRecord->Pages.size(), 1);
    const TFakePrinterRecord::TDraw& sheet = fRecord->Pages[0].Draws[0];
    EXPECT_EQ(sheet.Image.size(), QSize(2550, 3300));
    EXPECT_EQ(sheet.Rect, QRect(0, 0, 10200, 13200));
    const int cell = 2550 / 3;
    EXPECT_EQ(sheet.Image.pixel(cell / 2, 1650), qRgb(200, 40, 10));
    EXPECT_EQ(sheet.Image.pixel(cell + cell / 2, 1650), qRgb(255, 255, 255));
    EXPECT_EQ(sheet.Image.pixel(2 * cell + cell / 2, 1650), qRgb(200, 41, 10));

    // A sheet with nothing readable on it is left out.
    fRecord->Calls.clear();
    PrintContactSheets(fPrinter, "Thumbnails", {broken}, 3, 5, TPrintLayout());
    EXPECT_TRUE(fRecord->Calls.isEmpty());
}

TEST_F(PrintJobsTest, ThumbnailsKeptForThePreviewAreUsedAgainAndDecodedAgainWhenTooSmall) {
    const QStringList files = {Picture("a.png", 400, 300, qRgb(10, 200, 30))};
    TSheetPictures kept;
    QStringList unreadable;
    const QImage first = ComposeContactSheet({300, 300}, 1, 1, files, &kept, &unreadable);
    // The file changes; the sheet of the same size is made from what was kept.
    Picture("a.png", 400, 300, qRgb(250, 0, 0));
    EXPECT_EQ(ComposeContactSheet({300, 300}, 1, 1, files, &kept, &unreadable), first);
    EXPECT_EQ(ComposeContactSheet({150, 150}, 1, 1, files, &kept, &unreadable).pixel(70, 50),
              qRgb(10, 200, 30)); // smaller: resampled from what was kept
    EXPECT_EQ(ComposeContactSheet({600, 600}, 1, 1, files, &kept, &unreadable).pixel(200, 200),
              qRgb(250, 0, 0)); // larger than kept: read again
    EXPECT_TRUE(unreadable.isEmpty());
}

} // namespace
