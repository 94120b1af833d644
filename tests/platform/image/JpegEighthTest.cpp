// The eighth-size decode against libjpeg-turbo's own 1/8 scaling: the same pixels for every kind of baseline
// picture it takes, and the loader's result unchanged for damaged data (the decoder declines, libjpeg reads).
#include "platform/image/JpegEighth.h"
#include "ImageTestUtil.h"

#include <csetjmp>
#include <cstdio>
#include <random>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct TJump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void Jump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TJump*>(cinfo->err)->jump, 1);
}

// A photo-like picture: smooth gradients, sharp edges and grain, so blocks carry long AC runs.
std::vector<uint8_t> PhotoPixels(int w, int h, int channels, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                int v = (x * (3 + c) + y * (5 - c)) % 256;
                if ((x / 13 + y / 7) % 3 == c) v = 255 - v;
                v += int(random() % 41) - 20;
                pixels[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(c)] =
                    uint8_t(std::clamp(v, 0, 255));
            }
    return pixels;
}

struct TEncoding {
    int Width, Height;
    bool Grey;
    int H, V; // the luma's sampling; chroma is 1 x 1
    int Quality;
    int Restart; // MCUs per restart interval, 0 for none
    bool Optimize;
};

QByteArray Encode(const TEncoding& e) {
    jpeg_compress_struct cinfo{};
    TJump err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = Jump;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(e.Width);
    cinfo.image_height = JDIMENSION(e.Height);
    cinfo.input_components = e.Grey ? 1 : 3;
    cinfo.in_color_space = e.Grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, e.Quality, TRUE);
    if (!e.Grey) {
        cinfo.comp_info[0].h_samp_factor = e.H;
        cinfo.comp_info[0].v_samp_factor = e.V;
    }
    cinfo.restart_interval = JDIMENSION(e.Restart);
    cinfo.optimize_coding = e.Optimize;
    jpeg_start_compress(&cinfo, TRUE);
    const std::vector<uint8_t> pixels =
        PhotoPixels(e.Width, e.Height, cinfo.input_components, unsigned(e.Width));
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPROW>(
            &pixels[size_t(cinfo.next_scanline) * size_t(e.Width) * size_t(cinfo.input_components)]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray data(reinterpret_cast<const char*>(buffer), int(size));
    std::free(buffer);
    return data;
}

// Libjpeg-turbo's own decode at 1/8 in the loader's pixel format, or the eighth decoder's (null when it
// declines). A null picture also stands for libjpeg refusing the data.
QImage DecodeEighth(const QByteArray& data, bool ours) {
    jpeg_decompress_struct cinfo{};
    TJump err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = Jump;
    QImage image;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 (unsigned long)data.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_ISLOW;
    if (ours) {
        image = QImage(int(cinfo.image_width + 7) / 8, int(cinfo.image_height + 7) / 8, QImage::Format_RGB32);
        if (!JpegEighth::Decode(cinfo, image)) image = QImage();
        jpeg_destroy_decompress(&cinfo);
        return image;
    }
    jpeg_start_decompress(&cinfo);
    image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

class JpegEighthKinds : public ::testing::TestWithParam<TEncoding> {};

TEST_P(JpegEighthKinds, GivesLibjpegsPixels) {
    const QByteArray data = Encode(GetParam());
    ASSERT_FALSE(data.isEmpty());
    const QImage expected = DecodeEighth(data, false);
    const QImage ours = DecodeEighth(data, true);
    ASSERT_FALSE(ours.isNull()) << "declined a picture it takes";
    ASSERT_EQ(ours.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(ours.pixel(x, y), expected.pixel(x, y)) << "at " << x << ", " << y;
}

// 4:2:0 (chroma through the 2 x 2 inverse DCT), 4:2:2, 4:4:0, 4:4:4 and grey; sizes that end inside a block
// and inside an MCU; restart intervals of one MCU and of an odd count; optimised tables, whose long codes
// miss the one-look tables; qualities from coarse to 100 (large coefficients, long value bits).
INSTANTIATE_TEST_SUITE_P(Pictures, JpegEighthKinds,
                         ::testing::Values(TEncoding{1283, 721, false, 2, 2, 90, 0, false},
                                           TEncoding{640, 360, false, 2, 2, 50, 0, true},
                                           TEncoding{333, 217, false, 2, 2, 100, 7, false},
                                           TEncoding{96, 64, false, 2, 2, 75, 1, true},
                                           TEncoding{250, 130, false, 2, 1, 90, 3, false},
                                           TEncoding{130, 250, false, 1, 2, 90, 0, true},
                                           TEncoding{201, 99, false, 1, 1, 95, 5, false},
                                           TEncoding{9, 17, false, 2, 2, 90, 0, false},
                                           TEncoding{1, 1, false, 2, 2, 90, 0, false},
                                           TEncoding{517, 300, true, 1, 1, 90, 0, false},
                                           TEncoding{77, 33, true, 1, 1, 100, 2, true}));

// Damaged data: cut short, bytes changed, a restart marker out of turn. Whatever libjpeg makes of it, the
// loader still makes (the eighth decoder declines rather than guesses), and nothing reads outside the data.
TEST(JpegEighth, DamagedDataLeavesTheLoadersResultAsLibjpegsOwn) {
    const QByteArray good = Encode({640, 360, false, 2, 2, 90, 4, false});
    ASSERT_FALSE(good.isEmpty());
    const int headerEnd = good.indexOf(QByteArray("\xFF\xDA", 2)) + 14;
    std::vector<QByteArray> damaged;
    for (qsizetype cut : {qsizetype(headerEnd) + 10, good.size() / 2, good.size() - 3})
        damaged.push_back(good.left(cut));
    std::mt19937 random(7);
    for (int i = 0; i < 12; ++i) {
        QByteArray d = good;
        for (int j = 0; j < 1 + i % 4; ++j) {
            const int at = headerEnd + int(random() % unsigned(d.size() - headerEnd - 2));
            d[at] = char(random());
        }
        damaged.push_back(d);
    }
    QByteArray swapped = good; // the first two restart markers in the wrong order
    const int first = swapped.indexOf(QByteArray("\xFF\xD0", 2)),
              second = swapped.indexOf(QByteArray("\xFF\xD1", 2));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    swapped[first + 1] = char(0xD1);
    swapped[second + 1] = char(0xD0);
    damaged.push_back(swapped);
    int declined = 0;
    for (const QByteArray& d : damaged) {
        const QImage ours = DecodeEighth(d, true);
        const QImage theirs = DecodeEighth(d, false);
        if (ours.isNull()) {
            ++declined;
            continue;
        }
        // Taken only when the damage left every code whole: then the pixels are libjpeg's.
        ASSERT_FALSE(theirs.isNull());
        EXPECT_EQ(ours, theirs);
    }
    EXPECT_GE(declined, 4); // the cut files and the swapped markers at least
}

// The loader takes this road for an eighth: a 1600 x 1200 photo for a 200 x 150 view.
TEST(JpegEighth, LoaderUsesItForAnEighth) {
    const QByteArray data = Encode({1600, 1200, false, 2, 2, 90, 0, false});
    TImageIO io;
    TIEBitmap picture;
    QString error;
    ASSERT_TRUE(io.LoadFromMemory(data, picture, &error, QSize(200, 150), TDecodeBound::EachSide, "a.jpg"))
        << qPrintable(error);
    const QImage expected = DecodeEighth(data, false);
    EXPECT_EQ(picture.Image().convertToFormat(QImage::Format_RGB32), expected);
    // Cut before its end-of-image marker the file is refused at every size, as libjpeg refuses it.
    const QByteArray cut = data.left(data.size() - 2);
    EXPECT_FALSE(io.LoadFromMemory(cut, picture, &error, QSize(), TDecodeBound::EachSide, "a.jpg"));
    EXPECT_FALSE(io.LoadFromMemory(cut, picture, &error, QSize(200, 150), TDecodeBound::EachSide, "a.jpg"));
}

} // namespace
