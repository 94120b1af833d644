// The full-screen preview.
#include "show/UnitFullScr.h"

#include "show/LangChanger.h"
#include "ui_TFormFullScr.h"
#include "widgets/WindowModes.h"

// The dialog registers itself here when constructed. The destructor clears this pointer only while
// it still points to that dialog, so a newer dialog's registration is not cleared.
TFormFullScr* FormFullScr = nullptr;

// The widget pointers are copied out of the generated form so that callers such as
// ShowFullScreenPreview can reach them without the private ui object.
TFormFullScr::TFormFullScr(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormFullScr>()) {
    ui->setupUi(this);
    ImageView1 = ui->ImageView1;
    RxSpeedButton1 = ui->RxSpeedButton1;
    RxSpeedButton2 = ui->RxSpeedButton2;
    RxSpeedButton3 = ui->RxSpeedButton3;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ImageView1->SetBackground(palette().color(QPalette::Button));
    ImageView1->SetWheelZoom(true);
    ImageView1->SetDragScroll(true);
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] { RxSpeedButton1Click(); });
    connect(RxSpeedButton2, &QToolButton::clicked, this, [this] { RxSpeedButton2Click(); });
    connect(RxSpeedButton3, &QToolButton::clicked, this, [this] { RxSpeedButton3Click(); });
    FormFullScr = this;
}

TFormFullScr::~TFormFullScr() {
    if (FormFullScr == this) FormFullScr = nullptr;
}

void TFormFullScr::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // fShown makes FormShow run on the first show only, so showing the dialog again keeps the zoom
    // the user set.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TFormFullScr::FormShow() {
    ImageView1->SetFitMode(true, true);
    ImageView1->Fit();
}

void TFormFullScr::RxSpeedButton1Click() {
    // The two zoom buttons use factors whose product is about 1: for example, 100 becomes about
    // 141.42 here and returns to about 100 through RxSpeedButton2Click.
    ImageView1->SetZoom(ImageView1->Zoom() * 1.4142135623730951);
}

void TFormFullScr::RxSpeedButton2Click() {
    ImageView1->SetZoom(ImageView1->Zoom() * 0.7071067811865476);
}

void TFormFullScr::RxSpeedButton3Click() {
    // The zoom is set straight to 100, whatever the fit or earlier zoom steps left.
    ImageView1->SetZoom(100);
}

void ShowFullScreenPreview(QWidget* owner, const TLangChanger& translator, const TIEBitmap& picture) {
    // The dialog lives on the stack, so it is destroyed when ExecModal returns. The picture is
    // assigned after translation and before showing.
    TFormFullScr dialog(owner);
    translator.TranslateForm(&dialog);
    dialog.ImageView1->IEBitmap().Assign(picture);
    dialog.ImageView1->Update();
    // Maximised with a window manager and without one, where nothing else would size it.
    SetWindowMaximized(&dialog);
    ExecModal(dialog);
}
