// The project list's rows as plain values and the project file: rotation codes, interval texts, slide lines,
// writing and reading ".qvrz" files, and the row moves and size texts of the project manager.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// One row of the project list: the rotation as image index (0 none, 1 a quarter turn clockwise, 2 half a
// turn, 3 a quarter turn counter-clockwise), the file path, the transition number text ("0" random, empty for
// the setting) and the interval in seconds as text in the user's number format.
struct TProjectRow {
    int ImageIndex = 0;
    QString Path;
    QString Transition;
    QString Interval;
    bool operator==(const TProjectRow&) const = default;
};

// "" / "m90" / "p180" / "p90" for the image indexes 0..3; any other index gives "".
QString RotationCodeFromIndex(int imageIndex);
// The inverse; an unknown code gives 0.
int ImageIndexFromRotationCode(const QString& code);

// Seconds as the shortest decimal text (at most 15 significant digits) with the user's decimal separator.
QString SecondsText(double seconds);
// Milliseconds as seconds text: 3000 gives "3", 2500 gives "2.5", 100 gives "0.1".
QString SecondsTextFromMs(int ms);
// An interval text read in the user's number format (the C format is accepted as well); false when it is
// not a number.
bool ReadSecondsText(const QString& text, double& seconds);
// The row's interval as the slide line's milliseconds field: "2.5" gives "2500"; an unreadable text gives
// "0".
QString IntervalMsFromSecondsText(const QString& text);

// An effect field as the project keeps it: a whole number from 0 to 249 in plain decimal, anything else
// (signs, blanks, commas, other numbers) empty, so it can never corrupt a package index.
QString SanitizedEffectField(const QString& field);

// The longest interval a row's editor offers (1000 seconds), in milliseconds; the shortest is 0.
constexpr int MaxRowIntervalMs = 1000 * 1000;

// A row for a slide line of SlideList or a project file. An empty effect field gives defaultEffect when it is
// not empty; an empty or unreadable interval field gives showDelayMs. The interval is held to the editor's
// range (0 to MaxRowIntervalMs).
TProjectRow RowFromSlideLine(const QString& line, const QString& defaultEffect, int showDelayMs);
// The slide line of a row: the path in double quotes (inner quotes doubled), the rotation code, the
// transition text and the interval in milliseconds (an empty interval text leaves that field empty).
QString SlideLineFromRow(const TProjectRow& row);

// The text lines of a project file: one slide line per row, then the sound paths unquoted.
QStringList ProjectFileLines(const QList<TProjectRow>& rows, const QStringList& sounds);
// Writes a project file (UTF-8 without byte-order mark, CR LF after every line) through SafeReplaceFile, so a
// failed write leaves an earlier file whole. Raises EQuorvaneError when a path cannot be stored in a line (it
// holds CR, LF or NUL) or the file cannot be written.
void WriteProjectFile(const QString& fileName, const QList<TProjectRow>& rows, const QStringList& sounds);

// A sound line: the whole line's extension, in any case, is ".mid", ".wav" or ".mp3".
bool IsProjectSoundLine(const QString& line);

// What a project file holds: the rows and the sound paths, both in file order, letter case kept. A sound file
// that cannot be opened (moved, deleted) is in MissingSounds instead, in the same order.
struct TProjectFileContent {
    QList<TProjectRow> Rows;
    QStringList Sounds;
    QStringList MissingSounds;
};
// Parses lines of a project file; blank lines are skipped. Raises EQuorvaneError naming the line when an
// interval field is neither empty nor a whole number of milliseconds.
TProjectFileContent ParseProjectLines(const QStringList& lines, int showDelayMs);
// Reads and checks a whole project file: the text (a byte-order mark honoured, else UTF-8, else
// Windows-1252), every line, and which sound files can be opened. Raises EQuorvaneError with a clear message
// when the file cannot be read or a line is damaged; nothing is returned then. A sound file that is gone
// loses nothing else of the project: the caller opens the rest and reports it (MissingSoundsText).
TProjectFileContent ReadProjectFile(const QString& fileName, int showDelayMs);
// The report of sound files a project names that could not be opened, translated; empty for none.
QString MissingSoundsText(const QStringList& missing);

// Up: rows 1..n-1 in ascending order, each selected row swapped with the one above, the selection moving
// with it. Down: rows n-2..0 in descending order with the row below. Rows and selection are parallel.
void MoveSelectedRowsUp(QList<TProjectRow>& rows, std::vector<bool>& selected);
void MoveSelectedRowsDown(QList<TProjectRow>& rows, std::vector<bool>& selected);

// The order of two rows: their paths compared with the user locale's case-sensitive comparison (<0, 0, >0).
int CompareSlidePaths(const TProjectRow& a, const TProjectRow& b);
// Sorts rows ascending by CompareSlidePaths; each path's collation key is computed once.
void SortRowsByPath(QList<TProjectRow>& rows);

// A size for the Info message: over 1048576 bytes in MB, over 1024 in KB (two decimals, the user's decimal
// separator), else the whole number and byteUnit.
QString SizeText(qint64 bytes, const QString& byteUnit = QStringLiteral(" byte"));
// The size of a file; 0 when it does not exist or cannot be read.
qint64 FileSizeOrZero(const QString& path);
