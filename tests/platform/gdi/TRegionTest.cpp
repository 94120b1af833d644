// Regions: one edge rule for every shape, winding fill, the four combinations, the rectangle-list builder.
#include <gtest/gtest.h>

#include "platform/gdi/TComplexRegion.h"
#include "platform/gdi/TRegion.h"

namespace {

// The two corner orders trace one outline in opposite directions, which the winding tests rely on.
std::vector<QPointF> Square(double l, double t, double r, double b, bool clockwise = true) {
    if (clockwise) return {{l, t}, {r, t}, {r, b}, {l, b}};
    return {{l, t}, {l, b}, {r, b}, {r, t}};
}

// The xor is empty only when both regions cover the same pixels; the area check confirms it a
// second way.
bool SamePixels(const TRegion& a, const TRegion& b) {
    return a.Xored(b).IsEmpty() && a.Area() == b.Area();
}

} // namespace

TEST(TRegion, RectangleIsHalfOpen) {
    // (1,1,4,3) spans x 1..3 and y 1..2, so 3 x 2 = 6 pixels, and the bounding rectangle has width
    // 3 and height 2.
    const TRegion r = TRegion::FromRect(1, 1, 4, 3);
    EXPECT_EQ(r.Area(), 6);
    EXPECT_TRUE(r.Contains(1, 1));
    EXPECT_TRUE(r.Contains(3, 2));
    EXPECT_FALSE(r.Contains(4, 1));
    EXPECT_FALSE(r.Contains(1, 3));
    EXPECT_EQ(r.BoundingRect(), QRect(1, 1, 3, 2));
    // A zero width, or corners given in reverse order, give an empty region rather than a swapped
    // one.
    EXPECT_TRUE(TRegion::FromRect(2, 2, 2, 9).IsEmpty());
    EXPECT_TRUE(TRegion::FromRect(5, 5, 1, 1).IsEmpty());
}

TEST(TRegion, EveryShapeFollowsThePixelCentreRule) {
    // A rectangle given as polygon, ellipse bounds or rounded rectangle without corners covers the same
    // pixels.
    const TRegion rect = TRegion::FromRect(1, 2, 7, 5);
    EXPECT_TRUE(SamePixels(rect, TRegion::FromPolygon(Square(1, 2, 7, 5))));
    EXPECT_TRUE(SamePixels(rect, TRegion::FromPolygon(Square(1, 2, 7, 5, false))));
    EXPECT_TRUE(SamePixels(rect, TRegion::FromRoundRect(1, 2, 7, 5, 0, 0)));
    // A right triangle on the diagonal x + y = 4: the pixels whose centres lie strictly inside.
    const TRegion tri = TRegion::FromPolygon({{0, 0}, {4, 0}, {0, 4}});
    // A pixel is in when its centre lies strictly inside, x + y + 1 < 4, so rows 0, 1 and 2 give 3
    // + 2 + 1 = 6 pixels; (3,0) has its centre on the edge and stays out.
    EXPECT_EQ(tri.Area(), 6);
    EXPECT_TRUE(tri.Contains(2, 0));
    EXPECT_FALSE(tri.Contains(3, 0));
    EXPECT_TRUE(tri.Contains(0, 2));
    EXPECT_FALSE(tri.Contains(0, 3));
}

TEST(TRegion, PolygonsFillByWinding) {
    // A five-pointed star drawn in one stroke: its centre has winding number 2 and is filled.
    const TRegion star = TRegion::FromPolygon({{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}});
    EXPECT_TRUE(star.Contains(50, 50));
    EXPECT_TRUE(star.Contains(50, 10));
    EXPECT_FALSE(star.Contains(5, 80));
    // Two overlapping squares: the same turning direction unites, opposite directions cut a hole.
    const TRegion same = TRegion::FromPolygons({Square(0, 0, 6, 6), Square(3, 3, 9, 9)});
    const TRegion opposite = TRegion::FromPolygons({Square(0, 0, 6, 6), Square(3, 3, 9, 9, false)});
    // The 3 x 3 overlap has winding 2 and stays filled (72 - 9 = 63); with opposite directions it
    // has winding 0 and becomes a hole (72 - 18 = 54).
    EXPECT_EQ(same.Area(), 36 + 36 - 9);
    EXPECT_TRUE(same.Contains(4, 4));
    EXPECT_EQ(opposite.Area(), 36 + 36 - 18);
    EXPECT_FALSE(opposite.Contains(4, 4));
    EXPECT_TRUE(TRegion::FromPolygon({{0, 0}, {5, 0}}).IsEmpty());
}

TEST(TRegion, EllipseAndRoundedRectangleAreSymmetric) {
    const TRegion e = TRegion::FromEllipse(0, 0, 10, 6);
    EXPECT_EQ(e.BoundingRect(), QRect(0, 0, 10, 6));
    EXPECT_FALSE(e.Contains(0, 0));
    EXPECT_TRUE(e.Contains(5, 3));
    const TRegion rr = TRegion::FromRoundRect(0, 0, 12, 8, 6, 4);
    EXPECT_FALSE(rr.Contains(0, 0));
    EXPECT_TRUE(rr.Contains(6, 0));
    EXPECT_TRUE(rr.Contains(0, 4));
    // The ellipse must match its mirror images within its 10 x 6 box, and the rounded rectangle
    // must match its half turn within 12 x 8.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            if (x < 10 && y < 6) {
                EXPECT_EQ(e.Contains(x, y), e.Contains(9 - x, y));
                EXPECT_EQ(e.Contains(x, y), e.Contains(x, 5 - y));
            }
            EXPECT_EQ(rr.Contains(x, y), rr.Contains(11 - x, 7 - y));
        }
}

TEST(TRegion, Combinations) {
    // Each rectangle is 16 pixels and they overlap in a 2 x 2 block, giving 28, 4, 24 and 12;
    // (1,1) is only in a, (3,3) is in both, (5,5) is only in b.
    const TRegion a = TRegion::FromRect(0, 0, 4, 4), b = TRegion::FromRect(2, 2, 6, 6);
    const struct {
        TRegionOp op;
        long long area;
        bool at11, at33, at55;
    } cases[] = {
        {TRegionOp::Or, 28, true, true, true},
        {TRegionOp::And, 4, false, true, false},
        {TRegionOp::Xor, 24, true, false, true},
        {TRegionOp::Diff, 12, true, false, false},
    };
    for (const auto& c : cases) {
        const TRegion r = a.Combined(b, c.op);
        EXPECT_EQ(r.Area(), c.area) << int(c.op);
        EXPECT_EQ(r.Contains(1, 1), c.at11);
        EXPECT_EQ(r.Contains(3, 3), c.at33);
        EXPECT_EQ(r.Contains(5, 5), c.at55);
    }
    // An empty region absorbs intersection and is neutral for union and xor.
    EXPECT_TRUE(a.Intersected(TRegion()).IsEmpty());
    EXPECT_TRUE(SamePixels(a.United(TRegion()), a));
    EXPECT_TRUE(TRegion().Subtracted(a).IsEmpty());
    EXPECT_TRUE(SamePixels(TRegion().Xored(a), a));
    // Touching rectangles merge into one span per row.
    const TRegion joined = TRegion::FromRect(0, 0, 3, 1).United(TRegion::FromRect(3, 0, 5, 1));
    // [0,3) and [3,5) touch, so row 0 holds one span, not two.
    EXPECT_EQ(joined.RowEnd(0) - joined.RowBegin(0), 1);
    TRegion moved = a;
    moved.Offset(10, -2);
    EXPECT_EQ(moved.BoundingRect(), QRect(10, -2, 4, 4));
}

// The first rectangle reserves 500 slots and the 501st doubles them. The area is the two 4 x 2
// rectangles less their 2 x 1 overlap, plus 499 single pixels in row 10.
TEST(TComplexRegion, GrowsBy500AndUnitesItsRectangles) {
    TComplexRegion cr;
    EXPECT_FALSE(cr.CreateRegion().has_value());
    cr.AddRect(0, 0, 4, 2);
    EXPECT_EQ(cr.Capacity(), 500);
    for (int i = 1; i < 500; ++i) cr.AddRect(i, 10, i + 1, 11);
    EXPECT_EQ(cr.Capacity(), 500);
    cr.AddRect(2, 1, 6, 3);
    EXPECT_EQ(cr.Capacity(), 1000);
    EXPECT_EQ(cr.Count(), 501);
    EXPECT_EQ(cr.Rects().front(), QRect(0, 0, 4, 2));
    EXPECT_EQ(cr.Bounds(), QRect(0, 0, 500, 11));
    const std::optional<TRegion> r = cr.CreateRegion();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Area(), 8 + 8 - 2 + 499);
    // Clear frees the storage too, and an empty builder again yields no region.
    cr.Clear();
    EXPECT_EQ(cr.Capacity(), 0);
    EXPECT_FALSE(cr.CreateRegion().has_value());
}
