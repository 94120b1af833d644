// The print settings dialog and the numbers of its edits.
#include "projects/UnitPrint.h"

#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QSignalBlocker>
#include <cmath>

#include "platform/print/TQtPrinter.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "ui_TFormPrint.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

// The dialog now alive; the constructor sets it and the destructor clears it only if it still
// points to that dialog.
TFormPrint* FormPrint = nullptr;
// The constructor sets this before anything is connected, and FormShow clears it once every
// control is filled, so printpreview and DrawPreview do nothing until then.
bool PrintPreviewSuspended = false;

namespace {

// Used both to turn stored centimetre lengths into inches and to convert the six length edits when
// the unit combo changes.
constexpr double kCentimetresPerInch = 2.54;
// The preview waits for the controls to rest this long, so typing or holding an arrow redraws once.
constexpr int kPreviewPauseMs = 150;

// Lengths are divided by this factor to get inches: unit 1 (centimetres) gives 2.54, so 5.08 cm
// becomes 2 inches; any other unit value gives 1, so its numbers are taken as inches already.
double UnitFactor(int unit) {
    return unit == 1 ? kCentimetresPerInch : 1.0;
}

// Group separators are left out so a shown number can be read back: ReadPrintNumber only swaps a
// comma for a dot, and a text such as "1.234,50" would then fail to parse.
QLocale UserLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// A small page with a dark block where the position puts the picture.
QIcon PositionIcon(int position) {
    // The 20 by 24 pixel page matches the icon size the constructor gives the nine position
    // buttons.
    QPixmap pixmap(20, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, 19, 23);
    // Positions run 1 to 9 row by row, three to a row; position 6 gives column 2 and row 1, so the
    // block sits at x 13, y 9.
    const int column = (position - 1) % 3, row = (position - 1) / 3;
    painter.fillRect(3 + column * 5, 3 + row * 6, 4, 5, QColor(40, 60, 120));
    return QIcon(pixmap);
}

} // namespace

double ReadPrintNumber(const QString& text, double notANumber) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // A failed parse and a result that is infinite or NaN both give notANumber, so the layout
    // never receives a non-finite length.
    return ok && std::isfinite(value) ? value : notANumber;
}

QString ShowPrintNumber(double value) {
    // Rounding through four significant digits first: 3.14159 becomes "3.142" and is then shown as
    // "3.14", while 1234.567 becomes "1235" and is shown as "1235.00".
    double rounded = QString::number(value, 'g', 4).toDouble();
    // -0 compares equal to 0, so this assignment only drops the sign of a negative zero.
    if (rounded == 0) rounded = 0; // no "-0.00"
    return UserLocale().toString(rounded, 'f', 2);
}

QString StepPrintNumber(const QString& text, double delta) {
    // Stepping never goes below zero: "0,05" with a delta of -0.1 gives -0.05, which is raised to
    // 0.
    const double value = std::max(0.0, ReadPrintNumber(text, 0) + delta);
    // "%.15g" hides binary noise such as 0.30000000000000004 from 0.1 + 0.2, which is written as
    // "0.3"; the dot then becomes the locale's separator, for example "0,3".
    QString written = QString::asprintf("%.15g", value);
    written.replace(QLatin1Char('.'), UserLocale().decimalPoint());
    return written;
}

TPrintLayout PrintLayoutFromSettings(const TSettings& settings) {
    // The stored lengths are in the stored unit; dividing by the factor makes them inches, as the
    // dialog's members are. Gamma is not converted.
    const double factor = UnitFactor(settings.PrinterUnit);
    TPrintLayout layout;
    layout.MarginLeft = settings.PrinterMarginLeft / factor;
    layout.MarginTop = settings.PrinterMarginTop / factor;
    layout.MarginRight = settings.PrinterMarginRight / factor;
    layout.MarginBottom = settings.PrinterMarginBottom / factor;
    layout.SpecWidth = settings.PrinterWidth / factor;
    layout.SpecHeight = settings.PrinterHeight / factor;
    // The one stored position from 1 to 9 is split into a vertical and a horizontal placement.
    layout.VerticalPos = VerticalPosOf(settings.PrinterPosition);
    layout.HorizontalPos = HorizontalPosOf(settings.PrinterPosition);
    layout.PrintSize = PrintSizeOf(settings.PrinterSizeIndex);
    layout.GammaCorrection = settings.PrinterGamma;
    return layout;
}

// The printer is opened for the dialog's own use, and the preview source is only borrowed.
TFormPrint::TFormPrint(QWidget* owner, const TPrintPreviewSource* source)
    : QDialog(owner), ui(std::make_unique<Ui::TFormPrint>()), fPrinter(OpenProgramPrinter()),
      fSource(source) {
    // Set first, so no handler can draw a preview until FormShow has filled every control.
    PrintPreviewSuspended = true;
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The designer's widgets are reached through these members under their designer names.
    GroupBox1 = ui->GroupBox1;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Edit4 = ui->Edit4;
    Edit5 = ui->Edit5;
    Edit6 = ui->Edit6;
    Edit7 = ui->Edit7;
    UpDown1 = ui->UpDown1;
    UpDown2 = ui->UpDown2;
    UpDown3 = ui->UpDown3;
    UpDown4 = ui->UpDown4;
    UpDown5 = ui->UpDown5;
    UpDown6 = ui->UpDown6;
    UpDown7 = ui->UpDown7;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton2 = ui->SpeedButton2;
    SpeedButton3 = ui->SpeedButton3;
    SpeedButton4 = ui->SpeedButton4;
    SpeedButton5 = ui->SpeedButton5;
    SpeedButton6 = ui->SpeedButton6;
    SpeedButton7 = ui->SpeedButton7;
    SpeedButton8 = ui->SpeedButton8;
    SpeedButton9 = ui->SpeedButton9;
    ComboBox1 = ui->ComboBox1;
    LabelWidth = ui->LabelWidth;
    LabelHeight = ui->LabelHeight;
    LabelWidthUnit = ui->LabelWidthUnit;
    LabelHeightUnit = ui->LabelHeightUnit;
    ComboBox2 = ui->ComboBox2;
    ComboWhatPrint = ui->ComboWhatPrint;
    PageControl1 = ui->PageControl1;
    CheckAutoOrient = ui->CheckAutoOrient;
    EditThumbWidth = ui->EditThumbWidth;
    EditThumbHeight = ui->EditThumbHeight;
    ImageView1 = ui->ImageView1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button4 = ui->Button4;
    ButtonHelp = ui->ButtonHelp;

    // The button ids are the positions 1 to 9, which PressedPosition reads back and FormShow uses
    // to check the stored position's button.
    PositionButtons = new QButtonGroup(this);
    const QList<QToolButton*> positions = {SpeedButton1, SpeedButton2, SpeedButton3,
                                           SpeedButton4, SpeedButton5, SpeedButton6,
                                           SpeedButton7, SpeedButton8, SpeedButton9};
    for (int i = 0; i < positions.size(); ++i) {
        PositionButtons->addButton(positions[i], i + 1);
        positions[i]->setIcon(PositionIcon(i + 1));
        positions[i]->setIconSize(QSize(20, 24));
    }
    // Exclusive, so exactly one position can be checked once FormShow has checked one.
    PositionButtons->setExclusive(true);
    ImageView1->SetBackground(palette().color(QPalette::Window));
    ImageView1->SetFitMode(true, false);

    // Single-shot and restarted by each printpreview, so DrawPreview runs once, 150 ms after the
    // last change.
    fPreviewTimer.setSingleShot(true);
    fPreviewTimer.setInterval(kPreviewPauseMs);
    connect(&fPreviewTimer, &QTimer::timeout, this, &TFormPrint::DrawPreview);

    // Every edit's text change recomputes the layout; StepEdit works through the same signal.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        connect(edit, &QLineEdit::textChanged, this, &TFormPrint::printpreview);
    for (QSpinBox* count : {EditThumbWidth, EditThumbHeight})
        connect(count, &QSpinBox::valueChanged, this, &TFormPrint::printpreview);
    connect(PositionButtons, &QButtonGroup::idClicked, this, &TFormPrint::printpreview);
    const QList<QPair<TUpDown*, QLineEdit*>> arrows = {{UpDown1, Edit1}, {UpDown2, Edit2}, {UpDown3, Edit3},
                                                       {UpDown4, Edit4}, {UpDown5, Edit5}, {UpDown6, Edit6},
                                                       {UpDown7, Edit7}};
    for (const auto& [arrow, edit] : arrows) {
        // The gamma edit steps by 0.1, the six length edits by 0.01.
        const double step = edit == Edit7 ? 0.1 : 0.01;
        // The edit pointer is copied into the lambda's capture, so each arrow steps its own edit.
        connect(arrow, &TUpDown::Click, this,
                [this, edit = edit, step](bool up) { StepEdit(edit, step, up); });
    }
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFormPrint::ComboBox1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TFormPrint::ComboBox2Change);
    connect(ComboWhatPrint, &QComboBox::currentIndexChanged, this, &TFormPrint::ComboWhatPrintChange);
    connect(CheckAutoOrient, &QCheckBox::clicked, this, &TFormPrint::CheckAutoOrientClick);
    connect(Button1, &QPushButton::clicked, this, &TFormPrint::Button1Click);
    // Cancel closes without touching the settings.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button4, &QPushButton::clicked, this, &TFormPrint::Button4Click);
    connect(ButtonHelp, &QPushButton::clicked, this, &TFormPrint::ButtonHelpClick);
    FormPrint = this;
}

// Only cleared when it still points here, so a newer dialog's pointer is kept.
TFormPrint::~TFormPrint() {
    if (FormPrint == this) FormPrint = nullptr;
}

// FormShow runs on the first show only; later shows keep what the controls hold.
void TFormPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

// A new view size needs a new preview; before the first show, printpreview would return at once
// anyway, so this waits for it.
void TFormPrint::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (fShown) printpreview();
}

void TFormPrint::FormShow() {
    // A stored unit that is neither inches nor centimetres counts as inches: the lengths are shown as stored,
    // not converted from an unknown unit.
    PrintPreviewSuspended = true;
    // CurrentUnit is set to match the value the unit combo will get below, so ComboBox2Change
    // converts nothing while the dialog is filled.
    CurrentUnit = Settings.PrinterUnit == 1 ? 1 : 0;
    PageControl1->setCurrentIndex(0);
    // A size too small to lay out is raised in the settings themselves, even when the dialog is then
    // cancelled.
    if (Settings.PrinterWidth < 0.0001f) Settings.PrinterWidth = 0.0001f;
    if (Settings.PrinterHeight < 0.0001f) Settings.PrinterHeight = 0.0001f;
    // Width, height and gamma are shown as stored, in the stored unit.
    Edit5->setText(ShowPrintNumber(Settings.PrinterWidth));
    Edit6->setText(ShowPrintNumber(Settings.PrinterHeight));
    Edit7->setText(ShowPrintNumber(Settings.PrinterGamma));
    // A size mode or unit out of range shows the default. Each combo is set quietly and its handler run once
    // by hand, as setting the index it already has raises no change.
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(
            Settings.PrinterSizeIndex >= 0 && Settings.PrinterSizeIndex <= 3 ? Settings.PrinterSizeIndex : 1);
    }
    // Enables the width and height edits only for the specified size (index 3); its printpreview
    // call returns at once while the dialog is suspended.
    ComboBox1Change();
    {
        const QSignalBlocker block(ComboBox2);
        ComboBox2->setCurrentIndex(
            Settings.PrinterUnit >= 0 && Settings.PrinterUnit <= 1 ? Settings.PrinterUnit : 0);
    }
    // The combo and CurrentUnit agree here, so this only sets the unit captions.
    ComboBox2Change();
    // The margins are shown as stored, in the unit already set.
    Edit1->setText(ShowPrintNumber(Settings.PrinterMarginTop));
    Edit4->setText(ShowPrintNumber(Settings.PrinterMarginBottom));
    Edit2->setText(ShowPrintNumber(Settings.PrinterMarginLeft));
    Edit3->setText(ShowPrintNumber(Settings.PrinterMarginRight));
    // A position outside the nine becomes the centre, in the settings too.
    if (Settings.PrinterPosition < 1 || Settings.PrinterPosition > 9) Settings.PrinterPosition = 5;
    // The position was just brought into 1..9, so button() finds one of the nine.
    PositionButtons->button(Settings.PrinterPosition)->setChecked(true);
    CheckAutoOrient->setChecked(Settings.AutoOrientation);
    // What to print starts at the first choice, whatever was chosen last time, and is a choice only when a
    // window lends its pictures.
    {
        const QSignalBlocker block(ComboWhatPrint);
        ComboWhatPrint->setCurrentIndex(0);
    }
    // ComboWhatPrintChange is run by hand because the blocked setCurrentIndex raised no change.
    ComboWhatPrint->setEnabled(fSource != nullptr);
    ComboWhatPrintChange();
    // Filled: the layout and the first preview at once, without waiting for the controls to rest.
    PrintPreviewSuspended = false;
    // This fills the layout members and starts the timer; DrawPreview then stops the timer and
    // draws the first preview at once.
    printpreview();
    DrawPreview();
}

int TFormPrint::PressedPosition() const {
    const int id = PositionButtons->checkedId();
    // checkedId gives -1 when no button is checked; any id outside 1..9 counts as the centre, 5.
    return id >= 1 && id <= 9 ? id : 5;
}

// Copies the members printpreview last computed, so it matches the controls only after a
// printpreview call.
TPrintLayout TFormPrint::Layout() const {
    TPrintLayout layout;
    layout.MarginLeft = MarginLeft;
    layout.MarginTop = MarginTop;
    layout.MarginRight = MarginRight;
    layout.MarginBottom = MarginBottom;
    layout.VerticalPos = VerticalPos;
    layout.HorizontalPos = HorizontalPos;
    layout.PrintSize = PrintSize;
    layout.SpecWidth = SpecWidth;
    layout.SpecHeight = SpecHeight;
    layout.GammaCorrection = GammaCorrection;
    return layout;
}

int TFormPrint::ThumbsAcross() const {
    return ClampSheetCount(EditThumbWidth->value());
}

int TFormPrint::ThumbsDown() const {
    return ClampSheetCount(EditThumbHeight->value());
}

// Returns while the dialog is being filled, so edits set one by one do not recompute a half-filled
// layout.
void TFormPrint::printpreview() {
    if (PrintPreviewSuspended) return;
    // The page turns with the source's picture.
    if (CheckAutoOrient->isChecked() && fSource && !fSource->PrintPreviewPicture().isNull()) {
        const QImage& picture = fSource->PrintPreviewPicture();
        // A 4000 by 3000 picture turns the page to landscape; a square or tall picture turns it to
        // portrait.
        const TPageOrientation wanted =
            picture.width() > picture.height() ? TPageOrientation::Landscape : TPageOrientation::Portrait;
        // The printer is changed only when its orientation differs from the wanted one.
        if (fPrinter->Orientation() != wanted) fPrinter->SetOrientation(wanted);
    }
    // The edits hold the current unit and the members hold inches: with centimetres shown, a
    // margin of "2,54" becomes 1 inch.
    const double factor = UnitFactor(CurrentUnit);
    // An unreadable margin counts as 0.
    MarginTop = ReadPrintNumber(Edit1->text(), 0) / factor;
    MarginLeft = ReadPrintNumber(Edit2->text(), 0) / factor;
    MarginRight = ReadPrintNumber(Edit3->text(), 0) / factor;
    MarginBottom = ReadPrintNumber(Edit4->text(), 0) / factor;
    // An unreadable width or height counts as 1 unit, not 0.
    SpecWidth = ReadPrintNumber(Edit5->text(), 1) / factor;
    SpecHeight = ReadPrintNumber(Edit6->text(), 1) / factor;
    // Gamma has no unit and is not divided; an unreadable gamma counts as 1.
    GammaCorrection = ReadPrintNumber(Edit7->text(), 1);
    VerticalPos = VerticalPosOf(PressedPosition());
    HorizontalPos = HorizontalPosOf(PressedPosition());
    // Without a source the timer is never started, so no preview is drawn.
    PrintSize = PrintSizeOf(ComboBox1->currentIndex());
    // The preview is drawn once the controls rest.
    if (fSource) fPreviewTimer.start();
}

// The file's resolution is read again only when the source's file changes, and the scaled copy is
// rebuilt only when the picture or the target size changes.
TPrintPicture TFormPrint::PreviewPicture(QSize paper) {
    const QImage& picture = fSource->PrintPreviewPicture();
    // A source without a picture gives an empty picture, so the preview shows the paper alone.
    if (picture.isNull()) return {};
    // The file's resolution places a picture of the normal size mode.
    if (const QString file = fSource->PrintPreviewFile(); fPreviewPictureFile != file) {
        // Resetting the key to 0 forces a new scaled copy for the new file.
        fPreviewPictureFile = file;
        TPrintPicture header;
        // A header that cannot be read leaves a default header, so its resolution fields are the
        // defaults.
        if (!ReadPrintPictureHeader(fPreviewPictureFile, header, nullptr)) header = {};
        fPreviewPicture.DpiX = header.DpiX;
        fPreviewPicture.DpiY = header.DpiY;
        fPreviewPictureKey = 0;
    }
    // The picture is fitted into the paper keeping its shape and never enlarged: 4000 by 3000 into
    // 400 by 400 gives 400 by 300, while 200 by 100 stays 200 by 100.
    const QSize reduced = picture.size().scaled(paper, Qt::KeepAspectRatio).boundedTo(picture.size());
    // cacheKey changes when the source hands out a different picture, so only a new picture or a
    // new size triggers the smooth rescale.
    if (fPreviewPictureKey != picture.cacheKey() || fPreviewPicture.Image.size() != reduced) {
        fPreviewPicture.Image = picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Size keeps the picture's full pixel size, so it is laid out as the full picture, while
        // Image holds only the reduced copy.
        fPreviewPicture.Size = picture.size();
        fPreviewPictureKey = picture.cacheKey();
    }
    return fPreviewPicture;
}

void TFormPrint::DrawPreview() {
    // Stopped first, so a direct call also cancels a pending redraw.
    fPreviewTimer.stop();
    // Without a source there is nothing to preview.
    if (PrintPreviewSuspended || !fSource) return;
    const QSize view = ImageView1->size();
    const TPrintPage page = PageOf(*fPrinter);
    const TPrintLayout layout = Layout();
    const QColor background = ImageView1->Background();
    QImage out;
    // Choice 2 is the contact sheet; ComboWhatPrintChange shows the thumbnail counts page for it.
    if (ComboWhatPrint->currentIndex() == 2) {
        // The first sheet as printing makes it, composed at the size of the printable area in the view.
        const int sheetDpi = ContactSheetDpi(page.Dpi);
        // The printable area is converted from the printer's resolution to the sheet's: 4800
        // pixels at 600 dpi become 1200 at 150 dpi. The 64-bit product keeps large areas from
        // overflowing, and max(1, ...) avoids a division by zero.
        const QSize sheetSize(int(qint64(page.Printable.width()) * sheetDpi / std::max(1, page.Dpi)),
                              int(qint64(page.Printable.height()) * sheetDpi / std::max(1, page.Dpi)));
        // The geometry uses the full sheet size and resolution, so the sheet is placed as printing
        // would place it.
        const TPreviewGeometry geometry = PreviewGeometry(view, page, layout, sheetSize, sheetDpi, sheetDpi);
        QImage sheet;
        // With no printable area the sheet stays empty and only the paper is drawn.
        if (!geometry.Printable.isEmpty()) {
            // Enough files are requested for one full sheet, across times down.
            const QStringList files = fSource->PrintSheetFiles(ThumbsAcross() * ThumbsDown());
            // The sheet is composed only at the printable area's size in the view; fSheetPictures
            // is handed on across redraws.
            sheet = ComposeContactSheet(sheetSize.scaled(geometry.Printable.size(), Qt::KeepAspectRatio),
                                        ThumbsAcross(), ThumbsDown(), files, &fSheetPictures, nullptr);
        }
        // The small sheet is passed with the full sheet size and resolution, so its placement
        // matches the printed page.
        out = PreviewPrintImage(view, page, {sheet, sheetSize, sheetDpi, sheetDpi}, layout, background);
    } else {
        // The source's picture; with none, the paper alone.
        const TPreviewGeometry geometry =
            PreviewGeometry(view, page, layout, page.Printable, page.Dpi, page.Dpi);
        // The picture is reduced to the printable area's size in the view before it is placed.
        out = PreviewPrintImage(view, page, PreviewPicture(geometry.Printable.size()), layout, background);
    }
    // The finished page replaces the view's bitmap.
    ImageView1->IEBitmap().Assign(out);
    ImageView1->Update();
}

void TFormPrint::ComboBox1Change() {
    // Only the specified size (index 3) uses the width and height edits, so the other modes
    // disable them and their labels.
    const bool specified = ComboBox1->currentIndex() == 3;
    for (QWidget* w : std::initializer_list<QWidget*>{LabelWidth, LabelHeight, LabelWidthUnit,
                                                      LabelHeightUnit, Edit5, Edit6})
        w->setEnabled(specified);
    printpreview();
}

void TFormPrint::ComboBox2Change() {
    // Any index other than 1 means inches.
    const int unit = ComboBox2->currentIndex() == 1 ? 1 : 0;
    // Nothing is converted when the unit is unchanged, as in FormShow.
    if (unit != CurrentUnit) {
        // From centimetres the numbers are divided by 2.54, from inches multiplied: 2 inches
        // become 5.08 cm.
        const double factor = CurrentUnit == 1 ? 1 / kCentimetresPerInch : kCentimetresPerInch;
        {
            // The layout is recomputed once, in the new unit, below.
            const bool suspended = PrintPreviewSuspended;
            // Suspended so the six setText calls do not each recompute; the previous state is put
            // back afterwards, so a suspension from FormShow stays in force.
            PrintPreviewSuspended = true;
            // Margins that cannot be read convert as 0, sizes as 1, as in printpreview.
            for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4})
                edit->setText(ShowPrintNumber(ReadPrintNumber(edit->text(), 0) * factor));
            for (QLineEdit* edit : {Edit5, Edit6})
                edit->setText(ShowPrintNumber(ReadPrintNumber(edit->text(), 1) * factor));
            PrintPreviewSuspended = suspended;
        }
        // CurrentUnit changes only after the texts are converted, so a recompute reads them in the
        // new unit.
        CurrentUnit = unit;
    }
    // Captions are set even when nothing was converted, which is how FormShow gets them.
    UpdateUnitCaptions();
    printpreview();
}

void TFormPrint::UpdateUnitCaptions() {
    // The unit name is translated for both size labels and the margins' group box title.
    const QString unit = TranslateMessage(CurrentUnit == 1 ? QStringLiteral("cm") : QStringLiteral("inches"));
    GroupBox1->setTitle(QLatin1Char(' ') + TranslateMessage(QStringLiteral("Margins")) +
                        QStringLiteral(" (") + unit + QStringLiteral(") "));
    LabelWidthUnit->setText(unit);
    LabelHeightUnit->setText(unit);
}

void TFormPrint::ComboWhatPrintChange() {
    // Page 1 holds the thumbnail counts and is shown only for the contact sheet; every other
    // choice shows page 0.
    PageControl1->setCurrentIndex(ComboWhatPrint->currentIndex() == 2 ? 1 : 0);
    printpreview();
}

void TFormPrint::CheckAutoOrientClick() {
    printpreview();
}

void TFormPrint::StepEdit(QLineEdit* edit, double step, bool up) {
    // The new text raises textChanged, which recomputes the layout and restarts the preview timer.
    edit->setText(StepPrintNumber(edit->text(), up ? step : -step));
}

void TFormPrint::Button4Click() {
    // The print dialog works on the program's printer; once it closes, the layout and preview are
    // recomputed for the printer's page.
    QPrintDialog dialog(&ProgramPrinter(), this);
    ExecModal(dialog);
    printpreview();
}

void TFormPrint::Button1Click() {
    // The members are recomputed first, so the layout read after the dialog closes matches the
    // edits.
    printpreview();
    // Lengths are stored as typed, in the shown unit, together with that unit, so
    // PrintLayoutFromSettings can turn them back into inches.
    Settings.PrinterMarginTop = float(ReadPrintNumber(Edit1->text(), 0));
    Settings.PrinterMarginBottom = float(ReadPrintNumber(Edit4->text(), 0));
    Settings.PrinterMarginLeft = float(ReadPrintNumber(Edit2->text(), 0));
    Settings.PrinterMarginRight = float(ReadPrintNumber(Edit3->text(), 0));
    Settings.PrinterSizeIndex = ComboBox1->currentIndex();
    // A width or height that cannot be read is stored as 0, which the next FormShow raises to
    // 0.0001.
    Settings.PrinterWidth = float(ReadPrintNumber(Edit5->text(), 0));
    Settings.PrinterHeight = float(ReadPrintNumber(Edit6->text(), 0));
    Settings.PrinterGamma = float(ReadPrintNumber(Edit7->text(), 0));
    // The unit combo's index is stored as it is.
    Settings.PrinterUnit = ComboBox2->currentIndex();
    // Stored here, although FormShow always starts the combo at its first choice.
    Settings.WhatPrint = ComboWhatPrint->currentIndex();
    Settings.PrinterPosition = PressedPosition();
    Settings.AutoOrientation = CheckAutoOrient->isChecked();
    accept();
}

void TFormPrint::ButtonHelpClick() {
    // The help topic opens and the dialog closes without storing anything.
    OpenHelpTopic(QStringLiteral("print.htm"));
    reject();
}
