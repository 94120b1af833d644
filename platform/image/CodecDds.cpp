// DirectDraw surfaces, our own reader: uncompressed RGB, RGBA and luminance surfaces described by bit masks,
// and the block-compressed BC1 to BC3 (DXT1 to DXT5), first mip level of the first surface only.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace ImageCodecs;

namespace {

// The file opens with the four-byte magic and then a 124-byte header, so the pixels of a file
// without the extended header start at byte 128.
constexpr size_t kHeaderEnd = 4 + 124; // magic and header
// A DX10 file carries a further 20-byte header after that, which moves its pixels to byte 148.
constexpr size_t kDx10End = kHeaderEnd + 20;

// Bits of the pixel-format flags word, which ReadFormat reads at offset 80.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;

// Packs the characters little-endian so the result compares directly with a Le32 read of the file:
// the first character lands in the low byte.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Masks covers every uncompressed surface, decoded through bits and the four masks; the Bc kinds
// are decoded four by four pixels.
enum class TDdsKind { Masks, Bc1, Bc2, Bc3 };

struct TDdsFormat {
    TDdsKind kind = TDdsKind::Masks;
    bool premultiplied = false; // DXT2 and DXT4
    int bits = 0;               // bits per pixel of a mask surface
    bool grey = false;          // a luminance surface
    uint32_t r = 0, g = 0, b = 0, a = 0;
    // Moves to kDx10End only when a DX10 header is present.
    size_t dataStart = kHeaderEnd;
};

QString FourCCText(uint32_t v) {
    QString text;
    for (int i = 0; i < 4; ++i) {
        // Bytes come out low byte first, the order they stand in the file; anything outside
        // printable ASCII becomes '?' so the reason text holds no control characters.
        const char c = char(v >> (8 * i));
        text += c >= 32 && c < 127 ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return text;
}

// The surface's pixel format, or the reason it cannot be shown.
bool ReadFormat(const uint8_t* d, size_t size, TDdsFormat& f, QString& why) {
    // Every offset ReadFormat reads lies below kHeaderEnd, which LoadDds checks is inside the file
    // before calling it.
    const uint32_t flags = Le32(d + 80), fourCC = Le32(d + 84);
    if (flags & kPfFourCC) {
        uint32_t code = fourCC;
        if (fourCC == FourCC("DX10")) {
            if (size < kDx10End) {
                why = QStringLiteral("the extended header is missing");
                return false;
            }
            f.dataStart = kDx10End;
            const uint32_t dxgi = Le32(d + kHeaderEnd);
            // Block formats are only translated to their legacy code and go on to the checks
            // below; the 32-bit formats set their masks and return at once, leaving kind as Masks.
            switch (dxgi) {
            case 71:
            case 72:
                code = FourCC("DXT1");
                break;
            case 74:
            case 75:
                code = FourCC("DXT3");
                break;
            case 77:
            case 78:
                code = FourCC("DXT5");
                break;
            case 28: // R8G8B8A8, plain and sRGB
            case 29:
                f.bits = 32, f.r = 0xff, f.g = 0xff00, f.b = 0xff0000, f.a = 0xff000000u;
                return true;
            case 87: // B8G8R8A8 and B8G8R8X8, plain and sRGB
            case 88:
            case 91:
            case 93:
                f.bits = 32, f.r = 0xff0000, f.g = 0xff00, f.b = 0xff;
                // The other two get no alpha mask, which makes them opaque surfaces.
                f.a = dxgi == 87 || dxgi == 91 ? 0xff000000u : 0;
                return true;
            default:
                why = QStringLiteral("DXGI format %1 is not one of the formats that can be shown").arg(dxgi);
                return false;
            }
        }
        // DXT2 and DXT4 decode with the blocks of DXT3 and DXT5 and differ from them only in
        // premultiplied.
        if (code == FourCC("DXT1")) {
            f.kind = TDdsKind::Bc1;
        } else if (code == FourCC("DXT2") || code == FourCC("DXT3")) {
            f.kind = TDdsKind::Bc2;
            f.premultiplied = code == FourCC("DXT2");
        } else if (code == FourCC("DXT4") || code == FourCC("DXT5")) {
            f.kind = TDdsKind::Bc3;
            f.premultiplied = code == FourCC("DXT4");
        } else {
            why =
                QStringLiteral("the compression \"%1\" is not one of those that can be shown (DXT1 to DXT5)")
                    .arg(FourCCText(code));
            return false;
        }
        return true;
    }
    // Without a fourCC only the RGB or luminance flag is accepted, so, for example, a surface
    // flagged with alpha alone is refused.
    if (!(flags & (kPfRgb | kPfLuminance))) {
        why = QStringLiteral("only colour and grey surfaces can be shown");
        return false;
    }
    f.bits = int(Le32(d + 88));
    f.r = Le32(d + 92), f.g = Le32(d + 96), f.b = Le32(d + 100);
    // The alpha mask counts only when the alpha flag is set; otherwise a stays 0 whatever the file
    // holds there.
    f.a = (flags & kPfAlphaPixels) ? Le32(d + 104) : 0;
    f.grey = (flags & kPfLuminance) != 0;
    // A luminance surface keeps its value in the red mask; copying it to green and blue makes the
    // shared decoder write grey.
    if (f.grey) f.g = f.b = f.r;
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) {
        why = QStringLiteral("%1 bits per pixel is not a depth that can be shown").arg(f.bits);
        return false;
    }
    // For example, 16 bits give a limit of 0xffff, so a mask of 0xff0000 is refused below.
    const uint64_t limit = f.bits == 32 ? 0xffffffffull : (1ull << f.bits) - 1;
    // A zero alpha mask is allowed and means no alpha; a zero colour mask is not.
    if (f.r == 0 || f.g == 0 || f.b == 0 || f.r > limit || f.g > limit || f.b > limit || f.a > limit) {
        why = QStringLiteral("the colour masks do not fit the pixel depth");
        return false;
    }
    return true;
}

// One channel taken through its mask and stretched to 8 bits.
struct TChannel {
    uint32_t mask;
    int shift;
    uint32_t max;
    // shift is the mask's lowest set bit and max its value shifted down; a zero mask gets max 1
    // and always yields 0.
    explicit TChannel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 1) {}
    uint32_t operator()(uint32_t v) const {
        const uint32_t c = (v & mask) >> shift;
        // Rounded rescale to 0..255, in 64 bits because a wide mask times 255 overflows 32. For
        // mask 0xf800: shift 11, max 31; a value of 16 gives (16*255+15)/31 = 132.
        return max == 255 ? c : uint32_t((uint64_t(c) * 255u + max / 2) / max);
    }
};

void DecodeMasks(const uint8_t* data, const TDdsFormat& f, QImage& image) {
    const int bytes = f.bits / 8;
    // Rows are taken as tightly packed, width times bytes each, which is the size LoadDds checked
    // is in the file.
    const size_t pitch = size_t(image.width()) * size_t(bytes);
    // The common layout is the picture's own: rows are copied, opaque ones get their alpha set.
    if (f.bits == 32 && f.r == 0xff0000 && f.g == 0xff00 && f.b == 0xff && (f.a == 0 || f.a == 0xff000000u)) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            std::memcpy(row, data + size_t(y) * pitch, pitch);
            // QImage's RGB32 needs the top byte set to 0xff, so rows without an alpha mask get it
            // forced.
            if (!f.a)
                for (int x = 0; x < image.width(); ++x) row[x] |= 0xff000000u;
        }
        return;
    }
    const TChannel r(f.r), g(f.g), b(f.b), a(f.a);
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = data + size_t(y) * pitch;
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, p += bytes) {
            uint32_t v = 0;
            // Assembles one to four bytes little-endian; 24-bit bytes 10 20 30 give 0x302010.
            for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
            row[x] = (f.a ? a(v) : 255u) << 24 | r(v) << 16 | g(v) << 8 | b(v);
        }
    }
}

uint32_t Rgb565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Each channel is widened by repeating its top bits: red 31 gives 248|7 = 255, 16 gives 128|4
    // = 132.
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

uint32_t Mix(uint32_t c0, uint32_t c1, int w0, int w1) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= ((((c0 >> shift) & 0xff) * w0 + ((c1 >> shift) & 0xff) * w1) / (w0 + w1)) << shift;
    return out;
}

// The sixteen colours of a colour block (with alpha 255, or 0 for the transparent entry of a three-colour
// BC1 block); BC2 and BC3 always use four colours.
void ColourBlock(const uint8_t* p, bool allowThreeColour, uint32_t out[16]) {
    // The endpoints are compared as raw 16-bit values, not as expanded colours, to choose the
    // mode.
    const uint16_t raw0 = uint16_t(p[0] | p[1] << 8), raw1 = uint16_t(p[2] | p[3] << 8);
    const uint32_t c0 = Rgb565(raw0), c1 = Rgb565(raw1);
    uint32_t palette[4] = {0xff000000u | c0, 0xff000000u | c1, 0, 0};
    // BC2 and BC3 always take the four-colour mode; a BC1 block with equal endpoints takes the
    // three-colour one.
    if (raw0 > raw1 || !allowThreeColour) {
        palette[2] = 0xff000000u | Mix(c0, c1, 2, 1);
        palette[3] = 0xff000000u | Mix(c0, c1, 1, 2);
    } else {
        palette[2] = 0xff000000u | Mix(c0, c1, 1, 1);
        palette[3] = 0; // transparent black
    }
    // Two bits per pixel, the first pixel in the lowest bits, row by row across the 4x4 block.
    const uint32_t indices = Le32(p + 4);
    for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

void AlphaBlockBc2(const uint8_t* p, uint32_t px[16]) {
    for (int i = 0; i < 16; ++i) {
        // Low nibble first; multiplying by 17 maps 15 to 255 and 8 to 136.
        const uint32_t a4 = (p[i / 2] >> (4 * (i % 2))) & 15;
        px[i] = (px[i] & 0xffffffu) | (a4 * 17) << 24;
    }
}

void AlphaBlockBc3(const uint8_t* p, uint32_t px[16]) {
    const uint32_t a0 = p[0], a1 = p[1];
    uint32_t table[8] = {a0, a1};
    if (a0 > a1) {
        // Six interpolated values between the endpoints; a0 = 255, a1 = 0 gives table[2] = 1530/7
        // = 218.
        for (int i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Otherwise four interpolated values, with 0 and 255 as the last two entries.
        for (int i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    // The six index bytes form 48 bits little-endian, three bits per pixel.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0xffffffu) | table[(bits >> (3 * i)) & 7] << 24;
}

// Decodes the blocks; true when some pixel is not opaque.
bool DecodeBlocks(const uint8_t* data, TDdsKind kind, QImage& image) {
    const int w = image.width(), h = image.height();
    const size_t blockBytes = kind == TDdsKind::Bc1 ? 8 : 16;
    const int blocksWide = (w + 3) / 4;
    bool translucent = false;
    uint32_t px[16];
    for (int by = 0; by < (h + 3) / 4; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            // Blocks are stored row by row, blocksWide to a row; a width of 5 gives 2 blocks a
            // row.
            const uint8_t* p = data + (size_t(by) * size_t(blocksWide) + size_t(bx)) * blockBytes;
            if (kind == TDdsKind::Bc1) {
                ColourBlock(p, true, px);
            } else {
                // BC2 and BC3 blocks are 16 bytes: 8 bytes of alpha first, then an 8-byte colour
                // block.
                ColourBlock(p + 8, false, px);
                if (kind == TDdsKind::Bc2)
                    AlphaBlockBc2(p, px);
                else
                    AlphaBlockBc3(p, px);
            }
            // Edge blocks are clipped: with a height of 6 the second block row writes rows 4 and 5
            // only, and clipped pixels never count as translucent.
            for (int y = 0; y < 4 && by * 4 + y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(image.scanLine(by * 4 + y)) + bx * 4;
                for (int x = 0; x < 4 && bx * 4 + x < w; ++x) {
                    row[x] = px[y * 4 + x];
                    translucent |= (px[y * 4 + x] >> 24) != 0xff;
                }
            }
        }
    return translucent;
}

// Bits per sample and samples per pixel as the surface stores them: a mask surface by its masks (its widest
// channel), a block-compressed one as the 8-bit colour (with alpha from BC2 on) its blocks expand to.
void SampleLayout(const uint8_t* d, const TDdsFormat& f, TIOParams& params) {
    if (f.kind == TDdsKind::Masks) {
        params.SamplesPerPixel = (f.grey ? 1 : 3) + (f.a ? 1 : 0);
        // The widest mask sets the depth, so a 5-6-5 surface reports 6 bits.
        params.BitsPerSample =
            std::max({std::popcount(f.r), std::popcount(f.g), std::popcount(f.b), std::popcount(f.a)});
    } else {
        // BC1 reports four samples only when the alpha flag is set; BC2 and BC3 always do.
        params.SamplesPerPixel = f.kind != TDdsKind::Bc1 || (Le32(d + 80) & kPfAlphaPixels) ? 4 : 3;
        params.BitsPerSample = 8;
    }
}

} // namespace

bool ImageCodecs::LoadDds(const TSource& src, TIEBitmap& out) {
    const auto* d = reinterpret_cast<const uint8_t*>(src.data.constData());
    const size_t size = size_t(src.data.size());
    auto damaged = [&](const QString& why) {
        SetError(src.error, DamagedText(src.path, why));
        return false;
    };
    // Offset 4 must hold the header size, 124.
    if (size < kHeaderEnd || std::memcmp(d, "DDS ", 4) != 0 || Le32(d + 4) != 124)
        return damaged(QStringLiteral("the header is missing"));
    const uint32_t h = Le32(d + 12), w = Le32(d + 16);
    // Clamped only so the value fits an int; the size limit itself is left to CheckSize.
    src.params.OriginalWidth = int(std::min<uint32_t>(w, INT32_MAX));
    src.params.OriginalHeight = int(std::min<uint32_t>(h, INT32_MAX));
    TDdsFormat f;
    QString why;
    if (!ReadFormat(d, size, f, why)) {
        SetError(src.error, QStringLiteral("The DDS picture \"%1\" cannot be shown: %2.").arg(src.path, why));
        return false;
    }
    SampleLayout(d, f, src.params);
    if (!CheckSize(src, w, h)) return false;
    // The first mip level must be in the file before anything is allocated for it.
    const uint64_t needed = f.kind == TDdsKind::Masks
                                ? uint64_t(w) * uint64_t(f.bits / 8) * h
                                : uint64_t((w + 3) / 4) * ((h + 3) / 4) * (f.kind == TDdsKind::Bc1 ? 8 : 16);
    if (f.dataStart + needed > size) return damaged(QStringLiteral("the pixel data ends too early"));
    // A header-only load still gets the sizes and sample layout and still has its data length
    // checked.
    if (src.headerOnly) return true;
    // An opaque mask surface goes straight into RGB32; every other kind is decoded into ARGB32.
    const bool opaqueMasks = f.kind == TDdsKind::Masks && f.a == 0;
    // A premultiplied surface is converted into a second picture.
    if (!Reserve(src, w, h, qint64(w) * h * 4, f.premultiplied ? qint64(w) * h * 4 : 0)) return false;
    QImage image(int(w), int(h), opaqueMasks ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (image.isNull()) {
        SetError(src.error, NoMemoryText(src.path, w, h));
        return false;
    }
    bool translucent;
    if (f.kind == TDdsKind::Masks) {
        DecodeMasks(d + f.dataStart, f, image);
        // A mask surface with an alpha mask counts as translucent without its pixels being looked
        // at.
        translucent = f.a != 0;
    } else {
        translucent = DecodeBlocks(d + f.dataStart, f.kind, image);
    }
    if (f.premultiplied) {
        // Relabelling leaves the pixel bytes as decoded; the conversion then divides the colours
        // by alpha, or drops alpha when no pixel is translucent.
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        image = image.convertToFormat(translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    } else if (!translucent) {
        // Reached only by block surfaces, as an opaque mask surface is already RGB32 and one with
        // alpha counts as translucent.
        image.reinterpretAsFormat(QImage::Format_RGB32); // every alpha is 255 already
    }
    out.Image() = std::move(image);
    return true;
}
