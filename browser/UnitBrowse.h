// The browser window: a folder tree and the favourites on the left above a preview of the clicked picture,
// the thumbnail grid of the folder or of the favourites on the right; sorting, the favourites commands and
// file, zoom and full-screen commands, and the hand-over of either list to the main window as a slide show.
#pragma once

#include <QAction>
#include <QFileSystemModel>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPair>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <memory>

#include "browser/BrowseLists.h"
#include "browser/FileOperations.h"
#include "browser/PreviewDocument.h"
#include "projects/FilePanel.h"
#include "projects/PrintPreviewSource.h"
#include "projects/UnitProject1.h"
#include "widgets/TImageMView.h"
#include "widgets/TImageView.h"

namespace Ui {
class TFormBrowse;
}

class TLangChanger;

class TFormBrowse : public QMainWindow, public TPrintPreviewSource {
    Q_OBJECT
public:
    // Created once by the main window, which owns it; closing only hides it.
    explicit TFormBrowse(QWidget* owner = nullptr);
    ~TFormBrowse() override;

    // Controls, by their designer names.
    QWidget* Panel1;
    QTabWidget* PageControl1;
    TDriveCombo* JvDriveCombo1;
    QTreeView* DirectoryTreeView2;
    QFileSystemModel* DirectoryModel;
    QPushButton* BitBtnOpen;
    QPushButton* BtnSave;
    QSplitter* Splitter1;
    QSplitter* Splitter2;
    TImageView* ImageView1;
    TImageMView* ImageMView1;
    QToolBar* TBToolbar1;
    QMenuBar* TBToolbar2;
    QMenu* TBPopupMenu1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QLabel* StatusPanel2;
    QAction *ItemSlideShow, *TBSlideShow, *ItemFName, *TBFName, *ItemFType, *TBFType, *ItemFDate, *TBFDate,
        *ItemFSize, *TBFSize, *ItemDescend, *TBDescend, *ItemZoomIn, *ItemZoomOut, *ItemFullScr,
        *TBCustomZoom, *ItemFavorites, *TBAddToFavorites, *PopFavorites, *PopSelectAll, *ItemHelp, *TBHelp,
        *ItemExit, *TBExit;
    // The preview's edit commands and the File menu's save and clipboard commands.
    QAction *TBUndo, *TBCopyClip, *PopCopyClip, *TBRot270, *TBRot180, *TBRot90, *TBRotCustom, *TBFlipHor,
        *TBFlipVer, *TBResize, *TBCrop, *TBRemoveRedEye, *TBAutoEqualize, *TBAllColorAdjust, *TBEqualize,
        *TBContrast, *TBHSV, *TBHSL, *TBRGB, *TBFFT, *TBGamma, *TBConvertto24bit, *TBConverttogray,
        *TBConvertToBWOrdered, *TBConvertToBWThreshold, *TBConvertToBW_FloydSteinberg, *TBNegative, *TBItem1,
        *TBBumpMap, *TBLens, *TBWave, *TBMorph, *TBUserFilt, *TBGetRGB, *TBSave, *TBSaveAs, *PopSaveAs;
    TProjectFileDialog OpenDialog1;
    TProjectFileDialog SaveDialog1;

    // The lists and the sort state.
    QStringList FavoritesList;
    QStringList FolderImageList;
    QList<QPair<QString, QString>> SortKeyList;
    int SortKind = skName;
    bool SortDescending = false;
    int PreviewImageIndex = -1;
    QString ZoomText, SelectedText, OfText;
    // The preview's file, picture and undo store.
    TPreviewDocument Preview;

    // Replaces the favourites' file dialogs (tests): fills dialog.FileName, false on Cancel.
    std::function<bool(TProjectFileDialog& dialog, bool save)> FileDialogHook;

    void FormCreate();
    void FormResize();
    // Lists the folder the tree shows.
    void DirectoryTreeView2Change();
    // Fills the grid from the active tab's list.
    void PageControl1Change();
    void ImageMView1ImageSelect(int index);
    void ImageView1ZoomIn();
    void ImageView1ZoomOut();
    void EnableImageCommands();
    void DisableImageCommands();
    void ItemSlideShowClick();
    void ItemFNameClick();
    void ItemFTypeClick();
    void ItemFDateClick();
    void ItemFSizeClick();
    void ItemDescendClick();
    void ItemZoomInClick();
    void ItemZoomOutClick();
    void TBZoomClick(QAction* item);
    void TBCustomZoomClick();
    void ItemFullScrClick();
    void ItemFavoritesClick();
    void PopSelectAllClick();
    void BitBtnOpenClick();
    void BtnSaveClick();
    void ItemHelpClick();
    void ItemExitClick();
    // The file commands on the grid's selection (BrowseFileCommands.cpp).
    void ItemRenameClick();
    void ItemMoveClick();
    void ItemCopyClick();
    void ItemDeleteClick();
    void ItemEmailClick();
    void ItemInfoClick();
    // After files were renamed, moved or deleted: the preview and the favourites follow a file to its new
    // place (the preview with its undo steps), a deleted preview is cleared, and the folder is listed again.
    // Then the preview's file is selected where the grid still has it; otherwise the cell now at the place
    // of the entry the command was given on is selected and opened in the preview (after the question about
    // unsaved changes; when that is cancelled, the preview stays and no cell is selected).
    void AfterFileCommand(const QList<QPair<QString, QString>>& moved, const QStringList& deleted);
    void ItemPrintClick();
    // What the print settings dialog previews: the preview's picture and the grid's files (BrowsePrint.cpp).
    const QImage& PrintPreviewPicture() const override;
    QString PrintPreviewFile() const override;
    QStringList PrintSheetFiles(int count) const override;
    // Sorts the active tab's list and refills the grid.
    void SortList();

    // The preview's edits (UnitBrowseEdit.cpp).
    void TBEditPopup();
    void TBFilePopup();
    void TBUndoClick();
    void PopCopyClipClick();
    void TBRot270Click();
    void TBRot180Click();
    void TBRot90Click();
    void TBRotCustomClick();
    void TBFlipHorClick();
    void TBFlipVerClick();
    void TBResizeClick();
    void TBCropClick();
    void TBRemoveRedEyeClick();
    void TBAutoEqualizeClick();
    void TBConvertto24bitClick();
    void TBConverttograyClick();
    void TBConvertToBWOrderedClick();
    void TBConvertToBWThresholdClick();
    void TBConvertToBW_FloydSteinbergClick();
    void TBNegativeClick();
    void TBGetRGBClick();
    void TBSaveClick();
    void PopSaveAsClick();

    // The tree's folder, and showing a folder in it (which lists it once the window is up).
    QString TreeFolder() const;
    void ShowTreeFolder(const QString& folder);
    // The list the active tab shows.
    QStringList& ActiveList() { return PageControl1->currentIndex() == 1 ? FavoritesList : FolderImageList; }
    // The unsaved-changes prompt before the preview's picture is replaced; false when the user cancels or the
    // save it asked for fails (the reason is shown).
    bool PreviewReplaceGate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ConnectCommands();
    void ConnectEditCommands();
    // After an edit: the preview shows the document's picture.
    void PreviewEdited();
    // A command that changes the picture, recorded as one step; nothing without a picture.
    void EditPreview(const std::function<void(TIEBitmap&)>& change);
    // The question before a save that loses what the file had.
    bool ConfirmSaveLoss(const QString& loss);
    // The folder listed again after a file was written into it, the preview and its steps kept.
    void RelistKeepingPreview();
    TLangChanger& Translator() const;
    void SetZoomPanel();
    void SetSelectionPanel();
    void FillGrid(bool keepPreview = false);
    void MoveOrCopy(bool move);
    void ShowFileFailures(const QString& heading, const QList<TFileFailure>& failures);
    void ShowPreview(const QString& path);
    // Opens a cell's file in the preview as a click on it does, once the unsaved-changes question is over:
    // fitted, with the command states and the three status texts.
    void OpenCellInPreview(int index);
    void ClearPreview();
    void SortCommand(int kind);
    void SyncSortChecks();
    bool ExecuteFileDialog(TProjectFileDialog& dialog, bool save);
    void TabChanged(int index);
    // The tree shows the listed folder again, current and highlighted, without listing it.
    void RestoreTreeFolder();
    // The first place and size of the window: wholly inside the screen's work area.
    void PlaceOnScreen();

    std::unique_ptr<Ui::TFormBrowse> ui;
    QList<QAction*> fImageCommands;
    QString fListedFolder;
    int fActiveTab = 0;
    bool fCreated = false;
    bool fShown = false;
    bool fLeavingForShow = false;
    int fTreeGuard = 0;
};

extern TFormBrowse* FormBrowse;
