// Effects that reveal the target through polygons, fans and rounded rectangles that move, turn or sweep:
// zigzag and curved wipes, diagonal wipes and sweeps, clock sweeps, turning shapes, starbursts, arrows, bow
// ties, diagonal crosses, skewed twists and the Pacman effects.
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/QuadMapping.h"
#include "transitions/TIETransitionEffects.h"

namespace {

using TPolygon = std::vector<QPointF>;

TRegion Polygon(const TPolygon& points) {
    return TRegion::FromPolygon(points);
}

// The centre and n + 1 points on the circle of radius r from angle a0 to a1 (radians, y down, so growing
// angles turn clockwise). A mirrored fan takes the points opposite the centre.
TPolygon Fan(double cx, double cy, double r, double a0, double a1, int n, bool mirrored) {
    n = std::max(n, 1);
    TPolygon p;
    p.reserve(size_t(n) + 2);
    p.emplace_back(cx, cy);
    const double k = mirrored ? -1 : 1;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        p.emplace_back(cx + k * r * std::cos(a), cy + k * r * std::sin(a));
    }
    return p;
}

// Turns the points about (ox, oy) by angle radians (clockwise on screen for positive angles), each rounded to
// the nearest integer.
TPolygon Turned(const TPolygon& points, double ox, double oy, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    TPolygon out;
    out.reserve(points.size());
    for (const QPointF& p : points) {
        const double x = p.x() - ox, y = p.y() - oy;
        out.emplace_back(DelphiRound(ox + x * c - y * s), DelphiRound(oy + x * s + y * c));
    }
    return out;
}

TRegion Unite(std::initializer_list<TPolygon> polygons) {
    TRegion r;
    for (const TPolygon& p : polygons) r = r.United(Polygon(p));
    return r;
}

} // namespace

void TIETransitionEffects::RevealTarget(const std::optional<TRegion>& region) {
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, region);
}

void TIETransitionEffects::RevealOverOld(const TRegion& region, int amount) {
    // The second look lays the old picture darkened under the target in the same pass.
    if (fParams.AlternativeStyle)
        RevealRegion(region, true, amount);
    else
        RevealTarget(region);
}

// Zigzag wipes.

void TIETransitionEffects::ZigzagLeftRightEx(int step, bool reverse, bool oneSide) {
    ZigzagEx(step, reverse, oneSide, false);
}

void TIETransitionEffects::ZigzagUpDownEx(int step, bool reverse, bool oneSide) {
    ZigzagEx(step, reverse, oneSide, true);
}

TRegion TIETransitionEffects::ZigzagPolygon(int s, bool oneSide, bool vertical) const {
    int sw, sh, w, h;
    CalcVars(s, sw, sh, w, h);
    // "along" runs with the teeth, "across" is the direction the front moves in.
    const int along = vertical ? fWidth : fHeight;
    const int across = vertical ? fHeight : fWidth;
    const int grow = vertical ? sh : sw;
    int tooth = along / 10, amplitude = across / 10;
    if (fParams.AlternativeStyle) {
        tooth *= 2;
        amplitude *= 2;
    }
    // A picture under ten pixels would get teeth of pitch 0 and no front at all.
    tooth = std::max(tooth, 1);
    double c, d;
    if (oneSide) {
        c = (MulDiv(amplitude, s, 1024) + grow) * 2;
        d = across + amplitude;
    } else {
        // About the exact middle: on odd sizes an opening band then reaches both edges at the end, and a
        // closing one closes there.
        c = MulDiv(amplitude, s, 1024) + grow / 2.0;
        d = across / 2.0;
    }
    // The last tooth reaches the far edge also on pictures shorter than eleven teeth.
    const auto at = [&](int k) { return k == 11 ? std::max(11 * tooth, along) : k * tooth; };
    TPolygon points;
    points.reserve(24);
    const auto add = [&](int position, double value) {
        points.push_back(vertical ? QPointF(position, value) : QPointF(value, position));
    };
    for (int k = 0; k <= 11; ++k) add(at(k), k % 2 == 0 ? amplitude + d - c : d - amplitude - c);
    // The far edge takes the same phase as the near one at each height, so a closing band closes exactly.
    for (int k = 11; k >= 0; --k)
        add(at(k), oneSide ? across : (k % 2 == 0 ? amplitude + d + c : d - amplitude + c));
    return Polygon(points);
}

void TIETransitionEffects::ZigzagEx(int step, bool reverse, bool oneSide, bool vertical) {
    if (oneSide) {
        // The front of a one-sided zigzag is fast: it crosses the picture in about half the run. Its run is
        // spread over the steps where it shows.
        const TRegion picture = TRegion::FromRect(0, 0, fWidth, fHeight);
        step = StepInWindow(step, CoverWindow([&](int st) {
                                if (!reverse) return ZigzagPolygon(st, true, vertical);
                                return picture.Subtracted(ZigzagPolygon(1024 - st, true, vertical));
                            }));
    }
    const TRegion region = ZigzagPolygon(reverse ? 1024 - step : step, oneSide, vertical);
    if (!reverse) {
        RevealOverOld(region, step / 10);
        return;
    }
    // The old picture shows through the band, the new one everywhere else: one pass over the view.
    RevealRegion(TRegion::FromRect(0, 0, fWidth, fHeight).Subtracted(region), true);
}

TRegion TIETransitionEffects::CurvedRegion(int step, int kind) const {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    double l = 0, t = 0, r = 0, b = 0, cw = 0, ch = 0;
    switch (kind) {
    case 0:
        l = -2 * w, t = 0, r = 2 * sw, b = h + 1, cw = ch = 2 * w;
        break;
    case 1:
        l = w - 2 * sw, t = 0, r = 3 * w, b = h + 1, cw = ch = 2 * w;
        break;
    case 2:
        l = 0, t = -2 * h, r = w + 1, b = 2 * sh, cw = ch = 2 * h;
        break;
    case 3:
        l = 0, t = h - 2 * sh, r = w + 1, b = 3 * h, cw = ch = 2 * h;
        break;
    case 4:
        l = -w, t = -h, r = 3 * sw / 2, b = 3 * sh / 2;
        break;
    case 5:
        l = w - 3 * sw / 2, t = -h, r = 2 * w, b = 3 * sh / 2;
        break;
    case 6:
        l = -w, t = h - 3 * sh / 2, r = 3 * sw / 2, b = 2 * h;
        break;
    default:
        l = w - 3 * sw / 2, t = h - 3 * sh / 2, r = 2 * w, b = 2 * h;
        break;
    }
    if (kind >= 4) cw = 2 * w, ch = 2 * h;
    return TRegion::FromRoundRect(l, t, r, b, cw, ch);
}

void TIETransitionEffects::CurvedWipeEx(int step, int kind) {
    // The corner wipes' curve reaches the picture only after a fifth of the run and covers it before the
    // last seventh: the run is spread over the steps where it shows.
    step = StepInWindow(step, CoverWindow([&](int st) { return CurvedRegion(st, kind); }));
    RevealOverOld(CurvedRegion(step, kind), step / 10);
}

// Diagonal wipes and sweeps.

void TIETransitionEffects::WipeDiagonalEx(int step, int corner) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    // The corner and the ends of its two legs.
    const bool right = corner == 5 || corner == 7, bottom = corner == 6 || corner == 7;
    const int x = right ? w : 0, y = bottom ? h : 0;
    const int ex = right ? w - 2 * sw : 2 * sw, ey = bottom ? h - 2 * sh : 2 * sh;
    RevealTarget(Polygon({QPointF(x, y), QPointF(ex, y), QPointF(x, ey)}));
    if (fParams.AlternativeStyle) DrawDividingLine(ex, y, x, ey);
}

void TIETransitionEffects::DiagonalSweepEx(int step, bool clockwise) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    if (clockwise) {
        RevealTarget(Unite({{QPointF(w, 0), QPointF(0, 0), QPointF(w, sh)},
                            {QPointF(w, h), QPointF(0, h), QPointF(0, h - sh)}}));
        if (fParams.AlternativeStyle) {
            DrawDividingLine(0, 0, w, sh);
            DrawDividingLine(0, h - sh, w, h);
        }
        return;
    }
    RevealTarget(Unite({{QPointF(0, h), QPointF(0, 0), QPointF(sw, h)},
                        {QPointF(w, h), QPointF(w, 0), QPointF(w - sw, 0)}}));
    if (fParams.AlternativeStyle) {
        DrawDividingLine(0, 0, sw, h);
        DrawDividingLine(w - sw, 0, w, h);
    }
}

// Clock sweeps.

std::optional<TRegion> TIETransitionEffects::SweepRegion(int progress, int sign, bool half, bool full,
                                                         bool mirrored) const {
    const double cx = fWidth / 2, cy = fHeight / 2;
    // The fans reach well past the farthest pixel, so their straight chords never cut a corner off and a
    // full turn covers the whole picture whatever its size.
    const double r = std::ceil(std::hypot(double(fWidth), double(fHeight))) + 1;
    const double up = -std::numbers::pi / 2;
    if (half) {
        const double a1 = up + sign * 2 * std::numbers::pi * progress / 1024;
        return Polygon(Fan(cx, cy, r, up, a1, progress / 10, mirrored));
    }
    const double a1 = up + sign * std::numbers::pi * progress / 1024;
    if (full)
        return Unite(
            {Fan(cx, cy, r, up, a1, progress / 20, false), Fan(cx, cy, r, up, a1, progress / 20, true)});
    const double a2 = up - sign * std::numbers::pi * progress / 1024;
    return Unite(
        {Fan(cx, cy, r, up, a1, progress / 20, mirrored), Fan(cx, cy, r, up, a2, progress / 20, mirrored)});
}

std::optional<TRegion> TIETransitionEffects::WholeWordRegion() {
    const int l = MulDiv(fWidth, 15, 100), t = MulDiv(fHeight, 15, 100);
    return CreateRegionFromLetter(QRect(l, t, fWidth - 2 * l, fHeight - 2 * t), fStep, 0, 1024, true, false);
}

void TIETransitionEffects::RotationalSweepEx(int step, bool clockwise, bool half, bool full, bool twoPhase,
                                             bool word) {
    const int sign = clockwise ? 1 : -1;
    if (!twoPhase) {
        std::optional<TRegion> region = SweepRegion(step, sign, half, full, false);
        if (word && step > 512) {
            if (const auto letters = WholeWordRegion()) region = region->United(*letters);
        }
        RevealTarget(region);
        return;
    }
    const QRect whole(0, 0, fWidth, fHeight);
    if (step < 512) {
        // A black picture (with the target inside the word for the word sweeps) sweeps over the view first.
        const std::optional<TRegion> region = SweepRegion(2 * step, sign, half, full, false);
        FillRegion(fCurrentView, *region, Qt::black);
        if (word) {
            if (const auto letters = WholeWordRegion())
                CopyThroughRegion(fCurrentView, fTargetImage, region->Intersected(*letters));
        }
        return;
    }
    FillRect(fCurrentView, whole, Qt::black);
    std::optional<TRegion> region = SweepRegion(2 * step - 1024, sign, half, full, !half && !full);
    if (word && step > 512) {
        if (const auto letters = WholeWordRegion()) region = region->United(*letters);
    }
    RevealTarget(region);
}

void TIETransitionEffects::HalfClockSweepEx(int step, bool clockwise) {
    RotationalSweepEx(step, clockwise, true, false, fParams.AlternativeStyle, false);
}

void TIETransitionEffects::FullClockSweepEx(int step, bool clockwise) {
    RotationalSweepEx(step, clockwise, false, true, fParams.AlternativeStyle, false);
}

void TIETransitionEffects::FullExpandingClockSweepEx(int step, bool clockwise) {
    RotationalSweepEx(step, clockwise, false, false, fParams.AlternativeStyle, false);
}

void TIETransitionEffects::WordHalfClockSweepEx(int step, bool clockwise) {
    RotationalSweepEx(step, clockwise != fParams.AlternativeStyle, true, false, true, true);
}

void TIETransitionEffects::WordFullClockSweepEx(int step, bool clockwise) {
    RotationalSweepEx(step, clockwise != fParams.AlternativeStyle, false, true, true, true);
}

void TIETransitionEffects::WordFullExpandingClockSweepEx(int step, bool clockwise) {
    if (fParams.AlternativeStyle && step <= 512) DarkenRect(QRect(0, 0, fWidth, fHeight), step / 10, true);
    RotationalSweepEx(step, clockwise != fParams.AlternativeStyle, false, false, true, true);
}

// Turning shapes: one full turn over the run, back upright at the end.

namespace {
double TurnAngle(int step, bool clockwise) {
    const double a = step * std::numbers::pi / 512;
    return clockwise ? a : -a;
}
} // namespace

// The turning rectangle: sw x sh about the centre. Its far sides lie a whole extent from the near ones, not
// a second half extent from the centre, so on odd sizes it still reaches the right and bottom edges.
TPolygon TIETransitionEffects::TurningRectangle(int step) const {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    const int l = cx - hsw, t = cy - hsh;
    return {QPointF(l, t), QPointF(l + sw, t), QPointF(l + sw, t + sh), QPointF(l, t + sh)};
}

void TIETransitionEffects::RotationalRectangleEx(int step, bool clockwise) {
    RevealOverOld(
        Polygon(Turned(TurningRectangle(step), fWidth / 2, fHeight / 2, TurnAngle(step, clockwise))),
        step / 10);
}

TRegion TIETransitionEffects::TurningStar(int step, bool clockwise) const {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    // Exact halves: upright at the end, the star's inner corners then lie on the picture's corners also on
    // odd sizes.
    const double cx = w / 2.0, cy = h / 2.0, hsw = sw / 2.0, hsh = sh / 2.0;
    const TPolygon star{QPointF(cx - 2 * sw, cy),    QPointF(cx - hsw, cy - hsh), QPointF(cx, cy - 2 * sh),
                        QPointF(cx + hsw, cy - hsh), QPointF(cx + 2 * sw, cy),    QPointF(cx + hsw, cy + hsh),
                        QPointF(cx, cy + 2 * sh),    QPointF(cx - hsw, cy + hsh)};
    return Polygon(Turned(star, cx, cy, TurnAngle(step, clockwise)));
}

// The star's long points sweep the whole picture long before the run ends. Each frame shows the old picture
// outside the star (no trail of what its points swept), and the run is spread over the steps until the star
// itself covers the picture.
void TIETransitionEffects::RotationalStarEx(int step, bool clockwise) {
    step = StepInWindow(step, CoverWindow([&](int st) { return TurningStar(st, clockwise); }, true, false));
    RevealRegion(TurningStar(step, clockwise), true, fParams.AlternativeStyle ? step / 10 : -1);
}

void TIETransitionEffects::SpirallingRectangleEx(int step, bool clockwise) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    RevealOverOld(Polygon(Turned(TurningRectangle(step), sw, sh, TurnAngle(step, clockwise))), step / 10);
}

void TIETransitionEffects::RotationalTriangularWipe(int step) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    // Half the picture's size would leave the corners uncovered at the end. Upright again after its full
    // turn, the triangle holds the picture once m reaches W + H / 2 (its sides then pass the top corners),
    // so toward the end it grows to that.
    const double cover = w + h / 2.0 + 2, end = std::max(w, h) / 2.0;
    const double u = step / 1024.0;
    const int m = DelphiRound(std::max(sw, sh) / 2.0 * std::pow(cover / std::max(end, 0.5), u * u));
    const TPolygon triangle{QPointF(cx, cy - m), QPointF(cx + m, cy + m), QPointF(cx - m, cy + m)};
    RevealTarget(Polygon(Turned(triangle, cx, cy, TurnAngle(step, !fParams.AlternativeStyle))));
}

// Starbursts, arrows, bow ties and diagonal crosses.

void TIETransitionEffects::StarburstFromCenterEx(int step, bool clockwise) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    const QPointF c(cx, cy);
    TRegion region;
    if (clockwise)
        region = Unite({{c, QPointF(0, 0), QPointF(sw, 0)},
                        {c, QPointF(0, h), QPointF(0, h - sh)},
                        {c, QPointF(w, h), QPointF(w - sw, h)},
                        {c, QPointF(w, 0), QPointF(w, sh)}});
    else
        region = Unite({{c, QPointF(0, 0), QPointF(0, sh)},
                        {c, QPointF(0, h), QPointF(sw, h)},
                        {c, QPointF(w, h), QPointF(w, h - sh)},
                        {c, QPointF(w, 0), QPointF(w - sw, 0)}});
    RevealOverOld(region, step / 5);
}

void TIETransitionEffects::ArrowWipeEx(int step, int side) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    TPolygon p;
    switch (side) {
    case 0:
        p = {QPointF(0, cy - sh), QPointF(2 * sw, cy), QPointF(0, cy + sh)};
        break;
    case 1:
        p = {QPointF(w, cy - sh), QPointF(w - 2 * sw, cy), QPointF(w, cy + sh)};
        break;
    case 2:
        p = {QPointF(cx - sw, 0), QPointF(cx, 2 * sh), QPointF(cx + sw, 0)};
        break;
    default:
        p = {QPointF(cx - sw, h), QPointF(cx, h - 2 * sh), QPointF(cx + sw, h)};
        break;
    }
    RevealOverOld(Polygon(p), step / 10);
}

TRegion TIETransitionEffects::BowTieRegion(int step, int kind) const {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    if (kind == 8)
        return Unite({{QPointF(0, cy - sh), QPointF(sw, cy), QPointF(0, cy + sh)},
                      {QPointF(w, cy - sh), QPointF(w - sw, cy), QPointF(w, cy + sh)}});
    return Unite({{QPointF(cx - sw, 0), QPointF(cx, 2 * sh), QPointF(cx + sw, 0)},
                  {QPointF(cx - sw, h), QPointF(cx, h - 2 * sh), QPointF(cx + sw, h)}});
}

void TIETransitionEffects::BowTieWipeEx(int step, int kind) {
    // The vertical bow tie's points reach twice as far and meet at three quarters of the run: the run is
    // spread over the steps where it changes the picture.
    step = StepInWindow(step, CoverWindow([&](int st) { return BowTieRegion(st, kind); }));
    RevealOverOld(BowTieRegion(step, kind), step / 10);
}

void TIETransitionEffects::DiagonalCrossToCenter(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    // Exact halves: on odd sizes the four triangles then meet along the diagonals at the end, with no
    // pixel left between them.
    const double cx = w / 2.0, cy = h / 2.0, hsw = sw / 2.0, hsh = sh / 2.0;
    const TRegion region = Unite({{QPointF(0, cy - hsh), QPointF(hsw, cy), QPointF(0, cy + hsh)},
                                  {QPointF(w, cy - hsh), QPointF(w - hsw, cy), QPointF(w, cy + hsh)},
                                  {QPointF(cx - hsw, 0), QPointF(cx, hsh), QPointF(cx + hsw, 0)},
                                  {QPointF(cx - hsw, h), QPointF(cx, h - hsh), QPointF(cx + hsw, h)}});
    RevealOverOld(region, step / 10);
}

void TIETransitionEffects::DiagonalCrossFromCenter(int step) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    const int c = (w - sw) / 2, e = (h - sh) / 2;
    const TRegion triangles = Unite({{QPointF(0, cy - e), QPointF(c, cy), QPointF(0, cy + e)},
                                     {QPointF(w, cy - e), QPointF(w - c, cy), QPointF(w, cy + e)},
                                     {QPointF(cx - c, 0), QPointF(cx, e), QPointF(cx + c, 0)},
                                     {QPointF(cx - c, h), QPointF(cx, h - e), QPointF(cx + c, h)}});
    RevealOverOld(TRegion::FromRect(0, 0, w, h).Xored(triangles), step / 10);
}

// Twists: whole pictures or grid cells copied into parallelograms.

void TIETransitionEffects::AngledTwistEx(int step, bool in) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const QRect whole(0, 0, w, h);
    // Only the face's surroundings are drawn beside it, so no pixel is drawn twice; in bands of rows on
    // several cores, as the face is.
    const auto aroundFace = [&](const TQuad& face, const std::function<void(int, int, int)>& run) {
        RunRowBands(0, h, qint64(w) * h, [&](int y0, int y1) {
            ForEachRunOutsideQuads(QRect(0, y0, w, y1 - y0), {face}, run);
        });
    };
    if (in) {
        const QPointF p0((w - sw) / 2, (h - sh) / 2), p1(w, 0), p2(0, h);
        if (fParams.AlternativeStyle) {
            const int amount = MulDiv(step, 150, 1024) & 0xFF;
            aroundFace(TQuad{p0, p1, p1 + p2 - p0, p2}, [&](int y, int x0, int x1) {
                AlphaBlendColor(fCurrentView, QRect(x0, y, x1 - x0, 1), Qt::black, amount, &fSourceImage);
            });
        }
        MapParallelogram(fCurrentView, p0, p1, p2, fTargetImage, whole);
        return;
    }
    // The alternative look's darkened old picture would lie wholly under the new one here: nothing of it
    // shows.
    // The free corner moves to the exact middle of the diagonal, where the face collapses to nothing.
    const QPointF p0(sw / 2.0, sh / 2.0), p1(w, 0), p2(0, h);
    aroundFace(TQuad{p0, p1, p1 + p2 - p0, p2}, [&](int y, int x0, int x1) {
        std::memcpy(fCurrentViewLines[size_t(y)] + x0, fTargetImageLines[size_t(y)] + x0, size_t(x1 - x0) * 4);
    });
    MapParallelogram(fCurrentView, p0, p1, p2, fSourceImage, whole);
}

void TIETransitionEffects::MultipleAngledTwistEx(int step, bool in) {
    const int columns = fParams.AlternativeStyle ? 12 : 6, rows = fParams.AlternativeStyle ? 8 : 4;
    // Cells of at least one pixel, laid until the picture is covered: rounding the cell size down must not
    // leave a strip at the right or bottom that never changes.
    const int w = std::max(1, DelphiRound(double(fWidth) / columns));
    const int h = std::max(1, DelphiRound(double(fHeight) / rows));
    // Exact halves, so a shrinking face collapses to nothing at the end; a growing face's one-pixel overlap
    // of its neighbours shrinks with the step, so it ends as its cell exactly.
    const double dx = in ? (w - MulDiv(w, step, 1024)) / 2.0 : MulDiv(w, step, 1024) / 2.0;
    const double dy = in ? (h - MulDiv(h, step, 1024)) / 2.0 : MulDiv(h, step, 1024) / 2.0;
    const double overlap = (1024 - step) / 1024.0;
    // Many small faces: the frame is drawn in bands of rows on several cores, each band drawing every cell
    // clipped to its rows in the same order, so where faces overlap by a pixel the same one ends on top.
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int top, int bottom) {
        const QRect clip(0, top, fWidth, bottom - top);
        for (int y = 0; y < fHeight; y += h)
            for (int x = 0; x < fWidth; x += w) {
                if (in) {
                    MapParallelogram(fCurrentView, QPointF(x + dx, y + dy), QPointF(x + w, y - overlap),
                                     QPointF(x - overlap, y + h), fTargetImage, QRect(x, y, w, h), &clip);
                    continue;
                }
                // The shrinking face lies inside its own cell: the new picture shows around it, drawn only
                // there.
                const QPointF p0(x + dx, y + dy), p1(x + w, y), p2(x, y + h);
                ForEachRunOutsideQuads(QRect(x, y, w, h).intersected(clip), {TQuad{p0, p1, p1 + p2 - p0, p2}},
                                       [&](int row, int x0, int x1) {
                                           std::memcpy(fCurrentViewLines[size_t(row)] + x0,
                                                       fTargetImageLines[size_t(row)] + x0,
                                                       size_t(x1 - x0) * 4);
                                       });
                MapParallelogram(fCurrentView, p0, p1, p2, fSourceImage, QRect(x, y, w, h), &clip);
            }
    });
}

// Pacman.

void TIETransitionEffects::AdvancePacmanMouth() {
    const uint32_t now = TickCount();
    if (!fEffectStateReady) {
        fPacmanLastUpdate = now;
        fPacmanState = 0;
        fEffectStateReady = true;
        return;
    }
    if (now - fPacmanLastUpdate > 100) {
        fPacmanState = uint8_t((fPacmanState + 1) % 4);
        fPacmanLastUpdate = now;
    }
}

void TIETransitionEffects::PacmanEx(int step, int rows, bool simultaneous, bool fromRight) {
    rows = std::max(rows, 1);
    const int w = fWidth;
    const int h = fHeight / rows + 1;
    const int slice = std::max(1024 / rows, 1);
    AdvancePacmanMouth();

    const auto rowRegion = [&](int i, int x) {
        const int y = i * h;
        const bool right = (i % 2 == 0) != fromRight;
        const int r = h / 2;
        TRegion region;
        int m;
        if (right) {
            region = TRegion::FromRect(0, y, x, y + h);
            m = x + r;
        } else {
            x = w - x;
            region = TRegion::FromRect(x, y, w, y + h);
            m = x - r;
        }
        region = region.United(TRegion::FromEllipse(x - r, y, x + r, y + h + 1));
        int m0, m1;
        switch (fPacmanState) {
        case 0:
            m0 = y - MulDiv(h, 1, 4), m1 = y + h + MulDiv(h, 1, 4);
            break;
        case 2:
            m0 = y + MulDiv(h, 15, 32), m1 = y + MulDiv(h, 17, 32);
            break;
        default:
            m0 = y + MulDiv(h, 1, 4), m1 = y + MulDiv(h, 3, 4);
            break;
        }
        region = region.Subtracted(Polygon({QPointF(x, y + h / 2), QPointF(m, m0), QPointF(m, m1)}));
        if (!fParams.AlternativeStyle) {
            const int p = h / 12;
            // Narrow pictures with low rows would get a spacing of 0: one pellet per pixel at the least.
            const int q = std::max({w / 10, 3 * p, 1});
            const int yc = y + h / 2;
            for (int t = q / 2; t < w; t += q)
                if (right ? t > m : t < m)
                    region = region.United(TRegion::FromEllipse(t - p, yc - p, t + p, yc + p));
        }
        return region;
    };

    TRegion region;
    if (simultaneous) {
        const int x = MulDiv(w, step, 1024);
        for (int i = 0; i < rows; ++i) region = region.United(rowRegion(i, x));
    } else {
        int i = 0;
        while (i < rows - 1 && step >= (i + 1) * slice) ++i;
        region = rowRegion(i, MulDiv(w, step - i * slice, slice));
        region = region.United(TRegion::FromRect(0, 0, w, i * h));
    }
    CopySourceToView();
    RevealTarget(region);
}
