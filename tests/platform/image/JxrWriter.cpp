// JPEG XR files made by jxrlib's own encoder, for the reader's tests.
#include "JxrWriter.h"

#include <QFile>
#include <vector>

#include <JXRGlue.h>

// Converts source to 24-bit blue, green, red rows and encodes them with jxrlib. It returns false
// if creating the file stream or the encoder fails, or if any encoder step fails. dpi serves both
// axes and quantiser is the default quantisation index.
bool WriteJxr(const QString& path, const QImage& source, float dpi, int quantiser) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Rows are packed with no padding, so each row is w * 3 bytes, the stride later passed to
    // WritePixels.
    std::vector<U8> rows(size_t(w) * 3 * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            U8* d = rows.data() + (size_t(y) * w + x) * 3;
            d[0] = U8(qBlue(p)), d[1] = U8(qGreen(p)), d[2] = U8(qRed(p));
        }
    WMPStream* stream = nullptr;
    if (Failed(CreateWS_File(&stream, QFile::encodeName(path).constData(), "wb"))) return false;
    PKImageEncode* encoder = nullptr;
    if (Failed(PKImageEncode_Create_WMP(&encoder))) return false;
    CWMIStrCodecParam params{};
    params.uiDefaultQPIndex = U8(quantiser);
    params.cfColorFormat = YUV_444;
    params.bdBitDepth = BD_LONG;
    params.bfBitstreamFormat = FREQUENCY;
    params.bProgressiveMode = 1;
    params.olOverlap = OL_ONE;
    params.sbSubband = SB_ALL;
    // The && chain stops at the first failing call, so each step runs only after the earlier ones
    // succeeded.
    bool ok = !Failed(encoder->Initialize(encoder, stream, &params, sizeof(params))) &&
              !Failed(encoder->SetPixelFormat(encoder, GUID_PKPixelFormat24bppBGR)) &&
              !Failed(encoder->SetSize(encoder, w, h)) &&
              !Failed(encoder->SetResolution(encoder, dpi, dpi)) &&
              !Failed(encoder->WritePixels(encoder, U32(h), rows.data(), U32(w * 3)));
    // Reached whether or not the chain succeeded, so the encoder is released either way.
    encoder->Release(&encoder);
    return ok;
}
