// Quadrilateral mapping: the inverse projective transform (QTransform::quadToQuad) gives the source point of
// each covered pixel centre. When its divisor depends on the row only (affine maps, faces with horizontal top
// and bottom) the source point moves linearly along a row; when it depends on the column only (faces with
// vertical sides) it moves linearly down a column; only other quadrilaterals divide at every pixel. Source
// positions are worked out a run at a time (that part vectorises) and fetched after, tile by tile, so a
// strongly turned face reads each source row while it is cached.
#include "transitions/QuadMapping.h"

#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/gdi/GdiDraw.h"

namespace {

constexpr int kRunLength = 512;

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

// A face of less than half a pixel is seen edge-on: its transform would be singular, so it is not drawn.
bool Drawable(const TQuad& quad) {
    for (const QPointF& p : quad)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e7 || std::abs(p.y()) > 1e7)
            return false;
    return std::abs(DoubleArea(quad)) >= 1;
}

inline int CentreCeil(double v) {
    return int(std::ceil(v - 0.5));
}

// The pixels [x0, x1) of row y whose centres lie inside the convex quad, within 0..width.
bool RowSpan(const TQuad& quad, int y, int width, int& x0, int& x1) {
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
    if (xr < xl) return false;
    x0 = std::max(CentreCeil(xl), 0);
    x1 = std::min(CentreCeil(xr), width);
    return x1 > x0;
}

// The source column or row of a mapped coordinate, held inside lo..hi (a NaN gives lo); without branches, so
// the arithmetic of a run vectorises.
inline int Sample(float v, float lo, float hi) {
    return int(std::min(hi, std::max(lo, v)));
}

#ifdef __SSE2__
// Four source positions held inside lo..hi (a NaN gives lo) and truncated, as Sample does.
inline __m128i Sample4(__m128 v, __m128 lo, __m128 hi) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, lo), hi));
}

// Low 32 bits of four products (SSE2 has no such multiply of its own).
inline __m128i MulLow(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// The pixel offsets row * stride + column of four source positions.
inline void Offsets4(int* to, __m128 u, __m128 v, __m128 lox, __m128 hix, __m128 loy, __m128 hiy,
                     __m128i stride) {
    const __m128i off = _mm_add_epi32(MulLow(Sample4(v, loy, hiy), stride), Sample4(u, lox, hix));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), off);
}
#endif

struct TColumnMap {
    std::vector<float> U0, U1, V0, V1; // source point = (U0 + y * U1, V0 + y * V1) at row centre y
};

} // namespace

void MapQuad(TIEBitmap& dst, const TQuad& quad, const TIEBitmap& src, const QRect& srcRect,
             const QRect* clip) {
    const QRect available = srcRect.intersected(QRect(0, 0, src.Width(), src.Height()));
    if (dst.IsEmpty() || available.isEmpty() || !Drawable(quad)) return;
    const QRectF sr(srcRect);
    QPolygonF from, to;
    for (const QPointF& p : quad) from << p;
    to << sr.topLeft() << sr.topRight() << sr.bottomRight() << sr.bottomLeft();
    QTransform m;
    if (!QTransform::quadToQuad(from, to, m)) return;

    double top = quad[0].y(), bottom = top, left = quad[0].x(), right = left;
    for (const QPointF& p : quad) {
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        left = std::min(left, p.x());
        right = std::max(right, p.x());
    }
    const QRect area = clip ? clip->intersected(QRect(0, 0, dst.Width(), dst.Height()))
                            : QRect(0, 0, dst.Width(), dst.Height());
    const int y0 = std::max(CentreCeil(top), area.top()),
              y1 = std::min(CentreCeil(bottom), area.bottom() + 1);
    const int bx0 = std::max(CentreCeil(left), area.left()),
              bx1 = std::min(CentreCeil(right), area.right() + 1);
    if (y1 <= y0 || bx1 <= bx0) return;
    const float sx0 = float(available.left()), sx1 = float(available.right()), sy0 = float(available.top()),
                sy1 = float(available.bottom());
    const auto* base = reinterpret_cast<const uint32_t*>(src.Image().constBits());
    const qsizetype stride = src.Image().bytesPerLine() / 4;
    // Divisors that change by less than this over the whole picture count as constant.
    const double flat = 1e-12;
    const bool rowDivisor = std::abs(m.m13()) < flat;
    const bool columnDivisor = !rowDivisor && std::abs(m.m23()) < flat;

    static thread_local TColumnMap columns;
    if (columnDivisor) {
        const size_t n = size_t(bx1 - bx0);
        columns.U0.resize(n), columns.U1.resize(n), columns.V0.resize(n), columns.V1.resize(n);
        for (int x = bx0; x < bx1; ++x) {
            const double xc = x + 0.5;
            const double iw = 1 / (m.m13() * xc + m.m33());
            const size_t i = size_t(x - bx0);
            columns.U0[i] = float((m.m11() * xc + m.m31()) * iw);
            columns.U1[i] = float(m.m21() * iw);
            columns.V0[i] = float((m.m12() * xc + m.m32()) * iw);
            columns.V1[i] = float(m.m22() * iw);
        }
    }

    static thread_local std::vector<int> spans;
    spans.assign(size_t(y1 - y0) * 2, 0);
    for (int y = y0; y < y1; ++y) {
        int a = 0, b = 0;
        if (!RowSpan(quad, y, dst.Width(), a, b)) continue;
        spans[size_t(y - y0) * 2] = a;
        spans[size_t(y - y0) * 2 + 1] = b;
    }
    // Pixel offsets fit in an int: decoded pictures stay below 2^28 pixels.
    const int rowPixels = int(stride);
    int offs[kRunLength];
#ifdef __SSE2__
    const __m128i stride4 = _mm_set1_epi32(rowPixels);
    const __m128 lox = _mm_set1_ps(sx0), hix = _mm_set1_ps(sx1), loy = _mm_set1_ps(sy0),
                 hiy = _mm_set1_ps(sy1);
#endif
    // A face whose rows run steeply across the source rows (sheared, turned, or narrow with slanted edges)
    // is drawn in small square tiles, so each source row and page it reads is used again while cached;
    // other faces in wide tiles a few rows high, whose rows read the source in streams.
    const double midRow = (y0 + y1) / 2.0;
    bool steep = !rowDivisor && !columnDivisor;
    if (rowDivisor) steep = std::abs(m.m12()) > 0.125 * std::abs(m.m23() * midRow + m.m33());
    if (columnDivisor) {
        const float fy = float(midRow);
        for (size_t i = 1; i < columns.V0.size() && !steep; ++i)
            steep = std::abs(columns.V0[i] + fy * columns.V1[i] - columns.V0[i - 1] -
                             fy * columns.V1[i - 1]) > 0.125f;
    }
    const int tileRows = steep ? 32 : 8, tileColumns = steep ? 32 : kRunLength;
    for (int ty = y0; ty < y1; ty += tileRows) {
        const int tyEnd = std::min(ty + tileRows, y1);
        for (int tx = bx0; tx < bx1; tx += tileColumns) {
            const int txEnd = std::min(tx + tileColumns, bx1);
            for (int y = ty; y < tyEnd; ++y) {
                const int x0 = std::max(spans[size_t(y - y0) * 2], tx);
                const int x1 = std::min(spans[size_t(y - y0) * 2 + 1], txEnd);
                if (x1 <= x0) continue;
                const int n = x1 - x0;
                const double yc = y + 0.5;
                if (columnDivisor) {
                    const float fy = float(yc);
                    const float* u0 = columns.U0.data() + (x0 - bx0);
                    const float* u1 = columns.U1.data() + (x0 - bx0);
                    const float* v0 = columns.V0.data() + (x0 - bx0);
                    const float* v1 = columns.V1.data() + (x0 - bx0);
                    int k = 0;
#ifdef __SSE2__
                    const __m128 f4 = _mm_set1_ps(fy);
                    for (; k + 4 <= n; k += 4) {
                        const __m128 u =
                            _mm_add_ps(_mm_loadu_ps(u0 + k), _mm_mul_ps(f4, _mm_loadu_ps(u1 + k)));
                        const __m128 v =
                            _mm_add_ps(_mm_loadu_ps(v0 + k), _mm_mul_ps(f4, _mm_loadu_ps(v1 + k)));
                        Offsets4(offs + k, u, v, lox, hix, loy, hiy, stride4);
                    }
#endif
                    for (; k < n; ++k) {
                        offs[k] = Sample(v0[k] + fy * v1[k], sy0, sy1) * rowPixels +
                                  Sample(u0[k] + fy * u1[k], sx0, sx1);
                    }
                } else if (rowDivisor) {
                    const double iw = 1 / (m.m23() * yc + m.m33());
                    const float du = float(m.m11() * iw), dv = float(m.m12() * iw);
                    const float ua = float((m.m11() * (x0 + 0.5) + m.m21() * yc + m.m31()) * iw);
                    const float va = float((m.m12() * (x0 + 0.5) + m.m22() * yc + m.m32()) * iw);
                    int k = 0;
#ifdef __SSE2__
                    const __m128 ua4 = _mm_set1_ps(ua), va4 = _mm_set1_ps(va), du4 = _mm_set1_ps(du),
                                 dv4 = _mm_set1_ps(dv);
                    __m128 k4 = _mm_setr_ps(0, 1, 2, 3);
                    for (; k + 4 <= n; k += 4) {
                        Offsets4(offs + k, _mm_add_ps(ua4, _mm_mul_ps(du4, k4)),
                                 _mm_add_ps(va4, _mm_mul_ps(dv4, k4)), lox, hix, loy, hiy, stride4);
                        k4 = _mm_add_ps(k4, _mm_set1_ps(4));
                    }
#endif
                    for (; k < n; ++k) {
                        offs[k] = Sample(va + dv * float(k), sy0, sy1) * rowPixels +
                                  Sample(ua + du * float(k), sx0, sx1);
                    }
                } else {
                    const double ur = m.m21() * yc + m.m31(), vr = m.m22() * yc + m.m32(),
                                 wr = m.m23() * yc + m.m33();
                    for (int k = 0; k < n; ++k) {
                        const double xc = x0 + k + 0.5;
                        const double iw = 1 / (m.m13() * xc + wr);
                        offs[k] = Sample(float((m.m12() * xc + vr) * iw), sy0, sy1) * rowPixels +
                                  Sample(float((m.m11() * xc + ur) * iw), sx0, sx1);
                    }
                }
                uint32_t* out = dst.ScanLine(y) + x0;
                for (int k = 0; k < n; ++k) out[k] = base[offs[k]];
            }
        }
    }
}

void MapParallelogram(TIEBitmap& dst, QPointF p0, QPointF p1, QPointF p2, const TIEBitmap& src,
                      const QRect& srcRect) {
    MapQuad(dst, TQuad{p0, p1, p1 + p2 - p0, p2}, src, srcRect);
}

void FillOutsideQuads(TIEBitmap& dst, std::initializer_list<TQuad> quads, QColor color) {
    const uint32_t px = ToPixel(color);
    ForEachRunOutsideQuads(dst.Width(), dst.Height(), quads, [&](int y, int x0, int x1) {
        uint32_t* row = dst.ScanLine(y);
        std::fill(row + x0, row + x1, px);
    });
}

void ForEachRunOutsideQuads(int width, int height, std::initializer_list<TQuad> quads,
                            const std::function<void(int y, int x0, int x1)>& run) {
    const int w = width;
    std::vector<const TQuad*> drawn;
    for (const TQuad& q : quads)
        if (Drawable(q)) drawn.push_back(&q);
    for (int y = 0; y < height; ++y) {
        // At most a few spans a row: sorted by start, the gaps between them are the runs.
        std::pair<int, int> covered[8];
        int count = 0;
        for (const TQuad* q : drawn) {
            int a = 0, b = 0;
            if (count < 8 && RowSpan(*q, y, w, a, b)) covered[count++] = {a, b};
        }
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && covered[j].first < covered[j - 1].first; --j)
                std::swap(covered[j], covered[j - 1]);
        int x = 0;
        for (int i = 0; i < count; ++i) {
            if (covered[i].first > x) run(y, x, covered[i].first);
            x = std::max(x, covered[i].second);
        }
        if (x < w) run(y, x, w);
    }
}
