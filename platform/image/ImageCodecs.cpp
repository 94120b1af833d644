// Messages and size checks shared by the decoders, the readers that lean on Qt (BMP, icons, PNM), and our own
// readers for TGA and PCX, which Qt reads only in part or not at all.
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageCaptions.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace ImageCodecs;

QString ImageCodecs::DamagedText(const QString& path, const QString& why) {
    return QStringLiteral("The picture file \"%1\" is damaged or incomplete: %2.").arg(path, why);
}

QString ImageCodecs::TooLargeText(const QString& path, qint64 w, qint64 h) {
    return QStringLiteral(
               "The picture \"%1\" is too large: %2 x %3 pixels (at most %4 pixels can be loaded).")
        .arg(path)
        .arg(w)
        .arg(h)
        .arg(TImageIO::MaxPixels);
}

QString ImageCodecs::NoMemoryText(const QString& path, qint64 w, qint64 h) {
    return QStringLiteral("Not enough memory to load \"%1\" (%2 x %3 pixels).").arg(path).arg(w).arg(h);
}

QString ImageCodecs::BeyondBudgetText(const QString& path, qint64 w, qint64 h, qint64 bytes, qint64 limit) {
    return QStringLiteral("The picture \"%1\" is too large to load: its %2 x %3 pixels take %4 MB, and one "
                          "picture may take at most %5 MB here.")
        .arg(path)
        .arg(w)
        .arg(h)
        .arg((bytes + (1 << 20) - 1) >> 20)
        .arg(limit >> 20);
}

QString ImageCodecs::StoppedText(const QString& path) {
    return QStringLiteral("Loading \"%1\" was stopped.").arg(path);
}

bool ImageCodecs::Reserve(const TSource& src, qint64 w, qint64 h, qint64 pictureBytes, qint64 workBytes) {
    TDecodeMemory* memory = src.memory;
    if (!memory) return true;
    const bool turned = memory->adjustOrientation && src.params.EXIF_Orientation != 1;
    const qint64 bytes = pictureBytes * (turned ? 2 : 1) + std::max<qint64>(workBytes, 0);
    switch (memory->lease->Hold(TMemoryBudget::Process(), bytes, memory->cancel)) {
    case TMemoryBudget::TGrant::Granted:
        return true;
    case TMemoryBudget::TGrant::NeverFits:
        SetError(src.error, BeyondBudgetText(src.path, w, h, bytes, TMemoryBudget::Process().AloneLimit()));
        return false;
    case TMemoryBudget::TGrant::Cancelled:
        SetError(src.error, StoppedText(src.path));
        return false;
    }
    return false;
}

QString ImageCodecs::DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text.trimmed();
    QStringDecoder ansi("windows-1252", QStringConverter::Flag::Stateless);
    if (ansi.isValid()) return QString(ansi.decode(bytes)).trimmed();
    return QString::fromLatin1(bytes).trimmed();
}

bool ImageCodecs::CheckSize(const TSource& src, qint64 w, qint64 h) {
    if (w <= 0 || h <= 0) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("the picture has no pixels")));
        return false;
    }
    // Divided rather than multiplied: two 32-bit sides from a header can overflow the product.
    if (w > TImageIO::MaxPixels / h) {
        SetError(src.error, TooLargeText(src.path, w, h));
        return false;
    }
    return true;
}

bool ImageCodecs::CheckPlausibleSize(const TSource& src, qint64 w, qint64 h, qint64 bytes,
                                     qint64 pixelsPerByte) {
    const qint64 pixels = w * h;
    if (pixels <= kAlwaysPlausiblePixels || pixels / pixelsPerByte <= std::max<qint64>(bytes, 0)) return true;
    SetError(
        src.error,
        DamagedText(src.path, QStringLiteral("the file is far too short for %1 x %2 pixels").arg(w).arg(h)));
    return false;
}

QSize ImageCodecs::NeededSize(int w, int h, QSize box, TDecodeBound bound) {
    if (bound == TDecodeBound::EachSide)
        return QSize(box.width() > 0 ? std::min(w, box.width()) : 1,
                     box.height() > 0 ? std::min(h, box.height()) : 1);
    double scale = 1.0;
    if (bound == TDecodeBound::FitInside) {
        if (box.width() > 0) scale = std::min(scale, double(box.width()) / w);
        if (box.height() > 0) scale = std::min(scale, double(box.height()) / h);
    } else {
        double cover = 0.0;
        if (box.width() > 0) cover = std::max(cover, double(box.width()) / w);
        if (box.height() > 0) cover = std::max(cover, double(box.height()) / h);
        if (cover > 0.0) scale = std::min(scale, cover);
    }
    return QSize(std::max(1, int(std::ceil(w * scale))), std::max(1, int(std::ceil(h * scale))));
}

int ImageCodecs::DpiFromDotsPerMetre(double dotsPerMetre) {
    if (!(dotsPerMetre > 0) || dotsPerMetre > 1e8) return TIOParams().DpiX;
    return std::max(1, int(std::lround(dotsPerMetre * 0.0254)));
}

void ImageCodecs::SampleLayoutFromQt(QImage::Format format, TIOParams& params) {
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        break;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
        break;
    case QImage::Format_Grayscale16:
        params.BitsPerSample = 16;
        params.SamplesPerPixel = 1;
        break;
    case QImage::Format_RGBX64:
        params.BitsPerSample = 16;
        params.SamplesPerPixel = 3;
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        params.BitsPerSample = 16;
        params.SamplesPerPixel = 4;
        break;
    default: {
        const QPixelFormat pixel = QImage::toPixelFormat(format);
        params.BitsPerSample = 8;
        params.SamplesPerPixel = pixel.alphaUsage() == QPixelFormat::UsesAlpha ? 4 : 3;
        break;
    }
    }
}

QSize ImageCodecs::FittedSize(int w, int h, QSize box) {
    if (w <= 0 || h <= 0 || box.width() <= 0 || box.height() <= 0) return QSize(w, h);
    if (w <= box.width() && h <= box.height()) return QSize(w, h);
    // The side that limits is the box's exactly, so the view shows the picture at its own size.
    if (qint64(box.width()) * h <= qint64(box.height()) * w)
        return QSize(box.width(), std::clamp(int(std::lround(double(h) * box.width() / w)), 1, box.height()));
    return QSize(std::clamp(int(std::lround(double(w) * box.height() / h)), 1, box.width()), box.height());
}

QSize ImageCodecs::ScaledDecodeSize(int w, int h, QSize box, TDecodeBound bound) {
    if (box.width() <= 0 && box.height() <= 0) return QSize(w, h);
    const QSize need = NeededSize(w, h, box, bound);
    const double scale = std::max(double(need.width()) / w, double(need.height()) / h);
    return QSize(std::clamp(int(std::ceil(w * scale)), 1, w), std::clamp(int(std::ceil(h * scale)), 1, h));
}

namespace {

// Allocates the target picture, or reports that memory ran out.
bool Allocate(const TSource& src, QImage& image, int w, int h, QImage::Format format) {
    image = QImage(w, h, format);
    if (!image.isNull()) return true;
    SetError(src.error, NoMemoryText(src.path, w, h));
    return false;
}

// Draws what reading a w x h picture through Qt takes: Qt's own picture in the format it reads into, and the
// converted copy when that is not one of ours.
bool ReserveForQt(const TSource& src, qint64 w, qint64 h, QImage::Format qtFormat) {
    const bool ours = qtFormat == QImage::Format_RGB32 || qtFormat == QImage::Format_ARGB32;
    const int bits = qtFormat == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(qtFormat).bitsPerPixel();
    return Reserve(src, w, h, w * h * 4, ours ? 0 : (w * h * std::max(bits, 8) + 7) / 8);
}

QImageReader& PrepareReader(QImageReader& reader) {
    // Our own pixel limit was checked from the header; Qt's smaller default limit must not refuse earlier.
    reader.setAllocationLimit(int(TImageIO::MaxPixels * 4 / (1024 * 1024)) + 1);
    return reader;
}

// pixelsPerByte, when positive: a picture needs at least one of its pixelBytes (the bytes that hold the
// pixels) per pixelsPerByte pixels; checked against the size Qt's own reader takes from the header, which is
// the size it allocates before it reads a pixel.
bool ReadThroughQt(const TSource& src, const char* qtFormat, QImage& image, qint64 pixelBytes = -1,
                   qint64 pixelsPerByte = 0) {
    QBuffer buffer;
    buffer.setData(src.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat);
    PrepareReader(reader);
    const QSize size = reader.size();
    if (size.isValid()) {
        src.params.OriginalWidth = size.width();
        src.params.OriginalHeight = size.height();
        if (src.headerOnly) {
            SampleLayoutFromQt(reader.imageFormat(), src.params);
            return true;
        }
        if (!CheckSize(src, size.width(), size.height())) return false;
        if (pixelsPerByte > 0 &&
            !CheckPlausibleSize(src, size.width(), size.height(), pixelBytes, pixelsPerByte))
            return false;
        if (!ReserveForQt(src, size.width(), size.height(), reader.imageFormat())) return false;
    } else if (!src.headerOnly && !ReserveForQt(src, 1, 1, QImage::Format_Invalid)) {
        return false;
    }
    if (!reader.read(&image)) {
        SetError(src.error, DamagedText(src.path, reader.errorString()));
        return false;
    }
    src.params.OriginalWidth = image.width();
    src.params.OriginalHeight = image.height();
    SampleLayoutFromQt(image.format(), src.params);
    return true;
}

// ---- Icons and cursors ----

// One picture of an icon file as its directory and its own header tell it.
struct TIconEntry {
    int index; // in the directory, as Qt's reader counts
    uint32_t offset, bytes;
    qint64 w, h;
    bool png;
};

// The distinct pictures of an icon file, largest first: entries that point at the same bytes are one picture.
// The size comes from the picture's own header (a PNG's, or a bitmap's with its mask halving the height),
// which is what the reader allocates, not from the directory's one-byte sizes.
std::vector<TIconEntry> IconEntries(const QByteArray& data) {
    const uint8_t* d = Bytes(data);
    const size_t size = size_t(data.size());
    std::vector<TIconEntry> entries;
    if (size < 6) return entries;
    const int count = Le16(d + 4);
    for (int i = 0; i < count && 6 + size_t(i + 1) * 16 <= size; ++i) {
        const uint8_t* e = d + 6 + size_t(i) * 16;
        TIconEntry entry{i, Le32(e + 12), Le32(e + 8), e[0] ? e[0] : 256, e[1] ? e[1] : 256, false};
        if (entry.offset >= size) continue;
        entry.bytes = uint32_t(std::min<size_t>(entry.bytes, size - entry.offset));
        const uint8_t* p = d + entry.offset;
        const size_t left = size - entry.offset;
        if (left >= 24 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0) {
            entry.png = true;
            // PNG sides are 31-bit numbers: larger ones are kept from overflowing the area.
            entry.w = std::min<qint64>(Be32(p + 16), INT32_MAX);
            entry.h = std::min<qint64>(Be32(p + 20), INT32_MAX);
        } else if (left >= 12 && Le32(p) >= 12) {
            entry.w = std::abs(qint64(int32_t(Le32(p + 4))));
            entry.h = std::abs(qint64(int32_t(Le32(p + 8)))) / 2;
        }
        const bool seen = std::any_of(entries.begin(), entries.end(), [&](const TIconEntry& other) {
            return other.offset == entry.offset && other.bytes == entry.bytes;
        });
        if (!seen) entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TIconEntry& a, const TIconEntry& b) { return a.w * a.h > b.w * b.h; });
    return entries;
}

// An icon file holds the same picture at several sizes: the largest is shown. Each distinct picture is read
// at most once, largest first, until one reads.
bool ReadIconThroughQt(const TSource& src, const char* qtFormat, QImage& image) {
    const std::vector<TIconEntry> entries = IconEntries(src.data);
    if (entries.empty()) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("no picture found")));
        return false;
    }
    const TIconEntry& largest = entries.front();
    src.params.OriginalWidth = int(std::min<qint64>(largest.w, INT32_MAX));
    src.params.OriginalHeight = int(std::min<qint64>(largest.h, INT32_MAX));
    if (src.headerOnly) {
        src.params.SamplesPerPixel = 4; // icons have a mask or an alpha channel
        return true;
    }
    QString firstError;
    for (const TIconEntry& entry : entries) {
        if (entry.w <= 0 || entry.h <= 0) continue;
        // Deflate packs at most 1032 bytes into one, and a bitmap entry stores a bit per pixel at least.
        TSource entrySource = src;
        QString entryError;
        entrySource.error = &entryError;
        if (!CheckSize(entrySource, entry.w, entry.h) ||
            !CheckPlausibleSize(entrySource, entry.w, entry.h, entry.bytes, entry.png ? 1032 * 8 : 8)) {
            if (firstError.isEmpty()) firstError = entryError;
            continue;
        }
        // Qt's reader decodes a PNG entry straight into the picture; a bitmap entry goes through a copy of
        // its own and its mask.
        if (!Reserve(src, entry.w, entry.h, entry.w * entry.h * 4,
                     entry.png ? entry.w * 8 : entry.w * entry.h * 4 + entry.bytes))
            return false;
        QBuffer buffer;
        buffer.setData(src.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, qtFormat);
        PrepareReader(reader);
        if ((entry.index == 0 || reader.jumpToImage(entry.index)) && reader.read(&image) && !image.isNull()) {
            src.params.OriginalWidth = image.width();
            src.params.OriginalHeight = image.height();
            SampleLayoutFromQt(image.format(), src.params);
            return true;
        }
        if (firstError.isEmpty()) firstError = DamagedText(src.path, reader.errorString());
    }
    SetError(src.error, firstError);
    return false;
}

// ---- TGA ----

struct TTgaHeader {
    int idLength, colorMapType, imageType, mapFirst, mapLength, mapEntryBits, width, height, depth,
        descriptor;
};

// A 15- or 16-bit TGA pixel: 5 bits each of red, green, blue, top bit as attribute.
uint32_t Tga16(uint16_t v, bool useAlpha) {
    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    const uint32_t a = useAlpha ? ((v & 0x8000) ? 255u : 0u) : 255u;
    return a << 24 | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
}

// Qt's BMP reader fills a cut-off picture with black and reports success; for the uncompressed kinds the
// header tells how many bytes the pixel rows need, so a short file is caught here.
bool BmpRowsComplete(const QByteArray& data) {
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const size_t size = size_t(data.size());
    if (size < 26) return false;
    const uint64_t offset = Le32(d + 10);
    const uint32_t infoSize = Le32(d + 14);
    uint64_t w, h, bits, compression = 0;
    if (infoSize == 12) {
        w = Le16(d + 18);
        h = Le16(d + 20);
        bits = Le16(d + 24);
    } else {
        if (size < 34) return false;
        w = Le32(d + 18);
        const int32_t signedHeight = int32_t(Le32(d + 22));
        h = uint64_t(signedHeight < 0 ? -int64_t(signedHeight) : int64_t(signedHeight));
        bits = Le16(d + 28);
        compression = Le32(d + 30);
    }
    if (compression != 0 && compression != 3) return true; // other kinds: checked against Qt's size
    const uint64_t rowBytes = (w * bits + 31) / 32 * 4;
    return offset + rowBytes * h <= size;
}

// A BMP header's own bit count and resolution, which Qt's reader widens and drops.
void BmpLayout(const QByteArray& data, TIOParams& params) {
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const size_t size = size_t(data.size());
    if (size < 30) return;
    const bool core = Le32(d + 14) == 12;
    const int bits = Le16(d + (core ? 24 : 28));
    if (bits <= 8) {
        params.BitsPerSample = std::max(bits, 1);
        params.SamplesPerPixel = 1;
    } else {
        params.BitsPerSample = bits == 16 ? 5 : 8;
        params.SamplesPerPixel = bits == 32 ? 4 : 3;
    }
    if (!core && size >= 46) {
        params.DpiX = DpiFromDotsPerMetre(int32_t(Le32(d + 38)));
        params.DpiY = DpiFromDotsPerMetre(int32_t(Le32(d + 42)));
    }
}

} // namespace

bool ImageCodecs::LoadWithQt(const TSource& src, const char* qtFormat, TIEBitmap& out) {
    const bool bmp = std::strcmp(qtFormat, "bmp") == 0;
    if (bmp && !src.headerOnly && !BmpRowsComplete(src.data)) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("the pixel data ends too early")));
        return false;
    }
    // Qt's readers allocate the whole picture before they read a pixel, and its BMP reader accepts headers
    // of unknown sizes and kinds. A BMP run of two bytes stands for at most 255 pixels, so no BMP packs more
    // than 128 pixels into a byte of its data; a PNM packs at most 8 (one bit each).
    const qint64 size = src.data.size();
    qint64 pixelBytes = size, pixelsPerByte = 0;
    if (bmp) {
        const auto* d = reinterpret_cast<const uint8_t*>(src.data.constData());
        pixelBytes = size >= 14 ? size - std::min<qint64>(Le32(d + 10), size) : 0;
        pixelsPerByte = 128;
    } else if (std::strcmp(qtFormat, "ppm") == 0) {
        pixelsPerByte = 8;
    }
    QImage image;
    const bool icon = std::strcmp(qtFormat, "ico") == 0 || std::strcmp(qtFormat, "cur") == 0;
    const bool read = icon ? ReadIconThroughQt(src, qtFormat, image)
                           : ReadThroughQt(src, qtFormat, image, pixelBytes, pixelsPerByte);
    if (bmp) BmpLayout(src.data, src.params);
    if (!read) return false;
    if (src.headerOnly) return true;
    if (image.isNull()) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("no picture found")));
        return false;
    }
    out.Assign(image);
    return !out.IsEmpty();
}

bool ImageCodecs::LoadPnm(const TSource& src, TIEBitmap& out) {
    // The first comment of the header is the picture's description.
    if (src.params.ImageDescription.isEmpty())
        src.params.ImageDescription = TImageCaptions::PnmCommentFromBytes(src.data);
    return LoadWithQt(src, "ppm", out);
}

bool ImageCodecs::LoadTga(const TSource& src, TIEBitmap& out) {
    const auto* d = reinterpret_cast<const uint8_t*>(src.data.constData());
    const size_t size = size_t(src.data.size());
    auto damaged = [&](const char* why) {
        SetError(src.error, DamagedText(src.path, QString::fromLatin1(why)));
        return false;
    };
    if (size < 18) return damaged("the header is missing");
    const TTgaHeader h{d[0], d[1],         d[2],         Le16(d + 3), Le16(d + 5),
                       d[7], Le16(d + 12), Le16(d + 14), d[16],       d[17]};
    src.params.OriginalWidth = h.width;
    src.params.OriginalHeight = h.height;
    const int baseType = h.imageType & ~8;
    const bool rle = (h.imageType & 8) != 0;
    const bool known =
        (baseType == 1 && (h.depth == 8 || h.depth == 16) && h.colorMapType == 1) ||
        (baseType == 2 && (h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32)) ||
        (baseType == 3 && (h.depth == 8 || h.depth == 16));
    if (!known || h.imageType > 11) return damaged("not a TGA picture of a known kind");
    if (baseType != 2) { // indexed, or grey with an optional alpha byte
        src.params.BitsPerSample = 8;
        src.params.SamplesPerPixel = baseType == 3 && h.depth == 16 ? 2 : 1;
    } else {
        src.params.BitsPerSample = h.depth <= 16 ? 5 : 8;
        src.params.SamplesPerPixel = h.depth == 32 ? 4 : 3;
    }
    if (src.headerOnly) return true;
    if (!CheckSize(src, h.width, h.height)) return false;
    size_t pos = 18 + size_t(h.idLength);
    if (pos > size) return damaged("the data ends too early");
    src.params.ImageDescription =
        DecodeText(QByteArray(reinterpret_cast<const char*>(d + 18),
                              qsizetype(strnlen(reinterpret_cast<const char*>(d + 18), size_t(h.idLength)))));
    const int alphaBits = h.descriptor & 0x0f;
    // Colour map, turned into 0xAARRGGBB entries.
    std::vector<uint32_t> map;
    if (h.colorMapType == 1) {
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4) return damaged("colour map entries of an unknown size");
        if (pos + size_t(h.mapLength) * entryBytes > size) return damaged("the data ends too early");
        map.resize(size_t(h.mapFirst) + h.mapLength, 0xff000000u);
        for (int i = 0; i < h.mapLength; ++i, pos += size_t(entryBytes)) {
            const uint8_t* p = d + pos;
            uint32_t v;
            if (entryBytes == 2)
                v = Tga16(Le16(p), false);
            else
                v = 0xff000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            if (entryBytes == 4 && alphaBits > 0) v = (v & 0x00ffffffu) | uint32_t(p[3]) << 24;
            map[size_t(h.mapFirst) + i] = v;
        }
    }
    const int bytesPerPixel = (h.depth + 7) / 8;
    const size_t pixels = size_t(h.width) * h.height;
    // A run packet stands for at most 128 pixels; a shorter file cannot hold the picture.
    const size_t remaining = size - pos;
    if (rle ? pixels > remaining * 128 : pixels * bytesPerPixel > remaining)
        return damaged("the data ends too early");
    auto convert = [&](const uint8_t* p) -> uint32_t {
        switch (baseType) {
        case 1: {
            const size_t index = bytesPerPixel == 1 ? p[0] : Le16(p);
            return index < map.size() ? map[index] : 0xff000000u;
        }
        case 3: {
            const uint32_t a = (bytesPerPixel == 2 && alphaBits > 0) ? p[1] : 255u;
            return a << 24 | uint32_t(p[0]) * 0x010101u;
        }
        default:
            if (bytesPerPixel == 2) return Tga16(Le16(p), alphaBits > 0);
            return (bytesPerPixel == 4 && alphaBits > 0 ? uint32_t(p[3]) << 24 : 0xff000000u) |
                   uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    };
    QImage image;
    const bool alpha = alphaBits > 0 && (baseType == 1 ? h.mapEntryBits == 32 || h.mapEntryBits == 16
                                                       : h.depth == 32 || h.depth == 16);
    if (!Reserve(src, h.width, h.height, qint64(h.width) * h.height * 4)) return false;
    if (!Allocate(src, image, h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return false;
    const bool topDown = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    size_t done = 0;
    auto put = [&](uint32_t v) {
        const int row = int(done / size_t(h.width)), col = int(done % size_t(h.width));
        const int y = topDown ? row : h.height - 1 - row, x = rightToLeft ? h.width - 1 - col : col;
        reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = v;
        ++done;
    };
    while (done < pixels) {
        if (!rle) {
            put(convert(d + pos));
            pos += size_t(bytesPerPixel);
            continue;
        }
        if (pos >= size) return damaged("the data ends too early");
        const int packet = d[pos++];
        const size_t count = std::min(size_t(packet & 0x7f) + 1, pixels - done);
        if (packet & 0x80) {
            if (pos + size_t(bytesPerPixel) > size) return damaged("the data ends too early");
            const uint32_t v = convert(d + pos);
            pos += size_t(bytesPerPixel);
            for (size_t i = 0; i < count; ++i) put(v);
        } else {
            if (pos + count * size_t(bytesPerPixel) > size) return damaged("the data ends too early");
            for (size_t i = 0; i < count; ++i, pos += size_t(bytesPerPixel)) put(convert(d + pos));
        }
    }
    // Some writers declare alpha bits and leave every alpha at 0; such a picture is meant opaque.
    if (alpha) {
        bool anyVisible = false;
        for (int y = 0; y < h.height && !anyVisible; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < h.width; ++x)
                if (row[x] >> 24) {
                    anyVisible = true;
                    break;
                }
        }
        if (!anyVisible) image = std::move(image).convertToFormat(QImage::Format_RGB32);
    }
    out.Image() = std::move(image);
    return true;
}

bool ImageCodecs::LoadPcx(const TSource& src, TIEBitmap& out) {
    const auto* d = reinterpret_cast<const uint8_t*>(src.data.constData());
    const size_t size = size_t(src.data.size());
    auto damaged = [&](const char* why) {
        SetError(src.error, DamagedText(src.path, QString::fromLatin1(why)));
        return false;
    };
    if (size < 128 || d[0] != 0x0A) return damaged("the header is missing");
    const int bits = d[3], planes = d[65], bytesPerLine = Le16(d + 66);
    const int w = Le16(d + 8) - Le16(d + 4) + 1, h = Le16(d + 10) - Le16(d + 6) + 1;
    src.params.OriginalWidth = w;
    src.params.OriginalHeight = h;
    const bool known = (bits == 1 && planes >= 1 && planes <= 4) ||
                       ((bits == 2 || bits == 4) && planes == 1) ||
                       (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!known) return damaged("not a PCX picture of a known kind");
    src.params.BitsPerSample = bits;
    src.params.SamplesPerPixel = planes;
    // The header's resolution in dots per inch; writers often leave it 0.
    if (Le16(d + 12) > 0 && Le16(d + 14) > 0) {
        src.params.DpiX = Le16(d + 12);
        src.params.DpiY = Le16(d + 14);
    }
    if (src.headerOnly) return true;
    if (!CheckSize(src, w, h)) return false;
    const int minLine = (w * bits + 7) / 8;
    if (bytesPerLine < minLine || bytesPerLine > minLine + 64) return damaged("the line length does not fit");
    const size_t lineBytes = size_t(bytesPerLine) * planes;
    const size_t total = lineBytes * size_t(h);
    // A run stands for at most 63 bytes of two; a shorter file cannot hold the picture.
    if (total > (size - 128) * 32) return damaged("the data ends too early");
    if (!Reserve(src, w, h, qint64(w) * h * 4, qint64(total))) return false;
    std::vector<uint8_t> raw(total);
    size_t pos = 128, done = 0;
    if (d[2] == 0) {
        if (size - 128 < total) return damaged("the data ends too early");
        std::memcpy(raw.data(), d + 128, total);
        pos += total;
    } else {
        while (done < total) {
            if (pos >= size) return damaged("the data ends too early");
            uint8_t b = d[pos++];
            size_t count = 1;
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (pos >= size) return damaged("the data ends too early");
                b = d[pos++];
            }
            count = std::min(count, total - done);
            std::memset(raw.data() + done, b, count);
            done += count;
        }
    }
    // Colours: 256-entry table at the end (marker 12) for 8-bit indexed pictures, else the header's 16.
    uint32_t palette[256];
    for (int i = 0; i < 16; ++i)
        palette[i] =
            0xff000000u | uint32_t(d[16 + i * 3]) << 16 | uint32_t(d[17 + i * 3]) << 8 | d[18 + i * 3];
    for (int i = 16; i < 256; ++i) palette[i] = 0xff000000u;
    if (bits == 8 && planes == 1) {
        if (size < 128 + 769 || d[size - 769] != 0x0C) return damaged("the colour table is missing");
        const uint8_t* p = d + size - 768;
        for (int i = 0; i < 256; ++i)
            palette[i] = 0xff000000u | uint32_t(p[i * 3]) << 16 | uint32_t(p[i * 3 + 1]) << 8 | p[i * 3 + 2];
    } else if (bits == 1 && planes == 1) {
        palette[0] = 0xff000000u;
        palette[1] = 0xffffffffu;
    }
    QImage image;
    if (!Allocate(src, image, w, h, planes == 4 && bits == 8 ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = raw.data() + size_t(y) * lineBytes;
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (bits == 8 && planes >= 3) {
                const uint32_t a = planes == 4 ? line[3 * bytesPerLine + x] : 255u;
                row[x] = a << 24 | uint32_t(line[x]) << 16 | uint32_t(line[bytesPerLine + x]) << 8 |
                         line[2 * bytesPerLine + x];
            } else if (bits == 8) {
                row[x] = palette[line[x]];
            } else if (bits == 1) {
                int index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                row[x] = palette[index];
            } else {
                const int perByte = 8 / bits, shift = (perByte - 1 - x % perByte) * bits;
                row[x] = palette[(line[x / perByte] >> shift) & ((1 << bits) - 1)];
            }
        }
    }
    out.Image() = std::move(image);
    return true;
}
