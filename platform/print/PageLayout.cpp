// The page layout of printed pictures and contact sheets.
#include "platform/print/PageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Parallel.h"

// The nine positions form a 3 by 3 grid read row by row: 1 to 3 give the top and 7 to 9 the
// bottom, and every other value, 0 and out-of-range ones included, gives the centre.
TVerticalPos VerticalPosOf(int position) {
    if (position >= 1 && position <= 3) return ievpTop;
    if (position >= 7 && position <= 9) return ievpBottom;
    return ievpCenter;
}

// Columns of the same grid: 1, 4 and 7 are left, 3, 6 and 9 are right, and any other value is
// centre.
THorizontalPos HorizontalPosOf(int position) {
    if (position == 1 || position == 4 || position == 7) return iehpLeft;
    if (position == 3 || position == 6 || position == 9) return iehpRight;
    return iehpCenter;
}

// Index 1 and any unlisted index, negatives included, fall through to fit-to-page.
TPrintSize PrintSizeOf(int index) {
    switch (index) {
    case 0:
        return iesNormal;
    case 2:
        return iesFitToPageStretch;
    case 3:
        return iesSpecifiedSize;
    default:
        return iesFitToPage;
    }
}

namespace {

// Floor division, so a centred picture larger than its box starts half its overhang before the box.
int FloorHalf(int64_t v) {
    // Positive values truncate as usual; for v = -5 this gives -((5 + 1) / 2) = -3, where plain
    // division would give -2.
    return int(v >= 0 ? v / 2 : -((-v + 1) / 2));
}

int Inches(double inches, int dpi) {
    // The negated test also sends NaN to 0. The cap keeps the sum of two results inside int; for
    // example, 1.5 inches at 300 dpi gives 450.
    if (!(inches > 0)) return 0;
    return int(std::min<double>(std::llround(inches * dpi), INT32_MAX / 2));
}

// The largest size of the picture's proportions inside box; the other side rounded down.
QSize FitSize(QSize box, QSize picture) {
    if (box.isEmpty() || picture.isEmpty()) return {0, 0};
    const int64_t bw = box.width(), bh = box.height(), pw = picture.width(), ph = picture.height();
    // Cross-multiplying in 64 bits compares the proportions without floats; for a 100x100 box and
    // a 200x100 picture, 20000 >= 10000 gives 100 by 100*100/200 = 50.
    if (pw * bh >= ph * bw) return {int(bw), int(bw * ph / pw)};
    return {int(bh * pw / ph), int(bh)};
}

} // namespace

QRect PlacePicture(const QRect& paper, const QRect& printable, int dpi, const TPrintLayout& layout,
                   QSize pictureSize, int pictureDpiX, int pictureDpiY) {
    // Edges as 64-bit coordinates past the last pixel, so huge margins neither wrap nor meet QRect's
    // inclusive right edge.
    const int64_t left =
        std::max<int64_t>(int64_t(paper.x()) + Inches(layout.MarginLeft, dpi), printable.x());
    // Margins are measured from the paper's edge and then clipped to the printable area.
    const int64_t top = std::max<int64_t>(int64_t(paper.y()) + Inches(layout.MarginTop, dpi), printable.y());
    const int64_t right =
        std::min<int64_t>(int64_t(paper.x()) + paper.width() - Inches(layout.MarginRight, dpi),
                          int64_t(printable.x()) + printable.width());
    const int64_t bottom =
        std::min<int64_t>(int64_t(paper.y()) + paper.height() - Inches(layout.MarginBottom, dpi),
                          int64_t(printable.y()) + printable.height());
    // Margins that cross each other leave a box of zero width or height rather than a negative
    // one.
    const QRect box(int(left), int(top), int(std::max<int64_t>(0, right - left)),
                    int(std::max<int64_t>(0, bottom - top)));
    QSize size;
    switch (layout.PrintSize) {
    case iesNormal: {
        // A picture dpi of 0 or less counts as 96; for example, 960 pixels at 96 dpi printed at
        // 300 dpi become 3000 device pixels.
        const double dx = pictureDpiX > 0 ? pictureDpiX : 96, dy = pictureDpiY > 0 ? pictureDpiY : 96;
        size = QSize(
            int(std::min<double>(std::llround(pictureSize.width() * double(dpi) / dx), INT32_MAX / 2)),
            int(std::min<double>(std::llround(pictureSize.height() * double(dpi) / dy), INT32_MAX / 2)));
        // A natural size that overflows the box in either direction falls back to fitting, keeping
        // proportions.
        if (size.width() > box.width() || size.height() > box.height())
            size = FitSize(box.size(), pictureSize);
        break;
    }
    case iesFitToPageStretch:
        size = box.size();
        break;
    case iesSpecifiedSize:
        // A specified size is not clipped to the box, so the offsets below can go negative.
        size = QSize(Inches(layout.SpecWidth, dpi), Inches(layout.SpecHeight, dpi));
        break;
    case iesFitToPage:
    default:
        size = FitSize(box.size(), pictureSize);
        break;
    }
    int x = box.x(), y = box.y();
    if (layout.HorizontalPos == iehpCenter) x += FloorHalf(int64_t(box.width()) - size.width());
    if (layout.HorizontalPos == iehpRight) x += box.width() - size.width();
    if (layout.VerticalPos == ievpCenter) y += FloorHalf(int64_t(box.height()) - size.height());
    if (layout.VerticalPos == ievpBottom) y += box.height() - size.height();
    return {x, y, size.width(), size.height()};
}

void ApplyGamma(QImage& image, double gamma) {
    if (image.isNull() || !(gamma > 0) || gamma == 1.0) return;
    // After this, each pixel is one 32-bit word with blue, green and red in its low three bytes.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = uint8_t(std::clamp<long>(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)), 0, 255));
    uchar* const bits = image.bits(); // detached here, before the bands write
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    RunRowBands(0, image.height(), int64_t(width) * image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                // The alpha byte is kept as it is; only the three colour bytes go through the
                // table.
                row[x] = (p & 0xFF000000u) | uint32_t(table[(p >> 16) & 0xFF]) << 16 |
                         uint32_t(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
            }
        }
    });
}

QSize ContactSheetCellSize(QSize sheet, int across, int down) {
    // The counts are clamped to 1..1000, so there is no division by zero, and the remainder is
    // dropped: 1000 wide with 3 across gives 333.
    return {sheet.width() / ClampSheetCount(across), sheet.height() / ClampSheetCount(down)};
}

TSheetPlacement ContactSheetPlacement(QSize cell, int column, int row, QSize pictureSize) {
    TSheetPlacement placement;
    const int cw = cell.width(), ch = cell.height();
    if (cw < 1 || ch < 1 || pictureSize.isEmpty()) return placement;
    const float cellAspect = float(cw) / float(ch);
    const float aspect = float(pictureSize.width()) / float(pictureSize.height());
    int dw, dh;
    // A picture wider in proportion than the cell fills the cell's width; otherwise it fills the
    // cell's height.
    if (aspect >= cellAspect) {
        dw = cw;
        dh = int(double(cw) / double(aspect));
    } else {
        dh = ch;
        dw = int(double(ch) * double(aspect));
    }
    const int ox = int((cw - dw) * 0.5), oy = int((ch - dh) * 0.5);
    const int left = column * cw + ox, top = row * ch + oy;
    placement.Fitted = QRect(left, top, dw, dh);
    // The drawn rectangle is 95% of the fitted one at the same top-left, and stays empty when a
    // side truncates below 1 pixel.
    const int w = int(dw * 0.95), h = int(dh * 0.95);
    if (w >= 1 && h >= 1) placement.Drawn = QRect(left, top, w, h);
    return placement;
}

int ClampSheetCount(int count) {
    return std::clamp(count, 1, 1000);
}

int ContactSheetCount(int entries, int across, int down) {
    if (entries <= 0) return 0;
    const int perSheet = ClampSheetCount(across) * ClampSheetCount(down);
    // Rounds up: 10 entries on 3 by 3 sheets need 2 sheets.
    return (entries + perSheet - 1) / perSheet;
}
