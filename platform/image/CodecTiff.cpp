// TIFF through libtiff: the first page, any photometric kind libtiff's RGBA interface handles, the page count
// and the description tag. The file is read from memory with per-file error handlers.
#include "platform/image/ImageCodecs.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/image/TiffClient.h"

using namespace ImageCodecs;

namespace {

// The handle libtiff passes back to each callback below. It borrows the caller's bytes, keeps the
// read position, and collects the first message from the error handler that OpenTiffClient
// installs.
struct TTiffSource {
    const QByteArray* data = nullptr;
    toff_t pos = 0;
    QString firstError;
};

// Copies only what lies between the position and the end, and returns 0 once the position is at or
// past the end. Example: 100 bytes, position 90, 20 asked: 10 are copied and the position becomes
// 100.
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t size) {
    auto* s = static_cast<TTiffSource*>(h);
    const toff_t total = toff_t(s->data->size());
    if (s->pos >= total || size <= 0) return 0;
    const tmsize_t n = tmsize_t(std::min<toff_t>(toff_t(size), total - s->pos));
    std::memcpy(buf, s->data->constData() + s->pos, size_t(n));
    s->pos += toff_t(n);
    return n;
}

// The file is opened read-only ("rm"), so every write reports zero bytes written.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// The position is not bounded here; a seek past the end only makes later reads return 0.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<TTiffSource*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = toff_t(s->data->size());
    s->pos = base + offset;
    return s->pos;
}

int TiffClose(thandle_t) {
    return 0;
}

toff_t TiffSize(thandle_t h) {
    return toff_t(static_cast<TTiffSource*>(h)->data->size());
}

// Returning 0 means no mapping, so libtiff reads through TiffRead (the "m" in the open mode also
// asks for no mapping).
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

} // namespace

bool ImageCodecs::LoadTiff(const TSource& src, TIEBitmap& out) {
    TTiffSource source;
    source.data = &src.data;
    auto damaged = [&](const QString& fallback) {
        SetError(src.error,
                 DamagedText(src.path, source.firstError.isEmpty() ? fallback : source.firstError));
        return false;
    };
    // One strip or tile buffer never needs more than the largest picture we accept.
    TTiffHandle tif = OpenTiffClient("rm", &source,
                                     {TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap},
                                     &source.firstError, tmsize_t(TImageIO::MaxPixels) * 4);
    // When the handler recorded nothing, the fallback text is reported.
    if (!tif) return damaged(QStringLiteral("not a readable TIFF file"));
    uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    // The params fields are int, so widths above INT32_MAX are clamped.
    src.params.OriginalWidth = int(std::min<uint32_t>(w, INT32_MAX));
    src.params.OriginalHeight = int(std::min<uint32_t>(h, INT32_MAX));
    char* description = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, &description) && description)
        src.params.ImageDescription = DecodeText(QByteArray(description));
    // TIFFGetFieldDefaulted supplies the standard default when a tag is absent; the initial values
    // apply only if even that fails.
    uint16_t bits = 1, samples = 1, unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    src.params.BitsPerSample = bits;
    src.params.SamplesPerPixel = samples;
    float resX = 0, resY = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // Both resolutions must be present, positive and under a million, and the unit must be inch or
    // centimetre. Example: 118.11 per centimetre × 2.54 rounds to 300 dpi.
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &resX) &&
        TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &resY) && resX > 0 && resY > 0 && resX < 1e6f &&
        resY < 1e6f && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        const double perInch = unit == RESUNIT_INCH ? 1.0 : 2.54;
        src.params.DpiX = int(std::lround(resX * perInch));
        src.params.DpiY = int(std::lround(resY * perInch));
    }
    // A header-only request gets the size and metadata before any size check or pixel work.
    if (src.headerOnly) return true;
    if (!CheckSize(src, w, h)) return false;
    char why[1024] = {};
    // When libtiff cannot convert this photometric kind to RGBA, it writes its reason into why,
    // and that reason becomes the message.
    if (!TIFFRGBAImageOK(tif.get(), why)) return damaged(QString::fromLocal8Bit(why));
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    // Only an alpha kind in the first extra sample makes the picture keep alpha; other extra
    // samples are ignored.
    const bool alpha = TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) &&
                       extraCount > 0 &&
                       (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    // Beside the picture libtiff reads a strip or a tile at a time (each sample plane of it when the planes
    // are stored apart).
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    const qint64 chunk =
        qint64(TIFFIsTiled(tif.get()) ? TIFFTileSize64(tif.get()) : TIFFStripSize64(tif.get()));
    // One chunk, capped at MaxPixels × 8 bytes, is counted once per sample plane when planes are
    // separate. Example: a 64 KiB strip with three separate samples counts as 192 KiB.
    const qint64 work = std::min<qint64>(chunk, TImageIO::MaxPixels * 8) *
                        (planar == PLANARCONFIG_SEPARATE ? std::max<qint64>(samples, 1) : 1);
    if (!Reserve(src, w, h, qint64(w) * h * 4, work)) return false;
    // libtiff hands back premultiplied alpha, in bytes R, G, B, A.
    QImage image(int(w), int(h), alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (image.isNull()) {
        SetError(src.error, NoMemoryText(src.path, w, h));
        return false;
    }
    static_assert(sizeof(uint32_t) == 4);
    // libtiff puts the rows top-down whatever order the file stores them in.
    if (image.bytesPerLine() != qsizetype(w) * 4) return damaged(QStringLiteral("unexpected row layout"));
    // The final 1 makes libtiff stop at the first read error instead of leaving gaps.
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, reinterpret_cast<uint32_t*>(image.bits()),
                                   ORIENTATION_TOPLEFT, 1))
        return damaged(QStringLiteral("the pixel data cannot be read"));
    // The page count is the number of directories, never reported below 1.
    src.params.GIF_ImageCount = std::max(1, int(TIFFNumberOfDirectories(tif.get())));
    // Converted in the picture's own memory.
    out.Assign(alpha ? std::move(image).convertToFormat(QImage::Format_ARGB32)
                     : std::move(image).convertToFormat(QImage::Format_RGB32));
    return true;
}
