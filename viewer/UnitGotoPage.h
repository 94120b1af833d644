// The go-to dialog: picks a slide by its number.
#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Ui {
class TFormGotoPage;
}

class TFormGotoPage : public QDialog {
    Q_OBJECT
public:
    explicit TFormGotoPage(QWidget* parent = nullptr);
    ~TFormGotoPage() override;

    QGroupBox* GroupBox1;
    // "1" to the number of slides; the choice comes from the list only.
    QComboBox* ComboBoxNumber;
    QLabel* Label1;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;

    // Fills the list for count slides with the slide at index selected; ofText is the translated "of".
    void Fill(int count, int index, const QString& ofText);
    // The chosen slide's index (its number less one); -1 when none is chosen.
    int ChosenIndex() const;

private:
    std::unique_ptr<Ui::TFormGotoPage> ui;
};

extern TFormGotoPage* FormGotoPage;
