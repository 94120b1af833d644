// Temporaries named after their process, and the sweep of those whose process has gone.
#include "platform/core/OwnedTemporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/SafeReplace.h"

namespace OwnedTemporaries {
namespace {

// A file name may hold at most this many bytes.
constexpr int kNameMax = 255;

std::mutex gMutex;
qint64 gTaggedPid = -1;
quint64 gTaggedStart = 0;
std::map<QString, std::chrono::steady_clock::time_point> gRestUntil;

// The state and the start time of a process, from the system's table of processes. False when there is no
// such process (or no table).
bool ReadProcess(qint64 pid, char& state, quint64& startTicks) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    // The command name in parentheses may hold blanks and parentheses itself: the fields follow its last
    // ")". They are the state (field 3 of the table) and so on; the start time is field 22.
    const char* at = std::strrchr(text, ')');
    if (!at) return false;
    ++at;
    for (int field = 3; field <= 22; ++field) {
        while (*at == ' ') ++at;
        if (!*at) return false;
        if (field == 3) state = *at;
        if (field == 22) {
            char* end = nullptr;
            startTicks = std::strtoull(at, &end, 10);
            return end != at;
        }
        while (*at && *at != ' ') ++at;
    }
    return false;
}

enum class TKind { PrivateFolder, Replacement, Copy, Video };

struct TParsed {
    TKind Kind;
    qint64 Pid = 0;
    quint64 Start = 0;
};

bool Parse(const QString& name, TParsed& out) {
    static const struct {
        TKind kind;
        QRegularExpression pattern;
    } kinds[] = {
        {TKind::PrivateFolder,
         QRegularExpression(QStringLiteral("^quorvane-(\\d{1,10})-(\\d{1,20})-[A-Za-z0-9]{6}$"))},
        {TKind::Replacement,
         QRegularExpression(QStringLiteral("^\\..+\\.qv(\\d{1,10})-(\\d{1,20})-[A-Za-z0-9]{6}$"))},
        {TKind::Copy,
         QRegularExpression(QStringLiteral("^\\.quorvane-copy-(\\d{1,10})-(\\d{1,20})-[A-Za-z0-9]{6}$"))},
        {TKind::Video, QRegularExpression(QStringLiteral(
                           "^qvtm_video_temp1-(\\d{1,10})-(\\d{1,20})-[A-Za-z0-9]{6}\\.avi$"))},
    };
    for (const auto& k : kinds) {
        const QRegularExpressionMatch m = k.pattern.match(name);
        if (!m.hasMatch()) continue;
        bool pidOk = false, startOk = false;
        out.Kind = k.kind;
        out.Pid = m.captured(1).toLongLong(&pidOk);
        out.Start = m.captured(2).toULongLong(&startOk);
        return pidOk && startOk && out.Pid > 0;
    }
    return false;
}

// The longest start of text whose encoded form fits in bytes, cut between characters.
QString Shortened(const QString& text, int bytes) {
    QString s = text;
    while (!s.isEmpty() && QFile::encodeName(s).size() > bytes) {
        s.chop(1);
        if (!s.isEmpty() && s.back().isHighSurrogate()) s.chop(1);
    }
    return s;
}

// The record of the folders written into: the state file, the folders this process has added to it, and
// whether this thread is writing the record (its own temporary is not recorded).
constexpr int kRecordedFolders = 32;
constexpr qint64 kMaxRecordBytes = 64 * 1024;
std::mutex gRecordMutex;
QString gStateFile;
QSet<QString> gRecorded;
thread_local bool gWritingRecord = false;

// The record lives in a real folder of this user: one that a link planted at its name points elsewhere is
// neither read nor written.
bool OwnFolder(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid();
}

QStringList ReadRecord(const QString& stateFile) {
    QStringList folders;
    QFile file(stateFile);
    if (!OwnFolder(QFileInfo(stateFile).absolutePath()) || !QFileInfo(stateFile).isFile() ||
        !file.open(QIODevice::ReadOnly))
        return folders;
    for (const QByteArray& line : file.read(kMaxRecordBytes).split('\n')) {
        const QString folder = QString::fromUtf8(line);
        if (folder.startsWith(u'/') && !folders.contains(folder)) folders << folder;
    }
    return folders;
}

void Record(const QString& folder) {
    if (gWritingRecord) return;
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    std::lock_guard<std::mutex> lock(gRecordMutex);
    // A name with a line break would read back as other folders.
    if (gStateFile.isEmpty() || gRecorded.contains(absolute) || absolute.contains(u'\n') ||
        absolute.contains(u'\r'))
        return;
    gRecorded.insert(absolute);
    const QString stateFolder = QFileInfo(gStateFile).absolutePath();
    if (absolute == stateFolder) return;
    QStringList folders = ReadRecord(gStateFile);
    folders.removeAll(absolute);
    folders << absolute;
    while (folders.size() > kRecordedFolders) folders.removeFirst();
    QDir().mkpath(QFileInfo(stateFolder).absolutePath());
    ::mkdir(QFile::encodeName(stateFolder).constData(), 0700);
    if (!OwnFolder(stateFolder)) return;
    gWritingRecord = true;
    SafeReplaceFile(gStateFile, (folders.join(u'\n') + u'\n').toUtf8(), nullptr);
    gWritingRecord = false;
}

// One pass over a folder's names.
int SweepNow(const QString& folder) {
    // Without the table of processes every owner would look gone.
    char state = 0;
    quint64 start = 0;
    if (!ReadProcess(::getpid(), state, start)) return 0;

    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const uid_t me = ::geteuid();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // Most names in a folder of pictures are passed over at their first letter.
        const char first = entry->d_name[0];
        if (first != '.' && first != 'q') continue;
        TParsed parsed;
        const QString name = QFile::decodeName(entry->d_name);
        if (!Parse(name, parsed) || OwnerRuns(parsed.Pid, parsed.Start)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me) continue;
        if (parsed.Kind == TKind::PrivateFolder) {
            if (S_ISDIR(st.st_mode) && QDir(folder + u'/' + name).removeRecursively()) ++removed;
        } else if (S_ISREG(st.st_mode) && ::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

} // namespace

QString OwnerTag() {
    std::lock_guard<std::mutex> lock(gMutex);
    const qint64 pid = ::getpid();
    // Read once per process: a forked child has an id and a start time of its own.
    if (pid != gTaggedPid) {
        char state = 0;
        quint64 start = 0;
        ReadProcess(pid, state, start);
        gTaggedPid = pid;
        gTaggedStart = start;
    }
    return QStringLiteral("%1-%2").arg(pid).arg(gTaggedStart);
}

QString PrivateFolderPattern(const QString& root) {
    return root + QStringLiteral("/quorvane-") + OwnerTag() + QStringLiteral("-XXXXXX");
}

QString ReplacementPattern(const QString& folder, const QString& name) {
    const QString tail = QStringLiteral(".qv") + OwnerTag() + QStringLiteral("-XXXXXX");
    const int room = kNameMax - 1 - int(QFile::encodeName(tail).size());
    return folder + QStringLiteral("/.") + Shortened(name, room) + tail;
}

QString CopyPattern(const QString& folder) {
    return folder + QStringLiteral("/.quorvane-copy-") + OwnerTag() + QStringLiteral("-XXXXXX");
}

QString VideoPattern(const QString& folder) {
    return folder + QStringLiteral("/qvtm_video_temp1-") + OwnerTag() + QStringLiteral("-XXXXXX.avi");
}

int CreateFile(QString& pattern) {
    Record(pattern.left(std::max<qsizetype>(pattern.lastIndexOf(u'/'), 1)));
    QByteArray native = QFile::encodeName(pattern);
    // The characters after the six X stay as they are (".avi").
    const int x = int(native.lastIndexOf("XXXXXX"));
    if (x < 0) {
        errno = EINVAL;
        return -1;
    }
    const int suffix = int(native.size()) - x - 6;
    const int fd = ::mkostemps(native.data(), suffix, O_CLOEXEC);
    if (fd >= 0) pattern = QFile::decodeName(native);
    return fd;
}

bool OwnerRuns(qint64 pid, quint64 startTicks) {
    char state = 0;
    quint64 start = 0;
    if (!ReadProcess(pid, state, start)) return false;
    // A process that has ended but not been collected by its parent runs no more.
    return start == startTicks && state != 'Z' && state != 'X';
}

int SweepFolder(const QString& folder) {
    if (folder.isEmpty()) return 0;
    // A folder of many thousand files takes a while to read: after each sweep it rests ten times as long as
    // the sweep took, so that writes into it (a batch of copies) spend at most a tenth of their time here.
    // A folder of usual size is swept at every write.
    const auto started = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto rest = gRestUntil.find(folder);
        if (rest != gRestUntil.end() && started < rest->second) return 0;
    }
    const int removed = SweepNow(folder);
    const auto finished = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(gMutex);
    gRestUntil[folder] = finished + (finished - started) * 10;
    return removed;
}

void KeepFoldersIn(const QString& stateFile) {
    if (!stateFile.isEmpty()) {
        SweepFolder(QFileInfo(stateFile).absolutePath());
        for (const QString& folder : ReadRecord(stateFile)) SweepFolder(folder);
    }
    std::lock_guard<std::mutex> lock(gRecordMutex);
    gStateFile = stateFile;
    gRecorded.clear();
}

} // namespace OwnedTemporaries
