// Thumbnail loading: the Exif thumbnail when it serves, else the picture through the reduced decoding of the
// loader, then one resampling into the box.
#include "platform/image/Thumbnail.h"

#include "platform/image/TImageCaptions.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

#include <algorithm>
#include <cmath>

namespace {

TThumbnailDecodeHook& DecodeHook() {
    static TThumbnailDecodeHook hook;
    return hook;
}

// The Exif block lives in the first markers; 256 KiB holds it and the frame header behind it in practice.
constexpr qint64 kPreambleBytes = 256 * 1024;

// The Exif thumbnail of a JPEG's first bytes, upright, when it serves for box; empty otherwise.
TIEBitmap ServingExifThumbnail(const QByteArray& head, QSize box) {
    const TImageCaptions::TJpegPreamble preamble = TImageCaptions::JpegPreambleFromBytes(head);
    if (preamble.ExifThumbnail.isEmpty() || preamble.PictureSize.isEmpty()) return {};
    TImageIO io;
    TIEBitmap thumb;
    if (!io.LoadFromMemory(preamble.ExifThumbnail, thumb, nullptr)) return {};
    // Both are stored the same way round, so they compare before turning.
    if (!ExifThumbnailServes(thumb.Image().size(), preamble.PictureSize, box)) return {};
    TImageIO::ApplyOrientation(thumb, TImageIO::ReadExifOrientation(head));
    return thumb;
}

} // namespace

bool ExifThumbnailServes(QSize thumbSize, QSize pictureSize, QSize box) {
    if (thumbSize.isEmpty() || pictureSize.isEmpty()) return false;
    if (std::max(thumbSize.width(), thumbSize.height()) < std::max(box.width(), box.height())) return false;
    const double thumbAspect = double(thumbSize.width()) / thumbSize.height();
    const double pictureAspect = double(pictureSize.width()) / pictureSize.height();
    return std::fabs(thumbAspect / pictureAspect - 1.0) <= 0.01;
}

void SetThumbnailDecodeHook(TThumbnailDecodeHook hook) {
    DecodeHook() = std::move(hook);
}

bool LoadThumbnail(const QString& path, QSize box, QImage& out, QString* error,
                   const std::atomic<bool>* cancel) {
    out = QImage();
    if (box.width() < 1 || box.height() < 1) return false;
    QByteArray head;
    if (!TImageIO::ReadFileStart(path, kPreambleBytes, head, error)) return false;
    TIEBitmap picture;
    bool fromExif = false;
    if (TImageIO::FileTypeFromContent(head.left(16)) == ioJPEG) {
        picture = ServingExifThumbnail(head, box);
        fromExif = !picture.IsEmpty();
    }
    // The decoded picture's memory stays drawn until the picture has been scaled (io goes last).
    TImageIO io;
    io.KeepMemory = true;
    io.Cancel = cancel;
    if (!fromExif) {
        io.AdjustOrientation = true;
        if (!io.LoadFromFile(path, picture, error, box, TDecodeBound::FitInside)) return false;
    }
    if (const TThumbnailDecodeHook& hook = DecodeHook()) hook(path, picture.Image().size(), fromExif);
    const double scale =
        std::min({1.0, double(box.width()) / picture.Width(), double(box.height()) / picture.Height()});
    const int w = std::max(1, int(std::lround(picture.Width() * scale)));
    const int h = std::max(1, int(std::lround(picture.Height() * scale)));
    TImageProc::Resample(picture, picture, w, h, rfTriangle);
    out = std::move(picture.Image());
    return !out.isNull();
}
