// Picture file reading and writing. JPEG and PNG go straight through libjpeg and libpng; their error handlers
// jump back out of the library, so every decoder keeps its non-trivial objects in a heap state block that
// outlives the jump.
#include "platform/image/TImageIO.h"

#include "platform/image/TImageProc.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
// jerror.h after jpeglib.h: the message codes, to tell a premature end of the data from harmless warnings.
#include <jerror.h>
#include <png.h>

namespace {

// ---- Messages ----

QString DamagedText(const QString& path, const QString& why) {
    return QStringLiteral("The picture file \"%1\" is damaged or incomplete: %2.").arg(path, why);
}

QString TooLargeText(const QString& path, qint64 w, qint64 h) {
    return QStringLiteral(
               "The picture \"%1\" is too large: %2 x %3 pixels (at most %4 pixels can be loaded).")
        .arg(path)
        .arg(w)
        .arg(h)
        .arg(TImageIO::MaxPixels);
}

QString NoMemoryText(const QString& path, qint64 w, qint64 h) {
    return QStringLiteral("Not enough memory to load \"%1\" (%2 x %3 pixels).").arg(path).arg(w).arg(h);
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// ---- Shared helpers ----

bool ReadWholeFile(const QString& path, QByteArray& data, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("Cannot open \"%1\": %2.").arg(path, file.errorString()));
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SetError(error, QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool WriteAtomically(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        SetError(error, QStringLiteral("Cannot save \"%1\": %2.").arg(path, file.errorString()));
        return false;
    }
    return true;
}

QString LowerSuffix(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

// The smallest reduction the picture may get: its size when fitted into box with proportions kept, never
// enlarged. A side of box that is 0 or less bounds nothing.
QSize FittedSize(int w, int h, QSize box) {
    double scale = 1.0;
    if (box.width() > 0) scale = std::min(scale, double(box.width()) / w);
    if (box.height() > 0) scale = std::min(scale, double(box.height()) / h);
    return QSize(std::max(1, int(std::ceil(w * scale))), std::max(1, int(std::ceil(h * scale))));
}

// ---- JPEG ----

struct TJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg only warns when the data ends early and fills the rest with grey; a cut-off file is an error here.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
        cinfo->err->num_warnings++;
    }
}

struct TJpegDecode {
    jpeg_decompress_struct cinfo{};
    TJpegError err{};
    QImage image;
    std::vector<uint8_t> row;
    bool tooLarge = false;
    bool noMemory = false;
};

constexpr J_COLOR_SPACE kJpegBgra =
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    JCS_EXT_BGRA;
#else
    JCS_EXT_ARGB;
#endif

// Decodes into s.image. All locals past setjmp are plain values: the error handler jumps back here.
bool DecodeJpegInto(TJpegDecode& s, const QByteArray& data, QSize box, TIOParams& params) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = JpegErrorExit;
    s.err.pub.emit_message = JpegEmitMessage;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        s.image = QImage();
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 (unsigned long)data.size());
    jpeg_read_header(&s.cinfo, TRUE);
    params.OriginalWidth = int(s.cinfo.image_width);
    params.OriginalHeight = int(s.cinfo.image_height);
    if (qint64(s.cinfo.image_width) * s.cinfo.image_height > TImageIO::MaxPixels) {
        s.tooLarge = true;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : kJpegBgra;
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = 1;
    if (box.width() > 0 || box.height() > 0) {
        const QSize need = FittedSize(int(s.cinfo.image_width), int(s.cinfo.image_height), box);
        for (unsigned d : {8u, 4u, 2u}) {
            // libjpeg rounds the reduced size up.
            if ((s.cinfo.image_width + d - 1) / d >= unsigned(need.width()) &&
                (s.cinfo.image_height + d - 1) / d >= unsigned(need.height())) {
                s.cinfo.scale_denom = d;
                break;
            }
        }
    }
    s.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&s.cinfo);
    s.image = QImage(int(s.cinfo.output_width), int(s.cinfo.output_height), QImage::Format_RGB32);
    if (s.image.isNull()) {
        s.noMemory = true;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    if (cmyk) s.row.resize(size_t(s.cinfo.output_width) * 4);
    // Adobe writes CMYK inverted (0 is full ink); other writers rarely write CMYK at all.
    const bool inverted = s.cinfo.saw_Adobe_marker;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const int y = int(s.cinfo.output_scanline);
        if (!cmyk) {
            JSAMPROW rowPtr = s.image.scanLine(y);
            jpeg_read_scanlines(&s.cinfo, &rowPtr, 1);
            continue;
        }
        JSAMPROW rowPtr = s.row.data();
        jpeg_read_scanlines(&s.cinfo, &rowPtr, 1);
        auto* out = reinterpret_cast<QRgb*>(s.image.scanLine(y));
        for (unsigned x = 0; x < s.cinfo.output_width; ++x) {
            const uint8_t* p = &s.row[size_t(x) * 4];
            int c = p[0], m = p[1], ye = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    jpeg_destroy_decompress(&s.cinfo);
    return true;
}

bool LoadJpeg(const QString& path, const QByteArray& data, QSize box, TIOParams& params, TIEBitmap& out,
              QString* error) {
    auto state = std::make_unique<TJpegDecode>();
    if (!DecodeJpegInto(*state, data, box, params)) {
        if (state->tooLarge)
            SetError(error, TooLargeText(path, params.OriginalWidth, params.OriginalHeight));
        else if (state->noMemory)
            SetError(error, NoMemoryText(path, state->cinfo.output_width, state->cinfo.output_height));
        else
            SetError(error, DamagedText(path, QString::fromLocal8Bit(state->err.message)));
        return false;
    }
    out.Image() = std::move(state->image);
    return true;
}

struct TJpegEncode {
    jpeg_compress_struct cinfo{};
    TJpegError err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~TJpegEncode() { std::free(buffer); }
};

bool EncodeJpegInto(TJpegEncode& s, const QImage& image, int quality) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = JpegErrorExit;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_compress(&s.cinfo);
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = JDIMENSION(image.width());
    s.cinfo.image_height = JDIMENSION(image.height());
    s.cinfo.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    s.cinfo.in_color_space = JCS_EXT_BGRX;
#else
    s.cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        JSAMPROW rowPtr = const_cast<JSAMPROW>(image.constScanLine(int(s.cinfo.next_scanline)));
        jpeg_write_scanlines(&s.cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    jpeg_destroy_compress(&s.cinfo);
    return true;
}

// ---- PNG ----

struct TPngState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char message[256] = {};
    QImage image;
    std::vector<png_bytep> rows;
    QByteArray output;
    bool tooLarge = false;
    bool implausible = false;
    bool noMemory = false;
};

void PngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<TPngState*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<TPngState*>(png_get_io_ptr(png));
    if (length > s->size - s->pos) png_error(png, "the data ends too early");
    std::memcpy(out, s->data + s->pos, length);
    s->pos += length;
}

void PngWrite(png_structp png, png_bytep in, png_size_t length) {
    auto* s = static_cast<TPngState*>(png_get_io_ptr(png));
    s->output.append(reinterpret_cast<const char*>(in), qsizetype(length));
}

void PngFlush(png_structp) {}

// Deflate packs at most 1032 bytes into one, so a file shorter than its pixel rows / 1032 cannot hold the
// picture it claims; such a header is refused before any pixel memory is taken.
constexpr double kDeflateMaxRatio = 1032.0;

bool DecodePngInto(TPngState& s, TIOParams& params) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        s.image = QImage();
        return false;
    }
    png_set_read_fn(png, &s, PngRead);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info), colorType = png_get_color_type(png, info);
    params.OriginalWidth = int(w);
    params.OriginalHeight = int(h);
    if (qint64(w) * h > TImageIO::MaxPixels) {
        s.tooLarge = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const double rawBytes =
        double(h) * (1.0 + std::ceil(double(w) * png_get_channels(png, info) * depth / 8.0));
    if (rawBytes > double(s.size) * kDeflateMaxRatio) {
        s.implausible = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected pixel layout");
    s.image = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (s.image.isNull()) {
        s.noMemory = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    s.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) s.rows[y] = s.image.scanLine(int(y));
    png_read_image(png, s.rows.data());
    // Chunks after the pixel data carry nothing we show; a missing end chunk does not spoil the picture.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool LoadPng(const QString& path, const QByteArray& data, TIOParams& params, TIEBitmap& out, QString* error) {
    auto state = std::make_unique<TPngState>();
    state->data = reinterpret_cast<const uint8_t*>(data.constData());
    state->size = size_t(data.size());
    if (!DecodePngInto(*state, params)) {
        if (state->tooLarge)
            SetError(error, TooLargeText(path, params.OriginalWidth, params.OriginalHeight));
        else if (state->implausible)
            SetError(error, DamagedText(path, QStringLiteral("the file is far too short for %1 x %2 pixels")
                                                  .arg(params.OriginalWidth)
                                                  .arg(params.OriginalHeight)));
        else if (state->noMemory)
            SetError(error, NoMemoryText(path, params.OriginalWidth, params.OriginalHeight));
        else
            SetError(error, DamagedText(path, QString::fromLocal8Bit(state->message)));
        return false;
    }
    out.Image() = std::move(state->image);
    return true;
}

bool EncodePngInto(TPngState& s, const QImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const bool alpha = image.format() == QImage::Format_ARGB32;
    png_set_write_fn(png, &s, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < image.height(); ++y) png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- EXIF ----

// Orientation tag of the first image directory of an Exif TIFF block; 1 when absent or malformed.
int OrientationFromTiff(const uint8_t* t, size_t size) {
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

} // namespace

// ---- Formats ----

namespace {

struct TExtension {
    const char* suffix;
    TIOFileType type;
};

constexpr TExtension kExtensions[] = {
    {"jpg", ioJPEG},
    {"jpeg", ioJPEG},
    {"jpe", ioJPEG},
    {"png", ioPNG},
};

} // namespace

TIOFileType TImageIO::FileTypeFromExtension(const QString& path) {
    const QString suffix = LowerSuffix(path);
    for (const TExtension& e : kExtensions)
        if (suffix == QLatin1String(e.suffix)) return e.type;
    return ioUnknown;
}

bool TImageIO::IsKnownReadFormat(const QString& path) {
    return FileTypeFromExtension(path) != ioUnknown;
}

TIOFileType TImageIO::FileTypeFromContent(const QByteArray& head) {
    auto starts = [&](const char* magic, int n) {
        return head.size() >= n && std::memcmp(head.constData(), magic, size_t(n)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) return ioJPEG;
    if (starts("\x89PNG\r\n\x1A\n", 8)) return ioPNG;
    return ioUnknown;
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

bool TImageIO::LoadFromFile(const QString& path, TIEBitmap& out, QString* error, QSize maxSize) {
    Params = TIOParams();
    out.Clear();
    QByteArray data;
    if (!ReadWholeFile(path, data, error)) return false;
    TIOFileType type = FileTypeFromContent(data.left(64));
    if (type == ioUnknown) type = FileTypeFromExtension(path);
    Params.FileType = type;
    if (type == ioJPEG) Params.EXIF_Orientation = ReadExifOrientation(data);
    const bool turn = AdjustOrientation && Params.EXIF_Orientation != 1;
    // The box is meant for the upright picture; a transposing orientation swaps the stored sides.
    if (turn && Params.EXIF_Orientation >= 5) maxSize.transpose();
    bool ok = false;
    switch (type) {
    case ioJPEG:
        ok = LoadJpeg(path, data, maxSize, Params, out, error);
        break;
    case ioPNG:
        ok = LoadPng(path, data, Params, out, error);
        break;
    default:
        SetError(error, QStringLiteral("\"%1\" is not a picture in a format that can be read.").arg(path));
        return false;
    }
    if (!ok) {
        out.Clear();
        return false;
    }
    if (turn) ApplyOrientation(out, Params.EXIF_Orientation);
    return true;
}

bool TImageIO::SaveToFile(const QString& path, const TIEBitmap& bitmap, QString* error, int jpegQuality) {
    if (bitmap.IsEmpty()) {
        SetError(error, QStringLiteral("Cannot save \"%1\": the picture is empty.").arg(path));
        return false;
    }
    const TIOFileType type = FileTypeFromExtension(path);
    if (type == ioJPEG) {
        auto state = std::make_unique<TJpegEncode>();
        if (!EncodeJpegInto(*state, bitmap.Image(), jpegQuality)) {
            SetError(error, QStringLiteral("Cannot save \"%1\": %2.")
                                .arg(path, QString::fromLocal8Bit(state->err.message)));
            return false;
        }
        return WriteAtomically(
            path,
            QByteArray::fromRawData(reinterpret_cast<const char*>(state->buffer), qsizetype(state->size)),
            error);
    }
    if (type == ioPNG) {
        auto state = std::make_unique<TPngState>();
        if (!EncodePngInto(*state, bitmap.Image())) {
            SetError(
                error,
                QStringLiteral("Cannot save \"%1\": %2.").arg(path, QString::fromLocal8Bit(state->message)));
            return false;
        }
        return WriteAtomically(path, state->output, error);
    }
    SetError(error, QStringLiteral("Cannot save \"%1\": pictures are saved as JPEG or PNG only.").arg(path));
    return false;
}
