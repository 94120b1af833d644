// The red-eye dialog of the browser's preview: ellipses drawn around the eyes on a copy of the picture,
// Remove darkens their strongly red pixels, with undo and zoom inside the dialog; Exit hands the result
// back to the preview as one step.
#pragma once

#include <QAction>
#include <QDialog>
#include <QToolBar>
#include <memory>

#include "browser/UndoStore.h"
#include "widgets/TImageSelection.h"
#include "widgets/TImageView.h"

class TLangChanger;
class TPreviewDocument;

namespace Ui {
class TFormRedEye;
}

class TFormRedEye : public QDialog {
    Q_OBJECT
public:
    static constexpr int UndoLimit = 5;

    explicit TFormRedEye(QWidget* owner = nullptr);
    ~TFormRedEye() override;

    QToolBar* TBToolbar1;
    QAction *TBUndo, *TBRemove, *TBZoomIn, *TBZoomOut, *TBHelp, *TBExit;
    TImageView* ImageView1;
    // The ellipses over ImageView1 (Shift adds one, Alt keeps a circle, a drag inside moves them).
    TImageSelection* Selection;
    // The steps of the removals made in this dialog.
    TUndoStore Undo{UndoLimit};

    void TBRemoveClick();
    void TBUndoClick();
    void TBZoomInClick();
    void TBZoomOutClick();
    void TBHelpClick();
    void TBExitClick();

    // The help box's text, each sentence translated on its own.
    static QString HelpText();

private:
    std::unique_ptr<Ui::TFormRedEye> ui;
};

// The browser's red-eye command: the dialog (created with owner, translated) on a copy of the preview's
// picture. After Exit with removals left in the dialog's store, the preview records one step and takes the
// dialog's picture (true); after the close box, or Exit without a removal, nothing changes (false).
bool RemoveRedEyesInDialog(QWidget* owner, const TLangChanger& translator, TPreviewDocument& preview);
