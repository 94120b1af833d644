// The move/copy dialog: the target folder, typed, picked in a folder tree or taken from the history of
// earlier targets ("history.txt" in the data folder).
#pragma once

#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <memory>

#include "projects/FilePanel.h"

namespace Ui {
class TFormMoveCopy;
}

class TFormMoveCopy : public QDialog {
    Q_OBJECT
public:
    // Reads the history and shows its first folder when that exists.
    explicit TFormMoveCopy(QWidget* owner = nullptr);
    ~TFormMoveCopy() override;

    QLabel* Label1;
    QLineEdit* LabeledEdit1;
    QTabWidget* PageControl1;
    TDriveCombo* JvDriveCombo1;
    QTreeView* DirectoryTreeView1;
    QFileSystemModel* DirectoryModel;
    QListWidget* ListBoxHistory;
    QPushButton *BtnOk, *BitBtn2, *BitBtn1;
    QString HistoryFileName;

    void FormCreate();
    void ListBoxHistoryClick();
    void DirectoryTreeView1Change();
    // Help.
    void BitBtn1Click();
    // OK: a folder that is not an existing absolute one is refused with a message and the dialog stays;
    // otherwise it joins the history (first, unless it is there already) and the dialog ends.
    void BtnOkClick();

    // The folder the files go to, with a trailing "/".
    QString TargetFolder() const;
    // Writes the history when it changed, once the dialog has closed. A history that could not be read is
    // not written over. False with the reason when the file could not be written.
    bool SaveHistory(QString* error);

    // Shows a folder in the tree, its drive in the drive box.
    void ShowTreeFolder(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormMoveCopy> ui;
    QStringList fHistoryRead;
    bool fHistoryReadable = true;
    int fTreeGuard = 0;
    QString fChosenFolder;
    // The chosen folder was picked in the tree itself, so it is in view where the user left it.
    bool fPickedInTree = false;
};

// Shows a folder in a tree of a file-system model: its parents opened, it current and in view, its drive
// chosen in the drive box without a notification.
void ShowFolderInTree(QTreeView* tree, QFileSystemModel* model, TDriveCombo* drives, const QString& folder);
