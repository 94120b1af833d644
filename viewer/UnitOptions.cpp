// The options dialog.
#include "viewer/UnitOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/media/TMediaPlayer.h"
#include "projects/UnitDescription.h"
#include "show/Dialogs.h"
#include "show/LangChanger.h"
#include "show/Overlays.h"
#include "show/PreviewPictures.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "transitions/TransitionCatalogue.h"
#include "ui_TFormOptions.h"
#include "viewer/Unit1.h"
#include "viewer/UnitMultipleImages.h"
#include "viewer/UnitText.h"
#include "viewer/UnitWatermark.h"
#include "widgets/HelpPages.h"
#include "widgets/StandardDialogs.h"
#include "widgets/TImageView.h"

TFormOptions* FormOptions = nullptr;

namespace {
// English.lng is offered even when no folder holds it, and it is always first in the language box.
const QString kEnglish = QStringLiteral("English.lng");

// Blocks the signals of an object and everything under it for as long as it lives: loading the controls
// must not look like the user editing them.
class TSignalsBlocked {
public:
    // findChildren searches recursively, so every widget on every page is blocked, not only the
    // direct children. Each QSignalBlocker restores its object's earlier blocking state when the
    // vector is destroyed.
    explicit TSignalsBlocked(QObject* root) {
        fBlockers.emplace_back(root);
        for (QObject* child : root->findChildren<QObject*>()) fBlockers.emplace_back(child);
    }

private:
    std::vector<QSignalBlocker> fBlockers;
};
} // namespace

double MsToShownSeconds(int ms) {
    // 2500 ms is shown as 2.5.
    return ms * 0.001;
}

int ShownSecondsToMs(double seconds) {
    // Rounds to tenths of a second before scaling: 2.56 s gives llround(25.6) = 26, which is 2600
    // ms. Values converted here are therefore always multiples of 100 ms.
    return int(std::llround(seconds * 10.0)) * 100;
}

int ZoomFilterIndex(int zoomFilter) {
    // Any filter other than rfNone and rfFastLinear lands on index 2, which ZoomFilterOfIndex
    // turns back into rfLanczos3. OK therefore stores rfLanczos3 for such a filter.
    if (zoomFilter == rfNone) return 0;
    if (zoomFilter == rfFastLinear) return 1;
    return 2;
}

int ZoomFilterOfIndex(int index) {
    static const int filters[] = {rfNone, rfFastLinear, rfLanczos3};
    // Out-of-range indexes are clamped: -1 (nothing selected) gives rfNone, and 5 gives
    // rfLanczos3.
    return filters[std::clamp(index, 0, 2)];
}

QStringList LanguageFileNames(const QStringList& folders) {
    QStringList others;
    for (const QString& folder : folders)
        others += QDir(folder).entryList({QStringLiteral("*.lng")}, QDir::Files);
    // Duplicates are removed by an exact, case-sensitive match, so "German.lng" and "german.lng"
    // both stay.
    others.removeDuplicates();
    others.removeAll(kEnglish);
    others.sort(Qt::CaseInsensitive);
    // For folders holding Polish.lng, English.lng and dutch.lng, the result is English.lng,
    // dutch.lng, Polish.lng.
    return QStringList{kEnglish} + others;
}

TFormOptions::TFormOptions(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormOptions>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    Forward = ui->Forward;
    Reverse = ui->Reverse;
    Random = ui->Random;
    Repeat = ui->Repeat;
    GroupChange = TRadioGroup(ui->GroupChange, {ui->GroupChangeItem0, ui->GroupChangeItem1});
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    RadioImagerPerSlide =
        TRadioGroup(ui->RadioImagerPerSlide, {ui->RadioImagerPerSlideItem0, ui->RadioImagerPerSlideItem1});
    MultipleSettings = ui->MultipleSettings;
    AutoRotate = ui->AutoRotate;
    CheckBoxSynchro = ui->CheckBoxSynchro;
    CheckTrans = ui->CheckTrans;
    EditDuration = ui->EditDuration;
    Effect = ui->Effect;
    TransButton = ui->TransButton;
    Preview1 = ui->Preview1;
    ImageView1 = ui->ImageView1;
    lblNote = ui->lblNote;
    Reduce = ui->Reduce;
    Enlarge = ui->Enlarge;
    ZoomFilterBox = ui->ZoomFilterBox;
    SoundEnable = ui->SoundEnable;
    ButtonSound = ui->ButtonSound;
    ComboBoxSkin = ui->ComboBoxSkin;
    SkinCheckBox = ui->SkinCheckBox;
    CheckBoxBachground = ui->CheckBoxBachground;
    GroupBoxBack = ui->GroupBoxBack;
    RadioButtonColor = ui->RadioButtonColor;
    RadioButtonImage = ui->RadioButtonImage;
    PanelColor = ui->PanelColor;
    ButtonColor = ui->ButtonColor;
    PanelColor2 = ui->PanelColor2;
    ButtonColor2 = ui->ButtonColor2;
    FilenameEdit1 = ui->FilenameEdit1;
    FilenameEdit1Button = ui->FilenameEdit1Button;
    RadioGroupMode = TRadioGroup(ui->RadioGroupMode,
                                 {ui->RadioGroupModeItem0, ui->RadioGroupModeItem1, ui->RadioGroupModeItem2});
    PanelColor3 = ui->PanelColor3;
    ButtonColor3 = ui->ButtonColor3;
    LabelColorBackFull = ui->LabelColorBackFull;
    chkbxAuto = ui->chkbxAuto;
    Label6 = ui->Label6;
    BoxLang = ui->BoxLang;
    CheckBoxPrompt = ui->CheckBoxPrompt;
    CheckBoxSmallBut = ui->CheckBoxSmallBut;
    CheckBoxOneCopy = ui->CheckBoxOneCopy;
    ComboWindowState = ui->ComboWindowState;
    BoxPanMode = ui->BoxPanMode;
    CheckBoxRight1 = ui->CheckBoxRight1;
    CheckBoxLeft1 = ui->CheckBoxLeft1;
    ButtonPreview1 = ui->ButtonPreview1;
    ButtonPreview2 = ui->ButtonPreview2;
    BoxZoomMode = ui->BoxZoomMode;
    CheckBoxZoomIn = ui->CheckBoxZoomIn;
    CheckBoxZoomOut = ui->CheckBoxZoomOut;
    ZoomSpinEdit = ui->ZoomSpinEdit;
    ButtonPreview3 = ui->ButtonPreview3;
    ButtonPreview4 = ui->ButtonPreview4;
    ImageView2 = ui->ImageView2;
    CheckBoxCaptions = ui->CheckBoxCaptions;
    Selection = TRadioGroup(ui->Selection,
                            {ui->SelectionItem0, ui->SelectionItem1, ui->SelectionItem2, ui->SelectionItem3});
    BitBtnDescriptionManager = ui->BitBtnDescriptionManager;
    EditGlobal = ui->EditGlobal;
    LabelFontName = ui->LabelFontName;
    LabelFontSize = ui->LabelFontSize;
    Sample = ui->Sample;
    BitBtnFont = ui->BitBtnFont;
    CheckBoxImageWatermark = ui->CheckBoxImageWatermark;
    BitBtnImageWatermark = ui->BitBtnImageWatermark;
    CheckBoxTextWatermark = ui->CheckBoxTextWatermark;
    BitBtnTextWatermark = ui->BitBtnTextWatermark;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    BtnHelp = ui->BtnHelp;
    // Created stopped. FormShow starts it and done() stops it, so the preview cycles only while
    // the dialog is shown.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // The maker's language-file page is not ours to offer.
    Label6->hide();
    // Both previews fit the picture to the view and paint the dialog's window colour around it.
    for (TImageView* view : {ImageView1, ImageView2}) {
        view->SetFitMode(true, true);
        view->SetBackground(palette().color(QPalette::Window));
    }

    // Controls that write their setting at once answer the user only (clicks, typing, the picture chooser).
    connect(CheckTrans, &QCheckBox::clicked, this, &TFormOptions::CheckTransClick);
    connect(SoundEnable, &QCheckBox::clicked, this, &TFormOptions::SoundEnableClick);
    // valueChanged also fires for setValue, but LoadControls blocks signals while it fills the
    // spin box, so only user changes reach Settings.ZoomVal.
    connect(ZoomSpinEdit, &QSpinBox::valueChanged, this, &TFormOptions::ZoomSpinEditChange);
    connect(FilenameEdit1, &QLineEdit::textEdited, this, &TFormOptions::FilenameEdit1Change);
    connect(FilenameEdit1Button, &QToolButton::clicked, this, &TFormOptions::FilenameEdit1ButtonClick);
    // The event filter turns a left press in the edit into FilenameEdit1Click.
    FilenameEdit1->installEventFilter(this);
    connect(CheckBoxSynchro, &QCheckBox::clicked, this, &TFormOptions::CheckBoxSynchroClick);
    connect(SkinCheckBox, &QCheckBox::clicked, this, &TFormOptions::SkinCheckBoxClick);
    connect(CheckBoxBachground, &QCheckBox::clicked, this, &TFormOptions::CheckBoxBachgroundClick);
    connect(chkbxAuto, &QCheckBox::clicked, this, &TFormOptions::chkbxAutoClick);
    connect(ButtonColor, &QPushButton::clicked, this, &TFormOptions::ButtonColorClick);
    connect(ButtonColor2, &QPushButton::clicked, this, &TFormOptions::ButtonColor2Click);
    connect(ButtonColor3, &QPushButton::clicked, this, &TFormOptions::ButtonColor3Click);
    connect(ButtonSound, &QPushButton::clicked, this, &TFormOptions::ButtonSoundClick);
    // activated fires only for user choices, not for FillEffectBox refilling the box.
    connect(Effect, &QComboBox::activated, this, &TFormOptions::EffectChange);
    connect(TransButton, &QPushButton::clicked, this, &TFormOptions::TransButtonClick);
    connect(ButtonPreview1, &QPushButton::clicked, this, &TFormOptions::ButtonPreview1Click);
    connect(ButtonPreview2, &QPushButton::clicked, this, &TFormOptions::ButtonPreview2Click);
    connect(ButtonPreview3, &QPushButton::clicked, this, &TFormOptions::ButtonPreview3Click);
    connect(ButtonPreview4, &QPushButton::clicked, this, &TFormOptions::ButtonPreview4Click);
    connect(BitBtnFont, &QPushButton::clicked, this, &TFormOptions::BitBtnFontClick);
    connect(MultipleSettings, &QPushButton::clicked, this, &TFormOptions::MultipleSettingsClick);
    connect(BitBtnTextWatermark, &QPushButton::clicked, this, &TFormOptions::BitBtnTextWatermarkClick);
    connect(BitBtnImageWatermark, &QPushButton::clicked, this, &TFormOptions::BitBtnImageWatermarkClick);
    connect(BitBtnDescriptionManager, &QPushButton::clicked, this,
            &TFormOptions::BitBtnDescriptionManagerClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFormOptions::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, &TFormOptions::BtnHelpClick);
    connect(Timer1, &QTimer::timeout, this, &TFormOptions::Timer1Timer);

    PageControl1->setCurrentIndex(0);
    BoxLang->clear();
    // The language list is filled once for each dialog object. SelectLanguage may append a name to
    // it later.
    BoxLang->addItems(LanguageFileNames(LanguageFolders()));
    FormCreate();
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::FormCreate() {
    fPreviewPhase = 1;
    // Keeps only the low byte of the stored effect. NextSlide, called from FormShow, replaces it
    // before the first preview transition runs.
    fPreviewEffect = uint8_t(Settings.Effect & 0xFF);
}

void TFormOptions::FillEffectBox(int effect) {
    // Blocked so that clearing and refilling the box emits no index changes while it is briefly
    // empty.
    const QSignalBlocker blocker(Effect);
    Effect->clear();
    Effect->addItems(EffectListItems(SwitchedOffList, TranslateMessage(QStringLiteral("RANDOM"))));
    int index = 0;
    // The search starts at item 1, leaving item 0 as the fallback. An effect that no later item
    // carries selects item 0, which NextSlide treats as a random choice.
    for (int i = 1; i < Effect->count(); ++i)
        if (EffectItemNumber(Effect->itemText(i)) == effect) {
            index = i;
            break;
        }
    Effect->setCurrentIndex(index);
}

int TFormOptions::SelectedEffect() const {
    // A negative number from EffectItemNumber becomes 0, so OK never stores a negative effect.
    return std::max(EffectItemNumber(Effect->currentText()), 0);
}

void TFormOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormOptions::FormShow() {
    fPreviewCaption = Preview1->title();
    // Width over height of the pan and zoom view: 400 by 300 gives 1.333. A view with no height
    // yet uses 1.0 to avoid dividing by zero.
    fPanZoomAspect = ImageView2->height() > 0 ? double(ImageView2->width()) / ImageView2->height() : 1.0;
    LoadControls();
    // The controls that depend on others follow them once, now that every control holds its setting.
    CheckBoxSynchroClick();
    SkinCheckBoxClick();
    CheckBoxBachgroundClick();
    chkbxAutoClick();
    // Runs the first preview at once instead of waiting a full second for the timer.
    NextSlide();
    // Starts at one second. Timer1Timer then resets the interval to the slide delay on each tick.
    Timer1->start(1000);
}

void TFormOptions::LoadControls() {
    // Blocking every child's signals keeps handlers such as ZoomSpinEditChange from writing
    // Settings while the controls are only being filled.
    const TSignalsBlocked blocked(this);
    const TSettings& s = Settings;
    // Page "Slide Show".
    Forward->setChecked(s.Forward);
    Reverse->setChecked(s.Revers);
    Random->setChecked(s.Random);
    Repeat->setChecked(s.Repeat);
    GroupChange.SetItemIndex(s.Timed ? 1 : 0);
    Edit1->setValue(MsToShownSeconds(s.ShowDelay));
    // The exact stored delay and the value the box shows for it are both kept, so OK can tell
    // whether the user touched the field. If the box shows 2.53 for 2530 ms, converting it back
    // would store 2500.
    fLoadedDelay = s.ShowDelay;
    fShownDelay = Edit1->value();
    RadioImagerPerSlide.SetItemIndex(s.ImagesPerSlide ? 1 : 0);
    AutoRotate->setChecked(s.AdjustOrientation);
    CheckBoxSynchro->setChecked(s.SoundSynhroMode != 0);
    CheckTrans->setChecked(s.EnableTransition);
    // A stored duration of 0 is shown and kept as 1000 ms.
    fLoadedDuration = s.Duration == 0 ? 1000 : s.Duration;
    EditDuration->setValue(MsToShownSeconds(fLoadedDuration));
    fShownDuration = EditDuration->value();
    FillEffectBox(s.Effect);
    // Set from the box just loaded, because CheckTransClick does not run while signals are
    // blocked.
    Effect->setEnabled(CheckTrans->isChecked());
    // Page "Appearance".
    Reduce->setChecked(s.Reduce);
    Enlarge->setChecked(s.Enlarge);
    ZoomFilterBox->setCurrentIndex(ZoomFilterIndex(s.ZoomFilter));
    SoundEnable->setChecked(s.SoundEnable);
    ComboBoxSkin->setCurrentIndex(s.SkinIndex);
    SkinCheckBox->setChecked(s.UseSkin);
    CheckBoxBachground->setChecked(s.UseBackground);
    (s.BackgroundImage ? RadioButtonImage : RadioButtonColor)->setChecked(true);
    SetPanelColorValue(PanelColor, s.BackgroundColor);
    SetPanelColorValue(PanelColor2, s.BackgroundColor2);
    FilenameEdit1->setText(s.BackgroundImageFile);
    RadioGroupMode.SetItemIndex(s.BackgroundImageMode);
    SetPanelColorValue(PanelColor3, s.BackgroundColorFull);
    chkbxAuto->setChecked(s.backcolor_auto);
    SelectLanguage(s.Language);
    CheckBoxPrompt->setChecked(s.ShowThePromptBar);
    CheckBoxSmallBut->setChecked(s.SmallButtons);
    CheckBoxOneCopy->setChecked(s.OneCopy);
    // Page "Appearance 2".
    ComboWindowState->setCurrentIndex(s.WindowState);
    // Page "Panorama and Zoom".
    BoxPanMode->setChecked(s.PanoramaMode);
    CheckBoxRight1->setChecked(s.PanToRight);
    CheckBoxLeft1->setChecked(s.PanToLeft);
    BoxZoomMode->setChecked(s.ZoomMode);
    CheckBoxZoomIn->setChecked(s.ZoomIn);
    CheckBoxZoomOut->setChecked(s.ZoomOut);
    ZoomSpinEdit->setValue(s.ZoomVal);
    // Page "Caption". The box shows the stored choice: ticking it every time would turn the bar on at OK.
    CheckBoxCaptions->setChecked(s.ShowCaption);
    Selection.SetItemIndex(s.CaptionSelection);
    EditGlobal->setText(s.GlobalCaption);
    // Also loads the font name, size, colour and styles that OK and the font button work from.
    SetSampleFont(s.CaptionFontName, s.CaptionFontSize, ColorToQColor(s.CaptionColor), s.CaptionFontStyleSet);
    fFontColor = ColorToQColor(s.CaptionColor);
    CheckBoxImageWatermark->setChecked(s.wmi_enable);
    CheckBoxTextWatermark->setChecked(s.WatermarkEnable);
}

void TFormOptions::SelectLanguage(const QString& language) {
    int index = BoxLang->findText(language, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // A stored name that is written otherwise ("german.lng", with a folder) but names a language file that
    // exists selects that file: OK must not store an empty language in its place.
    const QString path = LanguageFilePath(language);
    if (index < 0 && !path.isEmpty() && QFileInfo(path).isFile()) {
        const QString name = QFileInfo(path).fileName();
        index = BoxLang->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index < 0) {
            // A file that exists but is not in the list is appended, so it can be selected and
            // stored at OK.
            BoxLang->addItem(name);
            index = BoxLang->count() - 1;
        }
    }
    // When nothing matched, index is -1: the box shows nothing, and OK stores an empty language.
    BoxLang->setCurrentIndex(index);
}

void TFormOptions::SetSampleFont(const QString& name, int size, QColor color, TFontStyles styles) {
    fFontName = name;
    fFontSize = size;
    fFontColor = color;
    fFontStyles = styles;
    LabelFontName->setText(name);
    LabelFontSize->setText(QString::asprintf("%i", size));
    QFont font(name);
    // Converts points to pixels at 96 per inch: 12 pt gives 16 px, and 10 pt gives 13 px (13.33
    // rounded). A size of 0 or less still gets 1 px.
    font.setPixelSize(std::max(1, DelphiRound(size * 96.0 / 72.0)));
    ApplyFontStyles(font, styles);
    Sample->setFont(font);
    QPalette palette = Sample->palette();
    palette.setColor(QPalette::Text, color);
    Sample->setPalette(palette);
}

void TFormOptions::NextSlide() {
    int effect = 0;
    // Reads Settings.EnableTransition, which CheckTransClick writes at once, so the preview
    // follows the box before OK is pressed.
    if (Settings.EnableTransition) {
        // Item 0, or no selection, draws a random number below TransitionCount. Otherwise the
        // effect is the number of the chosen item.
        effect = Effect->currentIndex() <= 0 ? TRandom::Global().Random(TransitionCount) : SelectedEffect();
        // The slide display shows 214 as 1 too.
        if (effect == 214) effect = 1;
    }
    fPreviewEffect = uint8_t(effect);
    ShowNextPreviewPhoto(*ImageView1, fPreviewPhase, rfFastLinear);
    // The title is the caption plus the effect number, for example the caption followed by 37.
    // With transitions off it is the caption, a colon and the translated "None".
    Preview1->setTitle(Settings.EnableTransition ? fPreviewCaption + QString::number(effect)
                                                 : fPreviewCaption + QStringLiteral(": ") +
                                                       TranslateMessage(QStringLiteral("None")));
    // The duration is taken from the shown value, so an edited duration is previewed before OK.
    // With transitions off, the effect run is 0.
    ImageView1->RunTransition(TIETransitionType(fPreviewEffect), ShownSecondsToMs(EditDuration->value()));
}

void TFormOptions::Timer1Timer() {
    // The preview repeats at the chosen slide delay; a transition longer than that is never cut to nothing.
    Timer1->setInterval(std::max(100, ShownSecondsToMs(Edit1->value())));
    NextSlide();
}

void TFormOptions::EffectChange() {
    NextSlide();
}

void TFormOptions::TransButtonClick() {
    // Without the shared transition list dialog there is nothing to open.
    if (!FormTransitionList) return;
    // Read before the list dialog runs, because FillEffectBox below clears and refills the box.
    const int chosen = SelectedEffect();
    const QMetaObject::Connection help =
        connect(FormTransitionList, &TFormTransitionList::HelpRequested, this, &OpenHelpTopic);
    TranslateDialog(FormTransitionList, Settings.Language);
    const int result = ExecModal(*FormTransitionList);
    disconnect(help);
    // The user's own choice stays selected while its effect is still on.
    if (result == QDialog::Accepted) FillEffectBox(chosen);
}

void TFormOptions::RunPanZoomPreview(bool zoom, int direction) {
    // Loads the pan or zoom sample picture first, so the rectangles below are computed from its
    // size.
    ShowPreviewPicture(*ImageView2, zoom ? TPreviewPicture::Zoom1 : TPreviewPicture::Pan1);
    const TIEBitmap& picture = ImageView2->IEBitmap();
    // Zoom uses Settings.ZoomVal, which ZoomSpinEditChange writes as the user changes the spin
    // box. Pan uses the view aspect measured in FormShow.
    const TMotionRects r = zoom ? ZoomRects(picture.Width(), picture.Height(), Settings.ZoomVal, direction)
                                : PanRects(picture.Width(), picture.Height(), fPanZoomAspect, direction);
    ImageView2->RunTransition(r.start, r.end, true, 4000, 96);
    ImageView2->update();
}

// Buttons 1 and 2 preview panning in directions 0 and 1. Buttons 3 and 4 preview zooming in
// directions 1 and 0.
void TFormOptions::ButtonPreview1Click() {
    RunPanZoomPreview(false, 0);
}
void TFormOptions::ButtonPreview2Click() {
    RunPanZoomPreview(false, 1);
}
void TFormOptions::ButtonPreview3Click() {
    RunPanZoomPreview(true, 1);
}
void TFormOptions::ButtonPreview4Click() {
    RunPanZoomPreview(true, 0);
}

void TFormOptions::CheckTransClick() {
    // Written at once, so Cancel keeps it, and the next preview from NextSlide follows it.
    Settings.EnableTransition = CheckTrans->isChecked();
    Effect->setEnabled(CheckTrans->isChecked());
}

void TFormOptions::SoundEnableClick() {
    // Written at once, so Cancel does not undo it.
    Settings.SoundEnable = SoundEnable->isChecked();
    CurrentTrack = -1;
}

void TFormOptions::ButtonSoundClick() {
    if (!FormSound) return;
    ExecModal(*FormSound);
    // If the sound dialog leaves any tracks listed, sound is switched on in both Settings and the
    // box. Checking the box too keeps OK, which reads the box, from switching sound off again.
    if (FormSound->ListView1->count() > 0) {
        Settings.SoundEnable = true;
        SoundEnable->setChecked(true);
    }
}

void TFormOptions::CheckBoxSynchroClick() {
    const bool manual = !CheckBoxSynchro->isChecked();
    GroupChange.setEnabled(manual);
    Edit1->setEnabled(manual);
    Edit2->setEnabled(manual);
}

void TFormOptions::SkinCheckBoxClick() {
    ComboBoxSkin->setEnabled(SkinCheckBox->isChecked());
}

void TFormOptions::CheckBoxBachgroundClick() {
    GroupBoxBack->setVisible(CheckBoxBachground->isChecked());
}

void TFormOptions::chkbxAutoClick() {
    // Auto colour hides the full-screen colour swatch and disables its button. OK still stores the
    // swatch's colour.
    PanelColor3->setVisible(!chkbxAuto->isChecked());
    ButtonColor3->setEnabled(!chkbxAuto->isChecked());
}

void TFormOptions::ButtonColorClick() {
    QColor color = PanelColorOf(PanelColor);
    // Cancelling the colour dialog leaves the swatch and the radio buttons as they were.
    if (!AskColor(this, color)) return;
    SetPanelColor(PanelColor, color);
    // Picking a background colour also selects colour over image, so OK stores BackgroundImage as
    // false.
    RadioButtonColor->setChecked(true);
}

void TFormOptions::ButtonColor2Click() {
    QColor color = PanelColorOf(PanelColor2);
    if (!AskColor(this, color)) return;
    SetPanelColor(PanelColor2, color);
    RadioButtonColor->setChecked(true);
}

void TFormOptions::ButtonColor3Click() {
    QColor color = PanelColorOf(PanelColor3);
    // The full-screen colour does not change the colour-or-image choice.
    if (AskColor(this, color)) SetPanelColor(PanelColor3, color);
}

void TFormOptions::FilenameEdit1Change() {
    // Typing writes the file name to Settings at once, so Cancel keeps it. textEdited does not
    // fire for the setText in LoadControls or in the button handler below.
    Settings.BackgroundImageFile = FilenameEdit1->text();
    RadioButtonImage->setChecked(true);
}

void TFormOptions::FilenameEdit1Click() {
    RadioButtonImage->setChecked(true);
    // Written at once on a click in the edit. OK writes BackgroundImage again from the radio
    // button.
    Settings.BackgroundImage = true;
}

void TFormOptions::FilenameEdit1ButtonClick() {
    QString path = FilenameEdit1->text();
    // path goes in as the current text and comes back as the chosen file. Cancel returns early and
    // changes nothing.
    if (!AskOpenFile(this, QString::fromLatin1(PictureFileFilter), path)) return;
    FilenameEdit1->setText(path);
    // setText does not emit textEdited, so the change handler is called by hand to store the file
    // and select the image option.
    FilenameEdit1Change();
}

bool TFormOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FilenameEdit1 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        FilenameEdit1Click();
    // The press is only observed: the base result is returned, so the edit still receives the
    // press.
    return QDialog::eventFilter(watched, event);
}

void TFormOptions::ZoomSpinEditChange() {
    Settings.ZoomVal = ZoomSpinEdit->value();
}

void TFormOptions::BitBtnFontClick() {
    QFont font(fFontName);
    // The font dialog is seeded in points. A stored size below 1 is raised to 1.
    font.setPointSize(std::max(1, fFontSize));
    ApplyFontStyles(font, fFontStyles);
    if (!AskFont(this, font)) return;
    // The font dialog of this platform has no colour: the colour is asked next, and keeps its value on
    // Cancel.
    QColor color = fFontColor;
    AskColor(this, color);
    // A font set by pixel size has a pointSize of -1 and is converted at 96 per inch: 16 px gives
    // 12 pt.
    const int size = font.pointSize() > 0 ? font.pointSize() : DelphiRound(font.pixelSize() * 72.0 / 96.0);
    SetSampleFont(font.family(), size, color, FontStylesOf(font));
}

void TFormOptions::MultipleSettingsClick() {
    // A stack dialog for one modal run. Its own OK writes the counts to Settings.
    TFormMultipleImages form(this);
    ShowModalForm(form, FormMultipleImages);
}

void TFormOptions::BitBtnTextWatermarkClick() {
    TFormText form(this);
    ShowModalForm(form, FormText);
}

void TFormOptions::BitBtnImageWatermarkClick() {
    TFormWatermark form(this);
    ShowModalForm(form, FormWatermark);
}

void TFormOptions::BitBtnDescriptionManagerClick() {
    ShowDescriptionManager(this);
}

void TFormOptions::BtnHelpClick() {
    OpenHelpTopic(QStringLiteral("options_dialog_box.htm"));
}

void TFormOptions::BtnOkClick() {
    TSettings& s = Settings;
    // Page "Slide Show".
    s.Forward = Forward->isChecked();
    s.Revers = Reverse->isChecked();
    s.Random = Random->isChecked();
    s.Repeat = Repeat->isChecked();
    if (GroupChange.ItemIndex() >= 0) s.Timed = GroupChange.ItemIndex() == 1;
    // Converts only when the shown value changed, so an untouched field keeps the exact stored
    // milliseconds.
    s.ShowDelay = Edit1->value() == fShownDelay ? fLoadedDelay : ShownSecondsToMs(Edit1->value());
    s.ImagesPerSlide = RadioImagerPerSlide.ItemIndex() != 0;
    s.AdjustOrientation = AutoRotate->isChecked();
    s.SoundSynhroMode = CheckBoxSynchro->isChecked() ? 1 : 0;
    s.EnableTransition = CheckTrans->isChecked();
    // Same rule as the delay. An untouched duration that was loaded from 0 is stored as 1000.
    s.Duration =
        EditDuration->value() == fShownDuration ? fLoadedDuration : ShownSecondsToMs(EditDuration->value());
    // Stored even when transitions are off, so the choice is still there when they are turned back
    // on.
    s.Effect = SelectedEffect();
    // Page "Appearance".
    s.Reduce = Reduce->isChecked();
    s.Enlarge = Enlarge->isChecked();
    s.ZoomFilter = uint8_t(ZoomFilterOfIndex(ZoomFilterBox->currentIndex()));
    s.SoundEnable = SoundEnable->isChecked();
    if (ComboBoxSkin->currentIndex() >= 0) s.SkinIndex = ComboBoxSkin->currentIndex();
    s.UseSkin = SkinCheckBox->isChecked();
    s.UseBackground = CheckBoxBachground->isChecked();
    s.BackgroundImage = RadioButtonImage->isChecked();
    s.BackgroundColor = PanelColorValue(PanelColor);
    s.BackgroundColor2 = PanelColorValue(PanelColor2);
    if (RadioGroupMode.ItemIndex() >= 0) s.BackgroundImageMode = RadioGroupMode.ItemIndex();
    s.BackgroundColorFull = PanelColorValue(PanelColor3);
    s.backcolor_auto = chkbxAuto->isChecked();
    // No selection stores an empty language.
    s.Language = BoxLang->currentIndex() >= 0 ? BoxLang->currentText() : QString();
    s.ShowThePromptBar = CheckBoxPrompt->isChecked();
    s.SmallButtons = CheckBoxSmallBut->isChecked();
    s.OneCopy = CheckBoxOneCopy->isChecked();
    // Page "Appearance 2".
    if (ComboWindowState->currentIndex() >= 0) s.WindowState = ComboWindowState->currentIndex();
    // Page "Panorama and Zoom".
    s.PanoramaMode = BoxPanMode->isChecked();
    s.PanToRight = CheckBoxRight1->isChecked();
    s.PanToLeft = CheckBoxLeft1->isChecked();
    s.ZoomMode = BoxZoomMode->isChecked();
    s.ZoomIn = CheckBoxZoomIn->isChecked();
    s.ZoomOut = CheckBoxZoomOut->isChecked();
    s.ZoomVal = ZoomSpinEdit->value();
    // Page "Caption".
    s.ShowCaption = CheckBoxCaptions->isChecked();
    if (Selection.ItemIndex() >= 0) s.CaptionSelection = Selection.ItemIndex();
    s.GlobalCaption = EditGlobal->text();
    s.CaptionFontName = fFontName;
    s.CaptionFontSize = fFontSize;
    // The stored value is replaced only when the colour was changed. ColorToQColor and
    // QColorToColor need not round-trip, so an unchanged colour keeps its exact stored value.
    s.CaptionColor = fFontColor == ColorToQColor(s.CaptionColor) ? s.CaptionColor : QColorToColor(fFontColor);
    s.CaptionFontStyleSet = fFontStyles;
    // The style set and its string form are written together, so both describe the same styles.
    s.CaptionFontStyle = StyleToString(fFontStyles);
    s.wmi_enable = CheckBoxImageWatermark->isChecked();
    s.WatermarkEnable = CheckBoxTextWatermark->isChecked();

    // The main window follows at once.
    if (FormMain) {
        if (!FormMain->ButtonRight->isEnabled()) FormMain->ImageView1->Blank();
        // Both background colours are passed to the main view at once, so its next paint uses the
        // new pair.
        FormMain->ImageView1->SetBackground(ColorToQColor(s.BackgroundColor));
        FormMain->ImageView1->SetGradientEndColor(ColorToQColor(s.BackgroundColor2));
        StyleCaptionBar(FormMain->LabelCaption, FormMain->TBToolWindow1, s);
    }
    // A track that is playing is closed at once when sound has been switched off.
    if (FormSound && FormSound->MediaPlayer1->Mode() == mpPlaying && !s.SoundEnable)
        FormSound->MediaPlayer1->Close();
    accept();
}

// Accept and reject both end here, and Escape or closing the window goes through reject. So the
// preview timer and both running transitions stop however the dialog closes.
void TFormOptions::done(int result) {
    Timer1->stop();
    ImageView1->AbortTransition();
    ImageView2->AbortTransition();
    QDialog::done(result);
}
