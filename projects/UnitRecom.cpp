// The recommendations dialog.
#include "projects/UnitRecom.h"

#include <QMouseEvent>

#include "ui_TFormRecom.h"
#include "widgets/HelpPages.h"

TFormRecom* FormRecom = nullptr;

QString VideoEncoderHelpPage() {
    return QStringLiteral("video_encoders.htm");
}

TFormRecom::TFormRecom(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormRecom>()) {
    ui->setupUi(this);
    LabelKLite1 = ui->LabelKLite1;
    LabelKLiteMega = ui->LabelKLiteMega;
    BtnOk = ui->BtnOk;
    LabelKLite1->installEventFilter(this);
    LabelKLiteMega->installEventFilter(this);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFormRecom::~TFormRecom() {
    if (FormRecom == this) FormRecom = nullptr;
}

// On this system encoders come with the system's packages, not with codec packs: both links lead to the help
// page that says which packages bring which encoders.
void TFormRecom::LabelKLite1Click() {
    OpenHelpTopic(VideoEncoderHelpPage());
}

void TFormRecom::LabelKLiteMegaClick() {
    OpenHelpTopic(VideoEncoderHelpPage());
}

bool TFormRecom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == LabelKLite1) LabelKLite1Click();
        if (watched == LabelKLiteMega) LabelKLiteMegaClick();
    }
    return QDialog::eventFilter(watched, event);
}
