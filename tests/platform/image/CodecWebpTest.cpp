// Tests of the WebP reader: exact lossless stills with and without alpha, lossy stills, scaling while
// decoding, and animations with their frames and delays.
#include "platform/image/TImageIO.h"

#include "FormatWriters.h"
#include "platform/image/ImageTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ImageTest;

namespace {

using CodecWebpTest = TPictureFileTest;

TEST_F(CodecWebpTest, Still_LosslessExactLossyClose) {
    const TIEBitmap source = CoordBitmap(21, 13);
    TIEBitmap b;
    QString error;
    // Encoded lossless, so every decoded pixel must equal the coordinate pattern exactly, with no
    // alpha channel reported.
    ASSERT_TRUE(fIO.LoadFromFile(Write("a.webp", FormatWriters::WebpStill(source.Image(), true)), b, &error))
        << error.toStdString();
    EXPECT_EQ(fIO.Params.FileType, ioWEBP);
    ASSERT_EQ(b.Width(), 21);
    ASSERT_EQ(b.Height(), 13);
    EXPECT_FALSE(b.HasAlpha());
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) ASSERT_EQ(b.Pixel(x, y), CoordPixel(x, y)) << x << "," << y;

    QImage flat(40, 40, QImage::Format_RGB32);
    flat.fill(QColor(200, 60, 20));
    // The second argument false asks for lossy coding, so only a closeness within 6 to the opaque
    // fill colour is required, read from the middle of the flat picture.
    ASSERT_TRUE(fIO.LoadFromFile(Write("b.webp", FormatWriters::WebpStill(flat, false)), b, &error));
    EXPECT_LE(ColourDistance(b.Pixel(20, 20), 0xffc83c14u), 6);

    QImage alpha(8, 8, QImage::Format_ARGB32);
    // Half-transparent fill, written lossless: the alpha channel must be reported and the pixel
    // must come back unchanged.
    alpha.fill(0x80336699u);
    ASSERT_TRUE(fIO.LoadFromFile(Write("c.webp", FormatWriters::WebpStill(alpha, true)), b, &error));
    ASSERT_TRUE(b.HasAlpha());
    EXPECT_EQ(b.Pixel(3, 3), 0x80336699u);
}

TEST_F(CodecWebpTest, Still_ScaledWhileDecodingNeverBelowTheBound) {
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(QColor(30, 140, 220));
    const QString path = Write("w.webp", FormatWriters::WebpStill(wide, true));
    struct TCase {
        QSize box;
        TDecodeBound bound;
        QSize expected;
    };
    // Traced on 200 x 100: EachSide with 50 x 50 keeps both sides at least 50, giving 100 x 50;
    // FitInside gives 50 x 25; a zero width bounds only the height, giving 40 x 20; a box larger
    // than the picture does not enlarge it; an empty box decodes full size.
    const TCase cases[] = {
        {QSize(50, 50), TDecodeBound::EachSide, QSize(100, 50)},
        {QSize(50, 50), TDecodeBound::FitInside, QSize(50, 25)},
        {QSize(0, 20), TDecodeBound::EachSide, QSize(40, 20)},
        {QSize(400, 400), TDecodeBound::FitInside, QSize(200, 100)},
        {QSize(), TDecodeBound::EachSide, QSize(200, 100)},
    };
    for (const TCase& c : cases) {
        TIEBitmap b;
        ASSERT_TRUE(fIO.LoadFromFile(path, b, nullptr, c.box, c.bound));
        EXPECT_EQ(QSize(b.Width(), b.Height()), c.expected) << c.box.width() << "x" << c.box.height();
        // Whatever size was decoded, the parameters still report the file's own width.
        EXPECT_EQ(fIO.Params.OriginalWidth, 200);
        EXPECT_LE(ColourDistance(b.Pixel(b.Width() / 2, b.Height() / 2), 0xff1e8cdcu), 2);
    }
}

TEST_F(CodecWebpTest, Animation_FramesDelaysAndFirstFrameAsStill) {
    std::vector<QImage> frames;
    for (QRgb colour : {0xffc83214u, 0xff1e8cdcu, 0xff50c83cu}) {
        QImage f(12, 9, QImage::Format_RGB32);
        f.fill(colour);
        frames.push_back(f);
    }
    // The middle delay of 10 ms is under 20 ms, which the check below expects to read back as 100.
    const QString path = Write("anim.webp", FormatWriters::WebpAnimation(frames, {40, 10, 200}));
    std::vector<TIEBitmap> decoded;
    std::vector<int> delays;
    QString error;
    ASSERT_TRUE(fIO.LoadAnimationFrames(path, decoded, delays, &error)) << error.toStdString();
    ASSERT_EQ(decoded.size(), 3u);
    // A delay under 20 ms counts as 100 ms, as for GIF.
    EXPECT_EQ(delays, (std::vector<int>{40, 100, 200}));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(decoded[i].Pixel(6, 4), frames[i].pixel(6, 4)) << i;

    TIEBitmap first;
    // Loading the animation as a still gives its first frame, while the parameters report the
    // frame count and the first frame's delay.
    ASSERT_TRUE(fIO.LoadFromFile(path, first, &error));
    EXPECT_EQ(fIO.Params.GIF_ImageCount, 3);
    EXPECT_EQ(fIO.Params.ImageDelayTime, 40);
    EXPECT_EQ(first.Pixel(0, 0), 0xffc83214u);
    EXPECT_TRUE(TImageIO::IsAnimationFormat(fIO.Params.FileType));
}

} // namespace
