// Bars, blinds and random blocks: each frame collects a pattern of rectangles afresh and reveals the target
// through their union; what lies outside stays from the frame before.
#include "transitions/EffectsBarsBlinds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Numeric.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/TIETransitionEffects.h"

// Patterns.

void BarsRegion(TComplexRegion& region, int x, int y, int w, int h, int hKind, int vKind, int divisor) {
    if (divisor <= 0) return;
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
    if (divisor <= 0) return;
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
    if (divisor <= 0) return;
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

int RandomBoxRuns(TTransitionRandom& random, int w, int h, int cell, int threshold, std::vector<TSpan>& runs,
                  std::vector<int>& rowStart) {
    runs.clear();
    rowStart.assign(1, 0);
    if (cell <= 0) return 0;
    int chosen = 0;
    for (int y = 0; y < h; y += cell) {
        int runStart = -1, x = 0;
        for (; x < w; x += cell) {
            if (random.Random(1024) < threshold) {
                ++chosen;
                if (runStart < 0) runStart = x;
            } else if (runStart >= 0) {
                runs.push_back({runStart, x});
                runStart = -1;
            }
        }
        if (runStart >= 0) runs.push_back({runStart, x});
        rowStart.push_back(int(runs.size()));
    }
    return chosen;
}

int RandomBoxesRegion(TComplexRegion& region, TTransitionRandom& random, int w, int h, int cell,
                      int threshold) {
    std::vector<TSpan> runs;
    std::vector<int> rowStart;
    const int chosen = RandomBoxRuns(random, w, h, cell, threshold, runs, rowStart);
    for (size_t j = 0; j + 1 < rowStart.size(); ++j)
        for (int i = rowStart[j]; i < rowStart[j + 1]; ++i)
            region.AddRect(runs[size_t(i)].X0, int(j) * cell, runs[size_t(i)].X1, int(j + 1) * cell);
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
    // Every piece is one of two shapes, moved into place.
    const TRegion shapes[2] = {PuzzlePiece(0, 0, c, k, tabH, false), PuzzlePiece(0, 0, c, k, tabH, true)};
    TRegion result;
    // Pieces run on until their added tabs no longer reach into the picture. Each row of pieces is combined
    // on its own first, so the whole region is combined once per row, not once per piece.
    for (int j = 0; first + 2 * c * j - c - 2 * k < h; ++j) {
        TRegion row;
        for (int i = 0; first + 2 * c * i - c - 2 * k < w; ++i) {
            if (random.Random(1024) >= step) continue;
            TRegion piece = shapes[i % 2 == j % 2 ? 1 : 0];
            piece.Offset(first + 2 * c * i, first + 2 * c * j);
            row = row.Xored(piece);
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
    std::vector<TBox> clipped;
    clipped.reserve(rects.Rects().size());
    for (const QRect& q : rects.Rects()) {
        // Stored as left, top, right - left, bottom - top.
        const int l = std::max(q.x(), 0), t = std::max(q.y(), 0);
        const int r = std::min(q.x() + q.width(), w), b = std::min(q.y() + q.height(), h);
        if (l < r && t < b) clipped.push_back({l, t, r, b});
    }
    if (clipped.empty()) return TRegion();
    // Boxes ordered by top with a counting sort (patterns add them nearly in order), then by left within
    // each top; the rows where a box starts or ends are the band edges.
    std::vector<int> start(size_t(h) + 2, 0);
    std::vector<char> edge(size_t(h) + 1, 0);
    for (const TBox& b : clipped) {
        ++start[size_t(b.T) + 1];
        edge[size_t(b.T)] = edge[size_t(b.B)] = 1;
    }
    for (int y = 0; y <= h; ++y) start[size_t(y) + 1] += start[size_t(y)];
    std::vector<TBox> boxes(clipped.size());
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (const TBox& b : clipped) boxes[size_t(fill[size_t(b.T)]++)] = b;
    }
    auto byLeft = [](const TBox& a, const TBox& b) { return a.L < b.L; };
    for (int y = 0; y < h; ++y) {
        auto first = boxes.begin() + start[size_t(y)], last = boxes.begin() + start[size_t(y) + 1];
        if (!std::is_sorted(first, last, byLeft)) std::sort(first, last, byLeft);
    }

    // The boxes covering the current band, kept in order of their left side, so each band's runs come from
    // one pass.
    std::vector<int> active, merged;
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
    int y0 = 0;
    while (y0 < h && !edge[size_t(y0)]) ++y0;
    while (y0 < h) {
        int y1 = y0 + 1;
        while (y1 < h && !edge[size_t(y1)]) ++y1;
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](int i) { return boxes[size_t(i)].B <= y0; }),
            active.end());
        const int s0 = start[size_t(y0)], s1 = start[size_t(y0) + 1];
        if (s1 > s0) {
            merged.clear();
            auto a = active.begin();
            for (int i = s0; i < s1; ++i) {
                while (a != active.end() && boxes[size_t(*a)].L <= boxes[size_t(i)].L) merged.push_back(*a++);
                merged.push_back(i);
            }
            merged.insert(merged.end(), a, active.end());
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
        } else {
            flush();
            band.swap(runs);
            bandTop = y0;
            bandBottom = y1;
        }
        y0 = y1;
    }
    flush();
    return TRegion::FromRects(out);
}

// Effects.

namespace {

// Copies the target onto the view through the region; no region, nothing. The copy keeps to both bitmaps,
// so regions reaching past the picture need no clipping first.
void Reveal(TIEBitmap& view, const TIEBitmap& target, const std::optional<TRegion>& region) {
    if (region) CopyThroughRegion(view, target, *region);
}

} // namespace

void TIETransitionEffects::BarsEx(int step, int hKind, int vKind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    // With a multiplier of 2 the bars run twice across: every other bar first, then the ones in between.
    auto multiplier = [&](int kind) { return kind == 0 ? 0 : (hKind == 3 || vKind == 3) ? 1 : 2; };
    TComplexRegion rects;
    BarsRegion(rects, multiplier(hKind) * sw, multiplier(vKind) * sh, w, h, hKind, vKind,
               fParams.AlternativeStyle ? 12 : 50);
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, w, h));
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
    Reveal(fCurrentView, fTargetImage, region);
}

// The jitter is drawn anew on every frame, so the ragged edges flicker as they advance.
void TIETransitionEffects::ShredEx(int step, int hKind, int vKind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    TComplexRegion rects;
    ShredRegion(rects, fRandom, hKind != 0 ? sw : 0, vKind != 0 ? sh : 0, w, h, hKind, vKind,
                fParams.AlternativeStyle ? 100 : 200);
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, w, h));
}

void TIETransitionEffects::SpeckledWipeEx(int step, int hKind, int vKind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    TComplexRegion rects;
    SpeckleRegion(rects, fRandom, sw, sh, w, h, hKind, vKind, fParams.AlternativeStyle ? 40 : 20);
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, w, h));
}

void TIETransitionEffects::HorizontalBlinds(int step) {
    TComplexRegion rects;
    HorizontalBlindsRegion(rects, fWidth, fHeight, fHeight / (fParams.AlternativeStyle ? 16 : 40) + 1, step);
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

void TIETransitionEffects::VerticalBlinds(int step) {
    // The pitch comes from the height for both directions.
    TComplexRegion rects;
    VerticalBlindsRegion(rects, fWidth, fHeight, fHeight / (fParams.AlternativeStyle ? 16 : 40) + 1, step);
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, fWidth, fHeight));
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

// The blinds' pitch grows with the step, so blinds of earlier frames lie between the ones of this frame:
// kept, they would cover the picture by about two fifths of the run. Each frame shows the old picture between
// its own blinds instead, which open in step with the run.
void TIETransitionEffects::UnevenBlinds(int step, int side) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    TComplexRegion rects;
    UnevenBlindsRegion(rects, w, h, side < 2 ? sw : sh, step, side);
    const std::optional<TRegion> region = BandRegion(rects, w, h);
    RevealRegion(region ? *region : TRegion(), true);
}

void TIETransitionEffects::ExpandingRectangles(int step) {
    const int m = std::min(fWidth, fHeight);
    TComplexRegion rects;
    ExpandingRectanglesRegion(rects, fWidth, fHeight, m / (fParams.AlternativeStyle ? 20 : 10) + 1, step);
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, fWidth, fHeight));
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
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, fWidth, fHeight));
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
    Reveal(fCurrentView, fTargetImage, BandRegion(rects, fWidth, fHeight));
}

void TIETransitionEffects::RandomPuzzlePieces(int step) {
    const int m = std::min(fWidth, fHeight);
    const int c = m / (fParams.AlternativeStyle ? 16 : 8) + 1;
    TRegion pieces;
    {
        TRunSeedScope scope(*this);
        pieces = PuzzlePiecesRegion(fRandom, fWidth, fHeight, c, step);
    }
    Reveal(fCurrentView, fTargetImage, pieces);
}

namespace {

// out := the spans of a less those of b; both sorted and disjoint.
void SubtractSpans(const TSpan* a, const TSpan* aEnd, const TSpan* b, const TSpan* bEnd,
                   std::vector<TSpan>& out) {
    out.clear();
    for (; a != aEnd; ++a) {
        int x0 = a->X0;
        while (b != bEnd && b->X1 <= x0) ++b;
        for (const TSpan* q = b; x0 < a->X1; ++q) {
            if (q == bEnd || q->X0 >= a->X1) {
                out.push_back({x0, a->X1});
                break;
            }
            if (q->X0 > x0) out.push_back({x0, q->X0});
            x0 = std::max(x0, q->X1);
        }
    }
}

} // namespace

// Below step 615 the picture builds up around the word; from 615 on the word fills in. The area around the
// word is complete from then on: a run whose frames skip the last steps below 615 would otherwise keep some
// boxes of the old picture to the end. The boxes are small and many, so they are combined with the word row
// by row as runs instead of as a region.
void TIETransitionEffects::RandomBoxesWithWord(int step) {
    const int m = std::min(fWidth, fHeight);
    const int c = fParams.AlternativeStyle ? (m / 400) / 2 + 1 : m / 400 + 1;
    const int cell = 2 * c;
    const bool around = step < 615;
    const int threshold = around ? MulDiv(step, 1024, 614) : MulDiv(step - 614, 1024, 410);
    std::vector<TSpan> runs, shown, rest;
    std::vector<int> rowStart;
    int chosen;
    {
        TRunSeedScope scope(*this);
        chosen = RandomBoxRuns(fRandom, fWidth, fHeight, cell, threshold, runs, rowStart);
    }
    const int ix = fWidth / 20, iy = fHeight / 20;
    const std::optional<TRegion> letters =
        CreateRegionFromLetter(QRect(ix, iy, fWidth - 2 * ix, fHeight - 2 * iy), step, 0, 1024, true, true);
    if (chosen == 0) {
        // No box at all: the word itself, and from 615 on the area around it too.
        if (around)
            Reveal(fCurrentView, fTargetImage, letters);
        else
            Reveal(fCurrentView, fTargetImage, TRegion::FromRect(0, 0, fWidth, fHeight));
        return;
    }
    const TRegion word = letters ? *letters : TRegion();
    const TSpan whole{0, fWidth};
    for (int y = 0; y < fHeight; ++y) {
        const TSpan* boxes = runs.data() + rowStart[size_t(y / cell)];
        const TSpan* boxesEnd = runs.data() + rowStart[size_t(y / cell) + 1];
        if (around) {
            // The boxes less the word.
            SubtractSpans(boxes, boxesEnd, word.RowBegin(y), word.RowEnd(y), shown);
        } else {
            // Everything but the part of the word no box has reached yet.
            SubtractSpans(word.RowBegin(y), word.RowEnd(y), boxes, boxesEnd, rest);
            SubtractSpans(&whole, &whole + 1, rest.data(), rest.data() + rest.size(), shown);
        }
        uint32_t* out = fCurrentViewLines[size_t(y)];
        const uint32_t* tgt = fTargetImageLines[size_t(y)];
        for (const TSpan& s : shown) {
            const int x0 = std::max(s.X0, 0), x1 = std::min(s.X1, fWidth);
            if (x1 > x0) std::memcpy(out + x0, tgt + x0, size_t(x1 - x0) * 4);
        }
    }
}
