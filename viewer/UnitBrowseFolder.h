// The open-folder dialog: the folder (or list file) to show, the file-type filter, sub-folders, sorting,
// folder monitoring and opening the last folder at start.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QStringList>
#include <memory>

#include "widgets/TRadioGroup.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TFormBrowseFolder;
}

// A file-type filter box: its filter text is "description|mask|description|mask..." and it lists the
// descriptions.
class TFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget* parent = nullptr);
    QString Filter() const { return fFilter; }
    void SetFilter(const QString& filter);
    // The mask of the selected filter ("*.png"); empty when none is selected.
    QString Mask() const;

private:
    QString fFilter;
    QStringList fMasks;
};

// The sixteen file-type filters of the open-folder dialog, in index order.
extern const char* const OpenFolderFilter;
constexpr int OpenFolderFilterCount = 16;

class TFormBrowseFolder : public QDialog {
    Q_OBJECT
public:
    explicit TFormBrowseFolder(QWidget* parent = nullptr);
    ~TFormBrowseFolder() override;

    QGroupBox* GroupBox1;
    QLineEdit* JvDirectoryEdit1;
    QToolButton* JvDirectoryEdit1Button;
    TFilterComboBox* FilterComboBox1;
    QCheckBox* CheckBoxInclude;
    TRadioGroup SortingGroup;
    QCheckBox* CheckFolderMonitor1;
    QPushButton* ButtonAdv;
    TRadioGroup RadioGroupNewFiles;
    QCheckBox* chkbxAutoOpen;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;

    void FormShow();
    // What the folder edit starts with: the folder or list file opened here last, else the show's folder,
    // else the user's Pictures folder.
    static QString StartPath();
    void CheckFolderMonitor1Click();
    // These two store their box at once; Cancel keeps what they stored.
    void CheckBoxIncludeClick();
    void chkbxAutoOpenClick();
    void ButtonAdvClick();
    // Opens the system's folder picker on the folder edit.
    void JvDirectoryEdit1ButtonClick();
    void BitBtnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormBrowseFolder> ui;
};

extern TFormBrowseFolder* FormBrowseFolder;
