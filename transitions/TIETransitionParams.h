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

    // Copies all eleven values.
    void Assign(const TIETransitionParams& source) { *this = source; }
    bool operator==(const TIETransitionParams&) const = default;
};
