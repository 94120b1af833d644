// The full-screen preview: the browser's preview picture maximised, with zoom buttons, the wheel zooming and
// the picture dragged.
#pragma once

#include <QDialog>
#include <QToolButton>
#include <memory>

#include "platform/image/TIEBitmap.h"
#include "widgets/TImageView.h"

class TLangChanger;

namespace Ui {
class TFormFullScr;
}

class TFormFullScr : public QDialog {
    Q_OBJECT
public:
    explicit TFormFullScr(QWidget* owner = nullptr);
    ~TFormFullScr() override;

    TImageView* ImageView1;
    QToolButton* RxSpeedButton1;
    QToolButton* RxSpeedButton2;
    QToolButton* RxSpeedButton3;

    void FormShow();
    void RxSpeedButton1Click();
    void RxSpeedButton2Click();
    void RxSpeedButton3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormFullScr> ui;
    bool fShown = false;
};

extern TFormFullScr* FormFullScr;

// The browser's full-screen command: a copy of picture in the dialog (created with owner, translated),
// shown maximised and modal, then freed.
void ShowFullScreenPreview(QWidget* owner, const TLangChanger& translator, const TIEBitmap& picture);
