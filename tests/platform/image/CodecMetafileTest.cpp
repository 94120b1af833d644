// Tests of the metafile readers: an enhanced metafile written record by record (shapes, brushes and pens,
// clipping with saved states, world and mapping transforms, a bitmap, text, an unknown record, damage) and
// a Windows metafile drawn by libwmf, both on white at their own size or at a smaller requested size.
#include "platform/image/TImageIO.h"

#include "FormatWriters.h"
#include "platform/image/ImageTestUtil.h"

#include <gtest/gtest.h>

using namespace ImageTest;
using namespace FormatWriters;

namespace {

constexpr uint32_t kRed = 0xffc83214u, kBlue = 0xff1e8cdcu, kGreen = 0xff50c83cu, kYellow = 0xffdcb41eu;

QByteArray Brush(int index, uint32_t argb) {
    return EmfRecord(39, EmfParams({index, 0, ColorRef(argb), 0}));
}
QByteArray Select(int64_t index) {
    return EmfRecord(37, EmfParams({index}));
}
QByteArray Rectangle(int l, int t, int r, int b) {
    return EmfRecord(43, EmfParams({l, t, r, b}));
}
QByteArray FloatParams(std::initializer_list<float> values) {
    QByteArray out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(out, bits);
    }
    return out;
}

// A 2 x 1 bottom-up 24-bit bitmap stretched over (x, y, w, h).
QByteArray StretchDib(int x, int y, int w, int h, uint32_t left, uint32_t right) {
    QByteArray info;
    for (int v : {40, 2, 1}) Put32(info, v);
    Put16(info, 1);
    Put16(info, 24);
    for (int v : {0, 8, 0, 0, 0, 0}) Put32(info, v);
    QByteArray bits;
    for (uint32_t c : {left, right}) PutLe(bits, c & 0xffffff, 3);
    bits.append(2, '\0');
    const int offBmi = 80, offBits = offBmi + int(info.size());
    const QByteArray params = EmfParams({x, y, x + w, y + h, x, y, 0, 0, 2, 1, offBmi, info.size(), offBits,
                                         bits.size(), 0, 0x00CC0020, w, h});
    return EmfRecord(81, params + info + bits);
}

// Text in a bold font 16 pixels high, its top left corner at (x, y).
QByteArray Text(int x, int y, const QString& text) {
    // Handle, then the logical font: height, width, escapement, orientation, weight, eight flag bytes, face.
    const QByteArray font = EmfParams({3, -16, 0, 0, 0, 700}) + QByteArray(8 + 64, '\0');
    // Bounds, graphics mode and scales, then reference point, length, string offset, options, rectangle,
    // spacing offset, then the characters.
    QByteArray params = EmfParams({x, y, x + 20, y + 20, 1, 0, 0});
    params += EmfParams({x, y, text.size(), 8 + 28 + 40, 0, 0, 0, 0, 0, 0});
    for (QChar c : text) Put16(params, c.unicode());
    while (params.size() % 4) params.append('\0');
    return EmfRecord(82, font) + Select(3) + EmfRecord(84, params);
}

QByteArray Drawing() {
    QByteArray r;
    r += Brush(1, kRed) + Select(1) + Select(0x80000008) + Rectangle(0, 0, 48, 48);
    // Clipped to 48..72 while saved, then the clip and the brush come back.
    r += EmfRecord(33, {}) + EmfRecord(30, EmfParams({48, 0, 72, 48})) + Brush(2, kBlue) + Select(2) +
         Rectangle(48, 0, 96, 24) + EmfRecord(34, EmfParams({-1}));
    r += EmfRecord(35, FloatParams({1, 0, 0, 1, 72, 24})) + Rectangle(0, 0, 24, 24) +
         EmfRecord(36, FloatParams({1, 0, 0, 1, 0, 0}) + EmfParams({1}));
    r += EmfRecord(9999, EmfParams({1, 2, 3}));
    r += StretchDib(48, 24, 24, 24, kGreen, kYellow);
    r += Text(74, 2, QStringLiteral("Hi"));
    return r;
}

int DarkPixels(const TIEBitmap& b, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += qGray(b.Pixel(x, y)) < 100;
    return n;
}

TEST(CodecEmfTest, Records_DrawnWithStateClipAndTransforms) {
    TImageIO io;
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(io.LoadFromMemory(Emf(96, 48, Drawing()), b, &error, {}, TDecodeBound::EachSide, "d.emf"))
        << error.toStdString();
    EXPECT_EQ(io.Params.FileType, ioEMF);
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(96, 48));
    EXPECT_FALSE(b.HasAlpha());
    struct TSpot {
        QPoint at;
        uint32_t colour;
        const char* what;
    };
    const TSpot spots[] = {
        {{10, 10}, kRed, "rectangle"},
        {{60, 10}, kBlue, "inside the clip"},
        {{90, 20}, 0xffffffffu, "outside the clip"},
        {{84, 36}, kRed, "moved by the world transform"},
        {{52, 36}, kGreen, "bitmap, left"},
        {{68, 36}, kYellow, "bitmap, right"},
        {{40, 44}, kRed, "rectangle"},
    };
    for (const TSpot& s : spots)
        EXPECT_LE(ColourDistance(b.Pixel(s.at.x(), s.at.y()), s.colour), 2)
            << s.what << std::hex << " " << b.Pixel(s.at.x(), s.at.y());
    EXPECT_GT(DarkPixels(b, QRect(73, 1, 22, 18)), 5) << "text";

    // Reduced: drawn straight at the smaller size.
    ASSERT_TRUE(io.LoadFromMemory(Emf(96, 48, Drawing()), b, &error, QSize(48, 48), TDecodeBound::FitInside,
                                  "d.emf"));
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(48, 24));
    EXPECT_LE(ColourDistance(b.Pixel(5, 5), kRed), 2);
    EXPECT_LE(ColourDistance(b.Pixel(30, 5), kBlue), 2);
}

QByteArray Points16(std::initializer_list<int> xy) {
    QByteArray out;
    for (int v : xy) Put16(out, v);
    while (out.size() % 4) out.append('\0');
    return out;
}

TEST(CodecEmfTest, Figures_PolygonsLinesPathsAndPies) {
    QByteArray r = Select(0x80000008);
    // A filled triangle (16-bit points) and two squares of one figure list (32-bit points).
    r += Brush(1, kGreen) + Select(1) +
         EmfRecord(86, EmfParams({0, 0, 0, 0, 3}) + Points16({0, 0, 40, 0, 0, 40}));
    r += Brush(2, kYellow) + Select(2) + EmfRecord(8, EmfParams({0,  0, 0,  0, 2,  8, 4,  4, 48, 0, 56, 0,
                                                                 56, 8, 48, 8, 60, 0, 68, 0, 68, 8, 60, 8}));
    // A path filled with the brush: a triangle in the top right corner.
    r += Brush(3, kBlue) + Select(3) + EmfRecord(59, {}) + EmfRecord(27, EmfParams({72, 0})) +
         EmfRecord(54, EmfParams({96, 0})) + EmfRecord(54, EmfParams({96, 24})) + EmfRecord(61, {}) +
         EmfRecord(60, {}) + EmfRecord(62, EmfParams({0, 0, 0, 0}));
    // A quarter pie, counter-clockwise from three o'clock to twelve.
    r += Brush(4, kRed) + Select(4) + EmfRecord(47, EmfParams({48, 16, 80, 48, 80, 32, 64, 16}));
    // A thick black line.
    r += EmfRecord(38, EmfParams({5, 0, 4, 0, 0})) + Select(5) +
         EmfRecord(87, EmfParams({0, 0, 0, 0, 2}) + Points16({0, 44, 40, 44}));
    TImageIO io;
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(io.LoadFromMemory(Emf(96, 48, r), b, &error, {}, TDecodeBound::EachSide, "f.emf"))
        << error.toStdString();
    struct TSpot {
        QPoint at;
        uint32_t colour;
    };
    for (const TSpot& s : {TSpot{{5, 5}, kGreen}, TSpot{{35, 35}, 0xffffffffu}, TSpot{{52, 4}, kYellow},
                           TSpot{{64, 4}, kYellow}, TSpot{{58, 4}, 0xffffffffu}, TSpot{{93, 3}, kBlue},
                           TSpot{{74, 12}, 0xffffffffu}, TSpot{{70, 26}, kRed}, TSpot{{58, 38}, 0xffffffffu},
                           TSpot{{20, 44}, 0xff000000u}})
        EXPECT_LE(ColourDistance(b.Pixel(s.at.x(), s.at.y()), s.colour), 2)
            << s.at.x() << "," << s.at.y() << std::hex << " " << b.Pixel(s.at.x(), s.at.y());
}

TEST(CodecEmfTest, MappingMode_WindowToViewport) {
    QByteArray r = EmfRecord(17, EmfParams({8})) + EmfRecord(9, EmfParams({1000, 1000})) +
                   EmfRecord(11, EmfParams({96, 48}));
    r += Brush(1, kBlue) + Select(1) + Select(0x80000008) + Rectangle(500, 0, 1000, 500);
    TImageIO io;
    TIEBitmap b;
    ASSERT_TRUE(io.LoadFromMemory(Emf(96, 48, r), b, nullptr, {}, TDecodeBound::EachSide, "m.emf"));
    EXPECT_LE(ColourDistance(b.Pixel(70, 10), kBlue), 2);
    EXPECT_EQ(b.Pixel(20, 10), 0xffffffffu);
    EXPECT_EQ(b.Pixel(70, 40), 0xffffffffu);
}

TEST(CodecEmfTest, Damage_CutFileIsAnErrorBadRecordEndsTheDrawing) {
    const QByteArray whole = Emf(96, 48, Drawing());
    TImageIO io;
    for (qsizetype cut : {qsizetype(0), qsizetype(40), qsizetype(100), whole.size() - 20}) {
        TIEBitmap b;
        QString error;
        EXPECT_FALSE(io.LoadFromMemory(whole.left(cut), b, &error, {}, TDecodeBound::EachSide, "c.emf"));
        EXPECT_TRUE(error.contains("damaged or incomplete")) << cut << ": " << error.toStdString();
    }
    // A record of an impossible length, and a polygon claiming more points than it holds: what came before
    // is shown, nothing after.
    for (const QByteArray& bad :
         {QByteArray("\x03\0\0\0\x06\0\0\0", 8), EmfRecord(86, EmfParams({0, 0, 10, 10, 100000000, 1}))}) {
        const QByteArray file = Emf(
            96, 48, Brush(1, kRed) + Select(1) + Rectangle(0, 0, 48, 48) + bad + Rectangle(48, 0, 96, 48));
        TIEBitmap b;
        QString error;
        ASSERT_TRUE(io.LoadFromMemory(file, b, &error, {}, TDecodeBound::EachSide, "b.emf"))
            << error.toStdString();
        EXPECT_LE(ColourDistance(b.Pixel(10, 10), kRed), 2);
        EXPECT_EQ(b.Pixel(80, 30), 0xffffffffu);
    }
}

QByteArray WmfDrawing() {
    const uint32_t c = ColorRef(kRed);
    return WmfRecord(0x02FC, {0, int(c & 0xffff), int(c >> 16), 0}) + WmfRecord(0x012D, {0}) +
           WmfRecord(0x02FA, {5, 0, 0, 0, 0}) + WmfRecord(0x012D, {1}) + WmfRecord(0x041B, {720, 720, 0, 0});
}

TEST(CodecWmfTest, DrawnOnWhiteAtItsSizeOrSmaller) {
    TImageIO io;
    TIEBitmap b;
    QString error;
    ASSERT_TRUE(
        io.LoadFromMemory(Wmf(96, 48, WmfDrawing(), 2), b, &error, {}, TDecodeBound::EachSide, "w.wmf"))
        << error.toStdString();
    EXPECT_EQ(io.Params.FileType, ioWMF);
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(96, 48));
    EXPECT_LE(ColourDistance(b.Pixel(10, 10), kRed), 2) << std::hex << b.Pixel(10, 10);
    EXPECT_EQ(b.Pixel(80, 10), 0xffffffffu);
    ASSERT_TRUE(io.LoadFromMemory(Wmf(96, 48, WmfDrawing(), 2), b, &error, QSize(48, 48),
                                  TDecodeBound::FitInside, "w.wmf"));
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(48, 24));
    EXPECT_LE(ColourDistance(b.Pixel(5, 5), kRed), 2);
    EXPECT_EQ(b.Pixel(40, 5), 0xffffffffu);
}

} // namespace
