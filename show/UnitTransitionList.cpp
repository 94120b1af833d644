// The transition list window.
#include "show/UnitTransitionList.h"

#include "platform/core/Numeric.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "transitions/TransitionCatalogue.h"
#include "ui_TFormTransitionList.h"

TFormTransitionList* FormTransitionList = nullptr;

TFormTransitionList::TFormTransitionList(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormTransitionList>()) {
    ui->setupUi(this);
    TransList = ui->TransList;
    // One line per offered effect, "N - Name", checked unless switched off.
    for (int effect = 1; effect <= TransitionCount; ++effect) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 - %2").arg(effect).arg(QString::fromLatin1(IETransitionList[effect - 1].Name)),
            TransList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(SwitchedOffList.contains(QString::number(effect)) ? Qt::Unchecked : Qt::Checked);
    }
}

TFormTransitionList::~TFormTransitionList() = default;

int RandomCheckedEffect() {
    return PickRandomEffect(
        [](int effect) {
            if (!FormTransitionList) return true;
            const QListWidgetItem* item = FormTransitionList->TransList->item(effect - 1);
            return item && item->checkState() == Qt::Checked;
        },
        TRandom::Global());
}
