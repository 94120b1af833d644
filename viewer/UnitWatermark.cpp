// The picture watermark dialog.
#include "viewer/UnitWatermark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "platform/image/TImageIO.h"
#include "show/SettingsStore.h"
#include "ui_TFormWatermark.h"
#include "widgets/StandardDialogs.h"
#include "widgets/TImageView.h"

TFormWatermark* FormWatermark = nullptr;

TFormWatermark::TFormWatermark(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormWatermark>()) {
    ui->setupUi(this);
    EditPath = ui->EditPath;
    SpeedButton1 = ui->SpeedButton1;
    ImageView1 = ui->ImageView1;
    BoxPosition = ui->BoxPosition;
    EditX = ui->EditX;
    EditY = ui->EditY;
    BoxShadow = ui->BoxShadow;
    BoxBorder = ui->BoxBorder;
    EditTransp = ui->EditTransp;
    SliderTransp = ui->SliderTransp;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    ImageView1->SetFitMode(true, true);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormWatermark::SpeedButton1Click);
    // The spin box and the slider follow each other; only a change of the spin box redraws the
    // preview, and the slider reaches the redraw through the spin box it updates.
    connect(EditTransp, &QSpinBox::valueChanged, SliderTransp, &QSlider::setValue);
    connect(SliderTransp, &QSlider::valueChanged, EditTransp, &QSpinBox::setValue);
    connect(EditTransp, &QSpinBox::valueChanged, this, &TFormWatermark::EditTranspChange);
    connect(BtnOk, &QPushButton::clicked, this, &TFormWatermark::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormWatermark::~TFormWatermark() = default;

void TFormWatermark::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Settings are reloaded on every show, so a cancelled edit does not survive to the next
    // opening.
    FormShow();
}

void TFormWatermark::FormShow() {
    const TSettings& s = Settings;
    EditPath->setText(s.wmi_i);
    // An out-of-range position selects item 0.
    BoxPosition->setCurrentIndex(s.wmi_p >= 0 && s.wmi_p <= 8 ? s.wmi_p : 0);
    EditX->setValue(s.wmi_x);
    EditY->setValue(s.wmi_y);
    BoxShadow->setChecked(s.wmi_s != 0);
    BoxBorder->setChecked(s.wmi_b != 0);
    // The value is clamped to 0–255, and setting the spin box also moves the slider.
    EditTransp->setValue(std::clamp(s.wmi_t, 0, 255));
    // With an empty path the picture is not reloaded, so fPreview keeps what it already held.
    if (!s.wmi_i.isEmpty()) LoadPreview(s.wmi_i);
}

void TFormWatermark::SpeedButton1Click() {
    QString path = EditPath->text();
    const bool ok = OpenPictureDialogHook ? OpenPictureDialogHook(path)
                                          : AskOpenFile(this, QString::fromLatin1(PictureFileFilter), path);
    // Cancel keeps the current path and preview.
    if (!ok) return;
    EditPath->setText(path);
    LoadPreview(path);
}

bool TFormWatermark::LoadPreview(const QString& path) {
    TImageIO io;
    // The preview is cleared before each load so the previous picture is not carried over.
    fPreview.Clear();
    // Loaded by content, so a picture with a wrong extension still shows.
    const bool ok = io.LoadFromFile(path, fPreview, nullptr);
    ShowPreview();
    return ok;
}

void TFormWatermark::EditTranspChange() {
    ShowPreview();
}

void TFormWatermark::ShowPreview() {
    TIEBitmap& shown = ImageView1->IEBitmap();
    if (fPreview.IsEmpty()) {
        ImageView1->Blank();
        return;
    }
    // The preview shows the picture over the view's background at the chosen transparency.
    shown.Allocate(fPreview.Width(), fPreview.Height());
    shown.Fill(ImageView1->Background());
    {
        QPainter p(&shown.Image());
        // 255 draws the picture fully opaque and 0 leaves only the background; 128 gives an
        // opacity of about 0.5.
        p.setOpacity(EditTransp->value() / 255.0);
        p.drawImage(0, 0, fPreview.Image());
    }
    ImageView1->Fit();
    ImageView1->Update();
}

void TFormWatermark::BtnOkClick() {
    TSettings& s = Settings;
    s.wmi_i = EditPath->text();
    s.wmi_p = BoxPosition->currentIndex();
    s.wmi_x = EditX->value();
    s.wmi_y = EditY->value();
    // The check boxes are stored as the integers 1 or 0.
    s.wmi_s = BoxShadow->isChecked() ? 1 : 0;
    s.wmi_b = BoxBorder->isChecked() ? 1 : 0;
    s.wmi_t = EditTransp->value();
    accept();
}
