// WebP through libwebp: stills decode straight into the picture, scaled while decoding when a smaller picture
// is enough; animations are composed frame by frame onto their canvas by libwebp's animation decoder.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

using namespace ImageCodecs;

namespace {

QString StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return QStringLiteral("the data ends too early");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return QStringLiteral("it uses a WebP feature that is not supported");
    case VP8_STATUS_BITSTREAM_ERROR:
        return QStringLiteral("the compressed data is damaged");
    default:
        return QStringLiteral("it is not a WebP picture that can be read");
    }
}

struct TDemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct TAnimDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// A frame's delay in milliseconds; very short delays are shown as 100 ms, as browsers do (as for GIF).
int DelayMs(int ms) {
    return ms < 20 ? 100 : ms;
}

// A copy of a composed canvas (B, G, R, A bytes), RGB32 when every pixel is opaque.
QImage CanvasImage(const uint8_t* bgra, int w, int h) {
    const QImage view(bgra, w, h, w * 4, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(view.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xff) return view.copy();
    }
    return view.convertToFormat(QImage::Format_RGB32);
}

bool LoadAnimation(const TSource& src, const WebPData& data, TIEBitmap* first, std::vector<TIEBitmap>* frames,
                   std::vector<int>* delaysMs) {
    std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemux(&data));
    if (!demux) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("the animation's frames are incomplete")));
        return false;
    }
    const int w = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int h = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    const int count = int(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    src.params.OriginalWidth = w;
    src.params.OriginalHeight = h;
    src.params.GIF_ImageCount = std::max(1, count);
    src.params.SamplesPerPixel = (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ALPHA_FLAG) ? 4 : 3;
    WebPIterator it;
    if (WebPDemuxGetFrame(demux.get(), 1, &it)) {
        src.params.ImageDelayTime = DelayMs(it.duration);
        WebPDemuxReleaseIterator(&it);
    }
    if (!CheckSize(src, w, h)) return false;
    if (src.headerOnly) return true;
    if (frames && qint64(w) * h * count > TImageIO::MaxPixels) {
        SetError(src.error, TooLargeText(src.path, w, qint64(h) * count));
        return false;
    }
    // libwebp keeps the canvas, the one before it and the frame it decodes; the frames kept are copies.
    const qint64 canvasBytes = qint64(w) * h * 4;
    if (!Reserve(src, w, h, canvasBytes * (frames ? std::max(count, 1) : 1), canvasBytes * 3)) return false;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, TAnimDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("the animation cannot be decoded")));
        return false;
    }
    int decoded = 0, previousEnd = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) break;
        const int delay = DelayMs(timestamp - previousEnd);
        previousEnd = timestamp;
        QImage image = CanvasImage(canvas, w, h);
        if (decoded == 0 && first) first->Image() = image;
        ++decoded;
        if (!frames) break;
        frames->emplace_back(std::move(image));
        delaysMs->push_back(delay);
    }
    // Frames decoded before a damaged one are still shown; a file without one decodable frame is an error.
    if (decoded == 0) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("the first frame cannot be decoded")));
        return false;
    }
    return true;
}

} // namespace

bool ImageCodecs::LoadWebp(const TSource& src, TIEBitmap* first, std::vector<TIEBitmap>* frames,
                           std::vector<int>* delaysMs) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(src.data.constData());
    const size_t size = size_t(src.data.size());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    const VP8StatusCode status = WebPGetFeatures(bytes, size, &config.input);
    if (status != VP8_STATUS_OK) {
        SetError(src.error, DamagedText(src.path, StatusText(status)));
        return false;
    }
    if (config.input.has_animation) return LoadAnimation(src, WebPData{bytes, size}, first, frames, delaysMs);

    const int w = config.input.width, h = config.input.height;
    src.params.OriginalWidth = w;
    src.params.OriginalHeight = h;
    src.params.SamplesPerPixel = config.input.has_alpha ? 4 : 3;
    if (!CheckSize(src, w, h)) return false;
    if (src.headerOnly) return true;
    // Scaled while decoding to the smallest size that still covers what the caller needs.
    const QSize scaled = ScaledDecodeSize(w, h, src.box, src.bound);
    const int outW = scaled.width(), outH = scaled.height();
    if (outW != w || outH != h) {
        config.options.use_scaling = 1;
        config.options.scaled_width = outW;
        config.options.scaled_height = outH;
    }
    // A lossless picture is decoded whole into libwebp's own pixels before it is scaled and copied out; a
    // lossy one keeps its alpha plane.
    const qint64 work = config.input.format == 2 ? qint64(w) * h * 4
                        : config.input.has_alpha ? qint64(w) * h
                                                 : 0;
    if (!Reserve(src, outW, outH, qint64(outW) * outH * 4, work + 65536)) return false;
    QImage image(outW, outH, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        SetError(src.error, NoMemoryText(src.path, outW, outH));
        return false;
    }
    // B, G, R, A bytes are the layout of both picture formats; an opaque picture gets 255 in the fourth.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode decoded = WebPDecode(bytes, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) {
        SetError(src.error, DamagedText(src.path, StatusText(decoded)));
        return false;
    }
    if (frames) {
        frames->emplace_back(image);
        delaysMs->push_back(DelayMs(0));
    }
    if (first) first->Image() = std::move(image);
    return true;
}
