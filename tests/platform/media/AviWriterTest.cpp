// The AVI writer: every compressor of the table writes a file that libavformat reads back with the codec,
// tag, size, rate and frame count it was given; colours survive; a size the encoder refuses leaves no file.
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "VideoTestSupport.h"
#include "platform/media/AviWriter.h"

namespace {

// Three bands whose channels differ, so a swap of red and blue shows, shifted in the top quarter, so a
// picture stored upside down shows.
TIEBitmap Bands(int w, int h, int shift) {
    TIEBitmap b(w, h);
    const uint32_t colours[3] = {0xFFD04010u, 0xFF20B060u, 0xFF3050E0u};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, colours[(x * 3 / w + shift + (y < h / 4)) % 3]);
    return b;
}

struct TCodecCase {
    const char* FourCC;
    const char* Codec; // as libavcodec names the stream's codec
};

} // namespace

TEST(AviWriter, EveryCompressorWritesWhatIsReadBack) {
    const TCodecCase cases[] = {
        {"mp42", "msmpeg4v2"}, {"MP43", "msmpeg4v3"}, {"MJPG", "mjpeg"},   {"XVID", "mpeg4"},
        {"DIVX", "mpeg4"},     {"DX50", "mpeg4"},     {"FMP4", "mpeg4"},   {"H264", "h264"},
        {"X264", "h264"},      {"MSVC", "msvideo1"},  {"cvid", "cinepak"}, {"FFV1", "ffv1"},
        {"DIB ", "rawvideo"},
    };
    const std::vector<TVideoCodec> available = AvailableVideoCodecs();
    ASSERT_FALSE(available.empty());
    QTemporaryDir dir;
    for (const TVideoCodec& codec : available) {
        SCOPED_TRACE(codec.FourCC.toStdString());
        EXPECT_TRUE(codec.Description.endsWith(u'(' + codec.FourCC.trimmed() + u')'));
        const TCodecCase* expected = nullptr;
        for (const TCodecCase& c : cases)
            if (codec.FourCC == QLatin1String(c.FourCC)) expected = &c;
        ASSERT_NE(expected, nullptr) << "a compressor without a test row";

        const QString path = dir.filePath(codec.FourCC.trimmed() + QStringLiteral(".avi"));
        TAviWriter writer;
        ASSERT_EQ(writer.Open(path, 800, 600, 30, codec.FourCC), QString());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.Append(Bands(800, 600, i))) << writer.Error().toStdString();
        ASSERT_TRUE(writer.Close()) << writer.Error().toStdString();

        const TMediaFileInfo info = ProbeMediaFile(path, true);
        EXPECT_TRUE(info.HasVideo);
        EXPECT_FALSE(info.HasAudio);
        EXPECT_EQ(info.VideoCodec, QLatin1String(expected->Codec));
        // Raw pictures are stored without a tag; the others keep their FourCC (libavformat may change case).
        if (codec.FourCC == QLatin1String("DIB "))
            EXPECT_EQ(info.VideoFourCC, QString());
        else
            EXPECT_EQ(info.VideoFourCC.toUpper(), codec.FourCC.toUpper());
        EXPECT_EQ(info.Width, 800);
        EXPECT_EQ(info.Height, 600);
        EXPECT_DOUBLE_EQ(info.FrameRate, 30.0);
        EXPECT_EQ(info.VideoFrames, 3);
    }
}

TEST(AviWriter, ColoursAndOrderSurvive) {
    QTemporaryDir dir;
    for (const char* fourcc : {"MJPG", "FFV1", "DIB "}) {
        SCOPED_TRACE(fourcc);
        const QString path = dir.filePath(QStringLiteral("c.avi"));
        TAviWriter writer;
        ASSERT_EQ(writer.Open(path, 96, 64, 25, QLatin1String(fourcc)), QString());
        const TIEBitmap first = Bands(96, 64, 0);
        auto frame = writer.MakeConverter()->Convert(first);
        ASSERT_TRUE(frame);
        // One conversion appended twice, then a different picture.
        ASSERT_TRUE(writer.AppendFrame(*frame));
        ASSERT_TRUE(writer.AppendFrame(*frame));
        ASSERT_TRUE(writer.Append(Bands(96, 64, 1)));
        ASSERT_TRUE(writer.Close());
        const std::vector<QImage> frames = DecodeVideoFrames(path);
        ASSERT_EQ(frames.size(), 3u);
        const int tolerance = QLatin1String(fourcc) == QLatin1String("MJPG") ? 12 : 0;
        for (int f = 0; f < 3; ++f)
            for (int band = 0; band < 3; ++band)
                for (int y : {4, 40}) {
                    const int x = band * 32 + 16;
                    EXPECT_TRUE(Near(frames[size_t(f)].pixel(x, y), Bands(96, 64, f < 2 ? 0 : 1).Pixel(x, y),
                                     tolerance))
                        << "frame " << f << " at " << x << "," << y;
                }
    }
}

TEST(AviWriter, RefusalsLeaveNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.avi"));
    TAviWriter writer;
    // Microsoft Video 1 codes blocks of 4 x 4 pixels.
    EXPECT_FALSE(writer.Open(path, 1366, 768, 25, QStringLiteral("MSVC")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Open(path, 64, 48, 25, QStringLiteral("mjpg")).isEmpty()) << "FourCCs match exactly";
    EXPECT_FALSE(writer.Open(path, 64, 48, 0, QStringLiteral("MJPG")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(writer.Open(path, 64, 48, 25, QStringLiteral("MJPG")), QString());
    EXPECT_FALSE(writer.Append(TIEBitmap(32, 48))) << "a picture of another size";
}
