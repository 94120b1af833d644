// The slide-line grammar.
#include "show/SlideLine.h"

namespace {
// Every code point from 1 to 32 counts as a blank, so tabs and line breaks end an unquoted field
// just as a space does; NUL (0) is not a blank here.
bool IsBlankOrControl(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Only the space character triggers the pre-quoting; a line with a tab but no space is split as it
// stands.
QString PreQuote(const QString& line) {
    // A path with a blank and no quote is one field, commas included.
    if (line.contains(QLatin1Char(' ')) && !line.contains(QLatin1Char('"')))
        return QLatin1Char('"') + line + QLatin1Char('"');
    return line;
}
} // namespace

QStringList SplitSlideLine(const QString& input) {
    const QString line = PreQuote(input);
    QStringList fields;
    const int n = line.size();
    int i = 0;
    while (i < n && IsBlankOrControl(line[i])) ++i;
    // A line that is empty or holds only blanks gives no fields at all, not one empty field.
    if (i >= n) return fields;
    while (i < n) {
        QString field;
        // Inside quotes, two quotes in a row stand for one quote character and a single quote ends
        // the field. A quote that is never closed takes the rest of the line into the field.
        if (line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            while (i < n && line[i] != QLatin1Char(',') && !IsBlankOrControl(line[i])) field += line[i++];
        }
        fields << field;
        while (i < n && IsBlankOrControl(line[i])) ++i;
        // When no comma follows, the next field starts right there, so `"a" b` gives the two
        // fields a and b.
        if (i < n && line[i] == QLatin1Char(',')) {
            ++i;
            if (i >= n) {
                fields << QString(); // a comma at the very end adds an empty last field
                break;
            }
            while (i < n && IsBlankOrControl(line[i])) ++i;
        }
    }
    return fields;
}

QString JoinSlideLine(const QStringList& fields) {
    // A lone empty field is written as "" so that it splits back into one empty field; an empty
    // line would split into no fields.
    if (fields.size() == 1 && fields[0].isEmpty()) return QStringLiteral("\"\"");
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        bool quote = false;
        for (QChar c : f)
            if (c == QLatin1Char('"') || c == QLatin1Char(',') || c.unicode() <= 32) {
                quote = true;
                break;
            }
        if (!quote) {
            out << f;
            continue;
        }
        QString q = f;
        // Each inner quote is doubled, so a"b is written as "a""b".
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return out.join(QLatin1Char(','));
}

QString SlideLineForPath(const QString& path) {
    return JoinSlideLine({path});
}

QString SlidePathOfLine(const QString& line) {
    // A line without any of these characters is one unquoted field, so it is returned as it is
    // without splitting.
    for (const QChar c : line)
        if (c == QLatin1Char('"') || c == QLatin1Char(',') || c.unicode() <= 32)
            return ListLineField(line, 0);
    return line;
}

QString ListLineField(const QString& line, int n) {
    const QStringList fields = SplitSlideLine(line);
    // A negative n, or one past the last field, gives an empty text.
    return n >= 0 && n < fields.size() ? fields[n] : QString();
}

QString SetListLineField(const QString& line, int n, const QString& value) {
    QStringList fields = SplitSlideLine(line);
    while (fields.size() <= n) fields << QString();
    fields[n] = value;
    return JoinSlideLine(fields);
}
