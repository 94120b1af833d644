// The description manager: folders and picture files on the left, a zoomable preview of the selected file
// and its one-line description, which "Save" writes into the file itself.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/image/TImageIO.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDirectoryListBox;
class TDriveCombo;
class TFileListBox;
class TImageView;

namespace Ui {
class TFormDescription;
}

class TFormDescription : public QDialog {
    Q_OBJECT
public:
    explicit TFormDescription(QWidget* owner = nullptr);
    ~TFormDescription() override;

    // Controls, by their designer names.
    QGroupBox* GroupBoxPreview;
    TImageView* ImageView1;
    QToolButton* SpeedButton1;
    QLabel* LabelPreviewError;
    QGroupBox* GroupBoxDescription;
    QLineEdit* Edit1;
    QPushButton* BitBtnSave;
    TDriveCombo* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
    TFileListBox* FileListBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtnCancel;
    QPushButton* BtnHelp;

    // Shows a folder in the drive, folder and file lists and, when fileName is given, selects that file.
    void ShowFolder(const QString& folder, const QString& fileName = {});

    void DirectoryListBox1Click();
    void FileListBox1Change();
    void BitBtnSaveClick();
    void BitBtn1Click();
    void BtnHelpClick();
    // The zoom of the preview's clicks (left: in, right: out).
    void ZoomIn();
    void ZoomOut();

    // Replaces the message box of a failed save (tests).
    std::function<void(const QString& text)> MessageHook;
    // Hears of every save that changed a file, with its path.
    std::function<void(const QString& path)> OnSaved;

    // What the last load found: the picture's format (ioUnknown when nothing is loaded).
    const TIOParams& LoadedParams() const { return fParams; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearSelection();
    // Decodes the selected file again, larger, when the preview's zoom asks for more pixels than it has.
    void EnsureResolution();
    bool LoadPreview(const QSize& box, TDecodeBound bound, QString* error);

    std::unique_ptr<Ui::TFormDescription> ui;
    TIOParams fParams;
    QPoint fPressedAt;
    Qt::MouseButton fPressedButton = Qt::NoButton;
};

extern TFormDescription* FormDescription;
// The dialog's state while a file is selected: its full path and the description read from it (then the text
// that "Save" writes).
extern QString DescriptionFileName;
extern QString DescriptionText;

// The description of a file, from the field its name's extension names.
QString ReadDescription(const QString& fileName);

// The "Description" command and the options dialog's "Description Manager": the dialog created with owner,
// translated with the program's language, shown modally on folder (Settings.LastFolder when folder is empty
// or gone) with fileName selected, and freed. Every save that changed the picture the main window shows
// refreshes its caption bar.
void ShowDescriptionManager(QWidget* owner, const QString& folder = {}, const QString& fileName = {});
