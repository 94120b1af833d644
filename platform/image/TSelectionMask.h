// A selection of a picture's pixels: the union of rectangles and ellipses drawn over it, in bitmap
// coordinates. A pixel belongs to the selection when its centre lies inside one of the shapes.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <vector>

struct TSelectionShape {
    QRectF Rect; // the rectangle, or the ellipse's bounding rectangle
    bool Ellipse = false;
};

class TSelectionMask {
public:
    TSelectionMask() = default;
    // The pixels of a picture of the given size that the shapes cover.
    static TSelectionMask FromShapes(const std::vector<TSelectionShape>& shapes, QSize picture);

    bool IsEmpty() const { return fBounds.isEmpty(); }
    // The smallest rectangle holding every selected pixel.
    const QRect& Bounds() const { return fBounds; }
    bool Contains(int x, int y) const {
        return fBounds.contains(x, y) &&
               fInside[size_t(y - fBounds.top()) * size_t(fBounds.width()) + size_t(x - fBounds.left())];
    }
    // The flags of row y (inside Bounds) from column Bounds().left() on: 1 selected, 0 not.
    const uint8_t* Row(int y) const {
        return fInside.data() + size_t(y - fBounds.top()) * size_t(fBounds.width());
    }

private:
    QRect fBounds;
    std::vector<uint8_t> fInside;
};
