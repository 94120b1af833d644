// Maps a rectangle of a picture onto a convex quadrilateral or a parallelogram of another (perspective and
// skewed faces of the page, cube and twist effects), sampling the nearest source pixel.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/image/TIEBitmap.h"

// Corners upper-left, upper-right, lower-right, lower-left: the images of srcRect's corners in that order.
using TQuad = std::array<QPointF, 4>;

// A shading laid over the columns [X0, X1) of what a face draws, as BlendRowColor lays it: weight / 1024 of
// the colour (0xAARRGGBB). Drawing and shading a row together reads the frame once.
struct TQuadShade {
    int X0 = 0, X1 = 0;
    uint32_t Colour = 0;
    int Weight = 0;
};

// Covers the pixels of dst whose centres lie inside quad (left and top edges included, right and bottom
// excluded), each with the source pixel its centre maps to; samples outside src are taken from its nearest
// edge. A quadrilateral of no area (a face seen edge-on) or an empty source draws nothing.
// With a clip, only pixels inside it are drawn; with a shade, the drawn pixels in its columns are shaded.
void MapQuad(TIEBitmap& dst, const TQuad& quad, const TIEBitmap& src, const QRect& srcRect,
             const QRect* clip = nullptr, const TQuadShade* shade = nullptr);

// The parallelogram of the images of srcRect's upper-left (p0), upper-right (p1) and lower-left (p2) corners.
void MapParallelogram(TIEBitmap& dst, QPointF p0, QPointF p1, QPointF p2, const TIEBitmap& src,
                      const QRect& srcRect, const QRect* clip = nullptr);

// Fills the pixels of dst that none of the quads covers (by the same rule as MapQuad) with color; faces that
// MapQuad would not draw cover nothing.
void FillOutsideQuads(TIEBitmap& dst, std::initializer_list<TQuad> quads, QColor color);

// Calls run(y, x0, x1) for every run [x0, x1) of row y of area that none of the quads covers (by the same
// rule as FillOutsideQuads; at most eight quads count in a row), so a face's surroundings can be drawn
// without first drawing under the face.
void ForEachRunOutsideQuads(const QRect& area, std::initializer_list<TQuad> quads,
                            const std::function<void(int y, int x0, int x1)>& run);
