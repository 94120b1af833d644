// The one main window the other windows reach.
#include "show/MainWindowLink.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/Paths.h"

namespace {
TMainWindowLink* gLink = nullptr;

// The folder path names: itself when it is a folder, else the folder it lies in; empty when that is gone.
QString ExistingFolderOf(const QString& path) {
    if (path.isEmpty()) return QString();
    const QFileInfo info(path);
    if (info.isDir()) return QDir::cleanPath(info.absoluteFilePath());
    const QFileInfo parent(info.absolutePath());
    return parent.isDir() ? QDir::cleanPath(parent.absoluteFilePath()) : QString();
}
} // namespace

QString TMainWindowLink::ViewedFolder() const {
    return ExistingFolderOf(LastOpenedPath());
}

TMainWindowLink* MainWindowLink() {
    return gLink;
}

void SetMainWindowLink(TMainWindowLink* link) {
    gLink = link;
}

QString MainWindowTitle() {
    return gLink ? gLink->ProgramTitle() : QString();
}

QString FileDialogStartFolder(const QString& lastUsed, TDialogFiles files) {
    // The folder last used only while it is there: a gone one gives way to the show's folder, not to its
    // parent, which the user never chose.
    const QFileInfo last(lastUsed);
    QString folder;
    if (!lastUsed.isEmpty() && last.isDir())
        folder = QDir::cleanPath(last.absoluteFilePath());
    else if (!lastUsed.isEmpty() && last.isFile())
        folder = QDir::cleanPath(last.absolutePath());
    if (folder.isEmpty() && gLink) folder = ExistingFolderOf(gLink->ViewedFolder());
    if (folder.isEmpty())
        folder =
            QDir::cleanPath(files == TDialogFiles::Music ? Paths::MusicFolder() : Paths::PicturesFolder());
    return folder;
}
