// The slide show's logic that needs no window.
#include "show/SlideShow.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/NaturalCompare.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"
#include "platform/image/TImageIO.h"
#include "show/SettingsStore.h"
#include "show/SlideLine.h"

// Adjacent literals join, so "*." and "txt;" form one "*.txt;" mask; the /monitor switch puts this
// list into the settings' file mask.
const char* const DefaultFileMask =
    "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf;"
    "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c;*.gif;*.qvrz;*."
    "txt;"
    "*.avi;*.mp4;*.mkv";

namespace {
// Both sides of every comparison in MatchOne go through this, set bounds included, so masks match
// without regard to case.
QChar Fold(QChar c) {
    return c.toLower();
}

// One mask against one name: * any run, ? one character, [abc], [a-z] and [!abc] one character of a set.
bool MatchOne(const QChar* m, const QChar* mEnd, const QChar* s, const QChar* sEnd) {
    while (m < mEnd) {
        // A run of stars counts as one star.
        if (*m == QLatin1Char('*')) {
            while (m < mEnd && *m == QLatin1Char('*')) ++m;
            // A trailing star takes whatever is left of the name.
            if (m == mEnd) return true;
            // Every start point from s up to and including sEnd is tried, so a star may also match
            // nothing; each try is a recursive match of the rest of the mask.
            for (const QChar* t = s; t <= sEnd; ++t)
                if (MatchOne(m, mEnd, t, sEnd)) return true;
            return false;
        }
        // Every other mask character needs one character of the name.
        if (s == sEnd) return false;
        if (*m == QLatin1Char('?')) {
            ++m;
            ++s;
            continue;
        }
        if (*m == QLatin1Char('[')) {
            const QChar* p = m + 1;
            bool negate = p < mEnd && *p == QLatin1Char('!');
            if (negate) ++p;
            bool hit = false;
            const QChar c = Fold(*s);
            while (p < mEnd && *p != QLatin1Char(']')) {
                QChar lo = Fold(*p);
                QChar hi = lo;
                // A range needs a character after its upper bound, and "-" just before "]" is
                // taken literally. Example: "[a-c]" against "B" folds to 'b', lies within
                // 'a'..'c', and hits.
                if (p + 2 < mEnd && p[1] == QLatin1Char('-') && p[2] != QLatin1Char(']')) {
                    hi = Fold(p[2]);
                    p += 2;
                }
                if (c >= lo && c <= hi) hit = true;
                ++p;
            }
            // A plain set needs a hit and a "!" set needs none; hit equal to negate is the failing
            // case either way.
            if (p == mEnd || hit == negate) return false; // an unclosed set matches nothing
            m = p + 1;
            ++s;
            continue;
        }
        // A literal character must equal the name's character after folding.
        if (Fold(*m) != Fold(*s)) return false;
        ++m;
        ++s;
    }
    // The mask matches only when it has used up the whole name.
    return s == sEnd;
}

// Expects the extension lower-cased and with its dot, as Paths::LowerExt gives it.
bool IsVideoExt(const QString& ext) {
    return ext == QLatin1String(".avi") || ext == QLatin1String(".mp4") || ext == QLatin1String(".mkv");
}

// The state of one recursive listing: folders already visited (by device and inode, so links
// cannot loop), the lines already present for dedupe, and an entry count that paces the progress
// reports.
struct TListing {
    QStringList& target;
    const TListFolderOptions& options;
    std::set<std::pair<dev_t, ino_t>> visited;
    QSet<QString> present;
    int entries = 0;
};

// Expects folder to end with "/", because names are appended to it directly. Returns false only
// when this folder is not a directory or cannot be opened; a failing subfolder is passed over.
bool ListInto(const QString& folder, TListing& l) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // A folder reached twice (a link back up the tree) is listed once.
    if (!l.visited.insert({st.st_dev, st.st_ino}).second) return true;
    DIR* dir = opendir(native.constData());
    if (!dir) return false;
    // processMessages runs once per entry, so a large folder keeps the caller responsive.
    while (dirent* e = readdir(dir)) {
        if (l.options.processMessages) l.options.processMessages();
        const char* n = e->d_name;
        // Skips "." and "..".
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const QString name = QFile::decodeName(n);
        bool isDir = e->d_type == DT_DIR;
        // For links and entries of unknown type, stat follows the link, so a link to a folder is
        // listed as that folder.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat es {};
            isDir = stat((native + '/' + n).constData(), &es) == 0 && S_ISDIR(es.st_mode);
        }
        if (isDir) {
            if (l.options.includeSubfolders) ListInto(folder + name + QLatin1Char('/'), l);
        } else if (IsShowableFile(name) && MatchesFileMask(name, l.options.fileMask)) {
            const QString line = SlideLineForPath(folder + name);
            if (!l.options.dedupe || !l.present.contains(line)) {
                l.target << line;
                if (l.options.dedupe) l.present.insert(line);
            }
        }
        // Every 30 entries, subfolders and skipped names included, progress gets the number of
        // lines so far; each folder also reports once when it is done.
        if (++l.entries % 30 == 0 && l.options.progress) l.options.progress(l.target.size(), folder);
    }
    closedir(dir);
    if (l.options.progress) l.options.progress(l.target.size(), folder);
    return true;
}

// Unlike ListInto, this always recurses, takes no options, adds no type check and no dedupe, and
// matches the mask against the full path rather than the name.
void Collect(const QString& folder, QStringList& target, const QString& masks,
             std::set<std::pair<dev_t, ino_t>>& visited) {
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    const QByteArray native = QFile::encodeName(f);
    struct stat st {};
    // A folder that cannot be examined, or was already visited, is passed over silently.
    if (stat(native.constData(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;
    DIR* dir = opendir(native.constData());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const QString name = QFile::decodeName(n);
        struct stat es {};
        const bool isDir =
            e->d_type == DT_DIR || ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) &&
                                    stat((native + n).constData(), &es) == 0 && S_ISDIR(es.st_mode));
        if (isDir)
            Collect(f + name, target, masks, visited);
        else if (MatchesFileMask(f + name, masks))
            target << SlideLineForPath(f + name);
    }
    closedir(dir);
}
} // namespace

namespace {
// A mask list split once: listing a large folder tests every name against the same masks.
struct TMaskSet {
    // The mask text the cache was built from.
    QString source;
    // Set when "*" or "*.*" is among the masks; then every name matches.
    bool any = false;
    std::vector<QString> suffixes; // "*.ext" masks, as ".ext" lower-cased
    std::vector<QString> patterns; // every other mask
};

// A one-entry cache per thread; the reference stays valid until the next call on that thread. The
// first check compares shared data and size, avoiding a text comparison when the caller passes the
// same string again.
const TMaskSet& CompiledMasks(const QString& masks) {
    thread_local TMaskSet cache;
    if (cache.source.constData() == masks.constData() && cache.source.size() == masks.size() &&
        !cache.source.isNull())
        return cache;
    if (cache.source == masks && !cache.source.isNull()) return cache;
    TMaskSet set;
    // A null mask text is stored as "", so a built cache is never taken for the unbuilt, null one.
    set.source = masks.isNull() ? QString(QLatin1String("")) : masks;
    for (QStringView mask : QStringView(masks).split(QLatin1Char(';'))) {
        mask = mask.trimmed();
        if (mask.isEmpty()) continue;
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
            set.any = true;
        } else if (mask.startsWith(QLatin1String("*.")) && !mask.mid(1).contains(QLatin1Char('*')) &&
                   !mask.contains(QLatin1Char('?')) && !mask.contains(QLatin1Char('['))) {
            set.suffixes.push_back(mask.mid(1).toString().toLower());
        } else {
            set.patterns.push_back(mask.toString());
        }
    }
    cache = std::move(set);
    return cache;
}
} // namespace

// An empty mask list matches nothing. Suffixes are tested before patterns because endsWith is
// cheaper than MatchOne.
bool MatchesFileMask(const QString& name, const QString& masks) {
    const TMaskSet& set = CompiledMasks(masks);
    if (set.any) return true;
    for (const QString& suffix : set.suffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive)) return true;
    for (const QString& mask : set.patterns)
        if (MatchOne(mask.constData(), mask.constData() + mask.size(), name.constData(),
                     name.constData() + name.size()))
            return true;
    return false;
}

bool IsShowableFile(const QString& path) {
    return TImageIO::IsKnownReadFormat(path) || IsVideoExt(Paths::LowerExt(path));
}

// A path without an extension, or an existing folder, is listed itself with a trailing "/"; any
// other path lists its file's folder.
QString ListingFolder(const QString& path) {
    // A folder is listed as itself, also when its name looks like a file's ("Photos.2020", "shots.png").
    if (Paths::LowerExt(path).isEmpty() || QFileInfo(path).isDir())
        return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    return Paths::ExtractFilePath(path);
}

bool ListFolderFiles(const QString& path, QStringList& target, const TListFolderOptions& options) {
    // An empty path names no folder; it must never turn into the root of the file system.
    if (path.isEmpty()) return false;
    // With dedupe, the lines already in target are entered first, so they are not added again.
    TListing listing{target, options, {}, {}, 0};
    if (options.dedupe)
        for (const QString& line : target) listing.present.insert(line);
    return ListInto(ListingFolder(path), listing);
}

void CollectFolderFiles(const QString& folder, QStringList& target, const QString& masks) {
    std::set<std::pair<dev_t, ino_t>> visited;
    Collect(folder, target, masks, visited);
}

int CompareByNameLogical(const QString& a, const QString& b) {
    return NaturalCompare(a, b);
}

// sortFiles 0 sorts by natural name order, 1 by modification date; any other value leaves the list
// as it is. The lines are moved out into keyed and moved back at the end.
void SortSlideList(QStringList& list, int sortFiles) {
    if (sortFiles != 0 && sortFiles != 1) return;
    // Lines are ordered by their paths: a quoted line sorts among the others by the file it names.
    std::vector<std::pair<QString, QString>> keyed; // path, line
    keyed.reserve(size_t(list.size()));
    for (QString& line : list) keyed.emplace_back(SlidePathOfLine(line), std::move(line));
    if (sortFiles == 0) {
        // Paths of one listing share their folder; comparing only what follows it orders them the same way,
        // as long as the shared part does not end inside a run of digits.
        qsizetype prefix = keyed.empty() ? 0 : keyed.front().first.size();
        for (const auto& [path, line] : keyed) {
            qsizetype k = 0;
            const qsizetype limit = std::min(prefix, path.size());
            const QChar* a = keyed.front().first.constData();
            const QChar* b = path.constData();
            while (k < limit && a[k] == b[k]) ++k;
            prefix = k;
        }
        while (prefix > 0 && keyed.front().first[prefix - 1].isDigit()) --prefix;
        // std::sort is not stable: paths that compare equal may change their order.
        std::sort(keyed.begin(), keyed.end(), [prefix](const auto& a, const auto& b) {
            return NaturalCompare(QStringView(a.first).mid(prefix), QStringView(b.first).mid(prefix)) < 0;
        });
    } else {
        // Each file is asked for its date once, not once per comparison.
        std::vector<long long> dates;
        dates.reserve(keyed.size());
        // Paths of one folder follow each other: the folder is opened once and its files are asked for
        // relative to it, which spares the lookup of the whole path for every file.
        QString openFolder;
        int dirFd = -1;
        for (const auto& [path, line] : keyed) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
            // If opening failed, dirFd stays -1, so the next path tries again; meanwhile the full
            // path is stat'ed.
            if (folder != openFolder || dirFd < 0) {
                if (dirFd >= 0) close(dirFd);
                openFolder = folder;
                // A path without a folder is looked up in the current folder.
                dirFd = open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
            struct stat st {};
            const QByteArray name = QFile::encodeName(path.mid(slash + 1));
            const bool ok = dirFd >= 0 ? fstatat(dirFd, name.constData(), &st, 0) == 0
                                       : stat(QFile::encodeName(path).constData(), &st) == 0;
            // A file that cannot be stat'ed gets date 0 and sorts first. Halving puts, for
            // example, mtimes 100 and 101 both at 50, so such files keep their list order.
            dates.push_back((ok ? (long long)st.st_mtime : 0) / 2); // dates of two-second resolution
        }
        if (dirFd >= 0) close(dirFd);
        // Sorting indices keeps each date next to its line.
        std::vector<size_t> order(keyed.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dates[a] < dates[b]; });
        std::vector<std::pair<QString, QString>> sorted;
        sorted.reserve(keyed.size());
        for (size_t i : order) sorted.push_back(std::move(keyed[i]));
        keyed.swap(sorted);
    }
    for (qsizetype i = 0; i < list.size(); ++i) list[i] = std::move(keyed[size_t(i)].second);
}

bool IsListFile(const QString& path) {
    const QString ext = Paths::LowerExt(path);
    return (ext == QLatin1String(".qvrz") || ext == QLatin1String(".txt")) && !QFileInfo(path).isDir();
}

// Compared lower-cased; switches that take a value are recognised by their prefix alone.
bool IsSwitchArgument(const QString& arg) {
    const QString a = arg.toLower();
    for (const char* name : {"/exit", "/fullscr", "/start", "/resume", "/monitor"})
        if (a == QLatin1String(name)) return true;
    for (const char* prefix : {"/showdelay=", "/thumbwidth=", "/thumbheight=", "/title="})
        if (a.startsWith(QLatin1String(prefix))) return true;
    return false;
}

bool IsSoundFile(const QString& path) {
    const QString ext = Paths::LowerExt(path);
    return ext == QLatin1String(".mid") || ext == QLatin1String(".wav") || ext == QLatin1String(".mp3");
}

// The first field decides the kind: a sound keeps only that field, a slide keeps its whole line.
TListFileContent ReadListFile(const QString& path) {
    TListFileContent content;
    // Both kinds of line are taken in the file's order, so a project's sounds play as it lists them.
    for (const QString& line : TextCodec::LoadLines(path)) {
        const QString field0 = ListLineField(line, 0);
        if (IsSoundFile(field0))
            content.sounds << field0;
        else
            content.slides << line;
    }
    return content;
}

// Entries are decimal texts; one that is not a number reads as 0 here.
bool IsInRandomHistory(const QStringList& history, int index) {
    for (const QString& h : history)
        if (h.toInt() == index) return true;
    return false;
}

// After 101 redraws a repeated index is accepted, so drawing ends even when every index is in the
// history.
int PickRandomIndex(int count, const QStringList& history, TRandom& random) {
    int r = random.Random(count);
    for (int redraws = 0; IsInRandomHistory(history, r);) {
        r = random.Random(count);
        if (++redraws >= 101) break;
    }
    return r;
}

// The history stays below min(100, count) entries. Example: with count 3, adding a third entry
// removes the oldest, leaving 2; with count 1 it stays empty.
void AddToRandomHistory(QStringList& history, int index, int count) {
    history << QString::number(index);
    if (history.size() >= std::min(100, count)) history.removeFirst();
}

// Steps by 500 ms; the 64-bit sum cannot overflow before the clamp.
int StepShowDelay(int showDelay, bool longer) {
    return int(std::clamp<int64_t>(int64_t(showDelay) + (longer ? 500 : -500), MinShowDelay, MaxShowDelay));
}

// In sound sync mode the total sound length is spread evenly: 60000 ms over 12 slides gives 5000
// ms. Otherwise the slide's own interval is used, or showDelay when that is 0.
int SlideInterval(int soundSynhroMode, int slideCount, int totalSoundLength, int currentSlideInterval,
                  int showDelay) {
    int interval;
    if (soundSynhroMode >= 1 && slideCount > 0 && totalSoundLength >= 1)
        interval = totalSoundLength / slideCount;
    else
        interval = currentSlideInterval != 0 ? currentSlideInterval : showDelay;
    return std::max(interval, 1); // a timer below 1 ms would never fire in the original either
}

// Arguments are lower-cased whole, so the title is taken lower-cased too. The name keeps its "=",
// so "/exit=1" matches nothing; unknown arguments are ignored.
void ApplySwitches(const QStringList& args, TSettings& settings, TSwitches& switches) {
    for (const QString& raw : args) {
        const QString arg = raw.toLower();
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? arg.left(eq + 1) : arg;
        const QString value = eq >= 0 ? arg.mid(eq + 1) : QString();
        bool ok = false;
        if (name == QLatin1String("/exit")) {
            switches.exitAtEnd = true;
        } else if (name == QLatin1String("/fullscr")) {
            switches.fullScreen = true;
        } else if (name == QLatin1String("/start")) {
            settings.Timed = true;
        } else if (name == QLatin1String("/resume")) {
            switches.resume = true;
        } else if (name == QLatin1String("/showdelay=")) {
            const int n = value.toInt(&ok);
            if (ok) settings.ShowDelay = n;
        } else if (name == QLatin1String("/thumbwidth=")) {
            const int n = value.toInt(&ok);
            if (ok && n > 0) settings.ThumbWidth = n;
        } else if (name == QLatin1String("/thumbheight=")) {
            const int n = value.toInt(&ok);
            if (ok && n > 0) settings.ThumbHeight = n;
        } else if (name == QLatin1String("/monitor")) {
            settings.FolderMonitor = true;
            settings.file_mask = QString::fromLatin1(DefaultFileMask);
        } else if (name == QLatin1String("/title=")) {
            switches.titleSet = true;
            switches.title = value;
        }
    }
    // Runs after every switch, so an out-of-range /showdelay= value is brought into range here.
    ClampSettings(settings);
}

bool IsScreenSaverPath(const QString& programPath) {
    return Paths::LowerExt(programPath) == QLatin1String(".scr");
}

// For an argument longer than one character, the character after the first decides: "/p" and "-c"
// give "P" and "C". A one-character argument is compared as it stands.
bool IsScreenSaverExitRequest(const QString& programPath, const QStringList& args) {
    if (!IsScreenSaverPath(programPath) || args.isEmpty()) return false;
    QString first = args.first();
    if (first.size() > 1) first = first.mid(1, 1).toUpper();
    return first == QLatin1String("P") || first == QLatin1String("C");
}

// Example: title "Show", index 0 and count 5 give "Show [1/5] " followed by the path.
QString BuildWindowCaption(const QString& title, int currentIndex, int count, const QString& path) {
    return title + QStringLiteral(" [") + QString::number(currentIndex + 1) + QLatin1Char('/') +
           QString::number(count) + QStringLiteral("] ") + path;
}

QStringList ReconcileMonitoredList(QStringList& slides, QStringList fresh, int mode, int& currentIndex) {
    // Each slide line takes one identical line of the fresh listing, the last one first; a hash keeps this
    // linear for large folders.
    QHash<QString, int> available;
    for (const QString& line : fresh) ++available[line];
    // Going backwards, each slide consumes one identical fresh line; a slide with none left is
    // removed, and currentIndex is not adjusted for removals.
    for (qsizetype i = slides.size() - 1; i >= 0; --i) {
        auto it = available.find(slides[i]);
        if (it != available.end() && it.value() > 0) {
            --it.value();
        } else {
            slides.removeAt(i);
        }
    }
    QStringList added;
    QHash<QString, int> kept;
    // Lines not consumed are added in the fresh order: if fresh holds A twice and slides held A
    // once, one A is added.
    for (const QString& line : fresh)
        if (kept[line]++ < available.value(line)) added << line;
    for (const QString& line : added) {
        // In mode 1 each added line goes right after the current slide, so X then Y end up as
        // current, Y, X; other modes append.
        if (mode == 1) {
            if (currentIndex < 0) currentIndex = 0;
            if (currentIndex < slides.size() - 1)
                slides.insert(currentIndex + 1, line);
            else
                slides << line;
        } else {
            slides << line;
        }
    }
    return added;
}
