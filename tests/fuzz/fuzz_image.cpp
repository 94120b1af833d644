// The picture loader on any bytes, in every format it reads: whole, reduced for a small view, turned by its
// EXIF orientation, a GIF's or WebP's every frame, and the header alone. The first byte picks the name (TGA
// has no signature) and the way of loading.
#include <QGuiApplication>

#include "FuzzSupport.h"
#include "platform/core/MemoryBudget.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageIO.h"

namespace {
const char* const kNames[] = {"fuzz.jpg", "fuzz.png", "fuzz.tif", "fuzz.gif", "fuzz.bmp", "fuzz.ico",
                              "fuzz.cur", "fuzz.ppm", "fuzz.tga", "fuzz.pcx", "fuzz.jp2", "fuzz.j2k"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // Qt's image plug-ins (BMP, icons, PNM) need one
    // The decoding helper is stopped (after a second of processor time, a few on the clock) well before the
    // script would count its input as slow: what it cannot decode in time is refused by design.
    ImageCodecs::SetIsolatedTimeLimit(1);
    // The fuzzer's memory limit is below what one decode of the largest picture may take alone, and such a
    // decode takes seconds by design: here a picture beyond the budget shared by all decodes is refused.
    TMemoryBudget::Process().SetLimit(TMemoryBudget::DefaultLimit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t choice = data[0];
    const QByteArray bytes = FuzzSupport::Bytes(data + 1, size - 1);
    const QString name = QLatin1String(kNames[choice % std::size(kNames)]);
    TImageIO io;
    io.AdjustOrientation = choice & 0x10;
    TIEBitmap picture;
    QString error;
    // With the animation bit, a tiny box: even small pictures then decode at an eighth.
    const QSize box = choice & 0x20 ? (choice & 0x80 ? QSize(4, 3) : QSize(64, 48)) : QSize();
    io.LoadFromMemory(bytes, picture, &error, box,
                      choice & 0x40 ? TDecodeBound::FitInside : TDecodeBound::EachSide, name);
    if (choice & 0x80) {
        FuzzSupport::TMemoryFile file(data + 1, size - 1);
        std::vector<TIEBitmap> frames;
        std::vector<int> delays;
        io.LoadAnimationFrames(file.Path(), frames, delays, &error);
        io.ReadParams(file.Path(), &error);
    }
    return 0;
}
