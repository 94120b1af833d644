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
