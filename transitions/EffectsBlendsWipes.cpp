// Effects that draw whole frames themselves: cross fade and fades (per-pixel blends), pushes and slide-outs
// (row copies), soft wipes, straight and centred wipes and zooms (block copies), corner slides, random points
// and random boxes.
#include <algorithm>
#include <cstring>

#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/TIETransitionEffects.h"

namespace {

// Average colour of 50 samples (a 10 x 5 grid) of the area [l, r) x [t, b) of the bitmap.
QColor SampledAverage(const TIEBitmap& bmp, int l, int t, int r, int b) {
    l = std::clamp(l, 0, bmp.Width());
    r = std::clamp(r, 0, bmp.Width());
    t = std::clamp(t, 0, bmp.Height());
    b = std::clamp(b, 0, bmp.Height());
    if (r <= l || b <= t) return Qt::black;
    uint32_t sr = 0, sg = 0, sb = 0;
    for (int j = 0; j < 5; ++j) {
        const int y = t + ((2 * j + 1) * (b - t)) / 10;
        for (int i = 0; i < 10; ++i) {
            const int x = l + ((2 * i + 1) * (r - l)) / 20;
            const uint32_t p = bmp.Pixel(x, y);
            sr += (p >> 16) & 255;
            sg += (p >> 8) & 255;
            sb += p & 255;
        }
    }
    return QColor(int(sr / 50), int(sg / 50), int(sb / 50));
}

} // namespace

// Per-pixel blends, drawn in bands of rows on several cores.

void TIETransitionEffects::CrossDissolve(int step) {
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            BlendRow(fCurrentViewLines[size_t(y)], fSourceImageLines[size_t(y)], fTargetImageLines[size_t(y)],
                     step, fWidth);
    });
}

void TIETransitionEffects::FadeOut(int step, QColor color) {
    const uint32_t c = ToPixel(color);
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            BlendRowColor(fCurrentViewLines[size_t(y)], fSourceImageLines[size_t(y)], c, step, fWidth);
    });
}

void TIETransitionEffects::FadeIn(int step, QColor color) {
    const uint32_t c = ToPixel(color);
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            BlendColorRow(fCurrentViewLines[size_t(y)], c, fTargetImageLines[size_t(y)], step, fWidth);
    });
}

void TIETransitionEffects::FadeOutIn(int step) {
    QColor c = fBackground;
    if (fParams.AlternativeStyle)
        c = SampledAverage(fTargetImage, fWidth / 4, fHeight / 4, MulDiv(fWidth, 3, 4),
                           MulDiv(fHeight, 3, 4));
    if (step <= 511)
        FadeOut(2 * step, c);
    else
        FadeIn(2 * step - 1024, c);
}

// Row copies.

void TIETransitionEffects::MoveLeftRight1(int step) {
    const int d = (step * fWidth) >> 10;
    for (int y = 0; y < fHeight; ++y) {
        uint32_t* out = fCurrentViewLines[size_t(y)];
        std::memcpy(out, fTargetImageLines[size_t(y)] + (fWidth - d), size_t(d) * 4);
        std::memcpy(out + d, fSourceImageLines[size_t(y)], size_t(fWidth - d) * 4);
    }
    if (fParams.AlternativeStyle) DrawDividingLine(d, 0, d, fHeight);
}

void TIETransitionEffects::MoveLeftRight2(int step) {
    const int d = (step * fWidth) >> 10;
    for (int y = 0; y < fHeight; ++y) {
        uint32_t* out = fCurrentViewLines[size_t(y)];
        std::memcpy(out, fTargetImageLines[size_t(y)], size_t(d) * 4);
        std::memcpy(out + d, fSourceImageLines[size_t(y)], size_t(fWidth - d) * 4);
    }
    if (fParams.AlternativeStyle) DrawDividingLine(d, 0, d, fHeight);
}

void TIETransitionEffects::MoveRightLeft1(int step) {
    const int d = ((1024 - step) * fWidth) >> 10;
    for (int y = 0; y < fHeight; ++y) {
        uint32_t* out = fCurrentViewLines[size_t(y)];
        std::memcpy(out, fSourceImageLines[size_t(y)] + (fWidth - d), size_t(d) * 4);
        std::memcpy(out + d, fTargetImageLines[size_t(y)], size_t(fWidth - d) * 4);
    }
    if (fParams.AlternativeStyle) DrawDividingLine(d, 0, d, fHeight);
}

// The source's left part stays in place while the target's left part enters from the right edge.
void TIETransitionEffects::MoveRightLeft2(int step) {
    const int d = ((1024 - step) * fWidth) >> 10;
    for (int y = 0; y < fHeight; ++y) {
        uint32_t* out = fCurrentViewLines[size_t(y)];
        std::memcpy(out, fSourceImageLines[size_t(y)], size_t(d) * 4);
        std::memcpy(out + d, fTargetImageLines[size_t(y)], size_t(fWidth - d) * 4);
    }
    if (fParams.AlternativeStyle) DrawDividingLine(d, 0, d, fHeight);
}

void TIETransitionEffects::MoveUpDown1(int step) {
    const int h = (step * fHeight) >> 10;
    const size_t row = size_t(fWidth) * 4;
    for (int y = 0; y < fHeight; ++y)
        std::memcpy(fCurrentViewLines[size_t(y)],
                    y < h ? fTargetImageLines[size_t(fHeight - h + y)] : fSourceImageLines[size_t(y - h)],
                    row);
    if (fParams.AlternativeStyle) DrawDividingLine(0, h, fWidth, h);
}

void TIETransitionEffects::MoveUpDown2(int step) {
    const int h = (step * fHeight) >> 10;
    const size_t row = size_t(fWidth) * 4;
    for (int y = 0; y < fHeight; ++y)
        std::memcpy(fCurrentViewLines[size_t(y)],
                    y < h ? fTargetImageLines[size_t(y)] : fSourceImageLines[size_t(y - h)], row);
    if (fParams.AlternativeStyle) DrawDividingLine(0, h, fWidth, h);
}

void TIETransitionEffects::MoveDownUp1(int step) {
    const int h = ((1024 - step) * fHeight) >> 10;
    const size_t row = size_t(fWidth) * 4;
    for (int y = 0; y < fHeight; ++y)
        std::memcpy(fCurrentViewLines[size_t(y)],
                    y < h ? fSourceImageLines[size_t(fHeight - h + y)] : fTargetImageLines[size_t(y - h)],
                    row);
    if (fParams.AlternativeStyle) DrawDividingLine(0, h, fWidth, h);
}

void TIETransitionEffects::MoveDownUp2(int step) {
    const int h = ((1024 - step) * fHeight) >> 10;
    const size_t row = size_t(fWidth) * 4;
    for (int y = 0; y < fHeight; ++y)
        std::memcpy(fCurrentViewLines[size_t(y)],
                    y < h ? fSourceImageLines[size_t(fHeight - h + y)] : fTargetImageLines[size_t(y)], row);
    if (fParams.AlternativeStyle) DrawDividingLine(0, h, fWidth, h);
}

// Soft wipes: a band of width D blends from the target into the source ahead of the moving front.

namespace {

// Weight of the target at distance (front - position): 1024 well behind the front, 0 beyond it. A band of
// width 0 (pictures narrower than 8 pixels) leaves a hard edge instead of dividing by zero.
inline int SoftWeight(int front, int pos, int band) {
    if (pos > front) return 0;
    if (band <= 0) return pos < front ? 1024 : 0;
    return std::clamp(MulDiv(1024, front - pos, band), 0, 1024);
}

} // namespace

void TIETransitionEffects::SoftWipeHorizontal(int step, bool fromLeft) {
    const int band = fParams.AlternativeStyle ? fWidth / 4 : fWidth / 8;
    const int front = MulDiv(fWidth + band, fromLeft ? step : 1024 - step, 1024);
    fWeights.resize(size_t(fWidth));
    int full = 0, none = fWidth; // columns [0, full) weigh 1024, [none, W) weigh 0
    for (int x = 0; x < fWidth; ++x) fWeights[size_t(x)] = SoftWeight(front, x, band);
    while (full < fWidth && fWeights[size_t(full)] == 1024) ++full;
    while (none > full && fWeights[size_t(none) - 1] == 0) --none;
    PrepareBlendWeights(fWeights.data() + full, none - full, fBandWeights);
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // From the left the weight takes the target over the source; from the right the source over
            // the target.
            const uint32_t* zero = fromLeft ? fSourceImageLines[size_t(y)] : fTargetImageLines[size_t(y)];
            const uint32_t* one = fromLeft ? fTargetImageLines[size_t(y)] : fSourceImageLines[size_t(y)];
            uint32_t* out = fCurrentViewLines[size_t(y)];
            std::memcpy(out, one, size_t(full) * 4);
            BlendRowWeighted(out + full, zero + full, one + full, fBandWeights.data(), none - full);
            std::memcpy(out + none, zero + none, size_t(fWidth - none) * 4);
        }
    });
}

void TIETransitionEffects::SoftWipeVertical(int step, bool fromTop) {
    const int band = fParams.AlternativeStyle ? fHeight / 4 : fHeight / 8;
    const int front = MulDiv(fHeight + band, fromTop ? step : 1024 - step, 1024);
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int w = SoftWeight(front, y, band);
            const uint32_t* zero = fromTop ? fSourceImageLines[size_t(y)] : fTargetImageLines[size_t(y)];
            const uint32_t* one = fromTop ? fTargetImageLines[size_t(y)] : fSourceImageLines[size_t(y)];
            uint32_t* out = fCurrentViewLines[size_t(y)];
            if (w == 0)
                std::memcpy(out, zero, size_t(fWidth) * 4);
            else if (w == 1024)
                std::memcpy(out, one, size_t(fWidth) * 4);
            else
                BlendRow(out, zero, one, w, fWidth);
        }
    });
}

// Block-copy wipes and zooms.

void TIETransitionEffects::FirstFrameFromSource(int step) {
    if (step == 0 || fFirstStep) CopySourceToView();
}

QRect TIETransitionEffects::CentredRect(int step) const {
    const int left = fWidth / 2 - ((step * (fWidth / 2)) >> 10);
    const int top = fHeight / 2 - ((step * (fHeight / 2)) >> 10);
    return QRect(left, top, (step * fWidth) >> 10, (step * fHeight) >> 10);
}

void TIETransitionEffects::LeftRight(int step) {
    FirstFrameFromSource(step);
    const int x = (step * fWidth) >> 10;
    BlockCopy(fCurrentView, 0, 0, x, fHeight, fTargetImage, 0, 0);
    if (fParams.AlternativeStyle) DrawDividingLine(x, 0, x, fHeight);
}

void TIETransitionEffects::RightLeft(int step) {
    FirstFrameFromSource(step);
    const int x = DelphiRound(fWidth * (1024 - step) / 1024.0);
    const int w = DelphiRound(step * fWidth / 1024.0);
    BlockCopy(fCurrentView, x, 0, w, fHeight, fTargetImage, x, 0);
    if (fParams.AlternativeStyle) DrawDividingLine(x, 0, x, fHeight);
}

void TIETransitionEffects::UpDown(int step) {
    FirstFrameFromSource(step);
    const int h = DelphiRound(step * fHeight / 1024.0);
    BlockCopy(fCurrentView, 0, 0, fWidth, h, fTargetImage, 0, 0);
    if (fParams.AlternativeStyle) DrawDividingLine(0, h, fWidth, h);
}

void TIETransitionEffects::DownUp(int step) {
    FirstFrameFromSource(step);
    const int y = DelphiRound(fHeight * (1024 - step) / 1024.0);
    const int h = DelphiRound(step * fHeight / 1024.0);
    BlockCopy(fCurrentView, 0, y, fWidth, h, fTargetImage, 0, y);
    if (fParams.AlternativeStyle) DrawDividingLine(0, y, fWidth, y);
}

namespace {
int DarkenAmount(int step) {
    const int c = 10 - step / 100;
    return 100 - c * c;
}
} // namespace

void TIETransitionEffects::Center1(int step) {
    if (fParams.AlternativeStyle)
        DarkenRect(QRect(0, 0, fWidth, fHeight), DarkenAmount(step), true);
    else
        FirstFrameFromSource(step);
    const QRect r = CentredRect(step);
    BlockCopy(fCurrentView, r.left(), r.top(), r.width(), r.height(), fTargetImage, r.left(), r.top());
}

// Copies the target onto the view everywhere except inside r, which the caller covers itself.
static void CopyOutside(const std::vector<uint32_t*>& out, const std::vector<const uint32_t*>& from, int w,
                        int h, const QRect& rect) {
    const QRect r = rect.intersected(QRect(0, 0, w, h));
    for (int y = 0; y < h; ++y) {
        if (r.isEmpty() || y < r.top() || y > r.bottom()) {
            std::memcpy(out[size_t(y)], from[size_t(y)], size_t(w) * 4);
            continue;
        }
        std::memcpy(out[size_t(y)], from[size_t(y)], size_t(r.left()) * 4);
        std::memcpy(out[size_t(y)] + r.right() + 1, from[size_t(y)] + r.right() + 1,
                    size_t(w - r.right() - 1) * 4);
    }
}

void TIETransitionEffects::Center2(int step) {
    const QRect r = CentredRect(1024 - step);
    CopyOutside(fCurrentViewLines, fTargetImageLines, fWidth, fHeight, r);
    if (fParams.AlternativeStyle)
        AlphaBlendColor(fCurrentView, r, Qt::black, DarkenAmount(step),
                        &fSourceImage); // copy and darken at once
    else
        BlockCopy(fCurrentView, r.left(), r.top(), r.width(), r.height(), fSourceImage, r.left(), r.top());
}

void TIETransitionEffects::CenterZoom1(int step) {
    if (fParams.AlternativeStyle)
        DarkenRect(QRect(0, 0, fWidth, fHeight), DarkenAmount(step), true);
    else
        FirstFrameFromSource(step);
    StretchCopy(fCurrentView, CentredRect(step), fTargetImage, QRect(0, 0, fWidth, fHeight));
}

void TIETransitionEffects::CenterZoom2(int step) {
    const QRect r = CentredRect(1024 - step);
    CopyOutside(fCurrentViewLines, fTargetImageLines, fWidth, fHeight, r);
    StretchCopy(fCurrentView, r, fSourceImage, QRect(0, 0, fWidth, fHeight));
    if (fParams.AlternativeStyle) DarkenRect(r, DarkenAmount(step), false);
}

// Corner slides: the target slides in whole from a corner over the previous frame.
void TIETransitionEffects::SlideEx(int step, int corner) {
    const int dx = ((1024 - step) * fWidth) >> 10;
    const int dy = (fHeight * (1024 - step)) >> 10;
    int ox = 0, oy = 0;
    switch (corner) {
    case 4:
        ox = -dx, oy = -dy;
        break;
    case 5:
        ox = dx, oy = -dy;
        break;
    case 6:
        ox = -dx, oy = dy;
        break;
    default:
        ox = dx, oy = dy;
        break;
    }
    if (fParams.AlternativeStyle)
        DarkenSourceOutside({QRect(ox, oy, fWidth, fHeight)}, step / 10);
    else if (step == 0 || fFirstStep)
        CopySourceToView();
    BlockCopy(fCurrentView, ox, oy, fWidth, fHeight, fTargetImage, 0, 0);
}

// Random points and boxes add only what the step grew by since the previous frame.

void TIETransitionEffects::RandomPoints(int step) {
    if (step == 0 || fFirstStep) CopySourceToView();
    if (step == 0) return;
    const int total = DelphiRound(double(step) * fWidth * (step / 180.0) / 1024);
    const int n = total - fAccum1;
    fAccum1 = total;
    // Chance leaves a few pixels untouched however many points fall; the last frame shows them too, so the
    // run ends on the new picture exactly.
    if (step >= 1024) {
        CopyTargetToView();
        return;
    }
    const int extra = fParams.AlternativeStyle ? 5 : 0;
    // Every row draws from a generator of its own, seeded from one draw of the engine's per frame, so the
    // rows can be drawn on several cores and the frame is the same however many draw it.
    const uint64_t frameSeed = (uint64_t(fRandom.Next()) << 32) | fRandom.Next();
    // Late in a run most cache lines of a row get a point; fetching the next rows ahead turns the scattered
    // misses into streamed reads.
    const bool dense = n >= fWidth / 64;
    RunRowBands(0, fHeight, qint64(fWidth) * fHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            TTransitionRandom random(frameSeed ^ (uint64_t(y) * 0xD1B54A32D192ED03ull));
            uint32_t* out = fCurrentViewLines[size_t(y)];
            const uint32_t* tgt = fTargetImageLines[size_t(y)];
            if (dense && y + 2 < y1) {
                const uint32_t* nextOut = fCurrentViewLines[size_t(y) + 2];
                const uint32_t* nextTgt = fTargetImageLines[size_t(y) + 2];
                for (int x = 0; x < fWidth; x += 16) {
                    __builtin_prefetch(nextOut + x, 1);
                    __builtin_prefetch(nextTgt + x, 0);
                }
            }
            if (extra == 0) {
                for (int i = 0; i < n; ++i) {
                    const int x = random.Random(fWidth);
                    out[x] = tgt[x];
                }
                continue;
            }
            for (int i = 0; i < n; ++i) {
                const int x = random.Random(fWidth);
                if (x + extra < fWidth) {
                    std::memcpy(out + x, tgt + x, sizeof(uint32_t) * 6);
                    continue;
                }
                for (int k = x; k < fWidth; ++k) out[k] = tgt[k];
            }
        }
    });
}

void TIETransitionEffects::RandomBoxes(int step) {
    const int box = fParams.AlternativeStyle ? 16 : 8;
    if (step == 0) {
        CopySourceToView();
        return;
    }
    const long long cells = (long long)fWidth * fHeight / (box * box);
    const int total = DelphiRound(double(step) * double(cells) * (step / 180.0) / 1024);
    const int n = total - fAccum1;
    fAccum1 = total;
    // As with the points: the boxes chance missed appear on the last frame.
    if (step >= 1024) {
        CopyTargetToView();
        return;
    }
    TTransitionRandom random = fRandom;
    for (int i = 0; i < n; ++i) {
        const int x = random.Random(fWidth) / 8 * 8;
        const int y = random.Random(fHeight) / 8 * 8;
        const int w = std::min(box, fWidth - x), h = std::min(box, fHeight - y);
        for (int r = y; r < y + h; ++r)
            std::memcpy(fCurrentViewLines[size_t(r)] + x, fTargetImageLines[size_t(r)] + x, size_t(w) * 4);
    }
    fRandom = random;
}
