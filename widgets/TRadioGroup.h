// A radio group: a group box whose radio buttons are read and set by item index, as the settings store it.
#pragma once

#include <QList>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;

class TRadioGroup {
public:
    TRadioGroup() = default;
    TRadioGroup(QGroupBox* box, const QList<QAbstractButton*>& items);
    // The checked item, -1 when none is.
    int ItemIndex() const;
    // An index outside the items changes nothing.
    void SetItemIndex(int index);
    QGroupBox* Box() const { return fBox; }
    QAbstractButton* Item(int index) const;
    // Reports the user's clicks (idClicked) by item index.
    QButtonGroup* Buttons() const { return fButtons; }
    void setEnabled(bool enabled);

private:
    QGroupBox* fBox = nullptr;
    QButtonGroup* fButtons = nullptr;
};
