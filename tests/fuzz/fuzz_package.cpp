// The player's package reader on any file: the tail, the index, the settings range, the music list, the
// tracks, the background picture and every image record with its parameter record.
#include "FuzzSupport.h"
#include "show/SlidePackage.h"

using namespace SlidePackage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    TParamsBlock params;
    qint64 recordSize = 0;
    DecodeParamsBlock(bytes, params, &recordSize, nullptr);
    QByteArray tag;
    quint32 length = 0;
    ParseStreamHeader(bytes, tag, length);

    FuzzSupport::TMemoryFile file(data, size);
    TSlidePackageReader reader;
    if (reader.Open(file.Path()) != TSlidePackageReader::TState::Package) return 0;
    for (const QString& line : reader.MusicList()) {
        qint64 offset = 0;
        QString ext;
        ParseMusicListLine(line, offset, ext);
    }
    reader.Tracks();
    reader.BackgroundImageBytes();
    const int slides = int(std::min<qsizetype>(reader.SlideList().size(), 64));
    for (int i = 0; i < slides; ++i) {
        QByteArray encoded;
        TIOFileType type = ioUnknown;
        bool hasParams = false;
        QString error;
        reader.ReadSlide(i, encoded, type, params, hasParams, &error);
    }
    return 0;
}
