// Collects many rectangles (letter scans, bar patterns) and turns them into one region. The store grows by
// 500 rectangles at a time, since a pattern can hold thousands.
#pragma once

#include <QRect>
#include <optional>
#include <vector>

#include "platform/gdi/TRegion.h"

class TComplexRegion {
public:
    TComplexRegion() { Clear(); }

    void Clear();
    // Right and bottom exclusive.
    void AddRect(int left, int top, int right, int bottom);
    // No region when nothing was ever added.
    std::optional<TRegion> CreateRegion() const;

    int Count() const { return int(fRects.size()); }
    int Capacity() const { return fCapacity; }
    // Union bounds of the rectangles added: left, top, right, bottom.
    QRect Bounds() const { return fBounds; }
    const std::vector<QRect>& Rects() const { return fRects; }

private:
    std::vector<QRect> fRects;
    int fCapacity = 0;
    QRect fBounds;
    int fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
};
