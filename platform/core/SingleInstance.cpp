// The single-instance lock: an exclusive, non-blocking flock on "<name>.lock" in the user's runtime folder.
#include "platform/core/SingleInstance.h"

#include "platform/core/Paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TSingleInstance::TSingleInstance(const QString& name) {
    QString safeName = name;
    safeName.replace(u'/', u'_');
    const QString folder = Paths::RuntimeFolder();
    if (folder.isEmpty()) return;
    // The folder as it was found to be ours and private, opened without following a link; the lock is made
    // inside that very folder and is never a link itself.
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    struct stat st {};
    if (::fstat(dir, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        fFd = ::openat(dir, QFile::encodeName(safeName + QStringLiteral(".lock")).constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    ::close(dir);
    if (fFd < 0) return;
    // flock binds the lock to this open file description, so a second object in this very process is
    // refused as well as another process.
    fHeldElsewhere = ::flock(fFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

TSingleInstance::~TSingleInstance() {
    if (fFd >= 0) ::close(fFd);
}
