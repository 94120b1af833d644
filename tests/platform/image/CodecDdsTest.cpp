// Tests of the DDS reader: uncompressed surfaces of several bit layouts, the three block compressions with
// their colour and alpha modes, and the surfaces that are refused with a reason.
#include "platform/image/TImageIO.h"

#include "FormatWriters.h"
#include "platform/image/ImageTestUtil.h"

#include <gtest/gtest.h>

using namespace ImageTest;
using FormatWriters::DdsHeader;
using FormatWriters::Put16;
using FormatWriters::Put32;

namespace {

TIEBitmap LoadBytes(TImageIO& io, const QByteArray& data, QString* error = nullptr) {
    TIEBitmap b;
    io.LoadFromMemory(data, b, error, {}, TDecodeBound::EachSide, QStringLiteral("t.dds"));
    return b;
}

TEST(CodecDdsTest, Uncompressed_EveryBitLayout) {
    struct TCase {
        const char* name;
        QByteArray file;
        uint32_t expected; // pixel (1, 0)
        bool alpha;
    };
    auto surface = [](QByteArray header, std::initializer_list<uint32_t> pixels, int bytes) {
        for (uint32_t p : pixels) FormatWriters::PutLe(header, p, bytes);
        return header;
    };
    TImageIO io;
    const TCase cases[] = {
        {"A8R8G8B8",
         surface(DdsHeader(2, 1, 0x41, nullptr, 32, 0xff0000, 0xff00, 0xff, 0xff000000u),
                 {0xff000000u, 0x80c83214u}, 4),
         0x80c83214u, true},
        {"X8B8G8R8", surface(DdsHeader(2, 1, 0x40, nullptr, 32, 0xff, 0xff00, 0xff0000), {0, 0x0014321eu}, 4),
         0xff1e3214u, false},
        {"R8G8B8", surface(DdsHeader(2, 1, 0x40, nullptr, 24, 0xff0000, 0xff00, 0xff), {0, 0xc83214}, 3),
         0xffc83214u, false},
        {"R5G6B5", surface(DdsHeader(2, 1, 0x40, nullptr, 16, 0xf800, 0x07e0, 0x001f), {0, 0xCD06}, 2),
         0xffcea231u, false},
        {"L8", surface(DdsHeader(2, 1, 0x20000, nullptr, 8, 0xff, 0, 0), {0x10, 0x5a}, 1), 0xff5a5a5au,
         false},
    };
    for (const TCase& c : cases) {
        QString error;
        const TIEBitmap b = LoadBytes(io, c.file, &error);
        ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(2, 1)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(b.Pixel(1, 0), c.expected) << c.name << std::hex << " got " << b.Pixel(1, 0);
        EXPECT_EQ(b.HasAlpha(), c.alpha) << c.name;
    }
    // An extended header naming a plain 8-bit layout.
    QByteArray dx10 = DdsHeader(1, 1, 0x4, "DX10");
    for (int v : {28, 3, 0, 1, 0}) Put32(dx10, v);
    Put32(dx10, 0x801e3214u); // bytes red 0x14, green 0x32, blue 0x1e, alpha 0x80
    const TIEBitmap b = LoadBytes(io, dx10);
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_EQ(b.Pixel(0, 0), 0x8014321eu);
}

// Two BC1 blocks side by side for a 5 x 4 surface (the second block is cut at the picture's edge): the
// first in four-colour mode, the second in three-colour mode with its transparent entry.
QByteArray Bc1Blocks() {
    QByteArray blocks;
    Put16(blocks, 0xCD06);     // (206, 162, 49)
    Put16(blocks, 0x195C);     // (24, 40, 231)
    Put32(blocks, 0b11100100); // first row: indices 0, 1, 2, 3
    Put16(blocks, 0x195C);
    Put16(blocks, 0xCD06);
    Put32(blocks, 0b11); // first pixel transparent
    return blocks;
}

TEST(CodecDdsTest, Bc1_FourAndThreeColourBlocks) {
    TImageIO io;
    QString error;
    const TIEBitmap b = LoadBytes(io, DdsHeader(5, 4, 0x4, "DXT1") + Bc1Blocks(), &error);
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(5, 4)) << error.toStdString();
    EXPECT_EQ(b.Pixel(0, 0), 0xffcea231u);
    EXPECT_EQ(b.Pixel(1, 0), 0xff1828e7u);
    EXPECT_EQ(b.Pixel(2, 0), 0xff91796du);
    EXPECT_EQ(b.Pixel(3, 0), 0xff5450aau);
    EXPECT_EQ(b.Pixel(0, 1), 0xffcea231u);
    ASSERT_TRUE(b.HasAlpha());
    EXPECT_EQ(b.Pixel(4, 0) >> 24, 0u);
    EXPECT_EQ(b.Pixel(4, 1), 0xff1828e7u);
}

TEST(CodecDdsTest, Bc2AndBc3_Alpha) {
    TImageIO io;
    QByteArray colour;
    Put16(colour, 0xCD06);
    Put16(colour, 0xCD06);
    Put32(colour, 0);
    QByteArray bc2("\x08\0\0\0\0\0\0\xf0", 8); // pixel 0: 8 of 15, pixel 15: 15 of 15, else 0
    const TIEBitmap two = LoadBytes(io, DdsHeader(4, 4, 0x4, "DXT3") + bc2 + colour);
    ASSERT_EQ(two.Width(), 4);
    EXPECT_EQ(two.Pixel(0, 0), 0x88cea231u);
    EXPECT_EQ(two.Pixel(3, 3), 0xffcea231u);
    EXPECT_EQ(two.Pixel(1, 0) >> 24, 0u);
    // Eight-value alpha: 255 and 0 at the ends, index 2 = 6/7 of 255, index 7 = 1/7 of 255.
    QByteArray bc3("\xff\x00", 2);
    const uint64_t indices = 0 | 1ull << 3 | 2ull << 6 | 7ull << 9;
    FormatWriters::PutLe(bc3, indices, 6);
    const TIEBitmap three = LoadBytes(io, DdsHeader(4, 4, 0x4, "DXT5") + bc3 + colour);
    ASSERT_EQ(three.Width(), 4);
    EXPECT_EQ(three.Pixel(0, 0) >> 24, 255u);
    EXPECT_EQ(three.Pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(three.Pixel(2, 0) >> 24, 218u);
    EXPECT_EQ(three.Pixel(3, 0) >> 24, 36u);
}

TEST(CodecDdsTest, RefusedAndDamagedSurfacesSayWhy) {
    QByteArray bc7 = DdsHeader(4, 4, 0x4, "DX10");
    for (int v : {98, 3, 0, 1, 0}) Put32(bc7, v);
    bc7.append(16, '\0');
    struct TCase {
        QByteArray file;
        const char* says;
    };
    const TCase cases[] = {
        {DdsHeader(4, 4, 0x4, "ATI2") + QByteArray(16, '\0'), "\"ATI2\""},
        {bc7, "DXGI format 98"},
        {DdsHeader(2, 2, 0x40, nullptr, 12, 0xf00, 0xf0, 0xf) + QByteArray(8, '\0'), "12 bits"},
        {DdsHeader(2, 2, 0x2, nullptr, 8, 0, 0, 0, 0xff) + QByteArray(4, '\0'), "only colour and grey"},
        {DdsHeader(8, 8, 0x4, "DXT1") + QByteArray(31, '\0'), "damaged or incomplete"},
        {DdsHeader(8, 8, 0x4, "DXT1").left(100), "damaged or incomplete"},
        {DdsHeader(70000, 70000, 0x4, "DXT1"), "too large"},
        {DdsHeader(-1, -1, 0x4, "DXT1"), "too large"}, // 2^32 - 1 each way: the product overflows 64 bits
    };
    TImageIO io;
    for (const TCase& c : cases) {
        QString error;
        const TIEBitmap b = LoadBytes(io, c.file, &error);
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
}

} // namespace
