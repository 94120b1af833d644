// JPEG XR files made by jxrlib's own encoder, for the reader's tests (jxrlib's headers stay in the one unit
// that writes them: they define macros that clash with the standard library's names).
#pragma once

#include <QImage>
#include <QString>

// Writes a 24-bit JPEG XR file of the picture, stating the resolution given: lossless at quantiser index 1,
// lossy (and much smaller) above.
bool WriteJxr(const QString& path, const QImage& source, float dpi = 96, int quantiser = 1);
