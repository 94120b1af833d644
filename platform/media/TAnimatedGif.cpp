// The frames of an animated GIF or WebP as a player shows them in turn.
#include "platform/media/TAnimatedGif.h"

#include "platform/image/TImageIO.h"

#include <QPainter>
#include <numeric>

bool TAnimatedGif::Load(const QString& path, QString* error) {
    Clear();
    std::vector<TIEBitmap> frames;
    std::vector<int> delays;
    TImageIO io;
    if (!io.LoadAnimationFrames(path, frames, delays, error)) return false;
    if (frames.empty() || frames.size() != delays.size()) {
        if (error) *error = QStringLiteral("The picture \"%1\" has no frame to show.").arg(path);
        return false;
    }
    // Transparent parts of a frame show black, as on a video; the samples handed out are always RGB32.
    for (TIEBitmap& frame : frames) {
        if (frame.Image().format() == QImage::Format_RGB32) continue;
        QImage flat(frame.Width(), frame.Height(), QImage::Format_RGB32);
        flat.fill(Qt::black);
        {
            QPainter painter(&flat);
            painter.drawImage(0, 0, frame.Image());
        }
        frame.Assign(flat);
    }
    fFrames = std::move(frames);
    fDelaysMs = std::move(delays);
    return true;
}

void TAnimatedGif::Clear() {
    fFrames.clear();
    fDelaysMs.clear();
}

qint64 TAnimatedGif::DurationMs() const {
    return std::accumulate(fDelaysMs.begin(), fDelaysMs.end(), qint64(0));
}
