// Neighbourhood filters and geometric effects on TIEBitmap: blur, unsharp mask, 3 x 3 kernels, median,
// morphology, bump map, lens, wave, free rotation and soft shadow. Each reads from a copy of the picture
// where a pixel's neighbours matter; edge pixels are repeated outside the picture.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/image/ImageProcSupport.h"
#include "platform/image/TImageProc.h"

using namespace ImageProcSupport;

namespace {

// One 8-bit channel of a picture, row after row.
struct TPlane {
    int W = 0, H = 0;
    std::vector<uint8_t> V;
    TPlane() = default;
    // The vector is value-initialised, so a new plane is all zeros. SoftShadow relies on this for
    // everything outside the picture's outline.
    TPlane(int w, int h) : W(w), H(h), V(size_t(w) * size_t(h)) {}
    uint8_t* Row(int y) { return V.data() + size_t(y) * size_t(W); }
    const uint8_t* Row(int y) const { return V.data() + size_t(y) * size_t(W); }
};

// The three colour channels of a picture as planes: [0] red, [1] green, [2] blue.
std::array<TPlane, 3> Split(const TIEBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    // Only the colour channels are copied out. Alpha stays in the bitmap, and Merge reads it back
    // from the rows it overwrites.
    std::array<TPlane, 3> p{TPlane(w, h), TPlane(w, h), TPlane(w, h)};
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        uint8_t *r = p[0].Row(y), *g = p[1].Row(y), *b = p[2].Row(y);
        for (int x = 0; x < w; ++x) {
            r[x] = uint8_t(Red(row[x]));
            g[x] = uint8_t(Green(row[x]));
            b[x] = uint8_t(Blue(row[x]));
        }
    }
    return p;
}

// Writes the planes back as the colour channels, alpha kept.
void Merge(TIEBitmap& bitmap, const std::array<TPlane, 3>& p) {
    const int w = bitmap.Width();
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, bitmap.Height(), (long long)w * bitmap.Height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = rows[y];
            const uint8_t *r = p[0].Row(y), *g = p[1].Row(y), *b = p[2].Row(y);
            // Alpha is taken from the row being overwritten. The planes are indexed by this
            // bitmap's width and height, so they must have its size.
            for (int x = 0; x < w; ++x) row[x] = Pack(Alpha(row[x]), r[x], g[x], b[x]);
        }
    });
}

// Mean over 2 radius + 1 neighbours along rows, then along columns, edges repeated. The window is odd, so
// rounding to nearest never meets a half.
void BoxBlurPlane(TPlane& plane, int radius) {
    // A radius below 1 leaves the plane unchanged. This makes SmoothPlane with radius 0 a no-op,
    // which is what SoftShadow gets for radius 0 or 1.
    if (radius < 1 || plane.V.empty()) return;
    // n is the window length. The mean rounds by adding n / 2 before the integer division. With
    // radius 2, n is 5: a sum of 12 gives (12 + 2) / 5 = 2, and 13 gives 3.
    const int w = plane.W, h = plane.H, n = 2 * radius + 1;
    TPlane tmp(w, h);
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* in = plane.Row(y);
            uint8_t* out = tmp.Row(y);
            // A read past either end returns the end pixel, so near an edge that value counts
            // several times in the sum.
            auto at = [&](int x) { return int(in[std::clamp(x, 0, w - 1)]); };
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += at(k);
            for (int x = 0; x < w; ++x) {
                out[x] = uint8_t((sum + n / 2) / n);
                // The window slides: the pixel entering on the right is added and the one leaving
                // on the left is dropped. Each output therefore costs two reads whatever the
                // radius.
                sum += at(x + radius + 1) - at(x - radius);
            }
        }
    });
    // Columns: running sums of every column at once, a row at a time, each band of columns on its own core.
    RunRowBands(0, w, (long long)w * h, [&](int x0, int x1) {
        // One running sum per column of the band, indexed from x0.
        std::vector<int> sum(size_t(x1 - x0), 0);
        auto row = [&](int y) { return tmp.Row(std::clamp(y, 0, h - 1)) + x0; };
        for (int k = -radius; k <= radius; ++k) {
            const uint8_t* r = row(k);
            for (int x = 0; x < x1 - x0; ++x) sum[size_t(x)] += r[x];
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* out = plane.Row(y) + x0;
            const uint8_t* add = row(y + radius + 1);
            const uint8_t* drop = row(y - radius);
            for (int x = 0; x < x1 - x0; ++x) {
                out[x] = uint8_t((sum[size_t(x)] + n / 2) / n);
                sum[size_t(x)] += add[x] - drop[x];
            }
        }
    });
}

// Three box passes come close to a Gaussian of about the radius.
void SmoothPlane(TPlane& plane, int radius) {
    for (int i = 0; i < 3; ++i) BoxBlurPlane(plane, radius);
}

// Minimum (erode) or maximum (dilate) over a square window, separably: along rows, then along columns.
void MinMaxPlane(TPlane& plane, int radius, bool takeMax) {
    // Unlike the blur, the window is cut at the picture's edges instead of repeating them. For a
    // minimum or maximum the result is the same, since the repeated edge pixel already lies in the
    // cut window.
    if (radius < 1) return;
    const int w = plane.W, h = plane.H;
    auto pick = [takeMax](uint8_t a, uint8_t b) { return takeMax ? std::max(a, b) : std::min(a, b); };
    TPlane tmp(w, h);
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* in = plane.Row(y);
            uint8_t* out = tmp.Row(y);
            // Each output scans up to 2 radius + 1 values, so the cost grows with the radius.
            // Morph caps the radius at 7.
            for (int x = 0; x < w; ++x) {
                uint8_t v = in[x];
                for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k)
                    v = pick(v, in[k]);
                out[x] = v;
            }
        }
    });
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = plane.Row(y);
            // The pass starts from tmp's own row and folds in the rows above and below to get the
            // square's extreme. It reads only tmp, so one band's output never feeds another band.
            std::copy_n(tmp.Row(y), w, out);
            for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k) {
                const uint8_t* in = tmp.Row(k);
                for (int x = 0; x < w; ++x) out[x] = pick(out[x], in[x]);
            }
        }
    });
}

// Median over the (2 radius + 1) square, edges repeated: a histogram slides along each row and the median
// is followed as values enter and leave.
void MedianPlane(TPlane& plane, int radius) {
    if (radius < 1) return;
    const int w = plane.W, h = plane.H;
    // half is the 0-based sorted position of the window's middle value. For radius 1 the window
    // holds 9 values and half is 4, the fifth smallest.
    const int half = ((2 * radius + 1) * (2 * radius + 1)) / 2;
    // src is a full copy, so rows written by one band never enter another band's window.
    const TPlane src = plane;
    auto at = [&](int x, int y) { return src.Row(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1)]; };
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Each row rebuilds its histogram from scratch, so bands of rows are independent.
            int hist[256] = {};
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) ++hist[at(dx, y + dy)];
            // Invariant: below counts the window's values smaller than med. At med 0 nothing is
            // smaller, so the start is correct for any histogram.
            int med = 0, below = 0;
            uint8_t* out = plane.Row(y);
            for (int x = 0;; ++x) {
                // Move the median to the value with at most `half` values below it and more with it.
                while (below > half) below -= hist[--med];
                while (below + hist[med] <= half) below += hist[med++];
                // The loops end with below <= half < below + hist[med], so med is the value at
                // sorted position half. Example: for 3,3,5,5,5,7,8,9,9 with half 4, two values lie
                // below 5 and 2 + 3 > 4, so med is 5.
                out[x] = uint8_t(med);
                // Stopping here skips the shift that would read a column past the last one.
                if (x + 1 == w) break;
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int gone = at(x - radius, y + dy), come = at(x + radius + 1, y + dy);
                    --hist[gone];
                    // Only values below med change below. A value equal to med is counted only in
                    // hist[med], and the next pair of loops moves med as needed.
                    if (gone < med) --below;
                    ++hist[come];
                    if (come < med) ++below;
                }
            }
        }
    });
}

// Bilinear sample of the picture at (sx, sy) in pixel-centre coordinates; outside, the background.
uint32_t SampleBilinear(const TIEBitmap& src, double sx, double sy, uint32_t background) {
    const int w = src.Width(), h = src.Height();
    // The half-pixel shift puts integer coordinates between pixel centres. For example, sx = 1.0
    // gives fx = 0.5, x0 = 0 and ax = 0.5, mixing pixels 0 and 1 equally, while sx = 1.5 lands on
    // pixel 1 alone.
    const double fx = sx - 0.5, fy = sy - 0.5;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    double acc[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int x = x0 + i, y = y0 + j;
            // A neighbour outside the picture contributes the background, so samples near the
            // border blend toward it. This is how RotateAngle fills its corners.
            const uint32_t p = x >= 0 && y >= 0 && x < w && y < h ? src.Pixel(x, y) : background;
            // The four weights are products of a or 1 - a on each axis, and they always sum to 1.
            const double wt = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
            acc[0] += wt * Blue(p);
            acc[1] += wt * Green(p);
            acc[2] += wt * Red(p);
            // Each channel and alpha is weighted separately, then packed by hand as alpha, red,
            // green, blue from the high byte down.
            acc[3] += wt * (p >> 24);
        }
    return uint32_t(ToByte(acc[3])) << 24 | uint32_t(ToByte(acc[2])) << 16 | uint32_t(ToByte(acc[1])) << 8 |
           ToByte(acc[0]);
}

// The same with the position clamped into the picture (edges repeated).
uint32_t SampleClamped(const TIEBitmap& src, double sx, double sy) {
    // Clamping to [0.5, side - 0.5] puts the sample on an edge pixel's centre at worst. There the
    // neighbour beyond the edge has weight 0, so the background 0 never shows.
    return SampleBilinear(src, std::clamp(sx, 0.5, src.Width() - 0.5),
                          std::clamp(sy, 0.5, src.Height() - 0.5), 0);
}

} // namespace

void TImageProc::Blur(TIEBitmap& bitmap, int radius) {
    if (bitmap.IsEmpty() || radius < 1) return;
    auto planes = Split(bitmap);
    // Each colour channel gets three box passes on its own; alpha is not touched.
    for (TPlane& p : planes) SmoothPlane(p, radius);
    Merge(bitmap, planes);
}

void TImageProc::Sharpen(TIEBitmap& bitmap, double radius, int amount, int threshold) {
    // The box passes work in whole pixels, so the radius is rounded. A radius of 0.5 or less
    // rounds to 0 and returns.
    const int r = int(std::nearbyint(radius));
    if (bitmap.IsEmpty() || r < 1 || amount == 0) return;
    auto planes = Split(bitmap);
    auto blurred = planes;
    for (TPlane& p : blurred) SmoothPlane(p, r);
    // amount is the percentage of the difference from the blurred picture that is added back. With
    // amount 50, a pixel at 120 over a blurred 100 becomes 120 + 0.5 * 20 = 130.
    const double a = amount / 100.0;
    for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t>& v = planes[size_t(c)].V;
        const std::vector<uint8_t>& b = blurred[size_t(c)].V;
        for (size_t i = 0; i < v.size(); ++i) {
            const int d = int(v[i]) - int(b[i]);
            // Differences smaller than threshold are left alone, so faint noise in flat areas is
            // not amplified. A threshold of 0 or less touches every pixel.
            if (std::abs(d) >= threshold) v[i] = ToByte(v[i] + a * d);
        }
    }
    Merge(bitmap, planes);
}

void TImageProc::UserFilter(TIEBitmap& bitmap, const std::array<int, 9>& kernel, int divisor, int bias) {
    if (bitmap.IsEmpty()) return;
    const double div = divisor == 0 ? 1.0 : double(divisor);
    // The rows are rewritten in place, so the kernel reads neighbours from an unchanged copy.
    const TIEBitmap src = [&] {
        TIEBitmap copy;
        copy.Image() = bitmap.Image().copy();
        return copy;
    }();
    const int w = bitmap.Width(), h = bitmap.Height();
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // The source rows above, at and below y, with the first and last rows repeated at the
            // edges.
            const uint32_t* r[3] = {src.ScanLine(std::max(y - 1, 0)), src.ScanLine(y),
                                    src.ScanLine(std::min(y + 1, h - 1))};
            uint32_t* out = rows[y];
            for (int x = 0; x < w; ++x) {
                const int xs[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
                int sr = 0, sg = 0, sb = 0;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) {
                        // The kernel is row-major: entries 0 to 2 weigh the row above from left to
                        // right, and entries 6 to 8 the row below.
                        const int k = kernel[size_t(j * 3 + i)];
                        const uint32_t p = r[j][xs[i]];
                        sr += k * Red(p);
                        sg += k * Green(p);
                        sb += k * Blue(p);
                    }
                // Alpha comes from the destination, which still holds the original value.
                out[x] = Pack(Alpha(out[x]), ToByte(sr / div + bias), ToByte(sg / div + bias),
                              ToByte(sb / div + bias));
            }
        }
    });
}

void TImageProc::Emboss(TIEBitmap& bitmap) {
    // The weights sum to 0, so a flat area becomes grey 128. Where the lower right is brighter
    // than the upper left, the result rises above 128.
    UserFilter(bitmap, {-1, -1, 0, -1, 0, 1, 0, 1, 1}, 1, 128);
}

void TImageProc::MedianFilter(TIEBitmap& bitmap, int radius) {
    if (bitmap.IsEmpty() || radius < 1) return;
    auto planes = Split(bitmap);
    for (TPlane& p : planes) MedianPlane(p, radius);
    Merge(bitmap, planes);
}

void TImageProc::Morph(TIEBitmap& bitmap, TMorphOp op, int window) {
    if (bitmap.IsEmpty()) return;
    // The window is clamped, then halved. Window 1 gives radius 0 and nothing happens. Windows 4
    // and 5 both give radius 2, a 5 x 5 square.
    const int radius = std::clamp(window, 1, 15) / 2;
    if (radius < 1) return;
    auto planes = Split(bitmap);
    for (TPlane& p : planes) {
        // Open (erode, then dilate) removes bright details smaller than the window. Close (dilate,
        // then erode) removes dark ones.
        switch (op) {
        case moErode:
            MinMaxPlane(p, radius, false);
            break;
        case moDilate:
            MinMaxPlane(p, radius, true);
            break;
        case moOpen:
            MinMaxPlane(p, radius, false);
            MinMaxPlane(p, radius, true);
            break;
        case moClose:
            MinMaxPlane(p, radius, true);
            MinMaxPlane(p, radius, false);
            break;
        }
    }
    Merge(bitmap, planes);
}

void TImageProc::BumpMap(TIEBitmap& bitmap, int azimuth, int elevation, int depth, int mix) {
    if (bitmap.IsEmpty()) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    const TLuma& luma = Luma();
    // Heights from 0 to 1 are taken from the untouched picture, before any pixel is changed.
    std::vector<float> height(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            height[size_t(y) * size_t(w) + size_t(x)] = float(luma.Exact(row[x]) / 255.0);
    }
    const double az = azimuth * std::numbers::pi / 180.0,
                 el = std::clamp(elevation, 1, 90) * std::numbers::pi / 180.0;
    // This is a unit vector toward the light. Rows grow downwards, hence the minus sign: azimuth
    // 90 points up the picture.
    const double lx = std::cos(az) * std::cos(el), ly = -std::sin(az) * std::cos(el), lz = std::sin(el);
    const double scale = depth / 4.0, m = std::clamp(mix, 0, 100) / 100.0;
    auto H = [&](int x, int y) {
        return double(height[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))]);
    };
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = rows[y];
            for (int x = 0; x < w; ++x) {
                // Sobel slopes of the height field.
                const double dx = (H(x + 1, y - 1) + 2 * H(x + 1, y) + H(x + 1, y + 1)) -
                                  (H(x - 1, y - 1) + 2 * H(x - 1, y) + H(x - 1, y + 1));
                const double dy = (H(x - 1, y + 1) + 2 * H(x, y + 1) + H(x + 1, y + 1)) -
                                  (H(x - 1, y - 1) + 2 * H(x, y - 1) + H(x + 1, y - 1));
                // The surface normal is (nx, ny, 1) before normalising. shade is its cosine with
                // the light, floored at 0 for faces turned away.
                const double nx = -dx * scale, ny = -dy * scale;
                const double shade =
                    std::max(0.0, (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1));
                // A flat area keeps its brightness; slopes facing the light brighten, the others darken.
                const double f = 1 - m + m * shade / lz;
                const uint32_t p = row[x];
                row[x] = Pack(Alpha(p), ToByte(Red(p) * f), ToByte(Green(p) * f), ToByte(Blue(p) * f));
            }
        }
    });
}

void TImageProc::Lens(TIEBitmap& bitmap, QPointF centre, double radius, double refraction) {
    if (bitmap.IsEmpty() || radius <= 0 || refraction <= 0) return;
    TIEBitmap src;
    src.Image() = bitmap.Image().copy();
    const int w = bitmap.Width(), h = bitmap.Height();
    // The circle's bounding box is clipped to the picture, with the ends exclusive. Pixels outside
    // it are never visited.
    const int x0 = std::max(0, int(centre.x() - radius)),
              x1 = std::min(w, int(std::ceil(centre.x() + radius)) + 1);
    const int y0 = std::max(0, int(centre.y() - radius)),
              y1 = std::min(h, int(std::ceil(centre.y() + radius)) + 1);
    if (x1 <= x0 || y1 <= y0) return;
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(y0, y1, (long long)(x1 - x0) * (y1 - y0), [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y)
            for (int x = x0; x < x1; ++x) {
                const double dx = x + 0.5 - centre.x(), dy = y + 0.5 - centre.y();
                const double d2 = (dx * dx + dy * dy) / (radius * radius);
                // Pixels on or outside the circle keep their values.
                if (d2 >= 1) continue;
                // A spherical lens: the middle magnified refraction times, the rim not at all.
                const double s = 1 - (1 - 1 / refraction) * (1 - d2);
                // Samples come from the unchanged copy, scaled toward the centre.
                rows[y][x] = SampleClamped(src, centre.x() + dx * s, centre.y() + dy * s);
            }
    });
}

void TImageProc::Wave(TIEBitmap& bitmap, double amplitude, double wavelength, int phase) {
    if (bitmap.IsEmpty() || wavelength <= 0) return;
    TIEBitmap src;
    src.Image() = bitmap.Image().copy();
    const int w = bitmap.Width(), h = bitmap.Height();
    const double ph = phase * std::numbers::pi / 180.0;
    const TIEBitmap::TRows rows = bitmap.RowsForBands();
    RunRowBands(0, h, (long long)w * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Each row moves sideways as a whole. With amplitude 5 and wavelength 40, at phase 0
            // row 10 has shift 5, so it shows the source 5 pixels to its right.
            const double shift = amplitude * std::sin(2 * std::numbers::pi * y / wavelength + ph);
            // A fractional shift blends two neighbours, and clamped sampling repeats the edge
            // pixels.
            for (int x = 0; x < w; ++x) rows[y][x] = SampleClamped(src, x + 0.5 + shift, y + 0.5);
        }
    });
}

void TImageProc::RotateAngle(TIEBitmap& bitmap, double degrees, QColor background) {
    if (bitmap.IsEmpty()) return;
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const int w = bitmap.Width(), h = bitmap.Height();
    // A hair of tolerance, so a quarter turn gives h x w and not one pixel more.
    const int nw = std::max(1, int(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-6)));
    const int nh = std::max(1, int(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-6)));
    const bool alpha = bitmap.HasAlpha();
    // Without alpha, the background is made opaque.
    const uint32_t bg = alpha ? background.rgba() : (background.rgb() | 0xff000000u);
    TIEBitmap out;
    // The target keeps the source's format. Every pixel is written below, so its initial content
    // does not matter.
    out.Image() = QImage(nw, nh, bitmap.Image().format());
    if (out.IsEmpty()) return;
    const TIEBitmap::TRows rows = out.RowsForBands();
    const double cx = w / 2.0, cy = h / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
    RunRowBands(0, nh, (long long)nw * nh, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < nw; ++x) {
                // From the target back into the source: the turn undone (y grows downwards).
                const double X = x + 0.5 - ncx, Y = y + 0.5 - ncy;
                // The target's offset from the new centre is rotated by the angle and added to the
                // source centre.
                rows[y][x] = SampleBilinear(bitmap, cx + X * c - Y * s, cy + X * s + Y * c, bg);
            }
    });
    // The bitmap's size changes to nw x nh.
    bitmap = std::move(out);
}

void TImageProc::SoftShadow(TIEBitmap& bitmap, int radius, int offsetX, int offsetY, QColor color) {
    if (bitmap.IsEmpty()) return;
    radius = std::max(radius, 0);
    const int w = bitmap.Width(), h = bitmap.Height();
    // The picture sits at (px, py). The margin is radius on each side, plus the offset on the side
    // the shadow moves toward. Example: radius 4 and offsetX -3 give px = 7, so the shadow starts
    // at column 4.
    const int px = radius + std::max(0, -offsetX), py = radius + std::max(0, -offsetY);
    const int nw = w + 2 * radius + std::abs(offsetX), nh = h + 2 * radius + std::abs(offsetY);
    // The shadow is the picture's outline (its alpha, or the whole rectangle) moved and blurred.
    TPlane shade(nw, nh);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = bitmap.ScanLine(y);
        uint8_t* out = shade.Row(y + py + offsetY) + px + offsetX;
        // A picture without alpha casts a full rectangle.
        for (int x = 0; x < w; ++x) out[x] = bitmap.HasAlpha() ? uint8_t(row[x] >> 24) : 255;
    }
    // The three passes use half the radius, so radius 2 or 3 blurs with a 3-pixel box.
    SmoothPlane(shade, radius / 2);
    QImage canvas(nw, nh, QImage::Format_ARGB32);
    if (canvas.isNull()) return;
    const uint32_t rgb = color.rgb() & 0x00ffffffu;
    const int colorAlpha = color.alpha();
    for (int y = 0; y < nh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(canvas.scanLine(y));
        const uint8_t* s = shade.Row(y);
        // The shadow's alpha is its shade scaled by the colour's alpha and rounded. Example: shade
        // 255 with colour alpha 128 gives (32640 + 127) / 255 = 128.
        for (int x = 0; x < nw; ++x) row[x] = uint32_t((s[x] * colorAlpha + 127) / 255) << 24 | rgb;
    }
    QPainter painter(&canvas);
    // The painter's default composition draws the picture over the shadow.
    painter.drawImage(px, py, bitmap.Image());
    painter.end();
    // The result is always ARGB32, whatever the input's format.
    bitmap.Image() = std::move(canvas);
}
