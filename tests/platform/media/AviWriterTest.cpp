// The AVI writer: every compressor of the table writes a file that libavformat reads back with the codec,
// tag, size, rate and frame count it was given; colours survive; a size the encoder refuses leaves no file.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "VideoTestSupport.h"
#include "platform/core/Cpu.h"
#include "platform/gdi/GdiDraw.h"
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
        const QString path = dir.filePath(QStringLiteral("c-%1.avi").arg(QLatin1String(fourcc).trimmed()));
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

// The writer creates its file: a name that exists, as a file or as a link planted there, is refused and left
// as it was; a file the caller created and opened is written through its descriptor, never opened again.
TEST(AviWriter, CreatesItsFileExclusivelyOrWritesTheCallersOpenFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.avi"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString link = dir.filePath(QStringLiteral("link.avi"));
    ASSERT_TRUE(WriteAll(existing, "an older video"));
    ASSERT_TRUE(WriteAll(victim, "someone else's file"));
    ASSERT_TRUE(QFile::link(victim, link));
    for (const QString& path : {existing, link}) {
        TAviWriter writer;
        const QString error = writer.Open(path, 64, 48, 25, QStringLiteral("MJPG"));
        EXPECT_TRUE(error.contains(QStringLiteral("File exists"))) << error.toStdString();
        EXPECT_FALSE(writer.IsOpen());
    }
    EXPECT_EQ(ReadAll(existing), QByteArray("an older video"));
    EXPECT_EQ(ReadAll(victim), QByteArray("someone else's file"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The caller's own temporary, open: written through its descriptor, and the name is not reopened (a file
    // put under the name meanwhile is left alone).
    QTemporaryFile temp(dir.filePath(QStringLiteral("t-XXXXXX.avi")));
    ASSERT_TRUE(temp.open());
    const QString name = temp.fileName();
    ASSERT_TRUE(QFile::rename(name, dir.filePath(QStringLiteral("moved.avi"))));
    ASSERT_TRUE(WriteAll(name, "planted"));
    TAviWriter writer;
    ASSERT_EQ(writer.Open(temp.handle(), name, 64, 48, 25, QStringLiteral("MJPG")), QString());
    temp.close();
    ASSERT_TRUE(writer.Append(Bands(64, 48, 0)));
    ASSERT_TRUE(writer.Close()) << writer.Error().toStdString();
    EXPECT_EQ(ReadAll(name), QByteArray("planted"));
    EXPECT_EQ(ProbeMediaFile(dir.filePath(QStringLiteral("moved.avi")), true).VideoFrames, 1);
}

// The eight-wide conversion gives the plain one's bytes in every plane: widths around its sixteen-pixel
// rounds, odd sizes, and the extreme pixels beside random ones, for the full range of JPEG and for video
// range.
TEST(AviWriter, EightWideConversionMatchesThePlainOne) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    for (const char* fourcc : {"MJPG", "FMP4"}) {
        for (const QSize size : {QSize(1, 1), QSize(15, 3), QSize(16, 2), QSize(33, 5), QSize(130, 9)}) {
            SCOPED_TRACE(std::string(fourcc) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            TIEBitmap picture(size.width(), size.height());
            uint32_t seed = 12345;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const uint32_t extremes[3] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF00FFu};
                    picture.SetPixel(x, y, (seed >> 28) < 3 ? extremes[seed >> 28] : (seed | 0xFF000000u));
                }
            TAviFrameConverter converter(size.width(), size.height(),
                                         QLatin1String(fourcc) == QLatin1String("MJPG") ? AV_PIX_FMT_YUVJ420P
                                                                                        : AV_PIX_FMT_YUV420P);
            std::shared_ptr<const TAviFrame> plain;
            {
                const TAvx2Allowance narrow(false);
                plain = converter.Convert(picture);
            }
            const std::shared_ptr<const TAviFrame> wide = converter.Convert(picture);
            ASSERT_TRUE(plain && wide);
            const AVFrame* a = plain->Frame();
            const AVFrame* b = wide->Frame();
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? size.height() : (size.height() + 1) / 2;
                const int columns = plane == 0 ? size.width() : (size.width() + 1) / 2;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < columns; ++x)
                        ASSERT_EQ(a->data[plane][y * a->linesize[plane] + x],
                                  b->data[plane][y * b->linesize[plane] + x])
                            << "plane " << plane << " at " << x << "," << y;
            }
        }
    }
}

// A cross fade blended in the encoder's 4:2:0 format is the fade of the pixels converted, within the two
// roundings; its ends are the frames themselves. Formats whose samples are not sums of the channels are not
// blended.
TEST(AviWriter, BlendedFramesAreTheConvertedFadeWithinTwoLevels) {
    for (const AVPixelFormat format : {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}) {
        for (const QSize size : {QSize(1, 1), QSize(15, 3), QSize(33, 5), QSize(130, 9)}) {
            SCOPED_TRACE(std::to_string(int(format)) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            TIEBitmap pictures[2] = {TIEBitmap(size.width(), size.height()),
                                     TIEBitmap(size.width(), size.height())};
            uint32_t seed = 777;
            for (TIEBitmap& picture : pictures)
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        seed = seed * 1664525u + 1013904223u;
                        const uint32_t extremes[3] = {0xFF000000u, 0xFFFFFFFFu, 0xFF00FF00u};
                        picture.SetPixel(x, y,
                                         (seed >> 28) < 3 ? extremes[seed >> 28] : (seed | 0xFF000000u));
                    }
            TAviFrameConverter converter(size.width(), size.height(), format);
            ASSERT_TRUE(converter.BlendsFrames());
            const std::shared_ptr<const TAviFrame> from = converter.Convert(pictures[0]);
            const std::shared_ptr<const TAviFrame> to = converter.Convert(pictures[1]);
            ASSERT_TRUE(from && to);
            for (const int weight : {0, 1, 300, 512, 1023, 1024}) {
                SCOPED_TRACE(weight);
                TIEBitmap faded(size.width(), size.height());
                for (int y = 0; y < size.height(); ++y)
                    BlendRow(faded.ScanLine(y), pictures[0].ScanLine(y), pictures[1].ScanLine(y), weight,
                             size.width());
                const std::shared_ptr<const TAviFrame> converted = converter.Convert(faded);
                const std::shared_ptr<const TAviFrame> blended = converter.Blend(*from, *to, weight);
                ASSERT_TRUE(converted && blended);
                const AVFrame *c = converted->Frame(), *b = blended->Frame();
                const AVFrame* end = weight == 0 ? from->Frame() : weight == 1024 ? to->Frame() : nullptr;
                for (int plane = 0; plane < 3; ++plane) {
                    const int rows = plane == 0 ? size.height() : (size.height() + 1) / 2;
                    const int columns = plane == 0 ? size.width() : (size.width() + 1) / 2;
                    for (int y = 0; y < rows; ++y)
                        for (int x = 0; x < columns; ++x) {
                            const int got = b->data[plane][y * b->linesize[plane] + x];
                            ASSERT_LE(std::abs(got - c->data[plane][y * c->linesize[plane] + x]), 2)
                                << "plane " << plane << " at " << x << "," << y;
                            if (end) {
                                ASSERT_EQ(got, end->data[plane][y * end->linesize[plane] + x]);
                            }
                        }
                }
            }
            // A frame of another size is not blended.
            TAviFrameConverter other(size.width() + 2, size.height(), format);
            const std::shared_ptr<const TAviFrame> wider =
                other.Convert(Bands(size.width() + 2, size.height(), 0));
            ASSERT_TRUE(wider);
            EXPECT_EQ(converter.Blend(*from, *wider, 512), nullptr);
        }
    }
    TAviFrameConverter packed(16, 8, AV_PIX_FMT_BGR24);
    EXPECT_FALSE(packed.BlendsFrames());
    const std::shared_ptr<const TAviFrame> frame = packed.Convert(Bands(16, 8, 0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(packed.Blend(*frame, *frame, 512), nullptr);
}

// A frame appended again right after itself is coded once by the encoders that code every frame on its own;
// the file is byte for byte the one made by coding each of them.
TEST(AviWriter, RepeatedFramesWriteTheSameFileAsFramesCodedEachTime) {
    QTemporaryDir dir;
    for (const char* fourcc : {"MJPG", "DIB ", "FMP4"}) {
        SCOPED_TRACE(fourcc);
        // Runs of one picture, long enough that later repeats come after the encoder's packet.
        const int shifts[] = {0, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
        QByteArray files[2];
        for (int repeated = 0; repeated < 2; ++repeated) {
            const QString path =
                dir.filePath(QStringLiteral("r%1-%2.avi").arg(repeated).arg(QLatin1String(fourcc).trimmed()));
            TAviWriter writer;
            ASSERT_EQ(writer.Open(path, 96, 64, 25, QLatin1String(fourcc)), QString());
            const std::unique_ptr<TAviFrameConverter> converter = writer.MakeConverter();
            std::shared_ptr<const TAviFrame> frame;
            int last = -1;
            for (int shift : shifts) {
                if (!repeated || shift != last) frame = converter->Convert(Bands(96, 64, shift));
                last = shift;
                ASSERT_TRUE(writer.AppendFrame(*frame));
            }
            ASSERT_TRUE(writer.Close());
            EXPECT_EQ(writer.FramesWritten(), int(std::size(shifts)));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            files[repeated] = file.readAll();
        }
        EXPECT_EQ(files[0].size(), files[1].size());
        EXPECT_TRUE(files[0] == files[1]);
        EXPECT_EQ(
            DecodeVideoFrames(dir.filePath(QStringLiteral("r1-%1.avi").arg(QLatin1String(fourcc).trimmed())))
                .size(),
            std::size(shifts));
    }
}
