// Colour adjustments on TIEBitmap: contrast and brightness, gamma, HSV, HSL, RGB, levels, automatic stretch,
// curves, sepia, colorize and posterize. Channel-wise adjustments go through one table per channel.
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/ImageProcSupport.h"
#include "platform/image/TImageProc.h"

using namespace ImageProcSupport;

namespace {

using TTable = std::array<uint8_t, 256>;

template <class F> TTable MakeTable(F f) {
    TTable t;
    // The lambda's value is unclamped and not rounded here; ToByte turns each entry into the
    // stored byte.
    for (int v = 0; v < 256; ++v) t[v] = ToByte(f(double(v)));
    return t;
}

// Moves a 0..1 quantity a percentage of the way towards 1 (positive) or 0 (negative).
inline double Towards(double q, int percent) {
    // q = 0.4 with 50 gives 0.4 + 0.6 × 0.5 = 0.7, with -50 gives 0.4 × 0.5 = 0.2; 100 always
    // gives 1 and -100 gives 0.
    const double a = std::clamp(percent, -100, 100) / 100.0;
    return a >= 0 ? q + (1.0 - q) * a : q * (1.0 + a);
}

inline double WrapHue(double h) {
    // std::fmod keeps the sign of h, so -30 stays -30 here and the next line makes it 330.
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

// Hue in degrees (0..360) of a colour with the given largest and smallest channels (0..1).
double HueOf(double r, double g, double b, double max, double min) {
    const double d = max - min;
    // A grey colour has no hue; 0 is returned so the callers still get a defined angle.
    if (d <= 0) return 0;
    double h;
    // The checks go red, then green, then blue, so a tie for the largest channel takes the earlier
    // branch. For example, r = 1, g = 0.5, b = 0 gives (0.5 - 0) / 1 = 0.5 sextant, 30 degrees.
    if (max == r)
        h = (g - b) / d;
    else if (max == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    return WrapHue(h * 60.0);
}

// The colour of a hue with the given chroma, lifted by m: r, g, b in 0..1.
void FromHueChroma(double h, double chroma, double m, double& r, double& g, double& b) {
    const double hp = WrapHue(h) / 60.0;
    // x is the second-largest channel before lifting: at h = 30 (hp = 0.5) it is half the chroma.
    const double x = chroma * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r1 = 0, g1 = 0, b1 = 0;
    // The % 6 sends a hue that wraps to exactly 360 (hp = 6) into sector 0 with red.
    switch (int(hp) % 6) {
    case 0:
        r1 = chroma;
        g1 = x;
        break;
    case 1:
        r1 = x;
        g1 = chroma;
        break;
    case 2:
        g1 = chroma;
        b1 = x;
        break;
    case 3:
        g1 = x;
        b1 = chroma;
        break;
    case 4:
        r1 = x;
        b1 = chroma;
        break;
    default:
        r1 = chroma;
        b1 = x;
        break;
    }
    r = r1 + m;
    g = g1 + m;
    b = b1 + m;
}

inline uint32_t PackUnit(uint32_t alpha, double r, double g, double b) {
    return Pack(alpha, ToByte(r * 255.0), ToByte(g * 255.0), ToByte(b * 255.0));
}

// Colour of hue h (degrees), saturation s and lightness l (0..1) in the HSL model.
void FromHsl(double h, double s, double l, double& r, double& g, double& b) {
    // At l = 0.5 and s = 1 the chroma is 1 and m = 0, a pure hue; l = 0 or 1 gives chroma 0, black
    // or white.
    const double chroma = (1 - std::fabs(2 * l - 1)) * s;
    FromHueChroma(h, chroma, l - chroma / 2, r, g, b);
}

} // namespace

// With contrast 50 and brightness 0, v = 200 becomes 72 × 1.5 + 128 = 236; contrast -100 sends
// every value to 128 + brightness. Both inputs are clamped first, so the formula only sees the
// documented ranges.
void TImageProc::Contrast(TIEBitmap& bitmap, int contrast, int brightness) {
    contrast = std::clamp(contrast, -100, 100);
    brightness = std::clamp(brightness, -100, 100);
    ApplyTable(bitmap,
               MakeTable([=](double v) { return (v - 128) * (100 + contrast) / 100 + 128 + brightness; }));
}

void TImageProc::Gamma(TIEBitmap& bitmap, double gamma) {
    // Written as !(gamma > 0) so that zero, negative and NaN gammas all leave the picture
    // unchanged instead of dividing by zero.
    if (!(gamma > 0)) return;
    // For example, gamma 2 takes v = 64 to 255 × sqrt(64 / 255) ≈ 127.75, stored as 128; gamma
    // above 1 brightens.
    ApplyTable(bitmap, MakeTable([=](double v) { return 255.0 * std::pow(v / 255.0, 1.0 / gamma); }));
}

void TImageProc::AdjustRGB(TIEBitmap& bitmap, int red, int green, int blue) {
    TChannelTables t;
    const int add[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        // Each offset is clamped to -255..255, and the result v + a is left for ToByte to bring
        // back into a byte.
        const int a = std::clamp(add[c], -255, 255);
        t[c] = MakeTable([a](double v) { return v + a; });
    }
    ApplyTables(bitmap, t);
}

void TImageProc::AdjustHSV(TIEBitmap& bitmap, int hue, int saturation, int value) {
    MapPixels(bitmap, [=](uint32_t p) {
        const double r = Red(p) / 255.0, g = Green(p) / 255.0, b = Blue(p) / 255.0;
        const double max = std::max({r, g, b}), min = std::min({r, g, b});
        const double h = HueOf(r, g, b, max, min) + hue;
        // HSV saturation is chroma over max (0 for black). It is rebuilt below as chroma = v × s
        // with lift v - chroma, so zero adjustments give back the old colour up to rounding.
        const double s = Towards(max > 0 ? (max - min) / max : 0.0, saturation);
        const double v = Towards(max, value);
        const double chroma = v * s;
        double nr, ng, nb;
        FromHueChroma(h, chroma, v - chroma, nr, ng, nb);
        return PackUnit(Alpha(p), nr, ng, nb);
    });
}

void TImageProc::AdjustHSL(TIEBitmap& bitmap, int hue, int saturation, int lightness) {
    MapPixels(bitmap, [=](uint32_t p) {
        const double r = Red(p) / 255.0, g = Green(p) / 255.0, b = Blue(p) / 255.0;
        const double max = std::max({r, g, b}), min = std::min({r, g, b});
        const double l = (max + min) / 2;
        const double d = max - min;
        // When l is 0 or 1, max equals min, so d is 0 and the division by zero is never reached.
        // The min with 1 below guards against a rounding excess.
        const double s0 = d <= 0 ? 0.0 : d / (1 - std::fabs(2 * l - 1));
        double nr, ng, nb;
        FromHsl(HueOf(r, g, b, max, min) + hue, Towards(std::min(s0, 1.0), saturation), Towards(l, lightness),
                nr, ng, nb);
        return PackUnit(Alpha(p), nr, ng, nb);
    });
}

void TImageProc::Levels(TIEBitmap& bitmap, int inBlack, int inWhite, double gamma, int outBlack,
                        int outWhite) {
    // inWhite is kept at least inBlack + 1 so the divisor below is never zero. The output points
    // are not clamped: outBlack above outWhite inverts the range. For example, input 50..200 takes
    // v = 125 to t = 0.5.
    inBlack = std::clamp(inBlack, 0, 254);
    inWhite = std::clamp(inWhite, inBlack + 1, 255);
    if (!(gamma > 0)) gamma = 1;
    ApplyTable(bitmap, MakeTable([=](double v) {
                   const double t = std::clamp((v - inBlack) / (inWhite - inBlack), 0.0, 1.0);
                   return outBlack + std::pow(t, 1.0 / gamma) * (outWhite - outBlack);
               }));
}

void TImageProc::AutoEnhance(TIEBitmap& bitmap) {
    if (bitmap.IsEmpty()) return;
    const auto h = Histograms(bitmap);
    const double n = double(bitmap.Width()) * bitmap.Height();
    TChannelTables t;
    for (int c = 0; c < 3; ++c) {
        // The 0.5 % point: the first value below which more than 0.5 % of the pixels lie (with it); the
        // 99.5 % point: the first value that brings the count to 99.5 %.
        int low = 0, high = 255;
        double cdf = 0;
        bool lowFound = false;
        for (int v = 0; v < 256; ++v) {
            cdf += double(h[c][v]);
            if (!lowFound && cdf > 0.005 * n) {
                low = v;
                lowFound = true;
            }
            // A count that reaches 99.5 % has also passed 0.5 %, so low is always set by the time
            // the loop breaks, and high is never below low.
            if (cdf >= 0.995 * n) {
                high = v;
                break;
            }
        }
        // Equal points, as in a picture almost all one value, would divide by zero; that channel
        // is left as it is.
        if (high <= low)
            t[c] = MakeTable([](double v) { return v; });
        else
            t[c] = MakeTable([=](double v) { return (v - low) * 255.0 / (high - low); });
    }
    ApplyTables(bitmap, t);
}

std::array<uint8_t, 256> TImageProc::CurveTable(std::vector<QPoint> points) {
    for (QPoint& p : points) p = QPoint(std::clamp(p.x(), 0, 255), std::clamp(p.y(), 0, 255));
    // stable_sort keeps the input order among equal x, so "later" in the merge below means later
    // in the caller's list. The merge leaves distinct x values, so the slopes never divide by
    // zero.
    std::stable_sort(points.begin(), points.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    // One point per column: a later one replaces an earlier one at the same x.
    std::vector<QPoint> pts;
    for (QPoint p : points) {
        if (!pts.empty() && pts.back().x() == p.x())
            pts.back() = p;
        else
            pts.push_back(p);
    }
    if (pts.size() < 2) return MakeTable([](double v) { return v; });
    // Monotone cubic (Fritsch-Carlson): tangents that never let the curve overshoot between points.
    const size_t n = pts.size();
    std::vector<double> d(n - 1), m(n);
    for (size_t k = 0; k + 1 < n; ++k)
        d[k] = double(pts[k + 1].y() - pts[k].y()) / double(pts[k + 1].x() - pts[k].x());
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // An inner point where the slope changes sign or is zero gets a flat tangent, so the curve has
    // its extreme exactly at that point.
    for (size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            m[k] = m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k];
        const double s = a * a + b * b;
        // Tangents are scaled back onto the circle a² + b² = 9 when outside it, which keeps the
        // segment monotone.
        if (s > 9) {
            const double tau = 3 / std::sqrt(s);
            m[k] = tau * a * d[k];
            m[k + 1] = tau * b * d[k];
        }
    }
    // The lambda captures pts and m by reference; this is sound only because MakeTable runs it at
    // once.
    return MakeTable([&](double x) {
        if (x <= pts.front().x()) return double(pts.front().y());
        if (x >= pts.back().x()) return double(pts.back().y());
        size_t k = 0;
        while (pts[k + 1].x() < x) ++k;
        const double hgt = pts[k + 1].x() - pts[k].x();
        const double t = (x - pts[k].x()) / hgt;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * pts[k].y() + (t3 - 2 * t2 + t) * hgt * m[k] +
               (-2 * t3 + 3 * t2) * pts[k + 1].y() + (t3 - t2) * hgt * m[k + 1];
    });
}

void TImageProc::ColorCurve(TIEBitmap& bitmap, std::vector<QPoint> points) {
    // Fewer than two points skip the table pass altogether. Duplicated x values can still merge
    // down to one point in CurveTable, which then gives the identity.
    if (points.size() < 2) return;
    ApplyTable(bitmap, CurveTable(std::move(points)));
}

void TImageProc::Sepia(TIEBitmap& bitmap) {
    MapPixels(bitmap, [](uint32_t p) {
        const double r = Red(p), g = Green(p), b = Blue(p);
        // The row sums are 1.351, 1.203 and 0.937, so white becomes 255, 255, 239 after clamping.
        return Pack(Alpha(p), ToByte(0.393 * r + 0.769 * g + 0.189 * b),
                    ToByte(0.349 * r + 0.686 * g + 0.168 * b), ToByte(0.272 * r + 0.534 * g + 0.131 * b));
    });
}

void TImageProc::Colorize(TIEBitmap& bitmap, int hue, int saturation) {
    const double s = std::clamp(saturation, 0, 100) / 100.0;
    MapPixels(bitmap, [=](uint32_t p) {
        const double max = std::max({Red(p), Green(p), Blue(p)}) / 255.0;
        const double min = std::min({Red(p), Green(p), Blue(p)}) / 255.0;
        double r, g, b;
        // The hue is not wrapped here; FromHueChroma does that. Saturation 0 gives a grey of each
        // pixel's lightness.
        FromHsl(hue, s, (max + min) / 2, r, g, b);
        return PackUnit(Alpha(p), r, g, b);
    });
}

void TImageProc::Posterize(TIEBitmap& bitmap, int levels) {
    // With levels 4, steps is 3: v = 100 gives nearbyint(1.18) = 1, which is 85, so the only
    // outputs are 0, 85, 170 and 255.
    const int steps = std::clamp(levels, 2, 255) - 1;
    ApplyTable(bitmap,
               MakeTable([=](double v) { return std::nearbyint(v * steps / 255.0) * 255.0 / steps; }));
}
