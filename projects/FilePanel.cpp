// The project manager's file panel.
#include "projects/FilePanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "show/SlideShow.h"

namespace {
// Adds a '/' only when the path lacks one, so "/" stays "/" and "/mnt/a" becomes "/mnt/a/"; prefix
// tests on slashed paths keep "/mnt/a/" from matching "/mnt/ab/x".
QString WithSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// File systems that hold no user files.
bool IsPseudoFileSystem(const QString& type) {
    // Built once; the type is matched exactly and with case, so "tmpfs", "overlay" and "squashfs"
    // mounts are left out along with the kernel's own file systems.
    static const QStringList pseudo = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("pstore"),      QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),    QStringLiteral("mqueue"),      QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),     QStringLiteral("bpf"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("nsfs"),
        QStringLiteral("efivarfs"),   QStringLiteral("rpc_pipefs"),  QStringLiteral("squashfs"),
        QStringLiteral("tmpfs"),      QStringLiteral("ramfs"),       QStringLiteral("overlay"),
    };
    return pseudo.contains(type);
}

// Reads the mount table, whose lines hold device, mount point and type separated by blanks. "/"
// goes in first, so it is the whole list when the table cannot be opened; every later entry ends
// in '/', and a point already listed, with or without its slash, is skipped, which drops the root
// mount itself.
QStringList MountPoints() {
    QStringList points{QStringLiteral("/")};
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return points;
    // The final newline leaves an empty piece, which has fewer than three fields and is skipped.
    for (const QByteArray& raw : mounts.readAll().split('\n')) {
        const QList<QByteArray> parts = raw.split(' ');
        if (parts.size() < 3) continue;
        // Blanks and other special characters in mount points are written as octal escapes.
        QByteArray point = parts[1];
        // For example "/media/My\040Disk" becomes "/media/My Disk"; the backslash escape is undone
        // last, so the backslash it yields never starts another escape.
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\134", "\\");
        const QString path = QFile::decodeName(point);
        if (IsPseudoFileSystem(QString::fromLatin1(parts[2])) || points.contains(WithSlash(path)) ||
            points.contains(path))
            continue;
        points << WithSlash(path);
    }
    // Sorting from the second entry on keeps "/" at the head.
    std::sort(points.begin() + 1, points.end());
    return points;
}
} // namespace

TDriveCombo::TDriveCombo(QWidget* parent) : QComboBox(parent) {
    Refill();
    // activated comes only from the user's choice, so Refill and SetDriveOf change the selection
    // without emitting DriveChanged.
    connect(this, &QComboBox::activated, this, [this](int) { emit DriveChanged(Drive()); });
}

// The old selection is kept by its text; when that mount point is gone, or on the first fill when
// nothing was selected, index 0, which is "/", is taken.
void TDriveCombo::Refill() {
    const QString keep = Drive();
    clear();
    addItems(MountPoints());
    const int at = findText(keep);
    setCurrentIndex(at >= 0 ? at : 0);
}

QString TDriveCombo::Drive() const {
    return currentText();
}

// Picks the longest mount point that is a slashed prefix of the slashed path: for
// "/media/usb/pics" with "/" and "/media/usb/" it returns "/media/usb/". The result always ends in
// '/' and falls back to "/".
QString TDriveCombo::MountPointOf(const QString& path, const QStringList& mountPoints) {
    const QString p = WithSlash(path);
    QString best = QStringLiteral("/");
    for (const QString& m : mountPoints)
        if (p.startsWith(WithSlash(m)) && m.size() > best.size()) best = WithSlash(m);
    return best;
}

void TDriveCombo::SetDriveOf(const QString& path) {
    QStringList points;
    for (int i = 0; i < count(); ++i) points << itemText(i);
    const int at = findText(MountPointOf(path, points));
    if (at >= 0) setCurrentIndex(at);
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        SetDirectory(item->data(Qt::UserRole).toString());
        emit DirectoryChanged(fDirectory);
    });
}

// Example: "/home/a/../b" becomes "/home/b/" and lists "/" at level 0, "home" at 1, "b" at 2 (the
// current item) and b's sub-folders at 3; a relative path is taken from the working directory.
void TDirectoryListBox::SetDirectory(const QString& path) {
    const QString dir = WithSlash(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    fDirectory = dir;
    clear();
    // The ancestors, each indented one step further, then the sub-folders one step below the folder.
    QStringList parts = dir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = QStringLiteral("/");
    auto add = [this](const QString& text, const QString& full, int level) {
        auto* item = new QListWidgetItem(QString(level * 2, QLatin1Char(' ')) + text, this);
        item->setData(Qt::UserRole, full);
        return item;
    };
    QListWidgetItem* current = add(QStringLiteral("/"), at, 0);
    for (int i = 0; i < parts.size(); ++i) {
        at += parts[i] + QLatin1Char('/');
        current = add(parts[i], at, i + 1);
    }
    QDir d(dir);
    const QStringList subs = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subs) add(sub, dir + sub + QLatin1Char('/'), int(parts.size()) + 1);
    setCurrentItem(current);
}

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
}

void TFileListBox::SetDirectory(const QString& path) {
    fDirectory = WithSlash(path);
    Update();
}

void TFileListBox::SetMask(const QString& mask) {
    fMask = mask;
    Update();
}

QString TFileListBox::FullPath(const QListWidgetItem* item) const {
    return item ? fDirectory + item->text() : QString();
}

QString TFileListBox::FileName() const {
    return FullPath(currentItem());
}

// Only plain files, hidden ones left out, in case-blind name order, each passed through
// MatchesFileMask; Changed is emitted even when no folder is set and the list stays empty.
void TFileListBox::Update() {
    clear();
    if (!fDirectory.isEmpty()) {
        const QStringList files = QDir(fDirectory).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        QStringList shown;
        for (const QString& f : files)
            if (MatchesFileMask(f, fMask)) shown << f;
        addItems(shown);
    }
    emit Changed();
}
