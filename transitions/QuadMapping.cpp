// Quadrilateral mapping: the inverse projective transform (QTransform::quadToQuad) is evaluated at each
// covered pixel centre, row by row; affine maps need no division.
#include "transitions/QuadMapping.h"

#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// Twice the signed area of the quadrilateral.
double DoubleArea(const TQuad& q) {
    double a = 0;
    for (size_t i = 0; i < 4; ++i) {
        const QPointF& p = q[i];
        const QPointF& n = q[(i + 1) % 4];
        a += p.x() * n.y() - n.x() * p.y();
    }
    return a;
}

inline int CentreCeil(double v) {
    return int(std::ceil(v - 0.5));
}

// The source column or row of a mapped coordinate, held inside lo..hi (also for a NaN).
inline int Sample(double v, int lo, int hi) {
    return v >= lo ? (v < hi ? int(v) : hi) : lo;
}

} // namespace

void MapQuad(TIEBitmap& dst, const TQuad& quad, const TIEBitmap& src, const QRect& srcRect) {
    const QRect available = srcRect.intersected(QRect(0, 0, src.Width(), src.Height()));
    if (dst.IsEmpty() || available.isEmpty()) return;
    for (const QPointF& p : quad)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e7 || std::abs(p.y()) > 1e7)
            return;
    // Less than half a pixel of area: the face is seen edge-on and its transform would be singular.
    if (std::abs(DoubleArea(quad)) < 1) return;
    const QRectF sr(srcRect);
    QPolygonF from, to;
    for (const QPointF& p : quad) from << p;
    to << sr.topLeft() << sr.topRight() << sr.bottomRight() << sr.bottomLeft();
    QTransform m;
    if (!QTransform::quadToQuad(from, to, m)) return;

    double top = quad[0].y(), bottom = top;
    for (const QPointF& p : quad) {
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const int y0 = std::max(CentreCeil(top), 0), y1 = std::min(CentreCeil(bottom), dst.Height());
    const int sx0 = available.left(), sx1 = available.right(), sy0 = available.top(),
              sy1 = available.bottom();
    const bool affine = m.m13() == 0 && m.m23() == 0;
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        double xl = 1e300, xr = -1e300;
        for (size_t i = 0; i < 4; ++i) {
            const QPointF& a = quad[i];
            const QPointF& b = quad[(i + 1) % 4];
            if (a.y() == b.y()) continue;
            const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
            if (yc < lo || yc >= hi) continue;
            const double x = a.x() + (yc - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        if (xr < xl) continue;
        const int x0 = std::max(CentreCeil(xl), 0), x1 = std::min(CentreCeil(xr), dst.Width());
        if (x1 <= x0) continue;
        uint32_t* out = dst.ScanLine(y);
        const double ur = m.m21() * yc + m.m31(), vr = m.m22() * yc + m.m32(), wr = m.m23() * yc + m.m33();
        if (affine) {
            const double iw = 1 / wr;
            for (int x = x0; x < x1; ++x) {
                const double xc = x + 0.5;
                const int sx = Sample((m.m11() * xc + ur) * iw, sx0, sx1);
                const int sy = Sample((m.m12() * xc + vr) * iw, sy0, sy1);
                out[x] = src.ScanLine(sy)[sx];
            }
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            const double xc = x + 0.5;
            const double iw = 1 / (m.m13() * xc + wr);
            const int sx = Sample((m.m11() * xc + ur) * iw, sx0, sx1);
            const int sy = Sample((m.m12() * xc + vr) * iw, sy0, sy1);
            out[x] = src.ScanLine(sy)[sx];
        }
    }
}

void MapParallelogram(TIEBitmap& dst, QPointF p0, QPointF p1, QPointF p2, const TIEBitmap& src,
                      const QRect& srcRect) {
    MapQuad(dst, TQuad{p0, p1, p1 + p2 - p0, p2}, src, srcRect);
}
