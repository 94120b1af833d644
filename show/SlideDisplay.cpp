// The slide display's decisions that need no window.
#include "show/SlideDisplay.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Numeric.h"
#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageProc.h"
#include "show/SettingsStore.h"
#include "widgets/TImageView.h"

// The effect text is the slide's own field. Examples: " 12 " gives 12; "300" is invalid, so a
// settings Effect of 5 gives 5; a settings Effect of 256 has a low byte of 0, so the effect is
// drawn at random.
uint8_t ChooseEffect(const QString& effectText, int settingsEffect, bool keepLoadedImage,
                     bool enableTransition, const std::function<int()>& randomEffect) {
    bool ok = false;
    const int number = effectText.trimmed().toInt(&ok);
    // A number the catalogue does not hold counts as no number at all, so a damaged line shows normally.
    const bool valid = !effectText.trimmed().isEmpty() && ok && number >= 0 && number <= 249;
    int effect;
    if (!valid)
        effect = (settingsEffect & 0xFF) != 0 ? (settingsEffect & 0xFF) : randomEffect();
    else
        effect = number == 0 ? randomEffect() : number;
    // A random effect may already have been drawn at this point; it is still replaced by 0.
    if (keepLoadedImage || !enableTransition) effect = 0;
    return uint8_t(effect & 0xFF);
}

int PickRandomEffect(const std::function<bool(int effect)>& isChecked, TRandom& random) {
    const int n = 248; // effect 249 is never drawn
    // The pick is redrawn until isChecked accepts it. After 501 redraws the loop stops and returns
    // the last pick unchecked, so a list with every effect switched off still returns a number.
    int pick = random.Random(n) + 1;
    for (int redraws = 0; !isChecked(pick);) {
        pick = random.Random(n) + 1;
        if (++redraws >= 501) break;
    }
    return pick;
}

int PanDirection(bool panToRight, bool panToLeft, int slideIndex) {
    // When both directions are on, they alternate by slide parity. Adding 2 keeps a negative index
    // in range: −3 % 2 is −1, which becomes 1.
    if (panToRight && panToLeft) return ((slideIndex % 2) + 2) % 2;
    // Left alone gives 1. Right alone, or neither, gives 0.
    return panToLeft && !panToRight ? 1 : 0;
}

int ZoomDirection(bool zoomIn, bool zoomOut, int slideIndex) {
    if (zoomIn && zoomOut) return ((slideIndex % 2) + 2) % 2;
    // 1, used by ZoomRects as whole-to-centre, is returned only for ZoomIn without ZoomOut. Every
    // other combination, including neither, gives 0.
    return zoomIn && !zoomOut ? 1 : 0;
}

namespace {
// A canvas of w x h taken from the picture without scaling, at the given horizontal anchor, centred
// vertically (the picture is cut where the canvas is smaller and filled black where it is larger).
void ResizeCanvas(TIEBitmap& bitmap, int w, int h, int horizontal /* 0 left, 1 centre, 2 right */) {
    // Each side is held at 1 or more, so no empty canvas is made.
    w = std::max(w, 1);
    h = std::max(h, 1);
    TIEBitmap canvas(w, h);
    canvas.Fill(Qt::black);
    // When the canvas is narrower than the picture, the right anchor gives a negative x. For
    // example, a canvas 800 wide and a picture 1200 wide give x = −400, which keeps the picture's
    // right 800 columns.
    const int x = horizontal == 0 ? 0 : horizontal == 2 ? w - bitmap.Width() : (w - bitmap.Width()) / 2;
    const int y = (h - bitmap.Height()) / 2;
    canvas.CopyRect(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height()), x, y);
    bitmap = std::move(canvas);
}
} // namespace

void MakePanStartFrame(TIEBitmap& bitmap, float viewAspectRatio, int panDirection) {
    const int h = bitmap.Height();
    // The canvas has the view's shape at the picture's height. A picture 1000 high with aspect 1.5
    // gives a canvas 1500 wide. Direction 0 keeps the left end and direction 1 the right end.
    ResizeCanvas(bitmap, int(h * viewAspectRatio), h, panDirection == 0 ? 0 : 2);
}

void MakeZoomStartFrame(TIEBitmap& bitmap, float viewAspectRatio, int zoomVal, QSize maxSize) {
    const int h = bitmap.Height();
    // The centre (100 − ZoomVal)% is cut out, then resampled to the view's shape at the picture's
    // height. For h 1000, aspect 1.5 and ZoomVal 25, the cut is 1125 × 750 and the target size is
    // 1500 × 1000.
    ResizeCanvas(bitmap, int(h * viewAspectRatio * (100 - zoomVal) * 0.01), int((100 - zoomVal) * h * 0.01),
                 1);
    int w = int(h * viewAspectRatio);
    int outH = h;
    // Built at view resolution: scaling a large photograph up to its own size would only be shrunk again.
    if (maxSize.width() > 0 && maxSize.height() > 0 && (w > maxSize.width() || outH > maxSize.height())) {
        // One factor for both sides keeps the shape. For example, 1500 × 1000 within a 1200 × 900
        // maximum gives s = min(0.8, 0.9) = 0.8, so the result is 1200 × 800.
        const double s = std::min(double(maxSize.width()) / w, double(maxSize.height()) / outH);
        w = std::max(1, int(w * s));
        outH = std::max(1, int(outH * s));
    }
    TIEBitmap scaled;
    TImageProc::Resample(bitmap, scaled, std::max(w, 1), std::max(outH, 1), rfFastLinear);
    bitmap = std::move(scaled);
}

bool SlidesPan(const TSettings& settings) {
    return settings.PanoramaMode && (settings.PanToRight || settings.PanToLeft);
}

bool SlidesZoom(const TSettings& settings) {
    return settings.ZoomMode && (settings.ZoomIn || settings.ZoomOut);
}

void MakeMotionStartFrame(TIEBitmap& picture, const TSettings& settings, float viewAspectRatio,
                          int slideIndex, QSize viewSize) {
    if (picture.IsEmpty() || viewSize.height() <= 0) return;
    const float imageAspect = float(picture.Width()) / float(picture.Height());
    // Panning applies only to pictures wider than the view. Other pictures fall through to zoom,
    // which builds a start frame only for direction 0, the move that starts from the centre.
    if (SlidesPan(settings) && imageAspect > viewAspectRatio) {
        MakePanStartFrame(picture, viewAspectRatio,
                          PanDirection(settings.PanToRight, settings.PanToLeft, slideIndex));
    } else if (SlidesZoom(settings) && ZoomDirection(settings.ZoomIn, settings.ZoomOut, slideIndex) == 0) {
        MakeZoomStartFrame(picture, viewAspectRatio, settings.ZoomVal, viewSize);
    }
}

TMotionRects PanRects(int w, int h, double a, int panDirection) {
    // The window has the view's shape at full height. For w 3000, h 1000 and a 1.5, width is 1500,
    // so the left rectangle spans columns 0–1499 and the right one 1500–2999.
    const int width = int(std::lround(h * a)); // the nearest integer, halves away from zero
    const QRect left(QPoint(0, 0), QPoint(width - 1, h - 1));
    const QRect right(QPoint(w - width, 0), QPoint(w - 1, h - 1));
    return panDirection == 0 ? TMotionRects{left, right} : TMotionRects{right, left};
}

TMotionRects ZoomRects(int w, int h, int zoomVal, int zoomDirection) {
    // m is half of ZoomVal as a fraction. With ZoomVal 25, m is 0.125, so a 1600 × 1200 picture
    // gives a centre rectangle from (200,150) to (1399,1049): 1200 × 900, which is 75%.
    const double m = zoomVal * 0.005;
    const QRect centre(QPoint(int(w * m), int(h * m)), QPoint(int(w - w * m) - 1, int(h - h * m) - 1));
    const QRect whole(0, 0, w, h);
    return zoomDirection == 0 ? TMotionRects{centre, whole} : TMotionRects{whole, centre};
}

void StartSlideMotion(TImageView& view, const TSettings& settings, int slideIndex, float viewAspectRatio,
                      int duration, bool& panStarted, bool& zoomStarted) {
    const TIEBitmap& picture = view.IEBitmap();
    if (picture.IsEmpty() || view.width() <= 0 || view.height() <= 0) return;
    const double a = double(view.width()) / double(view.height());
    const bool pan = SlidesPan(settings);
    const bool zoom = SlidesZoom(settings);
    // The motion's rectangles have the view's shape: each frame, and the end after it, fills the view.
    view.SetFitMode(true, true);
    view.Fit();
    const int w = picture.Width(), h = picture.Height();
    const float imageAspect = float(w) / float(h);
    // The flags are only ever set here, never cleared. The caller resets them, and a panStarted
    // that arrives already true skips the zoom.
    if (pan && imageAspect > viewAspectRatio) {
        const TMotionRects r =
            PanRects(w, h, a, PanDirection(settings.PanToRight, settings.PanToLeft, slideIndex));
        panStarted = true;
        view.RunTransition(r.start, r.end, true, duration, 96);
    }
    if (zoom && !panStarted) {
        const TMotionRects r =
            ZoomRects(w, h, settings.ZoomVal, ZoomDirection(settings.ZoomIn, settings.ZoomOut, slideIndex));
        zoomStarted = true;
        view.RunTransition(r.start, r.end, true, duration, 96);
    }
}

TDecodeRequest SlideDecodeRequest(QSize view, const QString& rotationCode, const TSettings& s) {
    // An empty view gets the default request.
    if (view.isEmpty()) return {};
    TDecodeRequest request;
    if (s.ZoomMode && (s.ZoomIn || s.ZoomOut)) {
        // The zoom's centre rectangle, (100 - ZoomVal) % of the picture, fills the view. This also covers a
        // panorama's pan, for which the picture's height fills the view.
        const int keep = 100 - s.ZoomVal;
        // A ZoomVal of 100 or more leaves no centre rectangle, so the picture is decoded without a
        // bound. For a 1600 × 900 view and ZoomVal 25, keep is 75, and the box becomes 2134 × 1200
        // after rounding up.
        if (keep <= 0) return {};
        request = {
            QSize(int(std::ceil(view.width() * 100.0 / keep)), int(std::ceil(view.height() * 100.0 / keep))),
            TDecodeBound::Cover};
    } else if (s.PanoramaMode) {
        // Fitted to the view's height, in the pan as before it.
        request = {QSize(0, view.height()), TDecodeBound::FitInside};
    } else if (s.Reduce) {
        // Only this case carries a resample filter, taken from ZoomFilter.
        request = {view, TDecodeBound::FitInside, TResampleFilter(s.ZoomFilter)};
    } else {
        return {}; // shown at its true size
    }
    // The box is for the picture as shown; before a quarter turn its sides are the other way round.
    if (rotationCode == QLatin1String("m90") || rotationCode == QLatin1String("p90")) request.box.transpose();
    return request;
}

TDecodeRequest ZoomDecodeRequest(QSize uprightOriginal, double zoomPercent) {
    // For example, a 4000 × 3000 original at 50% asks for 2000 × 1500 on each side. A share of 1
    // or more asks for no bound.
    const double share = zoomPercent / 100.0;
    if (uprightOriginal.isEmpty() || share >= 1.0) return {};
    return {QSize(int(std::ceil(uprightOriginal.width() * share)),
                  int(std::ceil(uprightOriginal.height() * share))),
            TDecodeBound::EachSide};
}

QSize UprightOriginalSize(const TIOParams& params, bool adjustOrientation) {
    const QSize stored(params.OriginalWidth, params.OriginalHeight);
    // EXIF orientations 5 to 8 store the picture quarter-turned, so its sides are swapped.
    return adjustOrientation && params.EXIF_Orientation >= 5 ? stored.transposed() : stored;
}

bool LoadSlideBitmap(const QString& path, const TDecodeRequest& request, bool adjustOrientation,
                     TIEBitmap& out, TIOParams& params, double& scale, QString* error) {
    TImageIO io;
    io.AdjustOrientation = adjustOrientation;
    io.FitFilter = request.fitFilter;
    const bool ok = io.LoadFromFile(path, out, error, request.box, request.bound);
    params = io.Params;
    const QSize original = UprightOriginalSize(params, adjustOrientation);
    // The scale is decoded width over upright width, capped at 1; 1000 of 4000 gives 0.25. A
    // failed load, or an unknown original width, gives 1.
    scale = ok && original.width() > 0 ? std::min(1.0, double(out.Width()) / original.width()) : 1.0;
    return ok;
}

bool NeedsLargerDecode(QSize decoded, QSize uprightOriginal, const TDecodeRequest& request) {
    if (decoded.isEmpty() || uprightOriginal.isEmpty()) return false;
    // A picture already decoded at full size never needs a larger decode.
    if (decoded.width() >= uprightOriginal.width() && decoded.height() >= uprightOriginal.height())
        return false;
    // A request with no box on either side, whose picture came out smaller than the original,
    // always needs more.
    if (request.box.width() <= 0 && request.box.height() <= 0) return true;
    const QSize need = request.fitFilter && request.bound == TDecodeBound::FitInside
                           ? TImageIO::FittedSize(uprightOriginal, request.box)
                           : TImageIO::NeededSize(uprightOriginal, request.box, request.bound);
    return decoded.width() < need.width() || decoded.height() < need.height();
}

TSlidePicture ReadSlidePicture(const QString& path, const TDecodeRequest& request, bool adjustOrientation,
                               bool busyTest, bool decode) {
    TSlidePicture picture;
    if (busyTest && IsFileBusy(path)) {
        picture.Busy = true;
        return picture;
    }
    // When decode is off, Ok is true and the bitmap stays empty.
    picture.Ok = !decode || LoadSlideBitmap(path, request, adjustOrientation, picture.Bitmap, picture.Params,
                                            picture.Scale, &picture.Error);
    return picture;
}

QString SlideDecodeKey(const QString& path, const TDecodeRequest& request, bool adjustOrientation) {
    struct stat st {};
    // Missing, non-regular and unreadable files get an empty key.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return {};
    const qint64 modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // A file modified within the last 2 s gets no key, so a file that may still be changing is not
    // keyed. The key joins the path, size, modification time to the nanosecond, inode, box, bound,
    // orientation flag and, when present, the filter.
    if (QDateTime::currentMSecsSinceEpoch() - modifiedMs <= 2000) return {};
    return QStringLiteral("%1|%2|%3.%4|%5|%6x%7|%8|%9")
               .arg(path)
               .arg(qint64(st.st_size))
               .arg(qint64(st.st_mtim.tv_sec))
               .arg(qint64(st.st_mtim.tv_nsec))
               .arg(quint64(st.st_ino))
               .arg(request.box.width())
               .arg(request.box.height())
               .arg(int(request.bound))
               .arg(adjustOrientation ? 1 : 0) +
           (request.fitFilter ? QStringLiteral("|%1").arg(int(*request.fitFilter)) : QString());
}

bool IsFileBusy(const QString& path) {
    QFile file(path);
    // A file that cannot be opened counts as busy.
    if (!file.open(QIODevice::ReadOnly)) return true;
    file.close();
    const QFileInfo before(path);
    // Only a file touched in the last two seconds may still be growing; anything older is settled.
    if (before.lastModified().msecsTo(QDateTime::currentDateTime()) > 2000) return false;
    // The calling thread sleeps 50 ms, then compares size and modification time. Any change means
    // the file is still busy.
    QThread::msleep(50);
    const QFileInfo after(path);
    return before.size() != after.size() || before.lastModified() != after.lastModified();
}
