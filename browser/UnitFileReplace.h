// The replace dialog of a move or copy: shows the existing file and the one that would replace it, side by
// side, and gives one of five answers: overwrite, overwrite all, rename to, skip, cancel.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "browser/FileOperations.h"
#include "widgets/TImageView.h"

namespace Ui {
class TFormFileReplace;
}

class TFormFileReplace : public QDialog {
    Q_OBJECT
public:
    explicit TFormFileReplace(QWidget* owner = nullptr);
    ~TFormFileReplace() override;

    // Controls, by their designer names: the existing target above "New", the source above "Old".
    QGroupBox *GroupBox1, *GroupBox2;
    QLabel *PathNew, *SizeNew, *FileNameNew;
    QLabel *PathOld, *SizeOld, *FileNameOld;
    TImageView *ImageView1, *ImageView2;
    QLineEdit* Edit1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5;

    // Fills the dialog for a clash: both files with their folders, pictures and sizes, the name offered for
    // "Rename to", and OK and All only where overwriting is offered.
    void Fill(const TReplaceQuestion& question);

    // "Rename to": a plain name that is free in the target folder ends the dialog; anything else is refused
    // with a message and the dialog stays, the name kept for correcting.
    void BitBtn1Click();

public slots:
    // The close box and Esc answer Cancel.
    void reject() override;

private:
    std::unique_ptr<Ui::TFormFileReplace> ui;
    QString fTargetFolder;
};

// The replace dialog as the move and copy commands ask it: created with owner, translated, filled, shown;
// the problem of an earlier "Rename to" is told first.
TReplaceAnswer AskReplace(QWidget* owner, const TReplaceQuestion& question);
