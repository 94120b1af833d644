// The image layer's processing operations on TIEBitmap: exact quarter turns, flips, resampling with the
// stored filter numbers, and the average colour the full-screen background uses.
#pragma once

#include "platform/image/TIEBitmap.h"

#include <QColor>
#include <cstdint>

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
};
