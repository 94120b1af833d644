// The ready-made pan and zoom motions: the start and end rectangles of each preset for a picture shown in a
// client area of a given size.
#pragma once

#include <QRect>

#include "transitions/TransitionCatalogue.h"

// Fills startRect and endRect (in the picture's pixels) for panZoomType. zoomPercent below 2 acts as 20.
// Every rectangle is at least one pixel wide and high; an empty client area, a picture of six pixels or less
// in either direction, or an unknown preset gives the whole picture for both.
void GetPanZoomEffectStartEndRects(int clientWidth, int clientHeight, int bitmapWidth, int bitmapHeight,
                                   TIEPanZoomType panZoomType, int zoomPercent, QRect& startRect,
                                   QRect& endRect);
