// JPEG and PNG through libjpeg and libpng. Their error handlers jump out of the library, so each codec keeps
// its non-trivial objects in a heap state block that outlives the jump; setjmp's callers hold plain values.
#include "platform/image/ImageCodecs.h"
#include "platform/image/JpegEighth.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
// jerror.h after jpeglib.h: the message codes, to tell a premature end of the data from harmless warnings.
#include <jerror.h>
#include <png.h>

using namespace ImageCodecs;

namespace {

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
    // Scales the decoded rows to the fitted size as they come.
    std::unique_ptr<TRowResampler> resampler;
    bool tooLarge = false;
    bool implausible = false;
    bool noMemory = false;
    bool reserveFailed = false; // the error is set
};

// A Huffman-coded JPEG spends at least a bit on every 8 x 8 block of every scan that codes its colours; 4096
// pixels a byte leaves room even for arithmetic coding of a smooth picture. libjpeg fills what a short file
// lacks with grey and allocates the whole picture (a progressive one twice) first.
constexpr qint64 kJpegPixelsPerByte = 4096;

constexpr J_COLOR_SPACE kJpegBgra =
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    JCS_EXT_BGRA;
#else
    JCS_EXT_ARGB;
#endif

// What the header tells besides the pixels.
void ReadJpegParams(const jpeg_decompress_struct& cinfo, TIOParams& params) {
    params.OriginalWidth = int(cinfo.image_width);
    params.OriginalHeight = int(cinfo.image_height);
    params.BitsPerSample = cinfo.data_precision;
    params.SamplesPerPixel = cinfo.num_components;
    // Only a JFIF density in dots per inch (1) or per centimetre (2) is a resolution; 0 gives an aspect.
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0 &&
        (cinfo.density_unit == 1 || cinfo.density_unit == 2)) {
        const double perInch = cinfo.density_unit == 1 ? 1.0 : 2.54;
        params.DpiX = int(std::lround(cinfo.X_density * perInch));
        params.DpiY = int(std::lround(cinfo.Y_density * perInch));
    }
}

// Memory libjpeg keeps while it decodes the whole picture: some rows of each component for a single scan,
// every coefficient of the picture until the last of several scans.
qint64 JpegDecodeWork(const jpeg_decompress_struct& cinfo) {
    qint64 work = qint64(cinfo.image_width) * cinfo.num_components * 64;
    if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo)))
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& k = cinfo.comp_info[c];
            const qint64 blocksW =
                (qint64(cinfo.image_width) * k.h_samp_factor + 8 * cinfo.max_h_samp_factor - 1) /
                (8 * cinfo.max_h_samp_factor);
            const qint64 blocksH =
                (qint64(cinfo.image_height) * k.v_samp_factor + 8 * cinfo.max_v_samp_factor - 1) /
                (8 * cinfo.max_v_samp_factor);
            work += (blocksW + 1) * (blocksH + 1) * qint64(DCTSIZE2 * sizeof(JCOEF));
        }
    return work;
}

// Decodes into s.image. All locals past setjmp are plain values: the error handler jumps back here.
bool DecodeJpegInto(TJpegDecode& s, const TSource& src) {
    const QByteArray& data = src.data;
    TIOParams& params = src.params;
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
    ReadJpegParams(s.cinfo, params);
    if (src.headerOnly) {
        jpeg_destroy_decompress(&s.cinfo);
        return true;
    }
    const qint64 pixels = qint64(s.cinfo.image_width) * s.cinfo.image_height;
    if (pixels > TImageIO::MaxPixels) {
        s.tooLarge = true;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    if (pixels > kAlwaysPlausiblePixels && pixels / kJpegPixelsPerByte > data.size()) {
        s.implausible = true;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : kJpegBgra;
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = 1;
    const QSize stored(int(s.cinfo.image_width), int(s.cinfo.image_height));
    // A picture to be made at its fitted size is scaled from the decoded rows as they come.
    QSize fitted = src.fit && !cmyk ? FittedSize(stored.width(), stored.height(), src.box) : QSize();
    if (fitted == stored) fitted = QSize();
    if (src.box.width() > 0 || src.box.height() > 0) {
        const QSize need =
            fitted.isValid() ? fitted : NeededSize(stored.width(), stored.height(), src.box, src.bound);
        // The smallest of libjpeg-turbo's vectorised scales (an eighth, a quarter, a half, the whole) that
        // still gives the needed size: the inverse DCT then makes the reduced picture directly, and fewer
        // pixels are converted and stored. The scales between run in plain C and cost more than the next
        // larger vectorised one, scaling to a fitted size included (measured by bench_slide_load).
        for (unsigned m : {1u, 2u, 4u}) {
            // libjpeg rounds the reduced size up.
            if ((s.cinfo.image_width * m + 7) / 8 >= unsigned(need.width()) &&
                (s.cinfo.image_height * m + 7) / 8 >= unsigned(need.height())) {
                s.cinfo.scale_num = m;
                s.cinfo.scale_denom = 8;
                break;
            }
        }
    }
    s.cinfo.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&s.cinfo);
    const QSize decoded(int(s.cinfo.output_width), int(s.cinfo.output_height));
    // An eighth goes its own quicker way and is scaled afterwards.
    const bool stream = fitted.isValid() && decoded != fitted && TRowResampler::Streams(src.fitFilter) &&
                        !(s.cinfo.scale_num == 1 && s.cinfo.scale_denom == 8);
    const QSize size = stream ? fitted : decoded;
    // A picture of the same size is decoded into the memory of the last one; otherwise the old picture goes
    // before the memory for the new one is drawn.
    const bool reuse =
        s.image.size() == size && s.image.format() == QImage::Format_RGB32 && s.image.isDetached();
    if (!reuse) s.image = QImage();
    qint64 work = JpegDecodeWork(s.cinfo);
    if (stream)
        work += TRowResampler::WorkBytes(decoded.width(), decoded.height(), size.width(), size.height(),
                                         src.fitFilter);
    if (!Reserve(src, size.width(), size.height(), qint64(size.width()) * size.height() * 4, work)) {
        s.reserveFailed = true;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    if (!reuse) s.image = QImage(size, QImage::Format_RGB32);
    if (s.image.isNull()) {
        s.noMemory = true;
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    // An eighth (a thumbnail, a photo in a small view) needs little of what libjpeg decodes.
    if (!cmyk && s.cinfo.scale_num == 1 && s.cinfo.scale_denom == 8 && JpegEighth::Decode(s.cinfo, s.image)) {
        jpeg_destroy_decompress(&s.cinfo);
        return true;
    }
    if (stream) {
        s.resampler = std::make_unique<TRowResampler>(decoded.width(), decoded.height(), s.image,
                                                      src.fitFilter, src.scaleBeside);
        if (!s.resampler->IsValid()) {
            s.noMemory = true;
            jpeg_destroy_decompress(&s.cinfo);
            return false;
        }
    }
    jpeg_start_decompress(&s.cinfo);
    if (stream) {
        while (s.cinfo.output_scanline < s.cinfo.output_height) {
            JSAMPROW rowPtr = reinterpret_cast<JSAMPROW>(s.resampler->Row());
            jpeg_read_scanlines(&s.cinfo, &rowPtr, 1);
            s.resampler->Push();
        }
        s.resampler->Finish();
        jpeg_finish_decompress(&s.cinfo);
        jpeg_destroy_decompress(&s.cinfo);
        return true;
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

} // namespace

bool ImageCodecs::LoadJpeg(const TSource& src, TIEBitmap& out) {
    auto state = std::make_unique<TJpegDecode>();
    state->image = std::move(out.Image());
    out.Clear();
    if (!DecodeJpegInto(*state, src)) {
        if (state->reserveFailed)
            return false;
        else if (state->tooLarge)
            SetError(src.error, TooLargeText(src.path, src.params.OriginalWidth, src.params.OriginalHeight));
        else if (state->implausible)
            CheckPlausibleSize(src, src.params.OriginalWidth, src.params.OriginalHeight, src.data.size(),
                               kJpegPixelsPerByte);
        else if (state->noMemory)
            SetError(src.error,
                     NoMemoryText(src.path, state->cinfo.output_width, state->cinfo.output_height));
        else
            SetError(src.error, DamagedText(src.path, QString::fromLocal8Bit(state->err.message)));
        return false;
    }
    if (src.headerOnly) return true;
    out.Image() = std::move(state->image);
    return true;
}

namespace {

// A compressor into memory for rows of Qt's 32-bit RGB (the fourth byte unused) at the given quality.
void SetUpJpegCompress(jpeg_compress_struct& c, unsigned char** buffer, unsigned long* size, int width,
                       int height, int quality) {
    jpeg_mem_dest(&c, buffer, size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    c.in_color_space = JCS_EXT_BGRX;
#else
    c.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, std::clamp(quality, 1, 100), TRUE);
}

// A JPEG passed from the decoder to the encoder row by row. Both libraries' objects and the rows live here,
// beyond the error handler's jump.
struct TJpegRecode {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    TJpegError err{};
    bool inMade = false, outMade = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row;
    QImage preview;
    std::unique_ptr<TRowResampler> previewRows;
    bool tooLarge = false;
    bool implausible = false;
    bool notPassable = false; // CMYK: its colours are converted on the way, which the whole decode does
    bool reserveFailed = false;
    ~TJpegRecode() { std::free(buffer); }
    void Destroy() {
        if (inMade) jpeg_destroy_decompress(&in);
        if (outMade) jpeg_destroy_compress(&out);
        inMade = outMade = false;
    }
};

bool RecodeJpegInto(TJpegRecode& s, const TSource& src, int quality, QSize previewBox) {
    s.in.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = JpegErrorExit;
    s.err.pub.emit_message = JpegEmitMessage;
    s.out.err = &s.err.pub;
    if (setjmp(s.err.jump)) {
        s.Destroy();
        return false;
    }
    jpeg_create_decompress(&s.in);
    s.inMade = true;
    jpeg_mem_src(&s.in, reinterpret_cast<const unsigned char*>(src.data.constData()),
                 (unsigned long)src.data.size());
    jpeg_read_header(&s.in, TRUE);
    ReadJpegParams(s.in, src.params);
    const qint64 w = s.in.image_width, h = s.in.image_height;
    if (w * h > TImageIO::MaxPixels) {
        s.tooLarge = true;
        s.Destroy();
        return false;
    }
    if (w * h > kAlwaysPlausiblePixels && w * h / kJpegPixelsPerByte > src.data.size()) {
        s.implausible = true;
        s.Destroy();
        return false;
    }
    if (s.in.jpeg_color_space == JCS_CMYK || s.in.jpeg_color_space == JCS_YCCK) {
        s.notPassable = true;
        s.Destroy();
        return false;
    }
    s.in.out_color_space = kJpegBgra;
    s.in.dct_method = JDCT_ISLOW;
    const QSize preview = previewBox.isValid() ? FittedSize(int(w), int(h), previewBox) : QSize();
    // The encoder keeps a band of rows of each component, and the file it makes grows to about the size of
    // the one read.
    const qint64 work = JpegDecodeWork(s.in) + w * 4 + w * 3 * 16 * 2 + src.data.size() +
                        (preview.isValid() ? TRowResampler::WorkBytes(int(w), int(h), preview.width(),
                                                                      preview.height(), rfTriangle)
                                           : 0);
    if (!Reserve(src, w, h, preview.isValid() ? qint64(preview.width()) * preview.height() * 4 : 0, work)) {
        s.reserveFailed = true;
        s.Destroy();
        return false;
    }
    s.row.resize(size_t(w) * 4);
    if (preview.isValid()) {
        // Without the memory for it there is no preview; the record is made all the same.
        s.preview = QImage(preview, QImage::Format_RGB32);
        if (!s.preview.isNull() && preview != QSize(int(w), int(h))) {
            s.previewRows = std::make_unique<TRowResampler>(int(w), int(h), s.preview, rfTriangle);
            if (!s.previewRows->IsValid()) {
                s.previewRows.reset();
                s.preview = QImage();
            }
        }
    }
    jpeg_create_compress(&s.out);
    s.outMade = true;
    SetUpJpegCompress(s.out, &s.buffer, &s.size, w, h, quality);
    jpeg_start_decompress(&s.in);
    jpeg_start_compress(&s.out, TRUE);
    while (s.in.output_scanline < s.in.output_height) {
        JSAMPROW rowPtr = s.row.data();
        jpeg_read_scanlines(&s.in, &rowPtr, 1);
        jpeg_write_scanlines(&s.out, &rowPtr, 1);
        if (s.previewRows) {
            std::memcpy(s.previewRows->Row(), s.row.data(), s.row.size());
            s.previewRows->Push();
        } else if (!s.preview.isNull()) {
            std::memcpy(s.preview.scanLine(int(s.in.output_scanline) - 1), s.row.data(), s.row.size());
        }
    }
    if (s.previewRows) s.previewRows->Finish();
    jpeg_finish_decompress(&s.in);
    jpeg_finish_compress(&s.out);
    s.Destroy();
    return true;
}

} // namespace

TPassResult ImageCodecs::RecodeJpeg(const TSource& src, int quality, QByteArray& out, QSize previewBox,
                                    TIEBitmap* preview) {
    out.clear();
    auto state = std::make_unique<TJpegRecode>();
    if (!RecodeJpegInto(*state, src, quality, previewBox)) {
        if (state->notPassable) return TPassResult::NotPassable;
        if (state->reserveFailed) return TPassResult::Failed;
        if (state->tooLarge)
            SetError(src.error, TooLargeText(src.path, src.params.OriginalWidth, src.params.OriginalHeight));
        else if (state->implausible)
            CheckPlausibleSize(src, src.params.OriginalWidth, src.params.OriginalHeight, src.data.size(),
                               kJpegPixelsPerByte);
        else
            SetError(src.error, DamagedText(src.path, QString::fromLocal8Bit(state->err.message)));
        return TPassResult::Failed;
    }
    out = QByteArray(reinterpret_cast<const char*>(state->buffer), qsizetype(state->size));
    if (preview) preview->Image() = std::move(state->preview);
    return TPassResult::Done;
}

namespace {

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
    SetUpJpegCompress(s.cinfo, &s.buffer, &s.size, image.width(), image.height(), quality);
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
    // Reduced decoding: one row as libpng gives it and the sums of the output row being made.
    std::vector<uint8_t> row;
    std::vector<uint64_t> sums;
    QByteArray output;
    bool tooLarge = false;
    bool implausible = false;
    bool noMemory = false;
    bool reserveFailed = false; // the error is set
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

// libpng takes a chunk's declared length in memory before it reads the chunk, so a few damaged bytes can
// ask for gigabytes; the chunks before the pixel data, which it reads whole, are checked to fit the file.
bool ChunksBeforePixelsFit(const TPngState& s) {
    size_t pos = 8; // the signature
    while (pos + 8 <= s.size) {
        const uint32_t length = Be32(s.data + pos);
        if (std::memcmp(s.data + pos + 4, "IDAT", 4) == 0) return true;
        if (length > s.size - pos - 8) return false;
        pos += 8 + size_t(length) + 4;
    }
    return true; // a file without pixel data fails in libpng on its own
}

// The whole picture at a k-th of its size: each output pixel is the mean of the k x k pixels it stands for
// (colours weighted by their opacity), made row by row as libpng gives the rows, so only the reduced picture
// is ever held.
void ReadPngReduced(TPngState& s, png_structp png, int w, int h, int k, bool alpha) {
    const int ow = (w + k - 1) / k, oh = (h + k - 1) / k;
    s.row.resize(size_t(w) * 4);
    s.sums.assign(size_t(ow) * 4, 0);
    for (int oy = 0; oy < oh; ++oy) {
        const int rows = std::min(k, h - oy * k);
        for (int i = 0; i < rows; ++i) {
            png_read_row(png, s.row.data(), nullptr);
            // The rows hold 0xAARRGGBB values, as the picture does.
            const uint8_t* p = s.row.data();
            for (int x = 0; x < w; ++x, p += 4) {
                uint32_t v;
                std::memcpy(&v, p, 4);
                uint64_t* sum = &s.sums[size_t(x / k) * 4];
                const uint64_t a = alpha ? v >> 24 : 255;
                sum[0] += (v & 0xff) * a;
                sum[1] += (v >> 8 & 0xff) * a;
                sum[2] += (v >> 16 & 0xff) * a;
                sum[3] += a;
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(s.image.scanLine(oy));
        for (int ox = 0; ox < ow; ++ox) {
            uint64_t* sum = &s.sums[size_t(ox) * 4];
            const uint64_t count = uint64_t(rows) * uint64_t(std::min(k, w - ox * k));
            uint32_t value = 0;
            if (sum[3] > 0) {
                value = uint32_t((sum[3] + count / 2) / count) << 24;
                for (int c = 0; c < 3; ++c) value |= uint32_t((sum[c] + sum[3] / 2) / sum[3]) << (8 * c);
            }
            out[ox] = alpha ? value : value | 0xff000000u;
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
    }
}

bool DecodePngInto(TPngState& s, const TSource& src) {
    TIOParams& params = src.params;
    if (!ChunksBeforePixelsFit(s)) {
        std::snprintf(s.message, sizeof s.message, "the data ends too early");
        return false;
    }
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
    params.BitsPerSample = depth;
    params.SamplesPerPixel = png_get_channels(png, info);
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        params.DpiX = DpiFromDotsPerMetre(resX);
        params.DpiY = DpiFromDotsPerMetre(resY);
    }
    if (src.headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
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
    // An interlaced picture is put together pass by pass, so it is decoded whole; a plain one decodes at a
    // whole fraction of its size when a smaller picture is enough.
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    int k = 1;
    if (!interlaced && (src.box.width() > 0 || src.box.height() > 0)) {
        const QSize need = NeededSize(int(w), int(h), src.box, src.bound);
        k = int(std::max<png_uint_32>(
            1, std::min(w / png_uint_32(need.width()), h / png_uint_32(need.height()))));
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected pixel layout");
    const int ow = int((w + png_uint_32(k) - 1) / png_uint_32(k)),
              oh = int((h + png_uint_32(k) - 1) / png_uint_32(k));
    const qint64 work = k > 1 ? qint64(w) * 4 + qint64(ow) * 32 : qint64(h) * qint64(sizeof(png_bytep));
    if (!Reserve(src, ow, oh, qint64(ow) * oh * 4, work)) {
        s.reserveFailed = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    s.image = QImage(ow, oh, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (s.image.isNull()) {
        s.noMemory = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (k > 1) {
        ReadPngReduced(s, png, int(w), int(h), k, alpha);
    } else {
        s.rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) s.rows[y] = s.image.scanLine(int(y));
        png_read_image(png, s.rows.data());
    }
    // Chunks after the pixel data carry nothing we show; a missing end chunk does not spoil the picture.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool ImageCodecs::LoadPng(const TSource& src, TIEBitmap& out) {
    auto state = std::make_unique<TPngState>();
    state->data = reinterpret_cast<const uint8_t*>(src.data.constData());
    state->size = size_t(src.data.size());
    if (!DecodePngInto(*state, src)) {
        const TIOParams& p = src.params;
        if (state->reserveFailed)
            return false;
        else if (state->tooLarge)
            SetError(src.error, TooLargeText(src.path, p.OriginalWidth, p.OriginalHeight));
        else if (state->implausible)
            SetError(src.error,
                     DamagedText(src.path, QStringLiteral("the file is far too short for %1 x %2 pixels")
                                               .arg(p.OriginalWidth)
                                               .arg(p.OriginalHeight)));
        else if (state->noMemory)
            SetError(src.error, NoMemoryText(src.path, p.OriginalWidth, p.OriginalHeight));
        else
            SetError(src.error, DamagedText(src.path, QString::fromLocal8Bit(state->message)));
        return false;
    }
    out.Image() = std::move(state->image);
    return true;
}

namespace {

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

} // namespace

bool ImageCodecs::EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString& why) {
    auto state = std::make_unique<TJpegEncode>();
    if (!EncodeJpegInto(*state, image, quality)) {
        why = QString::fromLocal8Bit(state->err.message);
        return false;
    }
    out = QByteArray(reinterpret_cast<const char*>(state->buffer), qsizetype(state->size));
    return true;
}

bool ImageCodecs::EncodePng(const QImage& image, QByteArray& out, QString& why) {
    auto state = std::make_unique<TPngState>();
    if (!EncodePngInto(*state, image)) {
        why = QString::fromLocal8Bit(state->message);
        return false;
    }
    out = std::move(state->output);
    return true;
}
