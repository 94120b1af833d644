// The transition list window: its check list holds one line per effect; unchecked effects are switched off.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <memory>

namespace Ui {
class TFormTransitionList;
}

class TFormTransitionList : public QDialog {
    Q_OBJECT
public:
    explicit TFormTransitionList(QWidget* parent = nullptr);
    ~TFormTransitionList() override;

    QListWidget* TransList;

private:
    std::unique_ptr<Ui::TFormTransitionList> ui;
};

extern TFormTransitionList* FormTransitionList;

// A random effect 1..248 among those checked in the transition list (every effect when there is no list).
int RandomCheckedEffect();
