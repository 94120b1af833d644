// File texts of the browser.
#include "browser/FileTexts.h"

#include "projects/ProjectFile.h"

QString FileSizeText(qint64 bytes) {
    return SizeText(bytes, QStringLiteral(" bytes"));
}

QString PictureStatusText(const QString& path, const TIOParams& params, qint64 fileSize) {
    const bool turned = params.EXIF_Orientation >= 5 && params.EXIF_Orientation <= 8;
    const int w = turned ? params.OriginalHeight : params.OriginalWidth;
    const int h = turned ? params.OriginalWidth : params.OriginalHeight;
    // One pass over the pattern: a "%2" inside the path stays as it is.
    return QStringLiteral("%1 (%2 x %3 x %4bit, %5)")
        .arg(path, QString::number(w), QString::number(h),
             QString::number(params.BitsPerSample * params.SamplesPerPixel), FileSizeText(fileSize));
}
