// The monitoring dialog of the open-folder dialog: what a watched folder's new files get, shown only or shown
// and printed.
#pragma once

#include <QDialog>
#include <memory>

#include "widgets/TRadioGroup.h"

class QPushButton;

namespace Ui {
class TFormMonitoring;
}

class TFormMonitoring : public QDialog {
    Q_OBJECT
public:
    explicit TFormMonitoring(QWidget* parent = nullptr);
    ~TFormMonitoring() override;

    // "Show" (0) or "Show and Print" (1).
    TRadioGroup RadioGroup1;
    QPushButton* ButtonPrint;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;

    void FormShow();
    // Stores the mode at once; Cancel keeps it.
    void RadioGroup1Click();
    void BitBtnOkClick();
    // The print settings dialog; folder monitoring prints with what it stores.
    void ButtonPrintClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EnablePrintButton();

    std::unique_ptr<Ui::TFormMonitoring> ui;
};

extern TFormMonitoring* FormMonitoring;
