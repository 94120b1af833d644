// Windows metafiles through libwmf, run in the decoding helper program: the records are played by libwmf's
// raster device at the size the caller needs (the picture's own size at 96 dots per inch at most) and laid on
// white.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <libwmf/api.h>
#include <libwmf/gd.h>

using namespace ImageCodecs;

namespace {

// The helper's report (TIsolatedResult::status); the size is the one at 96 dots per inch.
enum TWmfStatus : int32_t { Drawn, NoPlayer, BadHeader, BadRecords, NoSize, TooLarge };

struct TWmfApi {
    wmfAPI* api = nullptr;
    ~TWmfApi() {
        if (api) wmf_api_destroy(api);
    }
};

} // namespace

// Runs in the helper: the frame and size, then (unless only the header is wanted) the drawing.
void ImageCodecs::PlayWmfInto(const TSource& src, uint8_t* block) {
    auto* result = reinterpret_cast<TIsolatedResult*>(block);
    result->status = NoPlayer;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    TWmfApi wmf;
    if (wmf_api_create(&wmf.api, flags, &options) != wmf_E_None || !wmf.api) return;
    std::vector<unsigned char> bytes(src.data.begin(), src.data.end());
    result->status = BadHeader;
    if (wmf_mem_open(wmf.api, bytes.data(), long(bytes.size())) != wmf_E_None) return;
    wmfD_Rect bounds;
    result->status = BadRecords;
    if (wmf_scan(wmf.api, 0, &bounds) != wmf_E_None) return;
    // The player works in points. A placeable metafile's frame is its header's box; other metafiles have
    // none, and what their records draw stands for it.
    const wmfPlaceableMetaHeader& placeable = wmf.api->PlaceableMetaHeader;
    if (placeable.Key == 0x9AC6CDD7u && placeable.Inch > 0 && placeable.Right != placeable.Left &&
        placeable.Bottom != placeable.Top) {
        const float toPoints = 72.0f / placeable.Inch;
        bounds.TL.x = std::min(placeable.Left, placeable.Right) * toPoints;
        bounds.TL.y = std::min(placeable.Top, placeable.Bottom) * toPoints;
        bounds.BR.x = std::max(placeable.Left, placeable.Right) * toPoints;
        bounds.BR.y = std::max(placeable.Top, placeable.Bottom) * toPoints;
    }
    unsigned int naturalW = 0, naturalH = 0;
    result->status = NoSize;
    if (wmf_display_size(wmf.api, &naturalW, &naturalH, 96, 96) != wmf_E_None) return;
    result->width = int32_t(std::min<unsigned>(naturalW, INT32_MAX));
    result->height = int32_t(std::min<unsigned>(naturalH, INT32_MAX));
    if (naturalW == 0 || naturalH == 0 || qint64(naturalW) * naturalH > TImageIO::MaxPixels) {
        result->status = TooLarge;
        return;
    }
    result->status = Drawn;
    if (src.headerOnly) return;
    const QSize size = ScaledDecodeSize(int(naturalW), int(naturalH), src.box, src.bound);
    wmf_gd_t* device = WMF_GD_GetData(wmf.api);
    device->type = wmf_gd_image;
    device->bbox = bounds;
    device->width = unsigned(size.width());
    device->height = unsigned(size.height());
    result->status = BadRecords;
    if (wmf_play(wmf.api, 0, &bounds) != wmf_E_None || !device->gd_image) return;
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels) return;
    // The device's pixels carry a 7-bit transparency (0 opaque, 127 clear): laid over white.
    auto* outPixels = reinterpret_cast<uint32_t*>(block + IsolatedPixelsAt);
    for (size_t i = 0; i < size_t(size.width()) * size_t(size.height()); ++i) {
        const uint32_t v = uint32_t(pixels[i]);
        const uint32_t clear = std::min<uint32_t>((v >> 24) & 0x7f, 127) * 255 / 127;
        uint32_t rgb = 0;
        for (int shift : {0, 8, 16}) {
            const uint32_t c = (v >> shift) & 0xff;
            rgb |= ((c * (255 - clear) + 255 * clear + 127) / 255) << shift;
        }
        outPixels[i] = 0xff000000u | rgb;
    }
    result->outWidth = size.width();
    result->outHeight = size.height();
    result->status = Drawn;
}

bool ImageCodecs::LoadWmf(const TSource& src, TIEBitmap& out) {
    auto damaged = [&](const QString& why) {
        SetError(src.error, DamagedText(src.path, why));
        return false;
    };
    if (src.data.size() < 18) return damaged(QStringLiteral("the header is missing"));
    // libwmf is known to read damaged records out of bounds, and its raster device keeps process-wide font
    // caches: each metafile plays in the helper program.
    TIsolatedResult result{};
    QImage picture;
    if (!DecodeIsolated(TIsolatedDecoder::Wmf, src, result, picture)) return false;
    src.params.OriginalWidth = result.width;
    src.params.OriginalHeight = result.height;
    switch (result.status) {
    case Drawn:
        break;
    case NoPlayer:
        return damaged(QStringLiteral("the metafile player cannot be started"));
    case BadHeader:
        return damaged(QStringLiteral("the header is damaged"));
    case BadRecords:
        return damaged(QStringLiteral("the records are damaged"));
    case NoSize:
        return damaged(QStringLiteral("the picture has no size"));
    case TooLarge:
        return CheckSize(src, result.width, result.height);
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
