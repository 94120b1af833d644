// The radio group.
#include "widgets/TRadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>

TRadioGroup::TRadioGroup(QGroupBox* box, const QList<QAbstractButton*>& items)
    : fBox(box), fButtons(new QButtonGroup(box)) {
    // Each button's id in the group is its position in items, so ItemIndex and SetItemIndex work
    // in list positions.
    for (int i = 0; i < items.size(); ++i) fButtons->addButton(items[i], i);
}

int TRadioGroup::ItemIndex() const {
    return fButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* b = fButtons->button(index)) b->setChecked(true);
}

QAbstractButton* TRadioGroup::Item(int index) const {
    return fButtons->button(index);
}

void TRadioGroup::setEnabled(bool enabled) {
    // Enabling goes to the box, so its caption and all its buttons follow it together.
    fBox->setEnabled(enabled);
}
