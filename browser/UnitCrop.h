// The crop dialog of the browser's preview: a rectangle drawn over a copy of the picture.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QToolButton>
#include <memory>
#include <optional>

#include "platform/image/TIEBitmap.h"
#include "widgets/TImageSelection.h"
#include "widgets/TImageView.h"

class TLangChanger;

namespace Ui {
class TFormCrop;
}

class TFormCrop : public QDialog {
    Q_OBJECT
public:
    explicit TFormCrop(QWidget* owner = nullptr);
    ~TFormCrop() override;

    TImageView* ImageView1;
    // The rectangle over ImageView1: resized and moved with the mouse, the area outside darkened.
    TImageSelection* Selection;
    QLabel* Label2;
    QToolButton* SpeedButton1;
    QPushButton *BitBtnOk, *BitBtnCancel, *BtnHelp;

    void FormShow();
    void ImageView1MouseMove(QPoint bitmapPixel);
    void BtnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormCrop> ui;
    bool fShown = false;
};

// The browser's crop command: the dialog (created with owner, translated) over a copy of picture. The
// rectangle to keep, in bitmap pixels, after OK with a selection; nothing after OK without one or Cancel.
std::optional<QRect> AskCrop(QWidget* owner, const TLangChanger& translator, const TIEBitmap& picture);
