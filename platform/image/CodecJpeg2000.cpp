// JPEG 2000 (JP2 files and bare code streams) through OpenJPEG, read from memory in strict mode so a cut-off
// stream is an error, and decoded at a reduced resolution level when a smaller picture is enough; written
// losslessly.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

using namespace ImageCodecs;

namespace {

// Read cursor over a byte array that the caller keeps alive; pos never passes data->size(), and
// firstError holds OpenJPEG's first error text for the message shown to the user.
struct TOpjInput {
    const QByteArray* data = nullptr;
    OPJ_SIZE_T pos = 0;
    QString firstError;
};

// Gives a short read at the tail and (OPJ_SIZE_T)-1 once nothing is left, which OpenJPEG takes as
// the end of the stream. With 100 bytes, pos 90 and count 32, it copies 10 bytes and the next call
// returns -1.
OPJ_SIZE_T OpjRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* in = static_cast<TOpjInput*>(user);
    const auto size = OPJ_SIZE_T(in->data->size());
    if (in->pos >= size) return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = std::min(count, size - in->pos);
    std::memcpy(buffer, in->data->constData() + in->pos, n);
    in->pos += n;
    return n;
}

// The position is clamped into 0..size even when the skip fails, and -1 is returned whenever the
// full count could not be moved. With pos 90, size 100 and count 20, pos becomes 100 and the
// result is -1.
OPJ_OFF_T OpjSkip(OPJ_OFF_T count, void* user) {
    auto* in = static_cast<TOpjInput*>(user);
    const auto size = OPJ_OFF_T(in->data->size());
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(OPJ_OFF_T(in->pos) + count, 0, size);
    const OPJ_OFF_T moved = target - OPJ_OFF_T(in->pos);
    in->pos = OPJ_SIZE_T(target);
    return moved == count ? count : -1;
}

// An offset equal to the size is accepted and leaves the cursor at the end.
OPJ_BOOL OpjSeek(OPJ_OFF_T offset, void* user) {
    auto* in = static_cast<TOpjInput*>(user);
    if (offset < 0 || offset > OPJ_OFF_T(in->data->size())) return OPJ_FALSE;
    in->pos = OPJ_SIZE_T(offset);
    return OPJ_TRUE;
}

// Only the first message is kept; later ones are dropped.
void OpjError(const char* message, void* user) {
    auto* in = static_cast<TOpjInput*>(user);
    if (in->firstError.isEmpty()) in->firstError = QString::fromLocal8Bit(message).trimmed();
}

// Warnings and informational messages are thrown away.
void OpjQuiet(const char*, void*) {}

// Deleters for std::unique_ptr, so the codec, stream and image are freed on every early return.
struct TCodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TStreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// A component sample scaled to 0..255.
inline int To8Bit(OPJ_INT32 v, const opj_image_comp_t& c) {
    // A signed sample is shifted up by half its range, so 8-bit -128 becomes 0. Deeper samples
    // drop their low bits, so 12-bit 4095 becomes 255. Shallower ones are stretched, so 4-bit 15
    // becomes 15*255/15 = 255.
    if (c.sgnd) v += 1 << (c.prec - 1);
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8 && c.prec > 0)
        v = v * 255 / ((1 << c.prec) - 1);
    // Samples outside their declared precision are clamped rather than wrapped.
    return std::clamp(v, 0, 255);
}

// Writing: the stream grows as the encoder writes, skips and seeks.
struct TOpjOutput {
    // Encoded bytes; pos can sit below data.size() after the encoder seeks back to patch earlier
    // bytes.
    QByteArray data;
    OPJ_SIZE_T pos = 0;
    QString firstError;
};

// Grows the array to cover pos + count and overwrites whatever lies there, so a write after a
// backward seek replaces bytes in place; it always reports the whole count as written.
OPJ_SIZE_T OpjWrite(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* out = static_cast<TOpjOutput*>(user);
    const OPJ_SIZE_T end = out->pos + count;
    if (end > OPJ_SIZE_T(out->data.size())) out->data.resize(qsizetype(end));
    std::memcpy(out->data.data() + out->pos, buffer, count);
    out->pos = end;
    return count;
}

// A negative target fails; a target past the end grows the array to it.
OPJ_OFF_T OpjSkipOut(OPJ_OFF_T count, void* user) {
    auto* out = static_cast<TOpjOutput*>(user);
    const OPJ_OFF_T target = OPJ_OFF_T(out->pos) + count;
    if (target < 0) return -1;
    if (target > OPJ_OFF_T(out->data.size())) out->data.resize(qsizetype(target));
    out->pos = OPJ_SIZE_T(target);
    return count;
}

// Seeking past the end grows the array, so a later write there has room.
OPJ_BOOL OpjSeekOut(OPJ_OFF_T offset, void* user) {
    auto* out = static_cast<TOpjOutput*>(user);
    if (offset < 0) return OPJ_FALSE;
    if (offset > OPJ_OFF_T(out->data.size())) out->data.resize(qsizetype(offset));
    out->pos = OPJ_SIZE_T(offset);
    return OPJ_TRUE;
}

// Same first-message rule as for reading, kept on the output sink.
void OpjErrorOut(const char* message, void* user) {
    auto* out = static_cast<TOpjOutput*>(user);
    if (out->firstError.isEmpty()) out->firstError = QString::fromLocal8Bit(message).trimmed();
}

} // namespace

bool ImageCodecs::LoadJpeg2000(const TSource& src, TIEBitmap& out) {
    TOpjInput input;
    input.data = &src.data;
    // Prefers OpenJPEG's own first error text over the fallback phrase.
    auto damaged = [&](const char* fallback) {
        SetError(src.error, DamagedText(src.path, input.firstError.isEmpty() ? QString::fromLatin1(fallback)
                                                                             : input.firstError));
        return false;
    };
    // The length of 8 is needed because the literal holds NULs, which would otherwise end it.
    // Without the JP2 signature box, the data is read as a bare code stream.
    const bool jp2 = src.data.startsWith(QByteArray("\0\0\0\x0CjP  ", 8));
    std::unique_ptr<opj_codec_t, TCodecFree> codec(
        opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    // OPJ_TRUE makes this an input stream.
    std::unique_ptr<opj_stream_t, TStreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!codec || !stream) return damaged("the decoder cannot start");
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    // Telling OpenJPEG the total length lets it bound its seeks and skips.
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(src.data.size()));
    opj_stream_set_read_function(stream.get(), OpjRead);
    opj_stream_set_skip_function(stream.get(), OpjSkip);
    opj_stream_set_seek_function(stream.get(), OpjSeek);
    opj_set_error_handler(codec.get(), OpjError, &input);
    opj_set_warning_handler(codec.get(), OpjQuiet, nullptr);
    opj_set_info_handler(codec.get(), OpjQuiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return damaged("the decoder cannot start");
    // Set after opj_setup_decoder, so that a cut-off stream fails instead of decoding partially.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
    opj_image_t* rawImage = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &rawImage);
    // Wrapped before the check, so a partly made image is freed on failure too.
    std::unique_ptr<opj_image_t, TImageFree> image(rawImage);
    if (!header || !image) return damaged("the header cannot be read");
    // Computed in 64 bits from the canvas corners; an inverted canvas gives a negative size that
    // the clamps turn into 0.
    const qint64 w = qint64(image->x1) - image->x0, h = qint64(image->y1) - image->y0;
    src.params.OriginalWidth = int(std::clamp<qint64>(w, 0, INT32_MAX));
    src.params.OriginalHeight = int(std::clamp<qint64>(h, 0, INT32_MAX));
    if (image->numcomps < 1) return damaged("the picture has no colour components");
    src.params.SamplesPerPixel = int(image->numcomps);
    if (image->comps) src.params.BitsPerSample = int(image->comps[0].prec);
    // A header-only request stops after the parameters above are filled in.
    if (src.headerOnly) return true;
    if (!CheckSize(src, w, h)) return false;
    // Each resolution level halves both sides; decode the smallest level still at least the fitted size.
    int reduce = 0;
    if (src.box.width() > 0 || src.box.height() > 0) {
        // Stays at 1, meaning no reduction, when the code-stream info is unavailable.
        int levels = 1;
        if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get())) {
            if (info->m_default_tile_info.tccp_info)
                levels = int(info->m_default_tile_info.tccp_info[0].numresolutions);
            opj_destroy_cstr_info(&info);
        }
        const QSize need = NeededSize(int(w), int(h), src.box, src.bound);
        // Each step checks the size at the next level, rounded up. For 4000 x 3000 with a need of
        // 900 x 700: at level 1 it is 2000 x 1500 and at level 2 it is 1000 x 750, both enough.
        // Level 3 gives 500 wide, which is too small, so reduce stays 2. The loop never goes past
        // levels - 1 or 8.
        while (reduce + 1 < levels && reduce < 8 &&
               ((w + (2LL << reduce) - 1) >> (reduce + 1)) >= need.width() &&
               ((h + (2LL << reduce) - 1) >> (reduce + 1)) >= need.height())
            ++reduce;
        if (reduce > 0) opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(reduce));
    }
    // OpenJPEG holds each component as 32-bit samples while it decodes.
    const qint64 reducedW = (w + (qint64(1) << reduce) - 1) >> reduce,
                 reducedH = (h + (qint64(1) << reduce) - 1) >> reduce;
    qint64 samples = 0;
    // Sums the samples of every component at the reduced size, dividing by its subsampling. A
    // factor of 0 is treated as 1 to avoid dividing by zero.
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const qint64 dx = std::max<qint64>(image->comps[c].dx, 1),
                     dy = std::max<qint64>(image->comps[c].dy, 1);
        samples += ((reducedW + dx - 1) / dx) * ((reducedH + dy - 1) / dy);
    }
    // Beside them its tiles' and code blocks' own buffers take about half a byte a sample.
    if (!Reserve(src, reducedW, reducedH, reducedW * reducedH * 4, samples * 4 + samples / 2)) return false;
    // Both calls must succeed; opj_end_decompress reads to the end of the code stream.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return damaged("the pixel data cannot be read");
    const opj_image_comp_t* comps = image->comps;
    const int n = int(image->numcomps);
    // Every component must hold data after decoding. A precision of 1..31 keeps the shifts in
    // To8Bit defined.
    for (int c = 0; c < n; ++c)
        if (!comps[c].data || comps[c].w == 0 || comps[c].h == 0 || comps[c].prec < 1 || comps[c].prec > 31)
            return damaged("a colour component is missing");
    // The output takes the first component's decoded size, which already reflects the reduction.
    const int ow = int(comps[0].w), oh = int(comps[0].h);
    const bool colour = n >= 3;
    // Alpha is the fourth component of a colour picture or the second of a grey one. A
    // four-component CMYK picture is excluded below, since its fourth component is black.
    const int alphaComp = (colour && n >= 4) ? 3 : (!colour && n >= 2 ? 1 : -1);
    const bool ycc = image->color_space == OPJ_CLRSPC_SYCC;
    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && n >= 4;
    const bool alpha = alphaComp >= 0 && !cmyk;
    QImage result(ow, oh, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull()) {
        SetError(src.error, NoMemoryText(src.path, ow, oh));
        return false;
    }
    // Components may be subsampled against the first one (YCbCr 4:2:0 and the like).
    auto sample = [&](int c, int x, int y) {
        const opj_image_comp_t& k = comps[c];
        const int cx = std::min(int(qint64(x) * comps[0].dx / k.dx), int(k.w) - 1);
        const int cy = std::min(int(qint64(y) * comps[0].dy / k.dy), int(k.h) - 1);
        return To8Bit(k.data[size_t(cy) * k.w + size_t(cx)], k);
    };
    for (int y = 0; y < oh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(result.scanLine(y));
        for (int x = 0; x < ow; ++x) {
            int r, g, b;
            if (colour) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (ycc) {
                    // Full-range YCbCr to RGB with the well-known BT.601 factors; Y 128 with Cb =
                    // Cr = 128 gives grey 128.
                    const double yy = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(int(yy + 1.402 * cr + 0.5), 0, 255);
                    g = std::clamp(int(yy - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
                    b = std::clamp(int(yy + 1.772 * cb + 0.5), 0, 255);
                } else if (cmyk) {
                    // k is the inverse of the black ink, and each colour is its inverse ink scaled
                    // by it. C 0 with K 0 gives 255, white.
                    const int k = 255 - sample(3, x, y);
                    r = (255 - r) * k / 255;
                    g = (255 - g) * k / 255;
                    b = (255 - b) * k / 255;
                }
            } else {
                r = g = b = sample(0, x, y);
            }
            const uint32_t a = alpha ? uint32_t(sample(alphaComp, x, y)) : 255u;
            // Packs 0xAARRGGBB as Qt's 32-bit formats hold it. Format_RGB32 also needs the 255
            // alpha written here.
            row[x] = a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
    out.Image() = std::move(result);
    return true;
}

bool ImageCodecs::EncodeJpeg2000(const QImage& source, bool codeStream, QByteArray& out, QString& why) {
    // Any other format, premultiplied ARGB included, is converted to straight ARGB32 when it has
    // alpha, or to RGB32 otherwise.
    const QImage image =
        source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
            ? source
            : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const bool alpha = image.format() == QImage::Format_ARGB32;
    const int components = alpha ? 4 : 3;
    // Four entries cover the most components used; the memset zeroes the fields not set below.
    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    for (int c = 0; c < components; ++c) {
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = OPJ_UINT32(w);
        parms[c].h = OPJ_UINT32(h);
        parms[c].prec = 8;
        parms[c].sgnd = 0;
    }
    std::unique_ptr<opj_image_t, TImageFree> img(
        opj_image_create(OPJ_UINT32(components), parms, OPJ_CLRSPC_SRGB));
    if (!img) {
        why = QStringLiteral("out of memory");
        return false;
    }
    img->x0 = img->y0 = 0;
    img->x1 = OPJ_UINT32(w);
    img->y1 = OPJ_UINT32(h);
    // Marks the fourth component as opacity, so it is not taken for a colour.
    if (alpha) img->comps[3].alpha = 1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Row-major index; with subsampling 1, each component row is exactly w samples.
            const size_t at = size_t(y) * w + x;
            img->comps[0].data[at] = qRed(row[x]);
            img->comps[1].data[at] = qGreen(row[x]);
            img->comps[2].data[at] = qBlue(row[x]);
            if (alpha) img->comps[3].data[at] = qAlpha(row[x]);
        }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    // Lossless, one layer; as many resolution levels as the smaller side allows.
    params.tcp_numlayers = 1;
    // A rate of 0 for the single layer keeps every bit, and cp_disto_alloc makes the rate apply.
    // tcp_mct turns on the colour transform across the first three components.
    params.tcp_rates[0] = 0;
    params.cp_disto_alloc = 1;
    params.tcp_mct = 1;
    // Drops levels until the smallest one is at least a pixel on the shorter side. From the
    // default, a 20 x 40 picture stops when 16 <= 20; a 1 x 1 picture ends at a single level.
    while (params.numresolution > 1 && (1 << (params.numresolution - 1)) > std::min(w, h))
        --params.numresolution;

    // Declared before the codec and the stream, so it is destroyed after them.
    TOpjOutput sink;
    std::unique_ptr<opj_codec_t, TCodecFree> codec(
        opj_create_compress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    opj_set_error_handler(codec.get(), OpjErrorOut, &sink);
    opj_set_warning_handler(codec.get(), OpjQuiet, nullptr);
    opj_set_info_handler(codec.get(), OpjQuiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &params, img.get())) {
        why = sink.firstError.isEmpty() ? QStringLiteral("the encoder refused the picture") : sink.firstError;
        return false;
    }
    // OPJ_FALSE makes this an output stream, buffered in 64 KiB pieces.
    std::unique_ptr<opj_stream_t, TStreamFree> stream(opj_stream_create(1 << 16, OPJ_FALSE));
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), OpjWrite);
    opj_stream_set_skip_function(stream.get(), OpjSkipOut);
    opj_stream_set_seek_function(stream.get(), OpjSeekOut);
    // Start, encode and end must run in this order; the first failure stops the rest.
    const bool ok = opj_start_compress(codec.get(), img.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
    if (!ok) {
        why =
            sink.firstError.isEmpty() ? QStringLiteral("the picture could not be encoded") : sink.firstError;
        return false;
    }
    // Only the bytes move out; the sink is not used again.
    out = std::move(sink.data);
    return true;
}
