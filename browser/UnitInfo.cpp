// The information dialog.
#include "browser/UnitInfo.h"

#include "platform/core/PlainText.h"
#include "ui_TFormInfo.h"

TFormInfo::TFormInfo(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormInfo>()) {
    ui->setupUi(this);
    TextImageName1 = ui->TextImageName1;
    TextLocation1 = ui->TextLocation1;
    TextType1 = ui->TextType1;
    TextImageSize1 = ui->TextImageSize1;
    TextDPI1 = ui->TextDPI1;
    TextNoColors1 = ui->TextNoColors1;
    TextFileSize1 = ui->TextFileSize1;
    TextFileDate1 = ui->TextFileDate1;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    BtnHelp = ui->BtnHelp;
    // Removes the title bar's "?" button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // OK and Cancel only close the dialog; the labels are read-only, so there is nothing to take
    // back.
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Help has no page of its own.
}

TFormInfo::~TFormInfo() = default;

// Each of the eight texts goes to its own label; a text left empty leaves its label blank.
void TFormInfo::Fill(const TInfoTexts& texts) {
    SetPlainText(TextImageName1, texts.ImageName);
    SetPlainText(TextLocation1, texts.Location);
    SetPlainText(TextType1, texts.Type);
    SetPlainText(TextImageSize1, texts.ImageSize);
    SetPlainText(TextDPI1, texts.Dpi);
    SetPlainText(TextNoColors1, texts.NoColors);
    SetPlainText(TextFileSize1, texts.FileSize);
    SetPlainText(TextFileDate1, texts.FileDate);
}
