// Regions of the image pack's shapes: each shape is an outline of its own proportions, fitted into a
// rectangle with that aspect ratio kept, centred, and turned about its centre by an angle in degrees.
#pragma once

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <vector>

#include "platform/gdi/IEShapes.h"
#include "platform/gdi/TRegion.h"

// How a shape fills its rectangle: iebDefault keeps the shape's own aspect ratio, centred.
enum TIEShapeBound : uint8_t { iebDefault };

// True for the shapes that have an outline here.
bool IEShapeHasOutline(TIEShape shape);

// The shape's outline polygons (several fill as one) fitted into rect, a geometric rectangle (pixel edges,
// so QRectF(0, 0, w, h) is a whole w x h picture), turned clockwise on screen by angle degrees. All polygons
// run the same way round, so shapes drawn together by the non-zero rule fill as their union. Empty for an
// empty or inverted rectangle and for shapes without an outline.
std::vector<std::vector<QPointF>> IEShapePolygons(TIEShape shape, const QRectF& rect, TIEShapeBound bound,
                                                  double angle);

// The pixels of the shape fitted into rect and turned by angle (centre rule of TRegion).
TRegion IECreateShapeRegion(TIEShape shape, const QRectF& rect, TIEShapeBound bound, double angle);
