// Tests of the readers beyond JPEG and PNG: TIFF, GIF (first frame and animation), JPEG 2000, BMP, icons,
// the PNM family, TGA and PCX, and recognising formats by extension and by content.
#include "platform/image/TImageIO.h"

#include "FormatWriters.h"
#include "JxrWriter.h"
#include "TestGif.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/ImageTestUtil.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <tiffio.h>

using namespace ImageTest;

namespace {

// Writes v as two bytes, low byte first, as the TGA and PCX headers below expect; for example 300
// (0x012C) gives 0x2C then 0x01. Bits above the sixteenth are dropped.
QByteArray Le16(int v) {
    QByteArray b(2, 0);
    b[0] = char(v & 0xff);
    b[1] = char((v >> 8) & 0xff);
    return b;
}

// Each test gets a fresh temporary directory and one TImageIO. Tests read fIO.Params after a load,
// so what they check there is always the state left by the most recent load through fIO.
class ImageFormatsTest : public ::testing::Test {
protected:
    // Tests reuse names such as "cut.tif", so a later write replaces the earlier file in the same
    // directory.
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }

    // Loads and fails the test with the error text when the load fails.
    TIEBitmap Load(const QString& path, QSize box = {}) {
        // On failure the EXPECT only records the error and the test goes on with whatever b holds,
        // so the checks after it report on that bitmap.
        TIEBitmap b;
        QString error;
        EXPECT_TRUE(fIO.LoadFromFile(path, b, &error, box)) << error.toStdString();
        return b;
    }

    // A damaged file must fail on three counts: the load returns false, the error names the
    // damage, and no partly decoded picture is left in b.
    void ExpectDamaged(const QString& path) {
        TIEBitmap b;
        QString error;
        EXPECT_FALSE(fIO.LoadFromFile(path, b, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains("damaged or incomplete")) << error.toStdString();
        EXPECT_TRUE(b.IsEmpty());
    }

    // ASSERT inside a void helper returns from the helper only. The first wrong pixel ends the
    // scan, but the calling test keeps running.
    void ExpectCoordPixels(const TIEBitmap& b, int w, int h) {
        ASSERT_EQ(b.Width(), w);
        ASSERT_EQ(b.Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(b.Pixel(x, y), CoordPixel(x, y)) << x << "," << y;
    }

    // Writes one sample per format into fDir and returns the paths it wrote.
    QStringList WriteNewFormatSamples();

    QTemporaryDir fDir;
    TImageIO fIO;
};

// ---- TIFF ----

// Writes pages of coordinate-coded pixels; the first page carries the description.
void WriteTiff(const QString& path, int pages, bool alpha, const char* description, uint16_t compression) {
    // "w" creates or replaces the file. encodeName gives the path in the local file-name encoding
    // that libtiff expects.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(t, nullptr);
    // With four rows per strip and h = 11, each page has strips of 4, 4 and 3 rows, so the last
    // strip is short.
    const int w = 23, h = 11, channels = alpha ? 4 : 3;
    // The tags are set again on every pass because TIFFWriteDirectory ends the page, and the next
    // directory starts without them.
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
        if (alpha) {
            // Unassociated alpha means the colour samples are stored as they are, not
            // premultiplied, so CoordPixel values must come back unchanged.
            uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (page == 0 && description) TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description);
        // Samples are interleaved R, G, B (and A), taken from bits 16–23, 8–15 and 0–7 of
        // CoordPixel.
        std::vector<uint8_t> row(size_t(w) * channels);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = CoordPixel(x, y);
                row[size_t(x) * channels] = uint8_t(p >> 16);
                row[size_t(x) * channels + 1] = uint8_t(p >> 8);
                row[size_t(x) * channels + 2] = uint8_t(p);
                // Column 0 is fully transparent and every other column opaque. Tiff_AlphaIsKept
                // checks both cases.
                if (alpha) row[size_t(x) * channels + 3] = x == 0 ? 0 : 255;
            }
            // With contiguous planes the sample argument is 0, and scanlines go in order of y.
            TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
        }
        // Closes this page; TIFFClose after the loop finishes the file.
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

TEST_F(ImageFormatsTest, Tiff_FirstPageDescriptionAndPageCount) {
    // Both passes write the same file name, so each pass checks a freshly written file.
    for (uint16_t compression : {uint16_t(COMPRESSION_NONE), uint16_t(COMPRESSION_LZW)}) {
        WriteTiff(Path("pages.tif"), 3, false, "Harbour at dawn", compression);
        const TIEBitmap b = Load(Path("pages.tif"));
        ExpectCoordPixels(b, 23, 11);
        EXPECT_FALSE(b.HasAlpha());
        EXPECT_EQ(fIO.Params.FileType, ioTIFF);
        // For TIFF, GIF_ImageCount carries the number of pages.
        EXPECT_EQ(fIO.Params.GIF_ImageCount, 3);
        EXPECT_EQ(fIO.Params.ImageDescription, "Harbour at dawn");
    }
}

TEST_F(ImageFormatsTest, Tiff_AlphaIsKept) {
    WriteTiff(Path("alpha.tiff"), 1, true, nullptr, COMPRESSION_NONE);
    const TIEBitmap b = Load(Path("alpha.tiff"));
    ASSERT_TRUE(b.HasAlpha());
    // x = 0 was written with alpha 0, so this pixel's top byte must be 0.
    EXPECT_EQ(b.Pixel(0, 3) >> 24, 0u);
    EXPECT_EQ(b.Pixel(5, 3), CoordPixel(5, 3));
}

TEST_F(ImageFormatsTest, Tiff_TruncatedIsAnError) {
    WriteTiff(Path("cut.tif"), 1, false, "x", COMPRESSION_NONE);
    const QByteArray whole = ReadAll(Path("cut.tif"));
    // A 1000-byte file, for example, is cut to 700 and then to 300 bytes. Each cut overwrites the
    // same file.
    for (double part : {0.7, 0.3}) {
        ASSERT_TRUE(WriteAll(Path("cut.tif"), whole.left(qsizetype(whole.size() * part))));
        ExpectDamaged(Path("cut.tif"));
    }
}

// ---- GIF ----

// Three frames on a 4 x 3 screen: a full first frame (50 ms), a 2 x 2 frame at (1, 1) with a transparent
// index and background disposal (10 ms, shown as 100 ms), and one pixel at (0, 0) (300 ms). frameEnds gets
// the file size after each frame.
QByteArray MakeGif(std::vector<qsizetype>* frameEnds = nullptr) {
    // The frame ends are read from out.size() after each PutGifFrame, so they record how far the
    // output has grown at that point.
    QByteArray out;
    GifFileType* gif = OpenGifWriter(out);
    EGifPutComment(gif, "Three frames");
    // Delays are in hundredths of a second: 5 becomes 50 ms and 30 becomes 300 ms, as
    // Gif_FramesAreComposedWithTheirDisposal expects.
    struct TFrame {
        int left, top, w, h, delay, disposal, transparent;
        std::vector<GifPixelType> pixels;
    };
    // Pixels are row-major. In the 2 x 2 frame, (1,1) = 1, (2,1) = 3, (1,2) = 3 and (2,2) = 2, and
    // index 3 is the transparent one.
    const TFrame frames[] = {
        {0, 0, 4, 3, 5, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, std::vector<GifPixelType>(12, 0)},
        {1, 1, 2, 2, 1, DISPOSE_BACKGROUND, 3, {1, 3, 3, 2}},
        {0, 0, 1, 1, 30, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {2}},
    };
    for (const TFrame& f : frames) {
        PutGifFrame(gif, {f.disposal, false, f.delay, f.transparent}, f.left, f.top, f.w, f.h,
                    f.pixels.data());
        if (frameEnds) frameEnds->push_back(out.size());
    }
    // Writes the trailer and releases the writer. The error code is not checked.
    int error = 0;
    EGifCloseFile(gif, &error);
    return out;
}

TEST_F(ImageFormatsTest, Gif_FirstFrameCountDelayAndComment) {
    ASSERT_TRUE(WriteAll(Path("anim.gif"), MakeGif()));
    // A plain load gives only the first frame: (2,2) is colour 0 even though the second frame
    // paints it 2.
    const TIEBitmap b = Load(Path("anim.gif"));
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 3);
    EXPECT_FALSE(b.HasAlpha());
    EXPECT_EQ(b.Pixel(2, 2), GifColour(0));
    EXPECT_EQ(fIO.Params.FileType, ioGIF);
    EXPECT_EQ(fIO.Params.GIF_ImageCount, 3);
    EXPECT_EQ(fIO.Params.ImageDelayTime, 50);
    EXPECT_EQ(fIO.Params.ImageDescription, "Three frames");
}

TEST_F(ImageFormatsTest, Gif_FramesAreComposedWithTheirDisposal) {
    ASSERT_TRUE(WriteAll(Path("anim.gif"), MakeGif()));
    std::vector<TIEBitmap> frames;
    std::vector<int> delays;
    QString error;
    ASSERT_TRUE(fIO.LoadAnimationFrames(Path("anim.gif"), frames, delays, &error)) << error.toStdString();
    ASSERT_EQ(frames.size(), 3u);
    // Each entry is the frame's delay in ms. The second frame's stored value of 1 (10 ms) comes
    // back raised to 100.
    EXPECT_EQ(delays, (std::vector<int>{50, 100, 300}));
    // Second frame: its transparent pixels let the first frame show through.
    EXPECT_EQ(frames[1].Pixel(1, 1), GifColour(1));
    // (2,1) holds the transparent index, so frame 0's colour 0 shows.
    EXPECT_EQ(frames[1].Pixel(2, 1), GifColour(0));
    EXPECT_EQ(frames[1].Pixel(2, 2), GifColour(2));
    EXPECT_EQ(frames[1].Pixel(0, 0), GifColour(0));
    // Third frame: the second frame's area was cleared, then (0, 0) drawn.
    ASSERT_TRUE(frames[2].HasAlpha());
    EXPECT_EQ(frames[2].Pixel(0, 0), GifColour(2));
    // (1,1) and (2,2) lie inside the disposed 2 x 2 area at (1,1). They are transparent now, even
    // though frame 1 drew colour 1 and colour 2 there.
    EXPECT_EQ(frames[2].Pixel(1, 1) >> 24, 0u);
    EXPECT_EQ(frames[2].Pixel(2, 2) >> 24, 0u);
    // (3,0) is outside every later frame, so it keeps the first frame's colour.
    EXPECT_EQ(frames[2].Pixel(3, 0), GifColour(0));
}

TEST_F(ImageFormatsTest, Gif_TruncatedFirstFrameIsAnErrorLaterFramesAreDropped) {
    std::vector<qsizetype> ends;
    const QByteArray whole = MakeGif(&ends);
    ASSERT_EQ(ends.size(), 3u);
    // Cut inside the first frame's pixel data, and inside the header.
    for (qsizetype cut : {ends[0] - 3, qsizetype(10)}) {
        ASSERT_TRUE(WriteAll(Path("cut.gif"), whole.left(cut)));
        ExpectDamaged(Path("cut.gif"));
        std::vector<TIEBitmap> frames;
        std::vector<int> delays;
        QString error;
        EXPECT_FALSE(fIO.LoadAnimationFrames(Path("cut.gif"), frames, delays, &error));
        EXPECT_TRUE(error.contains("damaged or incomplete")) << error.toStdString();
        EXPECT_TRUE(frames.empty());
    }
    // Cut inside the third frame: the two complete frames remain.
    ASSERT_TRUE(WriteAll(Path("cut.gif"), whole.left(ends[2] - 2)));
    std::vector<TIEBitmap> frames;
    std::vector<int> delays;
    QString error;
    ASSERT_TRUE(fIO.LoadAnimationFrames(Path("cut.gif"), frames, delays, &error)) << error.toStdString();
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(delays.size(), 2u);
    // The result is discarded. The load runs only to refresh fIO.Params, whose count must now be 2
    // and not the 3 frames the file started with.
    Load(Path("cut.gif"));
    EXPECT_EQ(fIO.Params.GIF_ImageCount, 2);
}

TEST_F(ImageFormatsTest, Gif_ScreenOverPixelLimitIsRefused) {
    QByteArray gif = MakeGif();
    // Bytes 6–9 are the little-endian screen width and height. 65535 x 65535 is about 4.3 billion
    // pixels, and that must be refused with "too large" rather than decoded.
    gif[6] = gif[7] = gif[8] = gif[9] = char(0xff); // logical screen 65535 x 65535
    ASSERT_TRUE(WriteAll(Path("huge.gif"), gif));
    TIEBitmap b;
    QString error;
    EXPECT_FALSE(fIO.LoadFromFile(Path("huge.gif"), b, &error));
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();
}

// ---- JPEG 2000 ----

TEST_F(ImageFormatsTest, Jpeg2000_FileAndCodeStreamDecodeExactly) {
    // Both files are read from the test data directory. They must match the coordinate pattern
    // exactly, pixel for pixel.
    ExpectCoordPixels(Load(DataDir() + "tiny.jp2"), 13, 9);
    EXPECT_EQ(fIO.Params.FileType, ioJP2);
    ExpectCoordPixels(Load(DataDir() + "levels.j2k"), 64, 48);
    EXPECT_EQ(fIO.Params.FileType, ioJ2K);
}

TEST_F(ImageFormatsTest, Jpeg2000_ReducedLevelKeepsEachSideAtLeastTheBox) {
    struct TCase {
        QSize box;
        QSize expected;
    };
    // The 64 x 48 stream is halved while both sides stay at least the box. A 20 x 15 box allows 32
    // x 24, because 16 x 12 would be narrower than 20. An 8 x 40 box allows no halving, because 32
    // x 24 is lower than 40. A box larger than the picture gives the full 64 x 48.
    const TCase cases[] = {{QSize(16, 12), QSize(16, 12)},
                           {QSize(20, 15), QSize(32, 24)},
                           {QSize(1, 1), QSize(8, 6)}, // four levels: at most three halvings
                           {QSize(8, 40), QSize(64, 48)},
                           {QSize(640, 480), QSize(64, 48)}};
    for (const TCase& c : cases) {
        const TIEBitmap b = Load(DataDir() + "levels.j2k", c.box);
        EXPECT_EQ(QSize(b.Width(), b.Height()), c.expected) << c.box.width();
        // OriginalWidth reports the stored width whatever level was decoded.
        EXPECT_EQ(fIO.Params.OriginalWidth, 64);
    }
}

TEST_F(ImageFormatsTest, Jpeg2000_TruncatedIsAnError) {
    const QByteArray whole = ReadAll(DataDir() + "levels.j2k");
    ASSERT_FALSE(whole.isEmpty());
    // Keeps the first half of the code stream.
    ASSERT_TRUE(WriteAll(Path("cut.j2k"), whole.left(whole.size() / 2)));
    ExpectDamaged(Path("cut.j2k"));
}

// ---- BMP, icons, PNM ----

TEST_F(ImageFormatsTest, BmpAndIcon_RoundTripThroughQtWriters) {
    const TIEBitmap original = CoordBitmap(19, 7);
    // All three names hold BMP data, so the .dib and .rle extensions must still decode as ioBMP.
    for (const char* name : {"a.bmp", "a.dib", "a.rle"}) {
        ASSERT_TRUE(QImageWriter(Path(name), "bmp").write(original.Image()));
        ExpectCoordPixels(Load(Path(name)), 19, 7);
        EXPECT_EQ(fIO.Params.FileType, ioBMP);
    }
    // Qt alone would show a cut-off BMP with black rows and no complaint.
    const QByteArray whole = ReadAll(Path("a.bmp"));
    // Dropping the last 20 bytes removes pixel data, not the header.
    ASSERT_TRUE(WriteAll(Path("cut.bmp"), whole.left(whole.size() - 20)));
    ExpectDamaged(Path("cut.bmp"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) icon.setPixel(x, y, x < 8 ? CoordPixel(x, y) : qRgba(0, 0, 0, 0));
    ASSERT_TRUE(QImageWriter(Path("a.ico"), "ico").write(icon));
    // A cursor file differs from an icon only in its type field.
    QByteArray cursor = ReadAll(Path("a.ico"));
    // Byte 2 is the low byte of the directory's type: 1 for an icon, 2 for a cursor.
    cursor[2] = 2;
    ASSERT_TRUE(WriteAll(Path("a.cur"), cursor));
    for (const char* name : {"a.ico", "a.cur"}) {
        const TIEBitmap b = Load(Path(name));
        // name[2] is 'i' for "a.ico" and 'c' for "a.cur".
        EXPECT_EQ(fIO.Params.FileType, name[2] == 'i' ? ioICO : ioCUR);
        ASSERT_EQ(b.Width(), 16);
        EXPECT_EQ(b.Pixel(3, 5), CoordPixel(3, 5));
        EXPECT_EQ(b.Pixel(12, 5) >> 24, 0u);
    }
}

TEST_F(ImageFormatsTest, Pnm_PixelsAndFirstComment) {
    // The comment is ANSI text (not valid UTF-8): "Low tide \xe0 Cannes".
    QByteArray ppm("P6\n# Low tide \xe0 Cannes\n# second comment\n3 2\n255\n");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint32_t p = CoordPixel(x, y);
            ppm.append(char(p >> 16)).append(char(p >> 8)).append(char(p));
        }
    ASSERT_TRUE(WriteAll(Path("a.ppm"), ppm));
    ExpectCoordPixels(Load(Path("a.ppm")), 3, 2);
    EXPECT_EQ(fIO.Params.FileType, ioPXM);
    EXPECT_EQ(fIO.Params.ImageDescription, QString::fromUtf8("Low tide \u00e0 Cannes"));

    // Plain P2 with every token on one line: 2 x 1 pixels, maximum 255, values 17 and 240. They
    // become grey 0x11 and 0xF0 in each channel, with opaque alpha. The .pxm extension is read as
    // PNM too.
    ASSERT_TRUE(WriteAll(Path("a.pxm"), "P2 2 1 255 17 240\n"));
    TIEBitmap gray = Load(Path("a.pxm"));
    EXPECT_EQ(gray.Pixel(0, 0), 0xff111111u);
    EXPECT_EQ(gray.Pixel(1, 0), 0xfff0f0f0u);
    // This file has no comment, so nothing from the previous load may carry over into the
    // description.
    EXPECT_TRUE(fIO.Params.ImageDescription.isEmpty());

    // In P1, 1 is black and 0 white, so (0,0) is black and (1,0) white. Alpha is masked off before
    // comparing.
    ASSERT_TRUE(WriteAll(Path("a.pbm"), "P1\n3 1\n1 0 1\n"));
    TIEBitmap mono = Load(Path("a.pbm"));
    EXPECT_EQ(mono.Pixel(0, 0) & 0xffffffu, 0u);
    EXPECT_EQ(mono.Pixel(1, 0) & 0xffffffu, 0xffffffu);
}

// ---- TGA ----

QByteArray TgaHeader(int type, int w, int h, int depth, int descriptor, const QByteArray& id = {},
                     int mapLength = 0, int mapBits = 0) {
    QByteArray head;
    // The 18-byte header holds the id length, the colour-map type (1 only when a map is given) and
    // the image type. Then come the first map index (0), the map length, the map entry bits, the x
    // and y origin (0), width, height, depth and descriptor, followed by the id bytes. The id
    // length fits in one byte.
    head.append(char(id.size())).append(char(mapLength ? 1 : 0)).append(char(type));
    head += Le16(0) + Le16(mapLength);
    head.append(char(mapBits));
    head += Le16(0) + Le16(0) + Le16(w) + Le16(h);
    head.append(char(depth)).append(char(descriptor));
    return head + id;
}

TEST_F(ImageFormatsTest, Tga_KindsAndOrientations) {
    const int w = 5, h = 3;
    // Uncompressed 24-bit, stored bottom-up, with an image id.
    QByteArray plain = TgaHeader(2, w, h, 24, 0, QByteArray("Pier \xc3\xa9t\xc3\xa9"));
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = CoordPixel(x, y);
            plain.append(char(p)).append(char(p >> 8)).append(char(p >> 16));
        }
    ASSERT_TRUE(WriteAll(Path("plain.tga"), plain));
    ExpectCoordPixels(Load(Path("plain.tga")), w, h);
    EXPECT_EQ(fIO.Params.FileType, ioTGA);
    EXPECT_EQ(fIO.Params.ImageDescription, QString::fromUtf8("Pier \u00e9t\u00e9"));

    // Run-length 32-bit with alpha, stored top-down: a run of 4 then 11 raw pixels.
    QByteArray rle = TgaHeader(10, w, h, 32, 0x28);
    rle.append(char(0x83)).append("\x10\x20\x30\x80", 4);
    rle.append(char(10));
    for (int i = 4; i < w * h; ++i) {
        const uint32_t p = CoordPixel(i % w, i / w);
        rle.append(char(p)).append(char(p >> 8)).append(char(p >> 16)).append(char(0xff));
    }
    ASSERT_TRUE(WriteAll(Path("rle.targa"), rle));
    TIEBitmap b = Load(Path("rle.targa"));
    ASSERT_TRUE(b.HasAlpha());
    // (3,0) is the last pixel of the run of four, read back as 0x80302010.
    EXPECT_EQ(b.Pixel(3, 0), 0x80302010u);
    EXPECT_EQ(b.Pixel(4, 0), CoordPixel(4, 0));
    EXPECT_EQ(b.Pixel(4, 2), CoordPixel(4, 2));

    // Colour-mapped, 8-bit indices into a 24-bit map; and 8-bit grey.
    QByteArray mapped = TgaHeader(1, 2, 1, 8, 0x20, {}, 2, 24);
    mapped.append("\x0a\x14\x1e", 3).append("\x28\x32\x3c", 3).append("\x01\x00", 2);
    ASSERT_TRUE(WriteAll(Path("mapped.vda"), mapped));
    b = Load(Path("mapped.vda"));
    EXPECT_EQ(b.Pixel(0, 0), 0xff3c3228u);
    EXPECT_EQ(b.Pixel(1, 0), 0xff1e140au);
    // Type 3 grey: each byte is copied into R, G and B.
    QByteArray grey = TgaHeader(3, 2, 1, 8, 0x20);
    grey.append("\x40\xc0", 2);
    ASSERT_TRUE(WriteAll(Path("grey.icb"), grey));
    b = Load(Path("grey.icb"));
    EXPECT_EQ(b.Pixel(0, 0), 0xff404040u);
    EXPECT_EQ(b.Pixel(1, 0), 0xffc0c0c0u);

    // Nine bytes short leaves the last raw pixels of four bytes each incomplete.
    ASSERT_TRUE(WriteAll(Path("cut.tga"), rle.left(rle.size() - 9)));
    ExpectDamaged(Path("cut.tga"));
    // The plain file is bottom-up, so the missing byte belongs to the last stored row, which is
    // the top row y = 0.
    ASSERT_TRUE(WriteAll(Path("cut2.tga"), plain.left(plain.size() - 1)));
    ExpectDamaged(Path("cut2.tga"));
}

// ---- PCX ----

QByteArray PcxHeader(int w, int h, int bits, int planes, int bytesPerLine) {
    // The 128-byte header: byte 0 is 0x0A, then version 5, encoding 1 (run-length) and bits per
    // pixel. The window's xmax and ymax are w-1 and h-1 at bytes 8 and 10, and xmin and ymin stay
    // 0. Planes are at byte 65 and bytes per plane line at 66.
    QByteArray head(128, 0);
    head[0] = 0x0A;
    head[1] = 5;
    head[2] = 1;
    head[3] = char(bits);
    head.replace(8, 2, Le16(w - 1));
    head.replace(10, 2, Le16(h - 1));
    head[65] = char(planes);
    head.replace(66, 2, Le16(bytesPerLine));
    return head;
}

// Run-length codes a line: values of 0xC0 and above always go in a run.
QByteArray PcxRle(const QByteArray& line) {
    QByteArray out;
    for (qsizetype i = 0; i < line.size();) {
        // Runs stop at 63 because the count is kept in the low six bits of 0xC0 | run.
        qsizetype run = 1;
        while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
        // A single byte of 0xC0 or above would be read as a count, so it gets the count byte 0xC1.
        // For example, "\x01\xC8" codes as 0x01, 0xC1, 0xC8.
        if (run > 1 || (uint8_t(line[i]) & 0xC0) == 0xC0) out.append(char(0xC0 | run));
        out.append(line[i]);
        i += run;
    }
    return out;
}

TEST_F(ImageFormatsTest, Pcx_TrueColourAndPaletteAndTruncation) {
    const int w = 6, h = 4;
    // Each line holds three planes of w bytes: red, then green, then blue. Columns 0–2 all repeat
    // CoordPixel(0, y), which gives the encoder runs of 3. That is why (1,2) expects
    // CoordPixel(0,2).
    QByteArray rgb = PcxHeader(w, h, 8, 3, w);
    for (int y = 0; y < h; ++y) {
        QByteArray line;
        for (int shift : {16, 8, 0})
            for (int x = 0; x < w; ++x) line.append(char(CoordPixel(x < 3 ? 0 : x, y) >> shift));
        rgb += PcxRle(line);
    }
    ASSERT_TRUE(WriteAll(Path("rgb.pcx"), rgb));
    const TIEBitmap b = Load(Path("rgb.pcx"));
    EXPECT_EQ(fIO.Params.FileType, ioPCX);
    ASSERT_EQ(b.Width(), w);
    EXPECT_EQ(b.Pixel(1, 2), CoordPixel(0, 2));
    EXPECT_EQ(b.Pixel(5, 3), CoordPixel(5, 3));

    // A 2 x 1 picture with one 8-bit plane and indices 1 and 200 (0xC8). The 0xC8 goes through the
    // single-byte count case.
    QByteArray indexed = PcxHeader(2, 1, 8, 1, 2);
    indexed += PcxRle(QByteArray("\x01\xC8", 2));
    QByteArray palette(768, 0);
    palette[3] = char(11), palette[4] = char(22), palette[5] = char(33);
    palette[200 * 3] = char(210), palette[200 * 3 + 1] = char(100), palette[200 * 3 + 2] = char(5);
    // The 256-entry RGB palette follows a 0x0C marker at the end of the file. Entry 1 is 11,22,33,
    // read as 0xff0b1621, and entry 200 is 210,100,5, read as 0xffd26405.
    indexed.append(char(0x0C)).append(palette);
    ASSERT_TRUE(WriteAll(Path("indexed.pcx"), indexed));
    const TIEBitmap p = Load(Path("indexed.pcx"));
    EXPECT_EQ(p.Pixel(0, 0), 0xff0b1621u);
    EXPECT_EQ(p.Pixel(1, 0), 0xffd26405u);

    ASSERT_TRUE(WriteAll(Path("cut.pcx"), rgb.left(rgb.size() - 10)));
    ExpectDamaged(Path("cut.pcx"));
    // Removing 769 bytes drops the marker and the whole palette. That must be reported as damage,
    // not decoded with some other palette.
    ASSERT_TRUE(WriteAll(Path("nopalette.pcx"), indexed.left(indexed.size() - 769)));
    ExpectDamaged(Path("nopalette.pcx"));
}

// ---- Recognising formats ----

TEST_F(ImageFormatsTest, IsKnownReadFormat_EveryReadableExtensionAndNoOther) {
    // The path has a directory and an upper-case extension, so matching must ignore case and look
    // only at the final suffix.
    for (const char* ext :
         {"tif", "tiff", "fax", "g3n",  "g3f",  "jpg",   "jpeg", "jpe",   "pcx", "bmp", "dib",
          "rle", "ico",  "cur", "png",  "tga",  "targa", "vda",  "icb",   "vst", "pix", "pxm",
          "ppm", "pgm",  "pbm", "jp2",  "j2k",  "jpc",   "j2c",  "gif",   "wmf", "emf", "dds",
          "wdp", "jxr",  "hdp", "heic", "heif", "heics", "avcs", "heifs", "webp"})
        EXPECT_TRUE(TImageIO::IsKnownReadFormat(QString("dir/Name.") + QString(ext).toUpper())) << ext;
    // The empty extension gives "dir/name." with a trailing dot, which must not be taken as a
    // known format.
    for (const char* ext : {"avi", "mp4", "mkv", "txt", "avif", ""})
        EXPECT_FALSE(TImageIO::IsKnownReadFormat(QString("dir/name.") + ext)) << ext;
}

TEST_F(ImageFormatsTest, FileTypeFromContent_Signatures) {
    struct TCase {
        QByteArray head;
        TIOFileType type;
    };
    // Only the head of a file is passed. The two ftyp cases differ in their brands: the one
    // listing msf1 must be taken as HEIF, and the plain isom/mp41 one must not.
    const TCase cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), ioJPEG},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), ioPNG},
        {QByteArray("II*\0", 4), ioTIFF},
        {QByteArray("MM\0*", 4), ioTIFF},
        {QByteArray("GIF89a"), ioGIF},
        {QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12), ioJP2},
        {QByteArray("\xFF\x4F\xFF\x51", 4), ioJ2K},
        {QByteArray("BM") + QByteArray(20, '\0'), ioBMP},
        {QByteArray("\0\0\1\0\1\0", 6), ioICO},
        {QByteArray("\0\0\2\0\1\0", 6), ioCUR},
        {QByteArray("P6\n"), ioPXM},
        {PcxHeader(4, 4, 8, 3, 4), ioPCX},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8L", 16), ioWEBP},
        {QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0mif1heic",
                    24),
         ioHEIF},
        {QByteArray("\0\0\0\x1C"
                    "ftypmp42\0\0\0\0isommp42msf1",
                    28),
         ioHEIF},
        {QByteArray("\0\0\0\x18"
                    "ftypisom\0\0\0\0isommp41",
                    24),
         ioUnknown},
        {QByteArray("II\xBC\x01", 4), ioJXR},
        {QByteArray("DDS \x7C\0\0\0", 8), ioDDS},
        {QByteArray("\x01\0\0\0", 4) + QByteArray(36, '\0') + QByteArray(" EMF"), ioEMF},
        {QByteArray("\xD7\xCD\xC6\x9A\0\0", 6), ioWMF},
        {QByteArray("\x01\0\x09\0\0\x03", 6), ioWMF},
        {QByteArray("plain text"), ioUnknown},
        {QByteArray(), ioUnknown},
    };
    // On failure the case is identified by its bytes in hex.
    for (const TCase& c : cases)
        EXPECT_EQ(TImageIO::FileTypeFromContent(c.head), c.type) << c.head.toHex().toStdString();
}

} // namespace

namespace {

// ---- Variants of PNG and JPEG that other writers produce ----

TEST_F(ImageFormatsTest, Png_EveryPixelKindDecodesLikeQtDoes) {
    // Alpha is x * 23, from 0 at x = 0 up to 230 at x = 10, so every column has its own alpha over
    // the coordinate colours.
    QImage base(11, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x)
            base.setPixel(x, y, (CoordPixel(x, y) & 0xffffff) | uint32_t(x * 23) << 24);
    const QImage::Format formats[] = {
        QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_Mono,  QImage::Format_Indexed8,
        QImage::Format_RGB888,     QImage::Format_RGBA64,      QImage::Format_ARGB32};
    for (QImage::Format f : formats) {
        const QImage variant = base.convertToFormat(f);
        ASSERT_TRUE(QImageWriter(Path("v.png"), "png").write(variant)) << int(f);
        const TIEBitmap b = Load(Path("v.png"));
        // Several conversions lose alpha or precision, so the reference is Qt's own reading of the
        // written file, not base.
        const QImage expected = QImage(Path("v.png"), "png").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(b.Width(), 11);
        // Alpha is expected only when the written variant had it and Qt's read also reports it;
        // Grayscale8, for example, has none.
        EXPECT_EQ(b.HasAlpha(), expected.hasAlphaChannel() && variant.hasAlphaChannel()) << int(f);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                const uint32_t got = b.Pixel(x, y), want = expected.pixel(x, y);
                // Colour may differ by at most 1 under ColourDistance. Alpha, when present, must
                // match exactly.
                ASSERT_LE(ColourDistance(got, want), 1) << "format " << int(f) << " at " << x << "," << y;
                if (b.HasAlpha()) {
                    ASSERT_EQ(got >> 24, want >> 24) << int(f);
                }
            }
    }
}

TEST_F(ImageFormatsTest, Jpeg_GreyscaleFileComesOutGrey) {
    QImage grey(16, 16, QImage::Format_Grayscale8);
    // 90 is 0x5a, hence 0xff5a5a5a. JPEG is lossy, so a distance of 2 is allowed.
    grey.fill(90);
    ASSERT_TRUE(QImageWriter(Path("g.jpg"), "jpeg").write(grey));
    const TIEBitmap b = Load(Path("g.jpg"));
    EXPECT_LE(ColourDistance(b.Pixel(8, 8), 0xff5a5a5au), 2);
}

// ---- Damaged files of every kind ----

// One small file of each format read through a library or our own player (HEIF only when libheif can
// encode here).
QStringList ImageFormatsTest::WriteNewFormatSamples() {
    using namespace FormatWriters;
    const QImage picture = CoordBitmap(21, 13).Image();
    QImage red(12, 8, QImage::Format_RGB32), blue(12, 8, QImage::Format_RGB32);
    // The two 12 x 8 frames become the animation below, shown for 50 and 70 ms.
    red.fill(0xffc83214u);
    blue.fill(0xff1e8cdcu);
    // An 8 x 4 DXT1 surface has two 4 x 4 blocks of 8 bytes each. The same block is used twice.
    QByteArray bc1 = DdsHeader(8, 4, 0x4, "DXT1");
    for (int i = 0; i < 2; ++i) bc1 += QByteArray("\x06\xCD\x5C\x19\xE4\xE4\xE4\xE4", 8);
    // 0xAARRGGBB becomes 0x00BBGGRR with alpha dropped: 0xffc83214 gives 0x1432c8.
    const uint32_t c = ColorRef(0xffc83214u);
    const QByteArray emfRecords = EmfRecord(39, EmfParams({1, 0, c, 0})) + EmfRecord(37, EmfParams({1})) +
                                  EmfRecord(43, EmfParams({0, 0, 30, 20}));
    // WMF parameters are 16-bit words, so the colour is split into its low and high halves: 0x32c8
    // and 0x0014.
    const QByteArray wmfRecords = WmfRecord(0x02FC, {0, int(c & 0xffff), int(c >> 16), 0}) +
                                  WmfRecord(0x012D, {0}) + WmfRecord(0x041B, {300, 450, 0, 0});
    // Heic returns an empty array when libheif has no HEVC encoder. The loop below then leaves
    // that file out.
    const std::pair<QString, QByteArray> files[] = {
        {"s.webp", WebpStill(picture, true)},
        {"a.webp", WebpAnimation({red, blue}, {50, 70})},
        {"s.heic", Heic(picture)},
        {"s.dds", bc1},
        {"s.emf", Emf(40, 30, emfRecords)},
        {"s.wmf", Wmf(40, 30, wmfRecords, 1)},
    };
    QStringList paths;
    for (const auto& [name, bytes] : files) {
        if (bytes.isEmpty()) continue;
        EXPECT_TRUE(WriteAll(Path(name), bytes));
        paths << Path(name);
    }
    // JPEG XR is written straight to its file by WriteJxr, so it is added whatever the other
    // formats gave.
    EXPECT_TRUE(WriteJxr(Path("s.jxr"), picture));
    paths << Path("s.jxr");
    return paths;
}

// Cut off in the middle, each of them says so.
TEST_F(ImageFormatsTest, NewFormats_CutFilesSayWhy) {
    for (const QString& sample : WriteNewFormatSamples()) {
        const QByteArray whole = ReadAll(sample);
        // The cut copy keeps the sample's suffix, so the extension still points at the same
        // format.
        const QString cut = Path("cut." + QFileInfo(sample).suffix());
        ASSERT_TRUE(WriteAll(cut, whole.left(whole.size() / 2)));
        TIEBitmap b;
        QString error;
        EXPECT_FALSE(fIO.LoadFromFile(cut, b, &error)) << sample.toStdString();
        EXPECT_TRUE(error.contains("damaged or incomplete"))
            << sample.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(b.IsEmpty());
    }
}

// Reading only the header gives the stored size without decoding a pixel.
TEST_F(ImageFormatsTest, NewFormats_HeaderOnlyReadsGiveTheSizeAndNoPixels) {
    for (const QString& sample : WriteNewFormatSamples()) {
        SCOPED_TRACE(sample.toStdString());
        TIEBitmap whole;
        ASSERT_TRUE(fIO.LoadFromFile(sample, whole, nullptr));
        const QByteArray data = ReadAll(sample);
        TIOParams params;
        QString error;
        // No box is given; params collects OriginalWidth and OriginalHeight, and error collects
        // the message.
        ImageCodecs::TSource src{sample, data, QSize(), TDecodeBound::EachSide, params, &error};
        src.headerOnly = true;
        TIEBitmap out;
        bool ok = false;
        // The loader is chosen from the first 64 bytes. An unrecognised sample ends the test
        // through FAIL.
        switch (TImageIO::FileTypeFromContent(data.left(64))) {
        case ioWEBP:
            ok = ImageCodecs::LoadWebp(src, &out, nullptr, nullptr);
            break;
        case ioHEIF:
            ok = ImageCodecs::LoadHeif(src, out);
            break;
        case ioJXR:
            ok = ImageCodecs::LoadJxr(src, out);
            break;
        case ioDDS:
            ok = ImageCodecs::LoadDds(src, out);
            break;
        case ioWMF:
            ok = ImageCodecs::LoadWmf(src, out);
            break;
        case ioEMF:
            ok = ImageCodecs::LoadEmf(src, out);
            break;
        default:
            FAIL() << "not recognised";
        }
        EXPECT_TRUE(ok) << error.toStdString();
        // A header-only read must leave out empty and still fill in the same size a full decode
        // gives.
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(QSize(params.OriginalWidth, params.OriginalHeight), QSize(whole.Width(), whole.Height()));
    }
}

// Worker threads decode pictures side by side: every format gives the same picture as on one thread.
TEST_F(ImageFormatsTest, NewFormats_SameResultOnSeveralThreadsAtOnce) {
    const QStringList samples = WriteNewFormatSamples();
    std::vector<QImage> expected;
    for (const QString& sample : samples) {
        TIEBitmap b;
        // The reference pictures are decoded once on this thread, through fIO.
        ASSERT_TRUE(fIO.LoadFromFile(sample, b, nullptr)) << sample.toStdString();
        expected.push_back(b.Image());
    }
    // One counter per thread, so no two threads ever write the same element.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            TImageIO io;
            for (int round = 0; round < 5; ++round)
                for (qsizetype i = 0; i < samples.size(); ++i) {
                    TIEBitmap b;
                    // Shifting the index by t starts each thread on a different file; thread 1,
                    // for example, starts with samples[1]. A failed load leaves b empty and shows
                    // up as a mismatch.
                    io.LoadFromFile(samples[(i + t) % samples.size()], b, nullptr);
                    // The comparison adds 1 for each picture that differs from its reference.
                    mismatches[size_t(t)] += b.Image() != expected[size_t((i + t) % samples.size())];
                }
        });
    for (std::thread& w : workers) w.join();
    // Comparing the whole vector shows which thread saw differences.
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Small valid files of every format, cut off at many lengths and with bytes scrambled: every load must
// end in a picture or an error, never a crash (the suite also runs under the address sanitizer).
TEST_F(ImageFormatsTest, DamagedFilesOfEveryFormat_NeverCrash) {
    const TIEBitmap picture = CoordBitmap(21, 13);
    TImageIO writer;
    ASSERT_TRUE(writer.SaveToFile(Path("s.jpg"), picture, nullptr));
    ASSERT_TRUE(writer.SaveToFile(Path("s.png"), picture, nullptr));
    ASSERT_TRUE(QImageWriter(Path("s.bmp"), "bmp").write(picture.Image()));
    ASSERT_TRUE(QImageWriter(Path("s.ico"), "ico").write(picture.Image()));
    ASSERT_TRUE(QImageWriter(Path("s.ppm"), "ppm").write(picture.Image()));
    WriteTiff(Path("s.tif"), 2, false, "d", COMPRESSION_LZW);
    ASSERT_TRUE(WriteAll(Path("s.gif"), MakeGif()));
    // A 2 x 2 top-down run-length TGA with the id "id": one run of 4 copies of a single pixel.
    QByteArray tga = TgaHeader(10, 2, 2, 24, 0x20, "id");
    tga.append(char(0x83)).append("\x01\x02\x03", 3);
    ASSERT_TRUE(WriteAll(Path("s.tga"), tga));
    // Four columns in 3 planes give 12 bytes per line, so 24 bytes cover two lines. All 24 are
    // 0x55, which PcxRle codes as one run crossing the line boundary.
    QByteArray pcx = PcxHeader(4, 2, 8, 3, 4) + PcxRle(QByteArray(24, '\x55'));
    ASSERT_TRUE(WriteAll(Path("s.pcx"), pcx));
    QStringList samples = {Path("s.jpg"), Path("s.png"),          Path("s.bmp"),           Path("s.ico"),
                           Path("s.ppm"), Path("s.tif"),          Path("s.gif"),           Path("s.tga"),
                           Path("s.pcx"), DataDir() + "tiny.jp2", DataDir() + "levels.j2k"};
    samples += WriteNewFormatSamples();
    // Xorshift with a fixed non-zero seed gives the same damage on every run. A seed of 0 would
    // only ever give 0.
    uint32_t seed = 12345;
    auto random = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (const QString& sample : samples) {
        const QByteArray whole = ReadAll(sample);
        ASSERT_FALSE(whole.isEmpty()) << sample.toStdString();
        const QString target = Path("damaged." + QFileInfo(sample).suffix());
        std::vector<QByteArray> variants;
        // The step is a fortieth of the size, but at least 1. A 2000-byte file, for example, is
        // cut at 0, 50, …, 1950 bytes, so an empty file is tried as well.
        for (qsizetype cut = 0; cut < whole.size(); cut += std::max<qsizetype>(1, whole.size() / 40))
            variants.push_back(whole.left(cut));
        for (int i = 0; i < 40; ++i) {
            QByteArray scrambled = whole;
            // Four random positions, which may repeat, get random byte values.
            for (int k = 0; k < 4; ++k) scrambled[random() % scrambled.size()] = char(random());
            variants.push_back(scrambled);
        }
        for (const QByteArray& v : variants) {
            ASSERT_TRUE(WriteAll(target, v));
            TIEBitmap b;
            QString error;
            // Either the load fails with a message and an empty bitmap, or it succeeds with a
            // picture. Nothing in between is accepted.
            if (!fIO.LoadFromFile(target, b, &error)) {
                EXPECT_FALSE(error.isEmpty()) << sample.toStdString();
                EXPECT_TRUE(b.IsEmpty());
            } else {
                EXPECT_FALSE(b.IsEmpty()) << sample.toStdString();
            }
            std::vector<TIEBitmap> frames;
            std::vector<int> delays;
            // Only GIF and WebP samples go through the animation path. Its result is ignored,
            // because here only finishing without a crash matters.
            if (sample.endsWith(".gif") || sample.endsWith(".webp"))
                fIO.LoadAnimationFrames(target, frames, delays, &error);
        }
    }
}

} // namespace
