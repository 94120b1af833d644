// JPEG XR (HD Photo) through jxrlib, run in the decoding helper program: the decoder's own format converter
// turns whatever the file stores into 8-bit blue, green, red (and alpha) rows; the picture's resolution
// pyramid gives reduced decoding by powers of two.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <JXRGlue.h>

using namespace ImageCodecs;

namespace {

struct TJxrDecoder {
    PKImageDecode* decoder = nullptr;
    PKFormatConverter* converter = nullptr;
    ~TJxrDecoder() {
        if (converter) converter->Release(&converter);
        if (decoder) decoder->Release(&decoder);
    }
};

// jxrlib reads past the end of a cut-off file without noticing: the container's directory says where the
// picture's (and the alpha plane's) coded data lie, and they must lie inside the file.
bool StreamsInside(const QByteArray& data) {
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const uint64_t size = uint64_t(data.size());
    auto u16 = [&](uint64_t at) { return at + 2 <= size ? uint32_t(d[at] | d[at + 1] << 8) : 0u; };
    auto u32 = [&](uint64_t at) { return at + 4 <= size ? u16(at) | u16(at + 2) << 16 : 0u; };
    const uint64_t directory = u32(4);
    const uint32_t count = u16(directory);
    if (directory < 8 || directory + 2 + uint64_t(count) * 12 > size) return false;
    uint64_t image = 0, imageBytes = 0, alpha = 0, alphaBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 2 + uint64_t(i) * 12;
        const uint32_t tag = u16(entry), value = u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 0xBCC0) image = value;
        if (tag == 0xBCC1) imageBytes = value;
        if (tag == 0xBCC2) alpha = value;
        if (tag == 0xBCC3) alphaBytes = value;
    }
    return imageBytes > 0 && image + imageBytes <= size && alpha + alphaBytes <= size;
}

// The largest power-of-two reduction (at most 16) that still covers what the caller needs.
int ReductionShift(const TSource& src, int w, int h) {
    if (src.box.width() <= 0 && src.box.height() <= 0) return 0;
    const QSize need = NeededSize(w, h, src.box, src.bound);
    int shift = 0;
    while (shift < 4 && ((w + (2 << shift) - 1) >> (shift + 1)) >= need.width() &&
           ((h + (2 << shift) - 1) >> (shift + 1)) >= need.height())
        ++shift;
    return shift;
}

// The stored pixel format's depth and channels, and the stated resolution.
void StoredLayout(PKImageDecode* decoder, TIsolatedResult& result) {
    PKPixelInfo info{};
    info.pGUIDPixFmt = &decoder->guidPixFormat;
    if (!Failed(PixelFormatLookup(&info, LOOKUP_FORWARD))) {
        result.samplesPerPixel = int32_t(info.cChannel);
        switch (info.bdBitDepth) {
        case BD_1:
        case BD_1alt:
            result.bitsPerSample = 1;
            break;
        case BD_5:
            result.bitsPerSample = 5;
            break;
        case BD_565:
            result.bitsPerSample = 6;
            break;
        case BD_8:
            result.bitsPerSample = 8;
            break;
        case BD_10:
            result.bitsPerSample = 10;
            break;
        case BD_16:
        case BD_16S:
        case BD_16F:
            result.bitsPerSample = 16;
            break;
        case BD_32:
        case BD_32S:
        case BD_32F:
            result.bitsPerSample = 32;
            break;
        default:
            break;
        }
    }
    Float dpiX = 0, dpiY = 0;
    if (!Failed(decoder->GetResolution(decoder, &dpiX, &dpiY))) {
        result.dpiX = DpiFromDotsPerMetre(dpiX / 0.0254);
        result.dpiY = DpiFromDotsPerMetre(dpiY / 0.0254);
    }
}

// The helper's report (TIsolatedResult::status).
enum TJxrStatus : int32_t { Decoded, BadHeader, TooLarge, Unconvertible, BadData, NoMemory };

} // namespace

// Runs in the helper: header, then (unless only the header is wanted) the pixels at reduced size.
void ImageCodecs::DecodeJxrInto(const TSource& src, uint8_t* block) {
    auto* result = reinterpret_cast<TIsolatedResult*>(block);
    result->status = BadHeader;
    TJxrDecoder jxr;
    WMPStream* stream = nullptr;
    // The stream only reads; jxrlib's interface takes a mutable pointer.
    if (Failed(CreateWS_Memory(&stream, const_cast<char*>(src.data.constData()), size_t(src.data.size()))))
        return;
    if (Failed(PKImageDecode_Create_WMP(&jxr.decoder))) {
        stream->Close(&stream);
        return;
    }
    jxr.decoder->fStreamOwner = 1; // released with the decoder
    if (Failed(jxr.decoder->Initialize(jxr.decoder, stream))) return;
    I32 w = 0, h = 0;
    jxr.decoder->GetSize(jxr.decoder, &w, &h);
    result->width = w;
    result->height = h;
    if (w <= 0 || h <= 0 || qint64(w) * h > TImageIO::MaxPixels) {
        result->status = TooLarge;
        return;
    }
    StoredLayout(jxr.decoder, *result);
    result->status = Decoded;
    if (src.headerOnly) return;

    const int shift = ReductionShift(src, w, h);
    const int outW = (w + (1 << shift) - 1) >> shift, outH = (h + (1 << shift) - 1) >> shift;
    if (shift > 0) {
        jxr.decoder->WMP.wmiI.cThumbnailWidth = size_t(outW);
        jxr.decoder->WMP.wmiI.cThumbnailHeight = size_t(outH);
        jxr.decoder->WMP.wmiI.bSkipFlexbits = 1;
    }
    const bool alpha = jxr.decoder->WMP.bHasAlpha != 0;
    // Eight-bit rows: with alpha when the file has it, else blue, green, red.
    const PKPixelFormatGUID target = alpha ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR;
    if (Failed(PKCodecFactory_CreateFormatConverter(&jxr.converter)) ||
        Failed(jxr.converter->Initialize(jxr.converter, jxr.decoder, nullptr, target))) {
        result->status = Unconvertible;
        return;
    }
    const int channels = alpha ? 4 : 3;
    // jxrlib writes whole macroblock rows: room for 16 rows more than the picture has.
    const size_t stride = (size_t(outW) * channels + 15) / 16 * 16;
    std::vector<U8> rows;
    try {
        rows.resize(stride * (size_t(outH) + 16));
    } catch (const std::bad_alloc&) {
        result->status = NoMemory;
        return;
    }
    const PKRect rect = {0, 0, outW, outH};
    if (Failed(jxr.converter->Copy(jxr.converter, &rect, rows.data(), U32(stride)))) {
        result->status = BadData;
        return;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(block + IsolatedPixelsAt);
    for (int y = 0; y < outH; ++y) {
        const U8* p = rows.data() + size_t(y) * stride;
        for (int x = 0; x < outW; ++x, p += channels)
            *pixels++ =
                uint32_t(alpha ? p[3] : 255) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    result->outWidth = outW;
    result->outHeight = outH;
    result->alpha = alpha;
}

bool ImageCodecs::LoadJxr(const TSource& src, TIEBitmap& out) {
    auto damaged = [&](const QString& why) {
        SetError(src.error, DamagedText(src.path, why));
        return false;
    };
    if (src.data.size() < 32) return damaged(QStringLiteral("the header is missing"));
    if (!StreamsInside(src.data)) return damaged(QStringLiteral("the data ends too early"));
    // jxrlib reads damaged data out of bounds: it decodes in the helper, whose crash is only a failure.
    TIsolatedResult result{};
    QImage picture;
    if (!DecodeIsolated(TIsolatedDecoder::Jxr, src, result, picture)) return false;
    src.params.OriginalWidth = result.width;
    src.params.OriginalHeight = result.height;
    if (result.bitsPerSample > 0) src.params.BitsPerSample = result.bitsPerSample;
    if (result.samplesPerPixel > 0) src.params.SamplesPerPixel = result.samplesPerPixel;
    if (result.dpiX > 0) src.params.DpiX = result.dpiX;
    if (result.dpiY > 0) src.params.DpiY = result.dpiY;
    switch (result.status) {
    case Decoded:
        break;
    case BadHeader:
        return damaged(QStringLiteral("the header is damaged"));
    case TooLarge:
        return CheckSize(src, result.width, result.height);
    case Unconvertible:
        SetError(src.error,
                 QStringLiteral("The JPEG XR picture \"%1\" cannot be shown: its pixel format cannot "
                                "be converted to 8-bit colour.")
                     .arg(src.path));
        return false;
    case BadData:
        return damaged(QStringLiteral("the compressed data is damaged"));
    case NoMemory:
        SetError(src.error, NoMemoryText(src.path, result.width, result.height));
        return false;
    default:
        return damaged(QStringLiteral("the decoder gave no answer"));
    }
    if (src.headerOnly) return true;
    if (picture.isNull()) {
        SetError(src.error, NoMemoryText(src.path, result.outWidth, result.outHeight));
        return false;
    }
    out.Image() = std::move(picture);
    return true;
}
