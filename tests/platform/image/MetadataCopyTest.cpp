// Metadata carried from a camera's JPEG into the edited picture's new file, read back with exiv2.
#include <gtest/gtest.h>

#include "ImageTestUtil.h"
#include "MetadataFixtures.h"
#include "platform/image/MetadataCopy.h"
#include "platform/image/TImageIO.h"

namespace {

// Fills the whole QImage behind a new bitmap with one colour, so every pixel of the result is rgb.
TIEBitmap Flat(int w, int h, QRgb rgb) {
    TIEBitmap b(w, h);
    b.Image().fill(rgb);
    return b;
}

// Encodes into memory; a failed encode is only a non-fatal test failure carrying the error text,
// and whatever bytes are in the array are still returned.
QByteArray Encode(const TIEBitmap& b, TIOFileType type) {
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(TImageIO::EncodeToMemory(b, type, bytes, &error)) << error.toStdString();
    return bytes;
}

// The edited picture is 48 x 64 where the camera wrote 64 x 48, so the pixel dimensions must be
// rewritten, while date, caption, XMP title and ICC profile must come through unchanged.
TEST(MetadataCopy, CameraJpegKeepsEverythingButOrientationSizeAndThumbnail) {
    const QByteArray camera = MetadataFixtures::CameraJpeg(Flat(64, 48, qRgb(200, 30, 40)));
    const TMetadataSummary before = MetadataFixtures::Summarize(camera);
    // These checks stop the test early if the fixture itself lost its orientation or thumbnail, so
    // a later failure points at the copy and not at the fixture.
    ASSERT_EQ(before.Orientation, 6);
    ASSERT_FALSE(before.Thumbnail.isEmpty());

    // The picture as the preview shows it: turned upright (48 x 64), then made blue.
    const TIEBitmap edited = Flat(48, 64, qRgb(20, 40, 220));
    for (TIOFileType type : {ioJPEG, ioPNG, ioTIFF}) {
        // Prints the file type's enum value with any failure inside the loop.
        SCOPED_TRACE(int(type));
        QByteArray file = Encode(edited, type);
        QString error;
        // The destination bytes are changed in place; the edited bitmap is passed so sizes and the
        // thumbnail can be taken from it.
        ASSERT_TRUE(CopyPictureMetadata(camera, edited, file, &error)) << error.toStdString();
        const TMetadataSummary after = MetadataFixtures::Summarize(file);
        EXPECT_EQ(after.Orientation, 1);
        EXPECT_EQ(after.DateTimeOriginal, before.DateTimeOriginal);
        EXPECT_EQ(after.PixelX, 48);
        EXPECT_EQ(after.PixelY, 64);
        EXPECT_EQ(after.Caption, before.Caption);
        EXPECT_EQ(after.XmpTitle, before.XmpTitle);
        EXPECT_EQ(after.XmpOrientation, "1");
        EXPECT_EQ(after.Icc, before.Icc);
        // A JPEG has room for a thumbnail, made anew from the picture; elsewhere it shows the picture or is
        // gone.
        if (type == ioJPEG) {
            EXPECT_FALSE(after.Thumbnail.isEmpty());
        }
        if (!after.Thumbnail.isEmpty()) {
            TIEBitmap thumb;
            ASSERT_TRUE(TImageIO().LoadFromMemory(after.Thumbnail, thumb, &error));
            // Compares aspect ratios by cross-multiplying to avoid integer division: a 48 x 64
            // thumbnail gives 48 * 64 = 64 * 48.
            EXPECT_EQ(thumb.Width() * 64, thumb.Height() * 48);
            // The fixture's thumbnail is red, so a blue centre shows the thumbnail was made from
            // the edited picture and not carried over.
            EXPECT_LE(ImageTest::ColourDistance(thumb.Pixel(thumb.Width() / 2, thumb.Height() / 2),
                                                qRgb(20, 40, 220)),
                      8);
        }
        // Still a picture of the same pixels.
        TIEBitmap back;
        ASSERT_TRUE(TImageIO().LoadFromMemory(file, back, &error)) << error.toStdString();
        EXPECT_EQ(back.Image().size(), QSize(48, 64));
        EXPECT_LE(ImageTest::ColourDistance(back.Pixel(10, 10), qRgb(20, 40, 220)), 4);
    }
}

// A source without metadata, a source that is not a picture, and a BMP destination must each
// report success yet leave the destination byte-for-byte as it was.
TEST(MetadataCopy, NothingToCarryOrNoPlaceForItLeavesTheFileAlone) {
    const TIEBitmap picture = Flat(8, 8, qRgb(1, 2, 3));
    const QByteArray plain = Encode(picture, ioJPEG);
    QByteArray file = Encode(picture, ioPNG);
    // Kept as a copy so the later comparisons can show the file was not touched.
    const QByteArray png = file;
    QString error;
    EXPECT_TRUE(CopyPictureMetadata(plain, picture, file, &error));
    EXPECT_EQ(file, png);
    EXPECT_TRUE(CopyPictureMetadata(QByteArray("not a picture"), picture, file, &error));
    EXPECT_EQ(file, png);

    QByteArray bmp = Encode(picture, ioBMP);
    const QByteArray bmpBefore = bmp;
    // This source does carry metadata, so only the BMP destination explains an unchanged file.
    EXPECT_TRUE(CopyPictureMetadata(MetadataFixtures::CameraJpeg(picture), picture, bmp, &error));
    EXPECT_EQ(bmp, bmpBefore);
}

} // namespace
