// Writing descriptions into picture files: every format and kind of text reads back cleaned; everything but
// the description stays as stored (also as other readers see it: exiv2, libtiff, giflib); damaged files are
// refused untouched; write failures, links and modes.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestGif.h"
#include "TestTiff.h"
#include "platform/core/SafeReplace.h"
#include "platform/image/CaptionFixtures.h"
#include "platform/image/CaptionWriters.h"
#include "platform/image/Exiv2Headers.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/TImageCaptions.h"

using namespace CaptionFixture;
using TImageCaptions::WriteFileCaption;

namespace {

// Big-endian counterpart to the fixture helpers, needed for the 32-bit size field of a resource
// block.
QByteArray Be32(uint32_t v) {
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}

// One Photoshop resource block, padded to an even size.
QByteArray Resource(unsigned id, const QByteArray& data) {
    // Layout: signature, 16-bit id, an empty name padded to two bytes, 32-bit data size, then the
    // data; an odd size gets one zero byte so the next block starts on an even offset.
    QByteArray r = QByteArray("8BIM") + Be16(id) + QByteArray(2, '\0') + Be32(uint32_t(data.size())) + data;
    if (data.size() % 2) r += '\0';
    return r;
}

QByteArray Segment(uint8_t marker, const QByteArray& data) {
    // The length field counts itself and the data but not the two marker bytes.
    return QByteArray("\xFF", 1) + char(marker) + Be16(unsigned(data.size() + 2)) + data;
}

// The marker segments before the start of scan, and the rest of the file from it on.
struct TJpegParts {
    QList<QByteArray> segments;
    QByteArray scan;
};
// Walks the segments from just after the two start bytes, taking each length from the two bytes
// after its marker, until the start-of-scan marker or until fewer than four bytes remain; the scan
// part keeps that marker and everything after it.
TJpegParts SplitJpeg(const QByteArray& jpeg) {
    TJpegParts parts;
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && uint8_t(jpeg[pos + 1]) != 0xDA) {
        // For example FF E1 00 10 gives 2 + 16 = 18 bytes, marker included.
        const qsizetype size = 2 + (qsizetype(uint8_t(jpeg[pos + 2])) << 8 | uint8_t(jpeg[pos + 3]));
        parts.segments << jpeg.mid(pos, size);
        pos += size;
    }
    parts.scan = jpeg.mid(pos);
    return parts;
}

// PNG bytes, stored later under a .jpg name so the writer has to notice that the content is not
// JPEG.
QByteArray PngBytes() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

std::vector<QString> FolderEntries(const QString& folder) {
    // Hidden and system entries are listed too, so a leftover temporary file cannot slip past the
    // one-file checks.
    const QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return {list.begin(), list.end()};
}

QDateTime ModifiedAt(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

mode_t ModeOf(const QString& path) {
    // Keeps only the permission and special bits, dropping the file type, so the value compares
    // directly with a chmod argument.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Decoded pixels of a file's first picture.
QImage Pixels(const QString& path) {
    TImageIO io;
    TIEBitmap bitmap;
    QString error;
    EXPECT_TRUE(io.LoadFromFile(path, bitmap, &error)) << error.toStdString();
    // copy() gives the caller an image that shares no data with the local bitmap.
    return bitmap.Image().copy();
}

// Every page of a TIFF file as libtiff decodes it, with its depth and compression.
struct TTiffContent {
    int pages = 0;
    std::vector<std::vector<uint8_t>> strips;
    std::vector<std::pair<uint16_t, uint16_t>> depthAndCompression;
    QByteArray description;
};
TTiffContent ReadTiff(const QString& path) {
    // An unreadable file yields zero pages and empty lists. The description comes from the first
    // directory only; each directory adds one page and all of its strips in decoded form, so the
    // pixel data compares independently of the compression.
    TTiffContent c;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return c;
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text)) c.description = text;
    do {
        ++c.pages;
        uint16_t bits = 0, compression = 0;
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        c.depthAndCompression.emplace_back(bits, compression);
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            // The buffer is sized for a full strip and cut to what was decoded, so a short last
            // strip compares by its real bytes and a failed read (-1) becomes an empty strip.
            std::vector<uint8_t> strip(size_t(TIFFStripSize(tif)));
            strip.resize(size_t(std::max<tmsize_t>(0, TIFFReadEncodedStrip(tif, s, strip.data(), -1))));
            c.strips.push_back(std::move(strip));
        }
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return c;
}

class CaptionWriterTest : public ImageTest::TPictureFileTest {
protected:
    // Clears any injected fault so a test stopped early cannot pass it on to the next test.
    void TearDown() override { TSafeReplace::SetFaultHook({}); }
    QString Tiff(const QString& name, const TTestTiff& spec) {
        const QString path = fDir.filePath(name);
        EXPECT_TRUE(WriteTestTiff(path, spec));
        return path;
    }
};

// Each format is paired with each text on a fresh file, which is removed afterwards. Each write
// must read back as the cleaned text, keep the pixels as they were decoded before, and leave the
// folder holding only that file.
TEST_F(CaptionWriterTest, RoundTrip_EveryFormatAndText) {
    struct TFormat {
        const char* name;
        std::function<QString(const QString& path)> make;
    };
    const TFormat formats[] = {
        {"photo.jpg",
         [&](const QString& p) {
             return Write(
                 p, JpegWithIptc(IptcRecord(2, 25, "kw") + IptcRecord(2, 120, "Old"), PlainJpeg(16, 8)));
         }},
        {"pages.TIF", [&](const QString& p) { return Tiff(p, {.description = "Old"}); }},
        {"frames.gif",
         [&](const QString& p) {
             return Write(p, GifWithComments({"Old", "Older"}));
         }},
        {"plain.ppm",
         [&](const QString& p) {
             return Write(p, PpmWithComments({"Old", "Older"}));
         }},
        {"image.tga", [&](const QString& p) { return Write(p, TgaWithId("Old")); }},
    };
    const struct {
        const char* name;
        QString text;
        QString expected; // empty: the text itself
    } texts[] = {
        {"plain", "Sea view", {}},
        {"accents", QString::fromUtf8("Été à Köln"), {}},
        {"empty", "", {}},
        {"too long", QString(3000, 'x'), QString(2000, 'x')},
        {"line breaks and NUL", QString::fromLatin1("a\r\nb\0c", 6), "a bc"},
    };
    for (const TFormat& f : formats)
        for (const auto& t : texts) {
            const QString path = f.make(f.name);
            const QImage before = Pixels(path);
            QString error;
            ASSERT_TRUE(WriteFileCaption(path, t.text, &error))
                << f.name << " " << t.name << ": " << error.toStdString();
            // A null expected value means the text is expected unchanged. The long text is cut to
            // 2000 x, and in "a\r\nb\0c" the line break becomes one space and the NUL is dropped.
            QString expected = t.expected.isNull() ? t.text : t.expected;
            // A TGA image id has a one-byte length, so TGA captions stop at 255 bytes.
            if (QFileInfo(path).suffix() == "tga" && expected.size() > 255) expected.truncate(255);
            EXPECT_EQ(TImageCaptions::ReadFileCaption(path), expected) << f.name << " " << t.name;
            EXPECT_EQ(Pixels(path), before) << f.name << " " << t.name;
            EXPECT_EQ(FolderEntries(fDir.path()), std::vector<QString>{QFileInfo(path).fileName()});
            QFile::remove(path);
        }
}

TEST_F(CaptionWriterTest, CleanCaption_CutsAtWholeCharacters) {
    using TImageCaptions::CleanCaption;
    using TImageCaptions::TCaptionKind;
    const QString e = QString::fromUtf8("é"); // two bytes in UTF-8
    // "x" plus 1500 é is 3001 UTF-8 bytes; the 2000-byte limit keeps 1 + 999 x 2 = 1999 bytes,
    // because a 1000th é would need bytes 2000 and 2001.
    EXPECT_EQ(CleanCaption("x" + e.repeated(1500), TCaptionKind::Iptc), ("x" + e.repeated(999)).toUtf8());
    // 200 é is 400 bytes; the 255-byte TGA limit fits 127 of them (254 bytes), since 128 would
    // need 256.
    EXPECT_EQ(CleanCaption(e.repeated(200), TCaptionKind::Tga), e.repeated(127).toUtf8());
    // A cut that leaves a blank at the end takes it off, as the readers would.
    EXPECT_EQ(CleanCaption(QString(254, 'y') + " z", TCaptionKind::Tga), QByteArray(254, 'y'));
    // Blanks at both ends are trimmed, and the run of line breaks and spaces between the words
    // becomes one space.
    EXPECT_EQ(CleanCaption("  \r\n\r\n one\n\n\rtwo \r ", TCaptionKind::Gif), QByteArray("one two"));
}

// APP0, Exif and XMP, then Photoshop resources around the IPTC block, which holds more than the caption.
QByteArray RichJpeg() {
    // The original APP0 is put back first and skipped in the tail (mid(2 + its size)), so the
    // result is SOI, APP0, Exif, XMP, APP13 and then the rest of the plain file.
    const QByteArray plain = PlainJpeg(16, 8);
    const QByteArray app0 = SplitJpeg(plain).segments.first();
    const QByteArray exif = Segment(0xE1, QByteArray("Exif\0\0", 6) + TiffBlock({{0x010F, "Camera\0"}}, 2));
    const QByteArray xmp = Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                                             "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    // Two keyword datasets with the same number, plus a byline, check that repeated and unrelated
    // datasets survive beside the caption.
    const QByteArray iptc = IptcRecord(2, 25, "harbour") + IptcRecord(2, 25, "boats") +
                            IptcRecord(2, 80, "A. Photographer") + IptcRecord(2, 120, "Old caption");
    const QByteArray resources = Resource(0x03ED, QByteArray::fromHex("00480000000100010048000000010001")) +
                                 Resource(0x0404, iptc) + Resource(0x0425, QByteArray(16, '\x5A'));
    const QByteArray app13 = Segment(0xED, QByteArray("Photoshop 3.0", 14) + resources);
    return plain.left(2) + app0 + exif + xmp + app13 + plain.mid(2 + app0.size());
}

std::string Exiv2Iptc(const QString& path, const char* key) {
    // Reads the file with exiv2 as a second reader; "(none)" tells a missing dataset apart from an
    // empty one.
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    auto it = image->iptcData().findKey(Exiv2::IptcKey(key));
    return it == image->iptcData().end() ? std::string("(none)") : it->toString();
}

TEST_F(CaptionWriterTest, Jpeg_KeepsEverythingButTheCaption) {
    const QByteArray rich = RichJpeg();
    const QString path = Write("rich.jpg", rich);
    const QString text = QString::fromUtf8("Été à Köln");
    QString error;
    ASSERT_TRUE(WriteFileCaption(path, text, &error)) << error.toStdString();
    const QByteArray after = ReadAll(path);
    // Comparing segment lists rather than whole files lets APP13 change size while everything else
    // must match byte for byte.
    const TJpegParts a = SplitJpeg(rich), b = SplitJpeg(after);
    EXPECT_EQ(b.scan, a.scan);
    ASSERT_EQ(b.segments.size(), a.segments.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.segments[i], a.segments[i]) << "APP0, Exif and XMP stay";
    // Index 3 is the rewritten APP13; both neighbouring resources must come through unchanged.
    const QByteArray app13 = b.segments[3];
    EXPECT_TRUE(app13.contains(Resource(0x03ED, QByteArray::fromHex("00480000000100010048000000010001"))));
    EXPECT_TRUE(app13.contains(Resource(0x0425, QByteArray(16, '\x5A'))));
    // Besides the kept datasets, a record 1 dataset 90 must appear, the entry exiv2 names
    // Iptc.Envelope.CharacterSet, since this text is not ASCII; the ASCII case below expects none.
    for (const QByteArray& kept : {IptcRecord(2, 25, "harbour"), IptcRecord(2, 25, "boats"),
                                   IptcRecord(2, 80, "A. Photographer"), IptcRecord(1, 90, "\x1B%G")})
        EXPECT_TRUE(app13.contains(kept)) << kept.toHex().toStdString();
    EXPECT_FALSE(app13.contains("Old caption"));
    // Another reader sees the same.
    EXPECT_EQ(Exiv2Iptc(path, "Iptc.Application2.Caption"), text.toStdString());
    EXPECT_EQ(Exiv2Iptc(path, "Iptc.Application2.Byline"), "A. Photographer");

    // An empty text removes the caption and only the caption.
    ASSERT_TRUE(WriteFileCaption(path, "", &error)) << error.toStdString();
    EXPECT_EQ(Exiv2Iptc(path, "Iptc.Application2.Caption"), "(none)");
    EXPECT_EQ(Exiv2Iptc(path, "Iptc.Application2.Byline"), "A. Photographer");
    EXPECT_EQ(SplitJpeg(ReadAll(path)).scan, a.scan);
}

// Without any APP13 the writer inserts one directly after APP0, which moves each later segment
// back one position and leaves its bytes intact.
TEST_F(CaptionWriterTest, Jpeg_WithoutPhotoshopBlockGetsOneAfterTheApplicationSegments) {
    const QByteArray plain = PlainJpeg(16, 8);
    const QString path = Write("plain.jpeg", plain);
    QString error;
    ASSERT_TRUE(WriteFileCaption(path, "Sea view", &error)) << error.toStdString();
    const TJpegParts a = SplitJpeg(plain), b = SplitJpeg(ReadAll(path));
    ASSERT_EQ(b.segments.size(), a.segments.size() + 1);
    EXPECT_EQ(b.segments[0], a.segments[0]); // APP0 first
    EXPECT_TRUE(b.segments[1].startsWith(QByteArray("\xFF\xED", 2)));
    EXPECT_EQ(b.segments.mid(2), a.segments.mid(1));
    EXPECT_EQ(b.scan, a.scan);
    EXPECT_EQ(Exiv2Iptc(path, "Iptc.Application2.Caption"), "Sea view");
    EXPECT_EQ(Exiv2Iptc(path, "Iptc.Envelope.CharacterSet"), "(none)"); // ASCII needs no declaration
}

// Zero padding after the last resource block is allowed; the blocks before it must all come through.
TEST_F(CaptionWriterTest, Jpeg_PaddedResourcesKeepTheirBlocks) {
    const QByteArray resolution = Resource(0x03ED, QByteArray::fromHex("00480000000100010048000000010001"));
    const QByteArray plain = PlainJpeg(16, 8);
    // The three zero bytes after the last block form no resource; the writer must accept them and
    // keep the resolution block.
    const QString path = Write(
        "padded.jpg", plain.left(2) +
                          Segment(0xED, QByteArray("Photoshop 3.0", 14) + resolution + QByteArray(3, '\0')) +
                          plain.mid(2));
    QString error;
    ASSERT_TRUE(WriteFileCaption(path, "Caption", &error)) << error.toStdString();
    EXPECT_TRUE(ReadAll(path).contains(resolution));
    EXPECT_EQ(TImageCaptions::ReadFileCaption(path), "Caption");
}

TEST_F(CaptionWriterTest, Jpeg_LargeResourcesSpanSegments) {
    // A preview resource far larger than one segment holds.
    QByteArray big(150000, '\0');
    // The i * 7 byte pattern makes any moved or dropped byte show. The resource is 12 + 150000
    // bytes, cut into pieces of 60000, 60000 and 30012 bytes, so the block runs across segment
    // borders.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    const QByteArray resources = Resource(0x0409, big);
    QByteArray app13s;
    for (qsizetype at = 0; at < resources.size(); at += 60000)
        app13s += Segment(0xED, QByteArray("Photoshop 3.0", 14) + resources.mid(at, 60000));
    const QByteArray plain = PlainJpeg(16, 8);
    const QString path = Write("big.jpg", plain.left(2) + app13s + plain.mid(2));
    QString error;
    ASSERT_TRUE(WriteFileCaption(path, "Caption", &error)) << error.toStdString();
    QByteArray joined;
    for (const QByteArray& s : SplitJpeg(ReadAll(path)).segments) {
        // A segment's length field, its size less the two marker bytes, must fit in 16 bits.
        EXPECT_LE(s.size() - 2, 65535);
        // Dropping marker, length and the 14-byte header of each APP13 and joining the rest
        // rebuilds the resource stream, which must still hold the big block whole.
        if (s.startsWith(QByteArray("\xFF\xED", 2))) joined += s.mid(4 + 14);
    }
    EXPECT_TRUE(joined.contains(resources));
    EXPECT_EQ(TImageCaptions::ReadFileCaption(path), "Caption");
}

TEST_F(CaptionWriterTest, Tiff_PagesDepthCompressionAndPixelsStay) {
    const QString path = Tiff("scan.tiff", {.pages = 3,
                                            .width = 40,
                                            .height = 30,
                                            .bits = 16,
                                            .compression = COMPRESSION_LZW,
                                            .description = "Old"});
    // Strips are compared in decoded form, page by page, so any change to the 16-bit LZW data or
    // to a later page shows.
    const TTiffContent before = ReadTiff(path);
    ASSERT_EQ(before.pages, 3);
    QString error;
    ASSERT_TRUE(WriteFileCaption(path, QString::fromUtf8("Été à Köln"), &error)) << error.toStdString();
    const TTiffContent after = ReadTiff(path);
    EXPECT_EQ(after.pages, 3);
    EXPECT_EQ(after.strips, before.strips);
    EXPECT_EQ(after.depthAndCompression, before.depthAndCompression);
    EXPECT_EQ(after.depthAndCompression[2], std::make_pair(uint16_t(16), uint16_t(COMPRESSION_LZW)));
    // libtiff hands back the UTF-8 bytes of the stored text.
    EXPECT_EQ(after.description, QString::fromUtf8("Été à Köln").toUtf8()); // as libtiff reads it
    ASSERT_TRUE(WriteFileCaption(path, "", &error)) << error.toStdString();
    // After an empty text libtiff returns no description, and the strips are still the original
    // ones.
    EXPECT_EQ(ReadTiff(path).description, QByteArray());
    EXPECT_EQ(ReadTiff(path).strips, before.strips);
}

// The TIFF check trusts the copy only where nothing was written: a write over a strip is caught.
TEST_F(CaptionWriterTest, Tiff_WriteOverAStripIsCaught) {
    const QString path = Tiff("check.tif", {.pages = 2, .description = {}});
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    TImageCaptions::TTiffPages pages;
    QString why;
    ASSERT_TRUE(TImageCaptions::ReadTiffPages(fd, pages, &why)) << why.toStdString();
    ASSERT_EQ(pages.pages.size(), 2u);
    const auto strip = pages.pages[1].ranges[1];
    const uint64_t end = uint64_t(QFileInfo(path).size());
    // A write over the first 8 bytes and a 300-byte block appended at the old end touch no picture
    // data, so the check passes.
    EXPECT_TRUE(TImageCaptions::SameTiffPicture(pages, fd, {{0, 8}, {end, 300}}, &why)) << why.toStdString();
    // A 2-byte write that starts on the strip's last byte overlaps it, and so does a 3-byte write
    // that ends on its first byte; the first list fails even though its other range is harmless.
    EXPECT_FALSE(
        TImageCaptions::SameTiffPicture(pages, fd, {{end, 300}, {strip.offset + strip.length - 1, 2}}, &why));
    EXPECT_FALSE(TImageCaptions::SameTiffPicture(pages, fd, {{strip.offset - 2, 3}}, &why));
    ::close(fd);
}

// Builds a two-frame animation with giflib: delays 30 and 70, a second frame that is smaller,
// offset and clears to the background, and a comment after the last frame. The caption write must
// keep frames and delays and leave one comment.
TEST_F(CaptionWriterTest, Gif_FramesAndDelaysStay_Gif87aBecomes89a) {
    QByteArray gif;
    GifFileType* writer = OpenGifWriter(gif);
    const GifPixelType frame1[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const GifPixelType frame2[4] = {2, 2, 1, 1};
    PutGifFrame(writer, {DISPOSAL_UNSPECIFIED, false, 30, NO_TRANSPARENT_COLOR}, 0, 0, 4, 3, frame1);
    PutGifFrame(writer, {DISPOSE_BACKGROUND, false, 70, NO_TRANSPARENT_COLOR}, 1, 1, 2, 2, frame2);
    EGifPutComment(writer, "trailing comment");
    int error = 0;
    EGifCloseFile(writer, &error);
    const QString path = Write("anim.gif", gif);
    std::vector<TIEBitmap> framesBefore, framesAfter;
    std::vector<int> delaysBefore, delaysAfter;
    ASSERT_TRUE(fIO.LoadAnimationFrames(path, framesBefore, delaysBefore, nullptr));

    QString why;
    ASSERT_TRUE(WriteFileCaption(path, "Sea view", &why)) << why.toStdString();
    ASSERT_TRUE(fIO.LoadAnimationFrames(path, framesAfter, delaysAfter, nullptr));
    EXPECT_EQ(delaysAfter, delaysBefore);
    ASSERT_EQ(framesAfter.size(), framesBefore.size());
    for (size_t i = 0; i < framesAfter.size(); ++i)
        EXPECT_EQ(framesAfter[i].Image(), framesBefore[i].Image());
    // giflib finds exactly one comment, before the first frame.
    GifFileType* reader = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(DGifSlurp(reader), GIF_OK);
    ASSERT_EQ(reader->ImageCount, 2);
    QStringList comments;
    // DGifSlurp files extension blocks that come before an image under that image and those after
    // the last image under the reader, so "end" would mark a comment left at the end.
    for (int i = 0; i < reader->ImageCount; ++i)
        for (int e = 0; e < reader->SavedImages[i].ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = reader->SavedImages[i].ExtensionBlocks[e];
            if (b.Function == COMMENT_EXT_FUNC_CODE)
                comments << QString::number(i) + ":" +
                                QByteArray(reinterpret_cast<char*>(b.Bytes), b.ByteCount);
        }
    for (int e = 0; e < reader->ExtensionBlockCount; ++e)
        if (reader->ExtensionBlocks[e].Function == COMMENT_EXT_FUNC_CODE) comments << "end";
    EXPECT_EQ(comments, QStringList{"0:Sea view"});
    DGifCloseFile(reader, &error);

    QByteArray old = GifWithComments({});
    old.replace(0, 6, "GIF87a");
    old.remove(old.indexOf(QByteArray("\x21\xF9", 2)), 8); // no extensions in a GIF87a file
    const QString oldPath = Write("old.gif", old);
    const QImage pixels = Pixels(oldPath);
    ASSERT_TRUE(WriteFileCaption(oldPath, "Comment", &why)) << why.toStdString();
    // A comment is itself an extension block, so the version must move to GIF89a.
    EXPECT_TRUE(ReadAll(oldPath).startsWith("GIF89a"));
    EXPECT_EQ(Pixels(oldPath), pixels);
    EXPECT_EQ(TImageCaptions::ReadFileCaption(oldPath), "Comment");
}

TEST_F(CaptionWriterTest, Pgm16_RasterStays) {
    QByteArray raster;
    // Sample values i * 2711 mod 65536 vary in both bytes, so a raster shifted by even one byte
    // would differ.
    for (int i = 0; i < 6 * 4; ++i) raster += Be16(unsigned(i * 2711 % 65536));
    const QString path = Write("deep.pgm", "P5\n# one\n#two\n6 4\n65535\n" + raster);
    const QImage before = Pixels(path);
    QString error;
    ASSERT_TRUE(WriteFileCaption(path, "Sea view", &error)) << error.toStdString();
    // Both old comment lines give way to one comment right after the magic number; width, height,
    // maximum and raster stay byte for byte.
    EXPECT_EQ(ReadAll(path), "P5\n# Sea view\n6 4\n65535\n" + raster);
    EXPECT_EQ(Pixels(path), before);
}

// A TGA 2.0 file: image id, pixels, a scan-line table, a postage stamp, a developer field, the extension
// area, the developer directory and the footer.
QByteArray Tga20(const QByteArray& id) {
    // Keeps the 18-byte header and the id and drops the one-pixel body.
    QByteArray tga = TgaWithId(id).left(18 + id.size());
    tga[14] = 2; // 1 x 2 pixels
    const uint32_t pixelsAt = uint32_t(tga.size());
    tga += QByteArray("\x30\x80\xE0\x31\x81\xE1", 6);
    const uint32_t scanAt = uint32_t(tga.size());
    tga += Le32(pixelsAt) + Le32(pixelsAt + 3); // where each row starts
    const uint32_t stampAt = uint32_t(tga.size());
    tga += QByteArray("\x01\x01\x10\x20\x30", 5);
    const uint32_t fieldAt = uint32_t(tga.size());
    tga += "DEVDATA";
    const uint32_t extAt = uint32_t(tga.size());
    // Extension area: its 495-byte size first, an author at 2, the postage stamp offset at 474 and
    // the scan-line table offset at 478, all absolute file offsets.
    QByteArray ext(495, '\0');
    ext.replace(0, 2, Le16(495));
    ext.replace(2, 6, "Author");
    ext.replace(474, 4, Le32(stampAt));
    ext.replace(478, 4, Le32(scanAt));
    tga += ext;
    const uint32_t devAt = uint32_t(tga.size());
    // Developer directory: one entry with tag 0x8001, pointing at the 7-byte DEVDATA field.
    tga += Le16(1) + Le16(0x8001) + Le32(fieldAt) + Le32(7);
    // The 26-byte footer holds the extension and developer offsets and then the signature, so
    // readers find both areas from the end.
    return tga + Le32(extAt) + Le32(devAt) + QByteArray("TRUEVISION-XFILE.\0", 18);
}

// A longer id shifts every later byte forward and an empty one shifts it back, so each absolute
// offset in the footer, extension area, scan-line table and developer directory must be rewritten;
// the checks follow each pointer to its target.
TEST_F(CaptionWriterTest, Tga20_FooterExtensionAndDeveloperAreasStayValid) {
    for (const QByteArray& text : {QByteArray("A much longer image id than before"), QByteArray()}) {
        const QString path = Write("footer.tga", Tga20("Short id"));
        const QImage before = Pixels(path);
        QString error;
        ASSERT_TRUE(WriteFileCaption(path, text, &error)) << error.toStdString();
        const QByteArray tga = ReadAll(path);
        // What the offsets point at, read the way any TGA 2.0 reader finds it.
        auto le32 = [&](qsizetype at) {
            return qsizetype(uint8_t(tga[at]) | uint8_t(tga[at + 1]) << 8 | uint8_t(tga[at + 2]) << 16 |
                             uint8_t(tga[at + 3]) << 24);
        };
        ASSERT_TRUE(tga.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18)));
        // The footer starts 26 bytes from the end: the extension offset first, the developer
        // offset 4 bytes later.
        const qsizetype ext = le32(tga.size() - 26), dev = le32(tga.size() - 22);
        EXPECT_EQ(tga.mid(ext, 8), Le16(495) + "Author");
        EXPECT_EQ(tga.mid(le32(ext + 474), 5), QByteArray("\x01\x01\x10\x20\x30", 5));
        const qsizetype scan = le32(ext + 478);
        EXPECT_EQ(tga.mid(le32(scan), 3), QByteArray("\x30\x80\xE0", 3));
        EXPECT_EQ(tga.mid(le32(scan + 4), 3), QByteArray("\x31\x81\xE1", 3));
        EXPECT_EQ(tga.mid(dev, 4), Le16(1) + Le16(0x8001));
        EXPECT_EQ(tga.mid(le32(dev + 4), 7), "DEVDATA");
        EXPECT_EQ(TImageCaptions::ReadFileCaption(path), QString::fromLatin1(text));
        EXPECT_EQ(Pixels(path), before);
    }
}

// Each damaged file is refused with a reason; its bytes and time stay, and no temporary file is left.
TEST_F(CaptionWriterTest, DamagedFiles_AreRefusedUntouched) {
    QByteArray pastEnd = JpegWithIptc(IptcRecord(2, 120, "x"));
    // Byte 4 is the high byte of the APP13 length, right after the start bytes and the FF ED
    // marker.
    pastEnd[4] = char(0x7F); // the APP13 segment claims more than the file holds
    // The trailing bytes after the caption dataset do not begin a new dataset, so the IPTC block
    // cannot be parsed.
    QByteArray corruptIptc = JpegWithIptc(IptcRecord(2, 120, "Caption") + "garbage");
    QByteArray tiff;
    {
        const QString tmp = Tiff("tmp.tif", {.pages = 2, .description = {}});
        tiff = ReadAll(tmp);
        QFile::remove(tmp);
    }
    // The first strip offset of the second page points far past the end.
    QByteArray badOffset = tiff;
    {
        // A second file with the same spec is probed with libtiff for page 2's first strip offset;
        // the last little-endian occurrence of that value in the bytes is then overwritten.
        TIFF* t =
            TIFFOpen(QFile::encodeName(Tiff("probe.tif", {.pages = 2, .description = {}})).constData(), "r");
        TIFFSetDirectory(t, 1);
        const uint64_t first = TIFFGetStrileOffset(t, 0);
        TIFFClose(t);
        QFile::remove(fDir.filePath("probe.tif"));
        const QByteArray le = Le32(uint32_t(first));
        const qsizetype at = badOffset.lastIndexOf(le);
        ASSERT_GT(at, 0);
        badOffset.replace(at, 4, Le32(0x7FFFFFF0));
    }
    const struct {
        const char* name;
        QByteArray data;
        const char* reason;
    } cases[] = {
        {"png.jpg", PngBytes(), "JPEG"},
        {"past-end.jpg", pastEnd, "past the end"},
        {"corrupt-iptc.jpg", corruptIptc, "IPTC"},
        // An empty keyword after another, which exiv2 would drop.
        {"empty-keyword.jpg", JpegWithIptc(IptcRecord(2, 25, "a") + IptcRecord(2, 25, "")), "IPTC dataset"},
        {"offset.tif", badOffset, "past the end"},
        {"short.pgm", QByteArray("P5\n# c\n6 4"), "cut short"},
        {"short-raster.ppm", QByteArray("P6\n2 2\n255\nabc"), "raster"},
        {"block.gif", GifWithComments({"c"}).left(30), "past the end"},
        {"no-trailer.gif", GifWithComments({"c"}).chopped(1), "trailer"},
        {"ext.tga",
         [] {
             QByteArray t = Tga20("id");
             // Sets the extension area offset to 0x00FFFFFF, past the end of the file.
             t.replace(t.size() - 26, 4, Le32(0x00FFFFFF));
             return t;
         }(),
         "outside the file"},
        {"overlap.tga",
         [] {
             // The developer field lies over the developer directory that points at it.
             QByteArray t = Tga20("id");
             // The developer directory is the 12 bytes before the footer; its bytes 4..7 hold the
             // field offset, which here points at the directory itself.
             const qsizetype dev = t.size() - 26 - 12;
             t.replace(dev + 4, 4, Le32(uint32_t(dev)));
             return t;
         }(),
         "overlap"},
        {"dev-entry.tga",
         [] {
             QByteArray t = Tga20("id");
             const qsizetype dev = t.size() - 26 - 12;
             // The field offset now points past the end of the file.
             t.replace(dev + 4, 4, Le32(0x00FFFFFF));
             return t;
         }(),
         "outside the file"},
    };
    for (const auto& c : cases) {
        const QString path = Write(c.name, c.data);
        // A fixed past timestamp for access and modification makes any rewrite visible, even one
        // that writes back equal bytes.
        const timespec times[2] = {{1588748889, 0}, {1588748889, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        const QDateTime stamp = ModifiedAt(path);
        QString error;
        EXPECT_FALSE(WriteFileCaption(path, "New", &error)) << c.name;
        // The message must name the file and contain the case's reason text.
        EXPECT_TRUE(error.contains(path)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(ReadAll(path), c.data) << c.name;
        EXPECT_EQ(ModifiedAt(path), stamp) << c.name;
        // No temporary file may be left beside the refused one.
        EXPECT_EQ(FolderEntries(fDir.path()), std::vector<QString>{QString(c.name)}) << c.name;
        QFile::remove(path);
    }
}

TEST_F(CaptionWriterTest, WriteFailure_LeavesTheOriginal) {
    for (const char* name : {"a.jpg", "b.tif"}) {
        const QString path = QString(name).endsWith("tif")
                                 ? Tiff(name, {.description = "Old"})
                                 : Write(name, JpegWithIptc(IptcRecord(2, 120, "Old")));
        const QByteArray before = ReadAll(path);
        // Every Write step fails with ENOSPC while other steps get 0, meaning no fault; the hook
        // is cleared right after the call, and TearDown clears it again if an assertion stops the
        // test.
        TSafeReplace::SetFaultHook([](TSafeReplace::TStep step, int, int) {
            return step == TSafeReplace::TStep::Write ? ENOSPC : 0;
        });
        QString error;
        EXPECT_FALSE(WriteFileCaption(path, "New", &error)) << name;
        TSafeReplace::SetFaultHook({});
        // The message carries the system text for the injected error, and both the original bytes
        // and the folder stay as they were.
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        EXPECT_EQ(ReadAll(path), before) << name;
        EXPECT_EQ(FolderEntries(fDir.path()), std::vector<QString>{QString(name)});
        QFile::remove(path);
    }
}

TEST_F(CaptionWriterTest, LinkStaysALinkAndModeIsKept) {
    QDir(fDir.path()).mkdir("real");
    const QString target = Write("real/photo.jpg", JpegWithIptc(IptcRecord(2, 120, "Old")));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString link = fDir.filePath("link.jpg");
    // Writing through the link must replace the target's content, keep link.jpg a link and keep
    // the target's 0640 mode.
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    ASSERT_TRUE(WriteFileCaption(link, "Through the link", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TImageCaptions::ReadFileCaption(target), "Through the link");
    EXPECT_EQ(ModeOf(target), mode_t(0640));
    // Only the target remains in its folder, with no temporary file beside it.
    EXPECT_EQ(QDir(fDir.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.jpg"});
}

TEST_F(CaptionWriterTest, ReadOnlyFileOrFolder_IsRefused) {
    // The root user passes permission checks, so these refusals cannot happen there.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
    const QByteArray data = JpegWithIptc(IptcRecord(2, 120, "Old"));
    const QString file = Write("locked.jpg", data);
    ::chmod(QFile::encodeName(file).constData(), 0444);
    QString error;
    EXPECT_FALSE(WriteFileCaption(file, "New", &error));
    // A 0444 file is refused with the system text for EACCES and left unchanged.
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << error.toStdString();
    EXPECT_EQ(ReadAll(file), data);

    QDir(fDir.path()).mkdir("closed");
    const QString inClosed = Write("closed/photo.jpg", data);
    ::chmod(QFile::encodeName(fDir.filePath("closed")).constData(), 0555);
    // Here the file itself is writable but its folder is 0555; the write must still be refused and
    // the data kept.
    EXPECT_FALSE(WriteFileCaption(inClosed, "New", &error));
    EXPECT_EQ(ReadAll(inClosed), data);
    ::chmod(QFile::encodeName(fDir.filePath("closed")).constData(), 0755);
}

// JPEG content under a .png name is refused with an error naming the file, and its IPTC caption
// still reads Old.
TEST_F(CaptionWriterTest, OtherNames_HoldNoDescription) {
    const QString path = Write("photo.png", JpegWithIptc(IptcRecord(2, 120, "Old")));
    QString error;
    EXPECT_FALSE(WriteFileCaption(path, "New", &error));
    EXPECT_TRUE(error.contains(path));
    EXPECT_EQ(TImageCaptions::ReadIptcCaption(path), "Old");
}

} // namespace
