// The slide-line grammar: one slide as comma text with the fields path, rotation code, effect number and
// interval, quoted by the class library's comma-text rules.
#pragma once

#include <QString>
#include <QStringList>

// Splits a line into its fields (after the pre-quoting of a line with a blank and no double quote).
QStringList SplitSlideLine(const QString& line);
// Joins fields back into a line, quoting a field that holds a double quote, a comma or a character <= 32.
QString JoinSlideLine(const QStringList& fields);

// The line for a bare path: the path as the only field, quoted when a comma, a double quote or a blank in
// it would otherwise split it. Every reader of slide lines takes it back as that one path.
QString SlideLineForPath(const QString& path);
// Field 0 of a line. A line that holds no comma, double quote or character <= 32 is its own path.
QString SlidePathOfLine(const QString& line);

// Field n of a line, empty when the line has fewer fields.
QString ListLineField(const QString& line, int n);
// The line with field n replaced (missing fields before it are added empty).
QString SetListLineField(const QString& line, int n, const QString& value);
