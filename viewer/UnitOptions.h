// The options dialog: five pages that edit the slide-show settings, a preview of the chosen effect and of the
// pan and zoom motions, and the sub-dialogs for the effect list, images per slide, sounds, the text overlay
// and the picture watermark.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/core/FontStyles.h"
#include "widgets/TRadioGroup.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class TImageView;

namespace Ui {
class TFormOptions;
}

// A time field shows milliseconds as seconds with one decimal; what it stores back is exact tenths, so 32.3 s
// is 32300 ms.
double MsToShownSeconds(int ms);
int ShownSecondsToMs(double seconds);

// The zoom filter box: 0 "None", 1 "Best Speed", 2 "Best Quality", and the filter each stores.
int ZoomFilterIndex(int zoomFilter);
int ZoomFilterOfIndex(int index);

// The language files of the folders as the language box lists them: "English.lng" first, then every other
// "*.lng" file of any of them, once, sorted by name.
QStringList LanguageFileNames(const QStringList& folders);

class TFormOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptions(QWidget* parent = nullptr);
    ~TFormOptions() override;

    QTabWidget* PageControl1;
    // Page "Slide Show".
    QRadioButton* Forward;
    QRadioButton* Reverse;
    QRadioButton* Random;
    QCheckBox* Repeat;
    TRadioGroup GroupChange;
    QDoubleSpinBox* Edit1;
    QLineEdit* Edit2;
    TRadioGroup RadioImagerPerSlide;
    QPushButton* MultipleSettings;
    QCheckBox* AutoRotate;
    QCheckBox* CheckBoxSynchro;
    QCheckBox* CheckTrans;
    QDoubleSpinBox* EditDuration;
    QComboBox* Effect;
    QPushButton* TransButton;
    QGroupBox* Preview1;
    TImageView* ImageView1;
    QLabel* lblNote;
    // Page "Appearance".
    QCheckBox* Reduce;
    QCheckBox* Enlarge;
    QComboBox* ZoomFilterBox;
    QCheckBox* SoundEnable;
    QPushButton* ButtonSound;
    QComboBox* ComboBoxSkin;
    QCheckBox* SkinCheckBox;
    QCheckBox* CheckBoxBachground;
    QGroupBox* GroupBoxBack;
    QRadioButton* RadioButtonColor;
    QRadioButton* RadioButtonImage;
    QFrame* PanelColor;
    QPushButton* ButtonColor;
    QFrame* PanelColor2;
    QPushButton* ButtonColor2;
    QLineEdit* FilenameEdit1;
    QToolButton* FilenameEdit1Button;
    TRadioGroup RadioGroupMode;
    QFrame* PanelColor3;
    QPushButton* ButtonColor3;
    QLabel* LabelColorBackFull;
    QCheckBox* chkbxAuto;
    QLabel* Label6;
    QComboBox* BoxLang;
    QCheckBox* CheckBoxPrompt;
    QCheckBox* CheckBoxSmallBut;
    QCheckBox* CheckBoxOneCopy;
    // Page "Appearance 2".
    QComboBox* ComboWindowState;
    // Page "Panorama and Zoom".
    QCheckBox* BoxPanMode;
    QCheckBox* CheckBoxRight1;
    QCheckBox* CheckBoxLeft1;
    QPushButton* ButtonPreview1;
    QPushButton* ButtonPreview2;
    QCheckBox* BoxZoomMode;
    QCheckBox* CheckBoxZoomIn;
    QCheckBox* CheckBoxZoomOut;
    QSpinBox* ZoomSpinEdit;
    QPushButton* ButtonPreview3;
    QPushButton* ButtonPreview4;
    TImageView* ImageView2;
    // Page "Caption".
    QCheckBox* CheckBoxCaptions;
    TRadioGroup Selection;
    QPushButton* BitBtnDescriptionManager;
    QLineEdit* EditGlobal;
    QLabel* LabelFontName;
    QLabel* LabelFontSize;
    QPlainTextEdit* Sample;
    QPushButton* BitBtnFont;
    QCheckBox* CheckBoxImageWatermark;
    QPushButton* BitBtnImageWatermark;
    QCheckBox* CheckBoxTextWatermark;
    QPushButton* BitBtnTextWatermark;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnHelp;
    // Repeats the effect preview at the slide delay.
    QTimer* Timer1;

    void FormCreate();
    void FormShow();
    void BtnOkClick();
    // The effect preview on the page "Slide Show".
    void NextSlide();
    void Timer1Timer();
    void EffectChange();
    void TransButtonClick();
    // The pan and zoom previews: left to right, right to left, zoom in, zoom out.
    void ButtonPreview1Click();
    void ButtonPreview2Click();
    void ButtonPreview3Click();
    void ButtonPreview4Click();
    void CheckTransClick();
    void SoundEnableClick();
    void ButtonSoundClick();
    void CheckBoxSynchroClick();
    void SkinCheckBoxClick();
    void CheckBoxBachgroundClick();
    void ButtonColorClick();
    void ButtonColor2Click();
    void ButtonColor3Click();
    void chkbxAutoClick();
    void FilenameEdit1Change();
    void FilenameEdit1Click();
    void FilenameEdit1ButtonClick();
    void ZoomSpinEditChange();
    void BitBtnFontClick();
    void MultipleSettingsClick();
    void BitBtnTextWatermarkClick();
    void BitBtnImageWatermarkClick();
    void BitBtnDescriptionManagerClick();
    void BtnHelpClick();
    void done(int result) override;

    // The effect being previewed.
    int PreviewEffect() const { return fPreviewEffect; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the effect box from the switched-off list and selects the item of the given effect (item 0 when
    // it is not listed).
    void FillEffectBox(int effect);
    int SelectedEffect() const;
    void LoadControls();
    // Selects the language box's item of a stored "Language" setting: its own name, else the name of the
    // language file it names (listed when it is not yet); no item when it names no file.
    void SelectLanguage(const QString& language);
    void SetSampleFont(const QString& name, int size, QColor color, TFontStyles styles);
    void RunPanZoomPreview(bool zoom, int direction);

    std::unique_ptr<Ui::TFormOptions> ui;
    uint8_t fPreviewEffect = 0;
    int fPreviewPhase = 1;
    QString fPreviewCaption;
    double fPanZoomAspect = 1.0;
    // What the time fields showed when loaded and the milliseconds they stand for: an untouched field keeps
    // its stored value, which its one decimal (or its limit) may not show exactly.
    double fShownDelay = 0.0;
    int fLoadedDelay = 0;
    double fShownDuration = 0.0;
    int fLoadedDuration = 0;
    // The caption font as the sample shows it.
    QString fFontName;
    int fFontSize = 10;
    QColor fFontColor;
    TFontStyles fFontStyles;
};

extern TFormOptions* FormOptions;
