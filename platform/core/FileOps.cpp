// Copy, move, rename and delete that never lose a file.
#include "platform/core/FileOps.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/OwnedTemporaries.h"

namespace FileOps {
namespace {

// Large enough that the system calls cost nothing beside the disk, small enough to stay out of the way.
constexpr size_t kChunk = size_t(1) << 20;

THook& Hook() {
    static THook hook;
    return hook;
}

int Injected(TStep step, int call) {
    return Hook() ? Hook()(step, call) : 0;
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

TResult Failed(int err, const QString& what = {}) {
    TResult r;
    r.Status = err == EEXIST ? TStatus::NameTaken : TStatus::Failed;
    r.Errno = err;
    r.Reason = what.isEmpty() ? ErrnoText(err) : what + QStringLiteral(": ") + ErrnoText(err);
    return r;
}

TResult Done() {
    TResult r;
    r.TargetWritten = true;
    return r;
}

TResult SameFileResult() {
    TResult r;
    r.Status = TStatus::SameFile;
    r.Reason = QStringLiteral("the target is the file itself");
    return r;
}

// Makes a rename or a new name lasting: a folder that cannot be synced (some file systems refuse) does not
// undo what is already done.
void SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives from the name to. Without overwrite a taken name is refused by the kernel in the same step
// (RENAME_NOREPLACE), so a file that appears after any check of ours is never replaced; where the file
// system does not know the flag, a hard link refuses a taken name just as well, and the old name goes after.
int PutInPlace(const QString& from, const QString& to, bool overwrite) {
    if (const int err = Injected(TStep::PutInPlace, 0)) return err;
    const QByteArray f = Native(from), t = Native(to);
    if (overwrite) return ::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
    int err = Injected(TStep::RenameNoReplace, 0);
    if (err == 0) {
        if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return 0;
        err = errno;
    }
    if (err != EINVAL && err != ENOSYS) return err;
    if (::link(f.constData(), t.constData()) != 0) return errno;
    if (::unlink(f.constData()) != 0) {
        err = errno;
        // Both names now hold the file: give the new one back so the caller's view of it stays true.
        ::unlink(t.constData());
        return err;
    }
    return 0;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies the open regular file in into a new temporary file in the target's folder, synced, with the
// source's mode and times. Returns the temporary file's path, or empty with err set (nothing left behind).
QString CopyToTemporary(int in, const struct stat& st, const QString& target, int& err) {
    // Named after this process; what killed copies left in the folder goes first.
    const QString folder = FolderOf(target);
    OwnedTemporaries::SweepFolder(folder);
    QString temporary = OwnedTemporaries::CopyPattern(folder);
    const int out = OwnedTemporaries::CreateFile(temporary);
    if (out < 0) {
        err = errno;
        return {};
    }
    const QByteArray pattern = Native(temporary);
    auto fail = [&](int e) {
        err = e;
        ::close(out);
        ::unlink(pattern.constData());
        return QString();
    };
    std::vector<char> buffer(kChunk);
    for (int call = 0;; ++call) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            --call;
            continue;
        }
        if (n < 0) return fail(errno);
        if (n == 0) break;
        if (const int e = Injected(TStep::Write, call)) return fail(e);
        if (!WriteAll(out, buffer.data(), size_t(n))) return fail(errno);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out, st.st_mode & 0777) != 0) return fail(errno);
    if (::futimens(out, times) != 0) return fail(errno);
    if (::fsync(out) != 0) return fail(errno);
    if (::close(out) != 0) {
        err = errno;
        ::unlink(pattern.constData());
        return {};
    }
    return temporary;
}

} // namespace

void SetHook(THook hook) {
    Hook() = std::move(hook);
}

QString ErrnoText(int err) {
    char buffer[256];
    // The GNU form returns a pointer to the text, which need not be the buffer.
    return QString::fromLocal8Bit(strerror_r(err, buffer, sizeof buffer));
}

QString FolderReadError(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return ErrnoText(errno);
    errno = 0;
    // Opening is not all: some file systems refuse only the reading of the names.
    const bool read = ::readdir(dir) != nullptr || errno == 0;
    const int err = errno;
    ::closedir(dir);
    return read ? QString() : ErrnoText(err);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::stat(Native(a).constData(), &sa) != 0 || ::stat(Native(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TResult CopyFile(const QString& source, const QString& target, bool overwrite) {
    if (SameFile(source, target)) return SameFileResult();
    // Not blocking on a pipe that carries a picture's name; only a regular file is read.
    const int in = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return Failed(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return Failed(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        TResult r = Failed(EINVAL);
        r.Reason = QStringLiteral("it is not a regular file");
        return r;
    }
    int err = 0;
    const QString temporary = CopyToTemporary(in, st, target, err);
    ::close(in);
    if (temporary.isEmpty()) return Failed(err);
    if ((err = PutInPlace(temporary, target, overwrite)) != 0) {
        ::unlink(Native(temporary).constData());
        return Failed(err);
    }
    SyncFolder(FolderOf(target));
    return Done();
}

TResult MoveFile(const QString& source, const QString& target, bool overwrite) {
    struct stat st {};
    if (::lstat(Native(source).constData(), &st) != 0) return Failed(errno);
    if (SameFile(source, target)) return SameFileResult();
    const int err = PutInPlace(source, target, overwrite);
    if (err == 0) {
        SyncFolder(FolderOf(target));
        SyncFolder(FolderOf(source));
        return Done();
    }
    if (err != EXDEV) return Failed(err);
    // Another file system: the copy is in place and on disk before the source goes.
    TResult copied = CopyFile(source, target, overwrite);
    if (!copied.Ok()) return copied;
    if (::unlink(Native(source).constData()) != 0) {
        TResult r = Failed(errno, QStringLiteral("copied, but the original could not be removed"));
        r.TargetWritten = true;
        return r;
    }
    SyncFolder(FolderOf(source));
    return copied;
}

TResult DeleteFile(const QString& path) {
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0) return Failed(errno);
    if (S_ISDIR(st.st_mode)) return Failed(EISDIR);
    if (::unlink(Native(path).constData()) != 0) return Failed(errno);
    return {};
}

} // namespace FileOps
