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

QString TIETransitionEffects::LetterText(const QString& word, int step, int fromStep, int toStep,
                                         bool wholeWord) {
    QString text = word.isEmpty() ? QStringLiteral("A") : word;
    if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        // A quoted text is always drawn whole, without its quotes.
        text = text.mid(1, text.size() - 2);
        return text.isEmpty() ? QStringLiteral("X") : text;
    }
    if (wholeWord || text.size() == 1) return text;
    if (step <= fromStep) return text.left(1);
    if (step < toStep) {
        const int index = int(double(step - fromStep) / double(toStep - fromStep) * text.size());
        return text.mid(std::clamp(index, 0, int(text.size()) - 1), 1);
    }
    return text.right(1);
}

std::optional<TRegion> TIETransitionEffects::CreateRegionFromLetter(const QRect& rect, int step, int fromStep,
                                                                    int toStep, bool wholeWord,
                                                                    bool cellHeight) {
    if (fParams.WordTransWord.isEmpty()) fParams.WordTransWord = QStringLiteral("A");
    if (fParams.WordTransFontName.isEmpty()) fParams.WordTransFontName = QStringLiteral("Arial");
    if (fParams.WordTransQuality < 10) fParams.WordTransQuality = 200;
    if (rect.width() <= 0 || rect.height() <= 0) return std::nullopt;
    const QString text = LetterText(fParams.WordTransWord, step, fromStep, toStep, wholeWord);

    QFont font(fParams.WordTransFontName);
    ApplyFontStyles(font, fParams.WordTransFontStyle);
    font.setStyleStrategy(QFont::NoAntialias);
    const int height = std::max(1, std::min(rect.height(), int(fParams.WordTransQuality)));
    font.setPixelSize(height);
    if (cellHeight) {
        // The height is the whole cell (ascent and descent), not the letters' em size.
        const int cell = QFontMetrics(font).height();
        if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(double(height) * height / cell))));
    }
    const QFontMetrics metrics(font);
    const int bw = std::max(1, metrics.horizontalAdvance(text)), bh = std::max(1, metrics.height());
    QImage letters(bw, bh, QImage::Format_RGB32);
    letters.fill(Qt::white);
    {
        QPainter p(&letters);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(0, metrics.ascent(), text);
    }

    // Fit into rect, aspect ratio kept, centred.
    const double scale = std::min(double(rect.width()) / bw, double(rect.height()) / bh);
    const int h = std::max(1, int(std::lround(bh * scale)));
    const int w = std::max(1, int(std::lround(double(bw) / bh * h)));
    const int left = rect.left() + (rect.width() - w) / 2, top = rect.top() + (rect.height() - h) / 2;
    const double sx = double(w) / bw, sy = double(h) / bh;

    TComplexRegion region;
    for (int y = 0; y < bh; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(letters.constScanLine(y));
        int x = 0;
        while (x < bw) {
            while (x < bw && (row[x] & 0xFFFFFF) == 0xFFFFFF) ++x;
            if (x >= bw) break;
            const int a = x;
            while (x < bw && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
            region.AddRect(left + int(a * sx), top + int(y * sy), left + int(x * sx),
                           top + int((y + 1) * sy));
        }
    }
    return region.CreateRegion();
}
