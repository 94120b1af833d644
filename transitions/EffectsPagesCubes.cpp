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
        x1 = forward ? fWidth : edge + 1;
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
    DrawLine(fCurrentView, edge, 0, edge, fHeight, Qt::black, 1);
}

void TIETransitionEffects::PageFlipEx(int step, bool forward) {
    if (step == 0 || fFirstStep) CopySourceToView();
    if (step == 0) return;
    const int w = fWidth, h = fHeight, half = w / 2;
    const QRect leftHalf(0, 0, half, h), rightHalf(half, 0, w - half, h);
    int c;
    if (forward) {
        BlockCopy(fCurrentView, half, 0, w - half, h, fTargetImage, half, 0);
        if (step <= 512) {
            const int b = MulDiv(w, 512 - step, 1024);
            StretchCopy(fCurrentView, QRect(half, 0, b, h), fSourceImage, rightHalf);
            c = half + b;
        } else {
            const int n = MulDiv(w, step - 512, 512);
            if (!fParams.AlternativeStyle) BlockCopy(fCurrentView, 0, 0, half, h, fSourceImage, 0, 0);
            StretchCopy(fCurrentView, QRect(half - n / 2, 0, n / 2, h), fTargetImage, leftHalf);
            c = half - n / 2;
        }
    } else {
        BlockCopy(fCurrentView, 0, 0, half, h, fTargetImage, 0, 0);
        if (step <= 512) {
            // Rounding would put the page's edge past the spine on odd widths, with a page of negative width.
            c = std::min(MulDiv(w, step, 1024), half);
            StretchCopy(fCurrentView, QRect(c, 0, half - c, h), fSourceImage, leftHalf);
        } else {
            const int n = MulDiv(w, step - 512, 512);
            BlockCopy(fCurrentView, half, 0, w - half, h, fSourceImage, half, 0);
            StretchCopy(fCurrentView, QRect(half, 0, n / 2, h), fTargetImage, rightHalf);
            c = half + n / 2;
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
            const int d = MulDiv(w, step - 512, 512) / 2;
            page = {QPointF(half - d, 0), QPointF(half, a), QPointF(half, h - a), QPointF(half - d, h)};
            pageFrom = &fTargetImage, pagePart = leftHalf, edge = half - d;
            leftClip.setRight(half - d - 1);
        } else {
            const int d = MulDiv(w, 512 - step, 1024);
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
            const int d = MulDiv(w, step - 512, 512) / 2;
            page = {QPointF(half, a), QPointF(half + d, 0), QPointF(half + d, h), QPointF(half, h - a)};
            pageFrom = &fTargetImage, pagePart = rightHalf, edge = half + d;
            rightClip.setLeft(half + d);
        } else {
            const int d = MulDiv(w, step, 1024);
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
    DrawLine(fCurrentView, edge, 0, edge, fHeight, Qt::black, 1);
    if (!fParams.AlternativeStyle)
        AlphaBlendColor(fCurrentView, QRect(half, 0, 1, h), fBackground, MulDiv(n, 255, 1024));
}

// Cube rotations.

namespace {

// Two faces in perspective, each showing a whole picture, on the background colour.
void DrawCubeFaces(TIEBitmap& view, const TQuad& first, const TIEBitmap& firstFrom, const TQuad& second,
                   const TIEBitmap& secondFrom, QColor background) {
    const QRect whole(0, 0, firstFrom.Width(), firstFrom.Height());
    FillOutsideQuads(view, {first, second}, background);
    MapQuad(view, first, firstFrom, whole);
    MapQuad(view, second, secondFrom, whole);
}

} // namespace

std::pair<int, int> TIETransitionEffects::CubeVeilAlphas(int step, bool swap) {
    int d = step + 922, e = 1946 - step;
    if (swap) std::swap(d, e);
    const int f = std::min(d, 1024), g = std::min(e, 1024);
    const int h = int((f * 0.4 / 1024 + 1) * 256), l = int((g * 0.4 / 1024 + 1) * 256);
    return {DelphiRound((512 - h) / 1024.0 * 100), DelphiRound((512 - l) / 1024.0 * 100)};
}

const TIEBitmap& TIETransitionEffects::VeiledPicture(bool target, int alpha) {
    const TIEBitmap& picture = target ? fTargetImage : fSourceImage;
    const QRgb colour = fBackground.rgb();
    for (TVeiledPicture& v : fVeiled)
        if (v.Target == target && v.Alpha == alpha && v.Run == fRunSeed && v.Colour == colour &&
            v.Bitmap.Width() == picture.Width() && v.Bitmap.Height() == picture.Height())
            return v.Bitmap;
    TVeiledPicture& v = fVeiled[fVeiledNext];
    fVeiledNext = (fVeiledNext + 1) % fVeiled.size();
    if (v.Bitmap.Width() != picture.Width() || v.Bitmap.Height() != picture.Height())
        v.Bitmap.Allocate(picture.Width(), picture.Height());
    AlphaBlendColor(v.Bitmap, QRect(0, 0, picture.Width(), picture.Height()), fBackground, alpha, &picture);
    v.Target = target, v.Alpha = alpha, v.Run = fRunSeed, v.Colour = colour;
    return v.Bitmap;
}

void TIETransitionEffects::PrepareCubeVeils() {
    const int t = int(fTransition);
    const bool cube = (t >= iettCubeRotateFromLeft && t <= iettCubeRotateFromBottom) ||
                      (t >= iettCubeRotateFromLeft2 && t <= iettCubeRotateFromBottom2);
    if (!cube || fParams.AlternativeStyle || fSourceImage.IsEmpty() || fTargetImage.IsEmpty()) return;
    // Either picture may lie in either band, so each gets every alpha of the run (a handful at most; the
    // cache keeps as many as it holds, the rest are made when first drawn).
    std::vector<int> alphas;
    for (int step = 0; step <= 1024; ++step)
        for (bool swap : {false, true}) {
            const auto [a, b] = CubeVeilAlphas(step, swap);
            for (int alpha : {a, b})
                if (std::find(alphas.begin(), alphas.end(), alpha) == alphas.end()) alphas.push_back(alpha);
        }
    size_t made = 0;
    for (int alpha : alphas)
        for (bool target : {false, true})
            if (made++ < fVeiled.size()) VeiledPicture(target, alpha);
}

std::pair<const TIEBitmap*, const TIEBitmap*> TIETransitionEffects::CubeFacePictures(int step, bool swap,
                                                                                     bool targetFirst,
                                                                                     bool firstShown,
                                                                                     bool secondShown) {
    const TIEBitmap* first = targetFirst ? &fTargetImage : &fSourceImage;
    const TIEBitmap* second = targetFirst ? &fSourceImage : &fTargetImage;
    if (fParams.AlternativeStyle) return {first, second};
    // The veil over a band is a blend with the background colour; blending the pictures before they are
    // drawn gives the same pixels (the background itself stays as it is under its own colour).
    const auto [a, b] = CubeVeilAlphas(step, swap);
    return {firstShown ? &VeiledPicture(targetFirst, a) : first,
            secondShown ? &VeiledPicture(!targetFirst, b) : second};
}

void TIETransitionEffects::CubeRotateFromLeft(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const QRect whole(0, 0, w, h);
    const auto [first, second] = CubeFacePictures(step, true, true, sw > 0, w > sw);
    StretchCopy(fCurrentView, QRect(0, 0, sw, h), *first, whole);
    StretchCopy(fCurrentView, QRect(sw, 0, w - sw, h), *second, whole);
}

void TIETransitionEffects::CubeRotateFromRight(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const QRect whole(0, 0, w, h);
    const auto [first, second] = CubeFacePictures(step, false, false, w > sw, sw > 0);
    StretchCopy(fCurrentView, QRect(0, 0, w - sw, h), *first, whole);
    StretchCopy(fCurrentView, QRect(w - sw, 0, sw, h), *second, whole);
}

void TIETransitionEffects::CubeRotateFromTop(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const QRect whole(0, 0, w, h);
    const auto [first, second] = CubeFacePictures(step, true, true, sh > 0, h > sh);
    StretchCopy(fCurrentView, QRect(0, 0, w, sh), *first, whole);
    StretchCopy(fCurrentView, QRect(0, sh, w, h - sh), *second, whole);
}

void TIETransitionEffects::CubeRotateFromBottom(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const QRect whole(0, 0, w, h);
    const auto [first, second] = CubeFacePictures(step, false, false, h > sh, sh > 0);
    StretchCopy(fCurrentView, QRect(0, 0, w, h - sh), *first, whole);
    StretchCopy(fCurrentView, QRect(0, h - sh, w, sh), *second, whole);
}

void TIETransitionEffects::CubeRotateFromLeft3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const auto [first, second] = CubeFacePictures(step, true, true, sw > 0, w > sw);
    DrawCubeFacesSideBySide(sw, MulDiv(h, 1024 - step, 4096), MulDiv(h, step, 4096), *first, *second);
}

void TIETransitionEffects::CubeRotateFromRight3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const auto [first, second] = CubeFacePictures(step, false, false, w > sw, sw > 0);
    DrawCubeFacesSideBySide(w - sw, MulDiv(h, step, 4096), MulDiv(h, 1024 - step, 4096), *first, *second);
}

void TIETransitionEffects::CubeRotateFromTop3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const auto [first, second] = CubeFacePictures(step, true, true, sh > 0, h > sh);
    DrawCubeFacesStacked(sh, MulDiv(w, 1024 - step, 4096), MulDiv(w, step, 4096), *first, *second);
}

void TIETransitionEffects::CubeRotateFromBottom3D(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const auto [first, second] = CubeFacePictures(step, false, false, h > sh, sh > 0);
    DrawCubeFacesStacked(h - sh, MulDiv(w, step, 4096), MulDiv(w, 1024 - step, 4096), *first, *second);
}

void TIETransitionEffects::DrawCubeFacesSideBySide(int edge, int b, int c, const TIEBitmap& first,
                                                   const TIEBitmap& second) {
    const int w = fWidth, h = fHeight;
    DrawCubeFaces(fCurrentView, TQuad{QPointF(0, b), QPointF(edge, 0), QPointF(edge, h), QPointF(0, h - b)},
                  first, TQuad{QPointF(edge, 0), QPointF(w, c), QPointF(w, h - c), QPointF(edge, h)}, second,
                  fBackground);
}

void TIETransitionEffects::DrawCubeFacesStacked(int edge, int b, int c, const TIEBitmap& first,
                                                const TIEBitmap& second) {
    const int w = fWidth, h = fHeight;
    DrawCubeFaces(fCurrentView, TQuad{QPointF(b, 0), QPointF(w - b, 0), QPointF(w, edge), QPointF(0, edge)},
                  first, TQuad{QPointF(0, edge), QPointF(w, edge), QPointF(w - c, h), QPointF(c, h)}, second,
                  fBackground);
}
