// Drawing on TIEBitmaps for the transition effects.
#include "platform/gdi/GdiDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

QRect Bounds(const TIEBitmap& b) {
    return QRect(0, 0, b.Width(), b.Height());
}

// Calls run(y, x0, x1) for every run of pixels of rect (already inside the bitmap) that the clip allows.
template <class F> void ForEachRun(const QRect& rect, const TRegion* clip, F&& run) {
    if (rect.isEmpty()) return;
    const int l = rect.left(), r = rect.left() + rect.width();
    for (int y = rect.top(); y < rect.top() + rect.height(); ++y) {
        if (!clip) {
            run(y, l, r);
            continue;
        }
        for (const TSpan* s = clip->RowBegin(y); s != clip->RowEnd(y); ++s) {
            const int x0 = std::max(s->X0, l), x1 = std::min(s->X1, r);
            if (x0 < x1) run(y, x0, x1);
        }
    }
}

inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu) + 0x20002u;
    const uint32_t g = (a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u) + 0x200u;
    return 0xFF000000u | ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0xFF00u);
}

// round(v / 255) for v in 0..65025, exactly.
inline uint32_t Div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Scratch memory reused between calls (single UI thread, but kept per thread to stay safe).
std::vector<uint32_t>& Scratch() {
    thread_local std::vector<uint32_t> buffer;
    return buffer;
}

} // namespace

void CopyBitmap(TIEBitmap& dst, const TIEBitmap& src) {
    if (&dst == &src) return;
    dst.Allocate(src.Width(), src.Height());
    if (src.IsEmpty()) return;
    if (src.Image().format() == QImage::Format_RGB32) {
        for (int y = 0; y < src.Height(); ++y)
            std::memcpy(dst.ScanLine(y), src.ScanLine(y), size_t(src.Width()) * 4);
        return;
    }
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
    dx += s.left() - sx;
    dy += s.top() - sy;
    const QRect d = QRect(dx, dy, s.width(), s.height()).intersected(Bounds(dst));
    if (d.isEmpty()) return;
    const int offX = s.left() - dx, offY = s.top() - dy;
    const bool same = &dst == &src;
    auto row = [&](int y, int x0, int x1) {
        uint32_t* o = dst.ScanLine(y) + x0;
        const uint32_t* i = src.ScanLine(y + offY) + x0 + offX;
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
    if (same && offY < 0) {
        TIEBitmap copy;
        CopyBitmap(copy, src);
        BlockCopy(dst, dx, dy, s.width(), s.height(), copy, s.left(), s.top(), clip);
        return;
    }
    ForEachRun(d, clip, row);
}

void StretchCopy(TIEBitmap& dst, const QRect& dstRect, const TIEBitmap& src, const QRect& srcRect,
                 const TRegion* clip) {
    if (dstRect.isEmpty() || dst.IsEmpty() || src.IsEmpty()) return;
    const QRect sr = srcRect.intersected(Bounds(src));
    if (sr != srcRect || sr.isEmpty()) {
        // A source rectangle outside the bitmap: map only the part that exists.
        if (sr.isEmpty()) return;
        const double fx = double(dstRect.width()) / srcRect.width();
        const double fy = double(dstRect.height()) / srcRect.height();
        const QRect dr(int(std::lround(dstRect.left() + (sr.left() - srcRect.left()) * fx)),
                       int(std::lround(dstRect.top() + (sr.top() - srcRect.top()) * fy)),
                       int(std::lround(sr.width() * fx)), int(std::lround(sr.height() * fy)));
        StretchCopy(dst, dr, src, sr, clip);
        return;
    }
    if (dstRect.size() == srcRect.size()) {
        BlockCopy(dst, dstRect.left(), dstRect.top(), dstRect.width(), dstRect.height(), src, srcRect.left(),
                  srcRect.top(), clip);
        return;
    }
    const QRect d = dstRect.intersected(Bounds(dst));
    if (d.isEmpty()) return;
    const TIEBitmap* from = &src;
    TIEBitmap copy;
    if (&dst == &src) {
        CopyBitmap(copy, src);
        from = &copy;
    }
    const int dw = dstRect.width(), dh = dstRect.height(), sw = srcRect.width(), sh = srcRect.height();
    // Two sample positions per target column and row: at a quarter and three quarters of its footprint
    // when shrinking, the nearest source pixel twice otherwise.
    std::vector<int> xa(size_t(d.width())), xb(size_t(d.width()));
    auto sample = [](int i, int dn, int sn, int base, double at) {
        const double u = (i + at) * double(sn) / dn;
        return base + std::clamp(int(std::floor(u)), 0, sn - 1);
    };
    const bool shrinkX = sw > dw, shrinkY = sh > dh;
    for (int x = 0; x < d.width(); ++x) {
        const int i = d.left() + x - dstRect.left();
        xa[size_t(x)] = sample(i, dw, sw, srcRect.left(), shrinkX ? 0.25 : 0.5);
        xb[size_t(x)] = sample(i, dw, sw, srcRect.left(), shrinkX ? 0.75 : 0.5);
    }
    ForEachRun(d, clip, [&](int y, int x0, int x1) {
        const int j = y - dstRect.top();
        const int ya = sample(j, dh, sh, srcRect.top(), shrinkY ? 0.25 : 0.5);
        const int yb = sample(j, dh, sh, srcRect.top(), shrinkY ? 0.75 : 0.5);
        uint32_t* o = dst.ScanLine(y);
        const uint32_t* ra = from->ScanLine(ya);
        const uint32_t* rb = from->ScanLine(yb);
        const int* pa = xa.data() - d.left();
        const int* pb = xb.data() - d.left();
        if (!shrinkX && !shrinkY) {
            for (int x = x0; x < x1; ++x) o[x] = ra[pa[x]];
        } else {
            for (int x = x0; x < x1; ++x) o[x] = Average4(ra[pa[x]], ra[pb[x]], rb[pa[x]], rb[pb[x]]);
        }
    });
}

void ParallelogramCopy(TIEBitmap& dst, const QPointF p[3], const TIEBitmap& src, const QRect& srcRect,
                       const TRegion* clip) {
    const QRect sr = srcRect.intersected(Bounds(src));
    if (dst.IsEmpty() || sr.isEmpty() || sr != srcRect) return;
    const double ux = p[1].x() - p[0].x(), uy = p[1].y() - p[0].y();
    const double vx = p[2].x() - p[0].x(), vy = p[2].y() - p[0].y();
    const double det = ux * vy - uy * vx;
    if (std::abs(det) < 1e-9) return;
    const QPointF p3(p[1].x() + vx, p[1].y() + vy);
    TRegion area = TRegion::FromPolygon({p[0], p[1], p3, p[2]}).Intersected(TRegion::FromRect(Bounds(dst)));
    if (clip) area = area.Intersected(*clip);
    if (area.IsEmpty()) return;
    const TIEBitmap* from = &src;
    TIEBitmap copy;
    if (&dst == &src) {
        CopyBitmap(copy, src);
        from = &copy;
    }
    const int sw = sr.width(), sh = sr.height();
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        uint32_t* o = dst.ScanLine(y);
        for (const TSpan* s = area.RowBegin(y); s != area.RowEnd(y); ++s) {
            for (int x = s->X0; x < s->X1; ++x) {
                const double qx = x + 0.5 - p[0].x(), qy = y + 0.5 - p[0].y();
                const double u = (qx * vy - qy * vx) / det, v = (ux * qy - uy * qx) / det;
                const int sx = std::clamp(int(std::floor(u * sw)), 0, sw - 1);
                const int sy = std::clamp(int(std::floor(v * sh)), 0, sh - 1);
                o[x] = from->ScanLine(sr.top() + sy)[sr.left() + sx];
            }
        }
    }
}

void AlphaBlendCopy(TIEBitmap& dst, const QRect& rect, const TIEBitmap& src, int sx, int sy, int alpha) {
    alpha &= 0xFF;
    QRect d = rect.intersected(Bounds(dst));
    // Keep the source block inside src too.
    d = d.intersected(QRect(rect.left() - sx, rect.top() - sy, src.Width(), src.Height()).translated(sx, sy));
    if (d.isEmpty()) return;
    const int offX = sx - rect.left(), offY = sy - rect.top();
    const uint32_t ia = 255u - uint32_t(alpha), a = uint32_t(alpha);
    for (int y = d.top(); y < d.top() + d.height(); ++y) {
        uint32_t* o = dst.ScanLine(y);
        const uint32_t* i = src.ScanLine(y + offY) + offX;
        for (int x = d.left(); x < d.left() + d.width(); ++x) {
            const uint32_t q = o[x], s = i[x];
            o[x] = 0xFF000000u | Div255(((s >> 16) & 255) * a + ((q >> 16) & 255) * ia) << 16 |
                   Div255(((s >> 8) & 255) * a + ((q >> 8) & 255) * ia) << 8 |
                   Div255((s & 255) * a + (q & 255) * ia);
        }
    }
}

void AlphaBlendColor(TIEBitmap& dst, const QRect& rect, QColor color, int alpha) {
    alpha &= 0xFF;
    const QRect d = rect.intersected(Bounds(dst));
    if (d.isEmpty()) return;
    const uint32_t ia = 255u - uint32_t(alpha), a = uint32_t(alpha);
    const uint32_t cr = uint32_t(color.red()) * a, cg = uint32_t(color.green()) * a,
                   cb = uint32_t(color.blue()) * a;
    for (int y = d.top(); y < d.top() + d.height(); ++y) {
        uint32_t* o = dst.ScanLine(y);
        for (int x = d.left(); x < d.left() + d.width(); ++x) {
            const uint32_t q = o[x];
            o[x] = 0xFF000000u | Div255(cr + ((q >> 16) & 255) * ia) << 16 |
                   Div255(cg + ((q >> 8) & 255) * ia) << 8 | Div255(cb + (q & 255) * ia);
        }
    }
}

void FillRect(TIEBitmap& dst, const QRect& rect, QColor color) {
    const QRect d = rect.intersected(Bounds(dst));
    const uint32_t px = ToPixel(color);
    ForEachRun(d, nullptr,
               [&](int y, int x0, int x1) { std::fill(dst.ScanLine(y) + x0, dst.ScanLine(y) + x1, px); });
}

void FillRegion(TIEBitmap& dst, const TRegion& region, QColor color) {
    const uint32_t px = ToPixel(color);
    ForEachRun(Bounds(dst).intersected(region.BoundingRect()), &region, [&](int y, int x0, int x1) {
        uint32_t* o = dst.ScanLine(y);
        std::fill(o + x0, o + x1, px);
    });
}

void CopyThroughRegion(TIEBitmap& dst, const TIEBitmap& src, const TRegion& region) {
    if (&dst == &src) return;
    const QRect d = Bounds(dst).intersected(Bounds(src)).intersected(region.BoundingRect());
    ForEachRun(d, &region, [&](int y, int x0, int x1) {
        std::memcpy(dst.ScanLine(y) + x0, src.ScanLine(y) + x0, size_t(x1 - x0) * 4);
    });
}

void DrawLine(TIEBitmap& dst, double x1, double y1, double x2, double y2, QColor color, int width,
              const TRegion* clip) {
    if (dst.IsEmpty()) return;
    width = std::max(width, 1);
    // Pixel coordinates name pixel centres.
    x1 += 0.5;
    y1 += 0.5;
    x2 += 0.5;
    y2 += 0.5;
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const double half = width / 2.0;
    std::vector<QPointF> quad;
    if (len < 1e-9) {
        quad = {
            {x1 - half, y1 - half}, {x1 + half, y1 - half}, {x1 + half, y1 + half}, {x1 - half, y1 + half}};
    } else {
        const double nx = -dy / len * half, ny = dx / len * half;
        quad = {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
    }
    TRegion line = TRegion::FromPolygon(quad);
    if (clip) line = line.Intersected(*clip);
    FillRegion(dst, line, color);
}

// The row blends are kept as plain byte loops over the four bytes of each pixel so the compiler turns them
// into vector code; the unused fourth byte stays 255 because both inputs carry 255 there.
__attribute__((optimize("O3"))) void BlendRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int weight,
                                              int count) {
    const uint16_t w = uint16_t(std::clamp(weight, 0, 1024)), iw = uint16_t(1024 - w);
    uint8_t* __restrict o = reinterpret_cast<uint8_t*>(out);
    const uint8_t* __restrict pa = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* __restrict pb = reinterpret_cast<const uint8_t*>(b);
    const int n = count * 4;
    for (int i = 0; i < n; ++i) o[i] = uint8_t((uint32_t(pa[i]) * iw + uint32_t(pb[i]) * w) >> 10);
}

void BlendRowColor(uint32_t* out, const uint32_t* a, uint32_t color, int weight, int count) {
    std::vector<uint32_t>& row = Scratch();
    if (int(row.size()) < count) row.resize(size_t(count));
    std::fill(row.begin(), row.begin() + count, color | 0xFF000000u);
    BlendRow(out, a, row.data(), weight, count);
}

void BlendColorRow(uint32_t* out, uint32_t color, const uint32_t* b, int weight, int count) {
    std::vector<uint32_t>& row = Scratch();
    if (int(row.size()) < count) row.resize(size_t(count));
    std::fill(row.begin(), row.begin() + count, color | 0xFF000000u);
    BlendRow(out, row.data(), b, weight, count);
}
