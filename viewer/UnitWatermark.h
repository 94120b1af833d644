// The "Image (Watermark)" dialog: the watermark picture with a preview, its position, offsets, shadow,
// border and transparency.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/image/TIEBitmap.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class TImageView;

namespace Ui {
class TFormWatermark;
}

class TFormWatermark : public QDialog {
    Q_OBJECT
public:
    explicit TFormWatermark(QWidget* parent = nullptr);
    ~TFormWatermark() override;

    QLineEdit* EditPath;
    QToolButton* SpeedButton1;
    TImageView* ImageView1;
    QComboBox* BoxPosition;
    QSpinBox* EditX;
    QSpinBox* EditY;
    QCheckBox* BoxShadow;
    QCheckBox* BoxBorder;
    QSpinBox* EditTransp;
    QSlider* SliderTransp;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    void FormShow();
    void SpeedButton1Click();
    // Loads a picture into the preview, fitted, at the current transparency; false when it cannot be read.
    bool LoadPreview(const QString& path);
    void EditTranspChange();
    // Stores every control into the settings and closes.
    void BtnOkClick();

    // The open-picture dialog (tests replace it); returns false on Cancel.
    std::function<bool(QString& path)> OpenPictureDialogHook;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPreview();

    std::unique_ptr<Ui::TFormWatermark> ui;
    TIEBitmap fPreview; // the picture as loaded, before its transparency
};

extern TFormWatermark* FormWatermark;
