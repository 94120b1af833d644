// The monitoring dialog.
#include "viewer/UnitMonitoring.h"

#include <QButtonGroup>
#include <QPushButton>

#include "browser/UnitBrowse.h"
#include "projects/UnitPrint.h"
#include "show/Dialogs.h"
#include "show/SettingsStore.h"
#include "ui_TFormMonitoring.h"

TFormMonitoring* FormMonitoring = nullptr;

TFormMonitoring::TFormMonitoring(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormMonitoring>()) {
    ui->setupUi(this);
    RadioGroup1 = TRadioGroup(ui->RadioGroup1, {ui->RadioGroup1Item0, ui->RadioGroup1Item1});
    ButtonPrint = ui->ButtonPrint;
    BitBtnOk = ui->BitBtnOk;
    BitBtnCancel = ui->BitBtnCancel;
    // idClicked fires only for user clicks, so SetItemIndex in FormShow does not write Settings
    // back.
    connect(RadioGroup1.Buttons(), &QButtonGroup::idClicked, this, &TFormMonitoring::RadioGroup1Click);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormMonitoring::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonPrint, &QPushButton::clicked, this, &TFormMonitoring::ButtonPrintClick);
}

TFormMonitoring::~TFormMonitoring() = default;

void TFormMonitoring::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormMonitoring::FormShow() {
    // FolderMonitorMode2 is a separate setting from FolderMonitorMode, which the open-folder
    // dialog's own radio group stores.
    RadioGroup1.SetItemIndex(Settings.FolderMonitorMode2);
    EnablePrintButton();
}

void TFormMonitoring::EnablePrintButton() {
    // Only item 1, "Show and Print", enables Print. Item 0 and no selection (-1) both disable it.
    ButtonPrint->setEnabled(RadioGroup1.ItemIndex() > 0);
}

void TFormMonitoring::RadioGroup1Click() {
    // Written at once, so Cancel keeps a mode the user clicked. An index of -1 leaves the stored
    // mode as it is.
    if (RadioGroup1.ItemIndex() >= 0) Settings.FolderMonitorMode2 = RadioGroup1.ItemIndex();
    EnablePrintButton();
}

void TFormMonitoring::BitBtnOkClick() {
    // Writes the selection again, which covers a mode loaded in FormShow that was never clicked.
    if (RadioGroup1.ItemIndex() >= 0) Settings.FolderMonitorMode2 = RadioGroup1.ItemIndex();
    accept();
}

void TFormMonitoring::ButtonPrintClick() {
    // Once the browser has been opened, the dialog previews its picture as it does for the browser's Print.
    TFormPrint form(this, FormBrowse);
    ShowModalForm(form, FormPrint);
}
