// Pan and zoom motion: every frame shows a rectangle of the full-size picture moving from StartRect to
// EndRect, scaled to the frame and blended with the previous frame for smoothness; and the preset rectangles.
#include "transitions/EffectsPanZoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Cpu.h"
#include "platform/core/Numeric.h"
#include "platform/gdi/GdiDraw.h"
#include "platform/image/TImageProc.h"
#include "transitions/TIETransitionEffects.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef QV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

inline uint32_t Div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Linear interpolation of two pixels, two channels at a time, with an 8-bit fraction.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t rbA = a & 0x00ff00ff, gaA = (a >> 8) & 0x00ff00ff;
    const uint32_t rbB = b & 0x00ff00ff, gaB = (b >> 8) & 0x00ff00ff;
    const uint32_t rb = ((rbA * (256 - f) + rbB * f + 0x00800080) >> 8) & 0x00ff00ff;
    const uint32_t ga = ((gaA * (256 - f) + gaB * f + 0x00800080) >> 8) & 0x00ff00ff;
    return rb | (ga << 8);
}

// Where each output position of a run of dstLen samples reads in a run of srcLen source samples starting at
// origin: the two neighbours and the weight of the second, out of 256. Sample centres are aligned, and the
// neighbours stay inside the run, so nothing outside the visible rectangle is read.
void BilinearTaps(int origin, int srcLen, int dstLen, std::vector<int>& taps) {
    taps.resize(size_t(dstLen) * 3);
    const double scale = double(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        const double s = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(srcLen - 1));
        const int i0 = int(s);
        taps[size_t(i) * 3] = origin + i0;
        taps[size_t(i) * 3 + 1] = origin + std::min(i0 + 1, srcLen - 1);
        taps[size_t(i) * 3 + 2] = int((s - i0) * 256);
    }
}

// The nearest source sample of each output position, centres aligned.
void NearestTaps(int origin, int srcLen, int dstLen, std::vector<int>& taps) {
    taps.resize(size_t(dstLen));
    for (int i = 0; i < dstLen; ++i)
        taps[size_t(i)] = origin + int((int64_t(i) * 2 + 1) * srcLen / (int64_t(dstLen) * 2));
}

// Per output column of BilinearTaps, the weights of its two source pixels side by side in 16-bit lanes
// (four channels each), and how many leading columns read two neighbouring pixels with one load: all but
// those clamped at the rectangle's far edge.
int BilinearWeights(const std::vector<int>& taps, int count, std::vector<int16_t>& weights) {
    weights.resize(size_t(count) * 8);
    int paired = count;
    for (int i = 0; i < count; ++i) {
        const int16_t f = int16_t(taps[size_t(i) * 3 + 2]);
        for (int k = 0; k < 4; ++k) {
            weights[size_t(i) * 8 + size_t(k)] = int16_t(256 - f);
            weights[size_t(i) * 8 + 4 + size_t(k)] = f;
        }
        if (paired == count && taps[size_t(i) * 3 + 1] != taps[size_t(i) * 3] + 1) paired = i;
    }
    return paired;
}

// One output row from source rows r0 and r1; next0 and next1 are the rows the next output row reads, fetched
// ahead while this one is computed (the picture is far larger than the caches).
void BilinearRow(uint32_t* out, const uint32_t* r0, const uint32_t* r1, uint32_t fy, const int* taps,
                 const int16_t* weights, int paired, int count, const uint32_t* next0, const uint32_t* next1,
                 uint32_t opaque) {
    int x = 0;
#ifdef __SSE2__
    // Both stages in 16-bit lanes: a * (256 - f) + b * f + 128 stays below 65536. The horizontal pass goes
    // first, as in the scalar form, so both give the same pixels. Two output pixels per round.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i wy1 = _mm_set1_epi16(int16_t(fy)), wy0 = _mm_set1_epi16(int16_t(256 - fy));
    const __m128i mask = _mm_set1_epi32(int(opaque));
    auto pair = [&](const uint32_t* p, __m128i w) {
        return _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero),
                               w);
    };
    for (; x + 2 <= paired; x += 2) {
        const int* t = taps + x * 3;
        if ((x & 3) == 0) {
            _mm_prefetch(reinterpret_cast<const char*>(next0 + t[0]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(next1 + t[0]), _MM_HINT_T0);
        }
        const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x * 8));
        const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x * 8 + 8));
        const __m128i a0 = pair(r0 + t[0], wa), b0 = pair(r0 + t[3], wb);
        const __m128i a1 = pair(r1 + t[0], wa), b1 = pair(r1 + t[3], wb);
        const __m128i top = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a0, b0), _mm_unpackhi_epi64(a0, b0)), half), 8);
        const __m128i bottom = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a1, b1), _mm_unpackhi_epi64(a1, b1)), half), 8);
        const __m128i v = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, wy0), _mm_mullo_epi16(bottom, wy1)), half), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(v, v), mask));
    }
#else
    (void)weights;
    (void)paired;
    (void)next0;
    (void)next1;
#endif
    for (; x < count; ++x) {
        const int* t = taps + x * 3;
        const uint32_t fx = uint32_t(t[2]);
        out[x] = Lerp(Lerp(r0[t[0]], r0[t[1]], fx), Lerp(r1[t[0]], r1[t[1]], fx), fy) | opaque;
    }
}

#ifdef QV_HAVE_AVX2_PATH
// The two neighbours of pixels a and b of one row, each pair of one pixel side by side.
__attribute__((target("avx2"))) inline __m128i PairsOf(const uint32_t* a, const uint32_t* b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}

// Horizontal sums of four output pixels of row r: lane 0 holds pixels A and B, lane 1 pixels C and D.
__attribute__((target("avx2"))) inline __m256i RowSums(const uint32_t* r, const int* t, __m256i wAC,
                                                       __m256i wBD) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(PairsOf(r + t[0], r + t[3])),
                                              PairsOf(r + t[6], r + t[9]), 1);
    const __m256i ac = _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), wAC);
    const __m256i bd = _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), wBD);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(ac, bd), _mm256_unpackhi_epi64(ac, bd)),
                         _mm256_set1_epi16(128)),
        8);
}

// BilinearRow for processors with AVX2 (chosen at run time): the same sums, four output pixels per round.
__attribute__((target("avx2"))) void BilinearRowAvx2(uint32_t* out, const uint32_t* r0, const uint32_t* r1,
                                                     uint32_t fy, const int* taps, const int16_t* weights,
                                                     int paired, int count, const uint32_t* next0,
                                                     const uint32_t* next1, uint32_t opaque) {
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i wy1 = _mm256_set1_epi16(int16_t(fy)), wy0 = _mm256_set1_epi16(int16_t(256 - fy));
    const __m128i mask = _mm_set1_epi32(int(opaque));
    const auto* w = reinterpret_cast<const __m128i*>(weights);
    int x = 0;
    for (; x + 4 <= paired; x += 4) {
        const int* t = taps + x * 3;
        _mm_prefetch(reinterpret_cast<const char*>(next0 + t[0]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next1 + t[0]), _MM_HINT_T0);
        const __m256i wAC = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(w + x)),
                                                    _mm_loadu_si128(w + x + 2), 1);
        const __m256i wBD = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(w + x + 1)),
                                                    _mm_loadu_si128(w + x + 3), 1);
        const __m256i top = RowSums(r0, t, wAC, wBD), bottom = RowSums(r1, t, wAC, wBD);
        const __m256i v = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(top, wy0), _mm256_mullo_epi16(bottom, wy1)),
                             half),
            8);
        // Per lane the packed bytes are A, B (lane 0) and C, D (lane 1): gather them into the low half.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm256_castsi256_si128(packed), mask));
    }
    for (; x < count; ++x) {
        const int* t = taps + x * 3;
        const uint32_t fx = uint32_t(t[2]);
        out[x] = Lerp(Lerp(r0[t[0]], r0[t[1]], fx), Lerp(r1[t[0]], r1[t[1]], fx), fy) | opaque;
    }
}
#endif

using TBilinearRow = void (*)(uint32_t*, const uint32_t*, const uint32_t*, uint32_t, const int*,
                              const int16_t*, int, int, const uint32_t*, const uint32_t*, uint32_t);

TBilinearRow BestBilinearRow() {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return BilinearRowAvx2;
#endif
    return BilinearRow;
}

void NearestRow(uint32_t* out, const uint32_t* row, const int* taps, int count, const uint32_t* next,
                uint32_t opaque) {
    int x = 0;
#ifdef __SSE2__
    for (; x + 8 <= count; x += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(next + taps[x]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next + taps[x + 4]), _MM_HINT_T0);
        for (int i = x; i < x + 8; ++i) out[i] = row[taps[i]] | opaque;
    }
#else
    (void)next;
#endif
    for (; x < count; ++x) out[x] = row[taps[x]] | opaque;
}

void CopyRow(uint32_t* out, const uint32_t* row, int count, uint32_t opaque) {
    for (int x = 0; x < count; ++x) out[x] = row[x] | opaque;
}

// out := round((frame * alpha + out * (255 - alpha)) / 255) per channel, opaque.
void BlendRowInto(uint32_t* out, const uint32_t* frame, int alpha, int count) {
    const uint32_t a = uint32_t(alpha), ia = 255u - a;
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_set1_epi16(int16_t(a)), via = _mm_set1_epi16(int16_t(ia));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto div255 = [&](__m128i v) {
        const __m128i t = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), va),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), via));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), va),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), via));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_packus_epi16(div255(lo), div255(hi)), opaque));
    }
#endif
    for (; x < count; ++x) {
        const uint32_t q = out[x], s = frame[x];
        out[x] = 0xFF000000u | Div255(((s >> 16) & 255) * a + ((q >> 16) & 255) * ia) << 16 |
                 Div255(((s >> 8) & 255) * a + ((q >> 8) & 255) * ia) << 8 |
                 Div255((s & 255) * a + (q & 255) * ia);
    }
}

#ifdef QV_HAVE_AVX2_PATH
// BlendRowInto for processors with AVX2 (chosen at run time): eight pixels per round.
__attribute__((target("avx2"))) void BlendRowIntoAvx2(uint32_t* out, const uint32_t* frame, int alpha,
                                                      int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i va = _mm256_set1_epi16(int16_t(alpha)), via = _mm256_set1_epi16(int16_t(255 - alpha));
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), va),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), via));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), va),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), via));
        lo = _mm256_add_epi16(lo, half);
        hi = _mm256_add_epi16(hi, half);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
        // Unpacking and packing both work per 128-bit lane, so the pixels come back in their order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    if (x < count) BlendRowInto(out + x, frame + x, alpha, count - x);
}
#endif

using TBlendRow = void (*)(uint32_t*, const uint32_t*, int, int);

TBlendRow BestBlendRow() {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return BlendRowIntoAvx2;
#endif
    return BlendRowInto;
}

// A picture with transparency is shown over the background, as the view paints it.
void OverBackground(uint32_t* row, uint32_t background, int count) {
    for (int x = 0; x < count; ++x) {
        const uint32_t p = row[x], a = p >> 24, ia = 255 - a;
        row[x] = 0xFF000000u | Div255(((p >> 16) & 255) * a + ((background >> 16) & 255) * ia) << 16 |
                 Div255(((p >> 8) & 255) * a + ((background >> 8) & 255) * ia) << 8 |
                 Div255((p & 255) * a + (background & 255) * ia);
    }
}

// The w x h rectangle scaled into width x height with its aspect ratio kept, centred.
QRect FitCentred(int64_t w, int64_t h, int width, int height) {
    int dw = width, dh = height;
    if (w * height >= h * width)
        dh = std::clamp(int(std::lround(double(h) * width / double(w))), 1, height);
    else
        dw = std::clamp(int(std::lround(double(w) * height / double(h))), 1, width);
    return QRect((width - dw) / 2, (height - dh) / 2, dw, dh);
}

} // namespace

void TIETransitionEffects::PanZoom(int step) {
    if (fFullImage.IsEmpty()) {
        // Nothing to move over: the frame is the picture the view shows.
        CopyTargetToView();
        return;
    }
    const int64_t fw = fFullImage.Width(), fh = fFullImage.Height();

    // Each edge moves on its own from start to end.
    auto edge = [step](int64_t from, int64_t to) {
        return int64_t(
            std::trunc((long double)from - (long double)step * (long double)(from - to) / 1024.0L));
    };
    const QRect& a = fStartRect;
    const QRect& b = fEndRect;
    const int64_t startLeft = a.x(), startTop = a.y(), startRight = int64_t(a.x()) + a.width(),
                  startBottom = int64_t(a.y()) + a.height();
    const int64_t endLeft = b.x(), endTop = b.y(), endRight = int64_t(b.x()) + b.width(),
                  endBottom = int64_t(b.y()) + b.height();
    int64_t l = edge(startLeft, endLeft), t = edge(startTop, endTop);
    // A rectangle without area shows at least one pixel of the picture.
    int64_t w = std::max<int64_t>(edge(startRight, endRight) - l, 1);
    int64_t h = std::max<int64_t>(edge(startBottom, endBottom) - t, 1);

    // Keep the rectangle inside the picture.
    bool changed = false;
    auto set = [&changed](int64_t& value, int64_t to) {
        value = to;
        changed = true;
    };
    if (l < 0) set(l, 0);
    if (w > fw) set(w, fw);
    if (l + w > fw) set(l, std::max<int64_t>(0, fw - w));
    if (t < 0) set(t, 0);
    if (t + h > fh) set(t, std::max<int64_t>(0, fh - h));
    if (h > fh) set(h, fh);

    // A rectangle that had to be moved or cut is shown whole, letterboxed on the background.
    const QRect dest = changed ? FitCentred(w, h, fWidth, fHeight) : QRect(0, 0, fWidth, fHeight);

    // The bounds start afresh with every run (SetSizes clears fMaxRight, which no shown rectangle leaves at
    // 0) and whenever the rectangle had to be moved.
    if (step == 0 || fFirstStep || fMaxRight == 0 || changed) {
        fMinLeft = fMaxLeft = int(l);
        fMinTop = fMaxTop = int(t);
        fMinRight = fMaxRight = int(l + w);
        fMinBottom = fMaxBottom = int(t + h);
    }
    // Rounding never moves an edge against its direction of travel.
    int left = endLeft < startLeft ? std::min(int(l), fMinLeft) : std::max(int(l), fMaxLeft);
    int top = endTop < startTop ? std::min(int(t), fMinTop) : std::max(int(t), fMaxTop);
    int right =
        endRight < startRight ? std::min(left + int(w), fMinRight) : std::max(left + int(w), fMaxRight);
    int bottom =
        endBottom < startBottom ? std::min(top + int(h), fMinBottom) : std::max(top + int(h), fMaxBottom);
    // Frames drawn out of order can leave bounds that no longer fit; the picture is never read outside.
    left = std::clamp(left, 0, int(fw) - 1);
    top = std::clamp(top, 0, int(fh) - 1);
    right = std::clamp(right, left + 1, int(fw));
    bottom = std::clamp(bottom, top + 1, int(fh));

    const int smoothing = fParams.PanZoomSmoothing;
    const bool blend = !(fFirstStep || step == 0 || smoothing < 1 || smoothing > 254);
    PanZoomRender(QRect(left, top, right - left, bottom - top), dest, changed, blend);

    fMinLeft = std::min(fMinLeft, left);
    fMaxLeft = std::max(fMaxLeft, left);
    fMinTop = std::min(fMinTop, top);
    fMaxTop = std::max(fMaxTop, top);
    fMinRight = std::min(fMinRight, right);
    fMaxRight = std::max(fMaxRight, right);
    fMinBottom = std::min(fMinBottom, bottom);
    fMaxBottom = std::max(fMaxBottom, bottom);
}

void TIETransitionEffects::PanZoomRender(const QRect& source, const QRect& dest, bool letterbox, bool blend) {
    const TResampleFilter filter = fParams.PanZoomFilter;
    const int dw = dest.width(), dh = dest.height();
    const bool sameSize = source.width() == dw && source.height() == dh;
    const bool alpha = fFullImage.HasAlpha();
    const uint32_t background = ToPixel(fBackground);
    // A picture without transparency may carry anything in its unused byte; frames are opaque.
    const uint32_t opaque = alpha ? 0u : 0xFF000000u;

    enum { kCopy, kNearest, kBilinear, kResampled } mode;
    int paired = 0;
    const TBilinearRow bilinearRow = BestBilinearRow();
    const TBlendRow blendRow = BestBlendRow();
    if (sameSize) {
        mode = kCopy;
    } else if (filter == rfNone) {
        mode = kNearest;
        NearestTaps(source.x(), source.width(), dw, fPanZoomColumns);
        NearestTaps(source.y(), source.height(), dh, fPanZoomRows);
    } else if (filter == rfFastLinear) {
        mode = kBilinear;
        BilinearTaps(source.x(), source.width(), dw, fPanZoomColumns);
        BilinearTaps(source.y(), source.height(), dh, fPanZoomRows);
        paired = BilinearWeights(fPanZoomColumns, dw, fPanZoomWeights);
    } else {
        mode = kResampled;
        // The smoothing filters work on the visible rectangle alone, seen in place without a copy.
        const QImage& full = fFullImage.Image();
        const QImage visible(full.constScanLine(source.y()) + size_t(source.x()) * 4, source.width(),
                             source.height(), full.bytesPerLine(), full.format());
        TImageProc::Resample(TIEBitmap(visible), fPanZoomResampled, dw, dh, filter);
        if (fPanZoomResampled.Width() != dw || fPanZoomResampled.Height() != dh) {
            mode = kNearest; // out of memory for the filter: the plain scaling still shows the frame
            NearestTaps(source.x(), source.width(), dw, fPanZoomColumns);
            NearestTaps(source.y(), source.height(), dh, fPanZoomRows);
        }
    }

    // Read through a const view: a write access would detach the picture shared with the caller.
    const TIEBitmap& full = fFullImage;
    fPanZoomRow.resize(size_t(fWidth));
    for (int y = 0; y < fHeight; ++y) {
        uint32_t* out = blend ? fPanZoomRow.data() : fCurrentViewLines[size_t(y)];
        const int dy = y - dest.y();
        if (dy < 0 || dy >= dh) {
            std::fill(out, out + fWidth, background);
        } else {
            if (letterbox) {
                std::fill(out, out + dest.x(), background);
                std::fill(out + dest.x() + dw, out + fWidth, background);
            }
            uint32_t* o = out + dest.x();
            const int nextDy = std::min(dy + 1, dh - 1);
            switch (mode) {
            case kCopy:
                CopyRow(o, full.ScanLine(source.y() + dy) + source.x(), dw, opaque);
                break;
            case kNearest:
                NearestRow(o, full.ScanLine(fPanZoomRows[size_t(dy)]), fPanZoomColumns.data(), dw,
                           full.ScanLine(fPanZoomRows[size_t(nextDy)]), opaque);
                break;
            case kBilinear: {
                const int* ty = &fPanZoomRows[size_t(dy) * 3];
                const int* tn = &fPanZoomRows[size_t(nextDy) * 3];
                bilinearRow(o, full.ScanLine(ty[0]), full.ScanLine(ty[1]), uint32_t(ty[2]),
                            fPanZoomColumns.data(), fPanZoomWeights.data(), paired, dw, full.ScanLine(tn[0]),
                            full.ScanLine(tn[1]), opaque);
                break;
            }
            case kResampled:
                CopyRow(o, fPanZoomResampled.ScanLine(dy), dw, opaque);
                break;
            }
            if (alpha) OverBackground(o, background, dw);
        }
        if (blend) blendRow(fCurrentViewLines[size_t(y)], out, fParams.PanZoomSmoothing, fWidth);
    }
}

void GetPanZoomEffectStartEndRects(int clientWidth, int clientHeight, int bitmapWidth, int bitmapHeight,
                                   TIEPanZoomType panZoomType, int zoomPercent, QRect& startRect,
                                   QRect& endRect) {
    startRect = endRect = QRect(0, 0, std::max(bitmapWidth, 0), std::max(bitmapHeight, 0));
    // The inner area keeps a margin of two pixels at the top left and four at the bottom right.
    const int iw = bitmapWidth - 6, ih = bitmapHeight - 6;
    if (clientWidth <= 0 || clientHeight <= 0 || iw <= 0 || ih <= 0) return;
    const double cw = clientWidth, ch = clientHeight;
    const bool sameAspect = std::abs(double(iw) / ih - cw / ch) <= 0.01;
    const bool portrait = bitmapWidth < bitmapHeight;
    if (zoomPercent < 2) zoomPercent = 20;
    // Wider than the client area in proportion: the fitting rectangle takes the full inner height.
    const bool wider = iw / cw >= ih / ch;
    int fitW, fitH;
    if (wider) {
        fitH = ih;
        fitW = DelphiRound(cw * ih / ch);
    } else {
        fitW = iw;
        fitH = DelphiRound(ch * iw / cw);
    }
    const int keep = 100 - zoomPercent;

    // A w x h rectangle at anchor k of the three-by-three grid over the inner area.
    auto at = [&](int w, int h, int k) {
        w = std::clamp(w, 1, iw);
        h = std::clamp(h, 1, ih);
        const int col = k % 3, row = k / 3;
        const int left = col == 0 ? 2 : col == 1 ? 2 + (iw - w) / 2 : 2 + iw - w;
        const int top = row == 0 ? 2 : row == 1 ? 2 + (ih - h) / 2 : 2 + ih - h;
        return QRect(left, top, w, h);
    };
    auto fit = [&](int k) { return at(fitW, fitH, k); };
    auto zoom = [&](int k) { return at(MulDiv(fitW, keep, 100), MulDiv(fitH, keep, 100), k); };
    auto whole = [&] { return at(iw, ih, 4); };
    auto fullZoom = [&](int k) { return at(MulDiv(iw, keep, 100), MulDiv(ih, keep, 100), k); };

    // The three pans along the picture's long side: which kind of rectangle depends on its shape.
    const int kind = sameAspect ? (portrait ? 0 : 3) : (wider ? 1 : 2);
    auto sideStart = [&] {
        switch (kind) {
        case 0:
            return zoom(1);
        case 1:
            return fit(3);
        case 2:
            return fit(1);
        default:
            return zoom(3);
        }
    };
    auto sideEnd = [&] {
        switch (kind) {
        case 0:
            return zoom(7);
        case 1:
            return fit(5);
        case 2:
            return fit(7);
        default:
            return zoom(5);
        }
    };
    auto sideCentre = [&] { return sameAspect ? zoom(4) : fit(4); };

    int p = panZoomType;
    bool reverse = false;
    if (p == 2 || p == 3) {
        p = 3 - p;
        reverse = true;
    } else if (p >= 8 && p <= 11) {
        p -= 4;
        reverse = true;
    } else if (p >= 15 && p <= 17) {
        p -= 3;
        reverse = true;
    } else if (p >= 23 && p <= 27) {
        p -= 5;
        reverse = true;
    } else if (p >= 37 && p <= 45) {
        p -= 9;
        reverse = true;
    }
    QRect from, to;
    if (p == 0) {
        from = zoom(0), to = zoom(8);
    } else if (p == 1) {
        from = zoom(2), to = zoom(6);
    } else if (p >= 4 && p <= 7) {
        const int anchors[] = {0, 2, 6, 8};
        from = zoom(anchors[p - 4]), to = zoom(4);
    } else if (p == 12) {
        from = sideStart(), to = sideEnd();
    } else if (p == 13) {
        from = sideStart(), to = sideCentre();
    } else if (p == 14) {
        from = sideEnd(), to = sideCentre();
    } else if (p >= 18 && p <= 22) {
        const int k = (p - 18) * 2;
        from = fit(k), to = zoom(k);
    } else if (p >= 28 && p <= 36) {
        from = whole(), to = fullZoom(p - 28);
    } else {
        return;
    }
    startRect = reverse ? to : from;
    endRect = reverse ? from : to;
}
