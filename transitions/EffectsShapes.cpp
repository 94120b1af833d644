// Shape wipes and word effects: one centred shape growing from or shrinking to the centre, a ring of a shape
// widening both ways, grids of growing shapes, shapes appearing at random, and the same with the letters of
// the word.
//
// Besides the pack's shapes, two outlines are drawn here: ShapeCircle is the ellipse filling its rectangle
// (the centre wipes use a rounded rectangle instead), and ShapeDiamond is the four-point polygon through the
// midpoints of its rectangle's sides.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/core/Numeric.h"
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

void TIETransitionEffects::RevealRegion(const TRegion& region, bool resetSource, int darkenAmount) {
    if (darkenAmount >= 0 && region.IsEmpty()) {
        DarkenRect(QRect(0, 0, fWidth, fHeight), darkenAmount, true);
        return;
    }
    if (!resetSource && darkenAmount < 0) {
        CopyThroughRegion(fCurrentView, fTargetImage, region);
        return;
    }
    // One pass: the target under the region, the source (darkened when asked) everywhere else.
    auto rest = [&](int y, int x0, int x1) {
        if (darkenAmount >= 0)
            AlphaBlendColor(fCurrentView, QRect(x0, y, x1 - x0, 1), Qt::black, darkenAmount & 0xFF,
                            &fSourceImage);
        else
            std::memcpy(fCurrentViewLines[size_t(y)] + x0, fSourceImageLines[size_t(y)] + x0,
                        size_t(x1 - x0) * 4);
    };
    for (int y = 0; y < fHeight; ++y) {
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

void TIETransitionEffects::MaskStamp(const TRegion& shape, int dx, int dy) {
    if (shape.IsEmpty()) return;
    const int y0 = std::max(shape.Top() + dy, 0), y1 = std::min(shape.Bottom() + dy, fHeight);
    for (int y = y0; y < y1; ++y) {
        uint8_t* m = fShapeMask.data() + size_t(y) * size_t(fWidth);
        int& lo = fMaskMinX[size_t(y)];
        int& hi = fMaskMaxX[size_t(y)];
        for (const TSpan* s = shape.RowBegin(y - dy); s != shape.RowEnd(y - dy); ++s) {
            const int x0 = std::max(s->X0 + dx, 0), x1 = std::min(s->X1 + dx, fWidth);
            if (x0 >= x1) continue;
            MarkBytes(m + x0, x1 - x0);
            lo = std::min(lo, x0);
            hi = std::max(hi, x1);
        }
        if (lo < hi) {
            fMaskTop = std::min(fMaskTop, y);
            fMaskBottom = std::max(fMaskBottom, y + 1);
        }
    }
}

void TIETransitionEffects::MaskRevealAndClear(bool resetSource) {
    // A shape that lies wholly outside the picture still resets the view when asked to.
    if (fMaskTop >= fMaskBottom && !resetSource) return;
    const int y0 = resetSource ? 0 : fMaskTop, y1 = resetSource ? fHeight : fMaskBottom;
    for (int y = y0; y < y1; ++y) {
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
                x = b;
            });
            std::memset(m + lo, 0, size_t(hi - lo));
        }
        if (resetSource && x < fWidth) std::memcpy(out + x, src + x, size_t(fWidth - x) * 4);
        lo = INT_MAX;
        hi = INT_MIN;
    }
    fMaskTop = fHeight;
    fMaskBottom = 0;
}

TIETransitionEffects::TShapeLook TIETransitionEffects::ChooseShapeLook(TIEShape shape, TIEShape altShape,
                                                                       double scale, double altScale,
                                                                       double angle, double altAngle) const {
    if (fParams.AlternativeStyle) return {altShape, altScale, altAngle};
    return {shape, scale, angle};
}

void TIETransitionEffects::ShapeWipeEx(int step, bool reverse, TIEShape shape, TIEShape altShape,
                                       double scale, double altScale, double angle, double altAngle,
                                       bool darkenSource) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    const auto [s, sc, an] = ChooseShapeLook(shape, altShape, scale, altScale, angle, altAngle);
    // The darkened source is laid under the region in the same pass that reveals the target.
    const int darken = darkenSource ? step / 10 : -1;

    const bool word = s == ShapeWordLetter;
    std::optional<TRegion> shapeRegion;
    if (!reverse) {
        if (s == ShapeCircle) {
            shapeRegion = TRegion::FromRoundRect(cx - sw, cy - sh, cx + sw, cy + sh, sw * 9 / 5, sh * 9 / 5);
        } else {
            const int hx = DelphiRound(sc * sw), hy = DelphiRound(sc * sh);
            shapeRegion = ShapeRegion(s, cx - hx, cy - hy, cx + hx, cy + hy, an, step, 0, 614, true);
        }
    } else {
        if (s == ShapeCircle) {
            shapeRegion = TRegion::FromRoundRect(sw - cx, sh - cy, 3 * cx - sw, 3 * cy - sh, (w - sw) * 9 / 5,
                                                 (h - sh) * 9 / 5);
        } else if (sc != 1 || word) {
            const int dx = DelphiRound(sc * (w - sw)) / 2, dy = DelphiRound(sc * (h - sh)) / 2;
            shapeRegion = ShapeRegion(s, sw - cx - dx, sh - cy - dy, 3 * cx + dx - sw, 3 * cy + dy - sh, an,
                                      step, 614, 1024, true);
        } else {
            shapeRegion = ShapeRegion(s, sw - cx, sh - cy, 3 * cx - sw, 3 * cy - sh, an, step, 0, 0, true);
        }
        // Everything outside the shrinking shape.
        const TRegion whole = TRegion::FromRect(0, 0, w, h);
        shapeRegion = shapeRegion ? whole.Xored(*shapeRegion) : whole;
    }
    // These outlines do not contain their earlier, smaller ones, so each frame starts from the source.
    const bool reset = s == iesCross || s == iesDoubleHeart || word;
    if (!shapeRegion || shapeRegion->IsEmpty()) {
        if (darkenSource) RevealRegion(TRegion(), true, darken);
        return;
    }
    RevealRegion(*shapeRegion, reset, darken);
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
        outer = Quad(-hsw, cy, cx, -hsh, 2 * cx + hsw, cy, cx, 2 * cy + hsh);
        inner = Quad(hsw, cy, cx, hsh, 2 * cx - hsw, cy, cx, 2 * cy - hsh);
    } else {
        outer = ShapeRegion(s, -hx, -hy, 2 * cx + hx, 2 * cy + hy, an, step, 0, 512, true);
        inner = ShapeRegion(s, hsw, hsh, 2 * cx - hsw, 2 * cy - hsh, an, step, 102, 820, true);
    }
    TRegion ring;
    if (outer && inner)
        ring = outer->Xored(*inner);
    else if (outer)
        ring = *outer;
    else if (inner)
        ring = *inner;
    if (ring.IsEmpty()) {
        if (darkenSource) RevealRegion(ring, true, darken);
        return;
    }
    RevealRegion(ring, s == ShapeWordLetter || s == iesDoubleHeart, darken);
}

void TIETransitionEffects::ExpandShapeEx(int step, TIEShape shape, TIEShape altShape, int divisor,
                                         int altDivisor, double scale, double altScale, double angle,
                                         double altAngle) {
    const auto [s, sc, an] = ChooseShapeLook(shape, altShape, scale, altScale, angle, altAngle);
    const int div = std::max(fParams.AlternativeStyle ? altDivisor : divisor, 1);
    const int w = fWidth, h = fHeight;
    const int cell = std::min(w, h) / div + 1;
    const int l = MulDiv(DelphiRound(cell * sc), step, 2048);
    // Every shape is the same one moved to its centre.
    const std::optional<TRegion> base = ShapeRegion(s, -l, -l, l, l, an, step, 0, 512, true);
    if (!base || base->IsEmpty()) return;
    MaskBegin();
    for (int j = 0; 2 * j * cell < h; ++j)
        for (int i = 0; 2 * i * cell < w; ++i) MaskStamp(*base, (2 * i + 1) * cell, (2 * j + 1) * cell);
    MaskRevealAndClear(s == ShapeWordLetter || s == iesDoubleHeart);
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
    const std::optional<TRegion> base = ShapeRegion(s, -b, -b, b, b, an, step, 0, 512, false);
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
            {},   0};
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
    const int from = drawn->Step;
    MaskBegin();
    for (const TRandomDraw& d : draws)
        if (d.R < step && d.R >= from) MaskStamp(*base, d.X, d.Y);
    MaskRevealAndClear(reset);
    drawn->Step = std::max(drawn->Step, step);
    fEffectStateReady = true;
}

void TIETransitionEffects::DiamondCenterWipeEx(int step, bool inward) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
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
    for (int j = 0; 2 * j * ny < h + ny; ++j)
        for (int i = 0; 2 * i * nx < w; ++i) MaskStamp(base, (2 * i + 1) * nx, (2 * j + 1) * ny);
    MaskRevealAndClear(false);
}

void TIETransitionEffects::ExpandingDiamonds(int step) {
    const int w = fWidth, h = fHeight;
    const int n = std::min(w, h) / (fParams.AlternativeStyle ? 20 : 10) + 1;
    const int a = MulDiv(n, step, 512);
    const TRegion base = Quad(-a, 0, 0, -a, a, 0, 0, a);
    if (base.IsEmpty()) return;
    MaskBegin();
    for (int j = 0; 2 * j * n < h; ++j)
        for (int i = 0; 2 * i * n < w; ++i) MaskStamp(base, (2 * i + 1) * n, (2 * j + 1) * n);
    MaskRevealAndClear(false);
}
