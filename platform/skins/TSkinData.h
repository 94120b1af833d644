// The nine stored skins as our own palettes, applied to a form and everything under it except the widgets
// whose "tag" property is 99, the skin's disable tag.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

struct TSkin {
    QString Name;
    QColor Face;   // window and button faces
    QColor Text;   // window text
    QColor Base;   // edit and list backgrounds
    QColor Accent; // highlight
    QColor Color;  // the skin's colour, which the view takes as its background
};

class TSkinStore {
public:
    // The stored skins in store order.
    static const QStringList& Names();
    static int Count() { return int(Names().size()); }
    // Skin number index; an index outside the store gives the first skin.
    static TSkin Skin(int index);
};

class TSkinData {
public:
    static constexpr int DisableTag = 99;

    void LoadFromStore(int index) { fSkin = TSkinStore::Skin(index); }
    const TSkin& Skin() const { return fSkin; }
    bool Active() const { return fActive; }
    void SetActive(bool active) { fActive = active; }
    QPalette Palette() const;
    // Paints form and its widgets with the skin (or gives them the application palette back when the skin is
    // off); a widget tagged 99 keeps its own look, and so does everything under it.
    void Apply(QWidget* form) const;

private:
    TSkin fSkin = TSkinStore::Skin(0);
    bool fActive = false;
};
