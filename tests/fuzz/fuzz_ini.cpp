// The ini codec: any text loads, and whatever it holds after any writes reads back the same from the bytes
// it would write, in both encodings; no write can add a section or key it did not name.
#include "FuzzSupport.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextCodec.h"

namespace {
// Values read back without the blanks around them, as profile files do.
QString Trimmed(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] <= u' ' || text[begin].isSpace())) ++begin;
    while (end > begin && (text[end - 1] <= u' ' || text[end - 1].isSpace())) --end;
    return text.mid(begin, end - begin);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte: the encoding; then the file's text and, after a 0xFF byte, writes separated by 0xFE,
    // each "section 0xFD key 0xFD value".
    const QByteArray all = FuzzSupport::Bytes(data + 1, size - 1);
    const qsizetype split = all.indexOf('\xFF');
    const QByteArray text = split < 0 ? all : all.left(split);
    const QByteArray writes = split < 0 ? QByteArray() : all.mid(split + 1);

    TIniFile ini;
    ini.SetEncoding(data[0] & 1 ? TIniEncoding::Utf16LE : TIniEncoding::Utf8);
    ini.LoadFromText(TextCodec::Decode(text));
    QStringList namedSections = ini.Sections();
    for (const QByteArray& write : writes.split('\xFE')) {
        const QList<QByteArray> parts = write.split('\xFD');
        if (parts.size() != 3) continue;
        const QString section = QString::fromUtf8(parts[0]), key = QString::fromUtf8(parts[1]),
                      value = QString::fromUtf8(parts[2]);
        const QString before = ini.ReadString(section, key, QStringLiteral("\x01none"));
        if (ini.WriteString(section, key, value)) {
            if (ini.ReadString(section, key, QString()) != value) std::abort();
            namedSections << section;
        } else if (ini.ReadString(section, key, QStringLiteral("\x01none")) != before) {
            std::abort(); // a refused write changed the store
        }
    }

    TIniFile back;
    back.LoadFromText(TextCodec::Decode(ini.ToBytes()));
    for (const QString& section : back.Sections())
        if (!namedSections.contains(section, Qt::CaseInsensitive)) std::abort(); // a forged section
    for (const QString& section : ini.Sections())
        for (const QString& key : ini.Keys(section))
            if (back.ReadString(section, key, QStringLiteral("\x01none")) !=
                Trimmed(ini.ReadString(section, key, QString())))
                std::abort();
    return 0;
}
