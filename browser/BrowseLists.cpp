// The browser's lists: folder listing, sorting and the favourites file.
#include "browser/BrowseLists.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <numeric>
#include <sys/stat.h>

#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/ProjectFile.h"

namespace {

// Videos are slides of the main window, never pictures of the browser.
bool IsVideo(const QString& name) {
    // The list entries include the leading dot, matched against the extension that Paths::LowerExt
    // returns.
    static const QStringList videos = {".avi", ".mpeg", ".mpg", ".mp4", ".mkv", ".wmv"};
    return videos.contains(Paths::LowerExt(name));
}

// Both values stay -1 when the file cannot be looked at.
struct TFileFacts {
    qint64 size = -1;
    qint64 day = -1;
};

TFileFacts FactsOf(const QString& path) {
    TFileFacts facts;
    struct stat st {};
    // stat follows links, so a link reports its target's size and time.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return facts;
    facts.size = st.st_size;
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    // Days are counted from 30 December 1899 on the local date: 31 December 1899 is 1 and 1
    // January 1900 is 2.
    facts.day = QDate(1899, 12, 30).daysTo(modified.date());
    return facts;
}

} // namespace

bool ListImageFiles(const QString& folder, QStringList& files, QString* error) {
    files.clear();
    QString base = folder;
    // The trailing slash lets each path be built as base + name.
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (error)
            *error = QStringLiteral("Cannot read the folder \"%1\": %2.").arg(folder, qt_error_string(errno));
        return false;
    }
    // readdir returns null both at the end and on an error, so only errno tells them apart. It is
    // reset before every call because the stat inside the loop can set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.')) || !TImageIO::IsKnownReadFormat(name) || IsVideo(name))
            continue;
        const QString path = base + name;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link counts when it leads to a regular file; a dangling one does not.
            struct stat st {};
            regular = ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) files << path;
        errno = 0;
    }
    // errno is saved before closedir can change it.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        // A partly read listing is discarded rather than returned.
        files.clear();
        if (error)
            *error =
                QStringLiteral("Cannot read the folder \"%1\": %2.").arg(folder, qt_error_string(readError));
        return false;
    }
    return true;
}

// PadIndex(7, 3) gives "007". Numbers wider than width are not cut.
QString PadIndex(int i, int width) {
    return QString::number(i).rightJustified(width, QLatin1Char('0'));
}

QString SortKey(const QString& path, int i, int count, TSortKind kind) {
    // A "-" and the entry's index end the key, so no two keys in one list are equal.
    const QString suffix = QLatin1Char('-') + QString::number(i);
    switch (kind) {
    case skType: {
        const QString name = Paths::ExtractFileName(path);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // For example, "photo.JPG" at index 3 gives ".JPG-3", and a name without a dot gives "-3".
        return (dot >= 0 ? name.mid(dot) : QString()) + suffix;
    }
    case skDate:
        return QString::number(FactsOf(path).day) + suffix;
    case skSize: {
        const qint64 size = FactsOf(path).size;
        // -1 keeps its sign in front, which sorts before every digit.
        const QString digits = size < 0 ? QStringLiteral("-000000000000001")
                                        : QString::number(size).rightJustified(16, QLatin1Char('0'));
        // For example, 2048 bytes at index 7 of 120 entries gives "0000000000002048007". max keeps
        // the width at least 1 when count is 0.
        return digits + PadIndex(i, int(QString::number(std::max(count, 1)).size()));
    }
    case skName:
    default:
        return Paths::ExtractFileName(path) + suffix;
    }
}

QStringList SortedList(const QStringList& list, TSortKind kind, bool descending,
                       QList<QPair<QString, QString>>* keys) {
    const int n = int(list.size());
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With numeric mode off, digits compare as text, so "10" sorts before "9".
    collator.setNumericMode(false);
    std::vector<QString> keyTexts(static_cast<size_t>(n));
    // Each sort key is built once per entry, not once per comparison.
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        keyTexts[size_t(i)] = SortKey(list[i], i, n, kind);
        // Folded first: for the C locale Qt's sort keys compare the raw text, case and all.
        sortKeys.push_back(collator.sortKey(keyTexts[size_t(i)].toCaseFolded()));
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Every key ends in its own index, so no two are equal and the order is fully decided.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0; });
    if (keys) {
        keys->clear();
        keys->reserve(n);
        // The pairs are recorded before any reversal, so they are always in ascending order.
        for (int i : order) keys->append({keyTexts[size_t(i)], list[i]});
    }
    if (descending) std::reverse(order.begin(), order.end());
    QStringList sorted;
    sorted.reserve(n);
    for (int i : order) sorted << list[i];
    return sorted;
}

void RemoveListEntries(QStringList& list, QList<int> positions) {
    // For example, positions {1, 3, 1} become 3 then 1. Removing from the highest position down
    // means earlier removals do not shift the rest, and positions outside the list are skipped.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (int p : positions)
        if (p >= 0 && p < list.size()) list.removeAt(p);
}

QString FavoriteSlideLine(const QString& path) {
    return SlideLineFromRow(TProjectRow{0, path, QString(), QString()});
}

void WriteFavoritesFile(const QString& fileName, const QStringList& favorites) {
    QList<TProjectRow> rows;
    rows.reserve(favorites.size());
    for (const QString& path : favorites) rows << TProjectRow{0, path, QString(), QString()};
    WriteProjectFile(fileName, rows, {});
}

TFavoritesFile ReadFavoritesFile(const QString& fileName) {
    const TProjectFileContent content = ReadProjectFile(fileName, 0);
    TFavoritesFile file;
    file.Sounds = content.Sounds;
    file.MissingSounds = content.MissingSounds;
    // Only each row's path is kept; its other fields are dropped.
    for (const TProjectRow& row : content.Rows) file.Paths << row.Path;
    return file;
}
