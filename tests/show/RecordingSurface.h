// A drawing surface that records what is drawn on it, with fixed text metrics (10 pixels per character, 20
// pixels per line) so tests can state rectangles exactly.
#pragma once

#include <QRect>
#include <vector>

#include "widgets/TImageVect.h"

// Every query and drawing call is appended to the public vectors or added to the counters, so a
// test can read back exactly what the code under test asked for. Nothing here ever clears them, so
// entries pile up across calls.
class TRecordingSurface final : public TVectSurface {
public:
    TRecordingSurface(int width, int height) : fWidth(width), fHeight(height) {}
    int Width() const override { return fWidth; }
    int Height() const override { return fHeight; }
    // Each call records the font and adds the QString length. The extent is that length times
    // CharWidth, and always one LineHeight high: "abc" gives 30 by 20 with the defaults.
    QSize TextExtent(const TIEVFont& font, const QString& text) override {
        MeasuredFonts.push_back(font);
        MeasuredCharacters += text.size();
        return QSize(int(text.size()) * CharWidth, LineHeight);
    }
    void DrawObject(const TIEVObject& object) override { Drawn.push_back(object); }
    // Only size and fill change; Drawn and the other records are kept.
    void Reset(int width, int height, QColor fill) override {
        fWidth = width;
        fHeight = height;
        Fill = fill;
        ++Resets;
    }
    void StretchDraw(const QRect& dest, const TIEBitmap& picture) override {
        Stretched.push_back(dest);
        StretchedSizes.push_back(QSize(picture.Width(), picture.Height()));
    }

    // Keeps drawing order, dropping every object whose kind is not text.
    std::vector<TIEVObject> Texts() const {
        std::vector<TIEVObject> out;
        for (const TIEVObject& o : Drawn)
            if (o.Kind == iekTEXT) out.push_back(o);
        return out;
    }

    int CharWidth = 10;
    int LineHeight = 20;
    std::vector<TIEVObject> Drawn;
    std::vector<TIEVFont> MeasuredFonts;
    qint64 MeasuredCharacters = 0;
    std::vector<QRect> Stretched;
    std::vector<QSize> StretchedSizes;
    QColor Fill;
    int Resets = 0;

private:
    int fWidth, fHeight;
};
