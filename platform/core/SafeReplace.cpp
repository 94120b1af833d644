// The one way files are replaced: temporary file beside the target, checked writes, sync, rename.
#include "platform/core/SafeReplace.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/FileOps.h"
#include "platform/core/OwnedTemporaries.h"

namespace {

using FileOps::ErrnoText;
using FileOps::FolderOf;

std::mutex gHookMutex;
TSafeReplace::TFaultHook gHook;

int InjectedFault(TSafeReplace::TStep step, int call, int fd) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    return gHook ? gHook(step, call, fd) : 0;
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

enum class TFollow { Done, Loop, Foreign };

// Whether the kernel's guard for shared folders lets this process follow a link: in a folder that everybody
// may write into and that keeps others' names (sticky), only a link of this user or of the folder's owner is
// followed. Another user's link there may point anywhere this user can write.
bool MayFollow(const QString& link, const struct stat& linkStatus) {
    if (linkStatus.st_uid == ::geteuid()) return true;
    struct stat folder {};
    if (::stat(Native(FolderOf(link)).constData(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkStatus.st_uid == folder.st_uid;
}

// Follows a chain of symbolic links to the file it ends at (which need not exist yet) into end. Refuses a
// chain that does not end, and one through a link that the guard for shared folders forbids to follow.
TFollow FollowLinks(const QString& path, QString& end) {
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(Native(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            end = current;
            return TFollow::Done;
        }
        if (!MayFollow(current, st)) {
            end = current;
            return TFollow::Foreign;
        }
        std::vector<char> buffer(size_t(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = ::readlink(Native(current).constData(), buffer.data(), buffer.size() - 1);
        if (n < 0) {
            end = current;
            return TFollow::Done;
        }
        const QString link = QFile::decodeName(QByteArray(buffer.data(), n));
        current = link.startsWith(u'/') ? link : FolderOf(current) + u'/' + link;
    }
    return TFollow::Loop;
}

// The mode new files get: 0666 less the process's file-creation mask, read without changing it (umask()
// would change it for every thread for a moment).
mode_t DefaultFileMode() {
    static const mode_t mode = [] {
        mode_t mask = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::strncmp(line, "Umask:", 6) == 0) {
                    mask = mode_t(std::strtoul(line + 6, nullptr, 8));
                    break;
                }
            std::fclose(status);
        }
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

} // namespace

void TSafeReplace::SetFaultHook(TFaultHook hook) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    gHook = std::move(hook);
}

TSafeReplace::TSafeReplace(const QString& target) : fTarget(target) {}

TSafeReplace::~TSafeReplace() {
    Cancel();
}

bool TSafeReplace::Fail(QString* error, const QString& what, int err) {
    Cancel();
    if (error) *error = QStringLiteral("Cannot %1 \"%2\": %3.").arg(what, fTarget, ErrnoText(err));
    return false;
}

bool TSafeReplace::Open(QString* error) {
    Cancel();
    fSize = 0;
    fWrites = 0;
    if (fTarget.isEmpty()) {
        if (error) *error = QStringLiteral("No file name was given.");
        return false;
    }
    switch (FollowLinks(fTarget, fFinal)) {
    case TFollow::Done:
        break;
    case TFollow::Loop:
        return Fail(error, QStringLiteral("save"), ELOOP);
    case TFollow::Foreign:
        Cancel();
        if (error)
            *error = QStringLiteral("Cannot save \"%1\": \"%2\" is a link that another user made in a folder "
                                    "shared by all users; it is not followed.")
                         .arg(fTarget, fFinal);
        fFinal.clear();
        return false;
    }
    const qsizetype slash = fFinal.lastIndexOf(u'/');
    const QString name = fFinal.mid(slash + 1);
    if (name.isEmpty()) return Fail(error, QStringLiteral("save"), EISDIR);
    // Hidden, named after this process, and unique by mkostemp, which creates it with O_EXCL: an existing
    // name or a planted link is never opened. What killed writers left in the folder goes first.
    const QString folder = FolderOf(fFinal);
    OwnedTemporaries::SweepFolder(folder);
    QString pattern = OwnedTemporaries::ReplacementPattern(folder, name);
    if (const int err = InjectedFault(TStep::Open, 0, -1)) return Fail(error, QStringLiteral("save"), err);
    fFd = OwnedTemporaries::CreateFile(pattern);
    if (fFd < 0) return Fail(error, QStringLiteral("save"), errno);
    fTempPath = pattern;
    return true;
}

bool TSafeReplace::Write(const char* data, qint64 size, QString* error) {
    if (fFd < 0) return Fail(error, QStringLiteral("save"), EBADF);
    if (const int err = InjectedFault(TStep::Write, fWrites++, fFd))
        return Fail(error, QStringLiteral("save"), err);
    return WriteAll(data, size, error);
}

bool TSafeReplace::WriteAll(const char* data, qint64 size, QString* error) {
    while (size > 0) {
        const ssize_t n = ::write(fFd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(error, QStringLiteral("save"), errno);
        }
        if (n == 0) return Fail(error, QStringLiteral("save"), EIO);
        data += n;
        size -= n;
        fSize += n;
    }
    return true;
}

bool TSafeReplace::CopyFrom(int fd, qint64 offset, qint64 length, QString* error) {
    if (fFd < 0) return Fail(error, QStringLiteral("save"), EBADF);
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (length > 0) {
        if (const int err = InjectedFault(TStep::Write, fWrites++, fFd))
            return Fail(error, QStringLiteral("save"), err);
        const size_t want = size_t(std::min<qint64>(length, qint64(64) << 20));
        ssize_t n = -1;
        if (kernelCopy) {
            loff_t from = offset;
            n = ::copy_file_range(fd, &from, fFd, nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                          errno == EBADF)) {
                // Not between these two files (another file system, a pipe): plain reads and writes.
                kernelCopy = false;
                --fWrites;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(error, QStringLiteral("save"), errno);
            fSize += n;
        } else {
            if (buffer.empty()) buffer.resize(size_t(4) << 20);
            n = ::pread(fd, buffer.data(), std::min(want, buffer.size()), off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(error, QStringLiteral("read the data for"), errno);
            if (n > 0 && !WriteAll(buffer.data(), n, error)) return false;
        }
        if (n == 0) {
            Cancel();
            if (error)
                *error = QStringLiteral("Cannot save \"%1\": a file ended before all its data could be read.")
                             .arg(fTarget);
            return false;
        }
        offset += n;
        length -= n;
    }
    return true;
}

void TSafeReplace::SetMode(mode_t mode) {
    fModeSet = true;
    fMode = mode;
}

bool TSafeReplace::Commit(QString* error) {
    if (fFd < 0) return Fail(error, QStringLiteral("save"), EBADF);
    if (const int err = InjectedFault(TStep::Sync, 0, fFd)) return Fail(error, QStringLiteral("save"), err);
    if (::fsync(fFd) != 0) return Fail(error, QStringLiteral("save"), errno);
    // The replaced file keeps what the old one had: its mode and, where allowed, its owner and group.
    struct stat old {};
    const bool existed = ::stat(Native(fFinal).constData(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = fModeSet ? fMode : existed ? mode_t(old.st_mode & 07777) : DefaultFileMode();
    if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only root may give a file away; anyone else keeps the new file as their own.
        if (::fchown(fFd, old.st_uid, old.st_gid) != 0) {
        }
    }
    if (::fchmod(fFd, mode) != 0) return Fail(error, QStringLiteral("save"), errno);
    const int fd = fFd;
    fFd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(Native(fTempPath).constData());
        fTempPath.clear();
        return Fail(error, QStringLiteral("save"), err);
    }
    int err = InjectedFault(TStep::Rename, 0, -1);
    if (err == 0 && ::rename(Native(fTempPath).constData(), Native(fFinal).constData()) != 0) err = errno;
    if (err != 0) {
        ::unlink(Native(fTempPath).constData());
        fTempPath.clear();
        return Fail(error, QStringLiteral("save"), err);
    }
    fTempPath.clear();
    // The rename is done and the data is on disk; a folder that cannot be synced (some file systems refuse)
    // must not report the replaced file as not written.
    const int dir = ::open(Native(FolderOf(fFinal)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void TSafeReplace::Cancel() {
    if (fFd >= 0) {
        ::close(fFd);
        fFd = -1;
    }
    if (!fTempPath.isEmpty()) {
        ::unlink(Native(fTempPath).constData());
        fTempPath.clear();
    }
}

bool SafeReplaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    TSafeReplace file(path);
    return file.Open(error) && file.Write(bytes, error) && file.Commit(error);
}
