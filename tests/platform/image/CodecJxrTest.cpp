// Tests of the JPEG XR reader on files made by jxrlib's own encoder: exact colours of a lossless picture and
// reduced decoding through the resolution pyramid.
#include "platform/image/TImageIO.h"

#include "JxrWriter.h"
#include "platform/image/ImageTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ImageTest;

namespace {

using CodecJxrTest = TPictureFileTest;

TEST_F(CodecJxrTest, Lossless_ExactColours) {
    const QString path = fDir.path() + "/c.jxr";
    ASSERT_TRUE(WriteJxr(path, CoordBitmap(37, 21).Image()));
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(fIO.LoadFromFile(path, b, &error)) << error.toStdString();
    EXPECT_EQ(fIO.Params.FileType, ioJXR);
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(37, 21));
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(b.Pixel(x, y), CoordPixel(x, y)) << x << "," << y;
}

TEST_F(CodecJxrTest, Reduced_ByPowersOfTwoNeverBelowTheBound) {
    QImage flat(256, 128, QImage::Format_RGB32);
    flat.fill(QColor(200, 50, 20));
    const QString path = fDir.path() + "/f.wdp";
    ASSERT_TRUE(WriteJxr(path, flat));
    struct TCase {
        QSize box;
        QSize expected;
    };
    for (const TCase& c : {TCase{QSize(60, 60), QSize(64, 32)}, TCase{QSize(100, 100), QSize(128, 64)},
                           TCase{QSize(10, 10), QSize(16, 8)}, TCase{QSize(), QSize(256, 128)}}) {
        TIEBitmap b;
        QString error;
        ASSERT_TRUE(fIO.LoadFromFile(path, b, &error, c.box, TDecodeBound::FitInside)) << error.toStdString();
        EXPECT_EQ(QSize(b.Width(), b.Height()), c.expected) << c.box.width();
        EXPECT_LE(ColourDistance(b.Pixel(b.Width() / 2, b.Height() / 2), 0xffc83214u), 3);
    }
}

} // namespace

namespace {

// Sets the 32-bit value of a tag of the container's first directory, or turns the tag `replacing` into it.
void SetTag(QByteArray& file, uint16_t tag, uint32_t value, uint16_t replacing = 0) {
    auto u16 = [&](qsizetype at) { return uint16_t(uint8_t(file[at]) | uint8_t(file[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    const qsizetype directory = qsizetype(u32(4));
    for (int i = 0; i < u16(directory); ++i) {
        const qsizetype entry = directory + 2 + qsizetype(i) * 12;
        if (u16(entry) != (replacing ? replacing : tag)) continue;
        file[entry] = char(tag & 0xff);
        file[entry + 1] = char(tag >> 8);
        file[entry + 2] = 4; // a 32-bit value
        file[entry + 3] = 0;
        for (int k = 0; k < 4; ++k) file[entry + 8 + k] = char(value >> (8 * k));
        return;
    }
    ADD_FAILURE() << "no tag " << std::hex << (replacing ? replacing : tag);
}

// The container's directory says where the coded picture and its alpha plane lie: a wide valid picture
// loads, and either stream reaching past the end of the file is refused before the decoder runs.
TEST_F(CodecJxrTest, StreamsMustLieInsideTheFile_WidePicturesLoad) {
    const QString wide = fDir.path() + "/wide.jxr";
    QImage stripe(16000, 4, QImage::Format_RGB32);
    stripe.fill(QColor(200, 50, 20));
    ASSERT_TRUE(WriteJxr(wide, stripe, 96, 40));
    const QByteArray whole = ReadAll(wide);
    ASSERT_LT(whole.size(), 16000); // smaller than the picture is wide
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(fIO.LoadFromFile(wide, b, &error)) << error.toStdString();
    EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(16000, 4));
    EXPECT_LE(ColourDistance(b.Pixel(15999, 3), 0xffc83214u), 3);

    QByteArray longImage = whole;
    SetTag(longImage, 0xBCC1, uint32_t(whole.size())); // the image's byte count
    QByteArray longAlpha = whole;
    // The resolution tag becomes an alpha plane of as many bytes as the file has, from its middle on.
    SetTag(longAlpha, 0xBCC2, uint32_t(whole.size() / 2), 0xBC82);
    SetTag(longAlpha, 0xBCC3, uint32_t(whole.size()), 0xBC83);
    for (const QByteArray& damaged : {longImage, longAlpha}) {
        EXPECT_FALSE(fIO.LoadFromMemory(damaged, b, &error, {}, TDecodeBound::EachSide, "d.jxr"));
        EXPECT_TRUE(error.endsWith("the data ends too early.")) << error.toStdString();
    }
}

} // namespace
