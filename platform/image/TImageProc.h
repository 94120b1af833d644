// The image layer's processing operations on TIEBitmap: exact quarter turns, flips, resampling with the
// stored filter numbers, the average colour the full-screen background uses, and the image tools of the
// browser's preview: colour modes, adjustments, filters, effects and red-eye removal. Each tool is a plain
// operation on a bitmap; its dialog only gathers the parameters. Where a result is computed in real numbers
// it is rounded half to even and clamped to 0..255; an alpha channel is kept unless an operation says so.
#pragma once

#include "platform/image/TIEBitmap.h"
#include "platform/image/TSelectionMask.h"

#include <QColor>
#include <QPoint>
#include <QRectF>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Resampling filters. The numbers are stored in settings files (0, 4, 5 and 9 in particular); keep them.
enum TResampleFilter : uint8_t {
    rfNone = 0,      // nearest neighbour, no smoothing
    rfTriangle = 1,  // separable, support 1
    rfHermite = 2,   // separable, support 1
    rfBell = 3,      // separable, support 1.5
    rfBSpline = 4,   // separable cubic B-spline, support 2
    rfLanczos3 = 5,  // separable, support 3
    rfMitchell = 6,  // separable cubic (B = C = 1/3), support 2
    rfNearest = 7,   // separable box: averages when reducing
    rfLinear = 8,    // separable triangle
    rfFastLinear = 9 // bilinear interpolation between the four nearest pixels
};

enum TFlipDir : uint8_t { fdHorizontal, fdVertical };

enum TMorphOp : uint8_t { moErode, moDilate, moOpen, moClose };

// Progress of a long operation in percent, with the object that asked for it.
using TProgressEvent = std::function<void(void* sender, int percent)>;

// Scales a picture to a given size as its rows arrive from top to bottom (a decoder's output), holding only
// the rows its filter still needs: the same pixels as TImageProc::Resample gives for an opaque picture with
// the same filter, without the whole source picture ever being in memory. For the separable filters (all but
// rfNone and rfFastLinear). With beside set, the scaling runs on an idle thread of the band pool while the
// caller makes the next rows, when one is idle; the caller scales what it has to itself, so nothing ever
// waits for a thread that is not there.
class TRowResampler {
public:
    static bool Streams(TResampleFilter filter) { return filter != rfNone && filter != rfFastLinear; }
    // Memory the rows in flight take for a source of srcWidth x srcHeight made into width x height.
    static qint64 WorkBytes(int srcWidth, int srcHeight, int width, int height, TResampleFilter filter);
    // target is allocated at the size wanted, in the source rows' format (RGB32 or ARGB32, opaque).
    TRowResampler(int srcWidth, int srcHeight, QImage& target, TResampleFilter filter, bool beside = false);
    // Stops the scaling where it is, when the rows stopped coming before the last.
    ~TRowResampler();
    TRowResampler(const TRowResampler&) = delete;
    TRowResampler& operator=(const TRowResampler&) = delete;
    // False when the memory for the rows in flight could not be had.
    bool IsValid() const;
    // Where the next source row goes (srcWidth pixels); Push takes it once it is written there.
    uint32_t* Row();
    void Push();
    // Returns once every row pushed is scaled into the target (the whole target after the last row).
    void Finish();

private:
    struct TData;
    std::shared_ptr<TData> d;
};

class TImageProc {
public:
    // Turns the picture by a multiple of 90 degrees counter-clockwise (negative values turn clockwise).
    // Pixels are moved, never interpolated, so four quarter turns give back the same picture. Returns false,
    // leaving the picture unchanged, for an angle that is not a multiple of 90.
    static bool Rotate(TIEBitmap& bitmap, int degreesCounterClockwise);

    // Mirrors the picture left-right (fdHorizontal) or top-bottom (fdVertical).
    static void Flip(TIEBitmap& bitmap, TFlipDir direction);

    // Scales src to width x height into dst (src and dst may be the same object). The alpha channel of an
    // ARGB32 picture is kept and weighed in, so transparent pixels do not bleed their colour. A size below 1
    // makes dst empty.
    static void Resample(const TIEBitmap& src, TIEBitmap& dst, int width, int height, TResampleFilter filter);

    // Average colour of the picture over a grid of at most samples x samples points spread evenly over it.
    // An empty picture gives black.
    static QColor CalcAverageRGB(const TIEBitmap& bitmap, int samples);

    // ---- Colour modes (Y = nearbyint(0.299 R + 0.587 G + 0.114 B)) ----

    // Drops the alpha channel; the colours stay as stored.
    static void ConvertTo24Bit(TIEBitmap& bitmap);
    // Every pixel becomes its Y.
    static void ConvertToGray(TIEBitmap& bitmap);
    // 255 - v in each colour channel.
    static void Negative(TIEBitmap& bitmap);
    // Histogram equalisation of each channel alone: v' = nearbyint(255 (cdf(v) - cdf_min) / (N - cdf_min)),
    // a channel holding one value stays as it is.
    static void AutoEqualize(TIEBitmap& bitmap);
    // Black and white: white where Y >= level.
    static void ConvertToBWThreshold(TIEBitmap& bitmap, int level);
    // Black and white by the 8 x 8 Bayer matrix M (0..63): white where Y > 4 M + 2.
    static void ConvertToBWOrdered(TIEBitmap& bitmap);
    // Black and white by Floyd-Steinberg error diffusion of Y (white where >= 128; 7/16, 3/16, 5/16, 1/16;
    // every row left to right).
    static void ConvertToBWFloydSteinberg(TIEBitmap& bitmap);

    // Keeps the part of the picture inside rect (clipped to it); false, unchanged, when nothing is left.
    static bool Crop(TIEBitmap& bitmap, const QRect& rect);
    // One grey picture per colour channel: red, green, blue.
    static std::array<TIEBitmap, 3> ExtractChannels(const TIEBitmap& bitmap);

    // ---- Red-eye removal ----

    // Darkens strongly red pixels: the picture becomes 24-bit, then the worker runs over the bounding
    // rectangle of the selection and only the pixels inside the selection take its result; without a
    // selection (null or empty) the whole picture is processed.
    static void RemoveRedEyes(TIEBitmap& bitmap, const TSelectionMask* selection);
    // The pixel worker over columns x1 .. min(x2, width) - 1 and rows y1 .. min(y2, height) - 1. With D =
    // max(G + B, 1), Q = B / G (Q = B when G < 2), k = sqrt(Q) limited to 0.5 .. 1.5 and v = R / D k, a pixel
    // with v > 0.7 gets o = max(1.775 - (0.75 v + 0.25), 0), f = o o and R f, G (1 - (1 - f) / 4),
    // B (1 - (1 - f) / 2), all from the old values. After each row the percentage done is reported when it
    // changed.
    static void _IERemoveRedEyes(TIEBitmap& bitmap, int x1, int y1, int x2, int y2,
                                 const TProgressEvent& progress, void* sender);

    // ---- Adjustments ----

    // v' = (v - 128) (100 + contrast) / 100 + 128 + brightness; both in -100..100.
    static void Contrast(TIEBitmap& bitmap, int contrast, int brightness);
    // v' = 255 (v / 255)^(1 / gamma).
    static void Gamma(TIEBitmap& bitmap, double gamma);
    // Hue turned by hue degrees (-180..180); saturation and value (or lightness) moved by a percentage
    // (-100..100) of the way towards their end: -100 gives 0, 100 gives the full value.
    static void AdjustHSV(TIEBitmap& bitmap, int hue, int saturation, int value);
    static void AdjustHSL(TIEBitmap& bitmap, int hue, int saturation, int lightness);
    // Adds -255..255 to each channel.
    static void AdjustRGB(TIEBitmap& bitmap, int red, int green, int blue);
    // Input black and white points, gamma between them, output black and white.
    static void Levels(TIEBitmap& bitmap, int inBlack, int inWhite, double gamma, int outBlack, int outWhite);
    // Each channel stretched between its 0.5 % and 99.5 % points.
    static void AutoEnhance(TIEBitmap& bitmap);
    // Every channel through the monotone curve through the points (x, y in 0..255, sorted by x on the way);
    // flat beyond the first and the last point. Fewer than two points change nothing.
    static void ColorCurve(TIEBitmap& bitmap, std::vector<QPoint> points);
    static std::array<uint8_t, 256> CurveTable(std::vector<QPoint> points);
    static void Sepia(TIEBitmap& bitmap);
    // Every pixel takes the hue (0..359) and saturation (0..100 %) given, keeping its lightness.
    static void Colorize(TIEBitmap& bitmap, int hue, int saturation);
    // levels (2..255) values per channel.
    static void Posterize(TIEBitmap& bitmap, int levels);

    // ---- Filters and effects (sizes in pixels of this bitmap) ----

    // Unsharp mask: v' = v + amount / 100 (v - blur(v)) where |v - blur(v)| >= threshold.
    static void Sharpen(TIEBitmap& bitmap, double radius, int amount, int threshold);
    // 3 x 3 kernel (rows top to bottom), v' = sum / divisor + bias; the edge pixels repeated outside.
    static void UserFilter(TIEBitmap& bitmap, const std::array<int, 9>& kernel, int divisor, int bias);
    // Gaussian-like blur (three box passes) of the given radius.
    static void Blur(TIEBitmap& bitmap, int radius);
    // Median of each channel over the (2 radius + 1) square.
    static void MedianFilter(TIEBitmap& bitmap, int radius);
    static void Emboss(TIEBitmap& bitmap);
    // Grey morphology of each channel with a square window (an odd side, 3..15).
    static void Morph(TIEBitmap& bitmap, TMorphOp op, int window);
    // Emboss lighting from the luminance: light from azimuth degrees at elevation degrees above the picture,
    // depth scales the slopes, mix (0..100 %) of the lit relief over the picture.
    static void BumpMap(TIEBitmap& bitmap, int azimuth, int elevation, int depth, int mix);
    // Radial magnification inside the circle at centre (pixels) with radius; refraction > 1 magnifies.
    static void Lens(TIEBitmap& bitmap, QPointF centre, double radius, double refraction);
    // Rows shifted sideways by amplitude sin(2 pi (y / wavelength) + phase degrees).
    static void Wave(TIEBitmap& bitmap, double amplitude, double wavelength, int phase);
    // Turns by any angle counter-clockwise with bilinear interpolation; the canvas grows to hold the turned
    // picture and the corners take the background colour.
    static void RotateAngle(TIEBitmap& bitmap, double degreesCounterClockwise, QColor background);
    // A blurred shadow of the picture's outline behind it, offset; the canvas grows to hold both and is
    // transparent elsewhere (the result has an alpha channel).
    static void SoftShadow(TIEBitmap& bitmap, int radius, int offsetX, int offsetY, QColor color);

    // ---- Frequencies ----

    // The centred magnitude spectrum of the luminance, logarithmic, as a grey picture of the same size.
    static TIEBitmap FftSpectrum(const TIEBitmap& bitmap);
    // Keeps (or removes) the frequencies inside region, given as fractions of the centred spectrum (0..1 on
    // both axes, the zero frequency in the middle); the mirrored frequencies go with them so the picture
    // stays real. Only the luminance changes: each channel moves by the change of Y.
    static void FftFilter(TIEBitmap& bitmap, const QRectF& region, bool keep);
};
