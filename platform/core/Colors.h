// Colour values as the settings and forms store them: 0x00BBGGRR, or a system colour (top bit set, index in
// the low byte, 0x8000000F is the button face), and their conversion to and from QColor.
#pragma once

#include <QColor>
#include <cstdint>

constexpr int clBtnFace = int(0x8000000Fu);

inline constexpr bool IsSystemColor(int color) {
    return (uint32_t(color) & 0xFF000000u) == 0x80000000u;
}

// System colours follow the running application's palette where one exists, else the classic light scheme.
QColor ColorToQColor(int color);
int QColorToColor(const QColor& color);
