// Inside the image layer: the per-format decoders TImageIO dispatches to (each gets the whole file in memory
// and leaves out empty when it fails), the JPEG and PNG encoders, and the messages they share.
#pragma once

#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <vector>

namespace ImageCodecs {

// What every decoder gets: the file's path (for messages), its bytes, the size bound for reduced decoding
// (see TImageIO::LoadFromFile), the parameters to fill and where to put the error. With headerOnly a decoder
// may stop, successfully, once the header has filled params; out is then ignored.
struct TSource {
    const QString& path;
    const QByteArray& data;
    QSize box;
    TDecodeBound bound;
    TIOParams& params;
    QString* error;
    bool headerOnly = false;
};

// A resolution stored as dots per metre, in dots per inch; 0 (not stated) gives the default of TIOParams.
int DpiFromDotsPerMetre(double dotsPerMetre);
// Bits per sample and samples per pixel of a picture as Qt's reader hands it over.
void SampleLayoutFromQt(QImage::Format format, TIOParams& params);

QString DamagedText(const QString& path, const QString& why);
QString TooLargeText(const QString& path, qint64 w, qint64 h);
QString NoMemoryText(const QString& path, qint64 w, qint64 h);
inline void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Text stored in a picture file (description, comment, image id): UTF-8 when it is valid UTF-8, else the
// Windows ANSI code page the files of this kind were mostly written with.
QString DecodeText(const QByteArray& bytes);

// Checks a size read from a file header: a clear error and false when the picture is empty or over the
// pixel limit.
bool CheckSize(const TSource& src, qint64 w, qint64 h);

// The smallest size a reduced decoding of a w x h picture may have under box and bound (see TDecodeBound); a
// side of box that is 0 or less asks nothing of that side.
QSize NeededSize(int w, int h, QSize box, TDecodeBound bound);

bool LoadJpeg(const TSource& src, TIEBitmap& out);
bool LoadPng(const TSource& src, TIEBitmap& out);
bool LoadTiff(const TSource& src, TIEBitmap& out);
// All frames of a GIF composed onto its logical screen, or only the first when frames is null (the frame
// count and the first delay still go into params). Delays are in milliseconds.
bool LoadGif(const TSource& src, TIEBitmap* first, std::vector<TIEBitmap>* frames,
             std::vector<int>* delaysMs);
bool LoadJpeg2000(const TSource& src, TIEBitmap& out);
bool LoadTga(const TSource& src, TIEBitmap& out);
bool LoadPcx(const TSource& src, TIEBitmap& out);
bool LoadPnm(const TSource& src, TIEBitmap& out);
// BMP, DIB, RLE, ICO and CUR through Qt's readers; qtFormat names the reader ("bmp", "ico", "cur").
bool LoadWithQt(const TSource& src, const char* qtFormat, TIEBitmap& out);

// Encoders into memory; on failure why says what went wrong.
bool EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString& why);
bool EncodePng(const QImage& image, QByteArray& out, QString& why);

} // namespace ImageCodecs
