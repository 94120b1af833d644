// Drawing on TIEBitmaps for the transition effects: block, stretched, parallelogram and constant-alpha
// copies, fills, lines, copies through a region and the exact per-channel blends. Every operation clips to
// both bitmaps (and to an optional region), so no caller can write outside a bitmap. Copies, blends and fills
// of large areas are drawn in bands of rows on several cores; each returns when its whole area is drawn.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/gdi/TRegion.h"
#include "platform/image/TIEBitmap.h"

// Makes dst an RGB32 copy of src, reusing dst's pixel memory when the size is unchanged.
void CopyBitmap(TIEBitmap& dst, const TIEBitmap& src);

// Copies the w x h block of src at (sx, sy) to (dx, dy) of dst. src may be dst itself.
void BlockCopy(TIEBitmap& dst, int dx, int dy, int w, int h, const TIEBitmap& src, int sx, int sy,
               const TRegion* clip = nullptr);

// Scales srcRect of src into dstRect of dst. Enlarging or shrinking a little takes the nearest pixel;
// shrinking to half or less averages four samples of each target pixel's footprint, close to what a
// halftone stretch gives at a fraction of its cost.
// A copy at equal size is exact. src may be dst itself.
void StretchCopy(TIEBitmap& dst, const QRect& dstRect, const TIEBitmap& src, const QRect& srcRect,
                 const TRegion* clip = nullptr);

// Maps srcRect of src onto the parallelogram whose corners are p[0] (image of the top-left corner), p[1]
// (top-right) and p[2] (bottom-left), sampling the nearest source pixel.
void ParallelogramCopy(TIEBitmap& dst, const QPointF p[3], const TIEBitmap& src, const QRect& srcRect,
                       const TRegion* clip = nullptr);

// Blends the block of src at (sx, sy) over rect of dst with constant alpha 0..255:
// d := round((s * alpha + d * (255 - alpha)) / 255).
void AlphaBlendCopy(TIEBitmap& dst, const QRect& rect, const TIEBitmap& src, int sx, int sy, int alpha);
// The same blend with a solid colour as the source. With base, the pixels under the colour are read from
// base (same size as dst) instead of dst, so a restore and a blend take one pass.
void AlphaBlendColor(TIEBitmap& dst, const QRect& rect, QColor color, int alpha,
                     const TIEBitmap* base = nullptr);

void FillRect(TIEBitmap& dst, const QRect& rect, QColor color);
void FillRegion(TIEBitmap& dst, const TRegion& region, QColor color);

// Copies src's pixels under region to the same places of dst.
void CopyThroughRegion(TIEBitmap& dst, const TIEBitmap& src, const TRegion& region);

// A straight line of the given width from (x1, y1) to (x2, y2); coordinates name pixels, so a line of width
// 1 at x = d covers column d and one of width 2 covers d - 1 and d. Ends are cut square.
void DrawLine(TIEBitmap& dst, double x1, double y1, double x2, double y2, QColor color, int width,
              const TRegion* clip = nullptr);

// Per-channel blends of whole rows, exact: c := (a * (1024 - w) + b * w) >> 10, for w in 0..1024.
void BlendRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int weight, int count);
// The same with one colour (0xAARRGGBB) as b.
void BlendRowColor(uint32_t* out, const uint32_t* a, uint32_t color, int weight, int count);
void BlendColorRow(uint32_t* out, uint32_t color, const uint32_t* b, int weight, int count);

// Blends with a weight per pixel (0..1023): weights holds one prepared factor per channel, made once per
// frame by PrepareBlendWeights, so a soft edge many rows tall costs one pass per row.
void PrepareBlendWeights(const int* weights, int count, std::vector<int16_t>& prepared);
void BlendRowWeighted(uint32_t* out, const uint32_t* a, const uint32_t* b, const int16_t* prepared,
                      int count);

inline uint32_t ToPixel(QColor c) {
    return 0xFF000000u | (c.rgb() & 0xFFFFFFu);
}
