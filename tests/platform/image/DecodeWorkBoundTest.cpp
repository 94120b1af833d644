// Small hostile files against the decoders' work bounds: a metafile drawing that would never end stops at its
// bound and keeps what it drew (an ordinary one is drawn to its end), a Windows metafile that draws too long
// is reported as such, and an icon is judged by all its distinct pictures however many entries repeat one.
#include <QBuffer>
#include <QImageWriter>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include "FormatWriters.h"
#include "TestFiles.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/TImageIO.h"

using namespace FormatWriters;

namespace {

QByteArray Records(uint32_t type, std::initializer_list<int64_t> values) {
    return EmfRecord(type, EmfParams(values));
}

// Whether any pixel is pure red.
bool HasRed(const TIEBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if ((b.Pixel(x, y) & 0xffffff) == 0xff0000) return true;
    return false;
}

// A red rectangle over the whole picture, drawn last.
QByteArray RedMarker(int w, int h) {
    return Records(39, {2, 0, 0x0000ff, 0}) + Records(37, {2}) + Records(37, {0x80000008}) +
           Records(43, {0, 0, w, h});
}

// Clip paths combined by exclusive or, one ellipse after another: each combination takes far longer than the
// one before (the whole file once took minutes).
QByteArray XorClips(int count) {
    QByteArray r;
    for (int i = 0; i < count; ++i)
        r += Records(59, {}) + Records(42, {i, i, 300 - i, 200 + i}) + Records(60, {}) + Records(67, {3});
    return r;
}

// Ellipses each filling the whole picture.
QByteArray FullEllipses(int count, int w, int h) {
    QByteArray r = Records(39, {1, 0, 0xc86432, 0}) + Records(37, {1}) + Records(37, {0x80000008});
    for (int i = 0; i < count; ++i) r += Records(42, {0, 0, w, h});
    return r;
}

TEST(DecodeWorkBound, EmfDrawingBeyondItsBoundStopsAndKeepsWhatItDrew) {
    struct TCase {
        const char* name;
        QByteArray records;
        bool drawnToTheEnd;
    };
    const TCase cases[] = {
        {"four clips", XorClips(4), true},
        {"sixty clips", XorClips(60), false},
        {"a hundred fills", FullEllipses(100, 400, 300), true},
        {"four hundred fills", FullEllipses(400, 400, 300), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageIO io;
        TIEBitmap b;
        QString error;
        ASSERT_TRUE(io.LoadFromMemory(Emf(400, 300, c.records + RedMarker(400, 300)), b, &error, {},
                                      TDecodeBound::EachSide, "bound.emf"))
            << error.toStdString();
        ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(400, 300));
        EXPECT_EQ(HasRed(b), c.drawnToTheEnd);
    }
}

// Metafiles under 1 KB that took minutes at full size: canvases millions of pixels long on one side (Qt's
// rasterizer slows down beyond 32767) are refused as too complex at that size and drawn when needed smaller;
// a few long edges over a tall canvas (each row they cross together costs more) stop at the work bound.
TEST(DecodeWorkBound, EmfOfAnyCanvasEndsQuicklyOrIsRefusedAsTooComplex) {
    struct TCase {
        const char* name;
        QSize full;  // empty: refused at full size
        QSize small; // drawn when asked to fit 400 x 400 (empty: not asked)
    };
    const TCase cases[] = {
        {"emf-tall-canvas.emf", QSize(), QSize(1, 32767)},
        {"emf-wide-canvas.emf", QSize(), QSize(32767, 1)},
        {"emf-zigzag-edges.emf", QSize(2000, 32000), QSize()},
    };
    // How many pixels of a row are not white: the brush of the shapes fills much of every row.
    auto painted = [](const TIEBitmap& b, int y) {
        int count = 0;
        for (int x = 0; x < b.Width(); ++x) count += (b.Pixel(x, y) & 0xffffff) != 0xffffff;
        return count;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = ReadAll(ImageTest::DataDir() + c.name);
        ASSERT_FALSE(data.isEmpty());
        ASSERT_LT(data.size(), 1024);
        TImageIO io;
        TIEBitmap b;
        QString error;
        const bool loaded = io.LoadFromMemory(data, b, &error, {}, TDecodeBound::EachSide, c.name);
        if (c.full.isEmpty()) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(error.contains(QStringLiteral("is too complex to draw at"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("at most 32767 pixels a side"))) << error.toStdString();
        } else {
            ASSERT_TRUE(loaded) << error.toStdString();
            ASSERT_EQ(QSize(b.Width(), b.Height()), c.full);
            EXPECT_EQ(painted(b, b.Height() / 2), 0) << "drawn beyond the bound";
        }
        if (c.small.isEmpty()) continue;
        ASSERT_TRUE(io.LoadFromMemory(data, b, &error, QSize(400, 400), TDecodeBound::FitInside, c.name))
            << error.toStdString();
        EXPECT_EQ(QSize(b.Width(), b.Height()), c.small);
        EXPECT_GT(painted(b, b.Height() / 2), 0) << "nothing drawn at the smaller size";
    }
}

TEST(DecodeWorkBound, WmfThatDrawsTooLongIsReportedSo) {
    ImageCodecs::SetIsolatedTimeLimit(1);
    const auto restore = qScopeGuard([] { ImageCodecs::SetIsolatedTimeLimit(20); });
    // A frame of 8000 x 8000 pixels, which libwmf's raster device needs seconds of processor time for.
    const QByteArray large = Wmf(8000, 8000, WmfRecord(0x041B, {8000, 8000, 0, 0}), 0, 1);
    TImageIO io;
    TIEBitmap b;
    QString error;
    EXPECT_FALSE(io.LoadFromMemory(large, b, &error, {}, TDecodeBound::EachSide, "slow.wmf"));
    EXPECT_EQ(error.toStdString(), "The picture \"slow.wmf\" took too long to decode; it was not loaded.");
    // Small enough to draw at once, the same drawing loads.
    ASSERT_TRUE(io.LoadFromMemory(large, b, &error, QSize(200, 200), TDecodeBound::FitInside, "slow.wmf"))
        << error.toStdString();
    EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(200, 200));
}

QByteArray PngOf(int side, QRgb rgb) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(rgb);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return png;
}

// An icon directory of entries (each naming one of the pictures by index), then the pictures.
QByteArray Icon(const std::vector<int>& entries, const std::vector<QByteArray>& pictures) {
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, int(entries.size()));
    std::vector<int> offsets;
    int at = 6 + 16 * int(entries.size());
    for (const QByteArray& p : pictures) {
        offsets.push_back(at);
        at += int(p.size());
    }
    for (int picture : entries) {
        out.append(4, '\0'); // sizes in the directory: 256 x 256, which the pictures' own headers overrule
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, pictures[size_t(picture)].size());
        Put32(out, offsets[size_t(picture)]);
    }
    for (const QByteArray& p : pictures) out += p;
    return out;
}

TEST(DecodeWorkBound, IconShowsItsLargestDistinctPictureHoweverManyEntriesRepeatOne) {
    const QByteArray small = PngOf(16, 0xff3264c8u), large = PngOf(64, 0xffc86432u);
    QByteArray damaged = PngOf(128, 0xff000000u);
    damaged.truncate(damaged.size() / 2);
    std::vector<int> repeated(69, 0); // sixty-nine entries of the small picture, the large one last
    repeated.push_back(1);
    struct TCase {
        const char* name;
        QByteArray bytes;
        int side;
        QRgb colour;
    };
    const TCase cases[] = {
        {"largest after many repeats", Icon(repeated, {small, large}), 64, 0xffc86432u},
        {"largest damaged", Icon({0, 1, 2}, {small, large, damaged}), 64, 0xffc86432u},
        {"one picture", Icon({0}, {small}), 16, 0xff3264c8u},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageIO io;
        TIEBitmap b;
        QString error;
        ASSERT_TRUE(io.LoadFromMemory(c.bytes, b, &error, {}, TDecodeBound::EachSide, "i.ico"))
            << error.toStdString();
        EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(c.side, c.side));
        EXPECT_EQ(b.Pixel(c.side / 2, c.side / 2) | 0xff000000u, c.colour);
    }
    // Found by the fuzzer: a PNG entry whose header claims sides of over three billion pixels, beside an
    // honest one, which is shown.
    QByteArray huge = large;
    for (int i = 0; i < 8; ++i) huge[16 + i] = char(0xc9);
    TImageIO io;
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(
        io.LoadFromMemory(Icon({0, 1}, {huge, small}), b, &error, {}, TDecodeBound::EachSide, "h.ico"))
        << error.toStdString();
    EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(16, 16));
}

} // namespace
