// The picture grid: thumbnails decoded on worker threads and handed to the user-interface thread, visible
// cells first with requests for cells scrolled away dropped, the byte-bounded cache and a changed file shown
// anew, "cannot be read" cells, and selection by mouse and keys.
#include <QBackingStore>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <utime.h>

#include "EventWait.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/MemoryBudget.h"
#include "platform/image/Thumbnail.h"
#include "widgets/TImageMView.h"

namespace {

QImage Solid(int w, int h, QRgb rgb) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(rgb);
    return img;
}

// Records every thumbnail decode (path and thread); can hold the decoding threads until released, all of
// them or only the one that decodes holdOnly.
struct TDecodeLog {
    std::mutex mutex;
    std::condition_variable released;
    bool hold = false;
    QString holdOnly;
    QStringList paths;
    std::vector<Qt::HANDLE> threads;

    TDecodeLog() {
        SetThumbnailDecodeHook([this](const QString& path, QSize, bool) {
            std::unique_lock<std::mutex> lock(mutex);
            paths << path;
            threads.push_back(QThread::currentThreadId());
            released.wait(lock, [this, &path] { return !hold || (!holdOnly.isEmpty() && path != holdOnly); });
        });
    }
    ~TDecodeLog() {
        Release();
        SetThumbnailDecodeHook(nullptr);
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = false;
        }
        released.notify_all();
    }
    // A copy sharing nothing with the list the decoding threads append to.
    QStringList Paths() {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList copy;
        for (const QString& p : paths) copy << QString(p.constData(), p.size());
        return copy;
    }
};

class TImageMViewTest : public ::testing::Test {
protected:
    QString Path(int i) const { return fDir.path() + QString("/p%1.png").arg(i, 3, 10, QChar('0')); }
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(Solid(40, 30, qRgb(i % 256, 100, 200)).save(Path(i)));
    }
    // A grid of 64-pixel cells, 4 columns by about 2 rows on screen.
    std::unique_ptr<TImageMView> Grid(int count, int threads) {
        auto grid = std::make_unique<TImageMView>(nullptr, threads);
        grid->SetThumbSize(64, 64);
        grid->resize(4 * 69 + 5 + grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth(),
                     140);
        for (int i = 0; i < count; ++i) grid->AppendImage(Path(i), QString::number(i + 1), "", i);
        grid->show();
        return grid;
    }
    static bool WaitForAll(TImageMView& grid) {
        return WaitForEvent([&] { return grid.WaitingVisible() == 0; });
    }
    QTemporaryDir fDir;
};

TEST_F(TImageMViewTest, ThumbnailsAreDecodedOnWorkersAndArriveOnTheInterfaceThread) {
    MakeFiles(12);
    TDecodeLog log;
    auto grid = Grid(12, 0);
    EXPECT_EQ(grid->LoaderThreads(), TThumbnailLoader::AvailableCores());
    std::vector<Qt::HANDLE> arrivalThreads;
    QObject::connect(grid.get(), &TImageMView::OnThumbnailArrived,
                     [&](int) { arrivalThreads.push_back(QThread::currentThreadId()); });
    // The cells of the last row show only their texts: their thumbnails come after the ones in view.
    ASSERT_TRUE(WaitForEvent([&] {
        const auto [from, to] = grid->VisibleRange();
        for (int i = from; i < to; ++i)
            if (grid->ThumbState(i) != TImageMView::tsReady) return false;
        return true;
    }));
    const auto [first, last] = grid->VisibleRange();
    EXPECT_EQ(first, 0);
    EXPECT_GE(last, 8);
    for (int i = first; i < last; ++i) {
        ASSERT_EQ(grid->ThumbState(i), TImageMView::tsReady) << i;
        EXPECT_EQ(grid->Thumbnail(i).pixel(10, 10), qRgb(i % 256, 100, 200)) << i;
    }
    ASSERT_FALSE(arrivalThreads.empty());
    for (Qt::HANDLE t : arrivalThreads) EXPECT_EQ(t, QThread::currentThreadId());
    std::lock_guard<std::mutex> lock(log.mutex);
    for (Qt::HANDLE t : log.threads) EXPECT_NE(t, QThread::currentThreadId());
}

TEST_F(TImageMViewTest, VisibleCellsComeFirst_CellsScrolledAwayAreNeverDecoded) {
    MakeFiles(80);
    TDecodeLog log;
    log.hold = true;
    auto grid = Grid(80, 1);
    // The one worker takes the first visible cell and is held there.
    ASSERT_TRUE(WaitForEvent([&] { return !log.Paths().isEmpty(); }));
    EXPECT_EQ(log.Paths().first(), Path(0));
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const auto [first, last] = grid->VisibleRange();
    ASSERT_EQ(last, 80);
    log.Release();
    ASSERT_TRUE(WaitForAll(*grid));
    ASSERT_TRUE(WaitForEvent([&] { return grid->Cache().Count() >= 1 + (last - first); }));
    const QStringList decoded = log.Paths();
    // After the held one: the cells now on screen first, then at most the row above them; nothing between.
    ASSERT_GE(decoded.size(), 1 + (last - first));
    for (int k = 1; k <= last - first; ++k) EXPECT_GE(decoded[k], Path(first)) << decoded[k].toStdString();
    for (const QString& path : decoded.mid(1)) EXPECT_GE(path, Path(first - grid->Columns()));
    EXPECT_FALSE(decoded.contains(Path(1)));
    EXPECT_FALSE(decoded.contains(Path(40)));
}

TEST_F(TImageMViewTest, AThumbnailFinishedButNotYetReceivedIsNotDecodedAgain) {
    MakeFiles(5);
    TDecodeLog log;
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.hold = true;
        log.holdOnly = Path(4);
    }
    auto grid = Grid(5, 1);
    // The one decoding thread finishes the first four while the interface thread does not take them in
    // (it runs no events here); it has handed the fourth over once it starts on the fifth, where it is held.
    ASSERT_TRUE(WaitUntil([&] { return log.Paths().size() == 5; }));
    EXPECT_EQ(log.Paths().last(), Path(4));
    // Showing the grid again looks at every file at once and asks for what is not in the cache yet: the four
    // on their way and the one being decoded.
    grid->hide();
    grid->show();
    log.Release();
    ASSERT_TRUE(WaitForAll(*grid));
    EXPECT_EQ(log.Paths().size(), 5);
}

TEST_F(TImageMViewTest, TouchingAFileShowsItAnew) {
    ASSERT_TRUE(Solid(40, 30, qRgb(200, 10, 10)).save(Path(0)));
    TDecodeLog log;
    auto grid = Grid(1, 1);
    ASSERT_TRUE(WaitForAll(*grid));
    EXPECT_EQ(grid->Thumbnail(0).pixel(5, 5), qRgb(200, 10, 10));

    // New content and a later modification time, as a program saving over the file leaves it.
    ASSERT_TRUE(Solid(40, 30, qRgb(10, 10, 200)).save(Path(0)));
    struct utimbuf times {};
    times.actime = times.modtime = time(nullptr) + 10;
    ASSERT_EQ(utime(QFile::encodeName(Path(0)).constData(), &times), 0);
    EXPECT_TRUE(WaitForEvent([&] { return grid->Thumbnail(0).pixel(5, 5) == qRgb(10, 10, 200); }));
    EXPECT_EQ(log.Paths().count(Path(0)), 2);

    // A touch alone (same bytes, new time) makes the file a new one too.
    times.actime = times.modtime = time(nullptr) + 20;
    ASSERT_EQ(utime(QFile::encodeName(Path(0)).constData(), &times), 0);
    EXPECT_TRUE(WaitForEvent([&] { return log.Paths().count(Path(0)) == 3; }));
}

TEST_F(TImageMViewTest, ARefilledGridPaintsCachedThumbnailsWithoutDecodingThemAgain) {
    MakeFiles(4);
    TDecodeLog log;
    auto grid = Grid(4, 1);
    ASSERT_TRUE(WaitForAll(*grid));
    // As a sort refills the grid: the same files in another order.
    grid->Clear();
    for (int i = 3; i >= 0; --i) grid->AppendImage(Path(i), "", "", i);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(log.Paths().size(), 4);
    // What the window shows now, as it last painted itself (grabbing would paint it afresh).
    auto* shown = dynamic_cast<QImage*>(grid->backingStore()->paintDevice());
    ASSERT_NE(shown, nullptr);
    for (int cell = 0; cell < 4; ++cell) {
        const QPoint at = grid->viewport()->mapTo(grid.get(), grid->ThumbnailRect(cell).center());
        EXPECT_EQ(shown->pixel(at), qRgb((3 - cell) % 256, 100, 200)) << cell;
    }
}

TEST_F(TImageMViewTest, UnreadableFilesGetCannotBeReadCells) {
    MakeFiles(1);
    ASSERT_TRUE(WriteAll(fDir.path() + "/empty.jpg", {}));
    ASSERT_TRUE(WriteAll(fDir.path() + "/damaged.png", QByteArray("\x89PNG\r\n\x1A\n broken", 16)));
    ASSERT_EQ(mkfifo(QFile::encodeName(fDir.path() + "/pipe.jpg").constData(), 0600), 0);
    TImageMView grid(nullptr, 2);
    grid.resize(400, 300);
    const QStringList names = {"p000.png", "empty.jpg", "damaged.png", "pipe.jpg", "gone.jpg"};
    for (int i = 0; i < names.size(); ++i) grid.AppendImage(fDir.path() + "/" + names[i], "", names[i], i);
    grid.show();
    ASSERT_TRUE(WaitForAll(grid));
    EXPECT_EQ(grid.ThumbState(0), TImageMView::tsReady);
    for (int i = 1; i < names.size(); ++i) {
        EXPECT_EQ(grid.ThumbState(i), TImageMView::tsFailed) << names[i].toStdString();
        EXPECT_FALSE(grid.ThumbError(i).isEmpty());
    }
    EXPECT_FALSE(grid.grab().isNull());
}

TEST(ThumbnailCache, BoundedInBytesLeastRecentlyUsedLeavesFirst) {
    const QImage a = Solid(10, 10, 1), b = Solid(10, 10, 2), c = Solid(10, 10, 3);
    TThumbnailCache cache(2 * a.sizeInBytes());
    const TThumbnailKey ka{"/a", 1, 1, {10, 10}}, kb{"/b", 1, 1, {10, 10}}, kc{"/c", 1, 1, {10, 10}};
    cache.Insert(ka, a);
    cache.Insert(kb, b);
    ASSERT_NE(cache.Find(ka), nullptr); // a is now the most recently used
    cache.Insert(kc, c);
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Find(kb), nullptr);
    EXPECT_NE(cache.Find(ka), nullptr);
    EXPECT_LE(cache.Bytes(), cache.MaxBytes());
    // The same path with another size or time is another thumbnail.
    EXPECT_EQ(cache.Find(TThumbnailKey{"/a", 1, 2, {10, 10}}), nullptr);
    EXPECT_EQ(cache.Find(TThumbnailKey{"/a", 2, 1, {10, 10}}), nullptr);
    cache.SetMaxBytes(a.sizeInBytes() - 1);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.Bytes(), 0);
}

TEST_F(TImageMViewTest, SelectionByClicksAndKeys_OnlyTheUsersOwnRaiseTheEvent) {
    MakeFiles(10);
    auto grid = Grid(10, 1);
    QSignalSpy selects(grid.get(), &TImageMView::OnImageSelect);
    grid->SetSelectedImage(0);
    grid->SelectAll();
    EXPECT_EQ(grid->MultiSelectedImagesCount(), 10);
    EXPECT_EQ(selects.count(), 0);

    auto click = [&](int i, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, m, grid->CellRect(i).center());
    };
    click(2);
    EXPECT_EQ(grid->MultiSelectedImages(), QList<int>({2}));
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(grid->MultiSelectedImages(), QList<int>({2, 3, 4, 5}));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(grid->MultiSelectedImages(), QList<int>({2, 4, 5}));
    EXPECT_EQ(grid->SelectedImage(), 3);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->MultiSelectedImages(), QList<int>({4}));
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->MultiSelectedImages(), QList<int>({4, 5, 6, 7, 8}));
    EXPECT_EQ(grid->SelectedImage(), 8);
    QTest::keyClick(grid.get(), Qt::Key_End);
    EXPECT_EQ(grid->SelectedImage(), 9);
    EXPECT_EQ(selects.count(), 6);
    EXPECT_EQ(selects.last().at(0).toInt(), 9);
    QTest::keyClick(grid.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->MultiSelectedImagesCount(), 10);
    EXPECT_EQ(selects.count(), 6);
}

} // namespace

namespace {

// A thumbnail job waits for memory other decodes hold when the grid's loader goes: the job gives up, so the
// loader's end does not wait for that memory, and nothing is delivered.
TEST(ThumbnailLoaderMemory, ALoaderEndedWhileAJobWaitsForMemoryDoesNotWaitForIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    ASSERT_TRUE(Solid(256, 256, qRgb(30, 120, 200)).save(path));
    TMemoryBudget& budget = TMemoryBudget::Process();
    budget.SetLimit(1 << 20);
    const auto restore = qScopeGuard([&] { budget.SetLimit(TMemoryBudget::DefaultLimit()); });
    TMemoryLease others;
    ASSERT_EQ(others.Hold(budget, 1 << 20), TMemoryBudget::TGrant::Granted);
    std::atomic<int> delivered{0};
    auto loader = std::make_unique<TThumbnailLoader>(
        1, [&](const TThumbnailKey&, QImage, const QString&) { ++delivered; });
    loader->SetQueue({TThumbnailKey{path, QFileInfo(path).size(), 0, QSize(256, 256)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return budget.Waiting() == 1; }, 60000));
    loader.reset();
    EXPECT_EQ(budget.Waiting(), 0);
    EXPECT_EQ(delivered, 0);
}

} // namespace
