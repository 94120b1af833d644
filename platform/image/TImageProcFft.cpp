// The frequency tools on TIEBitmap: the magnitude spectrum of the luminance and a filter that keeps or
// removes a region of frequencies, with FFTW (single precision: a 24-megapixel picture fits in memory twice).
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/image/ImageProcSupport.h"
#include "platform/image/TImageProc.h"

using namespace ImageProcSupport;

namespace {

struct TFftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
template <class T> using TFftwBuffer = std::unique_ptr<T[], TFftwFree>;

struct TPlanFree {
    void operator()(fftwf_plan p) const { fftwf_destroy_plan(p); }
};
using TPlan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, TPlanFree>;

// The luminance (exact, not rounded) and its forward transform: h rows of w / 2 + 1 frequencies.
struct TSpectrum {
    int W = 0, H = 0;
    TFftwBuffer<float> Luma;
    TFftwBuffer<fftwf_complex> Freq;
    int Cols() const { return W / 2 + 1; }
};

bool Forward(const TIEBitmap& bitmap, TSpectrum& s) {
    s.W = bitmap.Width();
    s.H = bitmap.Height();
    s.Luma.reset(fftwf_alloc_real(size_t(s.W) * size_t(s.H)));
    s.Freq.reset(fftwf_alloc_complex(size_t(s.Cols()) * size_t(s.H)));
    if (!s.Luma || !s.Freq) return false;
    // Planned before the data goes in: planning may use the arrays.
    TPlan plan(fftwf_plan_dft_r2c_2d(s.H, s.W, s.Luma.get(), s.Freq.get(), FFTW_ESTIMATE));
    if (!plan) return false;
    const TLuma& luma = Luma();
    for (int y = 0; y < s.H; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        float* out = s.Luma.get() + size_t(y) * size_t(s.W);
        for (int x = 0; x < s.W; ++x) out[x] = float(luma.Exact(row[x]));
    }
    fftwf_execute(plan.get());
    return true;
}

// Position of frequency index k (of n) in the centred spectrum, as a fraction 0..1 of its side.
inline double Centred(int k, int n) {
    return ((k + n / 2) % n + 0.5) / n;
}

} // namespace

TIEBitmap TImageProc::FftSpectrum(const TIEBitmap& bitmap) {
    TIEBitmap out;
    TSpectrum s;
    if (bitmap.IsEmpty() || !Forward(bitmap, s)) return out;
    const int w = s.W, h = s.H, cols = s.Cols();
    std::vector<float> mag(size_t(w) * size_t(h));
    float top = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The right half mirrors the left: F(-u, -v) is the conjugate of F(u, v).
            const bool stored = x < cols;
            const int ky = stored ? y : (h - y) % h, kx = stored ? x : w - x;
            const fftwf_complex& f = s.Freq[size_t(ky) * size_t(cols) + size_t(kx)];
            const float m = std::log1p(std::sqrt(f[0] * f[0] + f[1] * f[1]));
            // Centred: the zero frequency in the middle.
            mag[size_t((y + h / 2) % h) * size_t(w) + size_t((x + w / 2) % w)] = m;
            top = std::max(top, m);
        }
    out.Allocate(w, h);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = out.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int v = top > 0 ? ToByte(255.0 * mag[size_t(y) * size_t(w) + size_t(x)] / top) : 0;
            row[x] = Pack(0xff000000u, v, v, v);
        }
    }
    return out;
}

void TImageProc::FftFilter(TIEBitmap& bitmap, const QRectF& region, bool keep) {
    TSpectrum s;
    if (bitmap.IsEmpty() || !Forward(bitmap, s)) return;
    const int w = s.W, h = s.H, cols = s.Cols();
    const QRectF r = region.normalized();
    auto inside = [&](int ky, int kx) {
        const double fx = Centred(kx, w), fy = Centred(ky, h);
        return fx >= r.left() && fx < r.right() && fy >= r.top() && fy < r.bottom();
    };
    for (int ky = 0; ky < h; ++ky)
        for (int kx = 0; kx < cols; ++kx) {
            const bool in = inside(ky, kx) || inside((h - ky) % h, (w - kx) % w);
            if (in != keep) {
                fftwf_complex& f = s.Freq[size_t(ky) * size_t(cols) + size_t(kx)];
                f[0] = f[1] = 0;
            }
        }
    TFftwBuffer<float> back(fftwf_alloc_real(size_t(w) * size_t(h)));
    if (!back) return;
    TPlan plan(fftwf_plan_dft_c2r_2d(h, w, s.Freq.get(), back.get(), FFTW_ESTIMATE));
    if (!plan) return;
    fftwf_execute(plan.get());
    const double norm = 1.0 / (double(w) * double(h));
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = rows[y];
            const float* before = s.Luma.get() + size_t(y) * size_t(w);
            const float* after = back.get() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const double d = after[x] * norm - before[x];
                const uint32_t p = row[x];
                row[x] = Pack(Alpha(p), ToByte(Red(p) + d), ToByte(Green(p) + d), ToByte(Blue(p) + d));
            }
        }
    });
}
