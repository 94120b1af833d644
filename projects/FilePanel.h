// The project manager's file panel: a box of mount points (Linux has no drive letters), a folder list showing
// the path of the current folder and its sub-folders, and a list of the folder's files matching a mask.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>

class TDriveCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveCombo(QWidget* parent = nullptr);
    // Lists the mounted file systems that hold files (local, removable and network ones), "/" first.
    void Refill();
    QString Drive() const;
    // Selects the mount point that holds path (the longest one that is a prefix of it).
    void SetDriveOf(const QString& path);
    static QString MountPointOf(const QString& path, const QStringList& mountPoints);

signals:
    void DriveChanged(const QString& mountPoint);
};

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);
    // The folder shown, with a trailing "/".
    QString Directory() const { return fDirectory; }
    // Shows a folder: its ancestors from the root down, then its sub-folders in name order.
    void SetDirectory(const QString& path);

signals:
    void DirectoryChanged(const QString& directory);

private:
    QString fDirectory;
};

class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent = nullptr);
    QString Directory() const { return fDirectory; }
    void SetDirectory(const QString& path);
    QString Mask() const { return fMask; }
    // ";"-separated masks, matched without regard to case.
    void SetMask(const QString& mask);
    // The current entry's full path; empty when there is none.
    QString FileName() const;
    QString FullPath(const QListWidgetItem* item) const;
    // Lists the folder's files that match the mask, in name order.
    void Update();

signals:
    // After every refill.
    void Changed();

private:
    QString fDirectory;
    QString fMask = QStringLiteral("*.*");
};
