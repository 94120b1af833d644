// Pixel regions for the transition effects: rectangles, rectangle lists, polygons (winding fill), ellipses
// and rounded rectangles, combined by union, intersection, exclusive or and difference, held as sorted
// spans per row. One rule decides every edge pixel: pixel (x, y) belongs to a shape when its centre
// (x + 0.5, y + 0.5) lies inside, left and top edges inclusive, right and bottom edges exclusive.
#pragma once

#include <QPointF>
#include <QRect>
#include <vector>

struct TSpan {
    int X0; // first column
    int X1; // one past the last column
};

enum class TRegionOp { And, Or, Xor, Diff };

class TRegion {
public:
    TRegion() = default;

    // Right and bottom are exclusive, as in the Windows drawing interface.
    static TRegion FromRect(int left, int top, int right, int bottom);
    static TRegion FromRect(const QRect& r) {
        return FromRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    }
    // The union of many rectangles (left, top, right exclusive, bottom exclusive each).
    static TRegion FromRects(const std::vector<QRect>& rects);
    // Closed polygons filled by the non-zero winding rule; several polygons fill as one.
    static TRegion FromPolygon(const std::vector<QPointF>& points);
    static TRegion FromPolygons(const std::vector<std::vector<QPointF>>& polygons);
    static TRegion FromEllipse(double left, double top, double right, double bottom);
    // Corners are quarter ellipses of width cornerW and height cornerH.
    static TRegion FromRoundRect(double left, double top, double right, double bottom, double cornerW,
                                 double cornerH);

    TRegion Combined(const TRegion& other, TRegionOp op) const;
    TRegion United(const TRegion& other) const { return Combined(other, TRegionOp::Or); }
    TRegion Intersected(const TRegion& other) const { return Combined(other, TRegionOp::And); }
    TRegion Xored(const TRegion& other) const { return Combined(other, TRegionOp::Xor); }
    TRegion Subtracted(const TRegion& other) const { return Combined(other, TRegionOp::Diff); }
    void Offset(int dx, int dy);

    bool IsEmpty() const { return fSpans.empty(); }
    bool Contains(int x, int y) const;
    QRect BoundingRect() const;
    long long Area() const;

    // Rows fTop .. Bottom() - 1 carry spans; a row outside has none.
    int Top() const { return fTop; }
    int Bottom() const { return fTop + int(fRowStart.empty() ? 0 : fRowStart.size() - 1); }
    const TSpan* RowBegin(int y) const;
    const TSpan* RowEnd(int y) const;

private:
    // Builds from per-row span lists that may overlap or come unsorted.
    static TRegion FromRowLists(int top, std::vector<std::vector<TSpan>>& rows);
    void Trim();

    int fTop = 0;
    std::vector<int> fRowStart; // one per row plus one: index of the row's first span in fSpans
    std::vector<TSpan> fSpans;
};
