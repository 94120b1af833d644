// File texts of the browser.
#include "browser/FileTexts.h"

#include <QLocale>

QString FileSizeText(qint64 bytes) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes > 1048576) return locale.toString(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    if (bytes > 1024) return locale.toString(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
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
