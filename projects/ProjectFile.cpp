// The project list's rows as plain values and the project file.
#include "projects/ProjectFile.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <numeric>

#include "platform/core/Errors.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/core/SafeReplace.h"
#include "platform/core/TextCodec.h"
#include "show/LangChanger.h"
#include "show/SlideLine.h"

namespace {
QString General15(double v) {
    // The "general" floating-point text: at most 15 significant digits, so 16100 * 0.001 reads "16.1".
    return QString::asprintf("%.15g", v);
}

} // namespace

QString RotationCodeFromIndex(int imageIndex) {
    switch (imageIndex) {
    case 1:
        return QStringLiteral("m90");
    case 2:
        return QStringLiteral("p180");
    case 3:
        return QStringLiteral("p90");
    default:
        return QString();
    }
}

// The comparison is exact, so any code other than the three, such as the empty code, reads as 0.
int ImageIndexFromRotationCode(const QString& code) {
    if (code == QLatin1String("m90")) return 1;
    if (code == QLatin1String("p180")) return 2;
    if (code == QLatin1String("p90")) return 3;
    return 0;
}

// Index 1 is "m90", 2 is "p180" and 3 is "p90"; any other index, 0 included, gives the empty code
// (no rotation), so this and ImageIndexFromRotationCode undo each other for 0..3.
QString SecondsText(double seconds) {
    // %.15g never groups digits, so only the decimal point needs swapping: 16.1 reads "16,1" where
    // the locale uses a comma.
    QString text = General15(seconds);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
}

QString SecondsTextFromMs(int ms) {
    return SecondsText(ms * 0.001);
}

// Trimmed text is read in the user's locale first and then in the C locale, so "2.5" still reads
// where the comma is the decimal point; when both fail, seconds is 0 and the result is false.
bool ReadSecondsText(const QString& text, double& seconds) {
    bool ok = false;
    const QString t = text.trimmed();
    seconds = QLocale().toDouble(t, &ok);
    if (!ok) seconds = QLocale::c().toDouble(t, &ok);
    if (!ok) seconds = 0;
    return ok;
}

// Text that cannot be read gives "0", since the failed read leaves seconds at 0; "1,5" in a comma
// locale gives "1500".
QString IntervalMsFromSecondsText(const QString& text) {
    double seconds = 0;
    ReadSecondsText(text, seconds);
    return General15(seconds * 1000);
}

QString SanitizedEffectField(const QString& field) {
    int value = 0;
    // Up to three characters of a whole number no higher than 249, returned in canonical form:
    // "007" becomes "7", while "250" or "abc" become empty.
    if (field.size() <= 3 && IsWholeNumber(field, value) && value <= 249) return QString::number(value);
    return QString();
}

// Fields past the end of the line read as empty. An empty or rejected transition takes
// defaultEffect, and a missing or unreadable interval takes showDelayMs. The line's field 3
// "16100" becomes the row's "16.1".
TProjectRow RowFromSlideLine(const QString& line, const QString& defaultEffect, int showDelayMs) {
    const QStringList fields = SplitSlideLine(line);
    auto field = [&](int n) { return n < fields.size() ? fields[n] : QString(); };
    TProjectRow row;
    row.Path = field(0);
    row.ImageIndex = ImageIndexFromRotationCode(field(1));
    row.Transition = SanitizedEffectField(field(2));
    if (row.Transition.isEmpty()) row.Transition = defaultEffect;
    bool ok = false;
    const int ms = field(3).toInt(&ok);
    // A hand-edited interval outside what the interval editor offers is held to its nearest end.
    row.Interval = SecondsTextFromMs(std::clamp(ok ? ms : showDelayMs, 0, MaxRowIntervalMs));
    return row;
}

QString SlideLineFromRow(const TProjectRow& row) {
    QString path = row.Path;
    // Quotes inside the path are doubled and the path is wrapped in quotes; the other three fields
    // go through JoinSlideLine, with the interval turned back into milliseconds ("2.5" becomes
    // "2500").
    path.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // A row without an interval (a bare path, as the browser hands over) leaves the field to the setting.
    const QString interval =
        row.Interval.trimmed().isEmpty() ? QString() : IntervalMsFromSecondsText(row.Interval);
    return QLatin1Char('"') + path + QStringLiteral("\",") +
           JoinSlideLine({RotationCodeFromIndex(row.ImageIndex), row.Transition, interval});
}

// One line for each row, in list order, followed by the sound paths as they are.
QStringList ProjectFileLines(const QList<TProjectRow>& rows, const QStringList& sounds) {
    QStringList lines;
    lines.reserve(rows.size() + sounds.size());
    for (const TProjectRow& row : rows) lines << SlideLineFromRow(row);
    lines << sounds;
    return lines;
}

void WriteProjectFile(const QString& fileName, const QList<TProjectRow>& rows, const QStringList& sounds) {
    // A line break inside a path would split its line and the file would not read back as it was written (a
    // forged line could even add slides or sounds); NUL ends the text for many readers.
    QStringList paths;
    // Every path is checked before anything is written, so a rejected project leaves the file on
    // disk untouched.
    for (const TProjectRow& row : rows) paths << row.Path;
    paths << sounds;
    for (const QString& path : paths)
        if (TextCodec::HasLineBreakOrNul(path))
            throw EQuorvaneError(
                QStringLiteral("The path \"%1\" contains a line break and cannot be saved in a project file.")
                    .arg(path));
    QString error;
    // SafeReplaceFile reports a failure through error, which becomes the exception's message.
    if (!SafeReplaceFile(fileName, TextCodec::EncodeAnsiLines(ProjectFileLines(rows, sounds)), &error))
        throw EQuorvaneError(error);
}

bool IsProjectSoundLine(const QString& line) {
    const QString ext = Paths::LowerExt(line);
    return ext == QLatin1String(".mid") || ext == QLatin1String(".wav") || ext == QLatin1String(".mp3");
}

// The first pass gathers the sounds and the second pass turns every other non-blank line into a
// row. A non-empty interval field that is not a whole number aborts the whole parse and names the
// 1-based line. An empty field is accepted and takes showDelayMs. Rows get an empty default
// effect, so a bad transition reads as empty.
TProjectFileContent ParseProjectLines(const QStringList& lines, int showDelayMs) {
    TProjectFileContent content;
    // Sounds are taken in the file's order: a project saved and opened again plays them as it did.
    for (const QString& line : lines)
        if (IsProjectSoundLine(line)) content.Sounds << line;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() || IsProjectSoundLine(line)) continue;
        const QString ms = ListLineField(line, 3);
        if (!ms.isEmpty()) {
            bool ok = false;
            ms.toInt(&ok);
            if (!ok)
                throw EQuorvaneError(
                    QStringLiteral(
                        "Line %1 of the project file: the interval \"%2\" is not a whole number of "
                        "milliseconds. The project was not opened.")
                        .arg(i + 1)
                        .arg(ms));
        }
        content.Rows << RowFromSlideLine(line, QString(), showDelayMs);
    }
    return content;
}

TProjectFileContent ReadProjectFile(const QString& fileName, int showDelayMs) {
    TProjectFileContent content = ParseProjectLines(TextCodec::LoadLines(fileName), showDelayMs);
    QStringList usable;
    // A sound that is not a regular file, or that cannot be opened for reading, moves to
    // MissingSounds in file order; QFile closes it when it leaves scope.
    for (const QString& sound : content.Sounds) {
        QFile file(sound);
        if (QFileInfo(sound).isFile() && file.open(QIODevice::ReadOnly))
            usable << sound;
        else
            content.MissingSounds << sound;
    }
    content.Sounds = usable;
    return content;
}

QString MissingSoundsText(const QStringList& missing) {
    // The result is empty when nothing is missing, so callers can test isEmpty.
    if (missing.isEmpty()) return {};
    return TranslateMessage(
               QStringLiteral("These sound files named in the project cannot be opened and were left out:")) +
           QStringLiteral("\n\n") + missing.join(QLatin1Char('\n'));
}

// Only one pass is made from the top, and the selection follows each row, so a selected block
// moves up together: for A,B,C with B and C selected, the result is B,C,A. selected must have an
// entry for every row.
void MoveSelectedRowsUp(QList<TProjectRow>& rows, std::vector<bool>& selected) {
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (!selected[size_t(i)]) continue;
        std::swap(rows[i], rows[i - 1]);
        selected[size_t(i - 1)] = true;
        selected[size_t(i)] = false;
    }
}

void MoveSelectedRowsDown(QList<TProjectRow>& rows, std::vector<bool>& selected) {
    // The mirror of moving up, run from the bottom. For fewer than two rows the start index is
    // negative and nothing moves.
    for (qsizetype i = rows.size() - 2; i >= 0; --i) {
        if (!selected[size_t(i)]) continue;
        std::swap(rows[i], rows[i + 1]);
        selected[size_t(i + 1)] = true;
        selected[size_t(i)] = false;
    }
}

namespace {
// CompareSlidePaths builds a collator on every call. SortRowsByPath collates each path once into a
// sort key.
QCollator PathCollator() {
    QCollator collator; // the user's locale, case-sensitive
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}
} // namespace

int CompareSlidePaths(const TProjectRow& a, const TProjectRow& b) {
    return PathCollator().compare(a.Path, b.Path);
}

void SortRowsByPath(QList<TProjectRow>& rows) {
    const QCollator collator = PathCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(rows.size()));
    for (const TProjectRow& row : rows) keys.push_back(collator.sortKey(row.Path));
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so equal paths keep their previous order; rows are moved into the new
    // list rather than copied.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QList<TProjectRow> sorted;
    sorted.reserve(rows.size());
    for (qsizetype i : order) sorted << std::move(rows[i]);
    rows = std::move(sorted);
}

// Both thresholds are strict: 1048576 bytes gives "1024.00 KB" and 1024 bytes gives "1024"
// followed by byteUnit. byteUnit is appended directly, so the caller supplies any space.
QString SizeText(qint64 bytes, const QString& byteUnit) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes > 1048576) return locale.toString(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    if (bytes > 1024) return locale.toString(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    return QString::number(bytes) + byteUnit;
}

// 0 for a missing path or a folder.
qint64 FileSizeOrZero(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}
