// The go-to dialog.
#include "viewer/UnitGotoPage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "ui_TFormGotoPage.h"

TFormGotoPage* FormGotoPage = nullptr;

TFormGotoPage::TFormGotoPage(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormGotoPage>()) {
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    ComboBoxNumber = ui->ComboBoxNumber;
    Label1 = ui->Label1;
    BitBtnOk = ui->BitBtnOk;
    BitBtnCancel = ui->BitBtnCancel;
    // OK only accepts. The caller reads ChosenIndex afterwards, because nothing is stored here.
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormGotoPage::~TFormGotoPage() = default;

void TFormGotoPage::Fill(int count, int index, const QString& ofText) {
    QStringList numbers;
    numbers.reserve(count);
    // Numbers are one-based: a count of 3 lists "1", "2", "3", and a count of 0 leaves the list
    // empty.
    for (int i = 1; i <= count; ++i) numbers << QString::number(i);
    ComboBoxNumber->clear();
    ComboBoxNumber->addItems(numbers);
    // An index outside 0..count-1 selects nothing, so ChosenIndex then returns -1.
    ComboBoxNumber->setCurrentIndex(index >= 0 && index < count ? index : -1);
    // With ofText "of" and 12 slides, the label reads "of 12".
    Label1->setText(ofText + QLatin1Char(' ') + QString::number(count));
}

int TFormGotoPage::ChosenIndex() const {
    bool ok = false;
    const int number = ComboBoxNumber->currentText().toInt(&ok);
    // The text "5" gives index 4. Text that is not a number, or "0", gives -1.
    return ok && number >= 1 ? number - 1 : -1;
}
