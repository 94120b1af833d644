// The advice on video compressors shown from the video dialog: where to get more encoders (the local help
// page on them) and to restart the program afterwards.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace Ui {
class TFormRecom;
}

class TFormRecom;
extern TFormRecom* FormRecom;

// The help page on video encoders beside the program.
QString VideoEncoderHelpPage();

class TFormRecom : public QDialog {
    Q_OBJECT
public:
    explicit TFormRecom(QWidget* parent = nullptr);
    ~TFormRecom() override;

    QLabel* LabelKLite1;
    QLabel* LabelKLiteMega;
    QPushButton* BtnOk;

    void LabelKLite1Click();
    void LabelKLiteMegaClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFormRecom> ui;
};
