// The open-folder dialog and its file-type filter box.
#include "viewer/UnitBrowseFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "platform/core/Paths.h"
#include "show/Dialogs.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "ui_TFormBrowseFolder.h"
#include "viewer/UnitMonitoring.h"
#include "widgets/StandardDialogs.h"

TFormBrowseFolder* FormBrowseFolder = nullptr;

// Pairs of description and mask joined by '|', with several masks in one pair split by ';'.
// Settings.FileFilter indexes these pairs in this order, so inserting or removing a pair shifts
// what every stored index selects. FormShow clamps that index to OpenFolderFilterCount, which must
// match the number of pairs (sixteen).
const char* const OpenFolderFilter =
    "All "
    "graphics|*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;"
    "*.wmf;*.emf;*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c;*.gif;"
    "*.avi;*.mp4;*.mkv;*.dds;*.wdp;*.jxr;*.hdp;*.heic;*.heif;*.heics;*.avcs;*.heifs;*.webp"
    "|TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)|*.tif;*.tiff;*.fax;*.g3n;*.g3f"
    "|JPEG Bitmap (JPG;JPEG;JPE)|*.jpg;*.jpeg;*.jpe"
    "|PaintBrush (PCX)|*.pcx"
    "|Windows Bitmap (BMP;DIB;RLE)|*.bmp;*.dib;*.rle"
    "|Windows Icon (ICO)|*.ico"
    "|Windows Cursor (CUR)|*.cur"
    "|Portable Network Graphics (PNG)|*.png"
    "|Windows Metafile (WMF)|*.wmf"
    "|Enhanced Windows Metafile (EMF)|*.emf"
    "|Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)|*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"
    "|CompuServe Bitmap (GIF)|*.gif"
    "|Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)|*.pxm;*.ppm;*.pgm;*.pbm"
    "|JPEG2000 (JP2)|*.jp2"
    "|JPEG2000 Code Stream (J2K;JPC;J2C)|*.j2k;*.jpc;*.j2c"
    "|WIC formats|*.dds;*.wdp;*.jxr;*.hdp;*.heic;*.heif;*.heics;*.avcs;*.heifs;*.webp";

// Every box starts with the open-folder filters, so the box on the form needs no setup before
// FormShow selects Settings.FileFilter in it.
TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent) {
    SetFilter(QString::fromLatin1(OpenFolderFilter));
}

void TFilterComboBox::SetFilter(const QString& filter) {
    // Read before clear(), which leaves nothing selected, so the same position can be selected
    // again in the new list.
    const int index = currentIndex();
    fFilter = filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    fMasks.clear();
    // Walks the parts two at a time: "A|*.a|B|*.b" gives names A, B and masks *.a, *.b. A trailing
    // description with no mask ("A|*.a|B") is dropped, so names and masks always have the same
    // length.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        names << parts[i];
        fMasks << parts[i + 1];
    }
    clear();
    addItems(names);
    // A kept index past the end of the new list leaves nothing selected, and Mask() then returns
    // an empty string.
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

QString TFilterComboBox::Mask() const {
    const int index = currentIndex();
    return index >= 0 && index < fMasks.size() ? fMasks[index] : QString();
}

TFormBrowseFolder::TFormBrowseFolder(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormBrowseFolder>()) {
    // The fields below copy the widget pointers that setupUi created, so other code can reach the
    // widgets by name. The widgets belong to the dialog.
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    JvDirectoryEdit1 = ui->JvDirectoryEdit1;
    JvDirectoryEdit1Button = ui->JvDirectoryEdit1Button;
    FilterComboBox1 = ui->FilterComboBox1;
    CheckBoxInclude = ui->CheckBoxInclude;
    SortingGroup = TRadioGroup(ui->SortingGroup, {ui->SortingGroupItem0, ui->SortingGroupItem1});
    CheckFolderMonitor1 = ui->CheckFolderMonitor1;
    ButtonAdv = ui->ButtonAdv;
    RadioGroupNewFiles =
        TRadioGroup(ui->RadioGroupNewFiles, {ui->RadioGroupNewFilesItem0, ui->RadioGroupNewFilesItem1});
    chkbxAutoOpen = ui->chkbxAutoOpen;
    BitBtnOk = ui->BitBtnOk;
    BitBtnCancel = ui->BitBtnCancel;
    // clicked is emitted for user toggles but not for setChecked, so loading the boxes in FormShow
    // does not run these handlers.
    connect(CheckFolderMonitor1, &QCheckBox::clicked, this, &TFormBrowseFolder::CheckFolderMonitor1Click);
    connect(CheckBoxInclude, &QCheckBox::clicked, this, &TFormBrowseFolder::CheckBoxIncludeClick);
    connect(chkbxAutoOpen, &QCheckBox::clicked, this, &TFormBrowseFolder::chkbxAutoOpenClick);
    connect(ButtonAdv, &QPushButton::clicked, this, &TFormBrowseFolder::ButtonAdvClick);
    connect(JvDirectoryEdit1Button, &QToolButton::clicked, this,
            &TFormBrowseFolder::JvDirectoryEdit1ButtonClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormBrowseFolder::BitBtnOkClick);
    // Cancel only rejects. The subfolder and auto-open boxes have already written Settings when
    // clicked, and those values stay.
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormBrowseFolder::~TFormBrowseFolder() = default;

// Runs on every showing, so a dialog that is shown again reloads the current Settings rather than
// keeping the state it closed with.
void TFormBrowseFolder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormBrowseFolder::FormShow() {
    // A hand-edited index outside the filters opens "All graphics".
    if (Settings.FileFilter < 0 || Settings.FileFilter >= OpenFolderFilterCount) Settings.FileFilter = 0;
    FilterComboBox1->setCurrentIndex(Settings.FileFilter);
    JvDirectoryEdit1->setText(StartPath());
    CheckBoxInclude->setChecked(Settings.IncludeSubfolders);
    chkbxAutoOpen->setChecked(Settings.AutoOpenFolder);
    CheckFolderMonitor1->setChecked(Settings.FolderMonitor);
    // setChecked does not emit clicked, so the visibility of the new-file group and the advanced
    // button is synced by hand here. Without this call they would keep whatever visibility they
    // had before.
    CheckFolderMonitor1Click();
    RadioGroupNewFiles.SetItemIndex(Settings.FolderMonitorMode);
    SortingGroup.SetItemIndex(Settings.SortFiles);
}

QString TFormBrowseFolder::StartPath() {
    // What was opened here last, while it is there. Until something is, the store holds its default (the
    // Pictures folder), and the folder of the show the user is looking at comes first.
    const QString last = Settings.LastFolder;
    // cleanPath on both sides makes "a/b/" and "a/b" compare equal, so the stored default still
    // counts as not opened here when one side has a trailing separator.
    const bool openedHere = !last.isEmpty() && QFileInfo::exists(last) &&
                            QDir::cleanPath(last) != QDir::cleanPath(Paths::PicturesFolder());
    return openedHere ? last : FileDialogStartFolder(QString(), TDialogFiles::Pictures);
}

void TFormBrowseFolder::CheckFolderMonitor1Click() {
    RadioGroupNewFiles.Box()->setVisible(CheckFolderMonitor1->isChecked());
    ButtonAdv->setVisible(CheckFolderMonitor1->isChecked());
}

void TFormBrowseFolder::CheckBoxIncludeClick() {
    Settings.IncludeSubfolders = CheckBoxInclude->isChecked();
}

void TFormBrowseFolder::chkbxAutoOpenClick() {
    Settings.AutoOpenFolder = chkbxAutoOpen->isChecked();
}

void TFormBrowseFolder::ButtonAdvClick() {
    // The monitoring dialog lives on the stack for this one modal run and has this dialog as its
    // parent.
    TFormMonitoring form(this);
    ShowModalForm(form, FormMonitoring);
}

void TFormBrowseFolder::JvDirectoryEdit1ButtonClick() {
    // The folder in the edit (the folder of a list file there), else where the dialog starts anyway.
    QString folder = FileDialogStartFolder(JvDirectoryEdit1->text(), TDialogFiles::Pictures);
    // folder is passed by reference. The edit changes only when AskFolder returns true, so
    // cancelling the picker leaves the typed path alone.
    if (AskFolder(this, folder)) JvDirectoryEdit1->setText(folder);
}

// Writes every control back. IncludeSubfolders and AutoOpenFolder are written again here, even
// though their click handlers already stored them.
void TFormBrowseFolder::BitBtnOkClick() {
    Settings.IncludeSubfolders = CheckBoxInclude->isChecked();
    // An index of -1 (nothing selected) keeps the stored value instead of writing an index that no
    // filter has. The same guard covers the two radio groups below.
    if (FilterComboBox1->currentIndex() >= 0) Settings.FileFilter = FilterComboBox1->currentIndex();
    Settings.FolderMonitor = CheckFolderMonitor1->isChecked();
    if (RadioGroupNewFiles.ItemIndex() >= 0) Settings.FolderMonitorMode = RadioGroupNewFiles.ItemIndex();
    if (SortingGroup.ItemIndex() >= 0) Settings.SortFiles = SortingGroup.ItemIndex();
    Settings.AutoOpenFolder = chkbxAutoOpen->isChecked();
    accept();
}
