// The sound play list window.
#include "viewer/UnitSound.h"

#include "ui_TFormSound.h"

// FormSound is a global pointer that starts null.
TFormSound* FormSound = nullptr;

TFormSound::TFormSound(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormSound>()) {
    ui->setupUi(this);
    // ListView1 is only valid after setupUi has built the form's widgets.
    ListView1 = ui->ListView1;
}

TFormSound::~TFormSound() = default;
