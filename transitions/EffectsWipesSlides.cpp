// Wipes, slides and expansions: rectangles of the new picture revealed in place, squeezed, magnified, slid
// in, built up or unrolled, and pushes that move or squeeze the previous frame itself. Each frame draws only
// what changes; the rest of the view stays from the frame before.
#include <QLine>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/TIETransitionEffects.h"

namespace {

// Maps srcRect of src onto dstRect of dst mirrored along one axis (left to right, or top to bottom when
// vertical), nearest pixel; the far end of the source lands at the near end of the destination.
void MirrorCopy(TIEBitmap& dst, const QRect& dstRect, const TIEBitmap& src, const QRect& srcRect,
                bool vertical) {
    const QRect d = dstRect.intersected(QRect(0, 0, dst.Width(), dst.Height()));
    const QRect s = srcRect.intersected(QRect(0, 0, src.Width(), src.Height()));
    if (d.isEmpty() || s.isEmpty() || s != srcRect) return;
    if (!vertical) {
        const int dw = dstRect.width(), sw = s.width();
        for (int y = d.top(); y <= d.bottom(); ++y) {
            uint32_t* o = dst.ScanLine(y);
            const uint32_t* i = src.ScanLine(y);
            for (int x = d.left(); x <= d.right(); ++x) {
                const int j = int((int64_t(x - dstRect.left()) * 2 + 1) * sw / (2 * int64_t(dw)));
                o[x] = i[s.right() - j];
            }
        }
        return;
    }
    const int dh = dstRect.height(), sh = s.height();
    for (int y = d.top(); y <= d.bottom(); ++y) {
        const int j = int((int64_t(y - dstRect.top()) * 2 + 1) * sh / (2 * int64_t(dh)));
        std::memcpy(dst.ScanLine(y) + d.left(), src.ScanLine(s.bottom() - j) + d.left(),
                    size_t(d.width()) * 4);
    }
}

// Rounded average of two pixels, channel by channel.
inline uint32_t Average2(uint32_t a, uint32_t b) {
    return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

// Squeezes srcRect of src into the smaller (or equal) dstRect of dst, sampling like a stretched copy: the
// nearest pixel, or two samples averaged along an axis shrunk to half or less. Two source rows are averaged
// once per target row, so a squeeze along one axis costs one pass; enlargements go to the stretched copy.
// Large areas are drawn in bands of rows on several cores.
void ShrinkCopy(TIEBitmap& dst, const QRect& dstRect, const TIEBitmap& src, const QRect& srcRect) {
    if (dstRect.isEmpty() || srcRect.isEmpty()) return;
    if (dstRect.width() > srcRect.width() || dstRect.height() > srcRect.height() || &dst == &src ||
        srcRect != srcRect.intersected(QRect(0, 0, src.Width(), src.Height()))) {
        StretchCopy(dst, dstRect, src, srcRect);
        return;
    }
    const QRect d = dstRect.intersected(QRect(0, 0, dst.Width(), dst.Height()));
    if (d.isEmpty()) return;
    const int dw = dstRect.width(), dh = dstRect.height(), sw = srcRect.width(), sh = srcRect.height();
    auto sample = [](int i, int dn, int sn, double at) {
        return std::clamp(int(std::floor((i + at) * double(sn) / dn)), 0, sn - 1);
    };
    const bool shrinkX = sw >= 2 * dw, shrinkY = sh >= 2 * dh, sameX = sw == dw;
    std::vector<int> xa(size_t(d.width())), xb(size_t(d.width()));
    for (int x = 0; x < d.width(); ++x) {
        const int i = d.left() + x - dstRect.left();
        xa[size_t(x)] = srcRect.left() + sample(i, dw, sw, shrinkX ? 0.25 : 0.5);
        xb[size_t(x)] = srcRect.left() + sample(i, dw, sw, shrinkX ? 0.75 : 0.5);
    }
    const TIEBitmap::TRows out = dst.RowsForBands();
    RunRowBands(d.top(), d.bottom() + 1, qint64(d.width()) * d.height(), [&](int y0, int y1) {
        thread_local std::vector<uint32_t> merged;
        merged.resize(size_t(sw));
        for (int y = y0; y < y1; ++y) {
            const int j = y - dstRect.top();
            const int ya = srcRect.top() + sample(j, dh, sh, shrinkY ? 0.25 : 0.5);
            const int yb = srcRect.top() + sample(j, dh, sh, shrinkY ? 0.75 : 0.5);
            const uint32_t* row = src.ScanLine(ya) + srcRect.left();
            if (yb != ya) {
                const uint32_t* a = row;
                const uint32_t* b = src.ScanLine(yb) + srcRect.left();
                int x = 0;
#ifdef __SSE2__
                for (; x + 4 <= sw; x += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(merged.data() + x),
                                     _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
#endif
                for (; x < sw; ++x) merged[size_t(x)] = Average2(a[x], b[x]);
                row = merged.data();
            }
            row -= srcRect.left();
            uint32_t* o = out[y] + d.left();
            if (sameX) {
                std::memcpy(o, row + xa[0], size_t(d.width()) * 4);
            } else if (shrinkX) {
                for (int x = 0; x < d.width(); ++x) o[x] = Average2(row[xa[size_t(x)]], row[xb[size_t(x)]]);
            } else {
                for (int x = 0; x < d.width(); ++x) o[x] = row[xa[size_t(x)]];
            }
        }
    });
}

} // namespace

// Reveals in place.

void TIETransitionEffects::WipeFromEx(int step, int corner) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const bool right = corner == 5 || corner == 7, bottom = corner == 6 || corner == 7;
    const int x = right ? w - sw : 0;
    const int y = bottom ? h - sh : 0;
    BlockCopy(fCurrentView, x, y, sw, sh, fTargetImage, x, y);
    if (!fParams.AlternativeStyle) return;
    // The two inner edges of the revealed corner.
    const int ex = right ? x : sw;
    const int ey = bottom ? y : sh;
    DrawDividingLine(ex, y, ex, y + sh);
    DrawDividingLine(x, ey, x + sw, ey);
}

// The two halves split the reach as (r div 2, r - r div 2), so that odd sizes are covered at the end.
void TIETransitionEffects::WipeInFromTopAndBottom(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int top = sh / 2, bottom = sh - top;
    BlockCopy(fCurrentView, 0, 0, w, top, fTargetImage, 0, 0);
    BlockCopy(fCurrentView, 0, h - bottom, w, bottom, fTargetImage, 0, h - bottom);
    if (!fParams.AlternativeStyle) return;
    DrawDividingLine(0, top, w, top);
    DrawDividingLine(0, h - bottom, w, h - bottom);
}

void TIETransitionEffects::WipeFromHorizon(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int y0 = (h - sh) / 2;
    BlockCopy(fCurrentView, 0, y0, w, sh, fTargetImage, 0, y0);
    if (!fParams.AlternativeStyle) return;
    DrawDividingLine(0, y0, w, y0);
    DrawDividingLine(0, h - y0, w, h - y0);
}

void TIETransitionEffects::WipeInFromSides(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int left = sw / 2, right = sw - left;
    BlockCopy(fCurrentView, 0, 0, left, h, fTargetImage, 0, 0);
    BlockCopy(fCurrentView, w - right, 0, right, h, fTargetImage, w - right, 0);
    if (!fParams.AlternativeStyle) return;
    DrawDividingLine(left, 0, left, h);
    DrawDividingLine(w - right, 0, w - right, h);
}

void TIETransitionEffects::WipeOutFromVerticalCenter(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int x0 = (w - sw) / 2;
    BlockCopy(fCurrentView, x0, 0, sw, h, fTargetImage, x0, 0);
    if (!fParams.AlternativeStyle) return;
    DrawDividingLine(x0, 0, x0, h);
    DrawDividingLine(w - x0, 0, w - x0, h);
}

// The quarters split the picture at (W div 2, H div 2); the right and bottom ones take what the left and top
// ones leave, so that on odd sizes they meet without a gap at the end. Each reaches its extent (half the step
// extent on its side) as its own quarter's size.
TIETransitionEffects::TQuarters TIETransitionEffects::Quarters(int step) const {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    TQuarters q;
    q.Left = w / 2, q.Top = h / 2;
    q.Right = w - q.Left, q.Bottom = h - q.Top;
    q.ReachLeft = hsw, q.ReachTop = hsh;
    q.ReachRight = sw - hsw, q.ReachBottom = sh - hsh;
    return q;
}

void TIETransitionEffects::QuartersWipeInToCenter(int step) {
    const TQuarters q = Quarters(step);
    const int w = fWidth, h = fHeight;
    const std::vector<QRect> corners = {
        QRect(0, 0, q.ReachLeft, q.ReachTop), QRect(w - q.ReachRight, 0, q.ReachRight, q.ReachTop),
        QRect(0, h - q.ReachBottom, q.ReachLeft, q.ReachBottom),
        QRect(w - q.ReachRight, h - q.ReachBottom, q.ReachRight, q.ReachBottom)};
    if (fParams.AlternativeStyle) DarkenSourceOutside(corners, step / 10);
    for (const QRect& r : corners)
        BlockCopy(fCurrentView, r.left(), r.top(), r.width(), r.height(), fTargetImage, r.left(), r.top());
}

// Expansions: the whole target squeezed into a growing rectangle.

void TIETransitionEffects::ExpandOutEx(int step, int kind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    QRect dst;
    switch (kind) {
    case 0:
        dst = QRect(0, 0, sw, h);
        break;
    case 1:
        dst = QRect(w - sw, 0, sw, h);
        break;
    case 2:
        dst = QRect(0, 0, w, sh);
        break;
    case 3:
        dst = QRect(0, h - sh, w, sh);
        break;
    case 4:
        dst = QRect(0, 0, sw, sh);
        break;
    case 5:
        dst = QRect(w - sw, 0, sw, sh);
        break;
    case 6:
        dst = QRect(0, h - sh, sw, sh);
        break;
    default:
        dst = QRect(w - sw, h - sh, sw, sh);
        break;
    }
    if (fParams.AlternativeStyle) DarkenSourceOutside({dst}, step / 10);
    ShrinkCopy(fCurrentView, dst, fTargetImage, QRect(0, 0, w, h));
}

void TIETransitionEffects::ExpandOutFromHorizon(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    ShrinkCopy(fCurrentView, QRect(0, (h - sh) / 2, w, sh), fTargetImage, QRect(0, 0, w, h));
    if (!fParams.AlternativeStyle) return;
    DrawDividingLine(0, (h - sh) / 2, w, (h - sh) / 2);
    DrawDividingLine(0, (h + sh) / 2, w, (h + sh) / 2);
}

void TIETransitionEffects::ExpandOutFromVerticalCenter(int step) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    ShrinkCopy(fCurrentView, QRect((w - sw) / 2, 0, sw, h), fTargetImage, QRect(0, 0, w, h));
    if (!fParams.AlternativeStyle) return;
    DrawDividingLine((w - sw) / 2, 0, (w - sw) / 2, h);
    DrawDividingLine((w + sw) / 2, 0, (w + sw) / 2, h);
}

void TIETransitionEffects::QuartersExpandToCenter(int step) {
    const TQuarters q = Quarters(step);
    const int w = fWidth, h = fHeight;
    const QRect tl(0, 0, q.ReachLeft, q.ReachTop), tr(w - q.ReachRight, 0, q.ReachRight, q.ReachTop),
        bl(0, h - q.ReachBottom, q.ReachLeft, q.ReachBottom),
        br(w - q.ReachRight, h - q.ReachBottom, q.ReachRight, q.ReachBottom);
    if (fParams.AlternativeStyle) DarkenSourceOutside({tl, tr, bl, br}, step / 10);
    ShrinkCopy(fCurrentView, tl, fTargetImage, QRect(0, 0, q.Left, q.Top));
    ShrinkCopy(fCurrentView, tr, fTargetImage, QRect(q.Left, 0, q.Right, q.Top));
    ShrinkCopy(fCurrentView, bl, fTargetImage, QRect(0, q.Top, q.Left, q.Bottom));
    ShrinkCopy(fCurrentView, br, fTargetImage, QRect(q.Left, q.Top, q.Right, q.Bottom));
}

// Expansions in: a part of the target magnified over a rectangle larger than the view.

void TIETransitionEffects::ExpandInEx(int step, int kind) {
    int sw, sh, w, h, hsw, hsh, cx, cy;
    CalcVarsEx(step, sw, sh, w, h, hsw, hsh, cx, cy);
    switch (kind) {
    case 0:
        StretchCopy(fCurrentView, QRect(sw - w, 0, 2 * w - sw, h), fTargetImage, QRect(w - sw, 0, sw, h));
        return;
    case 1:
        StretchCopy(fCurrentView, QRect(0, 0, 2 * w - sw, h), fTargetImage, QRect(0, 0, sw, h));
        return;
    case 2:
        StretchCopy(fCurrentView, QRect(0, sh - h, w, 2 * h - sh), fTargetImage, QRect(0, h - sh, w, sh));
        return;
    case 3:
        StretchCopy(fCurrentView, QRect(0, 0, w, 2 * h - sh), fTargetImage, QRect(0, 0, w, sh));
        return;
    case 18:
        StretchCopy(fCurrentView, QRect(sw - w, 0, 3 * w - 2 * sw, h), fTargetImage,
                    QRect((w - sw) / 2, 0, sw, h));
        return;
    case 19:
        StretchCopy(fCurrentView, QRect(0, sh - h, w, 3 * h - 2 * sh), fTargetImage,
                    QRect(0, (h - sh) / 2, w, sh));
        return;
    case 8: {
        // The right half takes what the left half leaves, so odd widths end on the target exactly.
        const int right = sw - hsw, half = w / 2;
        ShrinkCopy(fCurrentView, QRect(0, 0, hsw, h), fTargetImage, QRect(0, 0, half, h));
        ShrinkCopy(fCurrentView, QRect(w - right, 0, right, h), fTargetImage, QRect(half, 0, w - half, h));
        if (!fParams.AlternativeStyle) return;
        DrawDividingLine(hsw, 0, hsw, h);
        DrawDividingLine(w - right, 0, w - right, h);
        return;
    }
    default: {
        const int bottom = sh - hsh, half = h / 2;
        ShrinkCopy(fCurrentView, QRect(0, 0, w, hsh), fTargetImage, QRect(0, 0, w, half));
        ShrinkCopy(fCurrentView, QRect(0, h - bottom, w, bottom), fTargetImage, QRect(0, half, w, h - half));
        if (!fParams.AlternativeStyle) return;
        DrawDividingLine(0, hsh, w, hsh);
        DrawDividingLine(0, h - bottom, w, h - bottom);
        return;
    }
    }
}

void TIETransitionEffects::ShrinkToEx(int step, int kind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    QRect src, dst;
    switch (kind) {
    case 14:
        src = QRect(0, 0, sw, sh);
        dst = QRect(0, 0, 2 * w - sw, 2 * h - sh);
        break;
    case 15:
        src = QRect(w - sw, 0, sw, sh);
        dst = QRect(sw - w, 0, 2 * w - sw, 2 * h - sh);
        break;
    case 16:
        src = QRect(0, h - sh, sw, sh);
        dst = QRect(0, sh - h, 2 * w - sw, 2 * h - sh);
        break;
    case 17:
        src = QRect(w - sw, h - sh, sw, sh);
        dst = QRect(sw - w, sh - h, 2 * w - sw, 2 * h - sh);
        break;
    default:
        src = QRect((w - sw) / 2, (h - sh) / 2, sw, sh);
        dst = QRect(sw - w, sh - h, 3 * w - 2 * sw, 3 * h - 2 * sh);
        break;
    }
    StretchCopy(fCurrentView, dst, fTargetImage, src);
}

// Slides: the whole target moves in.

void TIETransitionEffects::SlideInEx(int step, int side) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    switch (side) {
    case 0:
        BlockCopy(fCurrentView, sw - w, 0, w, h, fTargetImage, 0, 0);
        if (fParams.AlternativeStyle) DrawDividingLine(sw, 0, sw, h);
        return;
    case 1:
        BlockCopy(fCurrentView, w - sw, 0, w, h, fTargetImage, 0, 0);
        if (fParams.AlternativeStyle) DrawDividingLine(w - sw, 0, w - sw, h);
        return;
    case 2:
        BlockCopy(fCurrentView, 0, sh - h, w, h, fTargetImage, 0, 0);
        if (fParams.AlternativeStyle) DrawDividingLine(0, sh, w, sh);
        return;
    default:
        BlockCopy(fCurrentView, 0, h - sh, w, h, fTargetImage, 0, 0);
        if (fParams.AlternativeStyle) DrawDividingLine(0, h - sh, w, h - sh);
        return;
    }
}

// Each quarter is the part of the target it covers once it has arrived, so the end is exact wherever the
// quarters meet.
void TIETransitionEffects::QuartersSlideInToCenter(int step) {
    const TQuarters q = Quarters(step);
    const int w = fWidth, h = fHeight;
    // Top left comes in from the left, top right from the top, bottom right from the right, bottom left
    // from the bottom.
    const QRect tl(q.ReachLeft - q.Left, 0, q.Left, q.Top), tr(q.Left, q.ReachTop - q.Top, q.Right, q.Top),
        br(w - q.ReachRight, q.Top, q.Right, q.Bottom), bl(0, h - q.ReachBottom, q.Left, q.Bottom);
    if (fParams.AlternativeStyle) DarkenSourceOutside({tl, tr, br, bl}, step / 10);
    BlockCopy(fCurrentView, tl.left(), tl.top(), q.Left, q.Top, fTargetImage, 0, 0);
    BlockCopy(fCurrentView, tr.left(), tr.top(), q.Right, q.Top, fTargetImage, q.Left, 0);
    BlockCopy(fCurrentView, br.left(), br.top(), q.Right, q.Bottom, fTargetImage, q.Left, q.Top);
    BlockCopy(fCurrentView, bl.left(), bl.top(), q.Left, q.Bottom, fTargetImage, 0, q.Top);
}

// Build-ups: the target in place from one side, the rest showing a thin strip of it stretched over.

void TIETransitionEffects::BuildUpEx(int step, int side) {
    int sw, sh, w, h;
    CalcVars(1024, sw, sh, w, h);
    // Once the part still to come is no wider than the strip stretched over it, it shows the target as it
    // is: the run is spread over the steps before that.
    const int n = side < 2 ? w : h;
    int lo = 0, hi = 1024; // hi: the frame is the target
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        CalcVars(mid, sw, sh, w, h);
        (n - (side < 2 ? sw : sh) - n / 10 <= 0 ? hi : lo) = mid;
    }
    step = StepInWindow(step, {0, hi});
    CalcVars(step, sw, sh, w, h);
    switch (side) {
    case 0: {
        BlockCopy(fCurrentView, w - sw, 0, sw, h, fTargetImage, w - sw, 0);
        const int x0 = std::max(w - sw - w / 10, 0);
        StretchCopy(fCurrentView, QRect(0, 0, w - sw, h), fTargetImage, QRect(x0, 0, w - sw - x0, h));
        return;
    }
    case 1:
        BlockCopy(fCurrentView, 0, 0, sw, h, fTargetImage, 0, 0);
        StretchCopy(fCurrentView, QRect(sw, 0, w - sw, h), fTargetImage,
                    QRect(sw, 0, std::min(w - sw, w / 10), h));
        return;
    case 2: {
        BlockCopy(fCurrentView, 0, h - sh, w, sh, fTargetImage, 0, h - sh);
        const int y0 = std::max(h - sh - h / 10, 0);
        StretchCopy(fCurrentView, QRect(0, 0, w, h - sh), fTargetImage, QRect(0, y0, w, h - sh - y0));
        return;
    }
    default:
        BlockCopy(fCurrentView, 0, 0, w, sh, fTargetImage, 0, 0);
        StretchCopy(fCurrentView, QRect(0, sh, w, h - sh), fTargetImage,
                    QRect(0, sh, w, std::min(h - sh, h / 10)));
        return;
    }
}

// Unrolls: the target unrolls like a rolled-up sheet; the roll shows the back of the sheet, a mirrored strip
// of the target, darkened.

void TIETransitionEffects::UnrollFromLeft(int step) {
    UnrollEx(step, false, false);
}

void TIETransitionEffects::UnrollFromRight(int step) {
    UnrollEx(step, false, true);
}

void TIETransitionEffects::UnrollFromTop(int step) {
    UnrollEx(step, true, false);
}

void TIETransitionEffects::UnrollFromBottom(int step) {
    UnrollEx(step, true, true);
}

void TIETransitionEffects::UnrollEx(int step, bool vertical, bool fromEnd) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const int e = vertical ? sh : sw; // the unrolled extent
    const int n = vertical ? h : w;   // the picture's extent on that axis
    // The roll covers [a, b) of the axis; its back is the target strip [c, d), mirrored onto it.
    int a, b, c, d;
    if (!fromEnd) {
        int r;
        if (e < n / 5)
            r = e + e / 2;
        else if (n < e + n / 5)
            r = e + (n - e) / 2;
        else
            r = e + n / 10;
        a = e;
        b = r;
        c = r;
        d = std::min(2 * r - e, n);
    } else {
        const int edge = n - e;
        int l;
        if (n < edge + n / 5)
            l = edge - e / 2;
        else if (edge < n / 5)
            l = edge - edge / 2;
        else
            l = edge - n / 10;
        a = l;
        b = edge;
        c = std::max(2 * l - edge, 0);
        d = l;
    }
    const QRect roll = vertical ? QRect(0, a, w, b - a) : QRect(a, 0, b - a, h);
    if (b > a && d > c) {
        MirrorCopy(fCurrentView, roll, fTargetImage, vertical ? QRect(0, c, w, d - c) : QRect(c, 0, d - c, h),
                   vertical);
        if (!fParams.AlternativeStyle) DarkenRect(roll, 77, false);
    }
    if (!fromEnd)
        BlockCopy(fCurrentView, 0, 0, vertical ? w : e, vertical ? e : h, fTargetImage, 0, 0);
    else if (vertical)
        BlockCopy(fCurrentView, 0, h - e, w, e, fTargetImage, 0, h - e);
    else
        BlockCopy(fCurrentView, w - e, 0, e, h, fTargetImage, w - e, 0);
}

// Pushes: the old picture is pushed or squeezed away from its place by the extent the run has reached, and a
// band of the target enters at the other side. Each frame is drawn from the pictures alone, so it does not
// depend on which frames came before or how many.

namespace {

struct TPushBand {
    QRect Dst;    // where the band of the target goes
    QPoint Src;   // its top-left corner in the target
    QLine Edge;   // the moving edge
    QRect Remain; // where the old picture goes
    QPoint From;  // the top-left corner of the part of the old picture pushed into Remain
};

TPushBand PushBand(int kind, int sw, int sh, int w, int h) {
    switch (kind) {
    case 10:
        return {QRect(w - sw, 0, sw, h), QPoint(0, 0), QLine(w - sw, 0, w - sw, h), QRect(0, 0, w - sw, h),
                QPoint(sw, 0)};
    case 11:
        return {QRect(0, 0, sw, h), QPoint(w - sw, 0), QLine(sw, 0, sw, h), QRect(sw, 0, w - sw, h),
                QPoint(0, 0)};
    case 12:
        return {QRect(0, h - sh, w, sh), QPoint(0, 0), QLine(0, h - sh, w, h - sh), QRect(0, 0, w, h - sh),
                QPoint(0, sh)};
    default:
        return {QRect(0, 0, w, sh), QPoint(0, h - sh), QLine(0, sh, w, sh), QRect(0, sh, w, h - sh),
                QPoint(0, 0)};
    }
}

} // namespace

void TIETransitionEffects::PushAndSlideOutEx(int step, int kind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const TPushBand band = PushBand(kind, sw, sh, w, h);
    BlockCopy(fCurrentView, band.Remain.left(), band.Remain.top(), band.Remain.width(), band.Remain.height(),
              fSourceImage, band.From.x(), band.From.y());
    BlockCopy(fCurrentView, band.Dst.left(), band.Dst.top(), band.Dst.width(), band.Dst.height(),
              fTargetImage, band.Src.x(), band.Src.y());
    if (fParams.AlternativeStyle)
        DrawDividingLine(band.Edge.x1(), band.Edge.y1(), band.Edge.x2(), band.Edge.y2());
}

void TIETransitionEffects::PushAndSqueezeEx(int step, int kind) {
    int sw, sh, w, h;
    CalcVars(step, sw, sh, w, h);
    const TPushBand band = PushBand(kind, sw, sh, w, h);
    ShrinkCopy(fCurrentView, band.Remain, fSourceImage, QRect(0, 0, w, h));
    BlockCopy(fCurrentView, band.Dst.left(), band.Dst.top(), band.Dst.width(), band.Dst.height(),
              fTargetImage, band.Src.x(), band.Src.y());
    if (fParams.AlternativeStyle)
        DrawDividingLine(band.Edge.x1(), band.Edge.y1(), band.Edge.x2(), band.Edge.y2());
}
