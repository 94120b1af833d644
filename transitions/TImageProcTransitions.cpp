// The image processor's offline transitions.
#include "transitions/TImageProcTransitions.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"

// Grows the short side about the rect's centre to reach the ratio, caps each side at bounds while
// keeping the ratio, then slides the result inside bounds. Example: rect (0,0,100,50), aspect 1,
// bounds (0,0,80,80): the ratio 2 is not below 1, so h becomes 100; the width cap gives w = h =
// 80; the centre (50,25) would put the corner at (10,-15), which the clamps move to (0,0), giving
// (0,0,80,80).
QRect FitRectToAspect(const QRect& rect, double aspect, const QRect& bounds) {
    // An empty rect or bounds, or an aspect that is zero, negative or NaN (the negated test also
    // catches NaN), returns rect as given.
    if (rect.isEmpty() || !(aspect > 0) || bounds.isEmpty()) return rect;
    double w = rect.width(), h = rect.height();
    const double cx = rect.left() + w / 2, cy = rect.top() + h / 2;
    if (w / h < aspect)
        w = h * aspect;
    else
        h = w / aspect;
    // Width is capped first; the height cap after it can only reduce w further, so after both caps
    // w and h fit bounds at the same ratio.
    if (w > bounds.width()) {
        w = bounds.width();
        h = w / aspect;
    }
    if (h > bounds.height()) {
        h = bounds.height();
        w = h * aspect;
    }
    const int iw = std::max(1, int(std::lround(w))), ih = std::max(1, int(std::lround(h)));
    // The upper limit is the last left edge at which iw still fits, so an overhanging rectangle is
    // pushed back inside bounds rather than cropped.
    const int left =
        std::clamp(int(std::lround(cx - w / 2)), bounds.left(), bounds.left() + bounds.width() - iw);
    const int top =
        std::clamp(int(std::lround(cy - h / 2)), bounds.top(), bounds.top() + bounds.height() - ih);
    return QRect(left, top, iw, ih);
}

TImageProcTransitions::TImageProcTransitions() = default;
TImageProcTransitions::~TImageProcTransitions() = default;

// The order of steps matters: effect, background and parameters go to the effects object first,
// then the frame size is settled, the pan-zoom full copy is taken before any resampling, the
// rectangles are fitted against that copy, the pictures are resampled into the box, and only then
// does PrepareBitmap run.
void TImageProcTransitions::PrepareTransitionBitmaps(TIEBitmap& startBitmap, TIEBitmap* endBitmap,
                                                     TIETransitionType effect, QRect startRect, QRect endRect,
                                                     bool rectMaintainAspectRatio, int iWidth, int iHeight,
                                                     bool bStretchSmall, QColor backgroundColor,
                                                     TResampleFilter resamplingFilter,
                                                     const TIETransitionParams* params) {
    const bool panZoom = effect == iettPanZoom;
    // Every effect but pan-zoom needs endBitmap; a null one raises before anything is changed.
    if (!panZoom && !endBitmap) throw EQuorvaneError(QStringLiteral("EndBitmap not assigned"));
    // The effects object is made on first use and reused afterwards; since parameters are copied
    // only when params is non-null, a later call without them keeps those of an earlier call.
    if (!fTransition) fTransition = std::make_unique<TIETransitionEffects>();
    // An invalid QColor picks the attached view's background when one is set, else fBackground,
    // which starts as black.
    const QColor background =
        backgroundColor.isValid() ? backgroundColor : fAttachedViewBackground.value_or(fBackground);
    fTransition->SetTransition(effect);
    fTransition->SetBackground(background);
    if (params) fTransition->Params().Assign(*params);
    // A negative width or height replaces both with the pictures' size, taking the larger of each
    // when there are two: start 640x480 and end 800x400 give 800x480.
    if (iWidth < 0 || iHeight < 0) {
        if (panZoom || !endBitmap) {
            iWidth = startBitmap.Width();
            iHeight = startBitmap.Height();
        } else {
            iWidth = std::max(startBitmap.Width(), endBitmap->Width());
            iHeight = std::max(startBitmap.Height(), endBitmap->Height());
        }
    }
    // The unscaled start picture is copied before the resampling below shrinks startBitmap, so the
    // pan-zoom rectangles refer to the full picture.
    if (panZoom) {
        if (!fTransitionFullBitmap) fTransitionFullBitmap = std::make_unique<TIEBitmap>();
        fTransitionFullBitmap->Assign(startBitmap.Image().copy());
    }
    // Fitting applies only to pan-zoom with a positive frame size; the aspect is the frame's
    // (1920x1080 gives about 1.78) and the bounds are the full copy. Other effects get the
    // rectangles unchanged, whatever rectMaintainAspectRatio says.
    if (rectMaintainAspectRatio && panZoom && iWidth > 0 && iHeight > 0) {
        const QRect bounds(0, 0, fTransitionFullBitmap->Width(), fTransitionFullBitmap->Height());
        const double aspect = double(iWidth) / iHeight;
        fTransition->SetStartRect(FitRectToAspect(startRect, aspect, bounds));
        fTransition->SetEndRect(FitRectToAspect(endRect, aspect, bounds));
    } else {
        fTransition->SetStartRect(startRect);
        fTransition->SetEndRect(endRect);
    }
    // Both pictures are resampled in place into the same iWidth by iHeight box with the chosen
    // background and filter.
    ResampleIntoBox(startBitmap, iWidth, iHeight, bStretchSmall, background, resamplingFilter);
    if (!panZoom) ResampleIntoBox(*endBitmap, iWidth, iHeight, bStretchSmall, background, resamplingFilter);
    // Pan-zoom has no end picture: the full copy is handed over first, and PrepareBitmap gets the
    // resampled start twice.
    if (panZoom) {
        fTransition->SetFullImage(fTransitionFullBitmap.get());
        fTransition->PrepareBitmap(startBitmap, startBitmap);
    } else {
        fTransition->PrepareBitmap(startBitmap, *endBitmap);
    }
}

void TImageProcTransitions::PrepareTransitionBitmaps(TIEBitmap& startBitmap, TIEBitmap* endBitmap,
                                                     TIETransitionType effect, int iWidth, int iHeight,
                                                     QColor backgroundColor, TResampleFilter resamplingFilter,
                                                     const TIETransitionParams* params) {
    PrepareTransitionBitmaps(startBitmap, endBitmap, effect, QRect(), QRect(), true, iWidth, iHeight, false,
                             backgroundColor, resamplingFilter, params);
}

// Starts from default parameters and sets only smoothing, timing and the pan-zoom filter, so any
// other parameter assigned earlier is reset, for instance TransitionShape back to iesStar6. One
// filter serves both the box resampling and pan-zoom.
void TImageProcTransitions::PrepareTransitionBitmaps(TIEBitmap& startBitmap, TIEBitmap* endBitmap,
                                                     TIETransitionType effect, QRect startRect, QRect endRect,
                                                     bool rectMaintainAspectRatio, int iWidth, int iHeight,
                                                     bool bStretchSmall, QColor backgroundColor,
                                                     TResampleFilter resamplingFilter, int smoothing,
                                                     TIETransitionTiming timing) {
    TIETransitionParams params;
    params.PanZoomSmoothing = smoothing;
    params.Timing = timing;
    params.PanZoomFilter = resamplingFilter;
    PrepareTransitionBitmaps(startBitmap, endBitmap, effect, startRect, endRect, rectMaintainAspectRatio,
                             iWidth, iHeight, bStretchSmall, backgroundColor, resamplingFilter, &params);
}

// A null endBitmap stays null here, so only pan-zoom can be prepared without one.
void TImageProcTransitions::PrepareTransitionBitmaps(const QImage& startBitmap, const QImage* endBitmap,
                                                     TIETransitionType effect, QRect startRect, QRect endRect,
                                                     bool rectMaintainAspectRatio, int iWidth, int iHeight,
                                                     bool bStretchSmall, QColor backgroundColor,
                                                     TResampleFilter resamplingFilter, int smoothing,
                                                     TIETransitionTiming timing) {
    TIEBitmap start(startBitmap.copy());
    std::unique_ptr<TIEBitmap> end;
    if (endBitmap) end = std::make_unique<TIEBitmap>(endBitmap->copy());
    PrepareTransitionBitmaps(start, end.get(), effect, startRect, endRect, rectMaintainAspectRatio, iWidth,
                             iHeight, bStretchSmall, backgroundColor, resamplingFilter, smoothing, timing);
}

void TImageProcTransitions::PrepareTransitionBitmapsEx(
    const QImage& startBitmap, const QImage* endBitmap, TIETransitionType effect, QRect startRect,
    QRect endRect, bool rectMaintainAspectRatio, int iWidth, int iHeight, bool bStretchSmall,
    QColor backgroundColor, TResampleFilter resamplingFilter, int smoothing, TIETransitionTiming timing) {
    PrepareTransitionBitmaps(startBitmap, endBitmap, effect, startRect, endRect, rectMaintainAspectRatio,
                             iWidth, iHeight, bStretchSmall, backgroundColor, resamplingFilter, smoothing,
                             timing);
}

// Uses a smoothing of 255 and linear timing, not the struct default of 96.
void TImageProcTransitions::PrepareTransitionBitmaps(const QImage& startBitmap, const QImage* endBitmap,
                                                     TIETransitionType effect, int iWidth, int iHeight,
                                                     QColor backgroundColor,
                                                     TResampleFilter resamplingFilter) {
    PrepareTransitionBitmaps(startBitmap, endBitmap, effect, QRect(), QRect(), true, iWidth, iHeight, false,
                             backgroundColor, resamplingFilter, 255, iettLinear);
}

// fTransition exists only after a preparation, so drawing before one raises.
void TImageProcTransitions::CreateTransitionBitmap(float transitionProgress, TIEBitmap& destBitmap) {
    if (!fTransition) throw EQuorvaneError(QStringLiteral("Transition has not been prepared!"));
    fTransition->CreateBitmap(transitionProgress, destBitmap);
}

// The caller's image is handed in as the target and then replaced by whatever image the bitmap
// holds after drawing.
void TImageProcTransitions::CreateTransitionBitmap(float transitionProgress, QImage& destBitmap) {
    TIEBitmap dest(destBitmap);
    destBitmap = QImage(); // so the frame is drawn into memory of its own
    CreateTransitionBitmap(transitionProgress, dest);
    destBitmap = dest.Image();
}
