// The resize dialog of the browser's preview: the new size in pixels or in percent of the present size, the
// proportions kept on request.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <memory>
#include <optional>

class TLangChanger;

namespace Ui {
class TFormResizeIm;
}

// What the dialog's handlers share while it is open.
namespace UnitResize {
extern int CurrentWidth, CurrentHeight;
extern double CurrentAspect;
extern bool KeepAspect;
extern int TargetWidth, TargetHeight, TargetWidthPercent, TargetHeightPercent;
} // namespace UnitResize

class TFormResizeIm : public QDialog {
    Q_OBJECT
public:
    explicit TFormResizeIm(QWidget* owner = nullptr);
    ~TFormResizeIm() override;

    QLineEdit* EditWidthCur;
    QLineEdit* EditHeightCur;
    // Each edit is a spin box: edit and up-down in one control, reached by both names.
    QSpinBox *EditWidthNew, *EditHeightNew, *EditWidthIncr, *EditHeightIncr;
    QSpinBox *UpDownWN, *UpDownHN, *UpDownWI, *UpDownHI;
    QCheckBox* CheckBoxMAR;
    QPushButton *BitBtnOk, *BitBtnCancel, *BtnHelp;
    // Set while one handler writes the other controls.
    bool Updating = false;

    // Fills the dialog with the picture's present size (the browser does this before showing it).
    void SetCurrentSize(QSize size);

    void FormShow();
    void CheckBoxMARClick();
    void EditWidthNewChange();
    void EditHeightNewChange();
    void EditWidthIncrChange();
    void EditHeightIncrChange();
    void BtnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFormResizeIm> ui;
    bool fShown = false;
};

// The browser's resize command: the dialog (created with owner, translated) for a picture of the given
// size. The new size after OK when it differs from the present one; nothing after Cancel or an unchanged
// size.
std::optional<QSize> AskResize(QWidget* owner, const TLangChanger& translator, QSize current);
