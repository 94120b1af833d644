// Quarter turns, flips, resampling and average colour on TIEBitmap. The resampler works on the four bytes of
// each pixel alike, in 14-bit fixed point, with SSE2 on x86-64.
#include "platform/image/TImageProc.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef QV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

constexpr int kTile = 64; // block size of the quarter turns, keeps both source and target rows in cache

// Writes the picture turned by 90 degrees into a new image: counter-clockwise when ccw, else clockwise.
QImage QuarterTurn(const QImage& src, bool ccw) {
    const int w = src.width(), h = src.height();
    QImage dst(h, w, src.format());
    if (dst.isNull()) return dst;
    const auto* sBits = reinterpret_cast<const uint32_t*>(src.constBits());
    auto* dBits = reinterpret_cast<uint32_t*>(dst.bits());
    const qsizetype sStride = src.bytesPerLine() / 4, dStride = dst.bytesPerLine() / 4;
    for (int ty = 0; ty < h; ty += kTile)
        for (int tx = 0; tx < w; tx += kTile) {
            const int yEnd = std::min(ty + kTile, h), xEnd = std::min(tx + kTile, w);
            for (int y = ty; y < yEnd; ++y) {
                const uint32_t* s = sBits + y * sStride;
                for (int x = tx; x < xEnd; ++x) {
                    // ccw: source (x, y) lands at (y, w-1-x); cw: at (h-1-y, x).
                    if (ccw)
                        dBits[(w - 1 - x) * dStride + y] = s[x];
                    else
                        dBits[x * dStride + (h - 1 - y)] = s[x];
                }
            }
        }
    return dst;
}

// ---- Resampling filters ----

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double Cubic(double x, double b, double c) {
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6.0;
    return 0.0;
}

struct TFilterShape {
    double support;
    double (*fn)(double);
};

TFilterShape ShapeOf(TResampleFilter filter) {
    switch (filter) {
    case rfHermite:
        return {1.0, [](double x) {
                    x = std::fabs(x);
                    return x < 1.0 ? (2 * x - 3) * x * x + 1 : 0.0;
                }};
    case rfBell:
        return {1.5, [](double x) {
                    x = std::fabs(x);
                    if (x < 0.5) return 0.75 - x * x;
                    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
                    return 0.0;
                }};
    case rfBSpline:
        return {2.0, [](double x) { return Cubic(x, 1.0, 0.0); }};
    case rfLanczos3:
        return {3.0, [](double x) { return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0; }};
    case rfMitchell:
        return {2.0, [](double x) { return Cubic(x, 1.0 / 3.0, 1.0 / 3.0); }};
    case rfNearest:
        return {0.5, [](double x) { return std::fabs(x) <= 0.5 ? 1.0 : 0.0; }};
    case rfTriangle:
    case rfLinear:
    default:
        return {1.0, [](double x) {
                    x = std::fabs(x);
                    return x < 1.0 ? 1.0 - x : 0.0;
                }};
    }
}

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// For each target position, the first source index and the fixed-point weights of the sources it reads.
// Weights of one target sum to exactly kWeightOne, so flat areas stay exactly as they were.
struct TContributions {
    int taps = 0; // weights stored per target, padded with zeros
    std::vector<int> start;
    std::vector<int16_t> weights;
};

TContributions Contributions(int srcLen, int dstLen, TFilterShape shape) {
    TContributions c;
    const double scale = double(srcLen) / dstLen;
    const double filterScale = std::max(scale, 1.0);
    const double radius = shape.support * filterScale;
    // Every target reads the same number of sources, all inside the source line.
    c.taps = std::min(srcLen, std::max(1, int(std::ceil(radius)) * 2 + 1));
    c.start.resize(dstLen);
    c.weights.assign(size_t(dstLen) * c.taps, 0);
    std::vector<double> w(c.taps);
    for (int i = 0; i < dstLen; ++i) {
        const double center = (i + 0.5) * scale;
        const int left = std::max(0, int(std::floor(center - radius)));
        const int right = std::min({srcLen, int(std::ceil(center + radius)), left + c.taps});
        const int window = std::min(left, srcLen - c.taps);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0;
        for (int j = left; j < right; ++j) {
            w[j - window] = shape.fn((j + 0.5 - center) / filterScale);
            sum += w[j - window];
        }
        c.start[i] = window;
        int16_t* out = &c.weights[size_t(i) * c.taps];
        // A window that holds no weight (a box narrower than the pixel spacing) takes the nearest pixel.
        if (std::fabs(sum) < 1e-9) {
            out[std::clamp(int(center) - window, 0, c.taps - 1)] = kWeightOne;
            continue;
        }
        int total = 0, biggest = 0;
        for (int j = 0; j < c.taps; ++j) {
            out[j] = int16_t(std::lround(w[j] / sum * kWeightOne));
            total += out[j];
            if (std::abs(out[j]) > std::abs(out[biggest])) biggest = j;
        }
        out[biggest] = int16_t(out[biggest] + (kWeightOne - total));
    }
    return c;
}

inline uint8_t ClampByte(int v) {
    return uint8_t(std::clamp(v >> kWeightBits, 0, 255));
}

#if defined(__SSE2__)
// Adds taps [k, taps) of one target pixel to acc, two taps per step.
inline __m128i AddTapsSse2(const uint32_t* s, const int16_t* w, int k, int taps, __m128i acc) {
    const __m128i zero = _mm_setzero_si128();
    for (; k + 1 < taps; k += 2) {
        __m128i pix = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + k)), zero);
        // Pair the same channel of both pixels: b0 b1 g0 g1 r0 r1 a0 a1.
        pix = _mm_unpacklo_epi16(pix, _mm_srli_si128(pix, 8));
        const __m128i wt = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pix, wt));
    }
    if (k < taps) {
        __m128i pix = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(s[k])), zero);
        pix = _mm_unpacklo_epi16(pix, zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pix, _mm_set1_epi32(uint16_t(w[k]))));
    }
    return acc;
}

inline uint32_t PackSums(__m128i acc) {
    acc = _mm_srai_epi32(acc, kWeightBits);
    acc = _mm_packs_epi32(acc, acc);
    acc = _mm_packus_epi16(acc, acc);
    return uint32_t(_mm_cvtsi128_si32(acc));
}
#endif

// Target pixel x of one source row through the horizontal filter.
inline uint32_t HorizontalPixel(const uint32_t* src, int x, const TContributions& c) {
    const uint32_t* s = src + c.start[size_t(x)];
    const int16_t* w = &c.weights[size_t(x) * c.taps];
#if defined(__SSE2__)
    return PackSums(AddTapsSse2(s, w, 0, c.taps, _mm_set1_epi32(1 << (kWeightBits - 1))));
#else
    int a0 = 1 << (kWeightBits - 1), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < c.taps; ++k) {
        const uint32_t p = s[k];
        a0 += w[k] * int(p & 0xff);
        a1 += w[k] * int((p >> 8) & 0xff);
        a2 += w[k] * int((p >> 16) & 0xff);
        a3 += w[k] * int(p >> 24);
    }
    return uint32_t(ClampByte(a0)) | uint32_t(ClampByte(a1)) << 8 | uint32_t(ClampByte(a2)) << 16 |
           uint32_t(ClampByte(a3)) << 24;
#endif
}

// One source row through the horizontal filter: target pixels [x0, x1) of the row dst.
void HorizontalRow(const uint32_t* src, uint32_t* dst, int x0, int x1, const TContributions& c) {
    for (int x = x0; x < x1; ++x) dst[x] = HorizontalPixel(src, x, c);
}

#ifdef QV_HAVE_AVX2_PATH
// The same sums as HorizontalRow for two target pixels at once, one in each 128-bit half, for processors with
// AVX2 (chosen at run time). The pixels and weights of both are broadcast from memory and blended, so the
// only shuffle per pair of taps is the one that widens the bytes: the single-pixel way spent most of its
// time on shuffles. The sums are the same integers in another order, so the pixels are the same.
__attribute__((target("avx2"))) void HorizontalRowAvx2(const uint32_t* src, uint32_t* dst, int x0, int x1,
                                                       const TContributions& c) {
    const int taps = c.taps;
    // The last of an odd number of taps reads its weight as the high word of the pair before it.
    if (taps < 2) {
        HorizontalRow(src, dst, x0, x1, c);
        return;
    }
    auto load64 = [](const void* p) {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto load32 = [](const void* p) {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // Two pixels' bytes to words, the same channel of both side by side: b0 b1 g0 g1 r0 r1 a0 a1.
    const __m256i pairChannels = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0,
                                                  -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    // One pixel's bytes to the high word of each pair, beside a zero: 0 b 0 g 0 r 0 a.
    const __m256i highWords = _mm256_setr_epi8(-1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1,
                                               -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1);
    // The first pixel of each half: where the packed bytes of the two targets lie.
    const __m256i firstOfHalves = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    int x = x0;
    for (; x + 1 < x1; x += 2) {
        const uint32_t* sa = src + c.start[size_t(x)];
        const uint32_t* sb = src + c.start[size_t(x) + 1];
        const int16_t* wa = &c.weights[size_t(x) * taps];
        const int16_t* wb = wa + taps;
        __m256i sums = _mm256_set1_epi32(1 << (kWeightBits - 1));
        int k = 0;
        for (; k + 1 < taps; k += 2) {
            const __m256i pix = _mm256_blend_epi32(_mm256_set1_epi64x(load64(sa + k)),
                                                   _mm256_set1_epi64x(load64(sb + k)), 0xF0);
            const __m256i wt = _mm256_blend_epi32(_mm256_set1_epi32(load32(wa + k)),
                                                  _mm256_set1_epi32(load32(wb + k)), 0xF0);
            sums = _mm256_add_epi32(sums, _mm256_madd_epi16(_mm256_shuffle_epi8(pix, pairChannels), wt));
        }
        if (k < taps) {
            const __m256i pix = _mm256_blend_epi32(_mm256_set1_epi32(load32(sa + k)),
                                                   _mm256_set1_epi32(load32(sb + k)), 0xF0);
            const __m256i wt = _mm256_blend_epi32(_mm256_set1_epi32(load32(wa + k - 1)),
                                                  _mm256_set1_epi32(load32(wb + k - 1)), 0xF0);
            sums = _mm256_add_epi32(sums, _mm256_madd_epi16(_mm256_shuffle_epi8(pix, highWords), wt));
        }
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(sums, kWeightBits), sums);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), firstOfHalves);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(bytes));
    }
    if (x < x1) dst[x] = HorizontalPixel(src, x, c);
}
#endif

using THorizontalRow = void (*)(const uint32_t*, uint32_t*, int, int, const TContributions&);

THorizontalRow BestHorizontalRow() {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return HorizontalRowAvx2;
#endif
    return HorizontalRow;
}

// Bytes [i, n) of one target row from `taps` rows starting at base. The sums of a run of bytes stay in
// registers over all taps; only the bytes past the last full run use the plain loop.
void VerticalRange(const uint8_t* base, qsizetype stride, uint8_t* out, int i, int n, const int16_t* w,
                   int taps) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        __m128i lo = _mm_set1_epi32(1 << (kWeightBits - 1)), hi = lo;
        int k = 0;
        for (; k + 1 < taps; k += 2) {
            const uint8_t* r0 = base + k * stride + i;
            const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
            const __m128i b =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + stride)), zero);
            const __m128i wt = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wt));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wt));
        }
        if (k < taps) {
            const __m128i a = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + k * stride + i)), zero);
            const __m128i wt = _mm_set1_epi32(uint16_t(w[k]));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), wt));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), wt));
        }
        const __m128i words =
            _mm_packs_epi32(_mm_srai_epi32(lo, kWeightBits), _mm_srai_epi32(hi, kWeightBits));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
#endif
    for (; i < n; ++i) {
        int sum = 1 << (kWeightBits - 1);
        for (int k = 0; k < taps; ++k) sum += w[k] * base[k * stride + i];
        out[i] = ClampByte(sum);
    }
}

// Pixels [x0, x1) of one target row from `taps` rows of the horizontally filtered picture, starting at row
// `first`.
void VerticalRow(const QImage& tmp, uint32_t* dst, int x0, int x1, const int16_t* w, int first, int taps) {
    VerticalRange(tmp.constScanLine(first), tmp.bytesPerLine(), reinterpret_cast<uint8_t*>(dst), x0 * 4,
                  x1 * 4, w, taps);
}

#ifdef QV_HAVE_AVX2_PATH
// VerticalRow for processors with AVX2: sixteen bytes per run.
__attribute__((target("avx2"))) void VerticalRowAvx2(const QImage& tmp, uint32_t* dst, int x0, int x1,
                                                     const int16_t* w, int first, int taps) {
    const int n = x1 * 4;
    const uint8_t* base = tmp.constScanLine(first);
    const qsizetype stride = tmp.bytesPerLine();
    auto* out = reinterpret_cast<uint8_t*>(dst);
    const __m256i zero = _mm256_setzero_si256();
    int i = x0 * 4;
    for (; i + 16 <= n; i += 16) {
        // Per 128-bit half, lo holds bytes 0-3 (8-11 in the high half) and hi bytes 4-7 (12-15).
        __m256i lo = _mm256_set1_epi32(1 << (kWeightBits - 1)), hi = lo;
        int k = 0;
        for (; k + 1 < taps; k += 2) {
            const uint8_t* r0 = base + k * stride + i;
            const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0)));
            const __m256i b =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + stride)));
            const __m256i wt = _mm256_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wt));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wt));
        }
        if (k < taps) {
            const __m256i a = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + k * stride + i)));
            const __m256i wt = _mm256_set1_epi32(uint16_t(w[k]));
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, zero), wt));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, zero), wt));
        }
        // Packing per half puts the words back in byte order: 0-7 in the low half, 8-15 in the high half.
        const __m256i words =
            _mm256_packs_epi32(_mm256_srai_epi32(lo, kWeightBits), _mm256_srai_epi32(hi, kWeightBits));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
    }
    VerticalRange(base, stride, out, i, n, w, taps);
}
#endif

using TVerticalRow = void (*)(const QImage&, uint32_t*, int, int, const int16_t*, int, int);

TVerticalRow BestVerticalRow() {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return VerticalRowAvx2;
#endif
    return VerticalRow;
}

QImage SeparableResample(const QImage& src, int dstW, int dstH, TResampleFilter filter) {
    const TFilterShape shape = ShapeOf(filter);
    const TContributions cx = Contributions(src.width(), dstW, shape);
    const TContributions cy = Contributions(src.height(), dstH, shape);
    // Only the source rows some target row reads need the horizontal pass.
    const int firstRow = cy.start.front();
    const int lastRow = std::min(src.height(), cy.start.back() + cy.taps);
    QImage tmp(dstW, lastRow - firstRow, src.format());
    QImage dst(dstW, dstH, src.format());
    if (tmp.isNull() || dst.isNull()) return QImage();
    const THorizontalRow horizontalRow = BestHorizontalRow();
    for (int y = firstRow; y < lastRow; ++y)
        horizontalRow(reinterpret_cast<const uint32_t*>(src.constScanLine(y)),
                      reinterpret_cast<uint32_t*>(tmp.scanLine(y - firstRow)), 0, dstW, cx);
    const TVerticalRow verticalRow = BestVerticalRow();
    for (int y = 0; y < dstH; ++y)
        verticalRow(tmp, reinterpret_cast<uint32_t*>(dst.scanLine(y)), 0, dstW,
                    &cy.weights[size_t(y) * cy.taps], cy.start[y] - firstRow, cy.taps);
    return dst;
}

QImage NearestResample(const QImage& src, int dstW, int dstH) {
    QImage dst(dstW, dstH, src.format());
    if (dst.isNull()) return dst;
    std::vector<int> xs(dstW);
    for (int x = 0; x < dstW; ++x) xs[x] = int((int64_t(x) * 2 + 1) * src.width() / (int64_t(dstW) * 2));
    for (int y = 0; y < dstH; ++y) {
        const int sy = int((int64_t(y) * 2 + 1) * src.height() / (int64_t(dstH) * 2));
        const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
        auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(y));
        for (int x = 0; x < dstW; ++x) d[x] = s[xs[x]];
    }
    return dst;
}

// Bilinear interpolation with 8-bit fractions: each target pixel mixes the four source pixels nearest to the
// point its centre maps to.
QImage BilinearResample(const QImage& src, int dstW, int dstH) {
    QImage dst(dstW, dstH, src.format());
    if (dst.isNull()) return dst;
    const int sw = src.width(), sh = src.height();
    struct TPos {
        int i0, i1, f;
    };
    auto positions = [](int srcLen, int dstLen) {
        std::vector<TPos> p(dstLen);
        const double scale = double(srcLen) / dstLen;
        for (int i = 0; i < dstLen; ++i) {
            double s = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(srcLen - 1));
            int i0 = int(s);
            p[i] = {i0, std::min(i0 + 1, srcLen - 1), int((s - i0) * 256)};
        }
        return p;
    };
    const std::vector<TPos> px = positions(sw, dstW), py = positions(sh, dstH);
    for (int y = 0; y < dstH; ++y) {
        const auto* r0 = reinterpret_cast<const uint32_t*>(src.constScanLine(py[y].i0));
        const auto* r1 = reinterpret_cast<const uint32_t*>(src.constScanLine(py[y].i1));
        const uint32_t fy = uint32_t(py[y].f);
        auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(y));
        for (int x = 0; x < dstW; ++x) {
            const uint32_t fx = uint32_t(px[x].f);
            const uint32_t p00 = r0[px[x].i0], p01 = r0[px[x].i1], p10 = r1[px[x].i0], p11 = r1[px[x].i1];
            // Two channels at a time in the 0x00ff00ff lanes.
            auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
                const uint32_t rbA = a & 0x00ff00ff, gaA = (a >> 8) & 0x00ff00ff;
                const uint32_t rbB = b & 0x00ff00ff, gaB = (b >> 8) & 0x00ff00ff;
                const uint32_t rb = ((rbA * (256 - f) + rbB * f + 0x00800080) >> 8) & 0x00ff00ff;
                const uint32_t ga = ((gaA * (256 - f) + gaB * f + 0x00800080) >> 8) & 0x00ff00ff;
                return rb | (ga << 8);
            };
            d[x] = lerp(lerp(p00, p01, fx), lerp(p10, p11, fx), fy);
        }
    }
    return dst;
}

} // namespace

// The rows of the horizontal pass live in a ring of 2 x taps rows, each row written twice (at its place and
// taps rows further), so the taps rows any target row reads always lie one after another. The source rows
// wait in a ring of their own until they are scaled. The target's columns are split in two bands, each
// scaled row after row by one thread at a time: the helper beside the caller takes whichever band is behind,
// and a caller that would otherwise wait for a free slot or the end takes the other one, so that when rows
// come faster than one thread scales them (a progressive JPEG gives all its rows at the end, in a burst) both
// threads scale. The helper is woken for a few rows at once, not for each: waking a thread takes longer than
// scaling a row.
struct TRowResampler::TData {
    static constexpr int kSourceRows = 32;
    static constexpr int kWakeRows = 8;
    // Columns [x0, x1) of the target, and how far the thread at them has come.
    struct TBand {
        int x0 = 0, x1 = 0;
        int nextOut = 0;   // the target row made next
        int scaled = 0;    // source rows scaled
        bool busy = false; // a thread scales this band now
    };
    TContributions cx, cy;
    THorizontalRow horizontal = BestHorizontalRow();
    TVerticalRow vertical = BestVerticalRow();
    QImage* target = nullptr;
    QImage ring;
    std::vector<uint32_t> rows; // kSourceRows source rows
    int srcWidth = 0, srcHeight = 0;
    std::vector<TBand> bands;
    std::mutex lock;
    // Rows pushed or a stop, for the helper; rows scaled, for the caller.
    std::condition_variable rowsCome, rowsScaled;
    int pushed = 0;
    bool stopped = false;

    uint32_t* Source(int y) { return rows.data() + size_t(y % kSourceRows) * size_t(srcWidth); }
    // Rows every band has scaled: their slots are free.
    int Scaled() const {
        int least = srcHeight;
        for (const TBand& band : bands) least = std::min(least, band.scaled);
        return least;
    }
    bool Busy() const {
        return std::any_of(bands.begin(), bands.end(), [](const TBand& band) { return band.busy; });
    }

    // Scales source row y in one band: its horizontal pass, then every target row it completes.
    void Scale(TBand& band, int y) {
        const int taps = cy.taps;
        // Rows above the first one a target row reads are not needed.
        if (band.nextOut >= target->height() || y < cy.start[size_t(band.nextOut)]) return;
        auto* slot = reinterpret_cast<uint32_t*>(ring.scanLine(y % taps));
        horizontal(Source(y), slot, band.x0, band.x1, cx);
        std::memcpy(reinterpret_cast<uint32_t*>(ring.scanLine(y % taps + taps)) + band.x0, slot + band.x0,
                    size_t(band.x1 - band.x0) * 4);
        while (band.nextOut < target->height() && cy.start[size_t(band.nextOut)] + taps - 1 <= y) {
            vertical(ring, reinterpret_cast<uint32_t*>(target->scanLine(band.nextOut)), band.x0, band.x1,
                     &cy.weights[size_t(band.nextOut) * taps], cy.start[size_t(band.nextOut)] % taps, taps);
            ++band.nextOut;
        }
    }
    // Scales rows pushed and not scaled yet in the band furthest behind that no thread is at, at most `most`
    // of them, unless a stop comes. False when no band has rows to scale and is free. Called and returns with
    // the lock held.
    bool ScaleSome(std::unique_lock<std::mutex>& held, int most) {
        TBand* band = nullptr;
        for (TBand& b : bands)
            if (!b.busy && b.scaled < pushed && (!band || b.scaled < band->scaled)) band = &b;
        if (!band) return false;
        band->busy = true;
        for (int n = 0; n < most && !stopped && band->scaled < pushed; ++n) {
            const int y = band->scaled;
            held.unlock();
            Scale(*band, y);
            held.lock();
            band->scaled = y + 1;
            rowsScaled.notify_all();
        }
        band->busy = false;
        rowsScaled.notify_all();
        return true;
    }
    // The helper beside the caller: scales rows as they come, until the last or a stop.
    void Help() {
        std::unique_lock<std::mutex> held(lock);
        while (!stopped && Scaled() < srcHeight)
            if (!ScaleSome(held, srcHeight)) rowsCome.wait(held);
    }
};

qint64 TRowResampler::WorkBytes(int srcWidth, int srcHeight, int width, int height, TResampleFilter filter) {
    const TFilterShape shape = ShapeOf(filter);
    const double radius = shape.support * std::max(double(srcHeight) / std::max(height, 1), 1.0);
    const qint64 taps = std::min<qint64>(srcHeight, int(std::ceil(radius)) * 2 + 1);
    return qint64(srcWidth) * 4 * TData::kSourceRows + 2 * taps * width * 4 +
           (qint64(width) + height) * (taps * 2 + 4);
}

TRowResampler::TRowResampler(int srcWidth, int srcHeight, QImage& target, TResampleFilter filter, bool beside)
    : d(std::make_shared<TData>()) {
    const TFilterShape shape = ShapeOf(filter);
    d->target = &target;
    d->cx = Contributions(srcWidth, target.width(), shape);
    d->cy = Contributions(srcHeight, target.height(), shape);
    d->srcWidth = srcWidth;
    d->srcHeight = srcHeight;
    d->ring = QImage(target.width(), 2 * d->cy.taps, target.format());
    d->rows.resize(size_t(srcWidth) * TData::kSourceRows);
    // Two bands when each is at least 32 pixels wide. The split lies at a multiple of 16 pixels (64 bytes),
    // so that on rows that begin at a cache line the two threads write no line in common.
    const int width = target.width(), split = width >= 64 ? (width / 2) & ~15 : width;
    d->bands.push_back({0, split});
    if (split < width) d->bands.push_back({split, width});
    // The helper co-owns the state: it may start after the last row was scaled and find nothing to do.
    if (beside && IsValid()) TryRunAside([data = d] { data->Help(); });
}

TRowResampler::~TRowResampler() {
    std::unique_lock<std::mutex> held(d->lock);
    d->stopped = true;
    d->rowsCome.notify_all();
    // The target and the rows are the caller's to free once no thread scales any more.
    d->rowsScaled.wait(held, [this] { return !d->Busy(); });
}

bool TRowResampler::IsValid() const {
    return !d->ring.isNull() && !d->target->isNull();
}

uint32_t* TRowResampler::Row() {
    std::unique_lock<std::mutex> held(d->lock);
    // The slot of the next row is free once every band has scaled the row that held it.
    while (d->pushed - d->Scaled() >= TData::kSourceRows)
        if (!d->ScaleSome(held, 1)) d->rowsScaled.wait(held);
    return d->Source(d->pushed);
}

void TRowResampler::Push() {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> held(d->lock);
        if (d->pushed >= d->srcHeight) return;
        ++d->pushed;
        wake = d->pushed - d->Scaled() >= TData::kWakeRows || d->pushed == d->srcHeight;
    }
    if (wake) d->rowsCome.notify_all();
}

void TRowResampler::Finish() {
    std::unique_lock<std::mutex> held(d->lock);
    while (d->Scaled() < d->pushed)
        if (!d->ScaleSome(held, d->pushed)) d->rowsScaled.wait(held);
}

bool TImageProc::Rotate(TIEBitmap& bitmap, int degreesCounterClockwise) {
    if (degreesCounterClockwise % 90 != 0) return false;
    const int turns = ((degreesCounterClockwise / 90) % 4 + 4) % 4;
    if (turns == 0 || bitmap.IsEmpty()) return true;
    QImage& img = bitmap.Image();
    if (turns == 2) {
        // Reverse the order of all pixels: the last row becomes the first, each read backwards.
        img.detach();
        const int w = img.width(), h = img.height();
        for (int y = 0; y < (h + 1) / 2; ++y) {
            auto* a = reinterpret_cast<uint32_t*>(img.scanLine(y));
            auto* b = reinterpret_cast<uint32_t*>(img.scanLine(h - 1 - y));
            if (a == b) {
                std::reverse(a, a + w);
                break;
            }
            for (int x = 0; x < w; ++x) std::swap(a[x], b[w - 1 - x]);
        }
        return true;
    }
    QImage turned = QuarterTurn(img, turns == 1);
    if (turned.isNull()) return false;
    img = std::move(turned);
    return true;
}

void TImageProc::Flip(TIEBitmap& bitmap, TFlipDir direction) {
    if (bitmap.IsEmpty()) return;
    QImage& img = bitmap.Image();
    img.detach();
    const int w = img.width(), h = img.height();
    if (direction == fdHorizontal) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
            std::reverse(row, row + w);
        }
    } else {
        for (int y = 0; y < h / 2; ++y) {
            auto* a = reinterpret_cast<uint32_t*>(img.scanLine(y));
            auto* b = reinterpret_cast<uint32_t*>(img.scanLine(h - 1 - y));
            std::swap_ranges(a, a + w, b);
        }
    }
}

void TImageProc::Resample(const TIEBitmap& src, TIEBitmap& dst, int width, int height,
                          TResampleFilter filter) {
    if (width < 1 || height < 1 || src.IsEmpty()) {
        dst.Clear();
        return;
    }
    if (width == src.Width() && height == src.Height()) {
        dst.Assign(src);
        return;
    }
    const bool alpha = src.HasAlpha();
    // Weighing premultiplied values keeps the colour of transparent pixels out of the result.
    const QImage in = alpha ? src.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied) : src.Image();
    QImage out;
    switch (filter) {
    case rfNone:
        out = NearestResample(in, width, height);
        break;
    case rfFastLinear:
        out = BilinearResample(in, width, height);
        break;
    default:
        out = SeparableResample(in, width, height, filter);
        break;
    }
    if (alpha && !out.isNull()) out = out.convertToFormat(QImage::Format_ARGB32);
    dst.Image() = std::move(out);
}

QColor TImageProc::CalcAverageRGB(const TIEBitmap& bitmap, int samples) {
    if (bitmap.IsEmpty()) return QColor(0, 0, 0);
    samples = std::max(samples, 1);
    const int nx = std::min(samples, bitmap.Width()), ny = std::min(samples, bitmap.Height());
    // The same columns in every row: worked out once.
    std::vector<int> columns(static_cast<size_t>(nx));
    for (int i = 0; i < nx; ++i)
        columns[size_t(i)] = int((int64_t(i) * 2 + 1) * bitmap.Width() / (int64_t(nx) * 2));
    uint64_t r = 0, g = 0, b = 0;
    for (int j = 0; j < ny; ++j) {
        const int y = int((int64_t(j) * 2 + 1) * bitmap.Height() / (int64_t(ny) * 2));
        const uint32_t* row = bitmap.ScanLine(y);
        for (const int x : columns) {
            const uint32_t p = row[x];
            r += (p >> 16) & 0xff;
            g += (p >> 8) & 0xff;
            b += p & 0xff;
        }
    }
    const uint64_t n = uint64_t(nx) * ny;
    return QColor(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}
