// The "Create Web Gallery" dialog: five tabs of gallery settings; START takes them over into the settings and
// writes the gallery of the project manager's slides, then offers to open it.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <memory>

#include "projects/WebGallery.h"
#include "widgets/TColorBox.h"
#include "widgets/TRadioGroup.h"

namespace Ui {
class TFormWebGallery;
}

class TFormProjectNew;
class TFormWebGallery;

extern TFormWebGallery* FormWebGallery;
// The gallery's date: today whenever the dialog is built, shown on the index pages.
extern QDate WebGalleryDate;
// The folder the last START wrote into, ending in "/".
extern QString WebGalleryOutFolder;
// Opens the written index page (tests replace it); by default the desktop's handler for the file.
extern std::function<void(const QUrl&)> WebGalleryOpenHook;

class TFormWebGallery : public QDialog {
    Q_OBJECT
public:
    // The project manager owns the dialog; its rows are the slides.
    explicit TFormWebGallery(TFormProjectNew* owner);
    ~TFormWebGallery() override;

    // Controls, by their designer names.
    QTabWidget* PageControl1;
    QLineEdit* DirectoryEdit1;
    QToolButton* DirectoryEdit1Button;
    QCheckBox* CheckBoxSubFolder;
    QLineEdit* EditFolder;
    QComboBox* ComboWebGalleryStyle;
    QLineEdit* EditPath;
    TRadioGroup ImageResize1;
    TRadioGroup NewImageSize;
    QSpinBox* EditImageW;
    QSpinBox* EditImageH;
    QCheckBox* CheckAntiAlias;
    QSpinBox* EditRow1;
    QSpinBox* EditCol1;
    TRadioGroup NewThumbSize;
    QSpinBox* EditThumbW;
    QSpinBox* EditThumbH;
    QCheckBox* CheckBoxFileName;
    QCheckBox* CheckBoxFileExt;
    QLineEdit* EditTitle;
    QLineEdit* EditAuthor;
    QLineEdit* EditContInfo;
    QDateEdit* DateEdit1;
    QCheckBox* CheckCustomColor;
    TColorBox* ColorBoxBack;
    TColorBox* ColorBoxHeadline;
    TColorBox* ColorBoxText;
    TColorBox* ColorBoxALink;
    TColorBox* ColorBoxLink;
    TColorBox* ColorBoxVLink;
    QLabel* LabelBack;
    QLabel* LabelHeadline;
    QLabel* LabelText;
    QLabel* LabelALink;
    QLabel* LabelLink;
    QLabel* LabelVLink;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnHelp;

    // Event handlers.
    void FormShow();
    void DirectoryEdit1Change();
    void EditFolderChange();
    void CheckBoxSubFolderClick();
    void ImageResize1Click();
    void NewImageSizeClick();
    void NewThumbSizeClick();
    void CheckBoxFileNameClick();
    void CheckCustomColorClick();
    void BtnOkClick();

    // The output folder as EditPath shows it: the base folder, "/", and the subfolder when it is used.
    static QString OutputPath(const QString& baseFolder, bool subFolder, const QString& subFolderName);
    // The writer's options from the settings as START leaves them.
    static TWebGalleryOptions OptionsFromSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeValuesOver();
    void UpdatePath();
    void DirectoryEdit1ButtonClick();

    std::unique_ptr<Ui::TFormWebGallery> ui;
    TFormProjectNew* fOwner;
    bool fShownOnce = false;
};

// Makes "  Web Gallery ..." of the project manager open this dialog.
void RegisterWebGalleryCommand();
