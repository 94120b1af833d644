// Selections as pixel masks.
#include "platform/image/TSelectionMask.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether the pixel centre (px, py) lies inside the shape.
bool CentreInside(const TSelectionShape& shape, double px, double py) {
    const QRectF& r = shape.Rect;
    // The rectangle is half-open: a centre on the right or bottom edge is outside. The ellipse
    // test maps the centre into unit-circle coordinates and needs a non-zero width and height,
    // which FromShapes ensures by skipping flat shapes. For example, with Rect (0, 0, 4, 2), a = 2
    // and b = 1, so the centre (0.5, 0.5) gives dx = -0.75 and dy = -0.5; the sum 0.8125 is at
    // most 1, so it is inside.
    if (!shape.Ellipse) return px >= r.left() && px < r.right() && py >= r.top() && py < r.bottom();
    const double a = r.width() / 2, b = r.height() / 2;
    const double dx = (px - (r.left() + a)) / a, dy = (py - (r.top() + b)) / b;
    return dx * dx + dy * dy <= 1.0;
}

// The pixels whose centres may lie inside the shape, within the picture.
QRect Reach(const TSelectionShape& shape, QSize picture) {
    const QRectF r = shape.Rect.normalized();
    // Floor and ceil take every pixel whose centre could fall inside. For example, a left of 1.6
    // and a right of 3.2 give columns 1 to 3, clipped to the picture.
    const int x0 = std::max(0, int(std::floor(r.left()))), y0 = std::max(0, int(std::floor(r.top())));
    const int x1 = std::min(picture.width(), int(std::ceil(r.right())));
    const int y1 = std::min(picture.height(), int(std::ceil(r.bottom())));
    // A shape wholly off the picture reaches nothing.
    if (x1 <= x0 || y1 <= y0) return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

TSelectionMask TSelectionMask::FromShapes(const std::vector<TSelectionShape>& given, QSize picture) {
    TSelectionMask mask;
    std::vector<TSelectionShape> shapes;
    QRect reach;
    // The shape is taken by value, so normalizing it leaves the caller's vector untouched.
    for (TSelectionShape shape : given) {
        shape.Rect = shape.Rect.normalized();
        if (shape.Rect.width() <= 0 || shape.Rect.height() <= 0) continue;
        const QRect r = Reach(shape, picture);
        if (r.isEmpty()) continue;
        shapes.push_back(shape);
        // The union of QRects is the bounding rectangle of every kept shape's reach.
        reach |= r;
    }
    if (reach.isEmpty()) return mask;
    std::vector<uint8_t> inside(size_t(reach.width()) * size_t(reach.height()), 0);
    for (const TSelectionShape& shape : shapes) {
        const QRect r = Reach(shape, picture);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The pointer is shifted back by reach.left(), so row[x] takes picture columns.
            // QRect's right() and bottom() are inclusive, hence the <= loops. Overlapping shapes
            // just set 1 again.
            uint8_t* row = inside.data() + size_t(y - reach.top()) * size_t(reach.width()) - reach.left();
            for (int x = r.left(); x <= r.right(); ++x)
                if (CentreInside(shape, x + 0.5, y + 0.5)) row[x] = 1;
        }
    }
    // The bounds shrink to the pixels actually taken.
    int left = reach.right() + 1, right = reach.left() - 1, top = reach.bottom() + 1,
        bottom = reach.top() - 1;
    for (int y = reach.top(); y <= reach.bottom(); ++y) {
        const uint8_t* row = inside.data() + size_t(y - reach.top()) * size_t(reach.width());
        for (int x = 0; x < reach.width(); ++x)
            if (row[x]) {
                left = std::min(left, reach.left() + x);
                right = std::max(right, reach.left() + x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    // Nothing was taken, for example when a thin ellipse covers no pixel centre, so the mask stays
    // empty.
    if (right < left) return mask;
    mask.fBounds = QRect(QPoint(left, top), QPoint(right, bottom));
    mask.fInside.resize(size_t(mask.fBounds.width()) * size_t(mask.fBounds.height()));
    // Only the columns from left to right of each taken row are copied into the tighter buffer.
    for (int y = top; y <= bottom; ++y)
        std::copy_n(inside.data() + size_t(y - reach.top()) * size_t(reach.width()) + (left - reach.left()),
                    mask.fBounds.width(),
                    mask.fInside.data() + size_t(y - top) * size_t(mask.fBounds.width()));
    return mask;
}
