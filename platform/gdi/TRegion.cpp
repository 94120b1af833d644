// Pixel regions held as sorted, disjoint spans per row.
#include "platform/gdi/TRegion.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// First pixel index whose centre lies at or beyond the coordinate v.
inline int CentreCeil(double v) {
    // As a left edge, v = 2.5 gives 2, since pixel 2's centre lies exactly on it; v = 2.6 gives 3.
    // As a right edge the result is the first pixel left out, which makes spans exclusive at X1.
    return int(std::ceil(v - 0.5));
}

// Sorts the spans of one row and merges those that overlap or touch; returns the new end.
TSpan* NormaliseRow(TSpan* begin, TSpan* end) {
    // Zero or one span is already sorted and merged.
    if (end - begin <= 1) return end;
    std::sort(begin, end, [](const TSpan& a, const TSpan& b) { return a.X0 < b.X0; });
    TSpan* out = begin;
    for (TSpan* s = begin + 1; s != end; ++s) {
        // Touching spans merge too, so [0, 3) and [3, 5) become [0, 5); rows therefore never hold
        // adjacent spans.
        if (s->X0 <= out->X1)
            out->X1 = std::max(out->X1, s->X1);
        else
            *++out = *s;
    }
    return out + 1;
}

} // namespace

// One span per row, so row i's span sits at index i and fRowStart is simply 0 .. rows. A zero or
// negative width or height gives the empty region.
TRegion TRegion::FromRect(int left, int top, int right, int bottom) {
    TRegion r;
    if (right <= left || bottom <= top) return r;
    r.fTop = top;
    r.fRowStart.resize(size_t(bottom - top) + 1);
    r.fSpans.assign(size_t(bottom - top), TSpan{left, right});
    for (size_t i = 0; i < r.fRowStart.size(); ++i) r.fRowStart[i] = int(i);
    return r;
}

// A counting sort by row: find the row range, count spans per row, turn the counts into start
// offsets, scatter every rectangle's span into its rows, then sort and merge each row and pack the
// rows together in place.
TRegion TRegion::FromRects(const std::vector<QRect>& rects) {
    TRegion r;
    int top = INT_MAX, bottom = INT_MIN;
    for (const QRect& q : rects) {
        // QRect here carries left, top, right exclusive, bottom exclusive in x(), y(), width(), height().
        if (q.width() <= 0 || q.height() <= 0) continue;
        top = std::min(top, q.top());
        bottom = std::max(bottom, q.top() + q.height());
    }
    // No rectangle with positive width and height: empty region.
    if (top >= bottom) return r;
    const int rows = bottom - top;
    std::vector<int> count(size_t(rows) + 1, 0);
    for (const QRect& q : rects) {
        if (q.width() <= 0 || q.height() <= 0) continue;
        for (int y = q.top(); y < q.top() + q.height(); ++y) ++count[size_t(y - top)];
    }
    std::vector<int> start(size_t(rows) + 1, 0);
    // Prefix sums: counts 2, 0, 1 give starts 0, 2, 2, 3, the last being the total.
    for (int i = 0; i < rows; ++i) start[size_t(i) + 1] = start[size_t(i)] + count[size_t(i)];
    std::vector<TSpan> spans(static_cast<size_t>(start[size_t(rows)]));
    // Per-row write cursors, advanced as spans are placed.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const QRect& q : rects) {
        if (q.width() <= 0 || q.height() <= 0) continue;
        for (int y = q.top(); y < q.top() + q.height(); ++y)
            spans[size_t(fill[size_t(y - top)]++)] = TSpan{q.left(), q.left() + q.width()};
    }
    r.fTop = top;
    r.fRowStart.resize(size_t(rows) + 1);
    size_t out = 0;
    for (int i = 0; i < rows; ++i) {
        r.fRowStart[size_t(i)] = int(out);
        TSpan* b = spans.data() + start[size_t(i)];
        TSpan* e = NormaliseRow(b, spans.data() + start[size_t(i) + 1]);
        // Packing in place is sound because merging only shrinks rows, so out never passes the
        // start of the row being read.
        for (TSpan* s = b; s != e; ++s) spans[out++] = *s;
    }
    r.fRowStart[size_t(rows)] = int(out);
    spans.resize(out);
    r.fSpans = std::move(spans);
    r.Trim();
    return r;
}

TRegion TRegion::FromPolygon(const std::vector<QPointF>& points) {
    return FromPolygons({points});
}

// Each polygon contributes the edges between consecutive points plus the closing edge. Polygons
// with fewer than three points, horizontal edges and edges with non-finite coordinates add
// nothing. Every edge is stored top to bottom, and Dir keeps its original direction (+1 downward)
// for the winding count.
TRegion TRegion::FromPolygons(const std::vector<std::vector<QPointF>>& polygons) {
    struct TEdge {
        double X0, Y0, X1, Y1;
        int Dir;
    };
    std::vector<TEdge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : polygons) {
        const size_t n = poly.size();
        if (n < 3) continue;
        for (size_t i = 0; i < n; ++i) {
            const QPointF& a = poly[i];
            const QPointF& b = poly[(i + 1) % n];
            if (a.y() == b.y() || !std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
                !std::isfinite(b.y()))
                continue;
            if (a.y() < b.y())
                edges.push_back({a.x(), a.y(), b.x(), b.y(), 1});
            else
                edges.push_back({b.x(), b.y(), a.x(), a.y(), -1});
            minY = std::min({minY, a.y(), b.y()});
            maxY = std::max({maxY, a.y(), b.y()});
        }
    }
    TRegion r;
    if (edges.empty()) return r;
    // Keep the coordinates within a range where int arithmetic is safe.
    const double limit = 1e8;
    minY = std::max(minY, -limit);
    maxY = std::min(maxY, limit);
    // Rows run from the first row whose centre is at or below minY to the first whose centre is at
    // or below maxY, exclusive. An edge from Y0 to Y1 crosses rows CentreCeil(Y0) ..
    // CentreCeil(Y1) - 1, so a vertex exactly on a row centre is counted once, by the edge that
    // starts there.
    const int top = CentreCeil(minY), bottom = CentreCeil(maxY);
    if (top >= bottom) return r;
    const int rows = bottom - top;
    // Crossings are counted per row first, so a frame with hundreds of polygons needs no sort of the whole.
    std::vector<int> start(size_t(rows) + 1, 0);
    for (const TEdge& e : edges) {
        const int r0 = std::max(CentreCeil(e.Y0), top), r1 = std::min(CentreCeil(e.Y1), bottom);
        // Counting into start[i + 1] lets the running sum below turn the counts straight into row
        // offsets.
        for (int y = r0; y < r1; ++y) ++start[size_t(y - top) + 1];
    }
    for (int i = 0; i < rows; ++i) start[size_t(i) + 1] += start[size_t(i)];
    struct TCross {
        double X;
        int Dir;
    };
    std::vector<TCross> cross(static_cast<size_t>(start[size_t(rows)]));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const TEdge& e : edges) {
        const int r0 = std::max(CentreCeil(e.Y0), top), r1 = std::min(CentreCeil(e.Y1), bottom);
        // The denominator is never zero because horizontal edges were skipped.
        const double slope = (e.X1 - e.X0) / (e.Y1 - e.Y0);
        for (int y = r0; y < r1; ++y) {
            const double yc = y + 0.5;
            // The edge's x where it crosses the row's centre line.
            cross[size_t(fill[size_t(y - top)]++)] = TCross{e.X0 + (yc - e.Y0) * slope, e.Dir};
        }
    }
    r.fTop = top;
    r.fRowStart.resize(size_t(rows) + 1);
    for (int i = 0; i < rows; ++i) {
        r.fRowStart[size_t(i)] = int(r.fSpans.size());
        TCross* b = cross.data() + start[size_t(i)];
        TCross* e = cross.data() + start[size_t(i) + 1];
        std::sort(b, e, [](const TCross& p, const TCross& q) { return p.X < q.X; });
        int winding = 0;
        double spanStart = 0;
        const size_t rowFirst = r.fSpans.size();
        for (TCross* c = b; c != e; ++c) {
            const int before = winding;
            winding += c->Dir;
            // Non-zero rule: a span opens when the winding leaves 0 and closes when it returns to
            // 0. Two overlapping squares turned the same way give 0, 1, 2, 1, 0, hence one span
            // over their union.
            if (before == 0 && winding != 0)
                spanStart = c->X;
            else if (before != 0 && winding == 0) {
                // Clamped before conversion to int; x0 is the first pixel whose centre is inside
                // and x1 the first outside.
                const int x0 = CentreCeil(std::max(spanStart, -limit));
                const int x1 = CentreCeil(std::min(c->X, limit));
                if (x1 > x0) {
                    // Crossings are sorted, so each new span starts at or after the previous one;
                    // rowFirst keeps a span from merging into the last span of the row above.
                    // Spans that round to nothing are dropped.
                    if (r.fSpans.size() > rowFirst && r.fSpans.back().X1 >= x0)
                        r.fSpans.back().X1 = std::max(r.fSpans.back().X1, x1);
                    else
                        r.fSpans.push_back({x0, x1});
                }
            }
        }
    }
    r.fRowStart[size_t(rows)] = int(r.fSpans.size());
    // Rows at either end may have ended up with no spans, for example when every span rounded
    // away.
    r.Trim();
    return r;
}

// For each row centre, the half-width follows from the ellipse equation. For a box from 0 to 10,
// row 0 has centre 0.5, dy = -0.9 and half = 5 x sqrt(0.19), about 2.18. That gives x0 =
// CentreCeil(2.82) = 3 and x1 = CentreCeil(7.18) = 7, so pixels 3 to 6.
TRegion TRegion::FromEllipse(double left, double top, double right, double bottom) {
    TRegion r;
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    if (rx <= 0 || ry <= 0) return r;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const int y0 = CentreCeil(top), y1 = CentreCeil(bottom);
    r.fTop = y0;
    r.fRowStart.resize(size_t(std::max(y1 - y0, 0)) + 1);
    for (int y = y0; y < y1; ++y) {
        // Set before the skip, so a row without a span still gets an empty range.
        r.fRowStart[size_t(y - y0)] = int(r.fSpans.size());
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy >= 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        const int x0 = CentreCeil(cx - half), x1 = CentreCeil(cx + half);
        if (x1 > x0) r.fSpans.push_back({x0, x1});
    }
    // Closes the last row's range.
    r.fRowStart.back() = int(r.fSpans.size());
    r.Trim();
    return r;
}

TRegion TRegion::FromRoundRect(double left, double top, double right, double bottom, double cornerW,
                               double cornerH) {
    TRegion r;
    if (right <= left || bottom <= top) return r;
    // Corner sizes are clamped to the rectangle, so each radius is at most half a side; zero
    // corners give a plain rectangle under the centre rule.
    const double rx = std::clamp(cornerW, 0.0, right - left) / 2;
    const double ry = std::clamp(cornerH, 0.0, bottom - top) / 2;
    const int y0 = CentreCeil(top), y1 = CentreCeil(bottom);
    r.fTop = y0;
    r.fRowStart.resize(size_t(std::max(y1 - y0, 0)) + 1);
    for (int y = y0; y < y1; ++y) {
        r.fRowStart[size_t(y - y0)] = int(r.fSpans.size());
        const double yc = y + 0.5;
        double inset = 0;
        if (rx > 0 && ry > 0) {
            double dy = 0;
            if (yc < top + ry)
                dy = (top + ry - yc) / ry;
            else if (yc > bottom - ry)
                dy = (yc - (bottom - ry)) / ry;
            if (dy >= 1) continue;
            // dy is how deep the row centre lies in a corner band, as a fraction of ry. With rx =
            // ry = 2 and top = 0, row 0 has dy = 0.75 and inset = 2 x (1 - sqrt(0.4375)), about
            // 0.68, so x0 = CentreCeil(left + 0.68).
            inset = rx * (1 - std::sqrt(1 - dy * dy));
        }
        const int x0 = CentreCeil(left + inset), x1 = CentreCeil(right - inset);
        if (x1 > x0) r.fSpans.push_back({x0, x1});
    }
    r.fRowStart.back() = int(r.fSpans.size());
    r.Trim();
    return r;
}

TRegion TRegion::Combined(const TRegion& other, TRegionOp op) const {
    const TRegion& a = *this;
    const TRegion& b = other;
    if (a.IsEmpty() && b.IsEmpty()) return {};
    // Empty operands are settled without a sweep: And with an empty side is empty, anything with
    // an empty b is a, and an empty a gives b except for Diff.
    if (op == TRegionOp::And && (a.IsEmpty() || b.IsEmpty())) return {};
    if (b.IsEmpty()) return a;
    if (a.IsEmpty()) return op == TRegionOp::Diff ? TRegion() : b;
    // Only rows that can hold a result are swept: the overlap for And, a's rows for Diff, and the
    // union for Or and Xor.
    int top, bottom;
    if (op == TRegionOp::And) {
        top = std::max(a.Top(), b.Top());
        bottom = std::min(a.Bottom(), b.Bottom());
    } else if (op == TRegionOp::Diff) {
        top = a.Top();
        bottom = a.Bottom();
    } else {
        top = std::min(a.Top(), b.Top());
        bottom = std::max(a.Bottom(), b.Bottom());
    }
    TRegion r;
    if (top >= bottom) return r;
    r.fTop = top;
    r.fRowStart.resize(size_t(bottom - top) + 1);
    auto inside = [op](bool ia, bool ib) {
        switch (op) {
        case TRegionOp::And:
            return ia && ib;
        case TRegionOp::Or:
            return ia || ib;
        case TRegionOp::Xor:
            return ia != ib;
        case TRegionOp::Diff:
            return ia && !ib;
        }
        return false;
    };
    for (int y = top; y < bottom; ++y) {
        r.fRowStart[size_t(y - top)] = int(r.fSpans.size());
        const TSpan *pa = a.RowBegin(y), *ea = a.RowEnd(y), *pb = b.RowBegin(y), *eb = b.RowEnd(y);
        // Sweep over the span edges of both rows; each edge toggles membership of its region.
        bool ia = false, ib = false, in = false;
        int spanStart = 0;
        while (pa != ea || pb != eb) {
            // Each row's next event is the X0 of its current span while outside and the X1 while
            // inside; an exhausted row reports INT_MAX so the other row drives the sweep.
            const int xa = pa == ea ? INT_MAX : (ia ? pa->X1 : pa->X0);
            const int xb = pb == eb ? INT_MAX : (ib ? pb->X1 : pb->X0);
            const int x = std::min(xa, xb);
            // Equal edges are taken in one step. For Or with a = [0, 5) and b = [5, 8), a leaves
            // and b enters together at 5, so the result stays inside and gives one span [0, 8).
            if (xa == x) {
                if (ia) ++pa;
                ia = !ia;
            }
            if (xb == x) {
                if (ib) ++pb;
                ib = !ib;
            }
            const bool now = inside(ia, ib);
            if (now && !in)
                spanStart = x;
            else if (!now && in && x > spanStart)
                r.fSpans.push_back({spanStart, x});
            in = now;
        }
    }
    r.fRowStart.back() = int(r.fSpans.size());
    r.Trim();
    return r;
}

// fRowStart holds indices into fSpans, so moving rows needs only fTop.
void TRegion::Offset(int dx, int dy) {
    fTop += dy;
    for (TSpan& s : fSpans) {
        s.X0 += dx;
        s.X1 += dx;
    }
}

// A row outside the region yields an empty range, so the answer is false.
bool TRegion::Contains(int x, int y) const {
    for (const TSpan* s = RowBegin(y); s != RowEnd(y); ++s)
        if (x >= s->X0 && x < s->X1) return true;
    return false;
}

// The vertical extent comes from fTop and Bottom(), which Trim keeps tight; the horizontal extent
// is the widest span bounds over all rows.
QRect TRegion::BoundingRect() const {
    if (IsEmpty()) return {};
    int x0 = INT_MAX, x1 = INT_MIN;
    for (const TSpan& s : fSpans) {
        x0 = std::min(x0, s.X0);
        x1 = std::max(x1, s.X1);
    }
    return QRect(x0, fTop, x1 - x0, Bottom() - fTop);
}

long long TRegion::Area() const {
    long long a = 0;
    // Summed in long long so areas beyond the int range do not overflow.
    for (const TSpan& s : fSpans) a += s.X1 - s.X0;
    return a;
}

const TSpan* TRegion::RowBegin(int y) const {
    // Begin and end are the same pointer, so loops over such a row run zero times. An empty region
    // has Bottom() == fTop, so every y falls here.
    if (y < fTop || y >= Bottom()) return fSpans.data();
    return fSpans.data() + fRowStart[size_t(y - fTop)];
}

const TSpan* TRegion::RowEnd(int y) const {
    if (y < fTop || y >= Bottom()) return fSpans.data();
    return fSpans.data() + fRowStart[size_t(y - fTop) + 1];
}

void TRegion::Trim() {
    // With no spans the region takes the one empty form: no rows, fTop 0.
    if (fSpans.empty()) {
        fRowStart.clear();
        fTop = 0;
        return;
    }
    // Drop empty rows at both ends so Top and Bottom describe the region's true extent.
    const int rows = int(fRowStart.size()) - 1;
    int first = 0, last = rows;
    while (first < rows && fRowStart[size_t(first)] == fRowStart[size_t(first) + 1]) ++first;
    while (last > first && fRowStart[size_t(last) - 1] == fRowStart[size_t(last)]) --last;
    if (first == 0 && last == rows) return;
    // The tail is erased first so the front erase uses unchanged indices; entries stay absolute
    // indices into fSpans. Starts 0, 0, 2, 3, 3 (rows 0 and 3 empty) give first = 1 and last = 3,
    // leaving 0, 2, 3 with fTop raised by 1.
    fRowStart.erase(fRowStart.begin() + last + 1, fRowStart.end());
    fRowStart.erase(fRowStart.begin(), fRowStart.begin() + first);
    fTop += first;
}
