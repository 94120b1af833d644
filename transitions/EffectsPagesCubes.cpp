// Effects that turn the old picture away like a book page or the face of a cube: flat page flips, page flips
// in perspective, and cube rotations flat and in perspective. Each draws its whole frame itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Numeric.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/QuadMapping.h"
#include "transitions/TIETransitionEffects.h"

// Page flips.

bool TIETransitionEffects::PageSideShade(int step, int edge, bool forward, TQuadShade& shade) const {
    const int r = std::min(512 + std::min(step, 1024 - step), 1024);
    // Columns "beyond" the edge lie before it in the second half of the turn and after it in the first.
    int x0, x1;
    if (step >= 512) {
        x0 = forward ? 0 : edge;
        x1 = forward ? edge : fWidth;
    } else {
        x0 = forward ? edge + 1 : 0;
        // Turning back, the page's far half is not drawn in the first half of the turn: shading reaches no
        // further than the page's own half, or it would pile up there from frame to frame.
        x1 = forward ? fWidth : std::min(edge + 1, fWidth / 2);
    }
    shade.X0 = std::clamp(x0, 0, fWidth);
    shade.X1 = std::clamp(x1, 0, fWidth);
    shade.Colour = ToPixel(fBackground);
    shade.Weight = 1024 - r;
    return r < 1024 && shade.X1 > shade.X0;
}

void TIETransitionEffects::ShadePageSide(int step, int edge, bool forward) {
    TQuadShade shade;
    if (PageSideShade(step, edge, forward, shade))
        for (int y = 0; y < fHeight; ++y) {
            uint32_t* row = fCurrentViewLines[size_t(y)] + shade.X0;
            BlendRowColor(row, row, shade.Colour, shade.Weight, shade.X1 - shade.X0);
        }
    DrawPageEdge(edge);
}

void TIETransitionEffects::DrawPageEdge(int edge) {
    // A page lying flat at either border has no edge to show.
    if (edge > 0 && edge < fWidth) DrawLine(fCurrentView, edge, 0, edge, fHeight, Qt::black, 1);
}

void TIETransitionEffects::PageFlipEx(int step, bool forward) {
    if (step == 0 || fFirstStep) CopySourceToView();
    if (step == 0) return;
    const int w = fWidth, h = fHeight, half = w / 2;
    const QRect leftHalf(0, 0, half, h), rightHalf(half, 0, w - half, h);
    int c;
    // Each page is as wide as the half it lies on at its ends (on odd widths the right half is a column
    // wider), so the turned page covers its half exactly when the run ends.
    if (forward) {
        BlockCopy(fCurrentView, half, 0, w - half, h, fTargetImage, half, 0);
        if (step <= 512) {
            const int b = MulDiv(w - half, 512 - step, 512);
            StretchCopy(fCurrentView, QRect(half, 0, b, h), fSourceImage, rightHalf);
            c = half + b;
        } else {
            const int n = MulDiv(half, step - 512, 512);
            if (!fParams.AlternativeStyle) BlockCopy(fCurrentView, 0, 0, half, h, fSourceImage, 0, 0);
            StretchCopy(fCurrentView, QRect(half - n, 0, n, h), fTargetImage, leftHalf);
            c = half - n;
        }
    } else {
        BlockCopy(fCurrentView, 0, 0, half, h, fTargetImage, 0, 0);
        if (step <= 512) {
            c = half - MulDiv(half, 512 - step, 512);
            StretchCopy(fCurrentView, QRect(c, 0, half - c, h), fSourceImage, leftHalf);
        } else {
            const int n = MulDiv(w - half, step - 512, 512);
            BlockCopy(fCurrentView, half, 0, w - half, h, fSourceImage, half, 0);
            StretchCopy(fCurrentView, QRect(half, 0, n, h), fTargetImage, rightHalf);
            c = half + n;
        }
    }
    if (!fParams.AlternativeStyle) ShadePageSide(step, c, forward);
}

void TIETransitionEffects::PageFlipEffect3DEx(int step, bool forward) {
    if (step == 0 || fFirstStep) CopySourceToView();
    if (step == 0) return;
    const int w = fWidth, h = fHeight, half = w / 2;
    const QRect leftHalf(0, 0, half, h), rightHalf(half, 0, w - half, h);
    const int n = step > 512 ? 1024 - step : step;
    // The spine shrinks by up to a tenth of the height at mid-run.
    const int a = MulDiv(h, n, 5120), q = a / 2;
    // The two lying halves, then the turning page, each with its picture and the part of it shown.
    TQuad left, right, page;
    const TIEBitmap *leftFrom, *rightFrom, *pageFrom;
    QRect pagePart;
    int edge;
    // The turning page hides the lying half beneath it over the columns it spans (it is at least as tall
    // there), so that half is drawn only beside it.
    QRect leftClip(0, 0, w, h), rightClip(0, 0, w, h);
    if (forward) {
        left = {QPointF(q, q), QPointF(half, a), QPointF(half, h - a), QPointF(q, h - q)};
        leftFrom = &fSourceImage;
        right = {QPointF(half, a), QPointF(w - q, q), QPointF(w - q, h - q), QPointF(half, h - a)};
        rightFrom = &fTargetImage;
        if (step > 512) {
            const int d = MulDiv(half, step - 512, 512);
            page = {QPointF(half - d, 0), QPointF(half, a), QPointF(half, h - a), QPointF(half - d, h)};
            pageFrom = &fTargetImage, pagePart = leftHalf, edge = half - d;
            leftClip.setRight(half - d - 1);
        } else {
            const int d = MulDiv(w - half, 512 - step, 512);
            page = {QPointF(half, a), QPointF(half + d, 0), QPointF(half + d, h), QPointF(half, h - a)};
            pageFrom = &fSourceImage, pagePart = rightHalf, edge = half + d;
            rightClip.setLeft(half + d);
        }
    } else {
        left = {QPointF(q, 0), QPointF(half, a), QPointF(half, h - a), QPointF(q, h)};
        leftFrom = &fTargetImage;
        right = {QPointF(half, a), QPointF(w - q, 0), QPointF(w - q, h), QPointF(half, h - a)};
        rightFrom = &fSourceImage;
        if (step > 512) {
            const int d = MulDiv(w - half, step - 512, 512);
            page = {QPointF(half, a), QPointF(half + d, 0), QPointF(half + d, h), QPointF(half, h - a)};
            pageFrom = &fTargetImage, pagePart = rightHalf, edge = half + d;
            rightClip.setLeft(half + d);
        } else {
            const int d = half - MulDiv(half, 512 - step, 512);
            page = {QPointF(d, 0), QPointF(half, a), QPointF(half, h - a), QPointF(d, h)};
            pageFrom = &fSourceImage, pagePart = leftHalf, edge = d;
            leftClip.setRight(d - 1);
        }
    }
    // The background shows only where no page lies, so only that part is filled. The side beyond the
    // turning page's edge is shaded as the faces are drawn: shading the background with its own colour
    // would leave it as it is.
    FillOutsideQuads(fCurrentView, {left, right, page}, fBackground);
    TQuadShade shade;
    const TQuadShade* shaded = PageSideShade(step, edge, forward, shade) ? &shade : nullptr;
    MapQuad(fCurrentView, left, *leftFrom, leftHalf, &leftClip, shaded);
    MapQuad(fCurrentView, right, *rightFrom, rightHalf, &rightClip, shaded);
    MapQuad(fCurrentView, page, *pageFrom, pagePart, nullptr, shaded);
    DrawPageEdge(edge);
    if (!fParams.AlternativeStyle)
        AlphaBlendColor(fCurrentView, QRect(half, 0, 1, h), fBackground, MulDiv(n, 255, 1024));
}

// Cube rotations.

std::pair<int, int> TIETransitionEffects::CubeVeilAlphas(int step, bool swap) {
    int d = step + 922, e = 1946 - step;
    if (swap) std::swap(d, e);
    const int f = std::min(d, 1024), g = std::min(e, 1024);
    const int h = int((f * 0.4 / 1024 + 1) * 256), l = int((g * 0.4 / 1024 + 1) * 256);
    return {DelphiRound((512 - h) / 1024.0 * 100), DelphiRound((512 - l) / 1024.0 * 100)};
}

int TIETransitionEffects::CubeVeilStrength(int step) {
    return std::clamp(std::min(step, 1024 - step), 0, kCubeVeilRamp);
}

// The veil over a face, laid as the face is drawn: alpha / 255 of the background colour, times the strength
// of the veil at the step. Null when nothing is veiled.
const TQuadShade* TIETransitionEffects::CubeShade(int step, int alpha, TQuadShade& shade) const {
    if (fParams.AlternativeStyle) return nullptr;
    const int weight = int(int64_t(alpha) * CubeVeilStrength(step) * 1024 / (255 * kCubeVeilRamp));
    if (weight <= 0) return nullptr;
    shade.X0 = 0;
    shade.X1 = fWidth;
    shade.Colour = ToPixel(fBackground);
    shade.Weight = weight;
    return &shade;
}

// Flat: two bands that always fill the view, each showing a whole picture.
void TIETransitionEffects::DrawCubeBands(int step, bool swap, int edge, bool vertical, bool targetFirst) {
    const int w = fWidth, h = fHeight;
    const QRect whole(0, 0, w, h);
    const TIEBitmap& first = targetFirst ? fTargetImage : fSourceImage;
    const TIEBitmap& second = targetFirst ? fSourceImage : fTargetImage;
    const auto [a, b] = CubeVeilAlphas(step, swap);
    TQuadShade firstShade, secondShade;
    const TQuad firstBand = vertical
                                ? TQuad{QPointF(0, 0), QPointF(w, 0), QPointF(w, edge), QPointF(0, edge)}
                                : TQuad{QPointF(0, 0), QPointF(edge, 0), QPointF(edge, h), QPointF(0, h)};
    const TQuad secondBand = vertical
                                 ? TQuad{QPointF(0, edge), QPointF(w, edge), QPointF(w, h), QPointF(0, h)}
                                 : TQuad{QPointF(edge, 0), QPointF(w, 0), QPointF(w, h), QPointF(edge, h)};
    MapQuad(fCurrentView, firstBand, first, whole, nullptr, CubeShade(step, a, firstShade));
    MapQuad(fCurrentView, secondBand, second, whole, nullptr, CubeShade(step, b, secondShade));
}

void TIETransitionEffects::CubeRotateFromLeft(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    DrawCubeBands(step, true, sw, false, true);
}

void TIETransitionEffects::CubeRotateFromRight(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    DrawCubeBands(step, false, w - sw, false, false);
}

void TIETransitionEffects::CubeRotateFromTop(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    DrawCubeBands(step, true, sh, true, true);
}

void TIETransitionEffects::CubeRotateFromBottom(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    DrawCubeBands(step, false, h - sh, true, false);
}

void TIETransitionEffects::CubeRotateFromLeft3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    DrawCubeFaces(step, true,
                  TQuad{QPointF(0, MulDiv(h, 1024 - step, 4096)), QPointF(sw, 0), QPointF(sw, h),
                        QPointF(0, h - MulDiv(h, 1024 - step, 4096))},
                  TQuad{QPointF(sw, 0), QPointF(w, MulDiv(h, step, 4096)),
                        QPointF(w, h - MulDiv(h, step, 4096)), QPointF(sw, h)},
                  true);
}

void TIETransitionEffects::CubeRotateFromRight3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int e = w - sw, b = MulDiv(h, step, 4096), c = MulDiv(h, 1024 - step, 4096);
    DrawCubeFaces(step, false, TQuad{QPointF(0, b), QPointF(e, 0), QPointF(e, h), QPointF(0, h - b)},
                  TQuad{QPointF(e, 0), QPointF(w, c), QPointF(w, h - c), QPointF(e, h)}, false);
}

void TIETransitionEffects::CubeRotateFromTop3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int b = MulDiv(w, 1024 - step, 4096), c = MulDiv(w, step, 4096);
    DrawCubeFaces(step, true, TQuad{QPointF(b, 0), QPointF(w - b, 0), QPointF(w, sh), QPointF(0, sh)},
                  TQuad{QPointF(0, sh), QPointF(w, sh), QPointF(w - c, h), QPointF(c, h)}, true);
}

void TIETransitionEffects::CubeRotateFromBottom3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int e = h - sh, b = MulDiv(w, step, 4096), c = MulDiv(w, 1024 - step, 4096);
    DrawCubeFaces(step, false, TQuad{QPointF(b, 0), QPointF(w - b, 0), QPointF(w, e), QPointF(0, e)},
                  TQuad{QPointF(0, e), QPointF(w, e), QPointF(w - c, h), QPointF(c, h)}, false);
}

// In perspective: two faces on the background colour, each showing a whole picture. The veil of the
// background colour over the background itself would change nothing, so only the faces carry it.
void TIETransitionEffects::DrawCubeFaces(int step, bool swap, const TQuad& firstFace, const TQuad& secondFace,
                                         bool targetFirst) {
    const QRect whole(0, 0, fWidth, fHeight);
    const TIEBitmap& first = targetFirst ? fTargetImage : fSourceImage;
    const TIEBitmap& second = targetFirst ? fSourceImage : fTargetImage;
    const auto [a, b] = CubeVeilAlphas(step, swap);
    TQuadShade firstShade, secondShade;
    FillOutsideQuads(fCurrentView, {firstFace, secondFace}, fBackground);
    MapQuad(fCurrentView, firstFace, first, whole, nullptr, CubeShade(step, a, firstShade));
    MapQuad(fCurrentView, secondFace, second, whole, nullptr, CubeShade(step, b, secondShade));
}
