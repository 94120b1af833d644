// The images-per-slide dialog.
#include "viewer/UnitMultipleImages.h"

#include <QPushButton>
#include <QSpinBox>

#include "show/SettingsStore.h"
#include "ui_TFormMultipleImages.h"

TFormMultipleImages* FormMultipleImages = nullptr;

TFormMultipleImages::TFormMultipleImages(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormMultipleImages>()) {
    ui->setupUi(this);
    EditThumbWidth = ui->EditThumbWidth;
    EditThumbHeight = ui->EditThumbHeight;
    NumberText = ui->NumberText;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    // Only OK writes Settings. Cancel rejects and leaves both counts as they were.
    connect(BtnOk, &QPushButton::clicked, this, &TFormMultipleImages::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormMultipleImages::~TFormMultipleImages() = default;

void TFormMultipleImages::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormMultipleImages::FormShow() {
    // The spin edits refuse counts below 1; a grid needs at least one cell each way.
    EditThumbWidth->setValue(Settings.ThumbWidth);
    EditThumbHeight->setValue(Settings.ThumbHeight);
}

void TFormMultipleImages::BtnOkClick() {
    // Both counts are stored together from the spin boxes, never one without the other.
    Settings.ThumbWidth = EditThumbWidth->value();
    Settings.ThumbHeight = EditThumbHeight->value();
    accept();
}
