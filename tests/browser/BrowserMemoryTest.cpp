// The browser on a folder of pictures that are each a few hundred kilobytes as files and over a hundred
// megabytes as pictures: its thumbnail threads and its preview decode within the process's memory budget,
// not all at once.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "DecodeBombs.h"
#include "PeakMemory.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"

namespace {

TEST(BrowserMemory, HugePicturesAreDecodedWithinTheBudgetNotAllAtOnce) {
    constexpr int kW = 8192, kH = 4096; // 128 MiB a picture
    constexpr qint64 kPictureMb = qint64(kW) * kH * 4 >> 20;
    QTemporaryDir dir;
    // PNGs, which a thumbnail reads at a fraction of their size, and run-length BMPs, which are read whole.
    {
        QImage flat(kW, kH, QImage::Format_RGB32);
        flat.fill(qRgb(30, 120, 200));
        ASSERT_TRUE(flat.save(dir.filePath("a1.png")));
    }
    const QByteArray bmp = DecodeBombs::RleBmp(kW, kH, INT32_MAX);
    for (int i = 1; i <= 4; ++i) {
        const QString png = dir.filePath(QStringLiteral("a%1.png").arg(i));
        ASSERT_TRUE(i == 1 || QFile::copy(dir.filePath("a1.png"), png));
        ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("b%1.bmp").arg(i)), bmp));
    }
    // Room for the largest decode (a BMP: Qt's picture and ours) and little more.
    TMemoryBudget::Process().SetLimit(qint64(200) << 20);
    const auto restore =
        qScopeGuard([] { TMemoryBudget::Process().SetLimit(TMemoryBudget::DefaultLimit()); });

    QFile::remove(Paths::SettingsFile());
    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormSound> sound;
    std::unique_ptr<TFormTransitionList> transitions;
    OpenProgramWindows(main, sound, transitions);
    const auto close = qScopeGuard([&] { CloseProgramWindows(main, sound, transitions); });
    main->ButtonBrowseClick();
    TFormBrowse& b = *FormBrowse;
    b.resize(1600, 1000);
    QCoreApplication::processEvents();
    ResetPeakMemory();
    const long before = PeakMemoryMb();
    b.ShowTreeFolder(dir.path()); // lists the folder and loads the first picture into the preview
    TImageMView& grid = *b.ImageMView1;
    ASSERT_EQ(grid.ImageCount(), 8);
    const bool arrived = WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            for (int i = 0; i < grid.ImageCount(); ++i)
                if (grid.ThumbState(i) == TImageMView::tsWaiting) return false;
            return true;
        },
        300000);
    const long grownMb = PeakMemoryMb() - before;
    ASSERT_TRUE(arrived);
    for (int i = 0; i < grid.ImageCount(); ++i) {
        ASSERT_EQ(grid.ThumbState(i), TImageMView::tsReady) << i << ": " << grid.ThumbError(i).toStdString();
        const QImage thumb = grid.Thumbnail(i);
        const QRgb centre = thumb.pixel(thumb.width() / 2, thumb.height() / 2) & 0xffffff;
        EXPECT_EQ(centre, i < 4 ? 0x1e78c8u : 0x204080u) << i;
    }
    EXPECT_EQ(QSize(b.Preview.Picture().Width(), b.Preview.Picture().Height()), QSize(kW, kH));
    // The preview's picture stays; one decode at a time comes and goes beside it. All at once, the threads
    // would take over a gigabyte.
    EXPECT_LT(grownMb, 4 * kPictureMb + 100 + kFreedButKeptMb) << grownMb << " MB";
}

} // namespace
