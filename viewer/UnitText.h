// The "Text (Watermark)" dialog: the overlay text with its macros, font, colour, position, offsets, rotation,
// background, shadow, frame, transparency and orientation detection.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace Ui {
class TFormText;
}

class TFormText : public QDialog {
    Q_OBJECT
public:
    explicit TFormText(QWidget* parent = nullptr);
    ~TFormText() override;

    QToolButton* ButtonLeft;
    QToolButton* ButtonCenter;
    QToolButton* ButtonRight;
    QPlainTextEdit* TxtMemo;
    QPushButton* VarButton;
    QMenu* PopupMenu1;
    QAction* PagesNumber1;
    QAction* PagesCount1;
    QAction* Date1;
    QAction* Time1;
    QAction* DateandTime1;
    QAction* WithExtension1;
    QAction* WithoutExtension1;
    QAction* Path1;
    QAction* Description1;
    QAction* Title1;
    QLabel* LabelFontName;
    QLabel* LabelFontSize;
    QPushButton* BitBtnFont;
    QPushButton* ButtonColor;
    QFrame* PanelColor;
    QCheckBox* chkbxDynFont;
    QComboBox* PosComboBox;
    QSpinBox* EditX;
    QSpinBox* EditY;
    QComboBox* RotComboBox;
    QCheckBox* chkbxBackground;
    QFrame* pnlBackground;
    QCheckBox* BoxShadow;
    QCheckBox* BoxBorder;
    QSpinBox* EditTransp;
    QSlider* SliderTransp;
    QCheckBox* CheckBoxDetect;
    QLabel* LabelSet;
    QComboBox* ComboBoxOrient;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    void FormShow();
    void AlignButtonClick(int align);
    void VarButtonClick();
    // Inserts the macro of a menu item in place of the memo's selection, or at the caret.
    void MenuItemClick(QAction* item);
    void BitBtnFontClick();
    void ButtonColorClick();
    void PanelColorClick();
    void pnlBackgroundClick();
    void chkbxBackgroundClick();
    void CheckBoxDetectClick();
    // Stores every control into the settings and closes.
    void BtnOkClick();

    // The font and colour dialogs (tests replace them); false on Cancel.
    std::function<bool(QFont& font)> FontDialogHook;
    std::function<bool(QColor& color)> ColorDialogHook;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetFontLabels(const QString& name, int size, QColor color, const QFont& style);
    bool AskColor(QColor& color);

    std::unique_ptr<Ui::TFormText> ui;
    int fAlign = 1;
};

extern TFormText* FormText;
