// Drawing on TIEBitmaps for the transition effects.
#include "platform/gdi/GdiDraw.h"
#include "platform/core/Cpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef QV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

#include "platform/core/Parallel.h"
#include "platform/gdi/PixelGather.h"

namespace {

// The whole bitmap as a rectangle at the origin; each operation below intersects its target area
// with this before it touches any row.
QRect Bounds(const TIEBitmap& b) {
    return QRect(0, 0, b.Width(), b.Height());
}

#ifdef __SSE2__
// Four pixels of a moved towards those of b, on 16-bit lanes: a + floor((b - a) * w / 1024), with the weights
// given as w << 5 for the first two pixels in mlo and the last two in mhi.
inline __m128i Lerp4(__m128i va, __m128i vb, __m128i mlo, __m128i mhi) {
    // With mlo and mhi holding w << 5 for w up to 1023, the largest lane is 32736, which still
    // fits a signed 16-bit lane; a weight of 1024 would not, so it is left to the callers to
    // handle.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alo = _mm_unpacklo_epi8(va, zero), ahi = _mm_unpackhi_epi8(va, zero);
    // The difference is doubled (at most ±510, still inside 16 bits) so that, times w << 5, the
    // product is (b - a) * w * 64. The high half that mulhi keeps is then (b - a) * w / 1024,
    // rounded down, because the signed product is shifted arithmetically.
    const __m128i dlo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), alo), 1);
    const __m128i dhi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), ahi), 1);
    // Example: a = 100, b = 200, w = 512 gives 200 * 16384 >> 16 = 50, so the result is 150. The
    // result lies between a and b, so the saturating pack only narrows it back to bytes.
    return _mm_packus_epi16(_mm_add_epi16(alo, _mm_mulhi_epi16(dlo, mlo)),
                            _mm_add_epi16(ahi, _mm_mulhi_epi16(dhi, mhi)));
}
#endif

// Calls run(y, x0, x1) for every run of pixels of rect (already inside the bitmap) that the clip allows.
template <class F> void ForEachRun(const QRect& rect, const TRegion* clip, F&& run) {
    // No rows for an empty rectangle, so run is never called with x0 >= x1.
    if (rect.isEmpty()) return;
    // r is one past the last column, so the runs are half-open [x0, x1).
    const int l = rect.left(), r = rect.left() + rect.width();
    for (int y = rect.top(); y < rect.top() + rect.height(); ++y) {
        if (!clip) {
            run(y, l, r);
            continue;
        }
        // Each clip span of row y is cut to the rectangle's columns and dropped when nothing is
        // left, so gaps in the clip are skipped.
        for (const TSpan* s = clip->RowBegin(y); s != clip->RowEnd(y); ++s) {
            const int x0 = std::max(s->X0, l), x1 = std::min(s->X1, r);
            if (x0 < x1) run(y, x0, x1);
        }
    }
}

// The same over rows split into bands drawn on several cores at once when the rectangle is large; run must
// write only row y and read nothing another row's call writes.
template <class F> void ForEachRunInBands(const QRect& rect, const TRegion* clip, F&& run) {
    // The pixel count is passed as 64 bits so a large rectangle cannot overflow int. Each band
    // comes back as rows [y0, y1) and is walked by ForEachRun with the same clip.
    RunRowBands(
        rect.top(), rect.top() + rect.height(), qint64(rect.width()) * rect.height(),
        [&](int y0, int y1) { ForEachRun(QRect(rect.left(), y0, rect.width(), y1 - y0), clip, run); });
}

// round(v / 255) for v in 0..65025, exactly.
inline uint32_t Div255(uint32_t v) {
    // Adding 128 rounds to nearest. Adding v >> 8 before the last shift makes the shift divide by
    // 255. Example: 255 * 200 = 51000 becomes 51128, plus 199 is 51327, and >> 8 gives 200.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// A copy of a bitmap that is drawn onto itself; kept between calls so such frames allocate nothing.
TIEBitmap& SelfCopy() {
    // thread_local gives each thread its own bitmap, so calls on different threads never share
    // one. The reference stays valid until the next self-copy on the same thread overwrites it.
    thread_local TIEBitmap copy;
    return copy;
}

} // namespace

void CopyBitmap(TIEBitmap& dst, const TIEBitmap& src) {
    // Copying a bitmap onto itself would change nothing.
    if (&dst == &src) return;
    // dst is sized before the empty check, so an empty src still leaves dst with src's size.
    dst.Allocate(src.Width(), src.Height());
    if (src.IsEmpty()) return;
    // Rows are copied one by one rather than in one block, because each row is addressed through
    // its own ScanLine pointer.
    if (src.Image().format() == QImage::Format_RGB32) {
        for (int y = 0; y < src.Height(); ++y)
            std::memcpy(dst.ScanLine(y), src.ScanLine(y), size_t(src.Width()) * 4);
        return;
    }
    // Other formats are converted to RGB32 once and then copied row by row the same way.
    const QImage converted = src.Image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < src.Height(); ++y)
        std::memcpy(dst.ScanLine(y), converted.constScanLine(y), size_t(src.Width()) * 4);
}

void BlockCopy(TIEBitmap& dst, int dx, int dy, int w, int h, const TIEBitmap& src, int sx, int sy,
               const TRegion* clip) {
    if (w <= 0 || h <= 0 || dst.IsEmpty() || src.IsEmpty()) return;
    // Clip the source block, then the destination, moving the other side along.
    QRect s = QRect(sx, sy, w, h).intersected(Bounds(src));
    if (s.isEmpty()) return;
    // A source block clipped on its left or top moves the destination by as much. Example: sx = -3
    // with dx = 10 gives s.left() = 0 and dx = 13.
    dx += s.left() - sx;
    dy += s.top() - sy;
    const QRect d = QRect(dx, dy, s.width(), s.height()).intersected(Bounds(dst));
    if (d.isEmpty()) return;
    // offX and offY turn a destination position into its source position. They stay valid after d
    // is clipped, because d keeps the same origin dx, dy.
    const int offX = s.left() - dx, offY = s.top() - dy;
    // Within one bitmap, an upward move (offY > 0) walked top down reads each source row before it
    // is written. A move with offY == 0 stays inside its own rows. Only downward moves need the
    // special cases below.
    const bool same = &dst == &src;
    const TIEBitmap::TRows out = dst.RowsForBands();
    auto row = [&](int y, int x0, int x1) {
        uint32_t* o = out[y] + x0;
        const uint32_t* i = src.ScanLine(y + offY) + x0 + offX;
        // memmove, because a row moved sideways within its own bitmap overlaps its source.
        if (same)
            std::memmove(o, i, size_t(x1 - x0) * 4);
        else
            std::memcpy(o, i, size_t(x1 - x0) * 4);
    };
    if (same && offY < 0 && !clip) {
        // Moving down inside one bitmap: go bottom up so no row is read after it was overwritten.
        for (int y = d.top() + d.height() - 1; y >= d.top(); --y) row(y, d.left(), d.left() + d.width());
        return;
    }
    // With a clip, ForEachRun hands out runs top down, so a downward move inside one bitmap copies
    // the whole bitmap to SelfCopy first. The recursive call then reads from that snapshot, where
    // nothing is overwritten. Its src differs from dst, so it takes the banded path.
    if (same && offY < 0) {
        TIEBitmap& copy = SelfCopy();
        CopyBitmap(copy, src);
        BlockCopy(dst, dx, dy, s.width(), s.height(), copy, s.left(), s.top(), clip);
        return;
    }
    // Rows moved within one bitmap are read where other rows are written: those go in order.
    if (same && offY != 0)
        ForEachRun(d, clip, row);
    else
        ForEachRunInBands(d, clip, row);
}

void StretchCopy(TIEBitmap& dst, const QRect& dstRect, const TIEBitmap& src, const QRect& srcRect,
                 const TRegion* clip) {
    if (dstRect.isEmpty() || dst.IsEmpty() || src.IsEmpty()) return;
    const QRect sr = srcRect.intersected(Bounds(src));
    // A source rectangle outside the bitmap is detected by comparing it with its own clipped copy.
    // After one recursion the rectangles match, so this branch runs at most once per call.
    if (sr != srcRect || sr.isEmpty()) {
        // A source rectangle outside the bitmap: map only the part that exists.
        if (sr.isEmpty()) return;
        // The factors are those of the whole requested mapping, so the existing part lands where
        // it would in the full stretch. Example: srcRect x -50, width 200, on a 100-wide source
        // into a 400-wide dstRect at 0 gives fx = 2, dr.left = 100 and dr.width = 200.
        const double fx = double(dstRect.width()) / srcRect.width();
        const double fy = double(dstRect.height()) / srcRect.height();
        const QRect dr(int(std::lround(dstRect.left() + (sr.left() - srcRect.left()) * fx)),
                       int(std::lround(dstRect.top() + (sr.top() - srcRect.top()) * fy)),
                       int(std::lround(sr.width() * fx)), int(std::lround(sr.height() * fy)));
        StretchCopy(dst, dr, src, sr, clip);
        return;
    }
    // At equal size, BlockCopy copies exactly and handles self-copies and clips itself.
    if (dstRect.size() == srcRect.size()) {
        BlockCopy(dst, dstRect.left(), dstRect.top(), dstRect.width(), dstRect.height(), src, srcRect.left(),
                  srcRect.top(), clip);
        return;
    }
    // Only d is drawn, but sample positions stay relative to the whole dstRect, so a clipped part
    // samples exactly as it would in the full stretch.
    const QRect d = dstRect.intersected(Bounds(dst));
    if (d.isEmpty()) return;
    const TIEBitmap* from = &src;
    // Scaling within one bitmap reads from a snapshot, since one band's source rows may be another
    // band's destination rows.
    if (&dst == &src) {
        TIEBitmap& copy = SelfCopy();
        CopyBitmap(copy, src);
        from = &copy;
    }
    const int dw = dstRect.width(), dh = dstRect.height(), sw = srcRect.width(), sh = srcRect.height();
    // Two sample positions per target column and row: at a quarter and three quarters of its footprint
    // when shrinking to half or less, the nearest source pixel twice otherwise (a footprint under two pixels
    // gains little from averaging and would double the cost of near-full-size frames).
    std::vector<int> xa(size_t(d.width())), xb(size_t(d.width()));
    // u is the position (i + at) in target pixels, scaled by sn / dn, then floored and clamped to
    // the last source pixel. Example: dn = 100, sn = 300, i = 10 gives 30.75 at 0.25 (pixel 30)
    // and 32.25 at 0.75 (pixel 32).
    auto sample = [](int i, int dn, int sn, int base, double at) {
        const double u = (i + at) * double(sn) / dn;
        return base + std::clamp(int(std::floor(u)), 0, sn - 1);
    };
    // Each axis decides on its own. Example: a 300-wide source into 100 columns shrinks (300 >=
    // 200), while 150 into 100 takes the nearest pixel.
    const bool shrinkX = sw >= 2 * dw, shrinkY = sh >= 2 * dh;
    for (int x = 0; x < d.width(); ++x) {
        const int i = d.left() + x - dstRect.left();
        xa[size_t(x)] = sample(i, dw, sw, srcRect.left(), shrinkX ? 0.25 : 0.5);
        xb[size_t(x)] = sample(i, dw, sw, srcRect.left(), shrinkX ? 0.75 : 0.5);
    }
    const TIEBitmap::TRows out = dst.RowsForBands();
    ForEachRunInBands(d, clip, [&](int y, int x0, int x1) {
        const int j = y - dstRect.top();
        const int ya = sample(j, dh, sh, srcRect.top(), shrinkY ? 0.25 : 0.5);
        const int yb = sample(j, dh, sh, srcRect.top(), shrinkY ? 0.75 : 0.5);
        uint32_t* o = out[y];
        const uint32_t* ra = from->ScanLine(ya);
        const uint32_t* rb = from->ScanLine(yb);
        // Shifted back by d.left() so both tables are indexed by destination column; the runs lie
        // inside d, so only valid entries are read.
        const int* pa = xa.data() - d.left();
        const int* pb = xb.data() - d.left();
        if (!shrinkX && !shrinkY) {
            // With equal widths and a centre sample, floor(i + 0.5) = i, so the source columns are
            // consecutive and one memcpy from the first one does. This covers frames stretched
            // only vertically.
            if (sw == dw)
                std::memcpy(o + x0, ra + pa[x0], size_t(x1 - x0) * 4);
            else
                GatherPixels(o + x0, ra, pa + x0, x1 - x0);
        } else {
            // On an axis that does not shrink, both sample positions are the same pixel.
            GatherAverage4(o + x0, ra, rb, pa + x0, pb + x0, x1 - x0);
        }
    });
}

void ParallelogramCopy(TIEBitmap& dst, const QPointF p[3], const TIEBitmap& src, const QRect& srcRect,
                       const TRegion* clip) {
    const QRect sr = srcRect.intersected(Bounds(src));
    // Unlike StretchCopy, a source rectangle reaching outside the bitmap draws nothing.
    if (dst.IsEmpty() || sr.isEmpty() || sr != srcRect) return;
    const double ux = p[1].x() - p[0].x(), uy = p[1].y() - p[0].y();
    const double vx = p[2].x() - p[0].x(), vy = p[2].y() - p[0].y();
    // det is the signed area spanned by the two edge vectors. Near zero the parallelogram has
    // collapsed to a line and cannot be inverted.
    const double det = ux * vy - uy * vx;
    if (std::abs(det) < 1e-9) return;
    // The fourth corner is p[1] moved by the second edge. The polygon lists the corners in order
    // round the outline: p[0], p[1], p3, p[2].
    const QPointF p3(p[1].x() + vx, p[1].y() + vy);
    TRegion area = TRegion::FromPolygon({p[0], p[1], p3, p[2]}).Intersected(TRegion::FromRect(Bounds(dst)));
    if (clip) area = area.Intersected(*clip);
    if (area.IsEmpty()) return;
    const TIEBitmap* from = &src;
    if (&dst == &src) {
        TIEBitmap& copy = SelfCopy();
        CopyBitmap(copy, src);
        from = &copy;
    }
    const int sw = sr.width(), sh = sr.height();
    // Rows are walked one after another on the calling thread, not in bands.
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        uint32_t* o = dst.ScanLine(y);
        for (const TSpan* s = area.RowBegin(y); s != area.RowEnd(y); ++s) {
            for (int x = s->X0; x < s->X1; ++x) {
                // Pixel centres are taken relative to p[0].
                const double qx = x + 0.5 - p[0].x(), qy = y + 0.5 - p[0].y();
                // Cramer's rule solves q = u * U + v * V, so u and v run from 0 to 1 across the
                // parallelogram. Example: p0 = (0,0), p1 = (10,0), p2 = (0,20) give det = 200.
                // Pixel (4, 9) gives u = 0.45 and v = 0.475, which maps to source column 45 and
                // row 23 of a 100 x 50 rectangle.
                const double u = (qx * vy - qy * vx) / det, v = (ux * qy - uy * qx) / det;
                // A pixel the region includes may have its centre just outside the edges; clamping
                // keeps its sample on the border.
                const int sx = std::clamp(int(std::floor(u * sw)), 0, sw - 1);
                const int sy = std::clamp(int(std::floor(v * sh)), 0, sh - 1);
                o[x] = from->ScanLine(sr.top() + sy)[sr.left() + sx];
            }
        }
    }
}

void AlphaBlendCopy(TIEBitmap& dst, const QRect& rect, const TIEBitmap& src, int sx, int sy, int alpha) {
    // Only the low byte of alpha is kept, so 256 acts as 0 and 300 as 44.
    alpha &= 0xFF;
    QRect d = rect.intersected(Bounds(dst));
    // Keep the source block inside src too.
    d = d.intersected(QRect(rect.left() - sx, rect.top() - sy, src.Width(), src.Height()).translated(sx, sy));
    if (d.isEmpty()) return;
    const int offX = sx - rect.left(), offY = sy - rect.top();
    // The two weights always sum to 255.
    const uint32_t ia = 255u - uint32_t(alpha), a = uint32_t(alpha);
    for (int y = d.top(); y < d.top() + d.height(); ++y) {
        uint32_t* o = dst.ScanLine(y);
        const uint32_t* i = src.ScanLine(y + offY) + offX;
        for (int x = d.left(); x < d.left() + d.width(); ++x) {
            const uint32_t q = o[x], s = i[x];
            // Each channel is at most 255 * 255 = 65025, inside Div255's exact range. Example: s =
            // 200, d = 100, alpha = 64 gives 12800 + 19100 = 31900, which becomes 125. The top
            // byte is forced to 255.
            o[x] = 0xFF000000u | Div255(((s >> 16) & 255) * a + ((q >> 16) & 255) * ia) << 16 |
                   Div255(((s >> 8) & 255) * a + ((q >> 8) & 255) * ia) << 8 |
                   Div255((s & 255) * a + (q & 255) * ia);
        }
    }
}

void AlphaBlendColor(TIEBitmap& dst, const QRect& rect, QColor color, int alpha, const TIEBitmap* base) {
    alpha &= 0xFF;
    QRect d = rect.intersected(Bounds(dst));
    // With base, the area is also limited to base, since rows are read from it.
    if (base) d = d.intersected(Bounds(*base));
    if (d.isEmpty()) return;
    const uint32_t ia = 255u - uint32_t(alpha), a = uint32_t(alpha);
    // The colour's share is multiplied once, not per pixel.
    const uint32_t cr = uint32_t(color.red()) * a, cg = uint32_t(color.green()) * a,
                   cb = uint32_t(color.blue()) * a;
#ifdef __SSE2__
    // d * (255 - alpha) + c * alpha stays below 65536, so 16-bit lanes hold it; the unused byte blends 255
    // with 255 and stays 255.
    const __m128i zero = _mm_setzero_si128();
    const __m128i via = _mm_set1_epi16(int16_t(ia));
    // Lanes follow a pixel's bytes in memory (blue, green, red, fourth byte), two pixels per
    // register.
    const __m128i vc = _mm_setr_epi16(int16_t(cb), int16_t(cg), int16_t(cr), int16_t(255 * a), int16_t(cb),
                                      int16_t(cg), int16_t(cr), int16_t(255 * a));
    const __m128i half = _mm_set1_epi16(128);
    // The adds wrap modulo 65536 and the shifts are logical, so lanes are treated as unsigned.
    // Sums up to 65025, too large for signed 16 bits, still divide correctly: the largest
    // intermediate is 65407.
    auto div255 = [&](__m128i v) {
        const __m128i t = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
#endif
    const TIEBitmap::TRows out = dst.RowsForBands();
    ForEachRunInBands(d, nullptr, [&](int y, int x, int end) {
        uint32_t* o = out[y];
        // Without base the blend reads and writes dst in place.
        const uint32_t* i = base ? base->ScanLine(y) : o;
#ifdef __SSE2__
        for (; x + 4 <= end; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + x));
            const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), via), vc);
            const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), via), vc);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(div255(lo), div255(hi)));
        }
#endif
        // This loop finishes the last 0 to 3 pixels after the SSE2 loop, or whole rows without
        // SSE2.
        for (; x < end; ++x) {
            const uint32_t q = i[x];
            o[x] = 0xFF000000u | Div255(cr + ((q >> 16) & 255) * ia) << 16 |
                   Div255(cg + ((q >> 8) & 255) * ia) << 8 | Div255(cb + (q & 255) * ia);
        }
    });
}

void FillRect(TIEBitmap& dst, const QRect& rect, QColor color) {
    const QRect d = rect.intersected(Bounds(dst));
    // ToPixel forces the top byte to 255.
    const uint32_t px = ToPixel(color);
    if (d.isEmpty()) return;
    const TIEBitmap::TRows out = dst.RowsForBands();
    ForEachRunInBands(d, nullptr, [&](int y, int x0, int x1) { std::fill(out[y] + x0, out[y] + x1, px); });
}

void FillRegion(TIEBitmap& dst, const TRegion& region, QColor color) {
    const uint32_t px = ToPixel(color);
    // Only rows and columns inside both the bitmap and the region's box are walked. ForEachRun
    // then skips the region's gaps within each row.
    const QRect d = Bounds(dst).intersected(region.BoundingRect());
    if (d.isEmpty()) return;
    const TIEBitmap::TRows out = dst.RowsForBands();
    ForEachRunInBands(d, &region, [&](int y, int x0, int x1) { std::fill(out[y] + x0, out[y] + x1, px); });
}

void CopyThroughRegion(TIEBitmap& dst, const TIEBitmap& src, const TRegion& region) {
    if (&dst == &src) return;
    // Limited to both bitmaps, so neither is read or written outside its rows.
    const QRect d = Bounds(dst).intersected(Bounds(src)).intersected(region.BoundingRect());
    if (d.isEmpty()) return;
    const TIEBitmap::TRows out = dst.RowsForBands();
    ForEachRunInBands(d, &region, [&](int y, int x0, int x1) {
        std::memcpy(out[y] + x0, src.ScanLine(y) + x0, size_t(x1 - x0) * 4);
    });
}

void DrawLine(TIEBitmap& dst, double x1, double y1, double x2, double y2, QColor color, int width,
              const TRegion* clip) {
    if (dst.IsEmpty()) return;
    // Widths below 1 draw as width 1.
    width = std::max(width, 1);
    // Pixel coordinates name pixel centres.
    x1 += 0.5;
    y1 += 0.5;
    x2 += 0.5;
    y2 += 0.5;
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const double half = width / 2.0;
    std::vector<QPointF> quad;
    // A line of zero length becomes a square of side width centred on the point.
    if (len < 1e-9) {
        quad = {
            {x1 - half, y1 - half}, {x1 + half, y1 - half}, {x1 + half, y1 + half}, {x1 - half, y1 + half}};
    } else {
        // The normal to the line is scaled to half the width. The quad is the segment moved by it
        // to both sides, so the ends stop at the endpoints. Example: a horizontal line gives nx =
        // 0, ny = half.
        const double nx = -dy / len * half, ny = dx / len * half;
        quad = {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
    }
    TRegion line = TRegion::FromPolygon(quad);
    if (clip) line = line.Intersected(*clip);
    // FillRegion clips to the bitmap.
    FillRegion(dst, line, color);
}

#ifdef QV_HAVE_AVX2_PATH
namespace {
// BlendRow's rounds eight pixels at a time, for processors with AVX2 (the same lanes as Lerp4, twice as
// wide).
__attribute__((target("avx2"))) int BlendRowAvx2(uint32_t* out, const uint32_t* a, const uint32_t* b, int w,
                                                 int count) {
    // 256-bit unpacks and packs work inside each 128-bit half, so unpacking and then packing
    // restores the pixel order.
    const __m256i mul = _mm256_set1_epi16(int16_t(w << 5));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i alo = _mm256_unpacklo_epi8(va, zero), ahi = _mm256_unpackhi_epi8(va, zero);
        const __m256i dlo = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(vb, zero), alo), 1);
        const __m256i dhi = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(vb, zero), ahi), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_add_epi16(alo, _mm256_mulhi_epi16(dlo, mul)),
                                                _mm256_add_epi16(ahi, _mm256_mulhi_epi16(dhi, mul))));
    }
    // i is a multiple of 8; the caller finishes the remaining pixels with SSE2 and scalar code.
    return i;
}
} // namespace
#endif

// The row blends work on 16-bit lanes: a + floor((b - a) * w / 1024), which equals
// (a * (1024 - w) + b * w) >> 10 exactly, since a * 1024 divides evenly. The fourth byte stays 255 because
// both inputs carry 255 there.
void BlendRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int weight, int count) {
    const int w = std::clamp(weight, 0, 1024);
    if (count <= 0) return;
    // Memmove, since out may overlap a.
    if (w == 0) {
        if (out != a) std::memmove(out, a, size_t(count) * 4);
        return;
    }
    // Besides saving work, this keeps w << 5 below 32768, which would not fit a signed 16-bit
    // lane.
    if (w == 1024) {
        if (out != b) std::memmove(out, b, size_t(count) * 4);
        return;
    }
    int i = 0;
#ifdef QV_HAVE_AVX2_PATH
    // The processor is checked at run time, so a build with the AVX2 path still runs on processors
    // without AVX2.
    if (HasAvx2()) i = BlendRowAvx2(out, a, b, w, count);
#endif
#ifdef __SSE2__
    const __m128i mul = _mm_set1_epi16(int16_t(w << 5));
    for (; i + 4 <= count; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lerp4(va, vb, mul, mul));
    }
#endif
    // Example: channels 100 and 200 with w = 512 give (100 * 512 + 200 * 512) >> 10 = 150.
    const uint32_t uw = uint32_t(w), iw = 1024u - uw;
    for (; i < count; ++i) {
        const uint32_t p = a[i], q = b[i];
        out[i] = ((((p >> 24) & 255) * iw + ((q >> 24) & 255) * uw) >> 10) << 24 |
                 ((((p >> 16) & 255) * iw + ((q >> 16) & 255) * uw) >> 10) << 16 |
                 ((((p >> 8) & 255) * iw + ((q >> 8) & 255) * uw) >> 10) << 8 |
                 (((p & 255) * iw + (q & 255) * uw) >> 10);
    }
}

namespace {

// One row against one colour: out = row + floor((colour - row) * w / 1024) when rowFirst, else
// colour + floor((row - colour) * w / 1024).
void BlendWithColor(uint32_t* out, const uint32_t* row, uint32_t color, int weight, int count,
                    bool rowFirst) {
    const int w = std::clamp(weight, 0, 1024);
    // The colour's top byte is forced to 255 so blended pixels keep 255 there.
    color |= 0xFF000000u;
    if (count <= 0) return;
    // At the ends of the range one side has all the weight.
    if ((rowFirst && w == 0) || (!rowFirst && w == 1024)) {
        if (out != row) std::memmove(out, row, size_t(count) * 4);
        return;
    }
    // The other end gives every pixel the colour.
    if (w == 0 || w == 1024) {
        std::fill(out, out + count, color);
        return;
    }
    int i = 0;
#ifdef __SSE2__
    // Here w is 1..1023, so w << 5 fits the signed lanes.
    const __m128i mul = _mm_set1_epi16(int16_t(w << 5));
    const __m128i c = _mm_set1_epi32(int(color));
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         rowFirst ? Lerp4(v, c, mul, mul) : Lerp4(c, v, mul, mul));
    }
#endif
    const uint32_t uw = uint32_t(w), iw = 1024u - uw;
    for (; i < count; ++i) {
        // Operand order matters: the weight w always goes to the second operand q.
        const uint32_t p = rowFirst ? row[i] : color, q = rowFirst ? color : row[i];
        out[i] = ((((p >> 24) & 255) * iw + ((q >> 24) & 255) * uw) >> 10) << 24 |
                 ((((p >> 16) & 255) * iw + ((q >> 16) & 255) * uw) >> 10) << 16 |
                 ((((p >> 8) & 255) * iw + ((q >> 8) & 255) * uw) >> 10) << 8 |
                 (((p & 255) * iw + (q & 255) * uw) >> 10);
    }
}

} // namespace

void BlendRowColor(uint32_t* out, const uint32_t* a, uint32_t color, int weight, int count) {
    BlendWithColor(out, a, color, weight, count, true);
}

void BlendColorRow(uint32_t* out, uint32_t color, const uint32_t* b, int weight, int count) {
    // The row goes second here, so w weighs the row and 1024 - w the colour.
    BlendWithColor(out, b, color, weight, count, false);
}

void PrepareBlendWeights(const int* weights, int count, std::vector<int16_t>& prepared) {
    // Four entries per pixel, one per channel lane.
    prepared.resize(size_t(count) * 4);
    for (int i = 0; i < count; ++i) {
        // Weights are clamped to 1023, not 1024, so m stays at most 32736 within int16. Example:
        // 512 becomes 16384.
        const int16_t m = int16_t(std::clamp(weights[i], 0, 1023) << 5);
        for (int c = 0; c < 4; ++c) prepared[size_t(i) * 4 + size_t(c)] = m;
    }
}

void BlendRowWeighted(uint32_t* out, const uint32_t* a, const uint32_t* b, const int16_t* prepared,
                      int count) {
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Eight lanes cover two pixels, so pixels i and i + 1 take entries from i * 4 and pixels i
        // + 2 and i + 3 from i * 4 + 8.
        const __m128i mlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prepared + size_t(i) * 4));
        const __m128i mhi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prepared + size_t(i) * 4 + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lerp4(va, vb, mlo, mhi));
    }
#endif
    for (; i < count; ++i) {
        // The weight is recovered by undoing the shift; prepared values are non-negative, so the
        // cast keeps them.
        const uint32_t w = uint32_t(prepared[size_t(i) * 4]) >> 5, iw = 1024u - w;
        const uint32_t p = a[i], q = b[i];
        out[i] = ((((p >> 24) & 255) * iw + ((q >> 24) & 255) * w) >> 10) << 24 |
                 ((((p >> 16) & 255) * iw + ((q >> 16) & 255) * w) >> 10) << 16 |
                 ((((p >> 8) & 255) * iw + ((q >> 8) & 255) * w) >> 10) << 8 |
                 (((p & 255) * iw + (q & 255) * w) >> 10);
    }
}
