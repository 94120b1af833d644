// Shape wipes and word effects: one centred shape growing from or shrinking to the centre, a ring of a shape
// widening both ways, grids of growing shapes, shapes appearing at random, and the same with the letters of
// the word.
//
// Besides the pack's shapes, two outlines are drawn here: ShapeCircle is the ellipse filling its rectangle
// (the centre wipes use a rounded rectangle instead), and ShapeDiamond is the four-point polygon through the
// midpoints of its rectangle's sides.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "platform/gdi/IEShapeRegion.h"
#include "transitions/TIETransitionEffects.h"

namespace {

TRegion Quad(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
    return TRegion::FromPolygon({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}});
}

uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Marks n >= 1 bytes: spans of letters and small shapes are short and many, where eight bytes at a time
// beat a library call.
inline void MarkBytes(uint8_t* p, int n) {
    constexpr uint64_t kAll = 0x0101010101010101ull;
    if (n < 8) {
        for (int i = 0; i < n; ++i) p[i] = 1;
        return;
    }
    if (n > 256) {
        std::memset(p, 1, size_t(n));
        return;
    }
    for (int i = 0; i + 8 <= n; i += 8) std::memcpy(p + i, &kAll, 8);
    std::memcpy(p + n - 8, &kAll, 8);
}

// Calls run(a, b) for every run of non-zero bytes of m in [x0, x1).
template <class F> void ForEachMarkedRun(const uint8_t* m, int x0, int x1, F&& run) {
    constexpr uint64_t kAll = 0x0101010101010101ull;
    int x = x0;
    while (x < x1) {
        while (x + 8 <= x1 && Load8(m + x) == 0) x += 8;
        while (x < x1 && !m[x]) ++x;
        if (x >= x1) break;
        const int a = x;
        while (x + 8 <= x1 && Load8(m + x) == kAll) x += 8;
        while (x < x1 && m[x]) ++x;
        run(a, x);
    }
}

struct TRandomDraw {
    int X, Y, R;
};

// One draw per cell of the grid of pitch p, rows first; the caller seeds the generator.
std::vector<TRandomDraw> RandomDraws(TTransitionRandom& random, int w, int h, int p) {
    std::vector<TRandomDraw> draws;
    for (int j = 0; 2 * j * p < h; ++j)
        for (int i = 0; 2 * i * p < w; ++i)
            draws.push_back({(2 * i + 1) * p, (2 * j + 1) * p, random.Random(1024)});
    return draws;
}

// The whole pixels a box touches.
QRect Outward(const QRectF& r) {
    const int l = int(std::floor(r.left())), t = int(std::floor(r.top()));
    return QRect(QPoint(l, t), QPoint(int(std::ceil(r.right())) - 1, int(std::ceil(r.bottom())) - 1));
}

// How far a growing shape has gone toward covering what it must cover at the end: slowly at first, so the
// effect keeps its own look for most of the run.
double CoverProgress(int step) {
    const double u = std::clamp(step / 1024.0, 0.0, 1.0);
    return u * u;
}

// The same for shapes that appear at their full size and only have to fill the gaps between them at the
// end: nothing before the last eighth of the run.
double LateCoverProgress(int step) {
    const double u = std::clamp((step - 896) / 128.0, 0.0, 1.0);
    return u * u;
}

// The centres of the cells of the expanding shapes: every other cell of a grid of the given pitch, from the
// top left, as far as the picture reaches.
std::vector<QPoint> CellCentres(int cell, int w, int h) {
    std::vector<QPoint> centres;
    for (int j = 0; 2 * j * cell < h; ++j)
        for (int i = 0; 2 * i * cell < w; ++i) centres.emplace_back((2 * i + 1) * cell, (2 * j + 1) * cell);
    return centres;
}

// Calls run(y, x0, x1) for every span of the copies of shape moved to the centres that lies in rows [b0, b1),
// cut to the columns [0, w).
template <class F>
void ForEachCopySpan(const TRegion& shape, const std::vector<QPoint>& centres, int b0, int b1, int w,
                     F&& run) {
    for (const QPoint& c : centres) {
        const int y0 = std::max(shape.Top() + c.y(), b0), y1 = std::min(shape.Bottom() + c.y(), b1);
        for (int y = y0; y < y1; ++y)
            for (const TSpan* s = shape.RowBegin(y - c.y()); s != shape.RowEnd(y - c.y()); ++s) {
                const int x0 = std::max(s->X0 + c.x(), 0), x1 = std::min(s->X1 + c.x(), w);
                if (x0 < x1) run(y, x0, x1);
            }
    }
}

// The pixels of a w x h picture that copies of shape moved to the centres cover: the area of their union
// within the picture, counted on a mask of the picture instead.
long long CoveredByCopies(const TRegion& shape, const std::vector<QPoint>& centres, int w, int h) {
    if (shape.IsEmpty() || w <= 0 || h <= 0) return 0;
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    ForEachCopySpan(shape, centres, 0, h, w, [&](int y, int x0, int x1) {
        MarkBytes(mask.data() + size_t(y) * size_t(w) + x0, x1 - x0);
    });
    return std::count(mask.begin(), mask.end(), uint8_t(1));
}

} // namespace

void TIETransitionEffects::DrawShapeFamily(const TTransitionDispatch& entry, int step) {
    auto arg = [&](int i) -> double {
        const TRoutineArg& a = entry.Args[i];
        switch (a.Kind) {
        case TArgKind::Value:
            return a.Value;
        case TArgKind::TransitionShape:
            return fParams.TransitionShape;
        case TArgKind::AlternativeStyle:
            return fParams.AlternativeStyle ? 1 : 0;
        case TArgKind::AngleByStepParity:
            return step % 2 == 0 ? a.Value : 0;
        case TArgKind::Background:
            break;
        }
        return 0;
    };
    auto shape = [&](int i) { return TIEShape(int(arg(i))); };
    using R = TTransitionRoutine;
    switch (entry.Routine) {
    case R::ShapeWipeEx:
        return ShapeWipeEx(step, arg(0) != 0, shape(1), shape(2), arg(3), arg(4), arg(5), arg(6),
                           arg(7) != 0);
    case R::ShapeWipeInAndOutEx:
        return ShapeWipeInAndOutEx(step, shape(0), shape(1), arg(2), arg(3), arg(4), arg(5), arg(6) != 0);
    case R::ExpandShapeEx:
        return ExpandShapeEx(step, shape(0), shape(1), int(arg(2)), int(arg(3)), arg(4), arg(5), arg(6),
                             arg(7));
    case R::RandomShapesEx:
        return RandomShapesEx(step, int(arg(0)), shape(1), shape(2), arg(3), arg(4), arg(5), arg(6));
    case R::DiamondCenterWipeEx:
        return DiamondCenterWipeEx(step, arg(0) != 0);
    case R::ExpandingTriangles:
        return ExpandingTriangles(step);
    case R::ExpandingDiamonds:
        return ExpandingDiamonds(step);
    default:
        return;
    }
}

std::optional<TRegion> TIETransitionEffects::ShapeRegion(TIEShape shape, int left, int top, int right,
                                                         int bottom, double angle, int step, int fromStep,
                                                         int toStep, bool cellHeight) {
    if (right <= left || bottom <= top) return std::nullopt;
    if (shape == ShapeWordLetter)
        return CreateRegionFromLetter(QRect(left, top, right - left, bottom - top), step, fromStep, toStep,
                                      false, cellHeight);
    if (shape == ShapeCircle) return TRegion::FromEllipse(left, top, right, bottom);
    if (shape == ShapeDiamond) {
        const double mx = (double(left) + right) / 2, my = (double(top) + bottom) / 2;
        return Quad(left, my, mx, top, right, my, mx, bottom);
    }
    return IECreateShapeRegion(shape, QRectF(left, top, double(right) - left, double(bottom) - top),
                               iebDefault, angle);
}

TIETransitionEffects::TShapeAnchor TIETransitionEffects::ShapeAnchor(TIEShape shape, double angle,
                                                                     double aspect, int fromStep, int toStep,
                                                                     bool cellHeight) {
    // The shape is laid out in a box of about 512 pixels on its longer side, and judged on a grid of
    // 128 x 128 cells in the box's own proportions.
    constexpr int kLong = 512, kGrid = 128;
    aspect = std::clamp(aspect, 1.0 / 64, 64.0);
    const int bw = aspect >= 1 ? kLong : std::max(kGrid, int(std::lround(kLong * aspect)));
    const int bh = aspect >= 1 ? std::max(kGrid, int(std::lround(kLong / aspect))) : kLong;
    const QString letter = shape == ShapeWordLetter
                               ? LetterText(fParams.WordTransWord, toStep, fromStep, toStep, false)
                               : QString();
    for (const TShapeAnchorEntry& e : fShapeAnchors)
        if (e.Shape == shape && e.Angle == angle && e.BoxWidth == bw && e.BoxHeight == bh &&
            e.FromStep == fromStep && e.ToStep == toStep && e.CellHeight == cellHeight &&
            e.Letter == letter && e.FontName == fParams.WordTransFontName &&
            e.Style == fParams.WordTransFontStyle)
            return e.Anchor;

    TShapeAnchor anchor;
    const std::optional<TRegion> region =
        ShapeRegion(shape, 0, 0, bw, bh, angle, toStep, fromStep, toStep, cellHeight);
    if (region && !region->IsEmpty()) {
        // Inked pixels, summed over every rectangle from the origin.
        std::vector<int> sum(size_t(bw + 1) * size_t(bh + 1), 0);
        const auto at = [&](int x, int y) -> int& { return sum[size_t(y) * size_t(bw + 1) + size_t(x)]; };
        std::vector<uint8_t> row(static_cast<size_t>(bw));
        for (int y = 0; y < bh; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (const TSpan* sp = region->RowBegin(y); sp != region->RowEnd(y); ++sp)
                for (int x = std::max(sp->X0, 0); x < std::min(sp->X1, bw); ++x) row[size_t(x)] = 1;
            int line = 0;
            for (int x = 0; x < bw; ++x) {
                line += row[size_t(x)];
                at(x + 1, y + 1) = at(x + 1, y) + line;
            }
        }
        // A pack shape's outline may have cusps and narrow notches thinner than a pixel here that open up
        // when the shape is drawn large: every cell its outline passes through (and the cells around
        // those) counts as not whole, whatever its pixels say.
        std::vector<uint8_t> crossed(size_t(kGrid) * kGrid, 0);
        const bool outline = shape != ShapeWordLetter && shape != ShapeCircle && shape != ShapeDiamond;
        if (outline) {
            const double cw = double(bw) / kGrid, ch = double(bh) / kGrid;
            const auto mark = [&](double x, double y) {
                const int ci = int(std::floor(x / cw)), cj = int(std::floor(y / ch));
                for (int j = cj - 1; j <= cj + 1; ++j)
                    for (int i = ci - 1; i <= ci + 1; ++i)
                        if (i >= 0 && j >= 0 && i < kGrid && j < kGrid)
                            crossed[size_t(j) * kGrid + size_t(i)] = 1;
            };
            for (const std::vector<QPointF>& polygon :
                 IEShapePolygons(shape, QRectF(0, 0, bw, bh), iebDefault, angle))
                for (size_t k = 0; k < polygon.size(); ++k) {
                    const QPointF a = polygon[k], b = polygon[(k + 1) % polygon.size()];
                    const int n =
                        1 + int(std::max(std::abs(b.x() - a.x()) / cw, std::abs(b.y() - a.y()) / ch) * 2);
                    for (int m = 0; m <= n; ++m)
                        mark(a.x() + (b.x() - a.x()) * m / n, a.y() + (b.y() - a.y()) * m / n);
                }
        }
        // A cell is whole when every pixel it touches is inked; the largest square of whole cells is found
        // by the usual running count, the one nearest the box's centre among the largest.
        const auto edge = [](int i, int n) { return int((int64_t(i) * n) / kGrid); };
        std::vector<int> run(size_t(kGrid + 1) * size_t(kGrid + 1), 0);
        const auto cell = [&](int i, int j) -> int& {
            return run[size_t(j) * size_t(kGrid + 1) + size_t(i)];
        };
        int best = 0;
        double bestDistance = 0;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const int x0 = edge(i, bw), x1 = std::max(edge(i + 1, bw), x0 + 1);
                const int y0 = edge(j, bh), y1 = std::max(edge(j + 1, bh), y0 + 1);
                const int ink = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
                if (ink < (x1 - x0) * (y1 - y0) || crossed[size_t(j) * kGrid + size_t(i)]) continue;
                const int k = 1 + std::min({cell(i, j + 1), cell(i + 1, j), cell(i, j)});
                cell(i + 1, j + 1) = k;
                // The square of side k ending at cell (i, j).
                const double u = (i + 1 - k / 2.0) / kGrid, v = (j + 1 - k / 2.0) / kGrid;
                const double distance = std::hypot(u - 0.5, v - 0.5);
                if (k > best || (k == best && distance < bestDistance)) {
                    best = k;
                    bestDistance = distance;
                    anchor.U = u;
                    anchor.V = v;
                }
            }
        // One cell less on each side keeps the square inside the shape's outline between the pixels looked
        // at, at any size it is drawn.
        anchor.Size = best > 2 ? (best - 2) / double(kGrid) : 0;
    }
    TShapeAnchorEntry entry{shape,
                            angle,
                            bw,
                            bh,
                            fromStep,
                            toStep,
                            cellHeight,
                            letter,
                            fParams.WordTransFontName,
                            fParams.WordTransFontStyle,
                            anchor};
    constexpr size_t kKept = 16;
    if (fShapeAnchors.size() < kKept) {
        fShapeAnchors.push_back(std::move(entry));
    } else {
        fShapeAnchors[fShapeAnchorNext] = std::move(entry);
        fShapeAnchorNext = (fShapeAnchorNext + 1) % kKept;
    }
    return anchor;
}

QRectF TIETransitionEffects::CoverPath(const QRectF& box, const QRectF& endBox, const QRectF& cover,
                                       const TShapeAnchor& anchor, double t) {
    if (anchor.Size <= 0 || endBox.width() <= 0 || endBox.height() <= 0 || t <= 0) return box;
    t = std::min(t, 1.0);
    // The anchor is a square in the box's own proportions, so it is laid over the area to cover grown to
    // those proportions about its centre.
    const double aspect = endBox.width() / endBox.height();
    const double cw = std::max(cover.width(), cover.height() * aspect);
    const double ch = std::max(cover.height(), cover.width() / aspect);
    const double fw = cw / anchor.Size, fh = ch / anchor.Size;
    const double bw = box.width() * std::pow(fw / endBox.width(), t);
    const double bh = box.height() * std::pow(fh / endBox.height(), t);
    const double qx = 0.5 + (anchor.U - 0.5) * t, qy = 0.5 + (anchor.V - 0.5) * t;
    const QPointF c = box.center() + (cover.center() - box.center()) * t;
    return QRectF(c.x() - qx * bw, c.y() - qy * bh, bw, bh);
}

void TIETransitionEffects::RevealRegion(const TRegion& region, bool resetSource, int darkenAmount) {
    if (darkenAmount >= 0 && region.IsEmpty()) {
        DarkenRect(QRect(0, 0, fWidth, fHeight), darkenAmount, true);
        return;
    }
    if (!resetSource && darkenAmount < 0) {
        CopyThroughRegion(fCurrentView, fTargetImage, region);
        return;
    }
    // One pass, in bands of rows: the target under the region, the source (darkened when asked) elsewhere.
    auto rest = [&](int y, int x0, int x1) {
        if (darkenAmount >= 0)
            DarkenRow(fCurrentViewLines[size_t(y)] + x0, fSourceImageLines[size_t(y)] + x0, x1 - x0,
                      darkenAmount);
        else
            std::memcpy(fCurrentViewLines[size_t(y)] + x0, fSourceImageLines[size_t(y)] + x0,
                        size_t(x1 - x0) * 4);
    };
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* out = fCurrentViewLines[size_t(y)];
            const uint32_t* tgt = fTargetImageLines[size_t(y)];
            int x = 0;
            for (const TSpan* s = region.RowBegin(y); s != region.RowEnd(y); ++s) {
                const int x0 = std::clamp(s->X0, 0, fWidth), x1 = std::clamp(s->X1, 0, fWidth);
                if (x0 >= x1) continue;
                if (x0 > x) rest(y, x, x0);
                std::memcpy(out + x0, tgt + x0, size_t(x1 - x0) * 4);
                x = x1;
            }
            if (x < fWidth) rest(y, x, fWidth);
        }
    });
}

void TIETransitionEffects::MaskBegin() {
    const size_t size = size_t(fWidth) * size_t(fHeight);
    if (fShapeMask.size() != size || fMaskMinX.size() != size_t(fHeight)) {
        fShapeMask.assign(size, 0);
        fMaskMinX.assign(size_t(fHeight), INT_MAX);
        fMaskMaxX.assign(size_t(fHeight), INT_MIN);
        fMaskTop = fHeight;
        fMaskBottom = 0;
    }
}

void TIETransitionEffects::MaskStamp(const TRegion& shape, const std::vector<QPoint>& centres) {
    if (shape.IsEmpty() || centres.empty()) return;
    int top = fHeight, bottom = 0;
    for (const QPoint& c : centres) {
        top = std::min(top, shape.Top() + c.y());
        bottom = std::max(bottom, shape.Bottom() + c.y());
    }
    top = std::max(top, 0), bottom = std::min(bottom, fHeight);
    if (top >= bottom) return;
    // Many shapes over a large picture: the rows are split into bands, and each band marks the rows of
    // every shape that fall in it (each row's marks and extent are its band's alone).
    RunRowBands(top, bottom, qint64(fWidth) * (bottom - top), [&](int b0, int b1) {
        ForEachCopySpan(shape, centres, b0, b1, fWidth, [&](int y, int x0, int x1) {
            MarkBytes(fShapeMask.data() + size_t(y) * size_t(fWidth) + x0, x1 - x0);
            fMaskMinX[size_t(y)] = std::min(fMaskMinX[size_t(y)], x0);
            fMaskMaxX[size_t(y)] = std::max(fMaskMaxX[size_t(y)], x1);
        });
    });
    // Rows without marks keep an empty extent, so counting them in costs nothing.
    fMaskTop = std::min(fMaskTop, top);
    fMaskBottom = std::max(fMaskBottom, bottom);
}

void TIETransitionEffects::MaskRevealAndClear(bool resetSource, uint8_t* revealed) {
    // A shape that lies wholly outside the picture still resets the view when asked to.
    if (fMaskTop >= fMaskBottom && !resetSource) return;
    const int y0 = resetSource ? 0 : fMaskTop, y1 = resetSource ? fHeight : fMaskBottom;
    // Rows are independent (each has its own marks and extent), so they are drawn in bands.
    RunRowBands(y0, y1, qint64(fWidth) * (y1 - y0), [&](int b0, int b1) {
        for (int y = b0; y < b1; ++y) {
            uint32_t* out = fCurrentViewLines[size_t(y)];
            const uint32_t* src = fSourceImageLines[size_t(y)];
            const uint32_t* tgt = fTargetImageLines[size_t(y)];
            uint8_t* m = fShapeMask.data() + size_t(y) * size_t(fWidth);
            int& lo = fMaskMinX[size_t(y)];
            int& hi = fMaskMaxX[size_t(y)];
            int x = 0;
            if (lo < hi) {
                ForEachMarkedRun(m, lo, hi, [&](int a, int b) {
                    if (resetSource && a > x) std::memcpy(out + x, src + x, size_t(a - x) * 4);
                    std::memcpy(out + a, tgt + a, size_t(b - a) * 4);
                    if (revealed)
                        std::memset(revealed + size_t(y) * size_t(fWidth) + size_t(a), 1, size_t(b - a));
                    x = b;
                });
                std::memset(m + lo, 0, size_t(hi - lo));
            }
            if (resetSource && x < fWidth) std::memcpy(out + x, src + x, size_t(fWidth - x) * 4);
            lo = INT_MAX;
            hi = INT_MIN;
        }
    });
    fMaskTop = fHeight;
    fMaskBottom = 0;
}

TIETransitionEffects::TShapeLook TIETransitionEffects::ChooseShapeLook(TIEShape shape, TIEShape altShape,
                                                                       double scale, double altScale,
                                                                       double angle, double altAngle) const {
    if (fParams.AlternativeStyle) return {altShape, altScale, altAngle};
    return {shape, scale, angle};
}

std::optional<TRegion> TIETransitionEffects::ShapeWipeRegion(int step, bool reverse, const TShapeLook& look) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    const auto [s, sc, an] = look;
    const bool word = s == ShapeWordLetter;
    std::optional<TRegion> shapeRegion;
    if (!reverse) {
        if (s == ShapeCircle) {
            shapeRegion = TRegion::FromRoundRect(cx - sw, cy - sh, cx + sw, cy + sh, sw * 9 / 5, sh * 9 / 5);
        } else {
            // The shape grows from the centre; toward the end it is drawn larger (or, when it would cover
            // the picture early, smaller) so that it covers the picture exactly when the run ends.
            const int hx = DelphiRound(sc * sw), hy = DelphiRound(sc * sh);
            int esw, esh, ew, eh;
            CalcVars(1024, esw, esh, ew, eh);
            const int ehx = DelphiRound(sc * esw), ehy = DelphiRound(sc * esh);
            const QRectF box(cx - hx, cy - hy, 2 * hx, 2 * hy), endBox(cx - ehx, cy - ehy, 2 * ehx, 2 * ehy);
            const TShapeAnchor anchor = ShapeAnchor(s, an, double(ehx) / std::max(ehy, 1), 0, 614, true);
            const QRect r =
                Outward(CoverPath(box, endBox, QRectF(-1, -1, w + 2, h + 2), anchor, CoverProgress(step)));
            shapeRegion =
                ShapeRegion(s, r.left(), r.top(), r.right() + 1, r.bottom() + 1, an, step, 0, 614, true);
        }
        return shapeRegion;
    }
    if (s == ShapeCircle) {
        shapeRegion = TRegion::FromRoundRect(sw - cx, sh - cy, 3 * cx - sw, 3 * cy - sh, (w - sw) * 9 / 5,
                                             (h - sh) * 9 / 5);
    } else if (sc != 1 || word) {
        const int dx = DelphiRound(sc * (w - sw)) / 2, dy = DelphiRound(sc * (h - sh)) / 2;
        shapeRegion = ShapeRegion(s, sw - cx - dx, sh - cy - dy, 3 * cx + dx - sw, 3 * cy + dy - sh, an, step,
                                  614, 1024, true);
    } else {
        shapeRegion = ShapeRegion(s, sw - cx, sh - cy, 3 * cx - sw, 3 * cy - sh, an, step, 0, 0, true);
    }
    // Everything outside the shrinking shape.
    const TRegion whole = TRegion::FromRect(0, 0, w, h);
    return shapeRegion ? whole.Xored(*shapeRegion) : whole;
}

void TIETransitionEffects::ShapeWipeEx(int step, bool reverse, TIEShape shape, TIEShape altShape,
                                       double scale, double altScale, double angle, double altAngle,
                                       bool darkenSource) {
    const TShapeLook look = ChooseShapeLook(shape, altShape, scale, altScale, angle, altAngle);
    // A shrinking shape larger than the picture shows nothing until it has shrunk inside it, the circle (a
    // rounded rectangle) covers the corners long before its sides reach them, and a growing shape may cover
    // the picture before it reaches the size it ends at: their runs are spread over the steps where they
    // change the picture. Pack shapes and letters are costly to lay out large, so their window is an
    // estimate.
    const bool estimate = look.Shape != ShapeCircle;
    step = StepInWindow(step, CoverWindow(
                                  [&](int st) {
                                      const std::optional<TRegion> r = ShapeWipeRegion(st, reverse, look);
                                      return r ? *r : TRegion();
                                  },
                                  estimate));
    // The darkened source is laid under the region in the same pass that reveals the target.
    const int darken = darkenSource ? step / 10 : -1;
    const std::optional<TRegion> shapeRegion = ShapeWipeRegion(step, reverse, look);
    // Each frame shows the old picture outside the shape: a shape that moves toward where it ends (and
    // the cross, the double heart and the letters, whose outlines do not hold their earlier, smaller
    // ones) would otherwise leave pieces of earlier frames behind.
    RevealRegion(shapeRegion ? *shapeRegion : TRegion(), true, darken);
}

void TIETransitionEffects::ShapeWipeInAndOutEx(int step, TIEShape shape, TIEShape altShape, double scale,
                                               double altScale, double angle, double altAngle,
                                               bool darkenSource) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    const auto [s, sc, an] = ChooseShapeLook(shape, altShape, scale, altScale, angle, altAngle);
    const int darken = darkenSource ? step / 10 : -1;

    const int hx = DelphiRound(sc * hsw), hy = DelphiRound(sc * hsh);
    std::optional<TRegion> outer, inner;
    if (s == ShapeDiamond) {
        // Exact halves: on odd sizes the outer diamond's sides then pass through the picture's corners at
        // the end, and the inner one closes to a point.
        const double x = w / 2.0, y = h / 2.0, a = sw / 2.0, b = sh / 2.0;
        outer = Quad(-a, y, x, -b, w + a, y, x, h + b);
        inner = Quad(a, y, x, b, w - a, y, x, h - b);
    } else {
        // The outer shape must cover the picture when the run ends: toward the end it is drawn in the box
        // that makes it do so.
        int esw, esh, ew, eh;
        CalcVars(1024, esw, esh, ew, eh);
        const int ehx = DelphiRound(sc * (esw / 2)), ehy = DelphiRound(sc * (esh / 2));
        const QRectF box(-hx, -hy, w + 2 * hx, h + 2 * hy), endBox(-ehx, -ehy, w + 2 * ehx, h + 2 * ehy);
        const TShapeAnchor anchor =
            ShapeAnchor(s, an, endBox.width() / std::max(endBox.height(), 1.0), 0, 512, true);
        const QRect r =
            Outward(CoverPath(box, endBox, QRectF(-1, -1, w + 2, h + 2), anchor, CoverProgress(step)));
        outer = ShapeRegion(s, r.left(), r.top(), r.right() + 1, r.bottom() + 1, an, step, 0, 512, true);
        inner = ShapeRegion(s, hsw, hsh, 2 * cx - hsw, 2 * cy - hsh, an, step, 102, 820, true);
    }
    TRegion ring;
    if (outer && inner)
        ring = outer->Xored(*inner);
    else if (outer)
        ring = *outer;
    else if (inner)
        ring = *inner;
    // As with the centre wipes, the old picture outside the ring is drawn anew each frame.
    RevealRegion(ring, true, darken);
}

std::optional<TRegion> TIETransitionEffects::ExpandShapeBase(int step, const TShapeLook& look, int cell) {
    const auto [s, sc, an] = look;
    const int l = MulDiv(DelphiRound(cell * sc), step, 2048);
    if (l <= 0) return std::nullopt;
    const int el = MulDiv(DelphiRound(cell * sc), 1024, 2048);
    // Toward the end each shape is drawn in the box that makes it cover its own cell, so that together they
    // cover the picture when the run ends.
    const TShapeAnchor anchor = ShapeAnchor(s, an, 1.0, 0, 512, true);
    const QRect r = Outward(CoverPath(QRectF(-l, -l, 2 * l, 2 * l), QRectF(-el, -el, 2 * el, 2 * el),
                                      QRectF(-cell - 1, -cell - 1, 2 * cell + 2, 2 * cell + 2), anchor,
                                      CoverProgress(step)));
    return ShapeRegion(s, r.left(), r.top(), r.right() + 1, r.bottom() + 1, an, step, 0, 512, true);
}

void TIETransitionEffects::ExpandShapeEx(int step, TIEShape shape, TIEShape altShape, int divisor,
                                         int altDivisor, double scale, double altScale, double angle,
                                         double altAngle) {
    const TShapeLook look = ChooseShapeLook(shape, altShape, scale, altScale, angle, altAngle);
    const int div = std::max(fParams.AlternativeStyle ? altDivisor : divisor, 1);
    const auto cellOf = [&] { return std::min(fWidth, fHeight) / div + 1; };
    // Neighbouring shapes overlap, so together they cover the picture before each covers its own cell: the
    // run is spread over the steps before they do. The pixels the copies cover are counted on a mask rather
    // than by uniting their regions, which took most of the first frame.
    step = StepInWindow(step, CoverWindowOfArea(
                                  [&](int st) -> long long {
                                      const int cell = cellOf();
                                      const std::optional<TRegion> base = ExpandShapeBase(st, look, cell);
                                      if (!base) return 0;
                                      return CoveredByCopies(*base, CellCentres(cell, fWidth, fHeight),
                                                             fWidth, fHeight);
                                  },
                                  true));
    const int cell = cellOf();
    // Every shape is the same one moved to its centre.
    const std::optional<TRegion> base = ExpandShapeBase(step, look, cell);
    if (!base || base->IsEmpty()) return;
    MaskBegin();
    MaskStamp(*base, CellCentres(cell, fWidth, fHeight));
    MaskRevealAndClear(look.Shape == ShapeWordLetter || look.Shape == iesDoubleHeart);
}

std::vector<QPoint> TIETransitionEffects::RandomShapeCentres(int step, int pitch) {
    std::vector<TRandomDraw> draws;
    {
        const TRunSeedScope scope(*this);
        draws = RandomDraws(fRandom, fWidth, fHeight, std::max(pitch, 1));
    }
    std::vector<QPoint> shown;
    for (const TRandomDraw& d : draws)
        if (d.R < step) shown.emplace_back(d.X, d.Y);
    return shown;
}

void TIETransitionEffects::RandomShapesEx(int step, int divisor, TIEShape shape, TIEShape altShape,
                                          double scale, double altScale, double angle, double altAngle) {
    const auto [s, sc, an] = ChooseShapeLook(shape, altShape, scale, altScale, angle, altAngle);
    const bool alt = fParams.AlternativeStyle;
    const int w = fWidth, h = fHeight;
    const int b = std::min(w, h) / std::max(divisor, 1) + 1;
    // The pitch truncates to 0 on small pictures; one pixel is the least that lets the grid advance.
    const int p = std::max(int(b * sc), 1);

    // Each cell draws once per frame from the run's seed, so it gets the same draw on every frame and a
    // cell shown at one step stays shown at every later one.
    std::vector<TRandomDraw> draws;
    {
        const TRunSeedScope scope(*this);
        draws = RandomDraws(fRandom, w, h, p);
    }
    const bool any =
        std::any_of(draws.begin(), draws.end(), [&](const TRandomDraw& d) { return d.R < step; });
    if (!any) return;
    // Shapes of their own size leave gaps between them; in the last eighth of the run all of them grow
    // until each covers its own cell, so that together they cover the picture when the run ends.
    const double grow = LateCoverProgress(step);
    QRect box(-b, -b, 2 * b, 2 * b);
    if (grow > 0)
        box = Outward(CoverPath(QRectF(box), QRectF(box), QRectF(-p - 1, -p - 1, 2 * p + 2, 2 * p + 2),
                                ShapeAnchor(s, an, 1.0, 0, 512, false), grow));
    const std::optional<TRegion> base =
        ShapeRegion(s, box.left(), box.top(), box.right() + 1, box.bottom() + 1, an, step, 0, 512, false);
    if (!base || base->IsEmpty()) return;

    // The shapes only add to the view: cells already drawn in the same look stay as they are, so only the
    // cells the step newly reached are drawn. A word of several letters changes letter with the step; a
    // frame with a new letter (or an earlier step) starts from the source. The prologue's reset of the view
    // clears EffectStateReady, which forgets what was drawn.
    const QString& word = fParams.WordTransWord;
    const QString letter = s == ShapeWordLetter ? LetterText(word, step, 0, 512, false) : QString();
    const bool resetType = s == ShapeWordLetter && word.size() > 1;
    TRandomShapesState& state = fRandomShapes;
    if (!(fEffectStateReady && state.Valid && state.RunSeed == fRunSeed && state.Transition == fTransition &&
          state.Shape == s && state.Alternative == alt && state.Word == word &&
          state.FontName == fParams.WordTransFontName && state.Style == fParams.WordTransFontStyle))
        state = {
            true, fRunSeed, fTransition, s, alt, word, fParams.WordTransFontName, fParams.WordTransFontStyle,
            {},   0,        {},          {}};
    TRandomShapesDrawn* drawn = nullptr;
    for (TRandomShapesDrawn& d : state.Drawn)
        if (d.Step >= 0 && d.Angle == an && d.Letter == letter) drawn = &d;
    bool reset = false;
    if (!drawn || (resetType && step < drawn->Step)) {
        if (resetType) {
            reset = true;
            state.Drawn = {};
        }
        drawn = &state.Drawn[state.Next];
        state.Next = (state.Next + 1) % state.Drawn.size();
        *drawn = {0, an, letter};
    }
    const size_t pixels = size_t(w) * size_t(h);
    if (reset || state.Revealed.size() != pixels) {
        state.Revealed.assign(pixels, 0);
        state.CellCovered.assign(draws.size(), 0);
    }
    // Growing shapes are all drawn again, each frame larger, but for cells whose square the run has already
    // covered whole: nothing of them would change, and a dense grid has thousands of them.
    const int from = grow > 0 ? 0 : drawn->Step;
    const auto covered = [&](size_t i) {
        if (state.CellCovered[i]) return true;
        const TRandomDraw& d = draws[i];
        const int x0 = std::max(d.X - p, 0), x1 = std::min(d.X + p, w);
        const int y0 = std::max(d.Y - p, 0), y1 = std::min(d.Y + p, h);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = state.Revealed.data() + size_t(y) * size_t(w);
            if (std::find(row + x0, row + x1, 0) != row + x1) return false;
        }
        state.CellCovered[i] = 1;
        return true;
    };
    MaskBegin();
    std::vector<QPoint> centres;
    for (size_t i = 0; i < draws.size(); ++i) {
        const TRandomDraw& d = draws[i];
        if (d.R < step && d.R >= from && !(grow > 0 && covered(i))) centres.emplace_back(d.X, d.Y);
    }
    MaskStamp(*base, centres);
    MaskRevealAndClear(reset, state.Revealed.data());
    drawn->Step = std::max(drawn->Step, step);
    fEffectStateReady = true;
}

void TIETransitionEffects::DiamondCenterWipeEx(int step, bool inward) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    // The exact centre: on odd sizes the growing diamond's sides then pass through the picture's corners at
    // the end, and the shrinking one closes to a point.
    const double cx = w / 2.0, cy = h / 2.0;
    const int darken = fParams.AlternativeStyle ? step / 10 : -1;
    TRegion region;
    if (!inward)
        region = Quad(cx - sw, cy, cx, cy - sh, cx + sw, cy, cx, cy + sh);
    else
        region = TRegion::FromRect(0, 0, w, h)
                     .Xored(Quad(sw - cx, cy, cx, sh - cy, 3 * cx - sw, cy, cx, 3 * cy - sh));
    if (region.IsEmpty() && darken < 0) return;
    RevealRegion(region, false, darken);
}

void TIETransitionEffects::ExpandingTriangles(int step) {
    const int divisor = fParams.AlternativeStyle ? 20 : 10;
    const int w = fWidth, h = fHeight;
    const int nx = w / divisor + 1, ny = h / divisor + 1;
    const int hx = MulDiv(nx, step, 512), hy = MulDiv(ny, step, 512);
    // Pointing up: base corners below the centre, the tip above.
    const TRegion base =
        TRegion::FromPolygon({{double(-hx), double(hy)}, {0.0, double(-hy)}, {double(hx), double(hy)}});
    if (base.IsEmpty()) return;
    MaskBegin();
    // A row of triangles centred above the picture fills the notches the first row's points leave along
    // the top edge; without it the picture is never covered there.
    std::vector<QPoint> centres;
    for (int j = -1; 2 * j * ny < h + ny; ++j)
        for (int i = 0; 2 * i * nx < w; ++i) centres.emplace_back((2 * i + 1) * nx, (2 * j + 1) * ny);
    MaskStamp(base, centres);
    MaskRevealAndClear(false);
}

void TIETransitionEffects::ExpandingDiamonds(int step) {
    const int w = fWidth, h = fHeight;
    const int n = std::min(w, h) / (fParams.AlternativeStyle ? 20 : 10) + 1;
    const int a = MulDiv(n, step, 512);
    const TRegion base = Quad(-a, 0, 0, -a, a, 0, 0, a);
    if (base.IsEmpty()) return;
    MaskBegin();
    std::vector<QPoint> centres;
    for (int j = 0; 2 * j * n < h; ++j)
        for (int i = 0; 2 * i * n < w; ++i) centres.emplace_back((2 * i + 1) * n, (2 * j + 1) * n);
    MaskStamp(base, centres);
    MaskRevealAndClear(false);
}
