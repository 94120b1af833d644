// A camera-like JPEG (EXIF orientation 6, date taken, pixel dimensions, an EXIF thumbnail, an IPTC caption,
// XMP with a title and the orientation, an ICC profile) made with exiv2, and a summary of a file's metadata
// read back with exiv2, for the tests of saving edited pictures.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/image/TIEBitmap.h"

struct TMetadataSummary {
    int Orientation = 0; // 0: none
    QString DateTimeOriginal;
    int PixelX = 0, PixelY = 0;
    QString Caption;
    QString XmpTitle;
    QString XmpOrientation;
    QByteArray Icc;
    QByteArray Thumbnail; // the EXIF thumbnail's JPEG
};

namespace MetadataFixtures {
// The picture as a camera stores it: the JPEG of picture with the metadata above. The thumbnail is a red
// square, unlike any picture the tests save.
QByteArray CameraJpeg(const TIEBitmap& picture);
TMetadataSummary Summarize(const QByteArray& file);
TMetadataSummary SummarizeFile(const QString& path);
} // namespace MetadataFixtures
