// Folders the program works with: its own folder, the private temporary folder and the user's folders.
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/core/OwnedTemporaries.h"

namespace {
QString WithSlash(QString path) {
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

// An XDG variable counts only when it holds an absolute path; otherwise the documented default applies.
QString XdgHome(const char* variable, const char* fallbackUnderHome) {
    QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && value.startsWith(u'/')) return value;
    return QDir::homePath() + QLatin1String(fallbackUnderHome);
}

std::mutex gTempMutex;
QString gTempDir;

QString TempRoot() {
    QString root = qEnvironmentVariable("TMPDIR");
    if (root.isEmpty() || !root.startsWith(u'/')) root = QStringLiteral("/tmp");
    while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
    return root;
}
} // namespace

namespace Paths {

QString ProgramPath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return QString();
    return QString::fromLocal8Bit(buffer, n);
}

QString ProgramFolder() {
    return ExtractFilePath(ProgramPath());
}

QString TempDir() {
    std::lock_guard<std::mutex> lock(gTempMutex);
    if (!gTempDir.isEmpty()) return gTempDir;
    const QString root = TempRoot();
    // The folders of programs that were killed before they could remove theirs go first.
    OwnedTemporaries::SweepFolder(root);
    QByteArray pattern = QFile::encodeName(OwnedTemporaries::PrivateFolderPattern(root));
    if (!mkdtemp(pattern.data()))
        throw EQuorvaneError(QStringLiteral("Cannot create a temporary folder in \"%1\". %2")
                                 .arg(root, QString::fromLocal8Bit(std::strerror(errno))));
    gTempDir = QFile::decodeName(pattern);
    return gTempDir;
}

void RemoveTempDir() {
    std::lock_guard<std::mutex> lock(gTempMutex);
    if (gTempDir.isEmpty()) return;
    QDir(gTempDir).removeRecursively();
    gTempDir.clear();
}

bool IsOwnPrivateFolder(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/') && IsOwnPrivateFolder(runtime)) return runtime;
    // A fixed name in a shared folder may already be taken by someone else: it is used only when it turns
    // out to be this user's own private folder.
    const QString own = TempRoot() + QStringLiteral("/quorvane-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (IsOwnPrivateFolder(own)) return own;
    QString data = DataFolder();
    data.chop(1);
    // Made and closed to others without following a link that may stand at its name: the mode is set on
    // the folder opened, never through a name.
    QDir().mkpath(ExtractFilePath(data));
    ::mkdir(QFile::encodeName(data).constData(), 0700);
    const int fd =
        ::open(QFile::encodeName(data).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0700);
        ::close(fd);
    }
    return IsOwnPrivateFolder(data) ? data : QString();
}

QString SettingsFile() {
    return XdgHome("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/Veltrasoft/Quorvane.ini");
}

QString DataFolder() {
    return AppDataFolder() + QStringLiteral("Quorvane/");
}

QString AppDataFolder() {
    return WithSlash(XdgHome("XDG_DATA_HOME", "/.local/share"));
}

QString DocumentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return WithSlash(docs);
}

QString PicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return WithSlash(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

QString MusicFolder() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return WithSlash(!music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath());
}

QString LowerExt(const QString& path) {
    qsizetype slash = path.lastIndexOf(u'/');
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash) return QString();
    return path.mid(dot).toLower();
}

QString ExtractFilePath(const QString& path) {
    qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ExtractFileName(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace Paths
