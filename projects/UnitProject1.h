// The project manager: folders browsed on the left, the project list on the right with a rotation, a
// transition and an interval per slide, edited in place; adding, moving, sorting, counting, saving and
// opening projects, and "Show", which hands the list to the main window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "platform/image/TImageIO.h"
#include "projects/FilePanel.h"
#include "projects/ProjectFile.h"
#include "widgets/TImageView.h"

namespace Ui {
class TFormProjectNew;
}

class TMainWindowLink;
class TFormProjectNew;

extern TFormProjectNew* FormProjectNew;

// The file-type filters of the file panel: name and ";"-separated masks, in the order of their indexes.
struct TProjectFilter {
    const char* Name;
    const char* Masks;
};
extern const TProjectFilter ProjectFilters[16];

// True when name matches one of the ";"-separated masks (case-blind, "*" and "?").
bool MatchesAnyMask(const QString& name, const QString& masks);
// Appends to out, in the order the file system returns the entries, the files of folder whose format the
// image library reads by name (videos excluded) and that match masks; with includeSubfolders each sub-folder
// is walked at the place of its entry. Before each entry processMessages is called; when it returns false the
// walk stops and the function returns false. A folder reached twice through links is walked once.
bool AddFolderFiles(const QString& folder, const QString& masks, bool includeSubfolders,
                    const std::function<bool()>& processMessages, QStringList& out);

// Message boxes of the project manager; tests replace the hook and answer them. Returns the button pressed.
enum class TProjectMessageKind { Information, Question, QuestionWithCancel, Error };
extern std::function<QMessageBox::StandardButton(TProjectMessageKind kind, const QString& caption,
                                                 const QString& text)>
    ProjectMessageHook;
QMessageBox::StandardButton ProjectMessage(QWidget* parent, TProjectMessageKind kind, const QString& caption,
                                           const QString& text);
// "The slide show project contains NO FILES." and "Please add files." under "Information", translated.
void ShowEmptyProjectMessage(QWidget* parent);

// A file dialog of the project manager, set up by the command that runs it.
struct TProjectFileDialog {
    QString Title;
    QString Filter; // "Name|*.ext|Name|*.ext"
    QString DefaultExt;
    QString FileName;   // the chosen file after Execute
    QString InitialDir; // where the dialog opens when FileName names no folder; empty: the system's choice
};

// Runs the system's file dialog for dialog ("Name|*.ext|..." filter); false on Cancel. With save, an existing
// file is confirmed by the dialog unless askBeforeReplacing is off (the caller then asks itself).
bool RunProjectFileDialog(QWidget* parent, TProjectFileDialog& dialog, bool save,
                          bool askBeforeReplacing = true);

// The output commands (package, video, web gallery) come from their own units; a button whose command is not
// registered stays disabled.
enum class TProjectOutput { MakeExe, MakeVideo, WebGallery };
void RegisterProjectOutput(TProjectOutput output, std::function<void(TFormProjectNew&)> command);

class TFormProjectNew : public QDialog {
    Q_OBJECT
public:
    explicit TFormProjectNew(QWidget* parent = nullptr);
    ~TFormProjectNew() override;

    // Controls, by their designer names.
    TDriveCombo* JvDriveCombo1;
    TDirectoryListBox* JvDirectoryListBox1;
    QGroupBox* DirFiles;
    TFileListBox* JvFileListBox1;
    QComboBox* FilterComboBox2;
    QPushButton* BtnHelp;
    QPushButton* BitBtnSound;
    QPushButton* BitBtnRemove;
    QPushButton* BitBtnRemoveAll;
    TImageView* ImageView1;
    QPushButton* BitBtnAdd;
    QPushButton* BitBtnAddAll;
    QCheckBox* CheckBoxInclude;
    QProgressBar* ProgressBar1;
    QProgressBar* JvProgressBar1;
    QPushButton* BitBtnOk;
    QGroupBox* GroupBox1;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BitBtnSorting;
    QPushButton* BtnInfo;
    QTreeWidget* ListView1;
    QPushButton* BitBtnOpen;
    QPushButton* BtnSave;
    QPushButton* ButtonVideo;
    QPushButton* BitBtn1;
    QPushButton* BtnMakeExe;
    QComboBox* RotComboBox1;
    QComboBox* TransComboBox;
    QDoubleSpinBox* EditInterval;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    TImageIO ImageIO1;
    QList<QIcon> ImageList1;
    TProjectFileDialog SaveDialog1;
    TProjectFileDialog OpenDialog1;

    // Replaces the file dialogs (tests): fills dialog.FileName and returns false on Cancel.
    std::function<bool(TProjectFileDialog& dialog, bool save)> FileDialogHook;
    bool ExecuteSaveDialog();
    bool ExecuteOpenDialog();

    // The project list as rows.
    int RowCount() const;
    TProjectRow Row(int index) const;
    QList<TProjectRow> Rows() const;
    void SetRow(int index, const TProjectRow& row);
    void SetRows(const QList<TProjectRow>& rows);
    void AppendRows(const QList<TProjectRow>& rows);
    // A row added from the file panel: the path with the setting's effect and display time.
    static TProjectRow NewRow(const QString& path);
    // "Files: " and the number of rows.
    void UpdateCaption();
    void HideEditors();
    // The rows as they are now count as saved: closing the dialog asks only after they change again.
    void MarkSaved();
    bool Modified() const;
    // The save command: true when the project was written.
    bool SaveProject();
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // Event handlers.
    void FormActivate();
    void FormShow();
    void FormKeyDown(int key);
    void FormClose();
    void BitBtnAddClick();
    void BitBtnAddAllClick();
    void JvFileListBox1DblClick();
    void ListView1DragDrop();
    void BitBtnRemoveClick();
    void BitBtnRemoveAllClick();
    void JvFileListBox1DragDrop();
    void BtnUpClick();
    void BtnDownClick();
    void BitBtnSortingClick();
    void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
    void ListView1MouseMove(int x, int y);
    void RotComboBox1Change();
    void TransComboBoxChange();
    void EditIntervalChange();
    // True when the key was taken (Enter or Esc while the editor is visible).
    bool EditIntervalKeyDown(int key);
    void ListView1Click();
    void ListView1KeyUp();
    void JvFileListBox1Click();
    void JvFileListBox1KeyUp();
    void JvFileListBox1Change();
    void BtnInfoClick();
    void BitBtnOkClick();
    void CheckBoxIncludeClick();
    void BitBtnSoundClick();
    void BtnHelpClick();
    void BitBtn1Click();
    void BtnSaveClick();
    void BitBtnOpenClick();
    void BtnMakeExeClick();
    void ButtonVideoClick();
    // The preview's mouse zoom: a left click zooms in, a right click out (a drag moves the picture).
    void PreviewZoomIn();
    void PreviewZoomOut();

    // The mask list of the chosen file-type filter.
    QString FilterMasks() const;
    void SelectFilter(int index);
    // Shows a folder in the folder list and the file list.
    void ShowFolder(const QString& folder);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool HandleListDrag(QEvent* event, QWidget* from, const std::function<void()>& onDrop);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTreeWidgetItem* MakeItem(const TProjectRow& row) const;
    void FillTransComboBox();
    void PreviewFile(const QString& path, int imageIndex);
    // Decodes the previewed file no larger than limit (empty: the view's size) and shows it turned.
    bool LoadPreview(QSize limit, TDecodeBound bound);
    // Decodes the previewed file again, larger, when the zoom shows more pixels than were decoded.
    void EnsurePreviewResolution();
    void ClearPreview();
    std::vector<bool> SelectedRows() const;
    void SetSelectedRows(const std::vector<bool>& selected);
    bool ExecuteFileDialog(TProjectFileDialog& dialog, bool save);
    void RunOutput(TProjectOutput output);
    void UpdateOutputButtons();

    std::unique_ptr<Ui::TFormProjectNew> ui;
    // The file in the preview, its row's rotation and the size of its picture as shown (turned).
    QString fPreviewPath;
    int fPreviewRotation = 0;
    QSize fPreviewOriginal;
    QPoint fPreviewPressedAt;
    Qt::MouseButton fPreviewPressed = Qt::NoButton;
    // The rows as last opened, saved or handed over.
    QList<TProjectRow> fSavedRows;
    int fMouseX = -1;
    int fMouseY = -1;
    bool fShownOnce = false;
    bool fSettingEditor = false;
    // The key press last previewed, to tell its travel up the parents from a new key.
    const QKeyEvent* fKeyEvent = nullptr;
    quint64 fKeyTimestamp = 0;
    int fKeyCode = 0;
    QPointer<QWidget> fKeyReceiver;
};

// The main window's "Project" command: creates the project manager, fills its file panel and project list
// from the main window's state, shows it modally and, after "Show", starts the show from the first slide.
void ShowProjectManager(TMainWindowLink* main);
