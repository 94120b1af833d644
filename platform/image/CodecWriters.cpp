// Encoders of the formats Qt does not write: GIF (giflib, one frame with a palette of at most 256 colours,
// transparency kept), TGA, PCX and Windows cursors. None of them writes EXIF, so a written picture is upright
// as stored.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <gif_lib.h>

using namespace ImageCodecs;

namespace {

// Writes the low byte first, so 0x1234 becomes the bytes 34 12, the order every header in this
// file uses.
void Put16(QByteArray& out, unsigned v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Low half first, giving a little-endian 32-bit field.
void Put32(QByteArray& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The picture as 32-bit pixels 0xAARRGGBB; fully opaque when it has no alpha channel.
QImage AsArgb(const QImage& image) {
    // Pictures already in one of the two 32-bit layouts are returned as they are; any other
    // layout, premultiplied ones included, is converted.
    if (image.format() == QImage::Format_ARGB32) return image;
    if (image.format() == QImage::Format_RGB32) return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// GIF has only one transparent index, so alpha is cut at half: below 128 counts as clear, the rest
// as fully opaque. Only ARGB32 pictures can have clear pixels.
bool IsTransparent(const QImage& image, QRgb pixel) {
    return image.format() == QImage::Format_ARGB32 && qAlpha(pixel) < 128;
}

// ---- GIF ----

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    // Output callback for giflib: UserData is the QByteArray handed to EGifOpen. Returning the
    // full length reports every byte as written.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Deleter that closes the giflib writer on every early return; the close error is dropped here.
struct TGifCloser {
    void operator()(GifFileType* g) const {
        int error = 0;
        EGifCloseFile(g, &error);
    }
};
struct TMapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

// Exact palette when the picture has at most `limit` opaque colours; false when it has more.
bool ExactPalette(const QImage& image, int limit, std::vector<GifColorType>& palette,
                  std::vector<GifByteType>& indices, int transparentIndex) {
    // Maps each opaque colour, alpha stripped, to its palette index in order of first appearance.
    std::unordered_map<QRgb, int> seen;
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (IsTransparent(image, row[x])) {
                indices[size_t(y) * w + x] = GifByteType(transparentIndex);
                continue;
            }
            const QRgb key = row[x] & 0xFFFFFF;
            // The would-be index is the palette's current size, so the first new colour gets 0,
            // the next 1, and so on.
            auto [it, added] = seen.try_emplace(key, int(palette.size()));
            if (added) {
                // Fails on the colour that would be entry limit + 1. The indices written so far
                // are then overwritten by the quantizer.
                if (int(palette.size()) == limit) return false;
                palette.push_back(
                    {GifByteType(qRed(key)), GifByteType(qGreen(key)), GifByteType(qBlue(key))});
            }
            indices[size_t(y) * w + x] = GifByteType(it->second);
        }
    }
    return true;
}

// Median-cut palette of the opaque pixels (giflib's quantizer), transparent pixels on their own index.
bool QuantizedPalette(const QImage& image, int limit, std::vector<GifColorType>& palette,
                      std::vector<GifByteType>& indices, int transparentIndex) {
    // Opaque pixels are gathered into three channel arrays; `where` keeps each one's position in
    // the picture, so the quantizer's output can be put back in place.
    const int w = image.width(), h = image.height();
    std::vector<GifByteType> r, g, b;
    std::vector<size_t> where;
    const size_t n = size_t(w) * h;
    r.reserve(n);
    g.reserve(n);
    b.reserve(n);
    where.reserve(n);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * w + x;
            if (IsTransparent(image, row[x])) {
                indices[at] = GifByteType(transparentIndex);
                continue;
            }
            r.push_back(GifByteType(qRed(row[x])));
            g.push_back(GifByteType(qGreen(row[x])));
            b.push_back(GifByteType(qBlue(row[x])));
            where.push_back(at);
        }
    }
    // Sized to the full limit because the quantizer fills up to that many entries.
    palette.assign(size_t(limit), GifColorType{0, 0, 0});
    // A picture with no opaque pixel still gets one black entry, because a colour map cannot be
    // empty.
    if (where.empty()) {
        palette.resize(1);
        return true;
    }
    int size = limit;
    std::vector<GifByteType> out(where.size());
    // The opaque pixels are passed as a single row; `size` goes in as the wanted count and comes
    // back as the count used.
    if (GifQuantizeBuffer(unsigned(where.size()), 1, &size, r.data(), g.data(), b.data(), out.data(),
                          palette.data()) == GIF_ERROR)
        return false;
    palette.resize(size_t(std::max(1, size)));
    for (size_t i = 0; i < where.size(); ++i) indices[where[i]] = out[i];
    return true;
}

} // namespace

bool ImageCodecs::EncodeGif(const QImage& source, QByteArray& out, QString& why) {
    const QImage image = AsArgb(source);
    const int w = image.width(), h = image.height();
    // GIF stores each side in 16 bits.
    if (w > 0xFFFF || h > 0xFFFF) {
        why = QStringLiteral("a GIF picture holds at most 65535 x 65535 pixels");
        return false;
    }
    // Stops at the first clear pixel; only ARGB32 pictures are scanned, since no other layout
    // reaches here with alpha.
    bool hasTransparent = false;
    if (image.format() == QImage::Format_ARGB32)
        for (int y = 0; y < h && !hasTransparent; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(row[x]) < 128) {
                    hasTransparent = true;
                    break;
                }
        }
    // One index is kept for transparency when the picture has any; it sits right after the colours.
    const int limit = hasTransparent ? 255 : 256;
    std::vector<GifColorType> palette;
    std::vector<GifByteType> indices(size_t(w) * h);
    // Transparent pixels are marked with index `limit`. With 256 that byte would wrap to 0, but
    // then no pixel is transparent, so the mark is never written.
    if (!ExactPalette(image, limit, palette, indices, limit)) {
        // Drops the colours the exact pass gathered before it gave up.
        palette.clear();
        if (!QuantizedPalette(image, limit, palette, indices, limit)) {
            why = QStringLiteral("the colours could not be reduced to a palette");
            return false;
        }
    }
    // Transparent pixels were given index `limit`; move them to the first index after the palette.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (hasTransparent) {
        // Example: three exact colours put the transparent entry at index 3, and every 255 mark
        // becomes 3. Opaque indices stop at 254, so only transparent pixels carry 255.
        transparentIndex = int(palette.size());
        palette.push_back({0, 0, 0});
        for (GifByteType& i : indices)
            if (i == GifByteType(limit)) i = GifByteType(transparentIndex);
    }
    // The smallest power of two that holds the palette, and never fewer than two entries: 4
    // entries give 2 bits, 5 give 3 bits with padding to 8.
    int bits = 1;
    while ((1 << bits) < int(palette.size())) ++bits;
    palette.resize(size_t(1) << bits, GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, TMapFree> map(GifMakeMapObject(1 << bits, palette.data()));
    if (!map) {
        why = QStringLiteral("out of memory");
        return false;
    }

    out.clear();
    int error = 0;
    // Every byte giflib writes lands in `out` through GifWrite.
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&out, GifWrite, &error));
    if (!gif) {
        why = QString::fromLatin1(GifErrorString(error));
        return false;
    }
    // Leaves `out` empty on failure so no partial file survives; the writer is still closed by its
    // deleter.
    auto failed = [&] {
        why = QString::fromLatin1(GifErrorString(gif->Error));
        out.clear();
        return false;
    };
    // The graphics control extension, which carries transparency, needs the GIF89a header.
    EGifSetGifVersion(gif.get(), hasTransparent);
    if (EGifPutScreenDesc(gif.get(), w, h, bits, 0, map.get()) == GIF_ERROR) return failed();
    if (hasTransparent) {
        // No disposal, no wait for input, no delay, and the transparent index.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return failed();
    }
    // A full-screen frame, not interlaced, with no local map, so the global one applies.
    if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR) return failed();
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(gif.get(), indices.data() + size_t(y) * w, w) == GIF_ERROR) return failed();
    // Taken from the deleter so the final close, which writes the file's end, can have its error
    // checked without a second close.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR) {
        why = QString::fromLatin1(GifErrorString(error));
        out.clear();
        return false;
    }
    return true;
}

bool ImageCodecs::EncodeTga(const QImage& source, QByteArray& out, QString& why) {
    const QImage image = AsArgb(source);
    const int w = image.width(), h = image.height();
    if (w > 0xFFFF || h > 0xFFFF) {
        why = QStringLiteral("a TGA picture holds at most 65535 x 65535 pixels");
        return false;
    }
    // Only ARGB32 pictures keep alpha; others are written as 24-bit.
    const bool alpha = image.format() == QImage::Format_ARGB32;
    const int depth = alpha ? 32 : 24;
    out.clear();
    // 18 bytes of header, then the pixels.
    out.reserve(18 + qsizetype(w) * h * (depth / 8));
    out.append(char(0)); // no image id
    out.append(char(0)); // no colour map
    out.append(char(2)); // uncompressed true colour
    // Empty colour map description, then the x and y origin.
    out.append(5, char(0));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, unsigned(w));
    Put16(out, unsigned(h));
    out.append(char(depth));
    // Rows from the top; the count of alpha bits.
    out.append(char(0x20 | (alpha ? 8 : 0)));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // TGA stores each pixel as blue, green, red, then alpha.
            out.append(char(qBlue(row[x])));
            out.append(char(qGreen(row[x])));
            out.append(char(qRed(row[x])));
            if (alpha) out.append(char(qAlpha(row[x])));
        }
    }
    return true;
}

bool ImageCodecs::EncodePcx(const QImage& source, QByteArray& out, QString& why) {
    const QImage image = AsArgb(source);
    const int w = image.width(), h = image.height();
    if (w > 0xFFFF || h > 0xFFFF) {
        why = QStringLiteral("a PCX picture holds at most 65535 x 65535 pixels");
        return false;
    }
    // Lines are an even number of bytes per plane.
    const int bytesPerLine = (w + 1) & ~1;
    out.clear();
    out.append(char(0x0A)); // manufacturer
    out.append(char(5));    // version 3.0 with a 24-bit picture
    out.append(char(1));    // run-length encoded
    out.append(char(8));    // bits per plane
    Put16(out, 0);
    Put16(out, 0);
    // The picture's window is given by inclusive corners, so the far corner is one less than each
    // side.
    Put16(out, unsigned(w - 1));
    Put16(out, unsigned(h - 1));
    Put16(out, 96);
    Put16(out, 96);
    out.append(48, char(0)); // EGA palette, unused
    out.append(char(0));
    out.append(char(3)); // planes: red, green, blue
    Put16(out, unsigned(bytesPerLine));
    Put16(out, 1); // colour
    // Pads the header to its fixed 128 bytes: 70 are written by here, so 58 zeros follow.
    out.append(qsizetype(128 - out.size()), char(0));
    // The padding byte past the last pixel stays 0 on every line, because the fill loop only
    // writes below w.
    std::vector<uint8_t> plane(static_cast<size_t>(bytesPerLine), 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Each row is stored as a full red line, then green, then blue.
        for (int p = 0; p < 3; ++p) {
            for (int x = 0; x < w; ++x)
                plane[size_t(x)] = uint8_t(p == 0 ? qRed(row[x]) : p == 1 ? qGreen(row[x]) : qBlue(row[x]));
            // A run never crosses the end of a plane's line.
            for (int x = 0; x < bytesPerLine;) {
                const uint8_t v = plane[size_t(x)];
                int run = 1;
                while (x + run < bytesPerLine && run < 63 && plane[size_t(x + run)] == v) ++run;
                // A lone byte of 0xC0 or more would be read as a count, so it is written as a run
                // of one: 0xC5 becomes C1 C5.
                if (run > 1 || v >= 0xC0) out.append(char(0xC0 | run));
                out.append(char(v));
                x += run;
            }
        }
    }
    return true;
}

bool ImageCodecs::EncodeCur(const QImage& source, QByteArray& out, QString& why) {
    // Always converted, so even opaque pictures are written with 32 bits.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // The directory stores each side in one byte, with 0 meaning 256.
    if (w > 256 || h > 256) {
        why = QStringLiteral("a cursor holds at most 256 x 256 pixels");
        return false;
    }
    // One mask bit per pixel, each row padded to four bytes: a width of 33 gives 8 bytes.
    const int maskStride = ((w + 31) / 32) * 4;
    const uint32_t dibSize = 40 + uint32_t(w) * h * 4 + uint32_t(maskStride) * h;
    out.clear();
    Put16(out, 0);
    Put16(out, 2); // cursor
    Put16(out, 1);
    out.append(char(w == 256 ? 0 : w));
    out.append(char(h == 256 ? 0 : h));
    out.append(char(0));
    out.append(char(0));
    Put16(out, 0); // hot spot at the top left
    Put16(out, 0);
    // Byte count of the bitmap, then its offset: the 6-byte header plus one 16-byte entry.
    Put32(out, dibSize);
    Put32(out, 6 + 16);
    // The bitmap header counts the colour and the mask rows together.
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h * 2));
    // One plane at 32 bits, no compression, then the size of the colour rows.
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, uint32_t(w) * h * 4);
    // Resolution and colour counts, all left 0.
    out.append(16, char(0));
    // Bitmap rows run bottom-up. Each QRgb written little-endian gives blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) Put32(out, row[x]);
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, char(0));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0) mask[x / 8] = char(uint8_t(mask[x / 8]) | (0x80 >> (x % 8)));
        out.append(mask);
    }
    return true;
}
