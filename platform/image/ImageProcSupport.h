// Shared pieces of the processing operations (not part of the image layer's interface): channel access,
// luminance, rounding and the per-pixel loops split into bands of rows.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/core/Parallel.h"
#include "platform/image/TIEBitmap.h"

namespace ImageProcSupport {

inline int Blue(uint32_t p) {
    return int(p & 0xff);
}
inline int Green(uint32_t p) {
    return int((p >> 8) & 0xff);
}
inline int Red(uint32_t p) {
    return int((p >> 16) & 0xff);
}
inline uint32_t Alpha(uint32_t p) {
    return p & 0xff000000u;
}
inline uint32_t Pack(uint32_t alpha, int r, int g, int b) {
    return alpha | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A real result as a channel value: rounded half to even, clamped to 0..255.
inline uint8_t ToByte(double v) {
    return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

// Y = nearbyint(0.299 R + 0.587 G + 0.114 B) from three tables of the products, added in the same order as
// the formula, so the sum is the formula's to the last bit.
class TLuma {
public:
    TLuma() {
        for (int v = 0; v < 256; ++v) {
            fR[v] = 0.299 * v;
            fG[v] = 0.587 * v;
            fB[v] = 0.114 * v;
        }
    }
    double Exact(uint32_t p) const { return fR[Red(p)] + fG[Green(p)] + fB[Blue(p)]; }
    int operator()(uint32_t p) const { return int(std::nearbyint(Exact(p))); }

private:
    std::array<double, 256> fR, fG, fB;
};
const TLuma& Luma();

// Calls pixel(p) -> new p for every pixel, in bands of rows on several cores.
template <class F> void MapPixels(TIEBitmap& bitmap, F pixel) {
    if (bitmap.IsEmpty()) return;
    const int w = bitmap.Width();
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, bitmap.Height(), (long long)w * bitmap.Height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = rows[y];
            for (int x = 0; x < w; ++x) row[x] = pixel(row[x]);
        }
    });
}

// One table per colour channel (red, green, blue), alpha kept.
using TChannelTables = std::array<std::array<uint8_t, 256>, 3>;
void ApplyTables(TIEBitmap& bitmap, const TChannelTables& tables);
// The same table for all three channels.
void ApplyTable(TIEBitmap& bitmap, const std::array<uint8_t, 256>& table);

// Per-channel histograms: [0] red, [1] green, [2] blue.
std::array<std::array<uint64_t, 256>, 3> Histograms(const TIEBitmap& bitmap);

} // namespace ImageProcSupport
