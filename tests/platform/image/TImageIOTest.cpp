// Tests of picture file reading and writing: round trips, damaged and oversized files, EXIF orientation and
// reduced JPEG decoding.
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

#include "platform/image/ImageTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ImageTest;

namespace {

// The reflected CRC-32 with polynomial 0xEDB88320 that PNG chunks use, computed bit by bit: 0u -
// (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
// only for odd values.
uint32_t Crc32(const QByteArray& data) {
    uint32_t crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first: 0x01020304 gives the bytes 01 02 03 04.
QByteArray BigEndian32(uint32_t v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
    return b;
}

// The length counts only the body, while the CRC covers the type and the body.
QByteArray PngChunk(const char* type, const QByteArray& body) {
    const QByteArray typed = QByteArray(type, 4) + body;
    return BigEndian32(uint32_t(body.size())) + typed + BigEndian32(Crc32(typed));
}

// A well-formed PNG header for an RGB picture of the given size followed by a few bytes of pixel data.
QByteArray PngClaiming(uint32_t w, uint32_t h) {
    // After width and height: bit depth 8, colour type 2 (RGB), then compression, filter and
    // interlace all 0.
    QByteArray ihdr = BigEndian32(w) + BigEndian32(h);
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // Only 64 bytes of pixel data, far fewer than the rows the header claims, which is what the
    // size tests rely on.
    const QByteArray idat = qCompress(QByteArray(64, '\0')).mid(4); // zlib stream without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", {});
}

// An APP1 Exif segment holding one orientation entry, in either TIFF byte order.
QByteArray ExifSegment(int orientation, bool littleEndian) {
    // Puts the low byte first for "II" and the high byte first for "MM".
    auto u16 = [&](int v) {
        QByteArray b(2, 0);
        b[littleEndian ? 0 : 1] = char(v & 0xff);
        b[littleEndian ? 1 : 0] = char((v >> 8) & 0xff);
        return b;
    };
    // Built from two 16-bit halves in the same byte order, low half first for little-endian.
    auto u32 = [&](uint32_t v) {
        return littleEndian ? u16(int(v & 0xffff)) + u16(int(v >> 16))
                            : u16(int(v >> 16)) + u16(int(v & 0xffff));
    };
    QByteArray tiff = littleEndian ? QByteArray("II") : QByteArray("MM");
    // TIFF magic 42, the first IFD at offset 8 right after the 8-byte header, and a count of one
    // entry.
    tiff += u16(42) + u32(8) + u16(1);
    // Tag 0x0112 (orientation), type 3 (SHORT), count 1; the value sits inline in the first two
    // bytes of the 4-byte field, padded with zero.
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
    // A next-IFD offset of 0 ends the chain.
    tiff += u32(0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray seg("\xFF\xE1", 2);
    // The big-endian segment length counts its own two bytes but not the marker: the body is 32
    // bytes, so the length is 34.
    seg.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xff));
    return seg + body;
}

// Each test gets its own temporary folder, removed with the fixture, so the fixed file names
// cannot collide between tests.
class TImageIOTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }

    // Saves a picture whose top half is one colour and bottom half another, all three channels different.
    QString SaveHalves(const QString& name, int w, int h) {
        TIEBitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, y < h / 2 ? kTop : kBottom);
        TImageIO io;
        QString error;
        EXPECT_TRUE(io.SaveToFile(Path(name), b, &error)) << error.toStdString();
        return Path(name);
    }

    static constexpr uint32_t kTop = 0xffd2501eu;    // 210, 80, 30
    static constexpr uint32_t kBottom = 0xff2878dcu; // 40, 120, 220
    QTemporaryDir fDir;
};

} // namespace

// Alpha is x * 28, so column 0 is fully transparent; the exact pixel comparison means its colour
// must survive too.
TEST_F(TImageIOTest, Png_RoundTripKeepsEveryPixelAndAlpha) {
    TIEBitmap opaque = CoordBitmap(31, 17);
    QImage alphaImage(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            alphaImage.setPixel(x, y, qRgba(x * 20 + 5, y * 30 + 7, 200 - x * 9, x * 28));
    const TIEBitmap withAlpha(alphaImage);
    // The cast gives both list elements the type const TIEBitmap*, so the braced list can be
    // deduced.
    for (const TIEBitmap* original : {static_cast<const TIEBitmap*>(&opaque), &withAlpha}) {
        TImageIO io;
        QString error;
        ASSERT_TRUE(io.SaveToFile(Path("p.png"), *original, &error)) << error.toStdString();
        TIEBitmap loaded;
        ASSERT_TRUE(io.LoadFromFile(Path("p.png"), loaded, &error)) << error.toStdString();
        EXPECT_EQ(io.Params.FileType, ioPNG);
        ASSERT_EQ(loaded.HasAlpha(), original->HasAlpha());
        ASSERT_EQ(loaded.Width(), original->Width());
        ASSERT_EQ(loaded.Height(), original->Height());
        for (int y = 0; y < loaded.Height(); ++y)
            for (int x = 0; x < loaded.Width(); ++x) ASSERT_EQ(loaded.Pixel(x, y), original->Pixel(x, y));
    }
}

TEST_F(TImageIOTest, Jpeg_RoundTripKeepsColoursInPlace) {
    const QString path = SaveHalves("h.jpg", 48, 32);
    TImageIO io;
    TIEBitmap loaded;
    QString error;
    ASSERT_TRUE(io.LoadFromFile(path, loaded, &error)) << error.toStdString();
    EXPECT_EQ(io.Params.FileType, ioJPEG);
    ASSERT_EQ(loaded.Width(), 48);
    ASSERT_EQ(loaded.Height(), 32);
    EXPECT_FALSE(loaded.HasAlpha());
    // Rows 4 and 28 lie well away from the boundary at row 16, where JPEG blocks blur the two
    // colours together.
    EXPECT_LE(ColourDistance(loaded.Pixel(20, 4), kTop), 6);
    EXPECT_LE(ColourDistance(loaded.Pixel(20, 28), kBottom), 6);
    // JPEG has no alpha, so every loaded pixel must come back opaque.
    EXPECT_EQ(loaded.Pixel(20, 4) >> 24, 0xffu);
}

TEST_F(TImageIOTest, LoadFromFile_FormatFollowsContentNotExtension) {
    TIEBitmap original = CoordBitmap(6, 5);
    TImageIO io;
    ASSERT_TRUE(io.SaveToFile(Path("real.png"), original, nullptr));
    // The PNG bytes are kept unchanged under a .jpg name.
    ASSERT_TRUE(QFile::rename(Path("real.png"), Path("named.jpg")));
    TIEBitmap loaded;
    QString error;
    ASSERT_TRUE(io.LoadFromFile(Path("named.jpg"), loaded, &error)) << error.toStdString();
    EXPECT_EQ(io.Params.FileType, ioPNG);
    EXPECT_EQ(loaded.Pixel(5, 4), CoordPixel(5, 4));
}

TEST_F(TImageIOTest, LoadFromFile_TruncatedFilesGiveAClearError) {
    // Each file is cut to 60% and then 10% of its bytes; the bitmap starts as 3 x 3, so IsEmpty
    // shows a failed load clears it.
    for (const char* name : {"cut.jpg", "cut.png"}) {
        TImageIO io;
        ASSERT_TRUE(io.SaveToFile(Path(name), CoordBitmap(120, 90), nullptr));
        const QByteArray whole = ReadAll(Path(name));
        for (double part : {0.6, 0.1}) {
            ASSERT_TRUE(WriteAll(Path(name), whole.left(int(whole.size() * part))));
            TIEBitmap loaded(3, 3);
            QString error;
            EXPECT_FALSE(io.LoadFromFile(Path(name), loaded, &error)) << name << " " << part;
            EXPECT_TRUE(error.contains("damaged or incomplete")) << error.toStdString();
            EXPECT_TRUE(error.contains(name)) << error.toStdString();
            EXPECT_TRUE(loaded.IsEmpty());
        }
    }
}

// A missing file and a file of unknown format fail with different messages.
TEST_F(TImageIOTest, LoadFromFile_MissingOrUnknownFileIsAnError) {
    TImageIO io;
    TIEBitmap loaded;
    QString error;
    EXPECT_FALSE(io.LoadFromFile(Path("absent.jpg"), loaded, &error));
    EXPECT_TRUE(error.startsWith("Cannot open")) << error.toStdString();
    ASSERT_TRUE(WriteAll(Path("text.xyz"), "just some text"));
    EXPECT_FALSE(io.LoadFromFile(Path("text.xyz"), loaded, &error));
    EXPECT_TRUE(error.contains("format")) << error.toStdString();
}

TEST_F(TImageIOTest, Png_SmallFileClaimingHugeSizeIsRefusedBeforeAllocating) {
    // 16000 x 16000 is under the pixel limit, but a few hundred bytes cannot hold 768 MB of pixel rows.
    ASSERT_TRUE(WriteAll(Path("claim.png"), PngClaiming(16000, 16000)));
    TImageIO io;
    TIEBitmap loaded;
    QString error;
    EXPECT_FALSE(io.LoadFromFile(Path("claim.png"), loaded, &error));
    EXPECT_TRUE(error.contains("far too short for 16000 x 16000")) << error.toStdString();
    // The size is recorded from the header even though the load is refused.
    EXPECT_EQ(io.Params.OriginalWidth, 16000);
}

TEST_F(TImageIOTest, LoadFromFile_OverPixelLimitIsRefused) {
    // 20000 x 20000 is 400 million pixels, over the limit, while 16000 x 16000 (256 million) in
    // the test above is under it.
    ASSERT_TRUE(WriteAll(Path("big.png"), PngClaiming(20000, 20000)));
    // A real JPEG whose frame header is changed to claim 60000 x 60000.
    SaveHalves("big.jpg", 16, 16);
    QByteArray jpeg = ReadAll(Path("big.jpg"));
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // After the SOF0 marker come the length (2 bytes) and precision (1 byte), then height at 5 and
    // 6 and width at 7 and 8, big-endian; odd offsets get 0xEA and even ones 0x60, so both read
    // 0xEA60.
    for (int i : {5, 6, 7, 8}) jpeg[sof + i] = char(i % 2 ? 0xEA : 0x60); // 0xEA60 = 60000
    ASSERT_TRUE(WriteAll(Path("big.jpg"), jpeg));
    for (const char* name : {"big.png", "big.jpg"}) {
        TImageIO io;
        TIEBitmap loaded;
        QString error;
        EXPECT_FALSE(io.LoadFromFile(Path(name), loaded, &error)) << name;
        EXPECT_TRUE(error.contains("too large")) << error.toStdString();
    }
}

TEST_F(TImageIOTest, Exif_Orientation6ComesOutUpright) {
    for (bool little : {true, false}) {
        // Saved anew on each pass, so the segment is inserted into a fresh JPEG for each byte
        // order.
        const QString path = SaveHalves("o.jpg", 40, 24);
        QByteArray data = ReadAll(path);
        // Inserted at offset 2, right after the SOI marker.
        data.insert(2, ExifSegment(6, little));
        ASSERT_TRUE(WriteAll(path, data));
        EXPECT_EQ(TImageIO::ReadExifOrientation(path), 6);

        TImageIO io;
        io.AdjustOrientation = true;
        TIEBitmap upright;
        QString error;
        ASSERT_TRUE(io.LoadFromFile(path, upright, &error)) << error.toStdString();
        EXPECT_EQ(io.Params.EXIF_Orientation, 6);
        // Stored as 40 x 24, so orientation 6 must swap the sides.
        ASSERT_EQ(upright.Width(), 24);
        ASSERT_EQ(upright.Height(), 40);
        // The stored top half was turned a quarter clockwise: it is now the right half.
        EXPECT_LE(ColourDistance(upright.Pixel(20, 20), kTop), 6);
        EXPECT_LE(ColourDistance(upright.Pixel(3, 20), kBottom), 6);

        io.AdjustOrientation = false;
        TIEBitmap asStored;
        ASSERT_TRUE(io.LoadFromFile(path, asStored, &error));
        // With adjustment off the stored 40-wide layout comes back unchanged, even though the
        // orientation is still 6.
        EXPECT_EQ(asStored.Width(), 40);
    }
}

TEST_F(TImageIOTest, Exif_ReducedDecodeBoxAppliesToTheUprightPicture) {
    const QString path = SaveHalves("tall.jpg", 400, 300);
    QByteArray data = ReadAll(path);
    // Stored 400 x 300 and sideways, so the upright picture is 300 x 400.
    data.insert(2, ExifSegment(6, true));
    ASSERT_TRUE(WriteAll(path, data));
    TImageIO io;
    io.AdjustOrientation = true;
    TIEBitmap loaded;
    QString error;
    // Upright the picture is 300 x 400; a box of 150 x 200 allows half size.
    ASSERT_TRUE(io.LoadFromFile(path, loaded, &error, QSize(150, 200))) << error.toStdString();
    // The half-size decode is 200 x 150 as stored, then turned to 150 x 200.
    EXPECT_EQ(QSize(loaded.Width(), loaded.Height()), QSize(150, 200));
}

TEST_F(TImageIOTest, Exif_AbsentOrMalformedMeansOrientation1) {
    const QString path = SaveHalves("plain.jpg", 16, 16);
    EXPECT_EQ(TImageIO::ReadExifOrientation(path), 1);
    QByteArray data = ReadAll(path);
    QByteArray broken = ExifSegment(6, true);
    // The 4 marker and length bytes plus the 6 of "Exif\0\0" put "II" at 10 and 11, so byte 12 is
    // the low byte of the little-endian magic.
    broken[12] = 99; // TIFF magic no longer 42
    data.insert(2, broken);
    EXPECT_EQ(TImageIO::ReadExifOrientation(data), 1);
    // An APP1 segment whose 2-byte length is cut off after one byte.
    EXPECT_EQ(TImageIO::ReadExifOrientation(QByteArray("\xFF\xD8\xFF\xE1\x00", 5)), 1);
}

// In the default bound each side must reach the box: for 100 x 75, a quarter gives 100 x 75
// exactly, while for 120 x 90 a quarter is too small, so half is used. A box side of 0 sets no
// bound on that side, and an empty box means no reduction.
TEST_F(TImageIOTest, Jpeg_ReducedDecodeIsTheSmallestVectorisedScaleThatKeepsTheBound) {
    const QString path = SaveHalves("r.jpg", 400, 300);
    struct TCase {
        QSize box;
        QSize expected;
        TDecodeBound bound = TDecodeBound::EachSide;
    };
    // An eighth, a quarter, a half or the whole: the scales between are slower than the next larger one.
    const TCase cases[] = {
        // Fitted into 50 x 1000 the picture is 50 x 38: an eighth, rounded up, is enough.
        {QSize(50, 1000), QSize(50, 38), TDecodeBound::FitInside},
        {QSize(120, 90), QSize(200, 150), TDecodeBound::FitInside}, // a half, not three eighths
        {QSize(100, 100), QSize(200, 150), TDecodeBound::Cover},    // covering needs 134 x 100
        {QSize(100, 75), QSize(100, 75)},                           // a quarter fits exactly
        {QSize(120, 90), QSize(200, 150)},                          // a quarter would be too small
        {QSize(250, 190), QSize(400, 300)},                         // five eighths would do: the whole
        {QSize(50, 38), QSize(50, 38)},                             // an eighth, rounded up
        {QSize(100, 20), QSize(100, 75)},                           // the longer need decides
        {QSize(50, 1000), QSize(400, 300)},                         // taller than the picture: no reduction
        {QSize(0, 140), QSize(200, 150)},                           // only the height bounds
        {QSize(1920, 1080), QSize(400, 300)},
        {QSize(), QSize(400, 300)},
    };
    // Each load uses a fresh TImageIO so no setting carries over from the last case.
    for (const TCase& c : cases) {
        TImageIO io;
        TIEBitmap loaded;
        QString error;
        ASSERT_TRUE(io.LoadFromFile(path, loaded, &error, c.box, c.bound)) << error.toStdString();
        EXPECT_EQ(QSize(loaded.Width(), loaded.Height()), c.expected)
            << c.box.width() << "x" << c.box.height();
        // The original size is reported even when the decode is reduced.
        EXPECT_EQ(io.Params.OriginalWidth, 400);
        // Row 2 is in the top half at every scale tried.
        EXPECT_LE(ColourDistance(loaded.Pixel(loaded.Width() / 2, 2), kTop), 8);
    }
}

// With a filter set and FitInside, the load decodes at the smallest scale that still covers the
// fitted size and then resamples to exactly that size.
TEST_F(TImageIOTest, FitFilter_MakesThePictureExactlyItsFittedSize) {
    // Fine detail that every filter weighs differently, in all three channels.
    TIEBitmap photo(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            photo.SetPixel(x, y,
                           0xff000000u | uint32_t((x * 7 + y) % 256) << 16 | uint32_t((y * 5) % 256) << 8 |
                               uint32_t((x ^ y) % 256));
    TImageIO writer;
    QString error;
    ASSERT_TRUE(writer.SaveToFile(Path("fit.jpg"), photo, &error, 95)) << error.toStdString();
    ASSERT_TRUE(writer.SaveToFile(Path("fit.png"), photo, &error)) << error.toStdString();
    struct TCase {
        QSize box, fitted;
    };
    const TCase cases[] = {
        {QSize(120, 120), QSize(120, 90)},  // the width limits: exactly the box's
        {QSize(300, 150), QSize(200, 150)}, // the height limits
        {QSize(100, 75), QSize(100, 75)},   // a quarter exactly: decoded at that scale
        {QSize(57, 1000), QSize(57, 43)},   // from a quarter, scaled row by row
        {QSize(45, 1000), QSize(45, 34)},   // from an eighth, scaled after decoding
        {QSize(800, 600), QSize(400, 300)}, // fits already: never enlarged
    };
    for (const char* name : {"fit.jpg", "fit.png"})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(name) + " in " + std::to_string(c.box.width()) + "x" +
                         std::to_string(c.box.height()));
            TImageIO io;
            io.FitFilter = rfLanczos3;
            TIEBitmap fitted;
            ASSERT_TRUE(io.LoadFromFile(Path(name), fitted, &error, c.box, TDecodeBound::FitInside))
                << error.toStdString();
            EXPECT_EQ(QSize(fitted.Width(), fitted.Height()), c.fitted);
            // The public FittedSize must agree with the size the load produced: 57 wide gives 300
            // * 57 / 400 = 42.75, which becomes 43.
            EXPECT_EQ(TImageIO::FittedSize(QSize(400, 300), c.box), c.fitted);
            // The same pixels as the reduced decode scaled afterwards with that filter.
            TImageIO plain;
            TIEBitmap reduced;
            ASSERT_TRUE(plain.LoadFromFile(Path(name), reduced, &error, c.fitted, TDecodeBound::FitInside));
            // Resamples in place, using the same filter as the fitted load.
            TImageProc::Resample(reduced, reduced, c.fitted.width(), c.fitted.height(), rfLanczos3);
            // Compares pixel contents, so the fitted load must match this two-step path exactly.
            EXPECT_TRUE(fitted.Image() == reduced.Image());
        }
    // Without the filter, or for another bound, the load only reduces while decoding.
    TImageIO io;
    TIEBitmap loaded;
    ASSERT_TRUE(io.LoadFromFile(Path("fit.jpg"), loaded, &error, QSize(120, 120), TDecodeBound::FitInside));
    // Without a filter, the 120 x 120 fit stops at the half-size decode, since a quarter (100 x
    // 75) is smaller than the fitted 120 x 90.
    EXPECT_EQ(QSize(loaded.Width(), loaded.Height()), QSize(200, 150));
    io.FitFilter = rfLanczos3;
    ASSERT_TRUE(io.LoadFromFile(Path("fit.jpg"), loaded, &error, QSize(120, 120), TDecodeBound::Cover));
    // With Cover the filter is not applied, so the result is still the half-size decode.
    EXPECT_EQ(QSize(loaded.Width(), loaded.Height()), QSize(200, 150));
}

// Only the extension of the last path component counts: "dir.png/k" is not known, video extensions
// are rejected, and case does not matter.
TEST_F(TImageIOTest, IsKnownReadFormat_ByLowerCasedExtension) {
    struct TCase {
        const char* path;
        bool known;
    };
    const TCase cases[] = {{"a.jpg", true},  {"b.JPEG", true}, {"c.Jpe", true},     {"d.png", true},
                           {"e.avi", false}, {"f.mp4", false}, {"g.mkv", false},    {"h", false},
                           {"i.WMF", true},  {"j.emf", true},  {"dir.png/k", false}};
    for (const TCase& c : cases) EXPECT_EQ(TImageIO::IsKnownReadFormat(c.path), c.known) << c.path;
}

TEST_F(TImageIOTest, SaveToFile_FailureLeavesTheOldFile) {
    ASSERT_TRUE(WriteAll(Path("keep.bmpx"), "old"));
    TImageIO io;
    QString error;
    // The unknown .bmpx extension makes the save fail, and the old file's bytes must remain.
    EXPECT_FALSE(io.SaveToFile(Path("keep.bmpx"), CoordBitmap(4, 4), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(Path("keep.bmpx")), QByteArray("old"));
    EXPECT_FALSE(io.SaveToFile(Path("no/such/folder/x.png"), CoordBitmap(4, 4), &error));
    EXPECT_TRUE(error.startsWith("Cannot save")) << error.toStdString();
    // Saving an empty bitmap is refused without creating a file.
    EXPECT_FALSE(io.SaveToFile(Path("empty.png"), TIEBitmap(), &error));
    EXPECT_FALSE(QFile::exists(Path("empty.png")));
}

TEST_F(TImageIOTest, SaveToFile_EveryWritableTypeRoundTrips) {
    // A picture of 16 colours (every GIF keeps them exactly) and one of more colours than a GIF holds.
    TIEBitmap few(37, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) few.SetPixel(x, y, CoordPixel(x % 4, y % 4));
    // A smooth gradient of 3072 colours, so the lossy writers are judged on a picture they are made for.
    TIEBitmap many(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) many.SetPixel(x, y, qRgb(x * 4, y * 5, 250 - (x + y) * 2));
    struct TCase {
        const char* name;
        TIOFileType type;
        int tolerance; // largest channel difference allowed
    };
    // Every type but JPEG must come back exactly, including the two JPEG 2000 types.
    const TCase cases[] = {{"a.jpg", ioJPEG, 24}, {"a.png", ioPNG, 0},  {"a.bmp", ioBMP, 0},
                           {"a.ppm", ioPXM, 0},   {"a.tif", ioTIFF, 0}, {"a.gif", ioGIF, 0},
                           {"a.tga", ioTGA, 0},   {"a.pcx", ioPCX, 0},  {"a.cur", ioCUR, 0},
                           {"a.jp2", ioJP2, 0},   {"a.j2k", ioJ2K, 0},  {"a.ico", ioICO, 0}};
    for (const TCase& c : cases) {
        for (const TIEBitmap* original :
             {static_cast<const TIEBitmap*>(&few), static_cast<const TIEBitmap*>(&many)}) {
            // ICO is skipped where this build cannot write it.
            if (c.type == ioICO && !TImageIO::CanEncode(ioICO)) continue;
            TImageIO io;
            QString error;
            ASSERT_TRUE(io.SaveToFile(Path(c.name), *original, &error))
                << c.name << ": " << error.toStdString();
            TIEBitmap loaded;
            ASSERT_TRUE(io.LoadFromFile(Path(c.name), loaded, &error))
                << c.name << ": " << error.toStdString();
            // The type is detected from the file's content on load, so this checks the writer
            // really wrote that format.
            EXPECT_EQ(io.Params.FileType, c.type) << c.name;
            ASSERT_EQ(loaded.Width(), original->Width()) << c.name;
            ASSERT_EQ(loaded.Height(), original->Height()) << c.name;
            // A GIF of more than 256 colours keeps them close (median cut), not exact.
            const int tolerance = c.type == ioGIF && original == &many ? 48 : c.tolerance;
            int worst = 0;
            for (int y = 0; y < loaded.Height(); ++y)
                for (int x = 0; x < loaded.Width(); ++x)
                    worst = std::max(worst, ColourDistance(loaded.Pixel(x, y), original->Pixel(x, y)));
            EXPECT_LE(worst, tolerance) << c.name;
        }
    }
}

TEST_F(TImageIOTest, SaveToFile_TransparencyKeptWhereTheFormatHoldsIt) {
    QImage image(20, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, x < 10 ? qRgba(200, 40 + y, 10, 255) : qRgba(0, 0, 0, 0));
    const TIEBitmap picture(image);
    for (const char* name : {"t.gif", "t.tga", "t.cur", "t.jp2", "t.png"}) {
        TImageIO io;
        QString error;
        ASSERT_TRUE(io.SaveToFile(Path(name), picture, &error)) << name << ": " << error.toStdString();
        TIEBitmap loaded;
        ASSERT_TRUE(io.LoadFromFile(Path(name), loaded, &error)) << name << ": " << error.toStdString();
        ASSERT_TRUE(loaded.HasAlpha()) << name;
        EXPECT_EQ(qAlpha(loaded.Pixel(15, 5)), 0) << name;
        // Row 4 gives green 40 + 4 = 44, and full opacity must be kept exactly.
        EXPECT_EQ(loaded.Pixel(3, 4), qRgba(200, 44, 10, 255)) << name;
    }
}

TEST_F(TImageIOTest, SaveToFile_TurnedPictureIsWrittenUpright) {
    // A JPEG stored sideways with orientation 6, loaded upright and saved again, reads orientation 1.
    const QString sideways = SaveHalves("s.jpg", 40, 20);
    QByteArray data = ReadAll(sideways);
    data.insert(2, ExifSegment(6, true));
    ASSERT_TRUE(WriteAll(sideways, data));
    TImageIO io;
    io.AdjustOrientation = true;
    TIEBitmap upright;
    ASSERT_TRUE(io.LoadFromFile(sideways, upright, nullptr));
    ASSERT_EQ(upright.Width(), 20);
    for (const char* name : {"u.jpg"}) {
        // AdjustOrientation is still on when reloading, so a file that kept orientation 6 over
        // upright pixels would come back turned to 40 x 20.
        ASSERT_TRUE(io.SaveToFile(Path(name), upright, nullptr)) << name;
        TIEBitmap again;
        ASSERT_TRUE(io.LoadFromFile(Path(name), again, nullptr)) << name;
        EXPECT_EQ(io.Params.EXIF_Orientation, 1) << name;
        EXPECT_EQ(again.Width(), 20) << name;
        EXPECT_EQ(again.Height(), 40) << name;
    }
}

TEST_F(TImageIOTest, SaveToFile_CursorOverItsLimitIsRefused) {
    TImageIO io;
    QString error;
    // A width of 300 is over the 256 cursor limit the error must name, and no file may be left
    // behind.
    EXPECT_FALSE(io.SaveToFile(Path("big.cur"), CoordBitmap(300, 20), &error));
    EXPECT_TRUE(error.contains("256")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(Path("big.cur")));
}
