// Quadrilateral mapping: the inverse projective transform (QTransform::quadToQuad) gives the source point of
// each covered pixel centre. When its divisor depends on the row only (affine maps, faces with horizontal top
// and bottom) the source point moves linearly along a row; when it depends on the column only (faces with
// vertical sides) it moves linearly down a column; only other quadrilaterals divide at every pixel. Source
// offsets are worked out a tile at a time (that part vectorises) and fetched after; while one tile is
// fetched, the source pixels of the next are requested from memory, so a strongly turned face, whose reads
// jump from source row to source row where no hardware prefetcher follows, rarely waits for them. Where the
// processor has AVX2 (checked at run time), offsets are worked out eight at a time.
#include "transitions/QuadMapping.h"

#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QV_HAVE_AVX2_PATH 1
#endif

#include "platform/gdi/GdiDraw.h"
#include "platform/gdi/PixelGather.h"

namespace {

constexpr int kRunLength = 512, kChunk = 32, kPrefetchStep = 4;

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

// Where a source position is clamped to and how its offset is formed.
struct TSampling {
    float Left, Right, Top, Bottom;
    int RowPixels;
};

// The offsets of pixels [k, n) whose source points start at (ua, va) and move by (du, dv) per pixel.
inline void AffineOffsetsFrom(int k, int* offs, int n, float ua, float va, float du, float dv,
                              const TSampling& s) {
    for (; k < n; ++k)
        offs[k] = Sample(va + dv * float(k), s.Top, s.Bottom) * s.RowPixels +
                  Sample(ua + du * float(k), s.Left, s.Right);
}

// The offsets of pixels [k, n) of a row at height fy whose source points are (u0 + fy * u1, v0 + fy * v1).
inline void ColumnOffsetsFrom(int k, int* offs, int n, float fy, const float* u0, const float* u1,
                              const float* v0, const float* v1, const TSampling& s) {
    for (; k < n; ++k)
        offs[k] = Sample(v0[k] + fy * v1[k], s.Top, s.Bottom) * s.RowPixels +
                  Sample(u0[k] + fy * u1[k], s.Left, s.Right);
}

// The same for all n pixels, four at a time where the processor can.
void AffineOffsets(int* offs, int n, float ua, float va, float du, float dv, const TSampling& s) {
    int k = 0;
#ifdef __SSE2__
    const __m128i stride4 = _mm_set1_epi32(s.RowPixels);
    const __m128 lox = _mm_set1_ps(s.Left), hix = _mm_set1_ps(s.Right), loy = _mm_set1_ps(s.Top),
                 hiy = _mm_set1_ps(s.Bottom);
    const __m128 ua4 = _mm_set1_ps(ua), va4 = _mm_set1_ps(va), du4 = _mm_set1_ps(du), dv4 = _mm_set1_ps(dv);
    __m128 k4 = _mm_setr_ps(0, 1, 2, 3);
    for (; k + 4 <= n; k += 4) {
        Offsets4(offs + k, _mm_add_ps(ua4, _mm_mul_ps(du4, k4)), _mm_add_ps(va4, _mm_mul_ps(dv4, k4)), lox,
                 hix, loy, hiy, stride4);
        k4 = _mm_add_ps(k4, _mm_set1_ps(4));
    }
#endif
    AffineOffsetsFrom(k, offs, n, ua, va, du, dv, s);
}

void ColumnOffsets(int* offs, int n, float fy, const float* u0, const float* u1, const float* v0,
                   const float* v1, const TSampling& s) {
    int k = 0;
#ifdef __SSE2__
    const __m128i stride4 = _mm_set1_epi32(s.RowPixels);
    const __m128 lox = _mm_set1_ps(s.Left), hix = _mm_set1_ps(s.Right), loy = _mm_set1_ps(s.Top),
                 hiy = _mm_set1_ps(s.Bottom);
    const __m128 f4 = _mm_set1_ps(fy);
    for (; k + 4 <= n; k += 4) {
        const __m128 u = _mm_add_ps(_mm_loadu_ps(u0 + k), _mm_mul_ps(f4, _mm_loadu_ps(u1 + k)));
        const __m128 v = _mm_add_ps(_mm_loadu_ps(v0 + k), _mm_mul_ps(f4, _mm_loadu_ps(v1 + k)));
        Offsets4(offs + k, u, v, lox, hix, loy, hiy, stride4);
    }
#endif
    ColumnOffsetsFrom(k, offs, n, fy, u0, u1, v0, v1, s);
}

#ifdef QV_HAVE_AVX2_PATH
// The same work eight pixels at a time; every lane computes exactly what the code above computes, so the
// frames do not depend on the processor.
__attribute__((target("avx2"))) inline void Offsets8(int* to, __m256 u, __m256 v, const TSampling& s) {
    const __m256i col =
        _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(u, _mm256_set1_ps(s.Left)), _mm256_set1_ps(s.Right)));
    const __m256i row =
        _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(s.Top)), _mm256_set1_ps(s.Bottom)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(s.RowPixels)), col));
}

__attribute__((target("avx2"))) void AffineOffsetsAvx2(int* offs, int n, float ua, float va, float du,
                                                       float dv, const TSampling& s) {
    const __m256 ua8 = _mm256_set1_ps(ua), va8 = _mm256_set1_ps(va), du8 = _mm256_set1_ps(du),
                 dv8 = _mm256_set1_ps(dv);
    __m256 k8 = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        Offsets8(offs + k, _mm256_add_ps(ua8, _mm256_mul_ps(du8, k8)),
                 _mm256_add_ps(va8, _mm256_mul_ps(dv8, k8)), s);
        k8 = _mm256_add_ps(k8, _mm256_set1_ps(8));
    }
    AffineOffsetsFrom(k, offs, n, ua, va, du, dv, s);
}

__attribute__((target("avx2"))) void ColumnOffsetsAvx2(int* offs, int n, float fy, const float* u0,
                                                       const float* u1, const float* v0, const float* v1,
                                                       const TSampling& s) {
    const __m256 f8 = _mm256_set1_ps(fy);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 u = _mm256_add_ps(_mm256_loadu_ps(u0 + k), _mm256_mul_ps(f8, _mm256_loadu_ps(u1 + k)));
        const __m256 v = _mm256_add_ps(_mm256_loadu_ps(v0 + k), _mm256_mul_ps(f8, _mm256_loadu_ps(v1 + k)));
        Offsets8(offs + k, u, v, s);
    }
    ColumnOffsetsFrom(k, offs, n, fy, u0, u1, v0, v1, s);
}

#endif

// The kernels for this processor, chosen once.
struct TKernels {
    decltype(&AffineOffsets) Affine = AffineOffsets;
    decltype(&ColumnOffsets) Column = ColumnOffsets;
    TKernels() {
#ifdef QV_HAVE_AVX2_PATH
        if (HasAvx2()) {
            Affine = AffineOffsetsAvx2;
            Column = ColumnOffsetsAvx2;
        }
#endif
    }
};

const TKernels& Kernels() {
    static const TKernels kernels;
    return kernels;
}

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
    const TSampling sampling{sx0, sx1, sy0, sy1, int(stride)};
    const TKernels& kernels = Kernels();
    // The source offsets of the pixels [x0, x0 + n) of row y.
    const auto rowOffsets = [&](int y, int x0, int n, int* offs) {
        const double yc = y + 0.5;
        if (columnDivisor) {
            const size_t i = size_t(x0 - bx0);
            kernels.Column(offs, n, float(yc), columns.U0.data() + i, columns.U1.data() + i,
                           columns.V0.data() + i, columns.V1.data() + i, sampling);
        } else if (rowDivisor) {
            const double iw = 1 / (m.m23() * yc + m.m33());
            kernels.Affine(offs, n, float((m.m11() * (x0 + 0.5) + m.m21() * yc + m.m31()) * iw),
                           float((m.m12() * (x0 + 0.5) + m.m22() * yc + m.m32()) * iw), float(m.m11() * iw),
                           float(m.m12() * iw), sampling);
        } else {
            const double ur = m.m21() * yc + m.m31(), vr = m.m22() * yc + m.m32(),
                         wr = m.m23() * yc + m.m33();
            for (int k = 0; k < n; ++k) {
                const double xc = x0 + k + 0.5;
                const double iw = 1 / (m.m13() * xc + wr);
                offs[k] = Sample(float((m.m12() * xc + vr) * iw), sy0, sy1) * sampling.RowPixels +
                          Sample(float((m.m11() * xc + ur) * iw), sx0, sx1);
            }
        }
    };
    // A face whose rows run steeply across the source rows (sheared, turned, or narrow with slanted edges)
    // is steep: its tiles are narrow, so each source row and page a tile reads is used again by the tile's
    // next rows while cached, and the reads of the next tile can be requested in good time. Other faces are
    // drawn in wide tiles, whose rows read the source in streams.
    const double midRow = (y0 + y1) / 2.0;
    bool steep = !rowDivisor && !columnDivisor;
    if (rowDivisor) steep = std::abs(m.m12()) > 0.125 * std::abs(m.m23() * midRow + m.m33());
    if (columnDivisor) {
        const float fy = float(midRow);
        for (size_t i = 1; i < columns.V0.size() && !steep; ++i)
            steep = std::abs(columns.V0[i] + fy * columns.V1[i] - columns.V0[i - 1] -
                             fy * columns.V1[i - 1]) > 0.125f;
    }
    const int tileRows = 8, tileColumns = steep ? 128 : kRunLength;

    // Tiles are worked out one ahead of the one being copied. While a steep face's tile is copied, chunk by
    // chunk, the source pixels of the next are requested: one in every kPrefetchStep, as many per chunk as
    // the chunk has pixels, so the requests keep pace with the copy. Other faces read along source rows,
    // which the processor follows without help.
    struct TTile {
        std::vector<int> X0, N, Offs;
        int Y0 = 0, Rows = 0;
    };
    static thread_local TTile tiles[2];
    for (TTile& t : tiles) {
        t.X0.resize(size_t(tileRows)), t.N.resize(size_t(tileRows));
        t.Offs.resize(size_t(tileRows) * size_t(tileColumns));
        t.Rows = 0;
    }
    const auto fill = [&](int ty, int tx, TTile& t) {
        const int tyEnd = std::min(ty + tileRows, y1), txEnd = std::min(tx + tileColumns, bx1);
        t.Y0 = ty, t.Rows = tyEnd - ty;
        for (int r = 0; r < t.Rows; ++r) {
            const int y = ty + r;
            const int x0 = std::max(spans[size_t(y - y0) * 2], tx);
            const int x1 = std::min(spans[size_t(y - y0) * 2 + 1], txEnd);
            t.X0[size_t(r)] = x0, t.N[size_t(r)] = std::max(0, x1 - x0);
            if (x1 > x0) rowOffsets(y, x0, x1 - x0, t.Offs.data() + size_t(r) * size_t(tileColumns));
        }
    };
    auto* const out0 = dst.ScanLine(0);
    const qsizetype outStride = dst.Image().bytesPerLine() / 4;
    const auto copy = [&](const TTile& t, const TTile& next) {
        int pr = 0, pk = 0;
        for (int r = 0; r < t.Rows; ++r) {
            const int n = t.N[size_t(r)];
            const int* offs = t.Offs.data() + size_t(r) * size_t(tileColumns);
            uint32_t* out = out0 + (t.Y0 + r) * outStride + t.X0[size_t(r)];
            for (int k = 0; k < n; k += kChunk) {
                for (int i = 0; steep && i < kChunk / kPrefetchStep; ++i) {
                    while (pr < next.Rows && pk >= next.N[size_t(pr)]) ++pr, pk = 0;
                    if (pr >= next.Rows) break;
                    __builtin_prefetch(base + next.Offs[size_t(pr) * size_t(tileColumns) + size_t(pk)]);
                    pk += kPrefetchStep;
                }
                GatherPixels(out + k, base, offs + k, std::min(kChunk, n - k));
            }
        }
    };
    int current = 0;
    bool pending = false;
    for (int ty = y0; ty < y1; ty += tileRows)
        for (int tx = bx0; tx < bx1; tx += tileColumns) {
            fill(ty, tx, tiles[1 - current]);
            if (pending) copy(tiles[current], tiles[1 - current]);
            current = 1 - current;
            pending = true;
        }
    if (pending) {
        tiles[1 - current].Rows = 0;
        copy(tiles[current], tiles[1 - current]);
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
