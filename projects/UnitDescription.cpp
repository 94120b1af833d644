// The description manager dialog.
#include "projects/UnitDescription.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/PlainText.h"
#include "platform/image/TImageCaptions.h"
#include "projects/FilePanel.h"
#include "show/Dialogs.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "ui_TFormDescription.h"
#include "widgets/HelpPages.h"
#include "widgets/TImageView.h"

// Points at the open description manager; the destructor clears it only while it still points at
// that dialog.
TFormDescription* FormDescription = nullptr;
// State shared by the dialog's methods: FileListBox1Change sets both, BitBtnSaveClick writes and
// then rereads the text, and both are cleared when nothing usable is selected.
QString DescriptionFileName;
QString DescriptionText;

namespace {

// The files the lists show: every picture format the program reads by name, and video files.
const char* const kDescriptionMask =
    "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf;"
    "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c;*.avi;*.gif";

// Writable, and not read-only by its permissions: the system lets root write anything, yet a file or folder
// that grants nobody write permission is read-only to root as well.
bool Writable(const QString& path) {
    // encodeName gives the path in the file system's byte form that the POSIX calls need.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Both tests must pass. For a file with mode 0444, access succeeds for root, but the mode test
    // finds no write bit and gives false.
    return ::access(native.constData(), W_OK) == 0 && ::stat(native.constData(), &st) == 0 &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// A file that can be replaced: it can be written, and so can the folder it really lies in (a temporary file
// is made there).
bool CanReplace(const QString& path) {
    // canonicalFilePath follows links, so the folder checked is the one the file really lies in.
    // It is empty when the file does not exist, which gives false.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) return false;
    // The folder must be writable too, because the replacement is made as a temporary file there.
    return Writable(real) && Writable(QFileInfo(real).absolutePath());
}

} // namespace

QString ReadDescription(const QString& fileName) {
    return TImageCaptions::ReadFileCaption(fileName);
}

TFormDescription::TFormDescription(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormDescription>()) {
    ui->setupUi(this);
    GroupBoxPreview = ui->GroupBoxPreview;
    ImageView1 = ui->ImageView1;
    SpeedButton1 = ui->SpeedButton1;
    LabelPreviewError = ui->LabelPreviewError;
    GroupBoxDescription = ui->GroupBoxDescription;
    Edit1 = ui->Edit1;
    BitBtnSave = ui->BitBtnSave;
    DriveComboBox1 = ui->DriveComboBox1;
    DirectoryListBox1 = ui->DirectoryListBox1;
    FileListBox1 = ui->FileListBox1;
    BitBtn1 = ui->BitBtn1;
    BitBtnCancel = ui->BitBtnCancel;
    BtnHelp = ui->BtnHelp;
    // The title bar's help button is removed; BtnHelp opens the help page.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormDescription = this;

    ImageView1->SetBackground(palette().color(QPalette::Button));
    ImageView1->SetFitMode(true, false);
    ImageView1->SetDragScroll(true);
    ImageView1->SetWheelZoom(true);
    // The dialog watches the preview so it can turn clicks into zoom steps and decode again after
    // a resize or wheel zoom.
    ImageView1->installEventFilter(this);
    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBox1->setDragEnabled(false);
    // The file list shows only names that match the picture and video mask.
    FileListBox1->SetMask(QString::fromLatin1(kDescriptionMask));

    // A new drive shows its folder with no file selected.
    connect(DriveComboBox1, &TDriveCombo::DriveChanged, this,
            [this](const QString& drive) { ShowFolder(drive); });
    // One click opens a folder (a double click or Enter as well).
    connect(DirectoryListBox1, &QListWidget::itemClicked, this, [this] { DirectoryListBox1Click(); });
    // Each folder change refills the file list, so both lists always show the same folder.
    connect(DirectoryListBox1, &TDirectoryListBox::DirectoryChanged, this,
            [this](const QString& dir) { FileListBox1->SetDirectory(dir); });
    // Both a new current item and a refilled list lead to FileListBox1Change. It rebuilds
    // everything from the current name, so calling it twice does no harm.
    connect(FileListBox1, &QListWidget::currentItemChanged, this, [this] { FileListBox1Change(); });
    connect(FileListBox1, &TFileListBox::Changed, this, [this] { FileListBox1Change(); });
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
    // Start state: empty field, blank preview and Save disabled until a usable file is selected.
    ClearSelection();
}

TFormDescription::~TFormDescription() {
    if (FormDescription == this) FormDescription = nullptr;
}

void TFormDescription::ShowFolder(const QString& folder, const QString& fileName) {
    // Drive, folder and then files, in that order. The file list takes the folder as the folder
    // list resolved it. The file is looked up only after the list is filled; an exact name that is
    // not found leaves nothing selected.
    DriveComboBox1->SetDriveOf(folder);
    DirectoryListBox1->SetDirectory(folder);
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    if (fileName.isEmpty()) return;
    const QList<QListWidgetItem*> found = FileListBox1->findItems(fileName, Qt::MatchExactly);
    if (!found.isEmpty()) FileListBox1->setCurrentItem(found.first());
}

void TFormDescription::DirectoryListBox1Click() {
    const QListWidgetItem* item = DirectoryListBox1->currentItem();
    if (!item) return;
    // The item's user data holds the full path of the folder it stands for.
    DirectoryListBox1->SetDirectory(item->data(Qt::UserRole).toString());
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
}

void TFormDescription::ClearSelection() {
    Edit1->clear();
    BitBtnSave->setEnabled(false);
    ImageView1->Blank();
    ImageView1->SetSourceScale(1.0);
    LabelPreviewError->hide();
    // The load parameters are reset, so LoadedParams reports nothing loaded until the next load.
    fParams = TIOParams();
}

bool TFormDescription::LoadPreview(const QSize& box, TDecodeBound bound, QString* error) {
    TIEBitmap bitmap;
    TIOParams params;
    double scale = 1.0;
    // The decode is bounded by the box. scale relates the decoded pixels to the original picture.
    // fParams is kept on failure as well, so the format found is known even when no picture could
    // be shown.
    if (!LoadSlideBitmap(DescriptionFileName, {box, bound}, Settings.AdjustOrientation, bitmap, params, scale,
                         error)) {
        fParams = params;
        return false;
    }
    fParams = params;
    // The bitmap is moved into the view, and its scale is set before Update so zoom stays in units
    // of the original.
    ImageView1->IEBitmap() = std::move(bitmap);
    ImageView1->SetSourceScale(scale);
    ImageView1->Update();
    return true;
}

void TFormDescription::FileListBox1Change() {
    // The text is cleared first, so text from the previous file never outlives a change of
    // selection.
    DescriptionText.clear();
    DescriptionFileName = FileListBox1->FileName();
    const QFileInfo info(DescriptionFileName);
    // An empty name, a vanished file or a folder clears the file name as well as the preview, so
    // Save has nothing to write.
    if (DescriptionFileName.isEmpty() || !info.exists() || info.isDir()) {
        DescriptionFileName.clear();
        ClearSelection();
        return;
    }
    // Cleared before loading, so a failed load leaves a blank preview with the error label shown
    // only by the branch below.
    ClearSelection();
    QString error;
    // The first decode only fills the view's current size; EnsureResolution decodes larger when a
    // zoom needs it.
    const bool loaded = LoadPreview(ImageView1->size(), TDecodeBound::FitInside, &error);
    if (loaded) {
        ImageView1->Fit();
    } else {
        SetPlainText(LabelPreviewError, error);
        LabelPreviewError->show();
    }
    // The description is read even when the preview failed, so its text can still be seen.
    DescriptionText = ReadDescription(DescriptionFileName);
    Edit1->setText(DescriptionText);
    // Only a picture of the kind its name says is written, and only where it can be replaced.
    const TImageCaptions::TCaptionKind kind = TImageCaptions::CaptionKindOf(DescriptionFileName);
    // All four must hold. A file whose decoded format differs from the kind its extension names
    // still shows its preview, but Save stays off.
    BitBtnSave->setEnabled(loaded && kind != TImageCaptions::TCaptionKind::None &&
                           fParams.FileType == TImageCaptions::CaptionFileType(kind) &&
                           CanReplace(DescriptionFileName));
}

void TFormDescription::BitBtnSaveClick() {
    // Checked again because the method can be called directly while the button is disabled.
    if (DescriptionFileName.isEmpty() || !BitBtnSave->isEnabled()) return;
    DescriptionText = Edit1->text();
    QString error;
    // On failure DescriptionText keeps the edited text and the field is left as typed.
    if (!TImageCaptions::WriteFileCaption(DescriptionFileName, DescriptionText, &error)) {
        const QString text = TranslateMessage(QStringLiteral("The description could not be saved.")) +
                             QStringLiteral("\n\n") + error;
        if (MessageHook)
            MessageHook(text);
        else
            ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
        return;
    }
    // The text as the file now holds it: cleaned and cut to what the field takes.
    DescriptionText = ReadDescription(DescriptionFileName);
    Edit1->setText(DescriptionText);
    // OnSaved is called only after a successful write.
    if (OnSaved) OnSaved(DescriptionFileName);
}

void TFormDescription::BitBtn1Click() {
    // Closes with accept; nothing unsaved is written.
    accept();
}

void TFormDescription::BtnHelpClick() {
    OpenHelpTopic(QStringLiteral("DescriptionManagerdialogbox.htm"));
}

void TFormDescription::ZoomIn() {
    if (ImageView1->IEBitmap().IsEmpty()) return;
    // Each step is a factor of √2, so two clicks double the zoom. Only zooming in can need more
    // pixels, so only ZoomIn calls EnsureResolution.
    ImageView1->SetZoom(ImageView1->Zoom() * std::sqrt(2.0));
    EnsureResolution();
}

void TFormDescription::ZoomOut() {
    if (ImageView1->IEBitmap().IsEmpty()) return;
    ImageView1->SetZoom(ImageView1->Zoom() / std::sqrt(2.0));
}

void TFormDescription::EnsureResolution() {
    if (DescriptionFileName.isEmpty() || ImageView1->IEBitmap().IsEmpty()) return;
    // The original size after orientation, which is the unit the zoom is measured in.
    const QSize upright = UprightOriginalSize(fParams, Settings.AdjustOrientation);
    // In auto fit the view's own size bounds the decode; otherwise the zoom sets the pixels asked
    // for.
    const TDecodeRequest request = ImageView1->AutoFit()
                                       ? TDecodeRequest{ImageView1->size(), TDecodeBound::FitInside}
                                       : ZoomDecodeRequest(upright, ImageView1->Zoom());
    const QSize decoded(ImageView1->IEBitmap().Width(), ImageView1->IEBitmap().Height());
    // No decode when the pixels already held are enough.
    if (!NeedsLargerDecode(decoded, upright, request)) return;
    // The view keeps its zoom and place: both are in units of the original picture.
    LoadPreview(request.box, request.bound, nullptr);
}

bool TFormDescription::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageView1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Press position and button are kept so the release can tell a click from a drag.
            fPressedAt = e->position().toPoint();
            fPressedButton = e->button();
            break;
        }
        case QEvent::MouseButtonRelease: {
            // A click zooms; a press that moved was a drag of the picture.
            const auto* e = static_cast<QMouseEvent*>(event);
            // A click is a release of the pressed button within the drag distance. With a distance
            // of 10, a move of 3 and 4 adds up to 7 and still counts as a click.
            const bool click =
                e->button() == fPressedButton &&
                (e->position().toPoint() - fPressedAt).manhattanLength() < QApplication::startDragDistance();
            // Reset so a later release without a press in the view can never match a stored
            // button.
            fPressedButton = Qt::NoButton;
            if (click && e->button() == Qt::LeftButton) ZoomIn();
            if (click && e->button() == Qt::RightButton) ZoomOut();
            break;
        }
        case QEvent::Resize:
        case QEvent::Wheel:
            // After the view has taken the change.
            QMetaObject::invokeMethod(this, &TFormDescription::EnsureResolution, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    // The event goes on to the base filter, so the view still drags and zooms itself.
    return QDialog::eventFilter(watched, event);
}

void ShowDescriptionManager(QWidget* owner, const QString& folder, const QString& fileName) {
    // The dialog lives on the stack and is destroyed on return, which clears FormDescription.
    TFormDescription form(owner);
    ShowModalForm(form, FormDescription, [&](TFormDescription& f) {
        QString start = folder;
        // Start folder fallbacks: the given folder, then Settings.LastFolder, then the home
        // folder, each used only when it names an existing folder.
        if (start.isEmpty() || !QFileInfo(start).isDir()) start = Settings.LastFolder;
        if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
        f.ShowFolder(start, fileName);
        // Each save passes its path to the main window; without a main window nothing is told.
        f.OnSaved = [](const QString& path) {
            if (TMainWindowLink* main = MainWindowLink()) main->DescriptionSaved(path);
        };
    });
}
