// The rename dialog: the file's name as it is, and the new name to give it in its folder.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace Ui {
class TFormRename;
}

class TFormRename : public QDialog {
    Q_OBJECT
public:
    explicit TFormRename(QWidget* owner = nullptr);
    ~TFormRename() override;

    QLineEdit *EditOldName, *EditNewName;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;

    // Help.
    void BitBtn1Click();

private:
    std::unique_ptr<Ui::TFormRename> ui;
};
