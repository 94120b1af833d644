// A colour combo box: the named standard and extended colours with their swatches, and a first "Custom..."
// item that picks any other colour. Values are the stored colour values (0x00BBGGRR); a stored system colour
// shows as the colour the palette gives it.
#pragma once

#include <QComboBox>
#include <functional>

class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // The chosen colour as a stored value.
    int Selected() const;
    // Selects a colour: its named item, else a custom item that shows it.
    void SetSelected(int color);

    // Replaces the colour dialog of "Custom..." (tests): returns false on Cancel, else fills color.
    std::function<bool(int& color)> PickColorHook;

private:
    void ItemChosen(int index);
    int AddCustom(int color);

    int fLastIndex = -1;
    bool fPicking = false;
};
