// The colour box: named colours by their stored values, custom colours added once, "Custom..." cancelled
// going back, and a system colour shown as its palette colour.
#include "widgets/TColorBox.h"

#include "platform/core/Colors.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(TColorBox, NamedCustomAndSystemColours) {
    TColorBox box;
    EXPECT_EQ(box.itemText(0), QStringLiteral("Custom..."));
    struct TCase {
        int value;
        const char* shown;
    };
    // Values are 0x00BBGGRR: red in the low byte.
    for (const TCase& c : {TCase{0x0000FF, "Red"}, TCase{0xFF0000, "Blue"}, TCase{0xF0CAA6, "Sky Blue"},
                           TCase{0x800080, "Purple"}, TCase{0x123456, "#563412"}}) {
        box.SetSelected(c.value);
        EXPECT_EQ(box.Selected(), c.value) << c.shown;
        EXPECT_EQ(box.currentText(), QString::fromLatin1(c.shown));
    }
    const int count = box.count();
    box.SetSelected(0x123456); // a custom colour is listed once
    EXPECT_EQ(box.count(), count);

    box.SetSelected(clBtnFace);
    EXPECT_EQ(box.Selected(), QColorToColor(ColorToQColor(clBtnFace)));

    // "Custom..." picks a colour through the dialog; Cancel keeps the colour chosen before.
    box.SetSelected(0x00FF00);
    bool pick = false;
    box.PickColorHook = [&](int& color) {
        EXPECT_EQ(color, 0x00FF00);
        color = 0x0A0B0C;
        return pick;
    };
    emit box.activated(0);
    EXPECT_EQ(box.Selected(), 0x00FF00);
    pick = true;
    emit box.activated(0);
    EXPECT_EQ(box.Selected(), 0x0A0B0C);
}
