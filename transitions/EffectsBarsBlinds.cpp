// Bars, blinds and random blocks: each frame collects a pattern of rectangles afresh and reveals the target
// through their union; what lies outside stays from the frame before.
#include "transitions/EffectsBarsBlinds.h"

#include <algorithm>
#include <vector>

#include "platform/core/Numeric.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/TIETransitionEffects.h"

// Patterns.

void BarsRegion(TComplexRegion& region, int x, int y, int w, int h, int hKind, int vKind, int divisor) {
    const int t = std::min(w, h) / divisor + 1;
    if (hKind != 0) {
        const bool second = x > w;
        for (int row = second ? t : 0; row < h + t; row += 2 * t) {
            if (second) {
                if (hKind == 1 || hKind == 4) region.AddRect(2 * w - x, row, w, row + t);
                if (hKind == 2 || hKind == 5) region.AddRect(0, row, x - w, row + t);
                region.AddRect(0, row - t, w, row);
            } else {
                if (hKind == 1 || hKind == 5) region.AddRect(w - x, row, w, row + t);
                if (hKind == 2 || hKind == 4) region.AddRect(0, row, x, row + t);
                if (hKind == 3) {
                    region.AddRect(0, row + t, x, row + 2 * t);
                    region.AddRect(w - x, row, w, row + t);
                }
            }
        }
    }
    if (vKind != 0) {
        const bool second = y > h;
        for (int col = second ? t : 0; col < w + t; col += 2 * t) {
            if (second) {
                if (vKind == 1 || vKind == 4) region.AddRect(col, 2 * h - y, col + t, h);
                if (vKind == 2 || vKind == 5) region.AddRect(col, 0, col + t, y - h);
                region.AddRect(col - t, 0, col, h);
            } else {
                if (vKind == 1 || vKind == 5) region.AddRect(col, h - y, col + t, h);
                if (vKind == 2 || vKind == 4) region.AddRect(col, 0, col + t, y);
                if (vKind == 3) {
                    region.AddRect(col, h - y, col + t, h);
                    region.AddRect(col + t, 0, col + 2 * t, y);
                }
            }
        }
    }
}

// A reach r split over two sides goes as (r div 2, r - r div 2), so that odd sizes are covered whole when the
// reach is the whole side.
void ShredRegion(TComplexRegion& region, TTransitionRandom& random, int x, int y, int w, int h, int hKind,
                 int vKind, int divisor) {
    const int t = std::min(w, h) / divisor + 1;
    const int dH = h % t, dW = w % t;
    if (hKind != 0) {
        const int jitter = x < w ? w / 10 : 0;
        for (int row = 0; row < h; row += t) {
            const int r = random.Random(2 * jitter) + x - jitter;
            const int bottom = row + t + dH;
            switch (hKind) {
            case 1:
                region.AddRect(w - r, row, w, bottom);
                break;
            case 2:
                region.AddRect(0, row, r, bottom);
                break;
            case 3:
                region.AddRect(w / 2 - r / 2, row, w / 2 + (r - r / 2), bottom);
                break;
            default:
                region.AddRect(0, row, r / 2, bottom);
                region.AddRect(w - (r - r / 2), row, w, bottom);
                break;
            }
        }
    }
    if (vKind != 0) {
        const int jitter = y < h ? h / 10 : 0;
        for (int col = 0; col < w; col += t) {
            const int r = random.Random(2 * jitter) + y - jitter;
            const int right = col + t + dW;
            switch (vKind) {
            case 1:
                region.AddRect(col, h - r, right, h);
                break;
            case 2:
                region.AddRect(col, 0, right, r);
                break;
            case 3:
                region.AddRect(col, h / 2 - r / 2, right, h / 2 + (r - r / 2));
                break;
            default:
                region.AddRect(col, 0, right, r / 2);
                region.AddRect(col, h - (r - r / 2), right, h);
                break;
            }
        }
    }
}

namespace {

// Whether the speck i places ahead of the solid part is drawn: nearer specks (i up to f) more often.
inline bool SpeckDrawn(TTransitionRandom& random, int i, int f) {
    return random.Random(i) <= (i <= f ? 1 : 0);
}

} // namespace

void SpeckleRegion(TComplexRegion& region, TTransitionRandom& random, int sw, int sh, int w, int h, int hKind,
                   int vKind, int divisor) {
    if (hKind != 0) {
        const int d = sw < w ? w / 10 : 0;
        const int e = std::max(d / divisor, 2);
        const int count = d / e, f = 3 * d / (4 * e);
        // Bands of height e, each overlapping the next by half.
        for (int y = 0; y < h; y += e / 2) {
            if (hKind == 1) {
                region.AddRect(w - sw, y, w, y + e);
                for (int i = count; i >= 1; --i)
                    if (SpeckDrawn(random, i, f))
                        region.AddRect(w - sw - e * i, y, w - sw - e * i + e, y + e);
            } else {
                region.AddRect(0, y, sw, y + e);
                for (int i = count; i >= 1; --i)
                    if (SpeckDrawn(random, i, f)) region.AddRect(sw + e * i - e, y, sw + e * i, y + e);
            }
        }
    }
    if (vKind != 0) {
        const int d = sh < h ? h / 10 : 0;
        const int e = std::max(d / divisor, 2);
        const int count = d / e, f = 3 * d / (4 * e);
        for (int x = 0; x < w; x += e / 2) {
            if (vKind == 1) {
                region.AddRect(x, h - sh, x + e, h);
                for (int i = count; i >= 1; --i)
                    if (SpeckDrawn(random, i, f))
                        region.AddRect(x, h - sh - e * i, x + e, h - sh - e * i + e);
            } else {
                region.AddRect(x, 0, x + e, sh);
                for (int i = count; i >= 1; --i)
                    if (SpeckDrawn(random, i, f)) region.AddRect(x, sh + e * i - e, x + e, sh + e * i);
            }
        }
    }
}

void HorizontalBlindsRegion(TComplexRegion& region, int w, int h, int n, int step) {
    if (n <= 0) return;
    const int d = MulDiv(n, step, 1024);
    for (int c = n; c < h + n; c += 2 * n) region.AddRect(0, c - d, w, c + d);
}

void VerticalBlindsRegion(TComplexRegion& region, int w, int h, int n, int step) {
    if (n <= 0) return;
    const int d = MulDiv(n, step, 1024);
    for (int c = n; c - n < w; c += 2 * n) region.AddRect(c - d, 0, c + d, h);
}

void UnevenBlindsRegion(TComplexRegion& region, int w, int h, int pitch, int step, int side) {
    // A pitch of 0 (the first steps of a small picture) would never advance: that frame draws nothing.
    if (pitch <= 0) return;
    const int d = MulDiv(pitch, step, 1024);
    switch (side) {
    case 0:
        for (int x = 0; x < w; x += pitch) region.AddRect(x, 0, x + d, h);
        break;
    case 1:
        for (int x = w; x > 0; x -= pitch) region.AddRect(x - d, 0, x, h);
        break;
    case 2:
        for (int y = 0; y < h; y += pitch) region.AddRect(0, y, w, y + d);
        break;
    default:
        for (int y = h; y > 0; y -= pitch) region.AddRect(0, y - d, w, y);
        break;
    }
}

void ExpandingRectanglesRegion(TComplexRegion& region, int w, int h, int n, int step) {
    if (n <= 0) return;
    const int d = MulDiv(n, step, 1024);
    for (int cy = n; cy - n < h; cy += 2 * n)
        for (int cx = n; cx - n < w; cx += 2 * n) region.AddRect(cx - d, cy - d, cx + d, cy + d);
}

void WideBarsRegion(TComplexRegion& region, int w, int h, int side, int count, int step, const int* order) {
    if (count <= 0) return;
    const int slice = 1024 / count;
    const bool across = side == 2 || side == 3;
    const int b = (across ? w : h) / count + 1;
    const int length = across ? h : w;
    for (int i = 0; i < count; ++i) {
        const int p = order[i];
        int l = 0;
        if (slice * (i + 1) < step)
            l = length;
        else if (slice * i < step)
            l = MulDiv(length, step - slice * i, slice);
        if (l <= 0) continue;
        switch (side) {
        case 0:
            region.AddRect(0, b * p, l, b * (p + 1));
            break;
        case 1:
            region.AddRect(w - l, b * p, w, b * (p + 1));
            break;
        case 2:
            region.AddRect(b * p, 0, b * (p + 1), l);
            break;
        default:
            region.AddRect(b * p, h - l, b * (p + 1), h);
            break;
        }
    }
}

int RandomBoxesRegion(TComplexRegion& region, TTransitionRandom& random, int w, int h, int cell,
                      int threshold) {
    if (cell <= 0) return 0;
    int chosen = 0;
    for (int y = 0; y < h; y += cell) {
        int runStart = -1, x = 0;
        for (; x < w; x += cell) {
            if (random.Random(1024) < threshold) {
                ++chosen;
                if (runStart < 0) runStart = x;
            } else if (runStart >= 0) {
                region.AddRect(runStart, y, x, y + cell);
                runStart = -1;
            }
        }
        if (runStart >= 0) region.AddRect(runStart, y, x, y + cell);
    }
    return chosen;
}

namespace {

// One puzzle piece: the square of half side c around (cx, cy), with a tab on the middle of each side, 2k wide
// and 2k deep. An added tab lies outside its side and reaches h into the square; a cut tab lies inside and
// starts h outside, so a piece's added tab is exactly its neighbour's cut one.
TRegion PuzzlePiece(int cx, int cy, int c, int k, int h, bool verticalTabsAdded) {
    const double l = cx - c, t = cy - c, r = cx + c, b = cy + c;
    const double depth = 2 * k;
    const TRegion topAdded = TRegion::FromEllipse(cx - k, t - (depth - h), cx + k, t + h);
    const TRegion topCut = TRegion::FromEllipse(cx - k, t - h, cx + k, t - h + depth);
    const TRegion bottomAdded = TRegion::FromEllipse(cx - k, b - h, cx + k, b - h + depth);
    const TRegion bottomCut = TRegion::FromEllipse(cx - k, b + h - depth, cx + k, b + h);
    const TRegion leftAdded = TRegion::FromEllipse(l - (depth - h), cy - k, l + h, cy + k);
    const TRegion leftCut = TRegion::FromEllipse(l - h, cy - k, l - h + depth, cy + k);
    const TRegion rightAdded = TRegion::FromEllipse(r - h, cy - k, r - h + depth, cy + k);
    const TRegion rightCut = TRegion::FromEllipse(r + h - depth, cy - k, r + h, cy + k);
    TRegion piece = TRegion::FromRect(cx - c, cy - c, cx + c, cy + c);
    if (verticalTabsAdded)
        return piece.United(topAdded).United(bottomAdded).Subtracted(leftCut).Subtracted(rightCut);
    return piece.United(leftAdded).United(rightAdded).Subtracted(topCut).Subtracted(bottomCut);
}

} // namespace

TRegion PuzzlePiecesRegion(TTransitionRandom& random, int w, int h, int c, int step) {
    if (c <= 0) return {};
    const int k = c / 3, tabH = c / 15;
    const int first = c - 2 * k;
    TRegion result;
    // Pieces run on until their added tabs no longer reach into the picture. Each row of pieces is combined
    // on its own first, so the whole region is combined once per row, not once per piece.
    for (int j = 0; first + 2 * c * j - c - 2 * k < h; ++j) {
        TRegion row;
        for (int i = 0; first + 2 * c * i - c - 2 * k < w; ++i) {
            if (random.Random(1024) >= step) continue;
            row = row.Xored(PuzzlePiece(first + 2 * c * i, first + 2 * c * j, c, k, tabH, i % 2 == j % 2));
        }
        result = result.Xored(row);
    }
    return result;
}

std::optional<TRegion> BandRegion(const TComplexRegion& rects, int w, int h) {
    if (rects.Capacity() == 0) return std::nullopt;
    struct TBox {
        int L, T, R, B;
    };
    std::vector<TBox> boxes;
    std::vector<int> edges;
    boxes.reserve(rects.Rects().size());
    edges.reserve(rects.Rects().size() * 2);
    for (const QRect& q : rects.Rects()) {
        // Stored as left, top, right - left, bottom - top.
        const int l = std::max(q.x(), 0), t = std::max(q.y(), 0);
        const int r = std::min(q.x() + q.width(), w), b = std::min(q.y() + q.height(), h);
        if (l >= r || t >= b) continue;
        boxes.push_back({l, t, r, b});
        edges.push_back(t);
        edges.push_back(b);
    }
    if (boxes.empty()) return TRegion();
    std::sort(boxes.begin(), boxes.end(),
              [](const TBox& a, const TBox& b) { return a.T != b.T ? a.T < b.T : a.L < b.L; });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    // The boxes covering the current band, kept in order of their left side, so each band's runs come from
    // one pass without sorting.
    std::vector<int> active, merged, starting;
    std::vector<TSpan> runs, band;
    std::vector<QRect> out;
    int bandTop = 0, bandBottom = 0;
    auto flush = [&] {
        for (const TSpan& s : band) out.push_back(QRect(s.X0, bandTop, s.X1 - s.X0, bandBottom - bandTop));
    };
    auto sameRuns = [](const std::vector<TSpan>& a, const std::vector<TSpan>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const TSpan& p, const TSpan& q) { return p.X0 == q.X0 && p.X1 == q.X1; });
    };
    size_t next = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int y0 = edges[e], y1 = edges[e + 1];
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](int i) { return boxes[size_t(i)].B <= y0; }),
            active.end());
        starting.clear();
        while (next < boxes.size() && boxes[next].T <= y0) starting.push_back(int(next++));
        if (!starting.empty()) {
            merged.clear();
            std::merge(active.begin(), active.end(), starting.begin(), starting.end(),
                       std::back_inserter(merged),
                       [&](int a, int b) { return boxes[size_t(a)].L < boxes[size_t(b)].L; });
            active.swap(merged);
        }
        runs.clear();
        for (int i : active) {
            const TBox& b = boxes[size_t(i)];
            if (!runs.empty() && b.L <= runs.back().X1)
                runs.back().X1 = std::max(runs.back().X1, b.R);
            else
                runs.push_back({b.L, b.R});
        }
        if (bandBottom == y0 && sameRuns(runs, band)) {
            bandBottom = y1;
            continue;
        }
        flush();
        band.swap(runs);
        bandTop = y0;
        bandBottom = y1;
    }
    flush();
    return TRegion::FromRects(out);
}

// Effects.

void TIETransitionEffects::BarsEx(int step, int hKind, int vKind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    // With a multiplier of 2 the bars run twice across: every other bar first, then the ones in between.
    auto multiplier = [&](int kind) { return kind == 0 ? 0 : (hKind == 3 || vKind == 3) ? 1 : 2; };
    TComplexRegion rects;
    BarsRegion(rects, multiplier(hKind) * sw, multiplier(vKind) * sh, w, h, hKind, vKind,
               fParams.AlternativeStyle ? 12 : 50);
    BlitThroughRegion(fCurrentView, w, h, fTargetImage, BandRegion(rects, w, h));
}

void TIETransitionEffects::CrisscrossWipeFromBottomLeftTopRight(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int divisor = fParams.AlternativeStyle ? 12 : 50;
    TComplexRegion a, b;
    BarsRegion(a, 2 * sw, 2 * sh, w, h, 1, 1, divisor);
    BarsRegion(b, 2 * sw, 2 * sh, w, h, 2, 2, divisor);
    const std::optional<TRegion> ra = BandRegion(a, w, h), rb = BandRegion(b, w, h);
    std::optional<TRegion> region;
    if (ra && rb) region = ra->Intersected(*rb);
    BlitThroughRegion(fCurrentView, w, h, fTargetImage, region);
}

// The jitter is drawn anew on every frame, so the ragged edges flicker as they advance.
void TIETransitionEffects::ShredEx(int step, int hKind, int vKind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    TComplexRegion rects;
    ShredRegion(rects, fRandom, hKind != 0 ? sw : 0, vKind != 0 ? sh : 0, w, h, hKind, vKind,
                fParams.AlternativeStyle ? 100 : 200);
    BlitThroughRegion(fCurrentView, w, h, fTargetImage, BandRegion(rects, w, h));
}

void TIETransitionEffects::SpeckledWipeEx(int step, int hKind, int vKind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    TComplexRegion rects;
    SpeckleRegion(rects, fRandom, sw, sh, w, h, hKind, vKind, fParams.AlternativeStyle ? 40 : 20);
    BlitThroughRegion(fCurrentView, w, h, fTargetImage, BandRegion(rects, w, h));
}

void TIETransitionEffects::HorizontalBlinds(int step) {
    TComplexRegion rects;
    HorizontalBlindsRegion(rects, fWidth, fHeight, fHeight / (fParams.AlternativeStyle ? 16 : 40) + 1, step);
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

void TIETransitionEffects::VerticalBlinds(int step) {
    // The pitch comes from the height for both directions.
    TComplexRegion rects;
    VerticalBlindsRegion(rects, fWidth, fHeight, fHeight / (fParams.AlternativeStyle ? 16 : 40) + 1, step);
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

void TIETransitionEffects::UnevenBlindsFromLeft(int step) {
    UnevenBlinds(step, 0);
}

void TIETransitionEffects::UnevenBlindsFromRight(int step) {
    UnevenBlinds(step, 1);
}

void TIETransitionEffects::UnevenBlindsFromTop(int step) {
    UnevenBlinds(step, 2);
}

void TIETransitionEffects::UnevenBlindsFromBottom(int step) {
    UnevenBlinds(step, 3);
}

void TIETransitionEffects::UnevenBlinds(int step, int side) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    TComplexRegion rects;
    UnevenBlindsRegion(rects, w, h, side < 2 ? sw : sh, step, side);
    BlitThroughRegion(fCurrentView, w, h, fTargetImage, BandRegion(rects, w, h));
}

void TIETransitionEffects::ExpandingRectangles(int step) {
    const int m = std::min(fWidth, fHeight);
    TComplexRegion rects;
    ExpandingRectanglesRegion(rects, fWidth, fHeight, m / (fParams.AlternativeStyle ? 20 : 10) + 1, step);
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

// The bars run one after another in a random order chosen on the first frame of a run.
void TIETransitionEffects::WideBarsEx(int step, int side) {
    const int count = fParams.AlternativeStyle ? 6 : 12;
    if (!fEffectStateReady) {
        BuildRandomOrder(count - 1);
        fEffectStateReady = true;
    }
    TComplexRegion rects;
    WideBarsRegion(rects, fWidth, fHeight, side, count, step, fRandomOrder.data());
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

// The random blocks draw from the run's own seed on every frame, so a block once shown stays shown as the
// step grows.

void TIETransitionEffects::RandomBigBoxes(int step) {
    const int m = std::min(fWidth, fHeight);
    const int c = fParams.AlternativeStyle ? (m / 20) / 2 + 1 : m / 20 + 1;
    TComplexRegion rects;
    {
        TRunSeedScope scope(*this);
        RandomBoxesRegion(rects, fRandom, fWidth, fHeight, 2 * c, step);
    }
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

void TIETransitionEffects::RandomPuzzlePieces(int step) {
    const int m = std::min(fWidth, fHeight);
    const int c = m / (fParams.AlternativeStyle ? 16 : 8) + 1;
    TRegion pieces;
    {
        TRunSeedScope scope(*this);
        pieces = PuzzlePiecesRegion(fRandom, fWidth, fHeight, c, step);
    }
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, pieces);
}

// Below step 615 the picture builds up around the word; from 615 on the word fills in. The area around the
// word is complete from then on: a run whose frames skip the last steps below 615 would otherwise keep some
// boxes of the old picture to the end.
void TIETransitionEffects::RandomBoxesWithWord(int step) {
    const int m = std::min(fWidth, fHeight);
    const int c = fParams.AlternativeStyle ? (m / 400) / 2 + 1 : m / 400 + 1;
    const bool around = step < 615;
    const int threshold = around ? MulDiv(step, 1024, 614) : MulDiv(step - 614, 1024, 410);
    TComplexRegion rects;
    int chosen;
    {
        TRunSeedScope scope(*this);
        chosen = RandomBoxesRegion(rects, fRandom, fWidth, fHeight, 2 * c, threshold);
    }
    const int ix = fWidth / 20, iy = fHeight / 20;
    const std::optional<TRegion> letters =
        CreateRegionFromLetter(QRect(ix, iy, fWidth - 2 * ix, fHeight - 2 * iy), step, 0, 1024, true, true);
    const TRegion word = letters ? *letters : TRegion();
    std::optional<TRegion> region;
    if (chosen == 0)
        region = letters;
    else if (around)
        region = BandRegion(rects, fWidth, fHeight)->Subtracted(word);
    else
        region = BandRegion(rects, fWidth, fHeight)->Intersected(word);
    if (!around) {
        const TRegion outside = TRegion::FromRect(0, 0, fWidth, fHeight).Subtracted(word);
        region = region ? region->United(outside) : outside;
    }
    BlitThroughRegion(fCurrentView, fWidth, fHeight, fTargetImage, region);
}
