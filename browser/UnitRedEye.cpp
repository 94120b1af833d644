// The red-eye dialog.
#include "browser/UnitRedEye.h"

#include <QMessageBox>
#include <QStyle>

#include "browser/PreviewDocument.h"
#include "platform/image/TImageProc.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "ui_TFormRedEye.h"
#include "widgets/WindowModes.h"

// The toolbar actions are taken from the generated form and given standard style icons. Each click
// is routed to its own handler, and the view gets a dark background, wheel zoom and both scroll
// bars.
TFormRedEye::TFormRedEye(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormRedEye>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    TBToolbar1 = ui->TBToolbar1;
    TBUndo = ui->TBUndo;
    TBRemove = ui->TBRemove;
    TBZoomIn = ui->TBZoomIn;
    TBZoomOut = ui->TBZoomOut;
    TBHelp = ui->TBHelp;
    TBExit = ui->TBExit;
    QStyle* st = style();
    TBUndo->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    TBRemove->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    TBZoomIn->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    TBZoomOut->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    TBHelp->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    TBExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    TBToolbar1->addActions({TBUndo, TBRemove, TBZoomIn, TBZoomOut, TBHelp, TBExit});
    ImageView1 = ui->ImageView1;
    ImageView1->SetBackground(palette().color(QPalette::Dark));
    ImageView1->SetWheelZoom(true);
    ImageView1->SetScrollBars(ssBoth);
    // Ellipse selection with several regions allowed, so one Remove can treat every eye selected.
    Selection = new TImageSelection(ImageView1, TSelectionTool::Ellipse);
    Selection->SetMultiple(true);
    connect(TBUndo, &QAction::triggered, this, [this] { TBUndoClick(); });
    connect(TBRemove, &QAction::triggered, this, [this] { TBRemoveClick(); });
    connect(TBZoomIn, &QAction::triggered, this, [this] { TBZoomInClick(); });
    connect(TBZoomOut, &QAction::triggered, this, [this] { TBZoomOutClick(); });
    connect(TBHelp, &QAction::triggered, this, [this] { TBHelpClick(); });
    connect(TBExit, &QAction::triggered, this, [this] { TBExitClick(); });
}

TFormRedEye::~TFormRedEye() = default;

void TFormRedEye::TBRemoveClick() {
    TIEBitmap& picture = ImageView1->IEBitmap();
    if (picture.IsEmpty()) return;
    // The picture is pushed before it changes, so Undo can restore it. A non-empty Undo is also
    // what later tells RemoveRedEyesInDialog that something was removed.
    Undo.Push(picture);
    const TSelectionMask mask = Selection->Mask();
    // Only pixels inside the selection mask are treated.
    TImageProc::RemoveRedEyes(picture, &mask);
    ImageView1->Update();
    TBUndo->setEnabled(!Undo.IsEmpty());
}

// Each click restores the last pushed state. The button is then disabled once nothing is left to
// undo.
void TFormRedEye::TBUndoClick() {
    if (!Undo.IsEmpty()) {
        Undo.Pop(ImageView1->IEBitmap());
        ImageView1->Update();
    }
    TBUndo->setEnabled(!Undo.IsEmpty());
}

void TFormRedEye::TBZoomInClick() {
    // Zooms by the square root of two, so two clicks double the zoom (100% to 141% to 200%). Zoom
    // out multiplies by its inverse, so one click in and one out return to the same zoom.
    ImageView1->SetZoom(ImageView1->Zoom() * 1.4142135623730951);
}

void TFormRedEye::TBZoomOutClick() {
    ImageView1->SetZoom(ImageView1->Zoom() * 0.7071067811865476);
}

QString TFormRedEye::HelpText() {
    // Each sentence is translated on its own, with the punctuation added outside the translated
    // text.
    return TranslateMessage(QStringLiteral("Select Red Eye: click and move mouse to select the region")) +
           QStringLiteral(".\n") +
           TranslateMessage(QStringLiteral("SHIFT key allows selection of multiple regions")) +
           QStringLiteral(".\n") +
           TranslateMessage(QStringLiteral(
               "Simultaneously pressing ALT causes the selection to maintain its aspect ratio")) +
           QStringLiteral(".\n") + TranslateMessage(QStringLiteral("You can move the selection")) +
           QStringLiteral(".\n\n") +
           TranslateMessage(QStringLiteral("Press the Remove button after selection is complete."));
}

void TFormRedEye::TBHelpClick() {
    QMessageBox box(QMessageBox::Information, MainWindowTitle(), HelpText(), QMessageBox::Ok, this);
    // Plain text, so the help text is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    ExecModal(box);
}

void TFormRedEye::TBExitClick() {
    accept();
}

// Edits happen on the view's bitmap, and the preview's picture changes only through the Edit call
// below. Returns false on Cancel, or when every removal was undone and Undo is empty again, so
// nothing is committed.
bool RemoveRedEyesInDialog(QWidget* owner, const TLangChanger& translator, TPreviewDocument& preview) {
    TFormRedEye dialog(owner);
    translator.TranslateForm(&dialog);
    dialog.TBUndo->setEnabled(false);
    dialog.ImageView1->IEBitmap().Assign(preview.Picture());
    dialog.ImageView1->SetFitMode(true, false);
    dialog.ImageView1->Update();
    if (ExecModal(dialog) != QDialog::Accepted || dialog.Undo.IsEmpty()) return false;
    const TIEBitmap& result = dialog.ImageView1->IEBitmap();
    // The whole result goes into the preview as a single edit step.
    preview.Edit([&result](TIEBitmap& picture) { picture.Assign(result); });
    dialog.Undo.Clear();
    return true;
}
