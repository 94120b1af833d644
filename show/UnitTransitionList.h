// The transition list window: one checked line per effect, the switched-off effects unchecked, with a preview
// of each effect on two small pictures; and the effect lists every other window builds from the same choice.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>

class QGroupBox;
class QListWidget;
class QPushButton;
class QTimer;
class TImageView;

namespace Ui {
class TFormTransitionList;
}

// The transition numbers an effect list offers: 1..transitionCount less those in switchedOff. Entries that
// are not whole numbers in that range are ignored, in any order, so a hand-edited setting never fails.
QList<int> OfferedTransitions(const QStringList& switchedOff, int transitionCount);
// The items of an effect list: "0 - " and the random text, then "N - Name" for each offered effect.
QStringList EffectListItems(const QStringList& switchedOff, const QString& randomText);
// The number an effect list item starts with (the text before " -"); -1 when it has none.
int EffectItemNumber(const QString& item);

class TFormTransitionList : public QDialog {
    Q_OBJECT
public:
    explicit TFormTransitionList(QWidget* parent = nullptr);
    ~TFormTransitionList() override;

    QGroupBox* GroupBox1;
    // Line k is effect k + 1; its check mark says whether the effect is on.
    QListWidget* TransList;
    QGroupBox* Preview1;
    TImageView* ImageView1;
    QPushButton* BitBtn1;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnHelp;
    // Repeats the preview every 2000 ms while the window is shown.
    QTimer* Timer1;

    void FormCreate();
    // The check marks as SwitchedOffList says.
    void FormShow();
    // One preview step: the current line's effect, from the picture on screen to the other one, 1000 ms.
    void PicShow2Complete();
    void TransListClick();
    // Inverts the check marks of the selected lines.
    void BitBtn1Click();
    // Stores the unchecked effects into SwitchedOffList and the setting, then closes with OK.
    void BtnOkClick();
    void BtnHelpClick();
    void done(int result) override;

    // 1: the next preview step shows PHOTO_2; 2: it shows PHOTO_1.
    int PreviewPhase() const { return fPreviewPhase; }

signals:
    // Help was asked for this topic; the window that shows the list opens it.
    void HelpRequested(const QString& topic);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetMarksFromSwitchedOffList();

    std::unique_ptr<Ui::TFormTransitionList> ui;
    int fPreviewPhase = 1;
};

extern TFormTransitionList* FormTransitionList;

// A random effect 1..248 among those switched on by the settings or by the list's last OK; the check marks
// of a list still being edited do not count.
int RandomCheckedEffect();
