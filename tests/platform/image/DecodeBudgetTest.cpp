// Every reader draws the memory of its decoding from the process's budget before it allocates: a load that
// does not fit waits for others to give memory back (and gives up when stopped), one that never could is
// refused with the not-enough-memory message, and a thread that already holds memory is never made to wait
// for more. A PNG that is only needed small decodes small.
#include <QBuffer>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <thread>

#include "FormatWriters.h"
#include "JxrWriter.h"
#include "PeakMemory.h"
#include "ProgramRun.h"
#include "platform/core/MemoryBudget.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/TImageIO.h"

using namespace ImageTest;
using namespace FormatWriters;

namespace {

// The process's budget at the given limits (alone 0: the same as limit) until the guard ends.
[[nodiscard]] auto BudgetLimit(qint64 bytes, qint64 alone = 0) {
    TMemoryBudget::Process().SetLimit(bytes, alone);
    return qScopeGuard([] {
        TMemoryBudget::Process().SetLimit(TMemoryBudget::DefaultLimit(), TMemoryBudget::DefaultAloneLimit());
    });
}

QImage Flat(int w, int h, QRgb rgb) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(rgb);
    return image;
}

QByteArray Encoded(const QImage& image, TIOFileType type) {
    QByteArray out;
    EXPECT_TRUE(TImageIO::EncodeToMemory(TIEBitmap(image), type, out, nullptr)) << type;
    return out;
}

QByteArray EmfFilled(int w, int h) {
    return Emf(w, h,
               EmfRecord(39, EmfParams({1, 0, 0x3264c8, 0})) + EmfRecord(37, EmfParams({1})) +
                   EmfRecord(43, EmfParams({0, 0, w, h})));
}

// A load on a thread of its own.
std::future<bool> LoadOnThread(TImageIO& io, const QByteArray& data, const QString& name, QString& error,
                               TIEBitmap& out) {
    return std::async(std::launch::async, [&io, data, name, &error, &out] {
        return io.LoadFromMemory(data, out, &error, {}, TDecodeBound::EachSide, name);
    });
}

TEST(DecodeBudget, EveryReaderIsRefusedWhenItsPictureCanNeverFit) {
    constexpr int kSide = 256; // 256 KiB as a picture, far more than the budget below
    const QImage flat = Flat(kSide, kSide, 0xff3264c8u);
    QTemporaryDir dir;
    const QString jxr = dir.filePath("p.jxr");
    ASSERT_TRUE(WriteJxr(jxr, flat));
    QByteArray ico;
    {
        QBuffer buffer(&ico);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "ico").write(flat));
    }
    QByteArray dds = DdsHeader(kSide, kSide, 0x40, nullptr, 32, 0xff0000, 0xff00, 0xff);
    dds.append(QByteArray(kSide * kSide * 4, '\x40'));
    const QByteArray heic = Heic(flat);
    struct TCase {
        const char* name;
        QByteArray data;
    };
    const TCase cases[] = {
        {"p.jpg", Encoded(flat, ioJPEG)},
        {"p.png", Encoded(flat, ioPNG)},
        {"p.tif", Encoded(flat, ioTIFF)},
        {"p.gif", Encoded(flat, ioGIF)},
        {"p.bmp", Encoded(flat, ioBMP)},
        {"p.ico", ico},
        {"p.ppm", Encoded(flat, ioPXM)},
        {"p.tga", Encoded(flat, ioTGA)},
        {"p.pcx", Encoded(flat, ioPCX)},
        {"p.jp2", Encoded(flat, ioJP2)},
        {"p.webp", WebpStill(flat, true)},
        {"p.heic", heic},
        {"p.dds", dds},
        {"p.emf", EmfFilled(kSide, kSide)},
        {"p.wmf", Wmf(kSide, kSide, WmfRecord(0x041B, {kSide * 15, kSide * 15, 0, 0}), 0)},
        {"p.jxr", ReadAll(jxr)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.data.isEmpty()) continue; // no HEVC encoder
        TImageIO io;
        TIEBitmap picture;
        QString error;
        {
            const auto limit = BudgetLimit(64 * 1024);
            EXPECT_FALSE(io.LoadFromMemory(c.data, picture, &error, {}, TDecodeBound::EachSide, c.name));
            EXPECT_TRUE(error.contains("is too large to load")) << error.toStdString();
            EXPECT_TRUE(picture.IsEmpty());
        }
        ASSERT_TRUE(io.LoadFromMemory(c.data, picture, &error, {}, TDecodeBound::EachSide, c.name))
            << error.toStdString();
        EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(kSide, kSide));
        EXPECT_EQ(TMemoryBudget::Process().InUse(), 0);
    }
}

// The memory a load really takes, in bytes: the growth of the process's peak resident size.
qint64 PeakGrowthOfLoad(const QByteArray& data, const char* name) {
    malloc_trim(0);
    const auto residentKb = [](const char* field) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return qint64(0);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field)) return line.mid(6).trimmed().split(' ').first().toLongLong();
        return qint64(0);
    };
    ResetPeakMemory();
    const qint64 before = residentKb("VmRSS:");
    TImageIO io;
    TIEBitmap picture;
    QString error;
    EXPECT_TRUE(io.LoadFromMemory(data, picture, &error, {}, TDecodeBound::EachSide, name))
        << error.toStdString();
    return (residentKb("VmHWM:") - before) * 1024;
}

// One picture size gets one answer in every format: a reader that needs more than the budget shared by all
// decodes (lossless WebP keeps a copy of its own, JPEG 2000 four bytes a sample) decodes its picture alone
// rather than being refused. What each reader draws from the budget is what it really takes, and a picture
// beyond what the program lets one decode take is refused saying so.
TEST(DecodeBudget, OneSizeLoadsInEveryFormatAndEachReaderDrawsWhatItTakes) {
    constexpr int kSide = 1600;
    constexpr qint64 kPicture = qint64(kSide) * kSide * 4;
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            row[x] = 0xff000000u | uint32_t((x * 7 + y * 3) & 0xff) << 16 | uint32_t((x ^ y) & 0xff) << 8 |
                     uint32_t((x + y) & 0xff);
    }
    const QByteArray png = Encoded(image, ioPNG);
    // An icon holding one PNG entry of that size (its directory's sizes say 256, as for any larger entry).
    QByteArray ico;
    Put16(ico, 0);
    Put16(ico, 1);
    Put16(ico, 1);
    ico.append(4, '\0');
    Put16(ico, 1);
    Put16(ico, 32);
    Put32(ico, png.size());
    Put32(ico, 22);
    ico += png;
    struct TCase {
        const char* name;
        QByteArray data;
        // libde265's threads keep memory of their own from one decode to the next: what a HEIF decode takes
        // does not show in the process's peak.
        bool measured = true;
    };
    const TCase cases[] = {
        {"p.jpg", Encoded(image, ioJPEG)},
        {"p.png", png},
        {"p.tif", Encoded(image, ioTIFF)},
        {"p.gif", Encoded(image, ioGIF)},
        {"p.ico", ico},
        {"p.pcx", Encoded(image, ioPCX)},
        {"p.jp2", Encoded(image, ioJP2)},
        {"lossless.webp", WebpStill(image, true)},
        {"p.heic", Heic(image), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.data.isEmpty()) continue; // no HEVC encoder
        TImageIO io;
        TIEBitmap picture;
        QString error;
        {
            const auto limit = BudgetLimit(kPicture * 5 / 4, kPicture * 5);
            EXPECT_TRUE(io.LoadFromMemory(c.data, picture, &error, {}, TDecodeBound::EachSide, c.name))
                << error.toStdString();
            EXPECT_EQ(picture.Width(), kSide);
        }
#if defined(__SANITIZE_ADDRESS__)
        continue; // the sanitizer's allocator keeps and pads memory: what a load takes cannot be read
#endif
        if (!c.measured) continue;
        const qint64 taken = PeakGrowthOfLoad(c.data, c.name);
        {
            const auto limit = BudgetLimit(taken * 13 / 10 + (2 << 20));
            EXPECT_TRUE(io.LoadFromMemory(c.data, picture, &error, {}, TDecodeBound::EachSide, c.name))
                << "draws more than the " << (taken >> 20) << " MB it takes: " << error.toStdString();
        }
        {
            const auto limit = BudgetLimit(taken * 8 / 10 - (2 << 20));
            EXPECT_FALSE(io.LoadFromMemory(c.data, picture, &error, {}, TDecodeBound::EachSide, c.name))
                << "draws far less than the " << (taken >> 20) << " MB it takes";
            EXPECT_TRUE(error.contains("is too large to load") &&
                        error.contains("one picture may take at most"))
                << error.toStdString();
        }
    }
}

TEST(DecodeBudget, ALoadWaitsForMemoryToComeBackAndGivesUpWhenStopped) {
    const auto limit = BudgetLimit(1 << 20);
    const QByteArray png = Encoded(Flat(256, 256, 0xff3264c8u), ioPNG); // 256 KiB as a picture
    TMemoryLease others;
    ASSERT_EQ(others.Hold(TMemoryBudget::Process(), 900 * 1024), TMemoryBudget::TGrant::Granted);

    TImageIO io;
    TIEBitmap picture;
    QString error;
    std::future<bool> waiting = LoadOnThread(io, png, "w.png", error, picture);
    ASSERT_TRUE(WaitUntil([] { return TMemoryBudget::Process().Waiting() == 1; }));
    others.Release();
    EXPECT_TRUE(waiting.get()) << error.toStdString();
    EXPECT_EQ(picture.Width(), 256);

    ASSERT_EQ(others.Hold(TMemoryBudget::Process(), 900 * 1024), TMemoryBudget::TGrant::Granted);
    std::atomic<bool> stop{false};
    io.Cancel = &stop;
    std::future<bool> stopped = LoadOnThread(io, png, "s.png", error, picture);
    ASSERT_TRUE(WaitUntil([] { return TMemoryBudget::Process().Waiting() == 1; }));
    stop = true;
    TMemoryBudget::Process().Wake();
    EXPECT_FALSE(stopped.get());
    EXPECT_EQ(error.toStdString(), "Loading \"s.png\" was stopped.");
    EXPECT_EQ(TMemoryBudget::Process().InUse(), 900 * 1024);
}

// A worker keeps its picture's memory while it works on the picture and loads a second one meanwhile (as a
// decoder inside a decoder would); another thread waits for memory the worker holds. The worker's load must
// not queue behind that thread: each would wait for the other for ever.
TEST(DecodeBudget, AThreadHoldingMemoryIsNotMadeToWaitBehindOneThatWaitsForIt) {
    const auto limit = BudgetLimit(700 * 1024);
    const QByteArray png = Encoded(Flat(256, 256, 0xff3264c8u), ioPNG);   // 256 KiB
    const QByteArray large = Encoded(Flat(384, 384, 0xff3264c8u), ioPNG); // 576 KiB

    TImageIO worker, inner, other;
    worker.KeepMemory = true;
    TIEBitmap kept, second, third;
    QString workerError, otherError;
    std::promise<void> otherWaits;
    std::future<bool> nested = std::async(std::launch::async, [&] {
        if (!worker.LoadFromMemory(png, kept, &workerError, {}, TDecodeBound::EachSide, "kept.png"))
            return false;
        otherWaits.get_future().wait();
        const bool loaded =
            inner.LoadFromMemory(png, second, &workerError, {}, TDecodeBound::EachSide, "inner.png");
        kept.Clear();
        worker.ReleaseMemory();
        return loaded;
    });
    ASSERT_TRUE(WaitUntil([] { return TMemoryBudget::Process().InUse() > 0; }));
    std::atomic<bool> giveUp{false};
    other.Cancel = &giveUp;
    std::future<bool> waiting = LoadOnThread(other, large, "large.png", otherError, third);
    ASSERT_TRUE(WaitUntil([] { return TMemoryBudget::Process().Waiting() == 1; }));
    otherWaits.set_value();
    const bool finished = nested.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the threads wait for each other";
    if (!finished) { // lets both threads end, so the failure is reported
        giveUp = true;
        TMemoryBudget::Process().Wake();
    }
    EXPECT_TRUE(nested.get()) << workerError.toStdString();
    EXPECT_EQ(waiting.get(), finished) << otherError.toStdString();
    if (finished) {
        EXPECT_EQ(third.Width(), 384);
    }
}

// Quadrants of colours whose channels differ; the top left one may be fully transparent (in a colour that
// must not show through anywhere).
QImage Quadrants(int w, int h, bool clearTopLeft) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c =
                y < h / 2 ? (x < w / 2 ? 0xffc83214u : 0xff1e8cdcu) : (x < w / 2 ? 0xff50c83cu : 0xffdcb41eu);
            if (clearTopLeft && y < h / 2 && x < w / 2) c = 0x00ff00ffu;
            image.setPixel(x, y, c);
        }
    return image;
}

// A PNG written through libpng, interlaced when asked (Qt writes no interlaced PNG).
QByteArray Png(const QImage& source, bool interlaced) {
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(DecodeBudget, APngNeededSmallDecodesAtAFractionAndDrawsOnlyThatMuch) {
    struct TCase {
        const char* name;
        QImage image;
        bool interlaced;
        QSize expected; // for a box of 100 x 100
    };
    const TCase cases[] = {
        {"opaque", Quadrants(1000, 600, false), false, QSize(100, 60)},
        // A tenth of 1005 columns: the block at column 50 holds two transparent and eight opaque columns.
        {"transparent", Quadrants(1005, 600, true), false, QSize(101, 60)},
        {"interlaced", Quadrants(1000, 600, false), true, QSize(1000, 600)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = Png(c.image, c.interlaced);
        // Enough for the tenth; the whole picture only for the interlaced one, which is decoded whole.
        const auto limit = BudgetLimit(c.interlaced ? 3 << 20 : 200 * 1024);
        TImageIO io;
        TIEBitmap picture;
        QString error;
        ASSERT_TRUE(
            io.LoadFromMemory(png, picture, &error, QSize(100, 100), TDecodeBound::FitInside, "q.png"))
            << error.toStdString();
        ASSERT_EQ(QSize(picture.Width(), picture.Height()), c.expected);
        EXPECT_EQ(QSize(io.Params.OriginalWidth, io.Params.OriginalHeight), c.image.size());
        const int w = picture.Width(), h = picture.Height();
        const bool transparent = QByteArray(c.name) == "transparent";
        EXPECT_EQ(picture.Pixel(w / 4, h / 4) >> 24, transparent ? 0u : 0xffu);
        if (!transparent) {
            EXPECT_EQ(picture.Pixel(w / 4, h / 4), 0xffc83214u);
        }
        EXPECT_EQ(picture.Pixel(w * 3 / 4, h / 4), 0xff1e8cdcu);
        EXPECT_EQ(picture.Pixel(w / 4, h * 3 / 4), 0xff50c83cu);
        EXPECT_EQ(picture.Pixel(w * 3 / 4, h * 3 / 4), 0xffdcb41eu);
        if (transparent) { // the mean is the opaque colour at eight tenths opacity
            EXPECT_EQ(picture.Pixel(50, 10), 0xcc1e8cdcu) << std::hex << picture.Pixel(50, 10);
        }
        if (c.interlaced) continue;
        // The whole picture would not fit the budget: only the reduced one was drawn.
        EXPECT_FALSE(io.LoadFromMemory(png, picture, &error, {}, TDecodeBound::EachSide, "q.png"));
        EXPECT_TRUE(error.contains("is too large to load")) << error.toStdString();
    }
}

} // namespace
