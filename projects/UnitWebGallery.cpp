// The web gallery dialog: its controls filled from the settings, the enable rules, the output path, and
// START, which takes the values over and runs the writer with the project manager's slides.
#include "projects/UnitWebGallery.h"

#include "ui_TFormWebGallery.h"

#include "platform/core/Application.h"
#include "projects/UnitProject1.h"
#include "show/SettingsStore.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLocale>
#include <QPalette>
#include <algorithm>

// Points at the dialog only while the registered command's exec() runs; the command clears it
// afterwards, and the destructor clears it too if it still names the dialog being destroyed.
TFormWebGallery* FormWebGallery = nullptr;
// The gallery date. Each constructor resets it to today, FormShow puts it into DateEdit1,
// TakeValuesOver reads it back, and OptionsFromSettings formats it for the pages.
QDate WebGalleryDate;
// Set only by TakeValuesOver from EditPath and always ending in '/'. BtnOkClick uses it as the
// writer's target and to build the index.htm URL.
QString WebGalleryOutFolder;
// When set, receives the gallery's index URL in place of QDesktopServices::openUrl, so the answer
// "Yes" opens nothing on the desktop.
std::function<void(const QUrl&)> WebGalleryOpenHook;

// owner is the project manager; BtnOkClick takes the slide paths from its Rows() and draws
// progress pictures into its ImageView1. The controls get their values only at the first show, not
// here.
TFormWebGallery::TFormWebGallery(TFormProjectNew* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormWebGallery>()), fOwner(owner) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    DirectoryEdit1 = ui->DirectoryEdit1;
    DirectoryEdit1Button = ui->DirectoryEdit1Button;
    CheckBoxSubFolder = ui->CheckBoxSubFolder;
    EditFolder = ui->EditFolder;
    ComboWebGalleryStyle = ui->ComboWebGalleryStyle;
    EditPath = ui->EditPath;
    // The button order fixes each group's ItemIndex, which the click handlers test. For example,
    // index 1 of ImageResize1 means resize, and index 3 of NewImageSize or NewThumbSize means
    // custom width and height.
    ImageResize1 = TRadioGroup(ui->ImageResize1, {ui->ImageResize1Item0, ui->ImageResize1Item1});
    NewImageSize = TRadioGroup(ui->NewImageSize, {ui->NewImageSizeItem0, ui->NewImageSizeItem1,
                                                  ui->NewImageSizeItem2, ui->NewImageSizeItem3});
    EditImageW = ui->EditImageW;
    EditImageH = ui->EditImageH;
    CheckAntiAlias = ui->CheckAntiAlias;
    EditRow1 = ui->EditRow1;
    EditCol1 = ui->EditCol1;
    NewThumbSize = TRadioGroup(ui->NewThumbSize, {ui->NewThumbSizeItem0, ui->NewThumbSizeItem1,
                                                  ui->NewThumbSizeItem2, ui->NewThumbSizeItem3});
    EditThumbW = ui->EditThumbW;
    EditThumbH = ui->EditThumbH;
    CheckBoxFileName = ui->CheckBoxFileName;
    CheckBoxFileExt = ui->CheckBoxFileExt;
    EditTitle = ui->EditTitle;
    EditAuthor = ui->EditAuthor;
    EditContInfo = ui->EditContInfo;
    DateEdit1 = ui->DateEdit1;
    CheckCustomColor = ui->CheckCustomColor;
    ColorBoxBack = ui->ColorBoxBack;
    ColorBoxHeadline = ui->ColorBoxHeadline;
    ColorBoxText = ui->ColorBoxText;
    ColorBoxALink = ui->ColorBoxALink;
    ColorBoxLink = ui->ColorBoxLink;
    ColorBoxVLink = ui->ColorBoxVLink;
    LabelBack = ui->LabelBack;
    LabelHeadline = ui->LabelHeadline;
    LabelText = ui->LabelText;
    LabelALink = ui->LabelALink;
    LabelLink = ui->LabelLink;
    LabelVLink = ui->LabelVLink;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    BtnHelp = ui->BtnHelp;

    // The date is reset at every construction. Since the command builds a new dialog each run, a
    // date changed in an earlier run does not carry over.
    WebGalleryDate = QDate::currentDate();
    DateEdit1->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));

    connect(DirectoryEdit1, &QLineEdit::textChanged, this, &TFormWebGallery::DirectoryEdit1Change);
    connect(EditFolder, &QLineEdit::textChanged, this, &TFormWebGallery::EditFolderChange);
    connect(DirectoryEdit1Button, &QToolButton::clicked, this, &TFormWebGallery::DirectoryEdit1ButtonClick);
    connect(CheckBoxSubFolder, &QCheckBox::clicked, this, &TFormWebGallery::CheckBoxSubFolderClick);
    // The loop bounds match the item counts given to the TRadioGroup constructions above: two
    // resize items and four size items in each group.
    for (int i = 0; i < 2; ++i)
        connect(ImageResize1.Item(i), &QAbstractButton::clicked, this, &TFormWebGallery::ImageResize1Click);
    for (int i = 0; i < 4; ++i) {
        connect(NewImageSize.Item(i), &QAbstractButton::clicked, this, &TFormWebGallery::NewImageSizeClick);
        connect(NewThumbSize.Item(i), &QAbstractButton::clicked, this, &TFormWebGallery::NewThumbSizeClick);
    }
    connect(CheckBoxFileName, &QCheckBox::clicked, this, &TFormWebGallery::CheckBoxFileNameClick);
    connect(CheckCustomColor, &QCheckBox::clicked, this, &TFormWebGallery::CheckCustomColorClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFormWebGallery::BtnOkClick);
    // Cancel skips TakeValuesOver, so the settings keep their previous values.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormWebGallery::~TFormWebGallery() {
    if (FormWebGallery == this) FormWebGallery = nullptr;
}

// FormShow runs only on the first show, so hiding and showing the dialog again keeps the user's
// edits instead of reloading the settings.
void TFormWebGallery::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fShownOnce) return;
    fShownOnce = true;
    FormShow();
}

// Only a slash between folder and sub-folder is ensured. For example, ("/home/a", true, "pics")
// gives "/home/a/pics", and ("/home/a/", false, "pics") gives "/home/a/". An empty base gives "/"
// followed by the sub-folder name.
QString TFormWebGallery::OutputPath(const QString& baseFolder, bool subFolder, const QString& subFolderName) {
    QString path = baseFolder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    if (subFolder) path += subFolderName;
    return path;
}

void TFormWebGallery::UpdatePath() {
    // The sub-folder part follows EditFolder's enabled state rather than the check box;
    // CheckBoxSubFolderClick and FormShow keep the two in step.
    EditPath->setText(OutputPath(DirectoryEdit1->text(), EditFolder->isEnabled(), EditFolder->text()));
}

void TFormWebGallery::DirectoryEdit1Change() {
    UpdatePath();
}

void TFormWebGallery::EditFolderChange() {
    UpdatePath();
}

void TFormWebGallery::DirectoryEdit1ButtonClick() {
    // Cancel returns an empty string and leaves the text alone. A chosen folder changes the text,
    // and textChanged then refreshes EditPath.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), DirectoryEdit1->text());
    if (!folder.isEmpty()) DirectoryEdit1->setText(folder);
}

void TFormWebGallery::CheckBoxSubFolderClick() {
    EditFolder->setEnabled(CheckBoxSubFolder->isChecked());
    // Enabling a line edit emits no textChanged, so the path is rebuilt here by hand.
    UpdatePath();
}

void TFormWebGallery::ImageResize1Click() {
    const bool resize = ImageResize1.ItemIndex() == 1;
    NewImageSize.setEnabled(resize);
    EditImageW->setEnabled(resize);
    EditImageH->setEnabled(resize);
    CheckAntiAlias->setEnabled(resize);
    // With resizing on, the custom rule is applied again, so the width and height edits open only
    // for the custom item. With resizing off, all four stay disabled.
    if (resize) NewImageSizeClick();
}

void TFormWebGallery::NewImageSizeClick() {
    const bool custom = NewImageSize.ItemIndex() == 3;
    EditImageW->setEnabled(custom);
    EditImageH->setEnabled(custom);
}

void TFormWebGallery::NewThumbSizeClick() {
    const bool custom = NewThumbSize.ItemIndex() == 3;
    EditThumbW->setEnabled(custom);
    EditThumbH->setEnabled(custom);
}

void TFormWebGallery::CheckBoxFileNameClick() {
    CheckBoxFileExt->setEnabled(CheckBoxFileName->isChecked());
}

void TFormWebGallery::CheckCustomColorClick() {
    const bool on = CheckCustomColor->isChecked();
    // Enabled boxes take the window colour as background, disabled ones the light 3-D face.
    const QColor background = QApplication::palette().color(on ? QPalette::Base : QPalette::Midlight);
    // Both the Base and Button roles are set, so the box shows the chosen background whichever
    // role it paints with.
    for (TColorBox* box :
         {ColorBoxBack, ColorBoxHeadline, ColorBoxText, ColorBoxALink, ColorBoxLink, ColorBoxVLink}) {
        box->setEnabled(on);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Button, background);
        box->setPalette(palette);
    }
    for (QLabel* label : {LabelBack, LabelHeadline, LabelText, LabelALink, LabelLink, LabelVLink})
        label->setEnabled(on);
}

void TFormWebGallery::FormShow() {
    PageControl1->setCurrentIndex(0);

    DirectoryEdit1->setText(Settings.WebGalleryFolder);
    CheckBoxSubFolder->setChecked(Settings.WebGalleryCreateSubFolder);
    // setChecked emits no clicked signal, so the sub-folder edit's state is set directly.
    EditFolder->setEnabled(Settings.WebGalleryCreateSubFolder);
    // A stored choice outside the lists (an edited settings file) shows as the nearest one.
    ComboWebGalleryStyle->setCurrentIndex(
        std::clamp(Settings.WebGalleryStyle, 0, ComboWebGalleryStyle->count() - 1));
    // Setting DirectoryEdit1 above already rebuilt the path, but EditFolder was not yet enabled to
    // match. This call makes EditPath reflect the stored sub-folder choice.
    UpdatePath();

    // Spin edits hold their values to their ranges: at least a row and a column, boxes of 16 pixels or more.
    EditImageW->setValue(Settings.WebGalleryImageWidth);
    EditImageH->setValue(Settings.WebGalleryImageHeight);
    CheckAntiAlias->setChecked(Settings.WebGalleryAntiAlias);
    // A stored index outside 0..3 is clamped to the nearest item.
    NewImageSize.SetItemIndex(std::clamp(Settings.WebGalleryNewImageSize, 0, 3));
    NewImageSizeClick();
    ImageResize1.SetItemIndex(Settings.WebGalleryImageResize ? 1 : 0);
    // This must follow NewImageSizeClick. With resizing off, ImageResize1Click disables the custom
    // edits that NewImageSizeClick may have just enabled.
    ImageResize1Click();

    EditRow1->setValue(Settings.WebGalleryRow);
    EditCol1->setValue(Settings.WebGalleryColumn);
    EditThumbW->setValue(Settings.WebGalleryThumbWidth);
    EditThumbH->setValue(Settings.WebGalleryThumbHeight);
    NewThumbSize.SetItemIndex(std::clamp(Settings.WebGalleryNewThumbSize, 0, 3));
    NewThumbSizeClick();

    CheckBoxFileName->setChecked(Settings.WebGalleryFileName);
    CheckBoxFileExt->setChecked(Settings.WebGalleryFileExt);
    // Called after both boxes are set. The extension box keeps its stored tick even when it is
    // disabled because names are off.
    CheckBoxFileNameClick();

    EditTitle->setText(Settings.WebGalleryTitle);
    EditAuthor->setText(Settings.WebGalleryAuthor);
    EditContInfo->setText(Settings.WebGalleryContactInfo);
    DateEdit1->setDate(WebGalleryDate);

    CheckCustomColor->setChecked(Settings.WebGalleryCustomColors);
    // The colour boxes are filled below whether custom colours are on or off, so turning them on
    // later shows the stored choices.
    CheckCustomColorClick();
    ColorBoxBack->SetSelected(Settings.WebGalleryColorBack);
    ColorBoxHeadline->SetSelected(Settings.WebGalleryColorHeadline);
    ColorBoxText->SetSelected(Settings.WebGalleryColorText);
    ColorBoxALink->SetSelected(Settings.WebGalleryColorALink);
    ColorBoxLink->SetSelected(Settings.WebGalleryColorLink);
    ColorBoxVLink->SetSelected(Settings.WebGalleryColorVLink);
}

// Writes every control back into Settings. Radio indexes are stored as they stand, and the resize
// choice as a bool.
void TFormWebGallery::TakeValuesOver() {
    Settings.WebGalleryFolder = DirectoryEdit1->text();
    Settings.WebGalleryCreateSubFolder = CheckBoxSubFolder->isChecked();
    Settings.WebGalleryStyle = ComboWebGalleryStyle->currentIndex();
    Settings.WebGalleryImageResize = ImageResize1.ItemIndex() != 0;
    Settings.WebGalleryNewImageSize = NewImageSize.ItemIndex();
    Settings.WebGalleryImageWidth = EditImageW->value();
    Settings.WebGalleryImageHeight = EditImageH->value();
    Settings.WebGalleryAntiAlias = CheckAntiAlias->isChecked();
    Settings.WebGalleryRow = EditRow1->value();
    Settings.WebGalleryColumn = EditCol1->value();
    Settings.WebGalleryNewThumbSize = NewThumbSize.ItemIndex();
    Settings.WebGalleryThumbWidth = EditThumbW->value();
    Settings.WebGalleryThumbHeight = EditThumbH->value();
    Settings.WebGalleryFileName = CheckBoxFileName->isChecked();
    Settings.WebGalleryFileExt = CheckBoxFileExt->isChecked();
    Settings.WebGalleryTitle = EditTitle->text();
    Settings.WebGalleryAuthor = EditAuthor->text();
    Settings.WebGalleryContactInfo = EditContInfo->text();
    Settings.WebGalleryCustomColors = CheckCustomColor->isChecked();
    Settings.WebGalleryColorBack = ColorBoxBack->Selected();
    Settings.WebGalleryColorHeadline = ColorBoxHeadline->Selected();
    Settings.WebGalleryColorText = ColorBoxText->Selected();
    Settings.WebGalleryColorALink = ColorBoxALink->Selected();
    Settings.WebGalleryColorLink = ColorBoxLink->Selected();
    Settings.WebGalleryColorVLink = ColorBoxVLink->Selected();
    WebGalleryDate = DateEdit1->date();
    WebGalleryOutFolder = EditPath->text();
    // The trailing slash lets BtnOkClick append "index.htm" directly and still land inside the
    // folder.
    if (!WebGalleryOutFolder.endsWith(QLatin1Char('/'))) WebGalleryOutFolder += QLatin1Char('/');
}

// Reads Settings rather than the controls, so within BtnOkClick it must run after TakeValuesOver.
// Style 1 selects the automatic slide show, and any other value selects the table. Stored rows or
// columns below 1 become 1; for example, 0 gives 1.
TWebGalleryOptions TFormWebGallery::OptionsFromSettings() {
    TWebGalleryOptions o;
    o.Style = Settings.WebGalleryStyle == 1 ? TWebGalleryStyle::AutoSlideShow : TWebGalleryStyle::Table;
    o.ImageResize = Settings.WebGalleryImageResize;
    o.ImageBox = ImageBoxForItem(Settings.WebGalleryNewImageSize,
                                 QSize(Settings.WebGalleryImageWidth, Settings.WebGalleryImageHeight));
    o.ThumbBox = ThumbBoxForItem(Settings.WebGalleryNewThumbSize,
                                 QSize(Settings.WebGalleryThumbWidth, Settings.WebGalleryThumbHeight));
    o.AntiAlias = Settings.WebGalleryAntiAlias;
    o.Rows = std::max(1, Settings.WebGalleryRow);
    o.Columns = std::max(1, Settings.WebGalleryColumn);
    o.FileName = Settings.WebGalleryFileName;
    o.FileExt = Settings.WebGalleryFileExt;
    o.Title = Settings.WebGalleryTitle;
    o.Author = Settings.WebGalleryAuthor;
    o.Contact = Settings.WebGalleryContactInfo;
    // The pages carry the short locale date, while the dialog's editor shows the long format.
    o.Date = QLocale().toString(WebGalleryDate, QLocale::ShortFormat);
    o.CustomColors = Settings.WebGalleryCustomColors;
    o.ColorBack = Settings.WebGalleryColorBack;
    o.ColorHeadline = Settings.WebGalleryColorHeadline;
    o.ColorText = Settings.WebGalleryColorText;
    o.ColorALink = Settings.WebGalleryColorALink;
    o.ColorLink = Settings.WebGalleryColorLink;
    o.ColorVLink = Settings.WebGalleryColorVLink;
    // The slide show's delay setting serves as the gallery's slide interval.
    o.SlideIntervalMs = Settings.ShowDelay;
    o.AdjustOrientation = Settings.AdjustOrientation;
    return o;
}

void TFormWebGallery::BtnOkClick() {
    TakeValuesOver();
    const TWebGalleryOptions options = OptionsFromSettings();
    QStringList slides;
    // One slide per project row, in list order, using only the path. A row's rotation, transition
    // and interval are not passed on.
    for (const TProjectRow& row : fOwner->Rows()) slides << row.Path;
    // Hidden before the run, so the project manager's preview stays visible while the writer
    // reports each picture through the Preview hook.
    hide();

    TWebGalleryHooks hooks;
    // Processing events between pictures lets the preview repaint during the run.
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
    TImageView* preview = fOwner->ImageView1;
    hooks.Preview = [preview](const QImage& picture) {
        preview->IEBitmap().Assign(picture);
        preview->Update();
    };
    // Hidden, the dialog no longer holds the project manager still: it takes no input until the run ends.
    fOwner->setEnabled(false);
    const TWebGalleryResult result = WriteWebGallery(slides, WebGalleryOutFolder, options, hooks);
    // Re-enabled before any result is handled, so the message boxes below have a usable parent.
    fOwner->setEnabled(true);
    if (!result.Ok) {
        // A file that cannot be written ends the run: the reason is shown and no question follows.
        TApplication::ShowException(result.Error);
        done(QDialog::Rejected);
        return;
    }
    // Unreadable files and pictures that could not be made are reported together in one
    // information box, separated by a blank line. The question about viewing the gallery still
    // follows.
    QStringList problems;
    if (!result.Unreadable.isEmpty())
        problems << QStringLiteral("These files could not be read and have no picture in the gallery:\n") +
                        result.Unreadable.join(u'\n');
    if (!result.NotMade.isEmpty())
        problems << QStringLiteral("These pictures of the gallery could not be made:\n") +
                        result.NotMade.join(u'\n');
    if (!problems.isEmpty())
        ProjectMessage(fOwner, TProjectMessageKind::Information, windowTitle(),
                       problems.join(QStringLiteral("\n\n")));
    const QString question = QStringLiteral("The web gallery has been saved to the following folder:\n") +
                             WebGalleryOutFolder + QStringLiteral("\nWould you like to see it now?");
    // Only Yes opens the gallery. Either way the dialog then closes as accepted, with the settings
    // already taken over.
    if (ProjectMessage(fOwner, TProjectMessageKind::Question, windowTitle(), question) == QMessageBox::Yes) {
        const QUrl url = QUrl::fromLocalFile(WebGalleryOutFolder + QStringLiteral("index.htm"));
        if (WebGalleryOpenHook)
            WebGalleryOpenHook(url);
        else
            QDesktopServices::openUrl(url);
    }
    done(QDialog::Accepted);
}

// Until this runs, the project manager's web gallery button stays disabled. Each call of the
// command builds a fresh dialog on the stack with the form as parent, so it is destroyed when the
// command returns.
void RegisterWebGalleryCommand() {
    RegisterProjectOutput(TProjectOutput::WebGallery, [](TFormProjectNew& form) {
        // Shown as it is built: this dialog has no translation step.
        TFormWebGallery dialog(&form);
        FormWebGallery = &dialog;
        dialog.exec();
        FormWebGallery = nullptr;
    });
}
