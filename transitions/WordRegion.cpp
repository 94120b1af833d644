// The region of a word, or of one of its letters, for the word effects: the text is drawn unsmoothed on a
// small bitmap and every run of inked pixels becomes a rectangle, scaled into the target box.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/gdi/TComplexRegion.h"
#include "transitions/TIETransitionEffects.h"

// Picks what is drawn at this step: the whole word, or one of its letters spread evenly over
// fromStep..toStep. For example, with "WORD" from 0 to 10, step 5 gives int(5/10*4)=2, so "R". A
// step at or before fromStep gives the first letter, and one at or past toStep gives the last.
// Equal steps never divide by zero.
QString TIETransitionEffects::LetterText(const QString& word, int step, int fromStep, int toStep,
                                         bool wholeWord) {
    QString text = word.isEmpty() ? QStringLiteral("A") : word;
    if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        // A quoted text is always drawn whole, without its quotes.
        text = text.mid(1, text.size() - 2);
        // A bare pair of quotes leaves nothing to draw, so "X" stands in.
        return text.isEmpty() ? QStringLiteral("X") : text;
    }
    if (wholeWord || text.size() == 1) return text;
    if (step <= fromStep) return text.left(1);
    if (step < toStep) {
        const int index = int(double(step - fromStep) / double(toStep - fromStep) * text.size());
        // The clamp keeps any rounding of the fraction inside 0..size-1.
        return text.mid(std::clamp(index, 0, int(text.size()) - 1), 1);
    }
    return text.right(1);
}

// Writes missing defaults back into fParams, so later calls see them too. An empty rect gives no
// region.
std::optional<TRegion> TIETransitionEffects::CreateRegionFromLetter(const QRect& rect, int step, int fromStep,
                                                                    int toStep, bool wholeWord,
                                                                    bool cellHeight) {
    if (fParams.WordTransWord.isEmpty()) fParams.WordTransWord = QStringLiteral("A");
    if (fParams.WordTransFontName.isEmpty()) fParams.WordTransFontName = QStringLiteral("Arial");
    if (fParams.WordTransQuality < 10) fParams.WordTransQuality = 200;
    if (rect.width() <= 0 || rect.height() <= 0) return std::nullopt;
    const QString text = LetterText(fParams.WordTransWord, step, fromStep, toStep, wholeWord);

    // While estimating, the full quality height is rasterised. Otherwise the raster is no taller
    // than the rect, e.g. rect height 50 with quality 200 gives 50.
    const int height = fEstimating ? int(fParams.WordTransQuality)
                                   : std::max(1, std::min(rect.height(), int(fParams.WordTransQuality)));
    const TLetterRaster& raster = LetterRaster(text, height, cellHeight);
    const int bw = raster.Width, bh = raster.RasterHeight;

    // Fit into rect, aspect ratio kept, centred.
    const double scale = std::min(double(rect.width()) / bw, double(rect.height()) / bh);
    // Example: a 100x40 raster in a 200x200 rect gives scale 2, h=80, w=200, and top offset
    // (200-80)/2=60.
    const int h = std::max(1, int(std::lround(bh * scale)));
    const int w = std::max(1, int(std::lround(double(bw) / bh * h)));
    const int left = rect.left() + (rect.width() - w) / 2, top = rect.top() + (rect.height() - h) / 2;
    const double sx = double(w) / bw, sy = double(h) / bh;

    TComplexRegion region;
    // Run ends are exclusive. Each row maps to Y*sy..(Y+1)*sy with the same truncation, so
    // neighbouring rows meet without gaps.
    for (const TLetterRun& run : raster.Runs)
        region.AddRect(left + int(run.X0 * sx), top + int(run.Y * sy), left + int(run.X1 * sx),
                       top + int((run.Y + 1) * sy));
    return region.CreateRegion();
}

// Cached by all five keys. The returned reference holds only until the next call that adds a
// raster, which may move or overwrite it.
const TIETransitionEffects::TLetterRaster& TIETransitionEffects::LetterRaster(const QString& text, int height,
                                                                              bool cellHeight) {
    for (const TLetterRaster& r : fLetterRasters)
        if (r.Height == height && r.CellHeight == cellHeight && r.Style == fParams.WordTransFontStyle &&
            r.Text == text && r.FontName == fParams.WordTransFontName)
            return r;

    QFont font(fParams.WordTransFontName);
    ApplyFontStyles(font, fParams.WordTransFontStyle);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(height);
    if (cellHeight) {
        // The height is the whole cell (ascent and descent), not the letters' em size.
        const int cell = QFontMetrics(font).height();
        // Shrinks the pixel size so the whole cell, not the em, is height. For example, height 40
        // and cell 46 give round(40*40/46)=35.
        if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(double(height) * height / cell))));
    }
    const QFontMetrics metrics(font);
    TLetterRaster raster;
    raster.Text = text;
    raster.FontName = fParams.WordTransFontName;
    raster.Style = fParams.WordTransFontStyle;
    raster.Height = height;
    raster.CellHeight = cellHeight;
    raster.Width = std::max(1, metrics.horizontalAdvance(text));
    raster.RasterHeight = std::max(1, metrics.height());
    const int bw = raster.Width, bh = raster.RasterHeight;
    QImage letters(bw, bh, QImage::Format_RGB32);
    letters.fill(Qt::white);
    {
        QPainter p(&letters);
        p.setFont(font);
        p.setPen(Qt::black);
        // The baseline at the ascent puts the top of the cell at row 0, matching RasterHeight.
        p.drawText(0, metrics.ascent(), text);
    }
    // Every run of pixels that are not pure white.
    for (int y = 0; y < bh; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(letters.constScanLine(y));
        int x = 0;
        while (x < bw) {
            while (x < bw && (row[x] & 0xFFFFFF) == 0xFFFFFF) ++x;
            if (x >= bw) break;
            const int a = x;
            while (x < bw && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
            raster.Runs.push_back({y, a, x});
        }
    }

    // A few dozen rasters cover a run of growing letters; the oldest make room for new ones.
    constexpr size_t kKept = 48;
    // The first 48 rasters are appended. After that fLetterRasterNext cycles 0..47, replacing the
    // oldest.
    if (fLetterRasters.size() < kKept) {
        fLetterRasters.push_back(std::move(raster));
        return fLetterRasters.back();
    }
    TLetterRaster& slot = fLetterRasters[fLetterRasterNext];
    fLetterRasterNext = (fLetterRasterNext + 1) % kKept;
    slot = std::move(raster);
    return slot;
}
