// The browser's lists without its window: listing a folder's picture files, sorting a list by name, type,
// date or size, and the favourites with their file.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The picture files of one folder as full paths, in the order the file system returns them: regular files
// (or links to them) whose extension names a format the image layer reads, in any letter case; no dot files,
// no videos, no sub-folders. Names only: no file is opened. False with the reason in error when the folder
// cannot be read (files is then empty).
bool ListImageFiles(const QString& folder, QStringList& files, QString* error);

// Sort kinds, as the sort menu numbers them.
enum TSortKind { skName = 1, skType = 2, skDate = 3, skSize = 4 };

// i in decimal, left-padded with "0" to width characters.
QString PadIndex(int i, int width);

// The sort key of entry i of a list of count entries: the file name, its extension with the dot, or its
// modification day (days since 30 December 1899, local time) followed by "-" and i; or its size padded to 16
// digits followed by PadIndex(i, digits of count). A file that cannot be looked at has the date and size -1,
// which sorts first.
QString SortKey(const QString& path, int i, int count, TSortKind kind);

// The list sorted by its keys, compared case-blind by the user's locale (numbers as text), then reversed
// when descending. keys (when given) receives the pairs of key and path in ascending order.
QStringList SortedList(const QStringList& list, TSortKind kind, bool descending,
                       QList<QPair<QString, QString>>* keys = nullptr);

// Removes the entries at the given list positions (any order, duplicates allowed), highest first so the
// positions still to go do not shift.
void RemoveListEntries(QStringList& list, QList<int> positions);

// Writes the favourites as a project file: one quoted slide line per path with the other fields empty, UTF-8,
// through a temporary file. Raises EQuorvaneError when it cannot.
void WriteFavoritesFile(const QString& fileName, const QStringList& favorites);

// What a favourites (or any project) file holds for the browser: the paths of its slide lines in file
// order, and its sound lines in the order they join the sound list (last line first), letter case kept.
// Raises EQuorvaneError when the file cannot be read; sound files that cannot be opened are listed apart.
struct TFavoritesFile {
    QStringList Paths;
    QStringList Sounds;
    QStringList MissingSounds;
};
TFavoritesFile ReadFavoritesFile(const QString& fileName);

// The slide line the browser hands over for a path: quoted, so commas and quotes in it survive.
QString FavoriteSlideLine(const QString& path);
