// Outlines of the pack's shapes and their regions fitted into rectangles.
//
// Every outline is built once in its own coordinates (x to the right, y downwards, any unit); its bounding
// box gives the shape's proportions. Fitting turns the outline about the centre of that box, takes the box
// of the turned outline, scales it uniformly to the largest size that fits the rectangle and centres it.
#include "platform/gdi/IEShapeRegion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace {

using TPolygon = std::vector<QPointF>;
using TOutline = std::vector<TPolygon>;

constexpr double kPi = 3.14159265358979323846;

double SignedArea(const TPolygon& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % n];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return a / 2;
}

// All polygons clockwise on screen (positive area with y downwards), so overlapping parts add up under the
// non-zero rule instead of cancelling.
void Orient(TOutline& outline) {
    for (TPolygon& p : outline)
        if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
}

// Heart: the classic heart curve x = 16 sin^3 t, y = -(13 cos t - 5 cos 2t - 2 cos 3t - cos 4t), 96 points;
// two round lobes on top with a notch between them, a point at the bottom; symmetric about its upright
// axis; about 32 wide and 29 high.
TPolygon HeartPolygon(double dx) {
    TPolygon p;
    const int n = 96;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        const double s = std::sin(t);
        p.emplace_back(dx + 16 * s * s * s,
                       -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)));
    }
    return p;
}

// Star with `points` tips of radius 1 and inner corners of radius `inner`, one tip straight up.
TPolygon StarPolygon(int points, double inner) {
    TPolygon p;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = -kPi / 2 + kPi * i / points;
        const double r = i % 2 ? inner : 1.0;
        p.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

TOutline BuildOutline(TIEShape shape) {
    TOutline o;
    switch (shape) {
    case iesHeart:
        o.push_back(HeartPolygon(0));
        break;
    case iesDoubleHeart:
        // Two equal hearts side by side, their inner lobes overlapping by 14 of their 32 units: about 50
        // wide and 29 high, symmetric about the upright axis between them.
        o.push_back(HeartPolygon(-9));
        o.push_back(HeartPolygon(9));
        break;
    case iesStar5:
        // Regular five-pointed star, tip up; inner corners at 0.382 of the tip radius, so the tips' edges
        // run in straight lines (the pentagram); about 1.90 wide and 1.81 high; symmetric about the upright.
        o.push_back(StarPolygon(5, 0.381966));
        break;
    case iesStar6:
        // Six-pointed star (two crossed triangles), tips up and down; inner corners at 1/sqrt(3) of the tip
        // radius; 1.73 wide and 2 high; symmetric about both axes.
        o.push_back(StarPolygon(6, 1 / std::sqrt(3.0)));
        break;
    case iesFlower2: {
        // Flower of six round petals, one pointing up: radius 0.6 + 0.4 |cos 3a| at angle a from the
        // upright, 180 points; the petals meet in notches at radius 0.6. Symmetric about both axes.
        TPolygon p;
        const int n = 180;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            const double r = 0.6 + 0.4 * std::abs(std::cos(3 * a));
            p.emplace_back(r * std::sin(a), -r * std::cos(a));
        }
        o.push_back(p);
        break;
    }
    case iesExplosion: {
        // Burst of 14 uneven spikes: tips and inner corners alternate round the centre at irregular radii
        // and angles (table below), so the shape has no symmetry and a half turn shows a different burst.
        static const double tips[14][2] = {{0, 1.00},   {24, 0.84},  {50, 0.97},  {77, 0.80},  {101, 0.93},
                                           {127, 0.86}, {153, 1.00}, {180, 0.82}, {204, 0.95}, {229, 0.78},
                                           {256, 0.98}, {283, 0.85}, {308, 0.91}, {334, 0.80}};
        static const double inner[14] = {0.58, 0.62, 0.55, 0.61, 0.57, 0.64, 0.54,
                                         0.60, 0.57, 0.63, 0.56, 0.60, 0.59, 0.62};
        TPolygon p;
        for (int i = 0; i < 14; ++i) {
            const double a = tips[i][0] * kPi / 180;
            const double next = (i + 1 < 14 ? tips[i + 1][0] : 360.0) * kPi / 180;
            const double mid = (a + next) / 2;
            p.emplace_back(tips[i][1] * std::sin(a), -tips[i][1] * std::cos(a));
            p.emplace_back(inner[i] * std::sin(mid), -inner[i] * std::cos(mid));
        }
        o.push_back(p);
        break;
    }
    case iesCloud: {
        // Cloud: ten round bumps standing on an ellipse of half axes 1 and 0.62. The bumps join at points
        // of the ellipse 36 degrees apart, one straight above and one straight below the centre; each bump
        // is a half ellipse over its chord, bulging outwards by 0.8 of the half chord (16 points each).
        // Symmetric about the upright axis.
        std::array<QPointF, 10> joint;
        for (int k = 0; k < 10; ++k) {
            const double a = kPi / 2 + k * 2 * kPi / 10;
            joint[size_t(k)] = QPointF(std::cos(a), 0.62 * std::sin(a));
        }
        TPolygon p;
        for (int k = 0; k < 10; ++k) {
            const QPointF a = joint[size_t(k)], b = joint[size_t((k + 1) % 10)];
            const QPointF m = (a + b) / 2;
            const double c = std::hypot(b.x() - a.x(), b.y() - a.y()) / 2;
            const QPointF u = (b - a) / (2 * c);
            QPointF n(-u.y(), u.x());
            if (n.x() * m.x() + n.y() * m.y() < 0) n = -n;
            for (int i = 0; i < 16; ++i) {
                const double phi = kPi * i / 16;
                p.push_back(m - u * (c * std::cos(phi)) + n * (0.8 * c * std::sin(phi)));
            }
        }
        o.push_back(p);
        break;
    }
    case iesCross:
        // Latin cross in a square of side 1: the upright spans x 0.32..0.68 over the full height, the
        // crossbar spans the full width at y 0.12..0.44, above the centre. Symmetric about the upright; the
        // centre of the square lies below the crossbar, so a larger cross does not contain a smaller one.
        o.push_back({{0.32, 0},
                     {0.68, 0},
                     {0.68, 0.12},
                     {1, 0.12},
                     {1, 0.44},
                     {0.68, 0.44},
                     {0.68, 1},
                     {0.32, 1},
                     {0.32, 0.44},
                     {0, 0.44},
                     {0, 0.12},
                     {0.32, 0.12}});
        break;
    case iesLightningLeft:
    case iesLightningRight: {
        // Lightning bolt in a box about 9.2 wide and 16 high: a broad upper stroke from the top edge
        // (x 5..10) down to a step at y 6.2, then a narrower stroke down to the tip at the bottom left
        // (1.5, 16), with the step's back edge at y 8.8. iesLightningRight is its mirror image, tip at the
        // bottom right.
        TPolygon p = {{5, 0}, {10, 0}, {6.5, 6.2}, {9.5, 6.2}, {1.5, 16}, {4, 8.8}, {0.8, 8.8}};
        if (shape == iesLightningRight)
            for (QPointF& q : p) q.setX(10.8 - q.x());
        o.push_back(p);
        break;
    }
    }
    Orient(o);
    return o;
}

const TOutline& Outline(TIEShape shape) {
    static std::mutex lock;
    static std::array<TOutline, 256> cache;
    static std::array<bool, 256> built{};
    const std::lock_guard<std::mutex> guard(lock);
    if (!built[shape]) {
        cache[shape] = BuildOutline(shape);
        built[shape] = true;
    }
    return cache[shape];
}

} // namespace

bool IEShapeHasOutline(TIEShape shape) {
    return !Outline(shape).empty();
}

std::vector<std::vector<QPointF>> IEShapePolygons(TIEShape shape, const QRectF& rect, TIEShapeBound,
                                                  double angle) {
    const TOutline& outline = Outline(shape);
    if (outline.empty() || !(rect.width() > 0) || !(rect.height() > 0)) return {};
    // Turn about the centre of the outline's own box.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const TPolygon& p : outline)
        for (const QPointF& q : p) {
            x0 = std::min(x0, q.x());
            x1 = std::max(x1, q.x());
            y0 = std::min(y0, q.y());
            y1 = std::max(y1, q.y());
        }
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Quarter turns are exact, so turned shapes keep their symmetry to the pixel.
    double c, s;
    const double a = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
    if (a == 0) {
        c = 1, s = 0;
    } else if (a == 90) {
        c = 0, s = 1;
    } else if (a == 180) {
        c = -1, s = 0;
    } else if (a == 270) {
        c = 0, s = -1;
    } else {
        c = std::cos(a * kPi / 180);
        s = std::sin(a * kPi / 180);
    }
    std::vector<TPolygon> turned(outline.size());
    double tx0 = 1e300, ty0 = 1e300, tx1 = -1e300, ty1 = -1e300;
    for (size_t i = 0; i < outline.size(); ++i) {
        turned[i].reserve(outline[i].size());
        for (const QPointF& q : outline[i]) {
            // Clockwise on screen, where y points down.
            const double x = q.x() - cx, y = q.y() - cy;
            const QPointF t(x * c - y * s, x * s + y * c);
            turned[i].push_back(t);
            tx0 = std::min(tx0, t.x());
            tx1 = std::max(tx1, t.x());
            ty0 = std::min(ty0, t.y());
            ty1 = std::max(ty1, t.y());
        }
    }
    const double bw = tx1 - tx0, bh = ty1 - ty0;
    if (!(bw > 0) || !(bh > 0)) return {};
    const double scale = std::min(rect.width() / bw, rect.height() / bh);
    const double ox = rect.left() + (rect.width() - bw * scale) / 2 - tx0 * scale;
    const double oy = rect.top() + (rect.height() - bh * scale) / 2 - ty0 * scale;
    for (TPolygon& p : turned)
        for (QPointF& q : p) q = QPointF(ox + q.x() * scale, oy + q.y() * scale);
    return turned;
}

TRegion IECreateShapeRegion(TIEShape shape, const QRectF& rect, TIEShapeBound bound, double angle) {
    const auto polygons = IEShapePolygons(shape, rect, bound, angle);
    if (polygons.empty()) return {};
    return TRegion::FromPolygons(polygons);
}
