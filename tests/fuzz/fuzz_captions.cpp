// Captions kept inside picture files, read without decoding pixels, and the description writers, which
// must refuse or rewrite any input without reading past it; a rewritten file must pass the writers' own
// picture-data check.
#include "FuzzSupport.h"
#include "platform/image/CaptionWriters.h"
#include "platform/image/TImageCaptions.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    TImageCaptions::IptcCaptionFromJpeg(bytes);
    TImageCaptions::XPTitleFromBytes(bytes);
    TImageCaptions::TiffDescriptionFromBytes(bytes);
    TImageCaptions::GifCommentFromBytes(bytes);
    TImageCaptions::PnmCommentFromBytes(bytes);
    TImageCaptions::TgaIdFromBytes(bytes);
    TImageCaptions::JpegPreambleFromBytes(bytes);
    using TWrite = bool (*)(const QByteArray&, const QByteArray&, QByteArray&, QString*);
    using TSame = bool (*)(const QByteArray&, const QByteArray&, QString*);
    const struct {
        TWrite write;
        TSame same;
    } writers[] = {{TImageCaptions::SetJpegCaption, TImageCaptions::SameJpegPicture},
                   {TImageCaptions::SetGifComment, TImageCaptions::SameGifPicture},
                   {TImageCaptions::SetPnmComment, TImageCaptions::SamePnmPicture},
                   {TImageCaptions::SetTgaId, TImageCaptions::SameTgaPicture}};
    for (const auto& w : writers) {
        QByteArray out;
        if (w.write(bytes, QByteArray("Fuzzed caption"), out, nullptr) && !w.same(bytes, out, nullptr))
            std::abort();
    }
    return 0;
}
