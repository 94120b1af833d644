// Inside the image layer: the per-format decoders TImageIO dispatches to (each gets the whole file in memory
// and leaves out empty when it fails), the JPEG and PNG encoders, and the messages they share.
#pragma once

#include "platform/core/MemoryBudget.h"
#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <vector>

namespace ImageCodecs {

// What a decode may draw from the process's decoding budget and where it keeps what it drew.
struct TDecodeMemory {
    TMemoryLease* lease;
    const std::atomic<bool>* cancel; // may be null
    bool adjustOrientation; // the picture is turned upright after decoding (a second copy for a time)
};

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
    // Only the header is read: params are filled and out stays empty (readers that support it say so).
    bool headerOnly = false;
    // Null for decodes that draw nothing themselves: pictures inside a picture (whose decode counted them)
    // and the decoding helper program.
    TDecodeMemory* memory = nullptr;
    // The picture is to be made exactly FittedSize of box (see TImageIO::FitFilter), scaled with fitFilter:
    // a reader that can scales it as it decodes; what any reader leaves larger is scaled afterwards.
    bool fit = false;
    TResampleFilter fitFilter = rfLanczos3;
    // The scaling may run on an idle thread of the band pool beside the decoding (TImageIO::ScaleBeside).
    bool scaleBeside = true;
};

// The size of a w x h picture fitted into box with its proportions kept, one side exactly the box's; the
// picture's own size when it fits already.
QSize FittedSize(int w, int h, QSize box);

// Draws from the process's decoding budget, before a decoder allocates, what decoding a w x h picture takes:
// pictureBytes for the picture it makes (twice when it is turned upright afterwards) and workBytes for the
// decoder's own buffers. Each decoder calls it once, with everything at once, since the memory of a decode
// that has begun cannot be given back for others while it waits. Waits while other decodes hold the memory;
// false with the error set when the decode can never fit (BeyondBudgetText) or its load was stopped.
bool Reserve(const TSource& src, qint64 w, qint64 h, qint64 pictureBytes, qint64 workBytes = 0);

// A resolution stored as dots per metre, in dots per inch; 0 (not stated) gives the default of TIOParams.
int DpiFromDotsPerMetre(double dotsPerMetre);
// Bits per sample and samples per pixel of a picture as Qt's reader hands it over.
void SampleLayoutFromQt(QImage::Format format, TIOParams& params);

QString DamagedText(const QString& path, const QString& why);
QString TooLargeText(const QString& path, qint64 w, qint64 h);
// The system could not give the memory a picture needs.
QString NoMemoryText(const QString& path, qint64 w, qint64 h);
// The memory a picture needs (bytes) is more than the program lets one decode hold (limit): its own rule,
// not a want of memory.
QString BeyondBudgetText(const QString& path, qint64 w, qint64 h, qint64 bytes, qint64 limit);
QString StoppedText(const QString& path);
inline void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Text stored in a picture file (description, comment, image id): UTF-8 when it is valid UTF-8, else the
// Windows ANSI code page the files of this kind were mostly written with.
QString DecodeText(const QByteArray& bytes);

// A file's bytes as unsigned bytes.
inline const uint8_t* Bytes(const QByteArray& data) {
    return reinterpret_cast<const uint8_t*>(data.constData());
}

// Big-endian numbers in file data.
inline uint16_t Be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t Be32(const uint8_t* p) {
    return uint32_t(Be16(p)) << 16 | Be16(p + 2);
}

// Little-endian numbers in file data.
inline uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16;
}

// Orientation tag (1..8) of the first directory of an Exif TIFF block; 1 when absent or malformed.
int OrientationFromTiff(const uint8_t* tiff, size_t size);

// Checks a size read from a file header: a clear error and false when the picture is empty or over the
// pixel limit.
bool CheckSize(const TSource& src, qint64 w, qint64 h);

// Checks a declared size against the bytes that are to fill it: a picture larger than kAlwaysPlausiblePixels
// needs at least one byte per pixelsPerByte of its pixels (what the best compression of its format reaches).
// A clear error and false for a file far too short for its size, before any pixel memory is taken.
constexpr qint64 kAlwaysPlausiblePixels = qint64(4096) * 4096;
bool CheckPlausibleSize(const TSource& src, qint64 w, qint64 h, qint64 bytes, qint64 pixelsPerByte);

// The smallest size a reduced decoding of a w x h picture may have under box and bound (see TDecodeBound); a
// side of box that is 0 or less asks nothing of that side.
QSize NeededSize(int w, int h, QSize box, TDecodeBound bound);

// Decoders of libraries that may crash on damaged data run in the helper program "quorvane-decode" beside
// the running program: a fresh process that gets the file and the request, and leaves its result in a zeroed
// memory block shared with this process.
enum class TIsolatedDecoder : int { Jxr = 1, Wmf = 2 };
// What a decoder leaves at the start of the block; its pixels (0xAARRGGBB, outWidth per row) follow at
// IsolatedPixelsAt.
struct TIsolatedResult {
    int32_t status;        // 0: decoded; else the decoder's own reason
    int32_t width, height; // as stored
    int32_t outWidth, outHeight;
    int32_t alpha;
    // As stored, when the decoder reads them from the header; 0 leaves the default of TIOParams.
    int32_t bitsPerSample, samplesPerPixel;
    int32_t dpiX, dpiY;
};
constexpr size_t IsolatedPixelsAt = 64;
static_assert(sizeof(TIsolatedResult) <= IsolatedPixelsAt);
enum class TIsolatedRun {
    Finished,    // result is the helper's report; picture holds the pixels it decoded, if any
    Failed,      // the helper crashed or could not be started: why says so
    TookTooLong, // the helper was stopped at its time limit
    Refused      // the pixels' memory could not be drawn, or the load was stopped: the error is set
};
// Runs the decoder in a fresh helper process. The picture it returns lies in the memory the helper wrote,
// drawn from the process's decoding budget before it is taken in, and is not copied again.
TIsolatedRun RunIsolated(TIsolatedDecoder decoder, const TSource& src, TIsolatedResult& result,
                         QImage& picture, QString& why);
// The processor seconds a helper may spend on one picture; it is also stopped after a little more than twice
// that time on the clock (one that waits for nothing does not need more). For tests; 20 by default.
void SetIsolatedTimeLimit(int seconds);
// RunIsolated for a reader: true when the helper finished; otherwise false with src's error set (the picture
// damaged by the helper's reason, or taking too long).
bool DecodeIsolated(TIsolatedDecoder decoder, const TSource& src, TIsolatedResult& result, QImage& picture);
// The helper's side: the decoders write their result into the block.
void DecodeJxrInto(const TSource& src, uint8_t* block);
void PlayWmfInto(const TSource& src, uint8_t* block);
// The helper's main: arguments decoder, box width and height, bound, header only, time limit in seconds; the
// file on descriptor 3 and the block on descriptor 4.
int IsolatedDecoderMain(int argc, char** argv);

// The size a picture that scales freely while decoding (or a drawing) is made at: the smallest with the
// picture's proportions that covers NeededSize, never above w x h; w x h itself when box asks nothing.
QSize ScaledDecodeSize(int w, int h, QSize box, TDecodeBound bound);

bool LoadJpeg(const TSource& src, TIEBitmap& out);
enum class TPassResult {
    Done,
    NotPassable, // a JPEG whose colours need converting (CMYK): it goes the way of a whole decode
    Failed       // the error is set
};
// A JPEG re-encoded at quality without holding its picture: each row goes from the decoder to the encoder as
// it comes, so the file made is the one EncodeJpeg makes of the picture LoadJpeg reads. With a valid
// previewBox, preview gets the picture fitted into it. Fills params as LoadJpeg does.
TPassResult RecodeJpeg(const TSource& src, int quality, QByteArray& out, QSize previewBox,
                       TIEBitmap* preview);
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
// Every frame of a WebP composed onto its canvas, or only the first when frames is null (the frame count and
// the first delay still go into params); a still WebP is one frame and decodes at reduced size when the
// source's box allows. Honours headerOnly.
bool LoadWebp(const TSource& src, TIEBitmap* first, std::vector<TIEBitmap>* frames,
              std::vector<int>* delaysMs);
// The primary picture of a HEIF file (or a large enough thumbnail of it), or the first frame of a sequence
// that has no still picture. Honours headerOnly.
bool LoadHeif(const TSource& src, TIEBitmap& out);
// The first frame of an ISO media track (HEVC or AVC picture sequences without a still picture).
bool LoadHeifSequence(const TSource& src, TIEBitmap& out);
// Honours headerOnly.
bool LoadJxr(const TSource& src, TIEBitmap& out);
// Uncompressed and BC1 to BC3 surfaces, first mip level. Honours headerOnly.
bool LoadDds(const TSource& src, TIEBitmap& out);
// Metafiles are drawn on white at their own size, or at the size the box asks for. Both honour headerOnly.
bool LoadWmf(const TSource& src, TIEBitmap& out);
bool LoadEmf(const TSource& src, TIEBitmap& out);
// BMP, DIB, RLE, ICO and CUR through Qt's readers; qtFormat names the reader ("bmp", "ico", "cur").
bool LoadWithQt(const TSource& src, const char* qtFormat, TIEBitmap& out);

// Encoders into memory; on failure why says what went wrong.
bool EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString& why);
bool EncodePng(const QImage& image, QByteArray& out, QString& why);
// The encoders below, and the decoders of TIFF, GIF, JPEG 2000, WebP, HEIF, JPEG XR and WMF above, need a
// library of their own and live in qv_image_formats, which registers them (RegisterFormat) before main in
// every program that links it. A program without them (the player) reads JPEG, PNG and the formats our own
// code reads, and TIFF, GIF and WebP where Qt's own readers do; any other picture is refused as unreadable.
bool EncodeGif(const QImage& image, QByteArray& out, QString& why);
bool EncodeTga(const QImage& image, QByteArray& out, QString& why);
bool EncodePcx(const QImage& image, QByteArray& out, QString& why);
bool EncodeCur(const QImage& image, QByteArray& out, QString& why);
// A JP2 file, or a bare code stream when codeStream is set.
bool EncodeJpeg2000(const QImage& image, bool codeStream, QByteArray& out, QString& why);

// ---- Formats registered by qv_image_formats ----

struct TFormatCodecs {
    bool (*Load)(const TSource& src, TIEBitmap& out) = nullptr;
    // Every frame of an animated format (see LoadGif); null for formats without animation.
    bool (*LoadFrames)(const TSource& src, TIEBitmap* first, std::vector<TIEBitmap>* frames,
                       std::vector<int>* delaysMs) = nullptr;
    bool (*Encode)(const QImage& image, TIOFileType type, QByteArray& out, QString& why) = nullptr;
};
// Called before main, while only one thread runs; the table is read-only afterwards.
void RegisterFormat(TIOFileType type, const TFormatCodecs& codecs);
// The codecs registered for a type; every member is null when none were.
const TFormatCodecs& RegisteredFormat(TIOFileType type);

} // namespace ImageCodecs
