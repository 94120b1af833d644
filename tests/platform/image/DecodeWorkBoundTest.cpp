// Small hostile files against the decoders' work bounds: a metafile drawing that would never end stops at its
// bound and keeps what it drew (an ordinary one is drawn to its end), a Windows metafile that draws too long
// is reported as such, and an icon is judged by all its distinct pictures however many entries repeat one.
#include <QBuffer>
#include <QImageWriter>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include "FormatWriters.h"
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
}

} // namespace
