// The single-instance lock: an exclusive, non-blocking flock on "<name>.lock" in the runtime folder.
#include "platform/core/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString LockFolder() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !dir.startsWith(u'/')) dir = QStringLiteral("/tmp");
    return dir;
}
} // namespace

TSingleInstance::TSingleInstance(const QString& name) {
    QString safeName = name;
    safeName.replace(u'/', u'_');
    const QByteArray path = (LockFolder() + u'/' + safeName + QStringLiteral(".lock")).toLocal8Bit();
    // A planted symlink in a shared folder must not redirect the open.
    fFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fFd < 0) return;
    // flock binds the lock to this open file description, so a second object in this very process is
    // refused as well as another process.
    fAcquired = ::flock(fFd, LOCK_EX | LOCK_NB) == 0;
}

TSingleInstance::~TSingleInstance() {
    if (fFd >= 0) ::close(fFd);
}
