// Region builder for many rectangles.
#include "platform/gdi/TComplexRegion.h"

#include <algorithm>
#include <climits>

void TComplexRegion::Clear() {
    fRects.clear();
    fRects.shrink_to_fit();
    fCapacity = 0;
    fLeft = fTop = INT_MAX;
    fRight = fBottom = -INT_MAX;
    fBounds = QRect();
}

void TComplexRegion::AddRect(int left, int top, int right, int bottom) {
    if (int(fRects.size()) == fCapacity) {
        fCapacity += 500;
        fRects.reserve(size_t(fCapacity));
    }
    // Stored as left, top, width, height; an inverted rectangle stays in the list but covers nothing.
    fRects.push_back(QRect(left, top, right - left, bottom - top));
    fLeft = std::min(fLeft, left);
    fTop = std::min(fTop, top);
    fRight = std::max(fRight, right);
    fBottom = std::max(fBottom, bottom);
    fBounds = QRect(fLeft, fTop, fRight - fLeft, fBottom - fTop);
}

std::optional<TRegion> TComplexRegion::CreateRegion() const {
    if (fCapacity == 0) return std::nullopt;
    return TRegion::FromRects(fRects);
}
