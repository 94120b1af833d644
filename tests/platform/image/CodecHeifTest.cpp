// Tests of the HEIF reader: the primary picture, orientation turned exactly once whether the file says it
// with its own transform boxes, with Exif, or both, a thumbnail used for small requests, and picture
// sequences shown by their first frame.
#include "platform/image/TImageIO.h"

#include "FormatWriters.h"
#include "platform/image/ImageTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

using namespace ImageTest;

namespace {

// Builds HEIF files of four flat colour quadrants, loads them through TImageIO and checks the size
// and the colour at each quadrant's centre. The fixture skips every test when no HEVC encoder is
// available. Stills come from FormatWriters::Heic with orientation or thumbnail options. Sequences
// are written through libavformat as an mp4 track of a chosen brand, and a case is skipped when
// its encoder is missing. Colours are compared within a distance of 12 to allow for lossy coding.
constexpr QRgb kTopLeft = 0xffc83214u, kTopRight = 0xff1e8cdcu, kBottomLeft = 0xff50c83cu,
               kBottomRight = 0xffdcb41eu;

// Four flat quadrants of colours whose channels all differ.
QImage Quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           y < h / 2 ? (x < w / 2 ? kTopLeft : kTopRight)
                                     : (x < w / 2 ? kBottomLeft : kBottomRight));
    return image;
}

// The quadrant colours of a picture, read at the quadrants' centres.
std::vector<uint32_t> Corners(const TIEBitmap& b) {
    // Samples at the quarter points, so each read lies well inside its quadrant; for 64 x 32 they
    // are (16, 8), (48, 8), (16, 24) and (48, 24), at least 8 pixels from any quadrant edge.
    const int w = b.Width(), h = b.Height();
    return {b.Pixel(w / 4, h / 4), b.Pixel(w * 3 / 4, h / 4), b.Pixel(w / 4, h * 3 / 4),
            b.Pixel(w * 3 / 4, h * 3 / 4)};
}

void ExpectCorners(const TIEBitmap& b, std::initializer_list<QRgb> expected) {
    const std::vector<uint32_t> got = Corners(b);
    // The index walks got in step with expected, so expected may hold at most the four entries
    // Corners returns.
    size_t i = 0;
    for (QRgb want : expected) {
        EXPECT_LE(ColourDistance(got[i], want), 12) << "quadrant " << i << ": " << std::hex << got[i];
        ++i;
    }
}

class CodecHeifTest : public TPictureFileTest {
protected:
    void SetUp() override {
        // Encodes a small picture only to probe for an encoder; skipping in SetUp also skips the
        // test body.
        if (FormatWriters::Heic(Quadrants(16, 16)).isEmpty()) GTEST_SKIP() << "libheif has no HEVC encoder";
    }
};

TEST_F(CodecHeifTest, Still_SizeAndColours) {
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(fIO.LoadFromFile(Write("q.heic", FormatWriters::Heic(Quadrants(64, 32))), b, &error))
        << error.toStdString();
    EXPECT_EQ(fIO.Params.FileType, ioHEIF);
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(64, 32));
    ExpectCorners(b, {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
}

// Stored landscape, shown a quarter turn clockwise (orientation 6): the file may say so with its rotation
// box (which libheif applies), with Exif, or with both; the picture must come out turned once.
TEST_F(CodecHeifTest, Orientation_TurnedOnceHoweverTheFileSaysIt) {
    struct TCase {
        int transform, exif;
        bool adjust;
        QSize size;
    };
    // Without adjustment only the rotation box turns the picture (libheif applies it itself), so
    // {1, 6, false} alone stays landscape; every other case must be turned exactly once, never
    // twice.
    const TCase cases[] = {
        {6, 6, true, QSize(32, 64)},  {6, 0, true, QSize(32, 64)},  {1, 6, true, QSize(32, 64)},
        {6, 6, false, QSize(32, 64)}, {1, 6, false, QSize(64, 32)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "transform " << c.transform << " exif " << c.exif << " adjust " << c.adjust);
        FormatWriters::THeifOptions options;
        options.transformOrientation = c.transform;
        options.exifOrientation = c.exif;
        const QString path = Write("o.heic", FormatWriters::Heic(Quadrants(64, 32), options));
        fIO.AdjustOrientation = c.adjust;
        TIEBitmap b;
        QString error;
        ASSERT_TRUE(fIO.LoadFromFile(path, b, &error)) << error.toStdString();
        ASSERT_EQ(QSize(b.Width(), b.Height()), c.size);
        // A quarter turn clockwise moves the stored bottom left to the top left and the top left
        // to the top right, hence this order.
        if (c.size == QSize(32, 64))
            ExpectCorners(b, {kBottomLeft, kTopLeft, kBottomRight, kTopRight});
        else
            ExpectCorners(b, {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
    }
}

TEST_F(CodecHeifTest, Thumbnail_UsedOnlyWhenItCoversTheRequest) {
    FormatWriters::THeifOptions options;
    options.thumbnailSide = 128;
    const QString path = Write("t.heic", FormatWriters::Heic(Quadrants(512, 256), options));
    TIEBitmap b;
    // Fitting 512 x 256 inside 100 x 100 needs 100 x 50, which the 128 x 64 thumbnail covers, so
    // the thumbnail is returned while OriginalWidth still reports the full picture.
    ASSERT_TRUE(fIO.LoadFromFile(path, b, nullptr, QSize(100, 100), TDecodeBound::FitInside));
    EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(128, 64));
    EXPECT_EQ(fIO.Params.OriginalWidth, 512);
    ExpectCorners(b, {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
    // 300 x 300 needs 300 x 150, more than the thumbnail holds, so the full picture is decoded and
    // comes back at its own size, not scaled to the bound.
    ASSERT_TRUE(fIO.LoadFromFile(path, b, nullptr, QSize(300, 300), TDecodeBound::FitInside));
    EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(512, 256));
}

// A picture sequence without a still picture: a track in an ISO media file of the given brand.
QByteArray Sequence(const QString& path, const QImage& picture, int frames, const char* encoderName,
                    const char* brand) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    // An empty result tells the caller to skip the case.
    if (!codec) return {};
    AVFormatContext* format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "mp4", QFile::encodeName(path).constData());
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = picture.width();
    encoder->height = picture.height();
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1, 10};
    // Asks the encoder to put its parameter sets in the codec extradata, where the mp4 muxer
    // expects them.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    avcodec_open2(encoder, codec, nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "brand", brand, 0);
    // The brand option sets the file's major brand; a failure here returns an empty result.
    const int written = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (written < 0) return {};
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture.width();
    frame->height = picture.height();
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // Writes every packet the encoder has ready, rescaling timestamps from the 1/10 time base to
    // the stream's, which writing the header may have changed.
    auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = 0;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int i = 0; i < frames; ++i) {
        av_frame_make_writable(frame);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                const double r = c.red(), g = c.green(), b = c.blue();
                // Limited-range conversion to Y, Cb and Cr; for kTopLeft (200, 50, 20), Y = 16 +
                // (13140 + 6450 + 500) / 256 = 94.48, truncated to 94.
                frame->data[0][y * frame->linesize[0] + x] =
                    uint8_t(16 + (65.7 * r + 129 * g + 25 * b) / 256);
                // Chroma is halved in both directions and taken from the top-left pixel of each 2
                // x 2 group; the even sizes used here fill every chroma sample.
                if (x % 2 == 0 && y % 2 == 0) {
                    frame->data[1][y / 2 * frame->linesize[1] + x / 2] =
                        uint8_t(128 + (-37.9 * r - 74.5 * g + 112.4 * b) / 256);
                    frame->data[2][y / 2 * frame->linesize[2] + x / 2] =
                        uint8_t(128 + (112.4 * r - 94.1 * g - 18.3 * b) / 256);
                }
            }
        // Frame numbers serve as timestamps in tenths of a second.
        frame->pts = i;
        avcodec_send_frame(encoder, frame);
        drain();
    }
    // A null frame flushes the encoder, and draining again collects its delayed packets before the
    // trailer is written.
    avcodec_send_frame(encoder, nullptr);
    drain();
    av_write_trailer(format);
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    return ReadAll(path);
}

TEST_F(CodecHeifTest, Sequence_WithoutStillShowsItsFirstFrame) {
    struct TCase {
        const char *name, *encoder, *brand;
    };
    // The msf1 brand carries the HEVC sequence and avcs the AVC one; neither file holds a still
    // picture.
    for (const TCase& c : {TCase{"s.heics", "libx265", "msf1"}, TCase{"s.avcs", "libx264", "avcs"}}) {
        SCOPED_TRACE(c.name);
        const QString path = fDir.path() + "/" + c.name;
        if (Sequence(path, Quadrants(64, 48), 3, c.encoder, c.brand).isEmpty()) continue; // no such encoder
        TIEBitmap b;
        QString error;
        ASSERT_TRUE(fIO.LoadFromFile(path, b, &error)) << error.toStdString();
        // A sequence is still reported as HEIF.
        EXPECT_EQ(fIO.Params.FileType, ioHEIF);
        ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(64, 48));
        ExpectCorners(b, {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
    }
}

} // namespace
