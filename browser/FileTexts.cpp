// File texts of the browser.
#include "browser/FileTexts.h"

#include "projects/ProjectFile.h"

QString FileSizeText(qint64 bytes) {
    return SizeText(bytes, QStringLiteral(" bytes"));
}

// 1 to 8 bits are computed as a power of two: 1 gives "2" and 8 gives "256". Other depths, such as
// 32 or 48, give "Unknown".
QString ColorCountText(int bitsPerPixel) {
    if (bitsPerPixel >= 1 && bitsPerPixel <= 8) return QString::number(1 << bitsPerPixel);
    if (bitsPerPixel == 16) return QStringLiteral("65,536");
    if (bitsPerPixel == 24) return QStringLiteral("16.7M");
    return QStringLiteral("Unknown");
}

// ioUnknown, and any value outside the listed cases, reaches the "Unknown" after the switch.
QString FileTypeText(TIOFileType type) {
    switch (type) {
    case ioJPEG:
        return QStringLiteral("JPEG");
    case ioPNG:
        return QStringLiteral("PNG (Portable Network Graphics)");
    case ioTIFF:
        return QStringLiteral("TIFF");
    case ioGIF:
        return QStringLiteral("GIF");
    case ioBMP:
        return QStringLiteral("Windows Bitmap (BMP)");
    case ioICO:
        return QStringLiteral("Windows Icon (ICO)");
    case ioCUR:
        return QStringLiteral("Windows Cursor (CUR)");
    case ioPXM:
        return QStringLiteral("Portable Pixmap (PBM, PGM, PPM)");
    case ioTGA:
        return QStringLiteral("Targa (TGA)");
    case ioPCX:
        return QStringLiteral("PaintBrush (PCX)");
    case ioJP2:
        return QStringLiteral("JPEG 2000 (JP2)");
    case ioJ2K:
        return QStringLiteral("JPEG 2000 code stream (J2K)");
    case ioWEBP:
        return QStringLiteral("WebP");
    case ioHEIF:
        return QStringLiteral("HEIF");
    case ioJXR:
        return QStringLiteral("JPEG XR");
    case ioDDS:
        return QStringLiteral("DirectDraw Surface (DDS)");
    case ioWMF:
        return QStringLiteral("Windows Metafile (WMF)");
    case ioEMF:
        return QStringLiteral("Enhanced Metafile (EMF)");
    case ioUnknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// EXIF orientations 5 to 8 turn the picture by a quarter, so width and height swap. Example: a
// picture stored as 4000 x 3000 with orientation 6 is shown as 3000 x 4000.
QSize ShownPictureSize(const TIOParams& params) {
    const bool turned = params.EXIF_Orientation >= 5 && params.EXIF_Orientation <= 8;
    return turned ? QSize(params.OriginalHeight, params.OriginalWidth)
                  : QSize(params.OriginalWidth, params.OriginalHeight);
}

QString PictureStatusText(const QString& path, const TIOParams& params, qint64 fileSize) {
    const QSize shown = ShownPictureSize(params);
    // One pass over the pattern: a "%2" inside the path stays as it is.
    return QStringLiteral("%1 (%2 x %3 x %4bit, %5)")
        .arg(path, QString::number(shown.width()), QString::number(shown.height()),
             QString::number(params.BitsPerSample * params.SamplesPerPixel), FileSizeText(fileSize));
}
