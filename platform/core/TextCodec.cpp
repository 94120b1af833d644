// Text decoding for files named "ANSI": byte-order marks, UTF-8 validation and our own Windows-1252 table.
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/core/Errors.h"

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five holes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control of the same value, as the system's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Every byte gives exactly one UTF-16 unit, so the string is sized once. Bytes 0x80..0x9F index
// the table from 0 (0x9F gives entry 31); all other bytes keep their value.
QString DecodeCp1252(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

// Input shorter than the mark, empty input included, never matches.
bool StartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < qsizetype(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(bytes[i++]) != m) return false;
    return true;
}
} // namespace

namespace TextCodec {

// Marks are checked in order and stripped: 3 bytes for UTF-8, 2 for UTF-16. Without a mark, the
// whole input is tried as strict UTF-8, and any invalid sequence sends all of it to Windows-1252
// instead, so text is never decoded half one way and half the other.
QString Decode(const QByteArray& bytes) {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (StartsWith(bytes, {0xFF, 0xFE})) {
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    if (StartsWith(bytes, {0xFE, 0xFF})) {
        QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    // The decoder is stateless, so hasError tells only about this one call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return DecodeCp1252(bytes.constData(), bytes.size());
}

// CR, LF and CRLF each end a line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps the empty
// line between them. A final break adds no empty line, and empty text gives an empty list.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\r' || p[i] == u'\n') {
            lines.append(text.mid(start, i - start));
            if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// A failure to open or read throws EQuorvaneError naming the file and Qt's reason.
QStringList LoadLines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EQuorvaneError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    return SplitLines(Decode(bytes));
}

bool HasLineBreakOrNul(const QString& text) {
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\0') return true;
    return false;
}

// Each line is written as UTF-8 with CRLF after it, the last line too. SplitLines gives back the
// same lines unless a line itself holds a break.
QByteArray EncodeAnsiLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

} // namespace TextCodec
