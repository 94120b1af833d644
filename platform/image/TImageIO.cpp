// Picture file reading and writing: format detection, dispatch to the decoders of ImageCodecs, EXIF
// orientation, and atomic saving.
#include "platform/image/TImageIO.h"

#include "platform/core/SafeReplace.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageProc.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ImageCodecs;

namespace {

// Reads the whole file, or its first maxBytes when maxBytes is not negative.
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& data, QString* error) {
    // Opened without blocking and checked before reading: a pipe named "x.jpg" would otherwise wait for a
    // writer forever, and a device could be read without end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, QStringLiteral("Cannot open \"%1\": %2.").arg(path, qt_error_string(errno)));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetError(error, QStringLiteral("Cannot open \"%1\": it is not a regular file.").arg(path));
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        SetError(error, QStringLiteral("Cannot open \"%1\": %2.").arg(path, file.errorString()));
        return false;
    }
    data = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        SetError(error, QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray& data, QString* error) {
    return ReadRegularFile(path, -1, data, error);
}

bool WriteAtomically(const QString& path, const QByteArray& data, QString* error) {
    QString why;
    if (SafeReplaceFile(path, data, &why)) return true;
    SetError(error, why);
    return false;
}

struct TExtension {
    const char* suffix;
    TIOFileType type;
};

// Extensions of the formats this layer reads.
constexpr TExtension kExtensions[] = {
    {"jpg", ioJPEG},  {"jpeg", ioJPEG}, {"jpe", ioJPEG},  {"png", ioPNG},    {"tif", ioTIFF},
    {"tiff", ioTIFF}, {"fax", ioTIFF},  {"g3n", ioTIFF},  {"g3f", ioTIFF},   {"gif", ioGIF},
    {"bmp", ioBMP},   {"dib", ioBMP},   {"rle", ioBMP},   {"ico", ioICO},    {"cur", ioCUR},
    {"pcx", ioPCX},   {"tga", ioTGA},   {"targa", ioTGA}, {"vda", ioTGA},    {"icb", ioTGA},
    {"vst", ioTGA},   {"pix", ioTGA},   {"pxm", ioPXM},   {"ppm", ioPXM},    {"pgm", ioPXM},
    {"pbm", ioPXM},   {"jp2", ioJP2},   {"j2k", ioJ2K},   {"jpc", ioJ2K},    {"j2c", ioJ2K},
    {"webp", ioWEBP}, {"heic", ioHEIF}, {"heif", ioHEIF}, {"heics", ioHEIF}, {"heifs", ioHEIF},
    {"avcs", ioHEIF}, {"wdp", ioJXR},   {"jxr", ioJXR},   {"hdp", ioJXR},    {"dds", ioDDS},
    {"wmf", ioWMF},   {"emf", ioEMF},
};

// An ISO media file whose type box names a HEIF still or sequence brand (HEVC, AVC or AV1 coded).
bool IsHeifBrandBox(const uint8_t* d, qsizetype n) {
    if (n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
    const qsizetype boxSize = qsizetype(d[0]) << 24 | qsizetype(d[1]) << 16 | qsizetype(d[2]) << 8 | d[3];
    static const char* const kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm",
                                          "hevs", "mif1", "msf1", "avci", "avcs", "avif", "avis"};
    // The major brand, then the compatible brands (the minor version at 12 is skipped).
    for (qsizetype at = 8; at + 4 <= std::min(n, boxSize); at += at == 8 ? 8 : 4)
        for (const char* brand : kBrands)
            if (std::memcmp(d + at, brand, 4) == 0) return true;
    return false;
}

std::array<TFormatCodecs, ioEMF + 1>& FormatTable() {
    static std::array<TFormatCodecs, ioEMF + 1> table;
    return table;
}

// Without a registered decoder, the readers Qt has by itself read these formats: GIF always, TIFF and WebP
// where Qt's image format plugins are installed (packages made by earlier versions kept TIFF slides, written
// by Qt's TIFF writer).
const char* QtReaderFor(TIOFileType type) {
    switch (type) {
    case ioTIFF:
        return "tiff";
    case ioGIF:
        return "gif";
    case ioWEBP:
        return "webp";
    default:
        return nullptr;
    }
}

bool QtReads(TIOFileType type) {
    const char* format = QtReaderFor(type);
    return format && QImageReader::supportedImageFormats().contains(format);
}

QString UnreadableText(const QString& path) {
    return QStringLiteral("\"%1\" is not a picture in a format that can be read.").arg(path);
}

// The formats that need a library of their own: the registered decoder, else Qt's reader, else refused.
bool LoadRegistered(TIOFileType type, const TSource& src, TIEBitmap& out) {
    if (const auto load = RegisteredFormat(type).Load) return load(src, out);
    if (QtReads(type)) return LoadWithQt(src, QtReaderFor(type), out);
    SetError(src.error, UnreadableText(src.path));
    return false;
}

} // namespace

void ImageCodecs::RegisterFormat(TIOFileType type, const TFormatCodecs& codecs) {
    FormatTable()[size_t(type)] = codecs;
}

const TFormatCodecs& ImageCodecs::RegisteredFormat(TIOFileType type) {
    return FormatTable()[size_t(type)];
}

// Orientation tag of the first image directory of an Exif TIFF block; 1 when absent or malformed.
int ImageCodecs::OrientationFromTiff(const uint8_t* t, size_t size) {
    if (size < 8) return 1;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M')) return 1;
    auto u16 = [&](size_t at) -> unsigned {
        return little ? unsigned(t[at]) | unsigned(t[at + 1]) << 8
                      : unsigned(t[at]) << 8 | unsigned(t[at + 1]);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42) return 1;
    const size_t ifd = u32(4);
    if (ifd > size - 2 || ifd < 8) return 1;
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (entry + 12 > size) break;
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3 && u32(entry + 4) >= 1) {
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

TIOFileType TImageIO::FileTypeFromExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const TExtension& e : kExtensions)
        if (suffix == QLatin1String(e.suffix)) return e.type;
    return ioUnknown;
}

bool TImageIO::IsKnownReadFormat(const QString& path) {
    return CanDecode(FileTypeFromExtension(path));
}

bool TImageIO::CanDecode(TIOFileType type) {
    switch (type) {
    case ioUnknown:
        return false;
    case ioTIFF:
    case ioGIF:
    case ioJP2:
    case ioJ2K:
    case ioWEBP:
    case ioHEIF:
    case ioJXR:
    case ioWMF:
        return RegisteredFormat(type).Load || QtReads(type);
    default:
        return true;
    }
}

TIOFileType TImageIO::FileTypeFromContent(const QByteArray& head) {
    const auto* d = reinterpret_cast<const uint8_t*>(head.constData());
    const qsizetype n = head.size();
    auto starts = [&](const char* magic, qsizetype len) {
        return n >= len && std::memcmp(d, magic, size_t(len)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) return ioJPEG;
    if (starts("\x89PNG\r\n\x1A\n", 8)) return ioPNG;
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return ioTIFF;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ioGIF;
    if (starts("\0\0\0\x0CjP  \r\n\x87\n", 12)) return ioJP2;
    if (starts("\xFF\x4F\xFF\x51", 4)) return ioJ2K;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) return ioWEBP;
    if (IsHeifBrandBox(d, n)) return ioHEIF;
    if (n >= 4 && d[0] == 'I' && d[1] == 'I' && d[2] == 0xBC && d[3] <= 1) return ioJXR;
    if (starts("DDS \x7C\0\0\0", 8)) return ioDDS;
    // Enhanced metafile: a header record (type 1) whose signature at byte 40 is " EMF".
    if (n >= 44 && starts("\x01\0\0\0", 4) && std::memcmp(d + 40, " EMF", 4) == 0) return ioEMF;
    // Windows metafile: the placeable header's key, or a plain header (memory or disk metafile, 9 words,
    // version 1 or 3).
    if (starts("\xD7\xCD\xC6\x9A", 4) || ((starts("\x01\0\x09\0", 4) || starts("\x02\0\x09\0", 4)) &&
                                          n >= 6 && d[4] == 0 && (d[5] == 1 || d[5] == 3)))
        return ioWMF;
    if (starts("BM", 2) && n >= 18) return ioBMP;
    // Icons: reserved 0, type 1 (icon) or 2 (cursor), at least one entry.
    if (n >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && (d[4] | d[5]) != 0)
        return d[2] == 1 ? ioICO : ioCUR;
    if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::strchr(" \t\r\n#", d[2]) && d[2] != 0)
        return ioPXM;
    // PCX: manufacturer 10, a known version, run-length encoding 0 or 1, 1 to 8 bits per plane.
    if (n >= 128 && d[0] == 0x0A && (d[1] <= 5 && d[1] != 1) && d[2] <= 1 &&
        (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8))
        return ioPCX;
    return ioUnknown;
}

bool TImageIO::ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& data, QString* error) {
    return ReadRegularFile(path, std::max<qint64>(maxBytes, 0), data, error);
}

int TImageIO::ReadExifOrientation(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    // The Exif block sits in the first markers; 64 KiB covers the largest APP1 segment.
    return ReadExifOrientation(file.read(128 * 1024));
}

int TImageIO::ReadExifOrientation(const QByteArray& jpegData) {
    const auto* d = reinterpret_cast<const uint8_t*>(jpegData.constData());
    const size_t size = size_t(jpegData.size());
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return 1;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (d[pos] != 0xFF) return 1;
        const uint8_t marker = d[pos + 1];
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1; // image data starts: no Exif before it
        const size_t length = size_t(d[pos + 2]) << 8 | d[pos + 3];
        if (length < 2 || pos + 2 + length > size) return 1;
        const uint8_t* segment = d + pos + 4;
        const size_t segmentSize = length - 2;
        if (marker == 0xE1 && segmentSize >= 6 && std::memcmp(segment, "Exif\0\0", 6) == 0)
            return OrientationFromTiff(segment + 6, segmentSize - 6);
        pos += 2 + length;
    }
    return 1;
}

void TImageIO::ApplyOrientation(TIEBitmap& bitmap, int orientation) {
    switch (orientation) {
    case 2:
        TImageProc::Flip(bitmap, fdHorizontal);
        break;
    case 3:
        TImageProc::Rotate(bitmap, 180);
        break;
    case 4:
        TImageProc::Flip(bitmap, fdVertical);
        break;
    case 5: // transposed: mirrored, then a quarter turn counter-clockwise
        TImageProc::Flip(bitmap, fdHorizontal);
        TImageProc::Rotate(bitmap, 90);
        break;
    case 6: // stored a quarter turn counter-clockwise: turn it clockwise
        TImageProc::Rotate(bitmap, -90);
        break;
    case 7: // transversed: mirrored, then a quarter turn clockwise
        TImageProc::Flip(bitmap, fdHorizontal);
        TImageProc::Rotate(bitmap, -90);
        break;
    case 8:
        TImageProc::Rotate(bitmap, 90);
        break;
    default:
        break;
    }
}

QSize TImageIO::NeededSize(QSize picture, QSize maxSize, TDecodeBound bound) {
    if (picture.isEmpty()) return {};
    if (maxSize.width() <= 0 && maxSize.height() <= 0) return picture;
    return ImageCodecs::NeededSize(picture.width(), picture.height(), maxSize, bound);
}

QSize TImageIO::FittedSize(QSize picture, QSize box) {
    return ImageCodecs::FittedSize(picture.width(), picture.height(), box);
}

bool TImageIO::LoadFromFile(const QString& path, TIEBitmap& out, QString* error, QSize maxSize,
                            TDecodeBound bound) {
    Params = TIOParams();
    QByteArray data;
    if (!ReadWholeFile(path, data, error)) {
        out.Clear();
        fMemory.Release();
        return false;
    }
    return LoadFromMemory(data, out, error, maxSize, bound, path);
}

bool TImageIO::LoadFromMemory(const QByteArray& data, TIEBitmap& out, QString* error, QSize maxSize,
                              TDecodeBound bound, const QString& name) {
    return Decode(data, out, error, maxSize, bound, name, false);
}

TIOFileType TImageIO::RecodeJpeg(const QByteArray& data, int quality, QByteArray& out, QString* error,
                                 const QString& name, QSize previewBox, TIEBitmap* preview) {
    Params = TIOParams();
    out.clear();
    if (FileTypeFromContent(data.left(64)) != ioJPEG) return ioUnknown;
    Params.FileType = ioJPEG;
    Params.EXIF_Orientation = ReadExifOrientation(data);
    TDecodeMemory memory{&fMemory, Cancel, false};
    const TSource src{name, data, QSize(), TDecodeBound::EachSide, Params, error, false, &memory};
    const TPassResult result = ImageCodecs::RecodeJpeg(src, quality, out, previewBox, preview);
    // Nothing is held for further work: the rows are gone and the preview is the caller's.
    fMemory.Release();
    return result == TPassResult::Done ? ioJPEG : ioUnknown;
}

bool TImageIO::ReadParams(const QString& path, QString* error) {
    Params = TIOParams();
    QByteArray data;
    if (!ReadWholeFile(path, data, error)) return false;
    TIEBitmap unused;
    return Decode(data, unused, error, QSize(), TDecodeBound::EachSide, path, true);
}

bool TImageIO::Decode(const QByteArray& data, TIEBitmap& out, QString* error, QSize maxSize,
                      TDecodeBound bound, const QString& name, bool headerOnly) {
    Params = TIOParams();
    const QString& path = name;
    // Content first: pictures are often saved under the wrong extension. TGA has no signature.
    TIOFileType type = FileTypeFromContent(data.left(64));
    if (type == ioUnknown) type = FileTypeFromExtension(path);
    // The JPEG reader decodes into out's own pixel memory when it has the right size; the others start from
    // an empty bitmap, so the old picture is not held while the new one is made.
    if (type != ioJPEG) out.Clear();
    Params.FileType = type;
    if (type == ioJPEG) Params.EXIF_Orientation = ReadExifOrientation(data);
    // The box is meant for the upright picture; a transposing orientation swaps the stored sides.
    if (AdjustOrientation && Params.EXIF_Orientation >= 5) maxSize.transpose();
    TDecodeMemory memory{&fMemory, Cancel, AdjustOrientation};
    const bool fit =
        FitFilter && bound == TDecodeBound::FitInside && maxSize.width() > 0 && maxSize.height() > 0;
    const TSource src{path,       data,       maxSize, bound, Params,
                      error,      headerOnly, &memory, fit,   FitFilter.value_or(rfLanczos3),
                      ScaleBeside};
    bool ok = false;
    switch (type) {
    case ioJPEG:
        ok = LoadJpeg(src, out);
        break;
    case ioPNG:
        ok = LoadPng(src, out);
        break;
    case ioTIFF:
    case ioGIF:
    case ioJP2:
    case ioJ2K:
    case ioWEBP:
    case ioHEIF:
    case ioJXR:
    case ioWMF:
        ok = LoadRegistered(type, src, out);
        break;
    case ioBMP:
        ok = LoadWithQt(src, "bmp", out);
        break;
    case ioICO:
        ok = LoadWithQt(src, "ico", out);
        break;
    case ioCUR:
        ok = LoadWithQt(src, "cur", out);
        break;
    case ioPXM:
        ok = LoadPnm(src, out);
        break;
    case ioTGA:
        ok = LoadTga(src, out);
        break;
    case ioPCX:
        ok = LoadPcx(src, out);
        break;
    case ioDDS:
        ok = LoadDds(src, out);
        break;
    case ioEMF:
        ok = LoadEmf(src, out);
        break;
    case ioUnknown:
        SetError(error, UnreadableText(path));
        break;
    }
    if (!ok || headerOnly) {
        out.Clear();
        fMemory.Release();
        return ok;
    }
    if (fit && Params.OriginalWidth > 0 && Params.OriginalHeight > 0) {
        // What a reader could not scale while decoding is scaled now, before it is turned upright.
        const QSize fitted = ImageCodecs::FittedSize(Params.OriginalWidth, Params.OriginalHeight, maxSize);
        if (out.Width() > fitted.width() || out.Height() > fitted.height())
            TImageProc::Resample(out, out, std::min(out.Width(), fitted.width()),
                                 std::min(out.Height(), fitted.height()), *FitFilter);
    }
    // Decoders of containers that carry Exif inside (HEIF) report the orientation while decoding.
    if (AdjustOrientation && Params.EXIF_Orientation != 1) ApplyOrientation(out, Params.EXIF_Orientation);
    if (KeepMemory)
        fMemory.ShrinkTo(out.Image().sizeInBytes());
    else
        fMemory.Release();
    return true;
}

bool TImageIO::LoadAnimationFrames(const QString& path, std::vector<TIEBitmap>& frames,
                                   std::vector<int>& delaysMs, QString* error) {
    Params = TIOParams();
    frames.clear();
    delaysMs.clear();
    QByteArray data;
    if (!ReadWholeFile(path, data, error)) return false;
    Params.FileType = FileTypeFromContent(data.left(16));
    if (!IsAnimationFormat(Params.FileType)) {
        SetError(error, QStringLiteral("\"%1\" is not a GIF or WebP picture.").arg(path));
        return false;
    }
    const auto loadFrames = RegisteredFormat(Params.FileType).LoadFrames;
    if (!loadFrames) {
        SetError(error, UnreadableText(path));
        return false;
    }
    TDecodeMemory memory{&fMemory, Cancel, false};
    const TSource src{path, data, QSize(), TDecodeBound::EachSide, Params, error, false, &memory};
    const bool ok = loadFrames(src, nullptr, &frames, &delaysMs);
    fMemory.Release();
    if (ok) return true;
    frames.clear();
    delaysMs.clear();
    return false;
}

namespace {

// Encodes by type; on failure why says what went wrong.
bool EncodeByType(const QImage& image, TIOFileType type, int jpegQuality, QByteArray& out, QString& why) {
    bool ok = false;
    const char* qtFormat = nullptr;
    switch (type) {
    case ioJPEG:
        ok = EncodeJpeg(image, jpegQuality, out, why);
        break;
    case ioPNG:
        ok = EncodePng(image, out, why);
        break;
    case ioTIFF:
        qtFormat = "tiff";
        break;
    case ioBMP:
        qtFormat = "bmp";
        break;
    case ioPXM:
        qtFormat = "ppm";
        break;
    case ioICO:
        qtFormat = "ico";
        break;
    default:
        if (const auto encode = RegisteredFormat(type).Encode)
            ok = encode(image, type, out, why);
        else
            why = QStringLiteral("this format cannot be written");
        break;
    }
    if (qtFormat) {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, qtFormat);
        // TIFF is written with LZW compression (Qt's option value 1), not as raw pixels.
        if (type == ioTIFF) writer.setCompression(1);
        ok = writer.write(image);
        if (!ok) why = writer.errorString();
    }
    return ok;
}

} // namespace

bool TImageIO::SaveToFile(const QString& path, const TIEBitmap& bitmap, QString* error, int jpegQuality) {
    if (bitmap.IsEmpty()) {
        SetError(error, QStringLiteral("Cannot save \"%1\": the picture is empty.").arg(path));
        return false;
    }
    const TIOFileType type = FileTypeFromExtension(path);
    if (!CanEncode(type)) {
        SetError(error,
                 QStringLiteral("Cannot save \"%1\": pictures of this type cannot be written.").arg(path));
        return false;
    }
    QByteArray encoded;
    QString why;
    if (!EncodeByType(bitmap.Image(), type, jpegQuality, encoded, why)) {
        SetError(error, QStringLiteral("Cannot save \"%1\": %2.").arg(path, why));
        return false;
    }
    return WriteAtomically(path, encoded, error);
}

bool TImageIO::EncodeToMemory(const TIEBitmap& bitmap, TIOFileType type, QByteArray& out, QString* error,
                              int jpegQuality) {
    out.clear();
    if (bitmap.IsEmpty()) {
        SetError(error, QStringLiteral("The picture is empty."));
        return false;
    }
    QString why;
    if (!EncodeByType(bitmap.Image(), type, jpegQuality, out, why)) {
        out.clear();
        SetError(error, QStringLiteral("Cannot encode the picture: %1.").arg(why));
        return false;
    }
    return true;
}

bool TImageIO::CanEncode(TIOFileType type) {
    switch (type) {
    case ioJPEG:
    case ioPNG:
    case ioBMP:
    case ioPXM:
        return true;
    case ioTIFF:
        return QImageWriter::supportedImageFormats().contains("tiff");
    case ioICO:
        return QImageWriter::supportedImageFormats().contains("ico");
    default:
        return RegisteredFormat(type).Encode != nullptr;
    }
}
