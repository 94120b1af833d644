// Quadrilateral mapping: the inverse projective transform (QTransform::quadToQuad) gives the source point of
// each covered pixel centre. When its divisor depends on the row only (affine maps, faces with horizontal top
// and bottom) the source point moves linearly along a row; when it depends on the column only (faces with
// vertical sides) it moves linearly down a column; only other quadrilaterals divide at every pixel. A row's
// source positions are worked out and fetched in one pass, four pixels at a time, or eight where the
// processor has AVX2 (checked at run time), and the source pixels a little further along the row are
// requested meanwhile: a face's rows jump from source row to source row, every few dozen pixels where it is
// slightly turned, where no hardware prefetcher follows, so the reads rarely wait for memory. A strongly
// turned face is drawn in narrow tiles, and while a tile's row is drawn the source pixels of the same row of
// the next tile are requested; when it shows only a small part of a picture, that part is copied out first
// and read from cache. Large faces are drawn in bands of rows on several cores at once.
#include "transitions/QuadMapping.h"

#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/core/Cpu.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "platform/gdi/PixelGather.h"

#ifdef QV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

// The width of the tiles of steep faces; reads are requested this many columns ahead.
constexpr int kSteepTile = 128;
// The largest part of a picture a steep face copies out before reading it: a quarter of a typical
// processor's second-level cache.
constexpr qint64 kStagedPixels = 128 * 1024;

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
#endif

// Where a source position is clamped to and how its offset is formed: pixels are RowPixels apart from row
// to row, and pixel (0, 0) lies Origin pixels before the pixels' base (Origin is not 0 when only a part of
// the picture was copied out).
struct TSampling {
    float Left, Right, Top, Bottom;
    int RowPixels, Origin;

    // The pixel offset of source point (u, v).
    int Offset(float u, float v) const {
        return Sample(v, Top, Bottom) * RowPixels + Sample(u, Left, Right) - Origin;
    }

#ifdef __SSE2__
    // The pixel offsets of four source points.
    __m128i Offsets4(__m128 u, __m128 v) const {
        return _mm_sub_epi32(_mm_add_epi32(MulLow(Sample4(v, _mm_set1_ps(Top), _mm_set1_ps(Bottom)),
                                                  _mm_set1_epi32(RowPixels)),
                                           Sample4(u, _mm_set1_ps(Left), _mm_set1_ps(Right))),
                             _mm_set1_epi32(Origin));
    }
#endif
};

// The source point of a row's pixel k: affine rows step by (du, dv) from (ua, va); rows of faces with
// vertical sides take (u0[k] + fy * u1[k], v0[k] + fy * v1[k]), whose arrays reach `ahead` entries past the
// row.
struct TAffineRow {
    float Ua, Va, Du, Dv;
    float U(int k) const { return Ua + Du * float(k); }
    float V(int k) const { return Va + Dv * float(k); }
};

struct TColumnRow {
    float Fy;
    const float *U0, *U1, *V0, *V1;
    float U(int k) const { return U0[k] + Fy * U1[k]; }
    float V(int k) const { return V0[k] + Fy * V1[k]; }
};

#ifdef __SSE2__
inline void Positions4(const TAffineRow& r, int k, __m128& u, __m128& v) {
    const __m128 k4 = _mm_add_ps(_mm_set1_ps(float(k)), _mm_setr_ps(0, 1, 2, 3));
    u = _mm_add_ps(_mm_set1_ps(r.Ua), _mm_mul_ps(_mm_set1_ps(r.Du), k4));
    v = _mm_add_ps(_mm_set1_ps(r.Va), _mm_mul_ps(_mm_set1_ps(r.Dv), k4));
}

inline void Positions4(const TColumnRow& r, int k, __m128& u, __m128& v) {
    const __m128 f = _mm_set1_ps(r.Fy);
    u = _mm_add_ps(_mm_loadu_ps(r.U0 + k), _mm_mul_ps(f, _mm_loadu_ps(r.U1 + k)));
    v = _mm_add_ps(_mm_loadu_ps(r.V0 + k), _mm_mul_ps(f, _mm_loadu_ps(r.V1 + k)));
}
#endif

// Requests a source pixel for a read a little later, into the second-level cache: the first-level one would
// often drop it again before the read, after a steep tile's worth of other reads.
inline void Request(const uint32_t* pixel) {
    __builtin_prefetch(pixel, 0, 2);
}

// Copies the n pixels of a row from their source points; with ahead > 0 also requests the source pixels of
// the pixels that many columns further on (one in four), without reading them.
template <class TRow>
void FetchRow(uint32_t* out, const uint32_t* base, int n, TRow row, int ahead, TSampling s) {
    int k = 0;
#ifdef __SSE2__
    alignas(16) int offs[4];
    for (; k + 4 <= n; k += 4) {
        __m128 u, v;
        Positions4(row, k, u, v);
        _mm_store_si128(reinterpret_cast<__m128i*>(offs), s.Offsets4(u, v));
        if (ahead > 0) Request(base + s.Offset(row.U(k + ahead), row.V(k + ahead)));
        out[k] = base[offs[0]], out[k + 1] = base[offs[1]], out[k + 2] = base[offs[2]],
        out[k + 3] = base[offs[3]];
    }
#endif
    for (; k < n; ++k) {
        if (ahead > 0 && k % 4 == 0) Request(base + s.Offset(row.U(k + ahead), row.V(k + ahead)));
        out[k] = base[s.Offset(row.U(k), row.V(k))];
    }
}

#ifdef QV_HAVE_AVX2_PATH
// The same eight pixels at a time; every lane computes exactly what the code above computes, so the frames
// do not depend on the processor.
__attribute__((target("avx2"))) inline void Positions8(const TAffineRow& r, int k, __m256& u, __m256& v) {
    const __m256 k8 = _mm256_add_ps(_mm256_set1_ps(float(k)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    u = _mm256_add_ps(_mm256_set1_ps(r.Ua), _mm256_mul_ps(_mm256_set1_ps(r.Du), k8));
    v = _mm256_add_ps(_mm256_set1_ps(r.Va), _mm256_mul_ps(_mm256_set1_ps(r.Dv), k8));
}

__attribute__((target("avx2"))) inline void Positions8(const TColumnRow& r, int k, __m256& u, __m256& v) {
    const __m256 f = _mm256_set1_ps(r.Fy);
    u = _mm256_add_ps(_mm256_loadu_ps(r.U0 + k), _mm256_mul_ps(f, _mm256_loadu_ps(r.U1 + k)));
    v = _mm256_add_ps(_mm256_loadu_ps(r.V0 + k), _mm256_mul_ps(f, _mm256_loadu_ps(r.V1 + k)));
}

__attribute__((target("avx2"))) inline __m256i Offsets8(__m256 u, __m256 v, const TSampling& s) {
    const __m256i col =
        _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(u, _mm256_set1_ps(s.Left)), _mm256_set1_ps(s.Right)));
    const __m256i row =
        _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(s.Top)), _mm256_set1_ps(s.Bottom)));
    return _mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(s.RowPixels)), col),
                            _mm256_set1_epi32(s.Origin));
}

template <class TRow>
__attribute__((target("avx2"))) void FetchRowAvx2(uint32_t* out, const uint32_t* base, int n, TRow row,
                                                  int ahead, TSampling s) {
    const auto* pixels = reinterpret_cast<const int*>(base);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256 u, v;
        Positions8(row, k, u, v);
        if (ahead > 0) {
            __m256 au, av;
            Positions8(row, k + ahead, au, av);
            alignas(32) int next[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(next), Offsets8(au, av, s));
            Request(base + next[0]);
            Request(base + next[4]);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_i32gather_epi32(pixels, Offsets8(u, v, s), 4));
    }
    for (; k < n; ++k) {
        if (ahead > 0 && k % 4 == 0) Request(base + s.Offset(row.U(k + ahead), row.V(k + ahead)));
        out[k] = base[s.Offset(row.U(k), row.V(k))];
    }
}
#endif

template <class TRow>
void FetchRowHere(uint32_t* out, const uint32_t* base, int n, const TRow& row, int ahead,
                  const TSampling& s) {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return FetchRowAvx2(out, base, n, row, ahead, s);
#endif
    FetchRow(out, base, n, row, ahead, s);
}

struct TColumnMap {
    std::vector<float> U0, U1, V0, V1; // source point = (U0 + y * U1, V0 + y * V1) at row centre y
};

} // namespace

void MapQuad(TIEBitmap& dst, const TQuad& quad, const TIEBitmap& src, const QRect& srcRect, const QRect* clip,
             const TQuadShade* shade) {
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
    const auto* base = reinterpret_cast<const uint32_t*>(src.Image().constBits());
    // Pixel offsets fit in an int: decoded pictures stay below 2^28 pixels.
    TSampling sampling{float(available.left()),
                       float(available.right()),
                       float(available.top()),
                       float(available.bottom()),
                       int(src.Image().bytesPerLine() / 4),
                       0};
    // Divisors that change by less than this over the whole picture count as constant.
    const double flat = 1e-12;
    const bool rowDivisor = std::abs(m.m13()) < flat;
    const bool columnDivisor = !rowDivisor && std::abs(m.m23()) < flat;

    // The column arrays reach kSteepTile entries past the face, for the reads requested ahead.
    static thread_local TColumnMap columns;
    if (columnDivisor) {
        const size_t n = size_t(bx1 - bx0 + kSteepTile);
        columns.U0.resize(n), columns.U1.resize(n), columns.V0.resize(n), columns.V1.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const double xc = bx0 + double(i) + 0.5;
            const double iw = 1 / (m.m13() * xc + m.m33());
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

    // A face whose rows run steeply across the source rows (sheared, turned, or narrow with slanted edges)
    // is steep: it is drawn in tiles a few rows high and kSteepTile columns wide, so each source row and page
    // a tile reads is used again by the tile's next rows while cached, and the reads of the next tile are
    // requested while this one is drawn. Other faces are drawn row by row, requesting their reads as far
    // ahead. How steeply a row runs changes monotonically down the face, so its first and last rows tell.
    bool steep = !rowDivisor && !columnDivisor;
    for (const double row : {y0 + 0.5, y1 - 0.5}) {
        if (rowDivisor) steep = steep || std::abs(m.m12()) > 0.125 * std::abs(m.m23() * row + m.m33());
        const float fy = float(row);
        for (int i = 1; columnDivisor && i < bx1 - bx0 && !steep; ++i)
            steep = std::abs(columns.V0[size_t(i)] + fy * columns.V1[size_t(i)] - columns.V0[size_t(i - 1)] -
                             fy * columns.V1[size_t(i - 1)]) > 0.125f;
    }
    // A steep face that shows a small part of a picture (a cell of a larger one) and covers at least an
    // eighth of its area reads that part from a compact copy: copying whole rows streams them from memory,
    // and the face's scattered reads then find them in cache. Offsets into the copy are formed from the same
    // clamped source rows and columns, so the pixels drawn do not change.
    static thread_local std::vector<uint32_t> staged;
    const bool stage = steep && available.size() != QSize(src.Width(), src.Height()) &&
                       qint64(available.width()) * available.height() <= kStagedPixels &&
                       std::abs(DoubleArea(quad)) * 4 >= double(available.width()) * available.height();
    if (stage) {
        const int aw = available.width();
        staged.resize(size_t(aw) * size_t(available.height()));
        for (int y = 0; y < available.height(); ++y)
            std::memcpy(staged.data() + size_t(y) * size_t(aw),
                        src.ScanLine(available.top() + y) + available.left(), size_t(aw) * 4);
        base = staged.data();
        sampling.RowPixels = aw;
        sampling.Origin = available.top() * aw + available.left();
    }
    const int tileRows = steep ? 8 : 1, tileColumns = steep ? kSteepTile : bx1 - bx0,
              ahead = stage ? 0 : kSteepTile;
    const TIEBitmap::TRows outRows = dst.RowsForBands();
    // Bands may be drawn on other threads, where these thread_local names would mean those threads' own
    // buffers: the bands read this thread's through references.
    const std::vector<int>& rowSpans = spans;
    const TColumnMap& columnMap = columns;
    // Draws the pixels [x0, x1) of row y, shaded where asked.
    const auto drawRow = [&](int y, int x0, int x1) {
        const int n = x1 - x0;
        uint32_t* out = outRows[y] + x0;
        const double yc = y + 0.5;
        if (columnDivisor) {
            const size_t i = size_t(x0 - bx0);
            const TColumnRow row{float(yc), columnMap.U0.data() + i, columnMap.U1.data() + i,
                                 columnMap.V0.data() + i, columnMap.V1.data() + i};
            FetchRowHere(out, base, n, row, ahead, sampling);
        } else if (rowDivisor) {
            const double iw = 1 / (m.m23() * yc + m.m33());
            const TAffineRow row{float((m.m11() * (x0 + 0.5) + m.m21() * yc + m.m31()) * iw),
                                 float((m.m12() * (x0 + 0.5) + m.m22() * yc + m.m32()) * iw),
                                 float(m.m11() * iw), float(m.m12() * iw)};
            FetchRowHere(out, base, n, row, ahead, sampling);
        } else {
            // Both divisors change: one division per pixel, in double precision.
            const double ur = m.m21() * yc + m.m31(), vr = m.m22() * yc + m.m32(),
                         wr = m.m23() * yc + m.m33();
            for (int k = 0; k < n; ++k) {
                const double xc = x0 + k + 0.5;
                const double iw = 1 / (m.m13() * xc + wr);
                out[k] =
                    base[sampling.Offset(float((m.m11() * xc + ur) * iw), float((m.m12() * xc + vr) * iw))];
            }
        }
        if (shade) {
            const int a = std::max(x0, shade->X0), b = std::min(x1, shade->X1);
            if (b > a) BlendRowColor(out + (a - x0), out + (a - x0), shade->Colour, shade->Weight, b - a);
        }
    };
    // Large faces are drawn in bands of whole tiles on several cores; each band writes its own rows.
    RunRowBands(
        y0, y1, qint64(y1 - y0) * (bx1 - bx0),
        [&](int by0, int by1) {
            for (int ty = by0; ty < by1; ty += tileRows)
                for (int tx = bx0; tx < bx1; tx += tileColumns)
                    for (int y = ty; y < std::min(ty + tileRows, by1); ++y) {
                        const int x0 = std::max(rowSpans[size_t(y - y0) * 2], tx);
                        const int x1 = std::min({rowSpans[size_t(y - y0) * 2 + 1], tx + tileColumns, bx1});
                        if (x1 > x0) drawRow(y, x0, x1);
                    }
        },
        tileRows);
}

void MapParallelogram(TIEBitmap& dst, QPointF p0, QPointF p1, QPointF p2, const TIEBitmap& src,
                      const QRect& srcRect, const QRect* clip) {
    MapQuad(dst, TQuad{p0, p1, p1 + p2 - p0, p2}, src, srcRect, clip);
}

void FillOutsideQuads(TIEBitmap& dst, std::initializer_list<TQuad> quads, QColor color) {
    if (dst.IsEmpty()) return;
    const uint32_t px = ToPixel(color);
    const TIEBitmap::TRows rows = dst.RowsForBands();
    RunRowBands(0, dst.Height(), qint64(dst.Width()) * dst.Height(), [&](int y0, int y1) {
        ForEachRunOutsideQuads(QRect(0, y0, dst.Width(), y1 - y0), quads,
                               [&](int y, int x0, int x1) { std::fill(rows[y] + x0, rows[y] + x1, px); });
    });
}

void ForEachRunOutsideQuads(const QRect& area, std::initializer_list<TQuad> quads,
                            const std::function<void(int y, int x0, int x1)>& run) {
    if (area.isEmpty()) return;
    const int left = area.left(), right = area.right() + 1;
    std::vector<const TQuad*> drawn;
    for (const TQuad& q : quads)
        if (Drawable(q)) drawn.push_back(&q);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // At most a few spans a row: sorted by start, the gaps between them are the runs.
        std::pair<int, int> covered[8];
        int count = 0;
        for (const TQuad* q : drawn) {
            int a = 0, b = 0;
            if (count < 8 && RowSpan(*q, y, right, a, b)) covered[count++] = {a, b};
        }
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && covered[j].first < covered[j - 1].first; --j)
                std::swap(covered[j], covered[j - 1]);
        int x = left;
        for (int i = 0; i < count; ++i) {
            if (covered[i].first > x) run(y, x, covered[i].first);
            x = std::max(x, covered[i].second);
        }
        if (x < right) run(y, x, right);
    }
}
