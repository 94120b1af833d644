// The crop dialog.
#include "browser/UnitCrop.h"

#include "show/LangChanger.h"
#include "ui_TFormCrop.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

TFormCrop::TFormCrop(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormCrop>()) {
    ui->setupUi(this);
    // The help button in the title bar is removed and maximizing is allowed, so a large picture
    // can be cropped in a bigger window.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ImageView1 = ui->ImageView1;
    Label2 = ui->Label2;
    SpeedButton1 = ui->SpeedButton1;
    BitBtnOk = ui->BitBtnOk;
    BitBtnCancel = ui->BitBtnCancel;
    BtnHelp = ui->BtnHelp;
    SpeedButton1->setToolTip(
        QStringLiteral("Zoom : the left click zoom-in the image, otherwise right click zoom-out.\n"
                       "Select : click and move mouse to select the rectangle. \n"
                       "Pressing ALT the selection maintains aspect ratio.\n"
                       "You can move the selection."));
    ImageView1->SetBackground(palette().color(QPalette::Dark));
    ImageView1->SetWheelZoom(true);
    ImageView1->SetScrollBars(ssBoth);
    // The rectangle tool over ImageView1; click zoom lets a plain click zoom as the tool tip says,
    // and the area outside the rectangle is darkened.
    Selection = new TImageSelection(ImageView1, TSelectionTool::Rectangle);
    Selection->SetClickZoom(true);
    Selection->SetMarkOutside(true);
    // The position shown is in bitmap pixels, as TImageSelection reports it.
    connect(Selection, &TImageSelection::MouseMoved, this, [this](QPoint at) { ImageView1MouseMove(at); });
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
}

TFormCrop::~TFormCrop() = default;

void TFormCrop::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on the first show only, once the view has been laid out; later shows keep the
    // zoom the user chose.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TFormCrop::FormShow() {
    // The whole picture fits, small ones enlarged.
    ImageView1->SetFitMode(true, true);
    // Fit mode is turned on, and small pictures are enlarged, before fitting.
    ImageView1->Fit();
    Label2->setText(TranslateMessage(QStringLiteral("Position")) + QLatin1Char(':'));
}

void TFormCrop::ImageView1MouseMove(QPoint bitmapPixel) {
    Label2->setText(TranslateMessage(QStringLiteral("Position")) + QStringLiteral(": X=") +
                    QString::number(bitmapPixel.x()) + QStringLiteral(", Y=") +
                    QString::number(bitmapPixel.y()));
}

void TFormCrop::BtnHelpClick() {
    OpenHelpTopic(QStringLiteral("crop.htm"));
}

std::optional<QRect> AskCrop(QWidget* owner, const TLangChanger& translator, const TIEBitmap& picture) {
    TFormCrop dialog(owner);
    translator.TranslateForm(&dialog);
    // The view is blanked and then gets a copy of the picture, so nothing done in the dialog
    // changes the caller's bitmap.
    dialog.ImageView1->Blank();
    dialog.ImageView1->IEBitmap().Assign(picture);
    dialog.ImageView1->Update();
    if (ExecModal(dialog) != QDialog::Accepted || !dialog.Selection->HasSelection()) return std::nullopt;
    const QRect rect = dialog.Selection->SelectionRect();
    // A rectangle with zero width or height counts as no crop, as Cancel does.
    if (rect.isEmpty()) return std::nullopt;
    return rect;
}
