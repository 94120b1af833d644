// Tiny files that declare huge pictures: refused before the memory is taken, measured by the peak resident
// size the process reaches while loading them.
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "DecodeBombs.h"
#include "FormatWriters.h"
#include "ImageTestUtil.h"
#include "PeakMemory.h"
#include "TestFiles.h"
#include "platform/image/TImageIO.h"

TEST(DecodeBomb, TinyFilesDeclaringHugePicturesAreRefusedCheaply) {
    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* error = "far too short";
    };
    const TCase cases[] = {
        {"gif-screen.gif", DecodeBombs::GifScreen()},
        {"gif-16000.gif", DecodeBombs::GifFrame(16000, 16000, 16000, 16000)},
        {"gif-frame-on-small-screen.gif", DecodeBombs::GifFrame(10, 10, 16000, 16000)},
        {"rle-16000.bmp", DecodeBombs::RleBmp(16000, 16000)},
        {"odd-header.bmp", DecodeBombs::OddBmp(), "far too short for 10240 x 24576 pixels"},
        {"jpeg-16000.jpg", DecodeBombs::Jpeg(16000, 16000)},
        {"raw-16000.ppm", QByteArray("P6\n16000 16000\n255\n") + QByteArray(64, '\x40')},
        {"plain-16000.pgm", QByteArray("P2\n16000 16000\n255\n") + QByteArray(64, '1')},
        {"text-700mb.png", DecodeBombs::PngLongChunk(700u << 20), "the data ends too early"},
        // A grid of one 64 x 64 tile whose canvas is 1.9 billion pixels wide and 0 high: libheif makes it as
        // high as the tile (found by the fuzzer).
        {"grid-of-zero-height.heic", ReadAll(ImageTest::DataDir() + "grid-of-zero-height.heic"),
         "its data cannot make the 1885954932 x 64 picture it names"},
        // Found by the fuzzer once a picture beyond the shared budget could be decoded alone: a grid of
        // 16000 x 16000 whose tile libheif finds and this reading does not (it took 11 seconds and 1.7 GB),
        // and one whose tile states no size (libheif aborted on it).
        {"grid-of-unnamed-tiles.heic", ReadAll(ImageTest::DataDir() + "heif-grid-of-unnamed-tiles.heic"),
         "its data cannot make the 16000 x 16000 picture it names"},
        {"grid-of-sizeless-tile.heic", ReadAll(ImageTest::DataDir() + "heif-grid-of-sizeless-tile.heic"),
         "its data cannot make the"},
    };
    for (const TCase& c : cases) {
        ResetPeakMemory();
        const long before = PeakMemoryMb();
        TImageIO io;
        TIEBitmap picture;
        QString error;
        const bool loaded = io.LoadFromMemory(c.bytes, picture, &error, {}, TDecodeBound::EachSide, c.name);
        const long grownMb = PeakMemoryMb() - before;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_TRUE(error.contains(c.error)) << c.name << ": " << error.toStdString();
        EXPECT_LT(grownMb, 300) << c.name;
        if (!QByteArray(c.name).endsWith(".gif")) continue;
        // The animation reader takes the same road.
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteAll(path, c.bytes));
        std::vector<TIEBitmap> frames;
        std::vector<int> delays;
        ResetPeakMemory();
        const long framesBefore = PeakMemoryMb();
        EXPECT_FALSE(io.LoadAnimationFrames(path, frames, delays, &error)) << c.name;
        EXPECT_LT(PeakMemoryMb() - framesBefore, 300) << c.name;
    }
}

TEST(DecodeBomb, SmallRunLengthAndGifPicturesStillLoad) {
    TImageIO io;
    TIEBitmap picture;
    QString error;
    ASSERT_TRUE(io.LoadFromMemory(DecodeBombs::RleBmp(300, 200), picture, &error, {}, TDecodeBound::EachSide,
                                  "runs.bmp"))
        << error.toStdString();
    EXPECT_EQ(picture.Width(), 300);
    EXPECT_EQ(picture.Pixel(299, 199) & 0xFFFFFF, 0x204080u);
    ASSERT_TRUE(io.LoadFromMemory(DecodeBombs::GifFrame(40, 30, 40, 30), picture, &error, {},
                                  TDecodeBound::EachSide, "small.gif"))
        << error.toStdString();
    EXPECT_EQ(picture.Width(), 40);
}

// HEIF files of a few hundred bytes whose grid composes a picture of 16000 x 16000 out of one small tile,
// told or not told by the size the file announces: refused as damaged (a grid's own tiles cover its
// canvas) before libheif allocates the picture (it would take 3 GB for each). A grid of the size it announces
// still loads.
TEST(DecodeBomb, HeifGridsComposingHugePicturesAreRefusedCheaply) {
    QImage flat(64, 64, QImage::Format_RGB32);
    flat.fill(QColor(30, 120, 200));
    const QByteArray single = FormatWriters::Heic(flat);
    if (single.isEmpty()) GTEST_SKIP() << "libheif has no HEVC encoder";
    const FormatWriters::THevcPicture tile = FormatWriters::HevcPictureOf(single);
    ASSERT_FALSE(tile.coded.isEmpty());

    TImageIO io;
    TIEBitmap picture;
    QString error;
    ASSERT_TRUE(io.LoadFromMemory(FormatWriters::HeicGrid(tile, 64, 64, 2, 2, 128, 128), picture, &error, {},
                                  TDecodeBound::EachSide, "grid.heic"))
        << error.toStdString();
    ASSERT_EQ(QSize(picture.Width(), picture.Height()), QSize(128, 128));
    EXPECT_LE(std::abs(int(picture.Pixel(100, 100) & 0xff) - 200), 8);

    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const TCase cases[] = {
        {"announced.heic", FormatWriters::HeicGrid(tile, 64, 64, 1, 1, 16000, 16000),
         "\"announced.heic\" is damaged or incomplete: its data cannot make the 16000 x 16000 picture it "
         "names"},
        {"small-announced.heic", FormatWriters::HeicGrid(tile, 64, 64, 1, 1, 16000, 16000, 64, 64),
         "\"small-announced.heic\" is damaged or incomplete: its data cannot make the 16000 x 16000 picture "
         "it names"},
        {"narrow-announced.heic", FormatWriters::HeicGrid(tile, 64, 64, 16, 16, 16000, 16000, 64, 16000),
         "\"narrow-announced.heic\" is damaged or incomplete: its data cannot make the 16000 x 16000 picture "
         "it names"},
        // Grid data in two pieces: libheif's own limit, set to the announced size, refuses it.
        {"split.heic", FormatWriters::HeicGrid(tile, 64, 64, 1, 1, 16000, 16000, 64, 64, true),
         "Security limit exceeded"},
    };
    for (const TCase& c : cases) {
        ASSERT_LT(c.bytes.size(), 1024) << c.name;
        ResetPeakMemory();
        const long before = PeakMemoryMb();
        EXPECT_FALSE(io.LoadFromMemory(c.bytes, picture, &error, {}, TDecodeBound::EachSide, c.name))
            << c.name;
        EXPECT_TRUE(error.contains(c.error)) << c.name << ": " << error.toStdString();
        EXPECT_LT(PeakMemoryMb() - before, 100) << c.name;
    }
}
