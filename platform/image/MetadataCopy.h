// Keeping a photograph's metadata when an edited picture is saved: the EXIF, IPTC and XMP data, the ICC
// profile and the comment of the original file are carried into the newly encoded file. This unit is the
// only one that writes through exiv2.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/image/TIEBitmap.h"

// Carries the metadata of original (the bytes of the file the picture came from) into encoded (the picture
// just encoded, as a file of its own format). The picture is saved upright, so the orientation becomes 1;
// the pixel dimensions become the picture's; an EXIF thumbnail is made anew from the picture, or dropped
// when it cannot be made, never left stale. An original without metadata, or a format that has no place for
// it, leaves encoded as it is. False with the reason in error when the metadata cannot be written into the
// new file; encoded is then unchanged.
bool CopyPictureMetadata(const QByteArray& original, const TIEBitmap& picture, QByteArray& encoded,
                         QString* error);
