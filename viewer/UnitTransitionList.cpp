// The transition list window.
#include "viewer/UnitTransitionList.h"

#include "ui_TFormTransitionList.h"

// FormTransitionList is a global pointer that starts null.
TFormTransitionList* FormTransitionList = nullptr;

TFormTransitionList::TFormTransitionList(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormTransitionList>()) {
    ui->setupUi(this);
    // TransList is built by setupUi, so this assignment must come after that call.
    TransList = ui->TransList;
}

TFormTransitionList::~TFormTransitionList() = default;
