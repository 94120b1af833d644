// The tunable parameters of the transition effects, with their defaults.
#pragma once

#include <QColor>
#include <QString>

#include "platform/core/FontStyles.h"
#include "platform/gdi/IEShapes.h"
#include "platform/gdi/Resample.h"

enum TIETransitionTiming : uint8_t { iettLinear, iettExponential, iettLogarithmic };

struct TIETransitionParams {
    bool AlternativeStyle = false;
    TIEShape TransitionShape = iesStar6;
    QColor WipeLineColor{255, 70, 70};
    int WipeLineWidth = 2;
    TResampleFilter PanZoomFilter = rfNone;
    int PanZoomSmoothing = 96;
    TIETransitionTiming Timing = iettLinear;
    QString WordTransWord = QStringLiteral("A");
    QString WordTransFontName = QStringLiteral("Arial");
    TFontStyles WordTransFontStyle{fsBold};
    uint16_t WordTransQuality = 200;
    // The stand-alone player's drawing: effects 6, 8, 10 and 12 are the straight wipes with a one-pixel red
    // line at the moving edge, and most other effects move in whole percent (see TIETransitionEffects).
    bool PlayerVariants = false;

    // Copies all twelve values.
    void Assign(const TIETransitionParams& source) { *this = source; }
    bool operator==(const TIETransitionParams&) const = default;
};
