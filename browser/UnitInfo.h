// The information dialog: a picture file's name, folder, format, size in pixels, resolution, colours, file
// size and date.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "browser/FileOperations.h"

namespace Ui {
class TFormInfo;
}

class TFormInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFormInfo(QWidget* owner = nullptr);
    ~TFormInfo() override;

    QLabel *TextImageName1, *TextLocation1, *TextType1, *TextImageSize1, *TextDPI1, *TextNoColors1,
        *TextFileSize1, *TextFileDate1;
    QPushButton *BtnOk, *BtnCancel, *BtnHelp;

    void Fill(const TInfoTexts& texts);

private:
    std::unique_ptr<Ui::TFormInfo> ui;
};
