// The rename dialog.
#include "browser/UnitRename.h"

#include "ui_TFormRename.h"
#include "widgets/HelpPages.h"

// Exposes the form's widgets under the public names; BitBtn3 accepts and BitBtn2 rejects without
// looking at the names, and BitBtn1 opens the help page.
TFormRename::TFormRename(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormRename>()) {
    ui->setupUi(this);
    EditOldName = ui->EditOldName;
    EditNewName = ui->EditNewName;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    // The title bar's context-help button is removed; help is on BitBtn1 instead.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // The new name is what the user came to type.
    EditNewName->setFocus();
}

TFormRename::~TFormRename() = default;

void TFormRename::BitBtn1Click() {
    OpenHelpTopic(QStringLiteral("rename.htm"));
}
