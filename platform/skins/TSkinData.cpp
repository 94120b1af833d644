// The stored skins.
#include "platform/skins/TSkinData.h"

#include <QApplication>
#include <QWidget>

namespace {
// One stored skin: its name and five colours written as 0xRRGGBB, which TSkinStore::Skin turns
// into QColor values in the same order as the fields of TSkin.
struct TSkinRow {
    const char* name;
    QRgb face, text, base, accent, color;
};

// Colours chosen after each skin's name: light and dark desktop looks.
const TSkinRow kSkins[] = {
    {"iTunes", 0xD6D6D6, 0x1E1E1E, 0xF4F4F4, 0x3D7BD9, 0xBFC4CA},
    {"MacOS", 0xE8E8E8, 0x101010, 0xFFFFFF, 0x2F6FE0, 0xD9D9D9},
    {"MxSkin19", 0xC9D7E8, 0x0F1F33, 0xEEF3FA, 0x3A6EA5, 0xA9BED6},
    {"MxSkin24", 0xDCCFB8, 0x2B2010, 0xF7F1E6, 0xA0662B, 0xC7B48F},
    {"VistaXPb2", 0xD4E3F2, 0x0B2339, 0xFFFFFF, 0x3399FF, 0xB9D1EA},
    {"LE4-BLACKC", 0x2B2B2B, 0xE6E6E6, 0x1C1C1C, 0xC08A2E, 0x202020},
    {"MxSkin31", 0xCFE0C8, 0x14260F, 0xF1F7EE, 0x4D8A3A, 0xAFCBA4},
    {"System4-BLACK2", 0x333740, 0xECEFF4, 0x23262D, 0x5E81AC, 0x2A2D34},
    {"MSN", 0xDDE8F6, 0x102A4C, 0xFFFFFF, 0x2C6ACB, 0xC3D6EF},
};

// A palette set on a parent flows into every child that has not set the role itself, so an excluded
// widget pins each role it has not set to the application's colour.
void Pin(QWidget* widget) {
    // Each role the widget set itself keeps its own brush, and every other role takes the
    // application's. Once setPalette runs, every role counts as set, so the skin palette set on
    // the parent can no longer flow into this widget.
    const QPalette own = widget->palette();
    const QPalette app = QApplication::palette();
    QPalette pinned = own;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            // Brushes, not colours: a picture brush keeps its picture.
            pinned.setBrush(group, role,
                            own.isBrushSet(group, role) ? own.brush(group, role) : app.brush(group, role));
        }
    widget->setPalette(pinned);
}

// A tagged widget returns before its children are visited, so its whole subtree inherits the
// pinned palette instead of the skin. Child windows are skipped because they are separate
// top-level windows.
void ApplyTo(QWidget* widget, const QPalette& palette) {
    if (widget->property("tag").toInt() == TSkinData::DisableTag) {
        Pin(widget);
        return;
    }
    widget->setPalette(palette);
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) ApplyTo(w, palette);
}
} // namespace

// Built once, on the first call, from kSkins in table order; Count reads the same list.
const QStringList& TSkinStore::Names() {
    static const QStringList names = [] {
        QStringList n;
        for (const TSkinRow& row : kSkins) n << QString::fromLatin1(row.name);
        return n;
    }();
    return names;
}

// An out-of-range index falls back to 0, so both -1 and 9 give the first row of kSkins.
TSkin TSkinStore::Skin(int index) {
    if (index < 0 || index >= int(std::size(kSkins))) index = 0;
    const TSkinRow& r = kSkins[index];
    return {QString::fromLatin1(r.name),
            QColor(r.face),
            QColor(r.text),
            QColor(r.base),
            QColor(r.accent),
            QColor(r.color)};
}

// Starts from a default QPalette rather than the application's, and setColor without a group sets
// all colour groups. Roles not listed keep QPalette's defaults, and highlighted text is white
// whatever the accent.
QPalette TSkinData::Palette() const {
    QPalette p;
    for (auto role : {QPalette::Window, QPalette::Button}) p.setColor(role, fSkin.Face);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(role, fSkin.Text);
    p.setColor(QPalette::Base, fSkin.Base);
    p.setColor(QPalette::AlternateBase, fSkin.Face);
    p.setColor(QPalette::Highlight, fSkin.Accent);
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, fSkin.Base);
    p.setColor(QPalette::ToolTipText, fSkin.Text);
    return p;
}

// With the skin off, the application palette goes through the same walk, so skinned widgets get
// their colours back while tagged widgets are still pinned.
void TSkinData::Apply(QWidget* form) const {
    ApplyTo(form, fActive ? Palette() : QApplication::palette());
}
