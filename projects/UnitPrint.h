// The print settings dialog "Print Image": margins, position, size mode, specified size, gamma and unit of
// the printed picture, what the browser prints, and a live preview of the first page. OK stores the values
// as the "Print" settings; the browser then prints with the dialog's layout, folder monitoring with the
// stored settings.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "platform/print/PageLayout.h"
#include "platform/print/PrintJobs.h"
#include "platform/print/TPrinter.h"
#include "projects/PrintPreviewSource.h"
#include "widgets/TImageView.h"
#include "widgets/TUpDown.h"

namespace Ui {
class TFormPrint;
}

struct TSettings;

// Set while the dialog is being filled; the preview then does nothing.
extern bool PrintPreviewSuspended;

// A number of the dialog's edits: "." or "," as the decimal separator, blanks around ignored; a text that
// is no number gives notANumber.
double ReadPrintNumber(const QString& text, double notANumber);
// A length or gamma as the dialog shows it: rounded to four significant digits, then written with two
// decimals in the user's locale (no group separators).
QString ShowPrintNumber(double value);
// An arrow step on an edit's text: the number (0 when it is none) plus delta, never below 0, written in the
// general format ("%.15g") with the user's decimal separator.
QString StepPrintNumber(const QString& text, double delta);
// The layout folder monitoring prints with: the stored "Print" settings, lengths in inches (centimetres
// divided by 2.54; any unit other than centimetres counts as inches).
TPrintLayout PrintLayoutFromSettings(const TSettings& settings);

class TFormPrint : public QDialog {
    Q_OBJECT
public:
    // source: what the preview shows, when a window with pictures lends it; it outlives the dialog. Without
    // one there is no preview and only the first choice of what to print.
    explicit TFormPrint(QWidget* owner = nullptr, const TPrintPreviewSource* source = nullptr);
    ~TFormPrint() override;

    // Controls, by their designer names.
    QGroupBox* GroupBox1; // the margins, captioned with the unit
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    TUpDown *UpDown1, *UpDown2, *UpDown3, *UpDown4, *UpDown5, *UpDown6, *UpDown7;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6,
        *SpeedButton7, *SpeedButton8, *SpeedButton9;
    QButtonGroup* PositionButtons;
    QComboBox* ComboBox1;
    QLabel *LabelWidth, *LabelHeight, *LabelWidthUnit, *LabelHeightUnit;
    QComboBox* ComboBox2;
    QComboBox* ComboWhatPrint;
    QStackedWidget* PageControl1;
    QCheckBox* CheckAutoOrient;
    QSpinBox* EditThumbWidth;
    QSpinBox* EditThumbHeight;
    TImageView* ImageView1;
    QPushButton *Button1, *Button2, *Button4, *ButtonHelp;

    // The print layout, recomputed from the controls by printpreview.
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    double SpecWidth = 6, SpecHeight = 4;
    double GammaCorrection = 1;
    TVerticalPos VerticalPos = ievpCenter;
    THorizontalPos HorizontalPos = iehpCenter;
    TPrintSize PrintSize = iesFitToPage;
    // The unit the six length edits show now: 0 inches, 1 centimetres.
    int CurrentUnit = 0;

    TPrintLayout Layout() const;
    // The numbers of thumbnails across and down a contact sheet.
    int ThumbsAcross() const;
    int ThumbsDown() const;

    void FormShow();
    // Recomputes the print layout at once and redraws the preview once the controls rest for a moment.
    void printpreview();
    // Draws the preview now (the pause after the last change has passed).
    void DrawPreview();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboWhatPrintChange();
    void CheckAutoOrientClick();
    // An arrow of an edit: up adds step, down subtracts it.
    void StepEdit(QLineEdit* edit, double step, bool up);
    void Button4Click();
    void Button1Click();
    void ButtonHelpClick();
    void UpdateUnitCaptions();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The source's picture reduced to about the view's size, kept while the picture stays.
    TPrintPicture PreviewPicture(QSize paper);
    int PressedPosition() const;

    std::unique_ptr<Ui::TFormPrint> ui;
    std::unique_ptr<TPrinter> fPrinter;
    const TPrintPreviewSource* fSource;
    QTimer fPreviewTimer;
    TSheetPictures fSheetPictures;
    TPrintPicture fPreviewPicture;
    qint64 fPreviewPictureKey = 0;
    QString fPreviewPictureFile;
    bool fShown = false;
};

extern TFormPrint* FormPrint;
