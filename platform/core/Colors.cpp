// Conversion of stored colour values, with system colours resolved through the application's palette.
#include "platform/core/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
// fallback is written 0xRRGGBB for QColor::fromRgb, the reverse byte order of the stored values.
struct SystemColor {
    int index;
    QRgb fallback;
    QPalette::ColorRole role; // NoRole: the fallback is always used
};

// Index 25 has no entry; like any index above 30, it gets the 0xF0F0F0 default below.
constexpr SystemColor kSystemColors[] = {
    {0, 0xC8C8C8, QPalette::NoRole},
    {1, 0x000000, QPalette::NoRole},
    {2, 0x99B4D1, QPalette::NoRole},
    {3, 0xBFCDDB, QPalette::NoRole},
    {4, 0xF0F0F0, QPalette::Window},
    {5, 0xFFFFFF, QPalette::Base},
    {6, 0x646464, QPalette::NoRole},
    {7, 0x000000, QPalette::WindowText},
    {8, 0x000000, QPalette::Text},
    {9, 0x000000, QPalette::NoRole},
    {10, 0xB4B4B4, QPalette::NoRole},
    {11, 0xF4F7FC, QPalette::NoRole},
    {12, 0xABABAB, QPalette::NoRole},
    {13, 0x0078D7, QPalette::Highlight},
    {14, 0xFFFFFF, QPalette::HighlightedText},
    {15, 0xF0F0F0, QPalette::Button},
    {16, 0xA0A0A0, QPalette::Dark},
    {17, 0x6D6D6D, QPalette::NoRole},
    {18, 0x000000, QPalette::ButtonText},
    {19, 0x000000, QPalette::NoRole},
    {20, 0xFFFFFF, QPalette::Light},
    {21, 0x696969, QPalette::Shadow},
    {22, 0xE3E3E3, QPalette::Midlight},
    {23, 0x000000, QPalette::ToolTipText},
    {24, 0xFFFFE1, QPalette::ToolTipBase},
    {26, 0x0066CC, QPalette::Link},
    {27, 0xB9D1EA, QPalette::NoRole},
    {28, 0xD7E4F2, QPalette::NoRole},
    {29, 0x3399FF, QPalette::Highlight},
    {30, 0xF0F0F0, QPalette::Window},
};
} // namespace

// The palette is used only when the application object is a QGuiApplication; without one, or for a
// NoRole entry, the fallback applies. Any other value loses its high byte and has its bytes read
// as red, green, blue from the low end, so 0x0000FF is pure red.
QColor ColorToQColor(int color) {
    const uint32_t value = uint32_t(color);
    if (IsSystemColor(color)) {
        const int index = int(value & 0xFF);
        for (const SystemColor& s : kSystemColors) {
            if (s.index != index) continue;
            if (s.role != QPalette::NoRole && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                return QGuiApplication::palette().color(QPalette::Active, s.role);
            return QColor::fromRgb(s.fallback);
        }
        return QColor::fromRgb(0xF0F0F0);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// This is the inverse for plain colours: alpha is dropped and a system colour is never produced,
// so clBtnFace converted there and back becomes the palette's RGB value.
int QColorToColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}
