// Pack shape regions: every shape fills its rectangle with its own proportions, centred, stays inside it,
// keeps its symmetries, and turns the right way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/IEShapeRegion.h"

namespace {

const TIEShape kShapes[] = {iesHeart,     iesDoubleHeart, iesStar5, iesStar6,         iesFlower2,
                            iesExplosion, iesCloud,       iesCross, iesLightningLeft, iesLightningRight};

// Pixels of a that b lacks plus those b has that a lacks, after mapping a's pixels through f.
template <class F> long long MappedMismatch(const TRegion& a, const TRegion& b, F&& f) {
    long long miss = 0;
    const QRect box = a.BoundingRect().united(b.BoundingRect()).adjusted(-2, -2, 2, 2);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPoint m = f(x, y);
            if (a.Contains(x, y) != b.Contains(m.x(), m.y())) ++miss;
        }
    return miss;
}

std::string Name(TIEShape s) {
    return "shape " + std::to_string(int(s));
}

} // namespace

TEST(IEShapeRegion, EveryShapeFillsItsRectangleCentredAndStaysInside) {
    const QRect rects[] = {{10, 20, 120, 80}, {-30, 5, 70, 150}, {0, 0, 64, 64}};
    for (TIEShape shape : kShapes)
        for (const QRect& r : rects)
            for (double angle : {0.0, 90.0, 180.0, 33.0}) {
                SCOPED_TRACE(Name(shape) + " angle " + std::to_string(angle));
                const TRegion region = IECreateShapeRegion(shape, QRectF(r), iebDefault, angle);
                ASSERT_FALSE(region.IsEmpty());
                const QRect box = region.BoundingRect();
                EXPECT_TRUE(r.contains(box))
                    << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
                // The limiting side is filled (a sharp tip may lose a few rows whose pixel centres it
                // misses); on the other the margins agree to a pixel or two.
                const int dl = box.left() - r.left(), dr = r.right() - box.right();
                const int dt = box.top() - r.top(), db = r.bottom() - box.bottom();
                EXPECT_TRUE((dl <= 3 && dr <= 3) || (dt <= 3 && db <= 3))
                    << dl << " " << dr << " " << dt << " " << db;
                EXPECT_LE(std::abs(dl - dr), 2);
                EXPECT_LE(std::abs(dt - db), 2);
            }
}

TEST(IEShapeRegion, EmptyRectanglesAndUnknownShapesGiveNothing) {
    EXPECT_TRUE(IECreateShapeRegion(iesHeart, QRectF(10, 10, 0, 40), iebDefault, 0).IsEmpty());
    EXPECT_TRUE(IECreateShapeRegion(iesStar5, QRectF(10, 10, -20, 40), iebDefault, 0).IsEmpty());
    EXPECT_TRUE(IECreateShapeRegion(TIEShape(101), QRectF(0, 0, 40, 40), iebDefault, 0).IsEmpty());
    EXPECT_FALSE(IEShapeHasOutline(TIEShape(100)));
    for (TIEShape shape : kShapes) EXPECT_TRUE(IEShapeHasOutline(shape)) << Name(shape);
}

TEST(IEShapeRegion, SymmetricShapesMirrorAboutTheirAxes) {
    // A 200 x 160 rectangle at the origin: mirroring maps column x to 199 - x and row y to 159 - y.
    const QRectF rect(0, 0, 200, 160);
    struct TCase {
        TIEShape Shape;
        bool Upright, Level; // mirror about the upright axis, about the level axis
    };
    const TCase cases[] = {{iesHeart, true, false}, {iesDoubleHeart, true, false}, {iesStar5, true, false},
                           {iesStar6, true, true},  {iesFlower2, true, true},      {iesCloud, true, true},
                           {iesCross, true, false}, {iesExplosion, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(Name(c.Shape));
        const TRegion r = IECreateShapeRegion(c.Shape, rect, iebDefault, 0);
        const long long area = r.Area();
        const long long upright = MappedMismatch(r, r, [](int x, int y) { return QPoint(199 - x, y); });
        const long long level = MappedMismatch(r, r, [](int x, int y) { return QPoint(x, 159 - y); });
        // Pixels whose centres fall on an edge may differ by the edge rule: a few per row at most.
        if (c.Upright)
            EXPECT_LE(upright, 2 * 160) << "of " << area;
        else
            EXPECT_GT(upright, area / 50);
        if (c.Level)
            EXPECT_LE(level, 2 * 200) << "of " << area;
        else
            EXPECT_GT(level, area / 50);
    }
    // The two lightning bolts are each other's mirror image.
    const TRegion left = IECreateShapeRegion(iesLightningLeft, rect, iebDefault, 0);
    const TRegion right = IECreateShapeRegion(iesLightningRight, rect, iebDefault, 0);
    EXPECT_LE(MappedMismatch(left, right, [](int x, int y) { return QPoint(199 - x, y); }), 2 * 160);
    EXPECT_GT(MappedMismatch(left, right, [](int x, int y) { return QPoint(x, y); }), left.Area() / 10);
}

TEST(IEShapeRegion, QuarterAndHalfTurnsTurnClockwiseAboutTheCentre) {
    // In a square, a clockwise quarter turn on screen takes pixel (x, y) to (n - 1 - y, x).
    const int n = 150;
    const QRectF square(0, 0, n, n);
    for (TIEShape shape : kShapes) {
        SCOPED_TRACE(Name(shape));
        const TRegion r0 = IECreateShapeRegion(shape, square, iebDefault, 0);
        const TRegion r90 = IECreateShapeRegion(shape, square, iebDefault, 90);
        const TRegion r180 = IECreateShapeRegion(shape, square, iebDefault, 180);
        const TRegion r270 = IECreateShapeRegion(shape, square, iebDefault, -90);
        const long long tolerance = 2 * n;
        EXPECT_LE(MappedMismatch(r0, r90, [&](int x, int y) { return QPoint(n - 1 - y, x); }), tolerance);
        EXPECT_LE(MappedMismatch(r0, r180, [&](int x, int y) { return QPoint(n - 1 - x, n - 1 - y); }),
                  tolerance);
        EXPECT_LE(MappedMismatch(r0, r270, [&](int x, int y) { return QPoint(y, n - 1 - x); }), tolerance);
    }
    // A half-turned explosion is another burst; the six-pointed star looks the same.
    const TRegion e0 = IECreateShapeRegion(iesExplosion, square, iebDefault, 0);
    const TRegion e180 = IECreateShapeRegion(iesExplosion, square, iebDefault, 180);
    EXPECT_GT(e0.Xored(e180).Area(), e0.Area() / 20);
    const TRegion s0 = IECreateShapeRegion(iesStar6, square, iebDefault, 0);
    const TRegion s180 = IECreateShapeRegion(iesStar6, square, iebDefault, 180);
    EXPECT_LE(s0.Xored(s180).Area(), 2 * n);
}

TEST(IEShapeRegion, TurnedShapesTakeTheTurnedProportions) {
    // The six-pointed star is higher than wide; turned by 90 degrees it is wider than high.
    const QRectF wide(0, 0, 400, 100);
    const QRect upright = IECreateShapeRegion(iesStar6, wide, iebDefault, 0).BoundingRect();
    const QRect turned = IECreateShapeRegion(iesStar6, wide, iebDefault, 90).BoundingRect();
    // Tips are points, so each may lose the pixel row or column whose centre it misses.
    EXPECT_NEAR(upright.height(), 100, 2);
    EXPECT_NEAR(turned.height(), 100, 2);
    EXPECT_NEAR(upright.width(), 87, 2); // 100 * sqrt(3) / 2
    EXPECT_NEAR(turned.width(), 115, 2); // 100 * 2 / sqrt(3)
}

TEST(IEShapeRegion, OverlappingOutlinesFillAsOne) {
    // The two hearts of the double heart overlap in the middle; the overlap is filled, not cancelled.
    const TRegion r = IECreateShapeRegion(iesDoubleHeart, QRectF(0, 0, 500, 290), iebDefault, 0);
    const QRect box = r.BoundingRect();
    EXPECT_TRUE(r.Contains(box.center().x(), box.center().y()));
    // Several shapes drawn together fill as their union.
    auto a = IEShapePolygons(iesStar5, QRectF(0, 0, 100, 100), iebDefault, 0);
    auto b = IEShapePolygons(iesStar5, QRectF(40, 10, 100, 100), iebDefault, 180);
    std::vector<std::vector<QPointF>> both = a;
    both.insert(both.end(), b.begin(), b.end());
    const TRegion together = TRegion::FromPolygons(both);
    const TRegion united = TRegion::FromPolygons(a).United(TRegion::FromPolygons(b));
    EXPECT_TRUE(together.Xored(united).IsEmpty());
}
