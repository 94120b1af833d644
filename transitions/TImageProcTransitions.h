// The image processor's offline transitions: prepares a start and an end picture at a chosen frame size and
// renders any frame of an effect by percentage into a bitmap (the video maker's path).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <memory>

#include "platform/gdi/Resample.h"
#include "platform/image/TIEBitmap.h"
#include "transitions/TIETransitionEffects.h"

// Grows rect about its centre in one direction until its width-to-height ratio is aspect, keeping it inside
// bounds (shrinking it there when the picture is too small for the grown rectangle).
QRect FitRectToAspect(const QRect& rect, double aspect, const QRect& bounds);

class TImageProcTransitions {
public:
    TImageProcTransitions();
    ~TImageProcTransitions();

    // The colour used when a preparation passes an invalid QColor (the "-1" background): the background of
    // the view the processor is attached to, else this one.
    QColor Background() const { return fBackground; }
    void SetBackground(QColor color) { fBackground = color; }
    void SetAttachedViewBackground(std::optional<QColor> color) { fAttachedViewBackground = color; }

    // The core preparation; the bitmaps are resampled and resized in place. endBitmap may be null only for
    // the pan-zoom motion; iWidth or iHeight below 0 take the pictures' size.
    void PrepareTransitionBitmaps(TIEBitmap& startBitmap, TIEBitmap* endBitmap, TIETransitionType effect,
                                  QRect startRect, QRect endRect, bool rectMaintainAspectRatio, int iWidth,
                                  int iHeight, bool bStretchSmall, QColor backgroundColor,
                                  TResampleFilter resamplingFilter, const TIETransitionParams* params);
    void PrepareTransitionBitmaps(TIEBitmap& startBitmap, TIEBitmap* endBitmap, TIETransitionType effect,
                                  int iWidth, int iHeight, QColor backgroundColor,
                                  TResampleFilter resamplingFilter,
                                  const TIETransitionParams* params = nullptr);
    void PrepareTransitionBitmaps(TIEBitmap& startBitmap, TIEBitmap* endBitmap, TIETransitionType effect,
                                  QRect startRect, QRect endRect, bool rectMaintainAspectRatio, int iWidth,
                                  int iHeight, bool bStretchSmall, QColor backgroundColor,
                                  TResampleFilter resamplingFilter, int smoothing,
                                  TIETransitionTiming timing);
    // Forms on plain images: they work on copies, the caller's images stay unchanged.
    void PrepareTransitionBitmaps(const QImage& startBitmap, const QImage* endBitmap,
                                  TIETransitionType effect, QRect startRect, QRect endRect,
                                  bool rectMaintainAspectRatio, int iWidth, int iHeight, bool bStretchSmall,
                                  QColor backgroundColor, TResampleFilter resamplingFilter, int smoothing,
                                  TIETransitionTiming timing);
    void PrepareTransitionBitmapsEx(const QImage& startBitmap, const QImage* endBitmap,
                                    TIETransitionType effect, QRect startRect, QRect endRect,
                                    bool rectMaintainAspectRatio, int iWidth, int iHeight, bool bStretchSmall,
                                    QColor backgroundColor, TResampleFilter resamplingFilter, int smoothing,
                                    TIETransitionTiming timing);
    void PrepareTransitionBitmaps(const QImage& startBitmap, const QImage* endBitmap,
                                  TIETransitionType effect, int iWidth, int iHeight, QColor backgroundColor,
                                  TResampleFilter resamplingFilter);

    // Draws the frame at transitionProgress percent (0..100); raises when nothing was prepared.
    void CreateTransitionBitmap(float transitionProgress, TIEBitmap& destBitmap);
    void CreateTransitionBitmap(float transitionProgress, QImage& destBitmap);

    TIETransitionEffects* Transition() const { return fTransition.get(); }
    TIEBitmap* TransitionFullBitmap() const { return fTransitionFullBitmap.get(); }

private:
    std::unique_ptr<TIETransitionEffects> fTransition;
    std::unique_ptr<TIEBitmap> fTransitionFullBitmap;
    QColor fBackground{Qt::black};
    std::optional<QColor> fAttachedViewBackground;
};
