// Text decoding for files named "ANSI": a byte-order mark wins, else UTF-8 when valid, else Windows-1252.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TextCodec {
QString Decode(const QByteArray& bytes);
// Splits decoded text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLines(const QString& text);
// Reads a whole text file as lines. Throws EQuorvaneError with a clear message when it cannot be read.
QStringList LoadLines(const QString& fileName);
// True when the text holds CR, LF or NUL: written into a line-based file it would end its line early.
bool HasLineBreakOrNul(const QString& text);
// UTF-8 without BOM, each line followed by CR LF.
QByteArray EncodeAnsiLines(const QStringList& lines);
} // namespace TextCodec
