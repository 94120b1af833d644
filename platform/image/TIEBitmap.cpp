// The image layer's bitmap.
#include "platform/image/TIEBitmap.h"

#include <algorithm>
#include <cstring>

TIEBitmap::TIEBitmap(QImage image) { Assign(image); }

void TIEBitmap::Allocate(int width, int height) {
    // Negative sizes become 0, which gives a null image.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A same-sized RGB32 image is kept with its pixels. An ARGB32 one of the same size is still
    // replaced by a new, uninitialised RGB32 image.
    if (!fImage.isNull() && fImage.width() == width && fImage.height() == height &&
        fImage.format() == QImage::Format_RGB32)
        return;
    fImage = QImage(width, height, QImage::Format_RGB32);
}

void TIEBitmap::Assign(const QImage& image) {
    // RGB32 and ARGB32 are shared as they are. Any other format is converted, to ARGB32 only when
    // it has alpha.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        fImage = image;
    else if (image.hasAlphaChannel())
        fImage = image.convertToFormat(QImage::Format_ARGB32);
    else
        fImage = image.convertToFormat(QImage::Format_RGB32);
}

void TIEBitmap::Fill(QColor color) {
    if (!fImage.isNull()) fImage.fill(color);
}

void TIEBitmap::CopyRect(const TIEBitmap& src, const QRect& srcRect, int dx, int dy) {
    // Example: srcRect (-10, -5, 30, 20) in a 100 x 100 source clips to (0, 0, 20, 15), so a copy
    // aimed at (0, 0) lands at (10, 5).
    QRect s = srcRect.intersected(QRect(0, 0, src.Width(), src.Height()));
    if (s.isEmpty()) return;
    // Shift the destination by however much the source rectangle was clipped.
    dx += s.left() - srcRect.left();
    dy += s.top() - srcRect.top();
    QRect d = QRect(dx, dy, s.width(), s.height()).intersected(QRect(0, 0, Width(), Height()));
    if (d.isEmpty()) return;
    // When the destination is clipped too, the source start moves by the same amount.
    int sx = s.left() + (d.left() - dx), sy = s.top() + (d.top() - dy);
    // Raw 32-bit words are copied, with no conversion between RGB32 and ARGB32.
    for (int y = 0; y < d.height(); ++y)
        std::memcpy(ScanLine(d.top() + y) + d.left(), src.ScanLine(sy + y) + sx, size_t(d.width()) * 4);
}
