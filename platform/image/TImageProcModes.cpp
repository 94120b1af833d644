// Colour modes, crop, channel extraction and red-eye removal on TIEBitmap.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/ImageProcSupport.h"
#include "platform/image/TImageProc.h"

using namespace ImageProcSupport;

namespace ImageProcSupport {

const TLuma& Luma() {
    static const TLuma luma;
    return luma;
}

void ApplyTables(TIEBitmap& bitmap, const TChannelTables& t) {
    MapPixels(bitmap,
              [&t](uint32_t p) { return Pack(Alpha(p), t[0][Red(p)], t[1][Green(p)], t[2][Blue(p)]); });
}

void ApplyTable(TIEBitmap& bitmap, const std::array<uint8_t, 256>& table) {
    ApplyTables(bitmap, {table, table, table});
}

std::array<std::array<uint64_t, 256>, 3> Histograms(const TIEBitmap& bitmap) {
    std::array<std::array<uint64_t, 256>, 3> h{};
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            ++h[0][Red(row[x])];
            ++h[1][Green(row[x])];
            ++h[2][Blue(row[x])];
        }
    }
    return h;
}

} // namespace ImageProcSupport

namespace {

constexpr uint32_t kWhite = 0xffffffu, kBlack = 0;

// Black or white, alpha kept.
inline uint32_t BlackOrWhite(uint32_t p, bool white) {
    return Alpha(p) | (white ? kWhite : kBlack);
}

constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

} // namespace

void TImageProc::ConvertTo24Bit(TIEBitmap& bitmap) {
    if (!bitmap.HasAlpha()) return;
    MapPixels(bitmap, [](uint32_t p) { return p | 0xff000000u; });
    bitmap.Image().reinterpretAsFormat(QImage::Format_RGB32);
}

void TImageProc::ConvertToGray(TIEBitmap& bitmap) {
    const TLuma& luma = Luma();
    MapPixels(bitmap, [&luma](uint32_t p) {
        const int y = luma(p);
        return Pack(Alpha(p), y, y, y);
    });
}

void TImageProc::Negative(TIEBitmap& bitmap) {
    MapPixels(bitmap, [](uint32_t p) { return p ^ 0x00ffffffu; });
}

void TImageProc::AutoEqualize(TIEBitmap& bitmap) {
    if (bitmap.IsEmpty()) return;
    const auto h = Histograms(bitmap);
    const uint64_t n = uint64_t(bitmap.Width()) * uint64_t(bitmap.Height());
    TChannelTables tables;
    for (int c = 0; c < 3; ++c) {
        uint64_t cdf = 0, cdfMin = 0;
        for (int v = 0; v < 256; ++v) {
            cdf += h[c][v];
            if (cdfMin == 0) cdfMin = cdf;
            tables[c][v] =
                n == cdfMin ? uint8_t(v) : ToByte(255.0 * double(cdf - cdfMin) / double(n - cdfMin));
        }
    }
    ApplyTables(bitmap, tables);
}

void TImageProc::ConvertToBWThreshold(TIEBitmap& bitmap, int level) {
    const TLuma& luma = Luma();
    MapPixels(bitmap, [&luma, level](uint32_t p) { return BlackOrWhite(p, luma(p) >= level); });
}

void TImageProc::ConvertToBWOrdered(TIEBitmap& bitmap) {
    if (bitmap.IsEmpty()) return;
    const TLuma& luma = Luma();
    const int w = bitmap.Width();
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, bitmap.Height(), (long long)w * bitmap.Height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = rows[y];
            const int* m = kBayer[y & 7];
            for (int x = 0; x < w; ++x) row[x] = BlackOrWhite(row[x], luma(row[x]) > 4 * m[x & 7] + 2);
        }
    });
}

void TImageProc::ConvertToBWFloydSteinberg(TIEBitmap& bitmap) {
    if (bitmap.IsEmpty()) return;
    const TLuma& luma = Luma();
    const int w = bitmap.Width(), h = bitmap.Height();
    // Values of this row and the next, with the errors pushed into them; one spare cell at each end.
    std::vector<double> current(size_t(w) + 2), next(size_t(w) + 2);
    for (int x = 0; x < w; ++x) current[size_t(x) + 1] = luma(bitmap.ScanLine(0)[x]);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        const uint32_t* below = y + 1 < h ? bitmap.ScanLine(y + 1) : nullptr;
        if (below)
            for (int x = 0; x < w; ++x) next[size_t(x) + 1] = luma(below[x]);
        double* c = current.data() + 1;
        double* n = next.data() + 1;
        for (int x = 0; x < w; ++x) {
            const double v = c[x];
            const bool white = v >= 128.0;
            const double error = v - (white ? 255.0 : 0.0);
            row[x] = BlackOrWhite(row[x], white);
            c[x + 1] += error * (7.0 / 16.0);
            n[x - 1] += error * (3.0 / 16.0);
            n[x] += error * (5.0 / 16.0);
            n[x + 1] += error * (1.0 / 16.0);
        }
        std::swap(current, next);
    }
}

bool TImageProc::Crop(TIEBitmap& bitmap, const QRect& rect) {
    const QRect kept = rect.normalized() & QRect(0, 0, bitmap.Width(), bitmap.Height());
    if (kept.isEmpty()) return false;
    if (kept.size() == bitmap.Image().size()) return true;
    bitmap.Image() = bitmap.Image().copy(kept);
    return true;
}

std::array<TIEBitmap, 3> TImageProc::ExtractChannels(const TIEBitmap& bitmap) {
    std::array<TIEBitmap, 3> channels;
    if (bitmap.IsEmpty()) return channels;
    const int w = bitmap.Width(), h = bitmap.Height();
    for (TIEBitmap& c : channels) c.Allocate(w, h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        uint32_t* r = channels[0].ScanLine(y);
        uint32_t* g = channels[1].ScanLine(y);
        uint32_t* b = channels[2].ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            r[x] = Pack(0xff000000u, Red(p), Red(p), Red(p));
            g[x] = Pack(0xff000000u, Green(p), Green(p), Green(p));
            b[x] = Pack(0xff000000u, Blue(p), Blue(p), Blue(p));
        }
    }
    return channels;
}

namespace {

// k of the red-eye ratio v = R / D k for one green and blue pair, exactly as the worker defines it.
double RedEyeK(int g, int b) {
    const double q = g >= 2 ? double(b) / double(g) : double(b);
    return std::clamp(std::sqrt(q), 0.5, 1.5);
}

double RedEyeRatio(int r, int g, int b, double k) {
    const double d = std::max(g + b, 1);
    return r / d * k;
}

// What the worker needs of each green and blue pair: k, and the smallest red whose ratio passes 0.7 (256:
// none). The ratio grows with red (every step of it is a correctly rounded, hence monotone, operation), so a
// pixel with less red is left alone without any arithmetic, and the table decides exactly as the formula
// would.
struct TRedEyeTables {
    std::vector<double> k = std::vector<double>(256 * 256);
    std::vector<uint16_t> least = std::vector<uint16_t>(256 * 256);
};

const TRedEyeTables& RedEyeTables() {
    static const TRedEyeTables tables = [] {
        TRedEyeTables t;
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const size_t at = size_t(g) << 8 | size_t(b);
                t.k[at] = RedEyeK(g, b);
                int lo = 0, hi = 256; // the answer lies in [lo, hi]
                while (lo < hi) {
                    const int mid = (lo + hi) / 2;
                    if (RedEyeRatio(mid, g, b, t.k[at]) > 0.7)
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                t.least[at] = uint16_t(lo);
            }
        return t;
    }();
    return tables;
}

// The red-eye pass over rows [y1, yEnd) and columns [x1, xEnd) of rows that are already the bitmap's own, so
// bands of rows may run on several threads at once.
void RedEyeRows(const TIEBitmap::TRows& rows, int x1, int y1, int xEnd, int yEnd,
                const TProgressEvent& progress, void* sender) {
    const TRedEyeTables& tables = RedEyeTables();
    const uint16_t* least = tables.least.data();
    const double* kOf = tables.k.data();
    const double perRow = 100.0 / ((yEnd - y1) - 1 + 0.5);
    int lastPercent = -1;
    for (int y = y1; y < yEnd; ++y) {
        uint32_t* row = rows[y];
        for (int x = x1; x < xEnd; ++x) {
            const uint32_t p = row[x];
            const int b = Blue(p), g = Green(p), r = Red(p);
            // v of exactly 0.7 is left alone: only a ratio above it changes the pixel.
            const int gb = g << 8 | b;
            if (r < least[gb]) continue;
            const double v = RedEyeRatio(r, g, b, kOf[gb]);
            const double o = std::max(1.775 - (0.75 * v + 0.25), 0.0);
            const double f = o * o;
            const int nr = int(std::nearbyint(r * f));
            const int nb = int(std::nearbyint(b * (1 - (1 - f) / 2)));
            const int ng = int(std::nearbyint(g * (1 - (1 - f) / 4)));
            row[x] = Pack(Alpha(p), nr, ng, nb);
        }
        if (progress) {
            // The row's place from 0 over (rows - 0.5): from 0 for the first row, below 100 for the last.
            const int percent = int((y - y1) * perRow);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(sender, percent);
            }
        }
    }
}

} // namespace

void TImageProc::_IERemoveRedEyes(TIEBitmap& bitmap, int x1, int y1, int x2, int y2,
                                  const TProgressEvent& progress, void* sender) {
    const int xEnd = std::min(x2, bitmap.Width()), yEnd = std::min(y2, bitmap.Height());
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    if (xEnd <= x1 || yEnd <= y1) return;
    RedEyeRows(bitmap.RowsForBands(), x1, y1, xEnd, yEnd, progress, sender);
}

void TImageProc::RemoveRedEyes(TIEBitmap& bitmap, const TSelectionMask* selection) {
    if (bitmap.IsEmpty()) return;
    ConvertTo24Bit(bitmap);
    const QRect whole(0, 0, bitmap.Width(), bitmap.Height());
    if (!selection || selection->IsEmpty()) {
        // The pixels are independent: bands of rows on several cores give the single pass's result.
        const TIEBitmap::TRows rows = bitmap.RowsForBands();
        const int w = bitmap.Width();
        RunRowBands(0, bitmap.Height(), (long long)w * bitmap.Height(),
                    [&](int y0, int y1) { RedEyeRows(rows, 0, y0, w, y1, {}, nullptr); });
        return;
    }
    const QRect box = selection->Bounds() & whole;
    if (box.isEmpty()) return;
    // The worker runs on a copy of the bounding rectangle; only the selected pixels come back, so pixels
    // between and around the regions never change.
    TIEBitmap work;
    work.Image() = bitmap.Image().copy(box);
    _IERemoveRedEyes(work, 0, 0, work.Width(), work.Height(), {}, nullptr);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uint8_t* inside = selection->Row(y) + (box.left() - selection->Bounds().left());
        const uint32_t* from = work.ScanLine(y - box.top());
        uint32_t* to = bitmap.ScanLine(y) + box.left();
        for (int x = 0; x < box.width(); ++x)
            if (inside[x]) to[x] = from[x];
    }
}
