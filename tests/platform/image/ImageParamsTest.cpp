// What a load learns about a file besides its pixels (sample layout and resolution), the header-only read
// that learns the same without decoding, files that are not regular files, and loads on several threads.
#include "platform/image/TImageIO.h"

#include "FormatWriters.h"
#include "JxrWriter.h"
#include "TestGif.h"
#include "platform/image/ImageTestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <tiffio.h>

using namespace ImageTest;

namespace {

// Converts dots per inch to dots per metre, rounded to the nearest whole number: 300 dpi gives 300
// / 0.0254 = 11811.02, so 11811.
int DotsPerMetre(int dpi) {
    return int(std::lround(dpi / 0.0254));
}

// Builds a 13 x 7 CoordBitmap picture in the given format. A dpi of zero or less leaves Qt's own
// default resolution, and the cases expect such files to read back as 96.
QImage Picture(QImage::Format format, int dpi) {
    QImage image = CoordBitmap(13, 7).Image().convertToFormat(format);
    if (dpi > 0) {
        image.setDotsPerMeterX(DotsPerMetre(dpi));
        image.setDotsPerMeterY(DotsPerMetre(dpi));
    }
    return image;
}

// Writes a 9 x 4 single-channel 16-bit TIFF in which every sample is 1000, with the resolution
// stored per centimetre: 150 dpi is stored as 150 / 2.54 = 59.06, and the loader must turn that
// back into 150. The ASSERT_NE returns only from this helper, so the caller goes on after a failed
// open.
void WriteTiff(const QString& path, float dpi) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(t, nullptr);
    const int w = 9, h = 4;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi / 2.54f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi / 2.54f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    std::vector<uint16_t> row(w, 1000);
    // The last argument is the sample plane, which is always 0 because the samples are stored
    // contiguously.
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    TIFFClose(t);
}

// Loads the file and reads its header alone: both give the layout and resolution asked for, and the header
// read gives the type and size of the picture the load decoded.
void ExpectLayout(const QString& path, int bits, int samples, int dpi) {
    // Two separate objects, so the header read's Params cannot inherit anything the load filled
    // in.
    TImageIO loader, header;
    TIEBitmap picture;
    QString error;
    ASSERT_TRUE(loader.LoadFromFile(path, picture, &error)) << error.toStdString();
    EXPECT_EQ(loader.Params.BitsPerSample, bits);
    EXPECT_EQ(loader.Params.SamplesPerPixel, samples);
    EXPECT_EQ(loader.Params.DpiX, dpi);
    EXPECT_EQ(loader.Params.DpiY, dpi);
    ASSERT_TRUE(header.ReadParams(path, &error)) << error.toStdString();
    EXPECT_EQ(header.Params.FileType, loader.Params.FileType);
    // The load is given no target size, so the size of the decoded picture is the file's own, and
    // the header read must report exactly that.
    EXPECT_EQ(header.Params.OriginalWidth, picture.Width());
    EXPECT_EQ(header.Params.OriginalHeight, picture.Height());
    EXPECT_EQ(header.Params.BitsPerSample, bits);
    EXPECT_EQ(header.Params.SamplesPerPixel, samples);
    EXPECT_EQ(header.Params.DpiX, dpi);
    EXPECT_EQ(header.Params.DpiY, dpi);
}

class ImageParamsTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    // QTemporaryDir removes itself and its contents when the fixture is destroyed, so every test
    // starts in an empty directory.
    QTemporaryDir fDir;
};

TEST_F(ImageParamsTest, EveryDecoderReportsLayoutAndResolution_HeaderReadAgrees) {
    struct TCase {
        QString name;
        int bits, samples, dpi; // dpi 96: the file states none
    };
    // Only rgb.png, photo.jpg and indexed.bmp are given a resolution. Every other file is saved
    // with dpi 0 and is expected to report 96.
    ASSERT_TRUE(Picture(QImage::Format_RGB32, 300).save(Path("rgb.png")));
    ASSERT_TRUE(Picture(QImage::Format_Grayscale8, 0).save(Path("grey.png")));
    ASSERT_TRUE(Picture(QImage::Format_ARGB32, 0).save(Path("alpha.png")));
    ASSERT_TRUE(Picture(QImage::Format_RGB32, 72).save(Path("photo.jpg")));
    ASSERT_TRUE(Picture(QImage::Format_Grayscale8, 0).save(Path("grey.jpg")));
    // The expected layout for this file is 8 bits and 1 sample: one palette index per pixel, not
    // the three colour channels it maps to.
    ASSERT_TRUE(Picture(QImage::Format_Indexed8, 100).save(Path("indexed.bmp")));
    ASSERT_TRUE(Picture(QImage::Format_RGB32, 0).save(Path("rgb.bmp")));
    ASSERT_TRUE(Picture(QImage::Format_Grayscale8, 0).save(Path("grey.pgm")));
    WriteTiff(Path("grey16.tif"), 150);
    QByteArray gif;
    GifFileType* writer = OpenGifWriter(gif);
    // A 4 x 3 frame of palette indices 0 to 3. Four colours need 2 bits, which is what the
    // four.gif case expects as bits per sample.
    const GifPixelType pixels[12] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    PutGifFrame(writer, GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR}, 0, 0, 4,
                3, pixels);
    EGifCloseFile(writer, nullptr);
    ASSERT_TRUE(WriteAll(Path("four.gif"), gif));

    const TCase cases[] = {
        {"rgb.png", 8, 3, 300},  {"grey.png", 8, 1, 96}, {"alpha.png", 8, 4, 96},
        {"photo.jpg", 8, 3, 72}, {"grey.jpg", 8, 1, 96}, {"indexed.bmp", 8, 1, 100},
        {"rgb.bmp", 8, 3, 96},   {"grey.pgm", 8, 1, 96}, {"grey16.tif", 16, 1, 150},
        {"four.gif", 2, 1, 96},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ExpectLayout(Path(c.name), c.bits, c.samples, c.dpi);
    }

    // The JPEG 2000 fixtures: the header read and the load agree.
    for (const char* name : {"tiny.jp2", "levels.j2k"}) {
        TImageIO loader, header;
        TIEBitmap picture;
        ASSERT_TRUE(loader.LoadFromFile(DataDir() + name, picture, nullptr));
        ASSERT_TRUE(header.ReadParams(DataDir() + name, nullptr));
        EXPECT_EQ(header.Params.SamplesPerPixel, loader.Params.SamplesPerPixel) << name;
        EXPECT_EQ(header.Params.BitsPerSample, loader.Params.BitsPerSample) << name;
        EXPECT_EQ(header.Params.OriginalWidth, picture.Width()) << name;
    }
}

TEST_F(ImageParamsTest, LibraryAndOwnReadersReportLayoutAndResolution_HeaderReadAgreesAndStopsEarly) {
    using namespace FormatWriters;
    struct TCase {
        QString name;
        QByteArray bytes; // empty: written otherwise, or not possible here
        int bits, samples, dpi;
    };
    const QImage opaque = CoordBitmap(21, 13).Image();
    QImage translucent = opaque.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(3, 4, qRgba(10, 20, 30, 40));
    // The grey texture holds 4 x 2 pixels of one 8-bit channel, so 8 bytes of data follow its
    // header. The 565 texture uses 16 bits per pixel, so 4 x 2 x 2 = 16 bytes follow.
    QByteArray grey = DdsHeader(4, 2, 0x20000, nullptr, 8, 0xff);
    grey.append(8, '\x80');
    // Its case expects 6 bits per sample because the widest of the three masks, green 0x07e0, has
    // six bits set.
    QByteArray rgb565 = DdsHeader(4, 2, 0x40, nullptr, 16, 0xf800, 0x07e0, 0x001f);
    rgb565.append(16, '\x55');
    // A 4 x 4 texture is exactly one compressed block: 8 bytes for DXT1 and 16 bytes for DXT5. The
    // DXT5 case expects 4 samples and the DXT1 case 3.
    const QByteArray bc1 = DdsHeader(4, 4, 0x4, "DXT1") + QByteArray("\x06\xCD\x5C\x19\xE4\xE4\xE4\xE4", 8);
    const QByteArray bc3 = DdsHeader(4, 4, 0x4, "DXT5") + QByteArray(16, '\x11');
    const QByteArray box = EmfRecord(43, EmfParams({0, 0, 30, 20}));
    // WriteJxr writes straight to disk, so the JXR case leaves its bytes empty and the loop does
    // not write it.
    ASSERT_TRUE(WriteJxr(Path("300dpi.jxr"), opaque, 300));
    const TCase cases[] = {
        {"alpha.webp", WebpStill(translucent, true), 8, 4, 96},
        {"lossy.webp", WebpStill(opaque, false), 8, 3, 96},
        {"anim.webp", WebpAnimation({translucent, translucent.mirrored()}, {50, 70}), 8, 4, 96},
        {"s.heic", Heic(opaque), 8, 3, 96},
        {"300dpi.jxr", {}, 8, 3, 300},
        {"grey.dds", grey, 8, 1, 96},
        {"565.dds", rgb565, 6, 3, 96},
        {"bc1.dds", bc1, 8, 3, 96},
        {"bc3.dds", bc3, 8, 4, 96},
        {"s.emf", Emf(40, 30, box), 8, 3, 96},
        {"s.wmf", Wmf(40, 30, WmfRecord(0x041B, {300, 450, 0, 0}), 0), 8, 3, 96},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Heic() yields empty bytes when it cannot encode. Among the empty-byte cases, only the
        // HEIC one is skipped; any other empty case is a file already on disk.
        if (c.name.endsWith(".heic") && c.bytes.isEmpty()) continue; // no HEVC encoder here
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(WriteAll(Path(c.name), c.bytes));
        }
        ExpectLayout(Path(c.name), c.bits, c.samples, c.dpi);
    }

    // A WebP cut off in its pixel data: the header still reads, the picture does not.
    const QByteArray still = WebpStill(opaque, false);
    // Keeping the first half keeps the header, so the 21 x 13 size is still known, while the pixel
    // data is cut short.
    ASSERT_TRUE(WriteAll(Path("cut.webp"), still.left(still.size() / 2)));
    TImageIO io;
    TIEBitmap picture;
    ASSERT_TRUE(io.ReadParams(Path("cut.webp"), nullptr));
    EXPECT_EQ(QSize(io.Params.OriginalWidth, io.Params.OriginalHeight), QSize(21, 13));
    EXPECT_FALSE(io.LoadFromFile(Path("cut.webp"), picture, nullptr));
}

TEST_F(ImageParamsTest, ReadParams_HeaderOfAHugePictureReadsWithoutDecoding_DamageIsAnError) {
    // A JPEG header claiming 40000 x 30000 pixels with the data of 16 x 16 behind it.
    QByteArray jpeg;
    {
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::red);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(small.save(&buffer, "jpg"));
    }
    // This is the baseline SOF0 marker. After FF C0 come a 2-byte length and a 1-byte precision,
    // so bytes 5–6 hold the height and bytes 7–8 the width, high byte first. Here 30000 becomes
    // 0x75, 0x30.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = char(30000 >> 8);
    jpeg[sof + 6] = char(30000 & 0xff);
    jpeg[sof + 7] = char(40000 >> 8);
    jpeg[sof + 8] = char(40000 & 0xff);
    ASSERT_TRUE(WriteAll(Path("huge.jpg"), jpeg));
    TImageIO io;
    QString error;
    ASSERT_TRUE(io.ReadParams(Path("huge.jpg"), &error)) << error.toStdString();
    EXPECT_EQ(io.Params.OriginalWidth, 40000);
    EXPECT_EQ(io.Params.OriginalHeight, 30000);
    TIEBitmap picture;
    // The full load must fail on the same file whose header read just succeeded, which shows that
    // ReadParams stops before the pixel data.
    EXPECT_FALSE(io.LoadFromFile(Path("huge.jpg"), picture, &error));

    // The 8-byte PNG signature followed by 9 bytes of text, 17 in all. The signature is recognised
    // but no valid chunk follows, and the error must say "damaged".
    ASSERT_TRUE(WriteAll(Path("junk.png"), QByteArray("\x89PNG\r\n\x1A\n garbage", 17)));
    EXPECT_FALSE(io.ReadParams(Path("junk.png"), &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
}

TEST_F(ImageParamsTest, OnlyRegularFilesAreOpened_APipeIsNeverWaitedOn) {
    // Opening a FIFO for reading blocks until some writer opens it. The loader must therefore
    // reject it by file type before opening, or this test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(fDir.path()).mkdir("folder.jpg"));
    for (const char* name : {"pipe.jpg", "folder.jpg"}) {
        TImageIO io;
        TIEBitmap picture;
        QString error;
        EXPECT_FALSE(io.LoadFromFile(Path(name), picture, &error)) << name;
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
        // ReadParams must refuse both the pipe and the folder too; its error text is not checked.
        EXPECT_FALSE(io.ReadParams(Path(name), &error)) << name;
    }
}

TEST_F(ImageParamsTest, LoadsOnSeveralThreadsAtOnceGiveTheSamePictures) {
    ASSERT_TRUE(Picture(QImage::Format_RGB32, 0).save(Path("a.jpg")));
    ASSERT_TRUE(Picture(QImage::Format_ARGB32, 0).save(Path("b.png")));
    WriteTiff(Path("c.tif"), 96);
    ASSERT_TRUE(Picture(QImage::Format_Indexed8, 0).save(Path("d.bmp")));
    const QStringList files = {Path("a.jpg"), Path("b.png"), Path("c.tif"), Path("d.bmp"),
                               DataDir() + "tiny.jp2"};
    std::vector<QImage> expected;
    for (const QString& f : files) {
        TImageIO io;
        TIEBitmap b;
        // The reference pictures are loaded on this thread at a requested size of 8 x 8. The
        // threads ask for the same size, so their pictures can be compared for equality.
        ASSERT_TRUE(io.LoadFromFile(f, b, nullptr, QSize(8, 8))) << f.toStdString();
        expected.push_back(b.Image());
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                for (qsizetype i = 0; i < files.size(); ++i) {
                    // Offsetting the start by the thread index means the four threads load
                    // different files at the same moment rather than the same file in lockstep.
                    // For example, thread 2 begins with c.tif.
                    const qsizetype k = (i + t) % files.size();
                    TImageIO io;
                    TIEBitmap b;
                    // A failed load and differing pixels both count as a mismatch. The counter is
                    // atomic because all four threads increment it.
                    if (!io.LoadFromFile(files[k], b, nullptr, QSize(8, 8)) ||
                        b.Image() != expected[size_t(k)])
                        ++mismatches;
                }
        });
    // Every thread is joined before the count is read, so all 4 × 10 × 5 loads have finished.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
