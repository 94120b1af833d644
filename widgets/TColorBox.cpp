// The colour combo box: named colours, one custom entry per colour picked, and "Custom..." first.
#include "widgets/TColorBox.h"

#include "platform/core/Colors.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

struct TNamedColor {
    const char* Name;
    int Value; // 0x00BBGGRR
};

// The sixteen standard colours, then the four extended ones, as colour lists of this kind name them.
constexpr TNamedColor kNamedColors[] = {
    {"Black", 0x000000},       {"Maroon", 0x000080},   {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},        {"Purple", 0x800080},   {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},      {"Red", 0x0000FF},      {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},        {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};

QIcon Swatch(int color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ColorToQColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    addItem(QStringLiteral("Custom..."), QVariant());
    for (const TNamedColor& c : kNamedColors) addItem(Swatch(c.Value), QString::fromLatin1(c.Name), c.Value);
    setCurrentIndex(1);
    fLastIndex = 1;
    connect(this, &QComboBox::activated, this, &TColorBox::ItemChosen);
}

int TColorBox::Selected() const {
    const QVariant value = currentData();
    return value.isValid() ? value.toInt() : 0;
}

int TColorBox::AddCustom(int color) {
    const QColor c = ColorToQColor(color);
    const QString name = QStringLiteral("#%1%2%3")
                             .arg(c.red(), 2, 16, QLatin1Char('0'))
                             .arg(c.green(), 2, 16, QLatin1Char('0'))
                             .arg(c.blue(), 2, 16, QLatin1Char('0'))
                             .toUpper();
    // Custom colours sit right after "Custom...", before the named ones.
    insertItem(1, Swatch(color), name, color);
    return 1;
}

void TColorBox::SetSelected(int color) {
    // A system colour is kept as the colour it stands for, so it can be written to a page.
    const int value = QColorToColor(ColorToQColor(color));
    int index = findData(value);
    if (index < 0) index = AddCustom(value);
    setCurrentIndex(index);
    fLastIndex = index;
}

void TColorBox::ItemChosen(int index) {
    if (index != 0 || fPicking) {
        fLastIndex = index;
        return;
    }
    fPicking = true;
    const int before = fLastIndex;
    int color = itemData(before).toInt();
    bool picked = false;
    if (PickColorHook) {
        picked = PickColorHook(color);
    } else {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(itemData(before).toInt()), this);
        picked = chosen.isValid();
        if (picked) color = QColorToColor(chosen);
    }
    fPicking = false;
    if (picked)
        SetSelected(color);
    else
        setCurrentIndex(before);
}
