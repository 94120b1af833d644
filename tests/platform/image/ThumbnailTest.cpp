// Thumbnails for the grid: the reduced decoding of large JPEGs, the choice of the camera's Exif thumbnail,
// EXIF orientation on both roads, and the files that cannot be read.
#include "platform/image/Thumbnail.h"

#include "platform/image/ImageTestUtil.h"
#include "platform/image/TImageIO.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace ImageTest;

namespace {

QByteArray Jpeg(const QImage& image) {
    QByteArray out;
    EXPECT_TRUE(TImageIO::EncodeToMemory(TIEBitmap(image), ioJPEG, out, nullptr, 90));
    return out;
}

// A picture whose left half is red and right half blue, so a turn shows where the halves went.
QImage Halves(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 30));
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) image.setPixel(x, y, qRgb(20, 40, 230));
    return image;
}

QByteArray Le16(int v) {
    QByteArray b(2, 0);
    b[0] = char(v & 0xff);
    b[1] = char((v >> 8) & 0xff);
    return b;
}
QByteArray Le32(uint32_t v) {
    return Le16(int(v & 0xffff)) + Le16(int(v >> 16));
}
QByteArray Entry(int tag, int type, uint32_t value) {
    return Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(int(value)) + Le16(0) : Le32(value));
}

// The main JPEG with an Exif block holding its orientation and, when given, a JPEG thumbnail in the second
// directory.
QByteArray WithExif(const QByteArray& mainJpeg, int orientation, const QByteArray& thumbJpeg) {
    QByteArray tiff = "II" + Le16(42) + Le32(8);
    const uint32_t ifd1 = thumbJpeg.isEmpty() ? 0 : 8 + 18;
    tiff += Le16(1) + Entry(0x0112, 3, uint32_t(orientation)) + Le32(ifd1);
    if (!thumbJpeg.isEmpty()) {
        const uint32_t thumbAt = ifd1 + 2 + 3 * 12 + 4;
        tiff += Le16(3) + Entry(0x0103, 3, 6) + Entry(0x0201, 4, thumbAt) +
                Entry(0x0202, 4, uint32_t(thumbJpeg.size())) + Le32(0);
        tiff += thumbJpeg;
    }
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xff));
    return mainJpeg.left(2) + segment + body + mainJpeg.mid(2);
}

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetThumbnailDecodeHook([this](const QString& path, QSize decoded, bool fromExif) {
            std::lock_guard<std::mutex> lock(fMutex);
            fDecoded = decoded;
            fFromExif = fromExif;
            fLastPath = path;
        });
    }
    void TearDown() override { SetThumbnailDecodeHook(nullptr); }
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    QImage Thumb(const QString& name, QSize box) {
        QImage out;
        QString error;
        EXPECT_TRUE(LoadThumbnail(Path(name), box, out, &error)) << error.toStdString();
        return out;
    }

    QTemporaryDir fDir;
    std::mutex fMutex;
    QSize fDecoded;
    bool fFromExif = false;
    QString fLastPath;
};

TEST_F(ThumbnailTest, LargeJpegDecodesAtAnEighthThenFitsTheBox) {
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(30, 120, 200));
    ASSERT_TRUE(WriteAll(Path("big.jpg"), Jpeg(photo)));
    const QImage thumb = Thumb("big.jpg", QSize(256, 256));
    EXPECT_EQ(fDecoded, QSize(750, 500)); // 6000 / 8: the smallest DCT scale still covering 256 x 171
    EXPECT_FALSE(fFromExif);
    EXPECT_EQ(thumb.size(), QSize(256, 171));
    EXPECT_LE(ColourDistance(thumb.pixel(128, 85), qRgb(30, 120, 200)), 3);
}

TEST_F(ThumbnailTest, ExifThumbnailServesOnlyWhenLargeEnoughAndOfTheSameProportions) {
    QImage main(480, 320, QImage::Format_RGB32);
    main.fill(QColor(10, 200, 40)); // green: the picture itself
    QImage good(320, 213, QImage::Format_RGB32);
    good.fill(QColor(200, 30, 160)); // magenta: the camera's thumbnail
    QImage letterboxed(160, 120, QImage::Format_RGB32);
    letterboxed.fill(QColor(200, 30, 160));
    ASSERT_TRUE(WriteAll(Path("good.jpg"), WithExif(Jpeg(main), 1, Jpeg(good))));
    ASSERT_TRUE(WriteAll(Path("padded.jpg"), WithExif(Jpeg(main), 1, Jpeg(letterboxed))));

    QImage thumb = Thumb("good.jpg", QSize(256, 256));
    EXPECT_TRUE(fFromExif);
    EXPECT_EQ(fDecoded, QSize(320, 213));
    EXPECT_EQ(thumb.size(), QSize(256, 170));
    EXPECT_LE(ColourDistance(thumb.pixel(128, 85), qRgb(200, 30, 160)), 3);

    thumb = Thumb("padded.jpg", QSize(256, 256));
    EXPECT_FALSE(fFromExif);
    EXPECT_LE(ColourDistance(thumb.pixel(128, 85), qRgb(10, 200, 40)), 3);

    // A small cell takes even a thumbnail that is too small for a large one, but never a padded one.
    thumb = Thumb("good.jpg", QSize(96, 96));
    EXPECT_TRUE(fFromExif);

    struct TCase {
        QSize thumb, picture, box;
        bool serves;
    };
    const TCase cases[] = {
        {{320, 213}, {6000, 4000}, {256, 256}, true},  // 1.502 against 1.5
        {{160, 120}, {6000, 4000}, {256, 256}, false}, // too small, and 4:3
        {{320, 240}, {6000, 4000}, {256, 256}, false}, // large enough but padded to 4:3
        {{255, 170}, {6000, 4000}, {256, 256}, false}, // one pixel short
        {{213, 320}, {4000, 6000}, {256, 200}, true},  // portrait: the long side counts
        {{0, 0}, {6000, 4000}, {256, 256}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExifThumbnailServes(c.thumb, c.picture, c.box), c.serves)
            << c.thumb.width() << "x" << c.thumb.height();
}

TEST_F(ThumbnailTest, Orientation6ShowsUprightFromThePictureAndFromTheExifThumbnail) {
    // Stored landscape, meant as portrait: the red left half belongs at the top.
    ASSERT_TRUE(WriteAll(Path("turned.jpg"), WithExif(Jpeg(Halves(96, 64)), 6, {})));
    ASSERT_TRUE(
        WriteAll(Path("turnedthumb.jpg"), WithExif(Jpeg(Halves(960, 640)), 6, Jpeg(Halves(300, 200)))));
    for (const char* name : {"turned.jpg", "turnedthumb.jpg"}) {
        SCOPED_TRACE(name);
        const QImage thumb = Thumb(name, QSize(80, 80));
        EXPECT_EQ(fFromExif, QString(name) == "turnedthumb.jpg");
        ASSERT_EQ(thumb.size(), QSize(53, 80));
        EXPECT_LE(ColourDistance(thumb.pixel(thumb.width() / 2, 5), qRgb(220, 20, 30)), 12);
        EXPECT_LE(ColourDistance(thumb.pixel(thumb.width() / 2, thumb.height() - 5), qRgb(20, 40, 230)), 12);
    }
}

TEST_F(ThumbnailTest, SmallPicturesAreNotEnlarged_UnreadableFilesAreErrors) {
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::white);
    ASSERT_TRUE(small.save(Path("small.png")));
    EXPECT_EQ(Thumb("small.png", QSize(256, 256)).size(), QSize(40, 30));

    // A JPEG claiming 20000 x 20000 pixels (over 2^28), an empty file, damaged bytes, a missing file.
    QByteArray huge = Jpeg(Halves(16, 16));
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    for (int at : {5, 7}) {
        huge[sof + at] = char(20000 >> 8);
        huge[sof + at + 1] = char(20000 & 0xff);
    }
    ASSERT_TRUE(WriteAll(Path("huge.jpg"), huge));
    ASSERT_TRUE(WriteAll(Path("empty.jpg"), {}));
    ASSERT_TRUE(WriteAll(Path("damaged.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 15)));
    for (const char* name : {"huge.jpg", "empty.jpg", "damaged.jpg", "missing.jpg"}) {
        QImage out;
        QString error;
        EXPECT_FALSE(LoadThumbnail(Path(name), QSize(256, 256), out, &error)) << name;
        EXPECT_TRUE(out.isNull());
        EXPECT_FALSE(error.isEmpty()) << name;
        if (QString(name) == "huge.jpg") {
            EXPECT_TRUE(error.contains("too large")) << error.toStdString();
        }
    }
}

} // namespace
