// The single-instance lock: an exclusive, non-blocking flock on "<name>.lock" in the user's runtime folder.
#include "platform/core/SingleInstance.h"

#include "platform/core/Paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TSingleInstance::TSingleInstance(const QString& name) {
    QString safeName = name;
    safeName.replace(u'/', u'_');
    const QString folder = Paths::RuntimeFolder();
    if (folder.isEmpty()) return;
    const QByteArray path = QFile::encodeName(folder + u'/' + safeName + QStringLiteral(".lock"));
    fFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fFd < 0) return;
    // flock binds the lock to this open file description, so a second object in this very process is
    // refused as well as another process.
    fHeldElsewhere = ::flock(fFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

TSingleInstance::~TSingleInstance() {
    if (fFd >= 0) ::close(fFd);
}
