// The up-down arrows.
#include "widgets/TUpDown.h"

#include <QToolButton>
#include <QVBoxLayout>

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), fUp(new QToolButton(this)), fDown(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {fUp, fDown}) {
        button->setArrowType(button == fUp ? Qt::UpArrow : Qt::DownArrow);
        // Auto-repeat makes a held arrow emit clicked again and again, so Click repeats while it
        // is held.
        button->setAutoRepeat(true);
        // Without focus, clicking an arrow leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 11);
        layout->addWidget(button);
    }
    connect(fUp, &QToolButton::clicked, this, [this] { emit Click(true); });
    connect(fDown, &QToolButton::clicked, this, [this] { emit Click(false); });
    // Fixed both ways, so layouts keep the arrows at their buttons' size: 18 wide, 11 plus 11 high
    // with no spacing or margins.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
