// Hands the codecs that need a library of their own to the image layer, before main, in every program that
// links qv_image_formats (its link options make the linker take this unit in). The player does not link it.
#include "platform/image/ImageCodecs.h"

using namespace ImageCodecs;

namespace {

bool LoadGifPicture(const TSource& src, TIEBitmap& out) {
    return LoadGif(src, &out, nullptr, nullptr);
}

bool LoadWebpPicture(const TSource& src, TIEBitmap& out) {
    return LoadWebp(src, &out, nullptr, nullptr);
}

bool WriteGif(const QImage& image, TIOFileType, QByteArray& out, QString& why) {
    return EncodeGif(image, out, why);
}

bool WriteTga(const QImage& image, TIOFileType, QByteArray& out, QString& why) {
    return EncodeTga(image, out, why);
}

bool WritePcx(const QImage& image, TIOFileType, QByteArray& out, QString& why) {
    return EncodePcx(image, out, why);
}

bool WriteCur(const QImage& image, TIOFileType, QByteArray& out, QString& why) {
    return EncodeCur(image, out, why);
}

bool WriteJpeg2000(const QImage& image, TIOFileType type, QByteArray& out, QString& why) {
    return EncodeJpeg2000(image, type == ioJ2K, out, why);
}

} // namespace

extern "C" void QvRegisterImageFormats() {
    RegisterFormat(ioTIFF, {LoadTiff, nullptr, nullptr});
    RegisterFormat(ioGIF, {LoadGifPicture, LoadGif, WriteGif});
    RegisterFormat(ioJP2, {LoadJpeg2000, nullptr, WriteJpeg2000});
    RegisterFormat(ioJ2K, {LoadJpeg2000, nullptr, WriteJpeg2000});
    RegisterFormat(ioWEBP, {LoadWebpPicture, LoadWebp, nullptr});
    RegisterFormat(ioHEIF, {LoadHeif, nullptr, nullptr});
    RegisterFormat(ioJXR, {LoadJxr, nullptr, nullptr});
    RegisterFormat(ioWMF, {LoadWmf, nullptr, nullptr});
    RegisterFormat(ioTGA, {nullptr, nullptr, WriteTga});
    RegisterFormat(ioPCX, {nullptr, nullptr, WritePcx});
    RegisterFormat(ioCUR, {nullptr, nullptr, WriteCur});
}

namespace {

struct TRegisterAtStart {
    TRegisterAtStart() { QvRegisterImageFormats(); }
} gRegisterAtStart;

} // namespace
