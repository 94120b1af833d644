// The threshold dialog.
#include "browser/UnitThreshold.h"

#include <algorithm>

#include "show/LangChanger.h"
#include "ui_TFormThreshold.h"
#include "widgets/WindowModes.h"

// The slider is connected after setupUi, so its starting value from the form does not run
// RxSlider1Change.
TFormThreshold::TFormThreshold(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormThreshold>()) {
    ui->setupUi(this);
    // No close box: the dialog ends with OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    UseOwnCaptionBar(this);
    Label1 = ui->Label1;
    RxSlider1 = ui->RxSlider1;
    BtnOk = ui->BtnOk;
    connect(RxSlider1, &QSlider::valueChanged, this, [this] { RxSlider1Change(); });
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFormThreshold::~TFormThreshold() = default;

// Rounds to the nearest multiple of 5, halves up, and caps at 255: 7 becomes 5, 8 becomes 10 and
// 253 becomes 255. setValue calls this handler again with the snapped value, which passes the
// check and writes the label, so the return stops a second write.
void TFormThreshold::RxSlider1Change() {
    // A drag moves in steps of 5 too.
    const int v = RxSlider1->value(), snapped = std::min(255, (v + 2) / 5 * 5);
    if (snapped != v) {
        RxSlider1->setValue(snapped);
        return;
    }
    Label1->setText(QStringLiteral("Threshold = ") + QString::number(RxSlider1->value()));
}

int AskThreshold(QWidget* owner, const TLangChanger& translator) {
    TFormThreshold dialog(owner);
    translator.TranslateForm(&dialog);
    ExecModal(dialog);
    return dialog.RxSlider1->value();
}
