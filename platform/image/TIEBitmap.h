// The image layer's bitmap: a QImage in Format_RGB32 (bytes B, G, R, unused) or Format_ARGB32 where alpha
// matters, with the row access and copy operations the viewer and the transition effects draw with.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <utility>

class TIEBitmap {
public:
    TIEBitmap() = default;
    TIEBitmap(int width, int height) { Allocate(width, height); }
    explicit TIEBitmap(QImage image);

    // Size and storage. Allocate keeps the pixels when the size is unchanged (working bitmaps are reused).
    void Allocate(int width, int height);
    void Clear() { fImage = QImage(); }
    bool IsEmpty() const { return fImage.isNull() || fImage.width() <= 0 || fImage.height() <= 0; }
    int Width() const { return fImage.width(); }
    int Height() const { return fImage.height(); }
    bool HasAlpha() const { return fImage.format() == QImage::Format_ARGB32; }

    // Row access: one 32-bit pixel per column, 0xAARRGGBB as QImage stores it.
    uint32_t* ScanLine(int y) { return reinterpret_cast<uint32_t*>(fImage.scanLine(y)); }
    const uint32_t* ScanLine(int y) const {
        return reinterpret_cast<const uint32_t*>(fImage.constScanLine(y));
    }
    // The rows of threads drawing at once into different rows: the pixels are made this bitmap's own (copied
    // if shared) only when they are shared, so once one thread has asked, no call writes to the image's
    // shared header, as ScanLine does each time.
    struct TRows {
        uint32_t* First;
        qsizetype Stride;
        uint32_t* operator[](int y) const { return First + y * Stride; }
    };
    TRows RowsForBands() {
        if (!fImage.isDetached()) fImage.detach();
        return {const_cast<uint32_t*>(std::as_const(*this).ScanLine(0)), fImage.bytesPerLine() / 4};
    }
    uint32_t Pixel(int x, int y) const { return ScanLine(y)[x]; }
    void SetPixel(int x, int y, uint32_t value) { ScanLine(y)[x] = value; }

    void Fill(QColor color);
    void Assign(const TIEBitmap& other) { fImage = other.fImage; }
    void Assign(const QImage& image);
    // Copies a rectangle of src into this bitmap at (dx, dy), clipped to both.
    void CopyRect(const TIEBitmap& src, const QRect& srcRect, int dx, int dy);

    QImage& Image() { return fImage; }
    const QImage& Image() const { return fImage; }

private:
    QImage fImage;
};
