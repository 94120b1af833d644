// The threshold dialog of the browser's preview: the level of the black-and-white conversion.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <memory>

class TLangChanger;

namespace Ui {
class TFormThreshold;
}

class TFormThreshold : public QDialog {
    Q_OBJECT
public:
    explicit TFormThreshold(QWidget* owner = nullptr);
    ~TFormThreshold() override;

    QLabel* Label1;
    // 0..255 in steps of 5.
    QSlider* RxSlider1;
    QPushButton* BtnOk;

    void RxSlider1Change();

private:
    std::unique_ptr<Ui::TFormThreshold> ui;
};

// The browser's threshold command: the dialog (created with owner, translated); the slider's value however
// the dialog was closed.
int AskThreshold(QWidget* owner, const TLangChanger& translator);
