// The "Multiple images per Slide. " dialog: how many pictures a slide shows across and down.
#pragma once

#include <QDialog>
#include <memory>

class QPushButton;
class QSpinBox;
class QLabel;

namespace Ui {
class TFormMultipleImages;
}

class TFormMultipleImages : public QDialog {
    Q_OBJECT
public:
    explicit TFormMultipleImages(QWidget* parent = nullptr);
    ~TFormMultipleImages() override;

    QSpinBox* EditThumbWidth;
    QSpinBox* EditThumbHeight;
    QLabel* NumberText;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    void FormShow();
    // Stores both counts into the settings and closes.
    void BtnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormMultipleImages> ui;
};

extern TFormMultipleImages* FormMultipleImages;
