// Captions kept inside picture files, read without decoding pixels.
#include "FuzzSupport.h"
#include "platform/image/TImageCaptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    TImageCaptions::IptcCaptionFromJpeg(bytes);
    TImageCaptions::XPTitleFromBytes(bytes);
    TImageCaptions::TiffDescriptionFromBytes(bytes);
    TImageCaptions::GifCommentFromBytes(bytes);
    TImageCaptions::PnmCommentFromBytes(bytes);
    TImageCaptions::TgaIdFromBytes(bytes);
    TImageCaptions::JpegPreambleFromBytes(bytes);
    return 0;
}
