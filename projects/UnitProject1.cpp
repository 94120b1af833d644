// The project manager dialog and the main window's "Project" command.
#include "projects/UnitProject1.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <cmath>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/NaturalCompare.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/image/TImageProc.h"
#include "platform/media/TMediaPlayer.h"
#include "projects/LongJob.h"
#include "projects/PackageWriter.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "show/SlideLine.h"
#include "show/SlideShow.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "ui_TFormProjectNew.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

// Set by the constructor and cleared by the destructor only if it still points to that dialog.
TFormProjectNew* FormProjectNew = nullptr;

// Each filter pairs a name with semicolon-separated masks; the first one joins all the others. A
// filter's index here is its index in the filter combo and the value stored as
// Settings.ProjectFilter.
const TProjectFilter ProjectFilters[16] = {
    {"All graphics", "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*"
                     ".png;*.wmf;*.emf;"
                     "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c;*"
                     ".gif;*.dds;*.wdp;"
                     "*.jxr;*.hdp;*.heic;*.heif;*.heics;*.avcs;*.heifs;*.webp"},
    {"TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)", "*.tif;*.tiff;*.fax;*.g3n;*.g3f"},
    {"JPEG Bitmap (JPG;JPEG;JPE)", "*.jpg;*.jpeg;*.jpe"},
    {"PaintBrush (PCX)", "*.pcx"},
    {"Windows Bitmap (BMP;DIB;RLE)", "*.bmp;*.dib;*.rle"},
    {"Windows Icon (ICO)", "*.ico"},
    {"Windows Cursor (CUR)", "*.cur"},
    {"Portable Network Graphics (PNG)", "*.png"},
    {"Windows Metafile (WMF)", "*.wmf"},
    {"Enhanced Windows Metafile (EMF)", "*.emf"},
    {"Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
    {"CompuServe Bitmap (GIF)", "*.gif"},
    {"Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)", "*.pxm;*.ppm;*.pgm;*.pbm"},
    {"JPEG2000 (JP2)", "*.jp2"},
    {"JPEG2000 Code Stream (J2K;JPC;J2C)", "*.j2k;*.jpc;*.j2c"},
    {"WIC formats", "*.dds;*.wdp;*.jxr;*.hdp;*.heic;*.heif;*.heics;*.avcs;*.heifs;*.webp"},
};

// When set, it answers every ProjectMessage call in place of a message box, and its button is
// returned as the answer.
std::function<QMessageBox::StandardButton(TProjectMessageKind, const QString&, const QString&)>
    ProjectMessageHook;

namespace {
// Prefix of both file counts, the project list's and the folder list's.
const QString kFilesCaption = QStringLiteral("Files: ");
// Name and masks alternate between bars; RunProjectFileDialog splits them into pairs.
const QString kProjectFilter = QStringLiteral("Quorvane Project|*.qvrz|Text file|*.txt");

// Built on first use, so a registration made from another file's static initialiser finds the map
// constructed. Registering an output again replaces its command.
std::map<TProjectOutput, std::function<void(TFormProjectNew&)>>& OutputCommands() {
    // One map for the whole program, keyed by output.
    static std::map<TProjectOutput, std::function<void(TFormProjectNew&)>> commands;
    return commands;
}

// The sound play list, reached through these few functions only: its item texts are the sound paths.
QStringList SoundListPaths() {
    // With no sound dialog the play list counts as empty, so sizes and saved projects then have no
    // music.
    return FormSound ? FormSound->SoundList() : QStringList();
}

// The play list measures each file it adds and counts its length in TotalSoundLength.
void AppendSound(TFormSound* form, const QString& path) {
    // The sound dialog's own method adds the line, so the play list's bookkeeping stays in one
    // place.
    form->AddSoundLine(path);
}

// The play list stops while the sound dialog is open and starts again from its first track afterwards.
void StopPlayList(TFormSound* form) {
    // The flag and the player's notifications go off before the stop, and the player is stopped
    // only while it is playing.
    MusicPlaying = false;
    form->MediaPlayer1->SetNotify(false);
    if (form->MediaPlayer1->Mode() == mpPlaying) form->MediaPlayer1->Stop();
}

void RestartPlayList(TFormSound* form) {
    // Notifications come back on last, after the track and the flag are reset.
    CurrentTrack = -1;
    MusicPlaying = true;
    form->MediaPlayer1->SetNotify(true);
}

TLangChanger& Translator() {
    return *LangChangerForMessages();
}

QString Tr(const QString& text) {
    return TranslateMessage(text);
}

// A failed stat, from a missing file or a denied folder, counts like a folder, so every caller
// skips both.
bool IsFolderOrUnreadable(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return true;
    return S_ISDIR(st.st_mode);
}

QString WithSlash(QString path) {
    // Exactly one slash is added when missing: "/pics" becomes "/pics/", and "/pics/" stays as it
    // is.
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The rotation pictures of the list: an arrow turned as the slide will be.
QIcon RotationIcon(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    // The arrow is drawn pointing up; Qt turns positive angles clockwise on screen, so index 1
    // points right ("90 cw") and index 3 points left.
    p.rotate(index == 1 ? 90 : index == 2 ? 180 : index == 3 ? -90 : 0);
    p.setPen(QPen(QColor(30, 60, 140), 2));
    p.drawLine(0, 6, 0, -5);
    p.drawLine(0, -5, -4, -1);
    p.drawLine(0, -5, 4, -1);
    return QIcon(pm);
}

// The members refer to the caller's arguments, so a walk must not outlive the AddFolderFiles call
// that made it.
struct TFolderWalk {
    const QString& masks;
    bool includeSubfolders;
    const std::function<bool()>& processMessages;
    QStringList& out;
    // Device and inode of each folder entered, so a link back to an ancestor is not walked again.
    std::set<std::pair<dev_t, ino_t>> visited;
};

bool WalkFolder(const QString& folder, TFolderWalk& walk) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    // A folder that cannot be stat-ed, or that was already entered, is skipped but reported as
    // success, so the walk goes on with its siblings.
    if (stat(native.constData(), &st) != 0 || !walk.visited.insert({st.st_dev, st.st_ino}).second)
        return true;
    DIR* dir = opendir(native.constData());
    // An unreadable folder is skipped the same way.
    if (!dir) return true;
    struct TEntry {
        QString name;
        bool isDir;
    };
    std::vector<TEntry> entries;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        // Only "." and ".." are skipped; other names that begin with a dot are kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        bool isDir = e->d_type == DT_DIR;
        // stat follows links, so a link to a folder counts as a folder; a failed stat counts as a
        // file.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat es {};
            // The folder's native path ends with a slash, as every caller passes one, so appending
            // the name forms the entry's path.
            isDir = stat((native + n).constData(), &es) == 0 && S_ISDIR(es.st_mode);
        }
        // The entries are collected and the folder closed before any recursion, so only one folder
        // is open at a time.
        entries.push_back({QFile::decodeName(n), isDir});
    }
    closedir(dir);
    // The file system hands out its entries in hash order; a user expects the names in natural order
    // (img2 before img10), each sub-folder's pictures at the place of its name.
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return NaturalCompare(a.name, b.name) < 0; });
    for (const TEntry& entry : entries) {
        // The callback runs before each entry; a false answer ends the whole walk, through every
        // level of recursion.
        if (walk.processMessages && !walk.processMessages()) return false;
        if (entry.isDir) {
            // A sub-folder's path gets its slash here, keeping the rule that each folder passed
            // ends with one.
            if (walk.includeSubfolders && !WalkFolder(folder + entry.name + QLatin1Char('/'), walk))
                return false;
        } else if (TImageIO::IsKnownReadFormat(entry.name) && MatchesAnyMask(entry.name, walk.masks)) {
            walk.out << folder + entry.name;
        }
    }
    return true;
}
} // namespace

bool MatchesAnyMask(const QString& name, const QString& masks) {
    return MatchesFileMask(name, masks);
}

bool AddFolderFiles(const QString& folder, const QString& masks, bool includeSubfolders,
                    const std::function<bool()>& processMessages, QStringList& out) {
    // Each call starts with an empty set of visited folders.
    TFolderWalk walk{masks, includeSubfolders, processMessages, out, {}};
    // The slash is added once here, so each path built below is folder plus name.
    return WalkFolder(WithSlash(folder), walk);
}

QMessageBox::StandardButton ProjectMessage(QWidget* parent, TProjectMessageKind kind, const QString& caption,
                                           const QString& text) {
    // A hook answers whatever the kind, and its answer is returned unchanged.
    if (ProjectMessageHook) return ProjectMessageHook(kind, caption, text);
    // Questions get Yes and No, optionally Cancel; errors get a critical box; every other kind is
    // shown as information.
    if (kind == TProjectMessageKind::Question)
        return ShowMessageBox(parent, QMessageBox::Question, caption, text,
                              QMessageBox::Yes | QMessageBox::No);
    if (kind == TProjectMessageKind::QuestionWithCancel)
        return ShowMessageBox(parent, QMessageBox::Question, caption, text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (kind == TProjectMessageKind::Error)
        return ShowMessageBox(parent, QMessageBox::Critical, caption, text);
    return ShowMessageBox(parent, QMessageBox::Information, caption, text);
}

void ShowEmptyProjectMessage(QWidget* parent) {
    // The two translated lines are joined by a line break.
    ProjectMessage(parent, TProjectMessageKind::Information, Tr(QStringLiteral("Information")),
                   Tr(QStringLiteral("The slide show project contains NO FILES.")) + QStringLiteral("\r\n") +
                       Tr(QStringLiteral("Please add files.")));
}

void RegisterProjectOutput(TProjectOutput output, std::function<void(TFormProjectNew&)> command) {
    // The dialog's constructor reads the registry through UpdateOutputButtons, so a command
    // registered before the dialog is made enables its button.
    OutputCommands()[output] = std::move(command);
}

TFormProjectNew::TFormProjectNew(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormProjectNew>()) {
    // Set before setupUi, so the global is already valid while the form is built.
    FormProjectNew = this;
    ui->setupUi(this);
    JvDriveCombo1 = ui->JvDriveCombo1;
    JvDirectoryListBox1 = ui->JvDirectoryListBox1;
    DirFiles = ui->DirFiles;
    JvFileListBox1 = ui->JvFileListBox1;
    FilterComboBox2 = ui->FilterComboBox2;
    BtnHelp = ui->BtnHelp;
    BitBtnSound = ui->BitBtnSound;
    BitBtnRemove = ui->BitBtnRemove;
    BitBtnRemoveAll = ui->BitBtnRemoveAll;
    ImageView1 = ui->ImageView1;
    BitBtnAdd = ui->BitBtnAdd;
    BitBtnAddAll = ui->BitBtnAddAll;
    CheckBoxInclude = ui->CheckBoxInclude;
    JvProgressBar1 = ui->JvProgressBar1;
    BitBtnOk = ui->BitBtnOk;
    GroupBox1 = ui->GroupBox1;
    BtnUp = ui->BtnUp;
    BtnDown = ui->BtnDown;
    BitBtnSorting = ui->BitBtnSorting;
    BtnInfo = ui->BtnInfo;
    ListView1 = ui->ListView1;
    BitBtnOpen = ui->BitBtnOpen;
    BtnSave = ui->BtnSave;
    ButtonVideo = ui->ButtonVideo;
    BitBtn1 = ui->BitBtn1;
    BtnMakeExe = ui->BtnMakeExe;
    StatusBar1 = ui->StatusBar1;
    ui->mainRow->setStretch(0, 2);
    ui->mainRow->setStretch(2, 5);
    // No button presses itself on Enter except the OK button, which is the default.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    BitBtnOk->setDefault(true);

    // The status bar holds a fixed 200-pixel text panel, a stretching progress bar and a second
    // panel, in that order.
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(200);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(ProgressBar1, 1);
    StatusBar1->addWidget(StatusPanel1);
    // The form's own progress bar is hidden and disabled.
    JvProgressBar1->setVisible(false);
    JvProgressBar1->setEnabled(false);

    // Four rotation icons, indexed as the rows' rotation index and the rotation editor's items.
    for (int i = 0; i < 4; ++i) ImageList1 << RotationIcon(i);
    ListView1->header()->resizeSection(0, 86);
    ListView1->header()->resizeSection(2, 80);
    ListView1->header()->resizeSection(3, 80);
    ListView1->header()->setStretchLastSection(false);
    // The file name column takes the spare width; the other three keep the sizes set above.
    ListView1->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    ListView1->setIconSize(QSize(16, 16));
    // The preview zooms with clicks and the wheel and moves when dragged.
    ImageView1->SetDragScroll(true);
    ImageView1->SetWheelZoom(true);
    // Tracking makes moves without a pressed button reach the event filter, which keeps the mouse
    // position current for the editors.
    ListView1->viewport()->setMouseTracking(true);
    // Both viewports take drops, as the event filter watches the viewports and not the views.
    ListView1->viewport()->setAcceptDrops(true);
    JvFileListBox1->viewport()->setAcceptDrops(true);

    // The in-place editors float over the list and are hidden until a cell asks for one.
    RotComboBox1 = new QComboBox(GroupBox1);
    // The editors are children of the group box and are placed in its coordinates by
    // ListView1SelectItem.
    RotComboBox1->setObjectName(QStringLiteral("RotComboBox1"));
    const QStringList rotTexts{QStringLiteral("0"), QStringLiteral("90 cw"), QStringLiteral("180"),
                               QStringLiteral("90 ccw")};
    for (int i = 0; i < 4; ++i) RotComboBox1->addItem(ImageList1[i], rotTexts[i]);
    TransComboBox = new QComboBox(GroupBox1);
    TransComboBox->setObjectName(QStringLiteral("TransComboBox"));
    EditInterval = new QDoubleSpinBox(GroupBox1);
    EditInterval->setObjectName(QStringLiteral("EditInterval"));
    EditInterval->setDecimals(1);
    // The interval editor works in seconds, with one decimal, from 0 up to MaxRowIntervalMs /
    // 1000.
    EditInterval->setRange(0, MaxRowIntervalMs / 1000);
    EditInterval->setSingleStep(0.1);
    HideEditors();

    // Each filter's masks ride as the item's data, which FilterMasks reads back.
    for (const TProjectFilter& f : ProjectFilters)
        FilterComboBox2->addItem(QString::fromLatin1(f.Name), QString::fromLatin1(f.Masks));
    SaveDialog1 = {QStringLiteral("Save Quorvane project to file ..."), kProjectFilter,
                   QStringLiteral("qvrz"), QString(), QString()};
    OpenDialog1 = {QStringLiteral("Open Quorvane project from file ..."), kProjectFilter,
                   QStringLiteral("qvrz"), QString(), QString()};

    // The folder lists start at the working folder; ShowProjectManager may move them to another
    // folder later.
    JvDirectoryListBox1->SetDirectory(QDir::currentPath());
    JvFileListBox1->SetDirectory(JvDirectoryListBox1->Directory());
    JvFileListBox1->SetMask(FilterMasks());
    // Shows the file count caption for the first folder.
    JvFileListBox1Change();
    UpdateCaption();
    UpdateOutputButtons();

    // A new drive moves the folder list, and a new folder moves the file list.
    connect(JvDriveCombo1, &TDriveCombo::DriveChanged, this,
            [this](const QString& drive) { ShowFolder(drive); });
    connect(JvDirectoryListBox1, &TDirectoryListBox::DirectoryChanged, this,
            [this](const QString& dir) { JvFileListBox1->SetDirectory(dir); });
    // Each refill of the file list updates its count caption.
    connect(JvFileListBox1, &TFileListBox::Changed, this, [this] { JvFileListBox1Change(); });
    connect(JvFileListBox1, &QListWidget::itemDoubleClicked, this, [this] { JvFileListBox1DblClick(); });
    connect(JvFileListBox1, &QListWidget::itemClicked, this, [this] { JvFileListBox1Click(); });
    // A new filter refills the file list with its masks.
    connect(FilterComboBox2, &QComboBox::currentIndexChanged, this,
            [this] { JvFileListBox1->SetMask(FilterMasks()); });
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
    connect(BitBtnSound, &QPushButton::clicked, this, [this] { BitBtnSoundClick(); });
    connect(BitBtnRemove, &QPushButton::clicked, this, [this] { BitBtnRemoveClick(); });
    connect(BitBtnRemoveAll, &QPushButton::clicked, this, [this] { BitBtnRemoveAllClick(); });
    connect(BitBtnAdd, &QPushButton::clicked, this, [this] { BitBtnAddClick(); });
    connect(BitBtnAddAll, &QPushButton::clicked, this, [this] { BitBtnAddAllClick(); });
    connect(CheckBoxInclude, &QCheckBox::clicked, this, [this] { CheckBoxIncludeClick(); });
    // OK hands the rows over before accepting, so done sees Accepted and does not ask about
    // saving.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        BitBtnOkClick();
        accept();
    });
    connect(BtnUp, &QPushButton::clicked, this, [this] { BtnUpClick(); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { BtnDownClick(); });
    connect(BitBtnSorting, &QPushButton::clicked, this, [this] { BitBtnSortingClick(); });
    connect(BtnInfo, &QPushButton::clicked, this, [this] { BtnInfoClick(); });
    connect(BitBtnOpen, &QPushButton::clicked, this, [this] { BitBtnOpenClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(ButtonVideo, &QPushButton::clicked, this, [this] { ButtonVideoClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BtnMakeExe, &QPushButton::clicked, this, [this] { BtnMakeExeClick(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
    // Selecting or deselecting rows opens the editor of the cell under the mouse over the current row.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QTreeWidgetItem* item = ListView1->currentItem();
        ListView1SelectItem(item, item && item->isSelected());
    });
    // activated fires only on a user's choice, even of the same item, and not on the
    // setCurrentIndex in ListView1SelectItem.
    connect(RotComboBox1, &QComboBox::activated, this, [this] { RotComboBox1Change(); });
    connect(TransComboBox, &QComboBox::activated, this, [this] { TransComboBoxChange(); });
    // valueChanged also fires on the setValue in ListView1SelectItem; fSettingEditor keeps that
    // from writing the row back.
    connect(EditInterval, &QDoubleSpinBox::valueChanged, this, [this] { EditIntervalChange(); });

    // Key preview, the list's mouse position and the drags between the two lists are all seen here.
    qApp->installEventFilter(this);
}

TFormProjectNew::~TFormProjectNew() {
    // The application-wide filter is removed only while the application still exists.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    if (FormProjectNew == this) FormProjectNew = nullptr;
}

// The project list as rows.

QTreeWidgetItem* TFormProjectNew::MakeItem(const TProjectRow& row) const {
    auto* item = new QTreeWidgetItem();
    // The rotation index is kept as the item's data in column 0; only indexes 0 to 3 get an icon.
    item->setData(0, Qt::UserRole, row.ImageIndex);
    if (row.ImageIndex >= 0 && row.ImageIndex < ImageList1.size())
        item->setIcon(0, ImageList1[row.ImageIndex]);
    item->setText(1, row.Path);
    item->setText(2, row.Transition);
    item->setText(3, row.Interval);
    return item;
}

int TFormProjectNew::RowCount() const {
    return ListView1->topLevelItemCount();
}

TProjectRow TFormProjectNew::Row(int index) const {
    const QTreeWidgetItem* item = ListView1->topLevelItem(index);
    // An index outside the list gives an empty row.
    if (!item) return {};
    return {item->data(0, Qt::UserRole).toInt(), item->text(1), item->text(2), item->text(3)};
}

QList<TProjectRow> TFormProjectNew::Rows() const {
    QList<TProjectRow> rows;
    const int n = RowCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows << Row(i);
    return rows;
}

void TFormProjectNew::SetRow(int index, const TProjectRow& row) {
    QTreeWidgetItem* item = ListView1->topLevelItem(index);
    if (!item) return;
    // Only changed parts are written, so moving rows rewrites just the cells that differ; an index
    // outside 0..3 clears the icon.
    if (item->data(0, Qt::UserRole).toInt() != row.ImageIndex) {
        item->setData(0, Qt::UserRole, row.ImageIndex);
        item->setIcon(0, row.ImageIndex >= 0 && row.ImageIndex < ImageList1.size()
                             ? ImageList1[row.ImageIndex]
                             : QIcon());
    }
    if (item->text(1) != row.Path) item->setText(1, row.Path);
    if (item->text(2) != row.Transition) item->setText(2, row.Transition);
    if (item->text(3) != row.Interval) item->setText(3, row.Interval);
}

void TFormProjectNew::SetRows(const QList<TProjectRow>& rows) {
    // Clearing deletes every item before the new ones are added.
    ListView1->clear();
    AppendRows(rows);
}

void TFormProjectNew::AppendRows(const QList<TProjectRow>& rows) {
    // An empty list adds nothing.
    if (rows.isEmpty()) return;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TProjectRow& row : rows) items << MakeItem(row);
    // All items are added in one call rather than one by one.
    ListView1->addTopLevelItems(items);
}

TProjectRow TFormProjectNew::NewRow(const QString& path) {
    // A new row starts unturned, with the current effect as its transition and the show delay,
    // given in milliseconds, as its interval.
    return {0, path, QString::number(Settings.Effect), SecondsTextFromMs(Settings.ShowDelay)};
}

void TFormProjectNew::UpdateCaption() {
    // For example "Files: 12".
    GroupBox1->setTitle(kFilesCaption + QString::number(RowCount()));
}

void TFormProjectNew::HideEditors() {
    RotComboBox1->hide();
    TransComboBox->hide();
    EditInterval->hide();
}

void TFormProjectNew::SetStatusText(const QString& text) {
    SetPlainText(StatusPanel0, text);
}

QString TFormProjectNew::StatusText() const {
    return StatusPanel0->text();
}

QString TFormProjectNew::FilterMasks() const {
    return FilterComboBox2->currentData().toString();
}

void TFormProjectNew::SelectFilter(int index) {
    // An index outside the combo falls back to the first filter.
    if (index < 0 || index >= FilterComboBox2->count()) index = 0;
    FilterComboBox2->setCurrentIndex(index);
    JvFileListBox1->SetMask(FilterMasks());
}

void TFormProjectNew::ShowFolder(const QString& folder) {
    // The drive, then the folder list, then the file list from whatever folder the folder list
    // settled on.
    JvDriveCombo1->SetDriveOf(folder);
    JvDirectoryListBox1->SetDirectory(folder);
    JvFileListBox1->SetDirectory(JvDirectoryListBox1->Directory());
}

// Dialog events.

void TFormProjectNew::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, so the columns and texts follow the current language each time.
    FormShow();
}

void TFormProjectNew::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The progress bar is reset whenever the dialog becomes the active window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormProjectNew::FormActivate() {
    ProgressBar1->setValue(0);
}

void TFormProjectNew::FillTransComboBox() {
    TransComboBox->clear();
    // Each item's text begins with the transition before " - ", which the transition editor
    // matches and stores.
    TransComboBox->addItems(EffectListItems(SwitchedOffList, Tr(QStringLiteral("RANDOM"))));
}

void TFormProjectNew::FormShow() {
    // The preview's loader follows the orientation setting, which LoadPreview uses for the
    // picture's upright size.
    ImageIO1.AdjustOrientation = Settings.AdjustOrientation;
    const QStringList columns{QStringLiteral("Rotation"), QStringLiteral("Filename"),
                              QStringLiteral("Transition"), QStringLiteral("Interval")};
    // Column titles are translated again on each show.
    for (int i = 0; i < columns.size(); ++i) ListView1->headerItem()->setText(i, Tr(columns[i]));
    SetStatusText(QString());
    FillTransComboBox();
    EditInterval->setSingleStep(0.1);
    CheckBoxInclude->setChecked(Settings.IncludeSubfolders);
    PressEscText = Tr(QStringLiteral("Press ESC to abort"));
    CompletedText = Tr(QStringLiteral("Completed"));
}

void TFormProjectNew::done(int result) {
    // A running job ends first; Esc stops it.
    if (TLongJobGuard::Running()) return;
    // "Show" hands the rows to the main window; any other way out would drop changes not saved.
    if (result != QDialog::Accepted && Modified()) {
        // Yes closes only once the save succeeds, so a cancelled save dialog or a failed write
        // keeps the dialog open; No closes and drops the changes; Cancel keeps the dialog open.
        switch (ProjectMessage(
            this, TProjectMessageKind::QuestionWithCancel, windowTitle(),
            Tr(QStringLiteral("The project has changed. Do you want to save your changes?")))) {
        case QMessageBox::Yes:
            if (!SaveProject()) return;
            break;
        case QMessageBox::No:
            break;
        default:
            return;
        }
    }
    // The filter is stored on every way the dialog closes.
    FormClose();
    QDialog::done(result);
}

void TFormProjectNew::MarkSaved() {
    // A snapshot of the rows; the sound list is not part of it.
    fSavedRows = Rows();
}

bool TFormProjectNew::Modified() const {
    // Whole rows are compared, so moving a row away and back counts as unchanged.
    return Rows() != fSavedRows;
}

void TFormProjectNew::FormClose() {
    // The filter index is stored so ShowProjectManager can select the same filter next time.
    Settings.ProjectFilter = FilterComboBox2->currentIndex();
}

void TFormProjectNew::keyPressEvent(QKeyEvent* event) {
    // Esc aborts a running job and never closes the dialog.
    if (event->key() == Qt::Key_Escape) {
        // Taken here so QDialog does not reject on Esc; the event filter has already set
        // AbortFlag.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Drags between the file list and the project list: only from the other list, never during a long job; the
// dragged items stay where they came from (the drop handler decides what happens).
bool TFormProjectNew::HandleListDrag(QEvent* event, QWidget* from, const std::function<void()>& onDrop) {
    // Returns true for drag and drop events, which are consumed, and false for every other event,
    // which goes on.
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag from the same list, or one during a long job, is refused.
        if (drag->source() == from && !TLongJobGuard::Running())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    if (type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == from) {
            // With Qt's item views a move makes the source view remove the dragged rows
            // afterwards, while a copy leaves them, so the drop handler alone decides what
            // changes.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            onDrop();
        }
        // A drop from anywhere else is consumed without effect.
        return true;
    }
    return false;
}

bool TFormProjectNew::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && watched->isWidgetType()) {
        // Key preview: every key meets the dialog first, once, at the widget that receives it. A key that
        // widget ignores travels on to its parents as the same event; those deliveries are not new keys.
        auto* w = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Some controls also hand a key to an inner editor as the same event.
        const bool travelling =
            key == fKeyEvent && key->timestamp() == fKeyTimestamp && key->key() == fKeyCode && fKeyReceiver &&
            (w == fKeyReceiver || w->isAncestorOf(fKeyReceiver) || fKeyReceiver->isAncestorOf(w));
        // A key pressed in a spin box's inner editor and then passed to the spin box and its
        // parents is the same event, to ancestors of the first receiver, so FormKeyDown sees it
        // once. Keys of other windows are not previewed.
        if (!travelling && w->window() == this) {
            fKeyEvent = key;
            fKeyTimestamp = key->timestamp();
            fKeyCode = key->key();
            fKeyReceiver = w;
            // Shortcuts are taken by key code alone, whatever the modifiers.
            FormKeyDown(key->key());
            // The interval editor's Enter and Esc are consumed only when its handler acted on
            // them.
            if ((w == EditInterval || EditInterval->isAncestorOf(w)) && EditIntervalKeyDown(key->key()))
                return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ImageView1) {
        if (type == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // The press point and button are kept to tell a click from a drag at release.
            fPreviewPressedAt = e->position().toPoint();
            fPreviewPressed = e->button();
        } else if (type == QEvent::MouseButtonRelease) {
            // A click zooms; a press that moved was a drag of the picture.
            const auto* e = static_cast<QMouseEvent*>(event);
            // A click is a release of the pressed button within the drag distance: with a 10-pixel
            // distance, a 3-pixel move still zooms.
            const bool click = e->button() == fPreviewPressed &&
                               (e->position().toPoint() - fPreviewPressedAt).manhattanLength() <
                                   QApplication::startDragDistance();
            fPreviewPressed = Qt::NoButton;
            // The left button zooms in, the right button zooms out.
            if (click && e->button() == Qt::LeftButton) PreviewZoomIn();
            if (click && e->button() == Qt::RightButton) PreviewZoomOut();
        } else if (type == QEvent::Wheel) {
            // After the view has taken the step.
            QMetaObject::invokeMethod(this, &TFormProjectNew::EnsurePreviewResolution, Qt::QueuedConnection);
        }
        // The view still handles these mouse events itself.
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ListView1->viewport()) {
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            // A press also records the point, so the editor opened by the selection that click
            // makes uses the clicked column.
            ListView1MouseMove(p.x(), p.y());
        } else if (HandleListDrag(event, JvFileListBox1, [this] { ListView1DragDrop(); })) {
            return true;
        }
    } else if (watched == JvFileListBox1->viewport()) {
        // The rows dropped here go away; the list view must not remove anything itself.
        if (HandleListDrag(event, ListView1, [this] { JvFileListBox1DragDrop(); })) return true;
    } else if (type == QEvent::KeyRelease && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == this) {
        // The press is over: a later press, even at the same address, is a new key.
        fKeyEvent = nullptr;
        // Releasing a key in either list previews the file its current row or item shows.
        if (watched == ListView1)
            ListView1KeyUp();
        else if (watched == JvFileListBox1)
            JvFileListBox1KeyUp();
    }
    return QDialog::eventFilter(watched, event);
}

void TFormProjectNew::FormKeyDown(int key) {
    // Esc always sets AbortFlag, even while no job runs.
    if (key == Qt::Key_Escape) {
        AbortFlag = true;
        return;
    }
    // During a long job every other shortcut is ignored.
    if (TLongJobGuard::Running()) return;
    switch (key) {
    case Qt::Key_A:
        BitBtnAddClick();
        break;
    case Qt::Key_H:
        BtnHelpClick();
        break;
    case Qt::Key_O:
        BitBtnOpenClick();
        break;
    case Qt::Key_R:
        BitBtnRemoveClick();
        break;
    case Qt::Key_S:
        BtnSaveClick();
        break;
    case Qt::Key_U:
        BitBtnSoundClick();
        break;
    default:
        break;
    }
}

// Adding rows.

void TFormProjectNew::BitBtnAddClick() {
    TLongJobGuard job(this);
    // Nothing is added when the guard does not start.
    if (!job.Started()) return;
    const QString folder = JvFileListBox1->Directory();
    QList<TProjectRow> pending;
    // Rows reach the list whenever events are processed, so the list grows while a long add runs.
    job.BeforeMessages = [&] {
        AppendRows(pending);
        pending.clear();
        UpdateCaption();
    };
    const int n = JvFileListBox1->count();
    for (int i = 0; i < n; ++i) {
        QListWidgetItem* item = JvFileListBox1->item(i);
        // Only the selected files are added, in the file list's order.
        if (item->isSelected()) pending << NewRow(folder + item->text());
        // Stopping ends the loop early; the rows gathered so far are still added below.
        if (!job.Poll()) break;
    }
    // Adds whatever is still pending after the last message pass.
    AppendRows(pending);
    UpdateCaption();
    // The folder is remembered as the last project folder.
    Settings.LastFolderProject = folder;
}

void TFormProjectNew::ListView1DragDrop() {
    // A drop from the file list adds its selected files, exactly as the Add button does.
    BitBtnAddClick();
}

void TFormProjectNew::JvFileListBox1DblClick() {
    const QString path = JvFileListBox1->FileName();
    // Folders and unreadable paths are skipped, and the caption is refreshed either way.
    if (!path.isEmpty() && !IsFolderOrUnreadable(path)) AppendRows({NewRow(path)});
    UpdateCaption();
}

void TFormProjectNew::BitBtnAddAllClick() {
    TLongJobGuard job(this);
    if (!job.Started()) return;
    // The selected file, or the shown folder when none is selected, chooses where the walk starts.
    QString start = JvFileListBox1->FileName();
    if (start.isEmpty()) start = JvDirectoryListBox1->Directory();
    // A folder, or a path that cannot be stat-ed, is walked itself; a file has its containing
    // folder walked.
    const QString folder = IsFolderOrUnreadable(start) ? WithSlash(start) : Paths::ExtractFilePath(start);
    QStringList found;
    // Counts the found files already turned into rows.
    qsizetype shown = 0;
    job.BeforeMessages = [&] {
        QList<TProjectRow> rows;
        // Only files found since the last pass are added: with 250 found and 200 shown, 50 rows
        // are appended.
        rows.reserve(found.size() - shown);
        for (; shown < found.size(); ++shown) rows << NewRow(found[shown]);
        AppendRows(rows);
        UpdateCaption();
    };
    // The list does not repaint during the walk, though rows keep arriving at each message pass.
    ListView1->setUpdatesEnabled(false);
    // The walk polls the job at each entry, so Esc stops it wherever it is.
    AddFolderFiles(
        folder, FilterMasks(), Settings.IncludeSubfolders, [&] { return job.Poll(); }, found);
    // A last pass adds the files found after the final poll.
    job.BeforeMessages();
    ListView1->setUpdatesEnabled(true);
    Settings.LastFolderProject = folder;
}

// Removing rows.

void TFormProjectNew::BitBtnRemoveClick() {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    // When every row is selected the list is cleared in one call; otherwise each selected item is
    // deleted, which also removes it from the list.
    if (selected.size() == RowCount() && !selected.isEmpty()) {
        ListView1->clear();
    } else {
        ListView1->setUpdatesEnabled(false);
        for (QTreeWidgetItem* item : selected) delete item;
        ListView1->setUpdatesEnabled(true);
    }
    // The editors may belong to a row that is gone, so they are hidden.
    HideEditors();
    UpdateCaption();
}

void TFormProjectNew::BitBtnRemoveAllClick() {
    ListView1->clear();
    UpdateCaption();
}

void TFormProjectNew::JvFileListBox1DragDrop() {
    BitBtnRemoveClick();
}

// Order.

std::vector<bool> TFormProjectNew::SelectedRows() const {
    // One flag per row; only top-level rows inside the list are marked.
    std::vector<bool> selected(size_t(RowCount()), false);
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        if (!index.parent().isValid() && index.row() < int(selected.size()))
            selected[size_t(index.row())] = true;
    return selected;
}

void TFormProjectNew::SetSelectedRows(const std::vector<bool>& selected) {
    QItemSelection selection;
    QAbstractItemModel* model = ListView1->model();
    const int last = model->columnCount() - 1;
    // Each run of adjacent selected rows becomes one range over every column: flags 0,1,1,0,1 give
    // rows 1 to 2 and row 4.
    for (size_t i = 0; i < selected.size();) {
        if (!selected[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < selected.size() && selected[j + 1]) ++j;
        selection.select(model->index(int(i), 0), model->index(int(j), last));
        i = j + 1;
    }
    // The new selection replaces the old one.
    ListView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TFormProjectNew::BtnUpClick() {
    QList<TProjectRow> rows = Rows();
    std::vector<bool> selected = SelectedRows();
    // The rows and their flags are passed together, and the rows are then written back in place
    // and the selection set from the returned flags.
    MoveSelectedRowsUp(rows, selected);
    for (int i = 0; i < rows.size(); ++i) SetRow(i, rows[i]);
    SetSelectedRows(selected);
    // Focus goes back to the list so the keys keep moving its rows.
    ListView1->setFocus();
    HideEditors();
}

void TFormProjectNew::BtnDownClick() {
    QList<TProjectRow> rows = Rows();
    std::vector<bool> selected = SelectedRows();
    MoveSelectedRowsDown(rows, selected);
    for (int i = 0; i < rows.size(); ++i) SetRow(i, rows[i]);
    SetSelectedRows(selected);
    ListView1->setFocus();
    HideEditors();
}

void TFormProjectNew::BitBtnSortingClick() {
    QList<TProjectRow> rows = Rows();
    // The list is rebuilt from the sorted rows, so the selection is lost.
    SortRowsByPath(rows);
    ListView1->setUpdatesEnabled(false);
    SetRows(rows);
    ListView1->setUpdatesEnabled(true);
    HideEditors();
}

// In-place editors.

void TFormProjectNew::ListView1MouseMove(int x, int y) {
    // Viewport coordinates; ListView1SelectItem takes the column under this x.
    fMouseX = x;
    fMouseY = y;
}

void TFormProjectNew::ListView1SelectItem(QTreeWidgetItem* item, bool /*selected*/) {
    HideEditors();
    // No editor opens without an item or once the recorded x is negative.
    if (!item || fMouseX < 0) return;
    // With no column under x, columnAt gives -1 and no editor is shown.
    const int column = ListView1->columnAt(fMouseX);
    const QRect cell = ListView1->visualItemRect(item);
    if (!cell.isValid()) return;
    QHeaderView* header = ListView1->header();
    // The cell's viewport position is moved into the group box's coordinates, where the editors
    // live.
    const QPoint origin = ListView1->viewport()->mapTo(GroupBox1, QPoint(0, 0));
    const int left = origin.x() + header->sectionViewportPosition(column);
    const int width = header->sectionSize(column);
    const int top = origin.y() + cell.top();
    // The editors are at least 22 pixels tall, even over a lower row.
    const int height = std::max(cell.height(), 22);
    const TProjectRow row = Row(ListView1->indexOfTopLevelItem(item));
    // Set while the editors are filled, so setValue below does not write back into the row.
    fSettingEditor = true;
    if (column == 0) {
        // The column is narrower than "90 ccw" with its picture and arrow: the editor takes what it needs.
        RotComboBox1->setGeometry(left + 1, top, std::max(width, RotComboBox1->sizeHint().width()), height);
        // A rotation outside 0..3 shows as unturned.
        RotComboBox1->setCurrentIndex(row.ImageIndex >= 0 && row.ImageIndex < 4 ? row.ImageIndex : 0);
        RotComboBox1->show();
        RotComboBox1->raise();
    } else if (column == 2) {
        // The transition editor is at least 180 wide and lines up with the cell's right edge, kept
        // inside the group box: a cell at 300 that is 80 wide gives an editor from 200 to 380.
        const int w = std::max(width, 180);
        TransComboBox->setGeometry(std::max(0, std::min(left + width, GroupBox1->width()) - w), top, w,
                                   height);
        int at = 0;
        // The item whose text before " - " matches the row's transition is chosen; with no match
        // the first item is.
        for (int i = 0; i < TransComboBox->count(); ++i)
            if (TransComboBox->itemText(i).section(QStringLiteral(" - "), 0, 0) == row.Transition) {
                at = i;
                break;
            }
        TransComboBox->setCurrentIndex(at);
        TransComboBox->show();
        TransComboBox->raise();
    } else if (column == 3) {
        const int w = std::max(width, 80);
        EditInterval->setGeometry(std::max(0, std::min(left + width, GroupBox1->width()) - w), top, w,
                                  height);
        double seconds = 0;
        // An interval that cannot be read shows as 0 seconds.
        ReadSecondsText(row.Interval, seconds);
        EditInterval->setValue(seconds);
        EditInterval->show();
        EditInterval->raise();
    }
    fSettingEditor = false;
}

void TFormProjectNew::RotComboBox1Change() {
    // Acts only through the shown editor, so only a choice made over a row changes that row.
    if (!RotComboBox1->isVisible()) return;
    const int index = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (index >= 0) {
        TProjectRow row = Row(index);
        row.ImageIndex = RotComboBox1->currentIndex();
        SetRow(index, row);
    }
    RotComboBox1->hide();
    // Previews the row again with its new rotation.
    ListView1Click();
}

void TFormProjectNew::TransComboBoxChange() {
    if (!TransComboBox->isVisible()) return;
    const int index = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (index >= 0) {
        TProjectRow row = Row(index);
        // Only the text before " - " is stored as the transition.
        row.Transition = TransComboBox->currentText().section(QStringLiteral(" - "), 0, 0);
        SetRow(index, row);
    }
    TransComboBox->hide();
}

void TFormProjectNew::EditIntervalChange() {
    // Ignored while ListView1SelectItem fills the editor.
    if (fSettingEditor) return;
    const int index = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (index < 0) return;
    TProjectRow row = Row(index);
    row.Interval = SecondsText(EditInterval->value());
    SetRow(index, row);
}

bool TFormProjectNew::EditIntervalKeyDown(int key) {
    // Only Return, Enter and Esc, and only while the editor is shown, are handled; every other key
    // goes on.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) ||
        !EditInterval->isVisible())
        return false;
    // The typed text is committed before the value is read.
    EditInterval->interpretText();
    EditIntervalChange();
    EditInterval->hide();
    // Taken here, so Enter does not also press "Show" and close the dialog.
    return true;
}

// Preview and counts.

void TFormProjectNew::PreviewFile(const QString& path, int imageIndex) {
    // Folders and missing files leave the current preview as it is.
    if (path.isEmpty() || IsFolderOrUnreadable(path)) return;
    // The previous path and rotation come back if loading fails, so the kept state matches the
    // shown picture.
    const QString before = fPreviewPath;
    const int rotationBefore = fPreviewRotation;
    fPreviewPath = path;
    fPreviewRotation = imageIndex;
    // Decoded at up to twice the view's size on each side.
    if (!LoadPreview(ImageView1->size() * 2, TDecodeBound::EachSide)) {
        fPreviewPath = before;
        fPreviewRotation = rotationBefore;
        return;
    }
    // The view fits the new picture.
    ImageView1->SetFitMode(true, true);
    ImageView1->Fit();
}

bool TFormProjectNew::LoadPreview(QSize limit, TDecodeBound bound) {
    // Rotations 1 and 3 are quarter turns, which swap width and height.
    const bool quarterTurn = fPreviewRotation == 1 || fPreviewRotation == 3;
    TIEBitmap bitmap;
    QString error;
    // The limit is for the picture as shown; the file holds it unturned.
    if (!ImageIO1.LoadFromFile(fPreviewPath, bitmap, &error, quarterTurn ? limit.transposed() : limit, bound))
        return false;
    // The decoded size before turning, compared below with the original's upright size.
    const QSize decoded(bitmap.Width(), bitmap.Height());
    // Rotation 1 turns by -90, rotation 3 by 90 and rotation 2 by 180.
    if (fPreviewRotation == 1)
        TImageProc::Rotate(bitmap, -90);
    else if (fPreviewRotation == 3)
        TImageProc::Rotate(bitmap, 90);
    else if (fPreviewRotation == 2)
        TImageProc::Rotate(bitmap, 180);
    const QSize upright = UprightOriginalSize(ImageIO1.Params, ImageIO1.AdjustOrientation);
    // The original's size as shown after the row's turn.
    fPreviewOriginal = quarterTurn ? upright.transposed() : upright;
    // Zoom and scroll positions stay in units of the original picture, whatever size was decoded.
    ImageView1->SetSourceScale(upright.width() > 0 ? double(decoded.width()) / upright.width() : 1.0);
    // The turned bitmap replaces the view's content without a copy.
    ImageView1->IEBitmap() = std::move(bitmap);
    ImageView1->Update();
    return true;
}

void TFormProjectNew::EnsurePreviewResolution() {
    // Nothing is reloaded with no file, an empty view or a view in auto fit.
    if (fPreviewPath.isEmpty() || ImageView1->IEBitmap().IsEmpty() || ImageView1->AutoFit()) return;
    const TDecodeRequest request = ZoomDecodeRequest(fPreviewOriginal, ImageView1->Zoom());
    const QSize decoded(ImageView1->IEBitmap().Width(), ImageView1->IEBitmap().Height());
    // A larger decode is loaded only when the current one is too small for the zoom.
    if (NeedsLargerDecode(decoded, fPreviewOriginal, request)) LoadPreview(request.box, request.bound);
}

void TFormProjectNew::PreviewZoomIn() {
    if (ImageView1->IEBitmap().IsEmpty()) return;
    // Each click zooms by the square root of 2, so two clicks double the zoom.
    ImageView1->SetZoom(ImageView1->Zoom() * std::sqrt(2.0));
    EnsurePreviewResolution();
}

void TFormProjectNew::PreviewZoomOut() {
    if (ImageView1->IEBitmap().IsEmpty()) return;
    // Zooming out needs no reload; the current decode is large enough.
    ImageView1->SetZoom(ImageView1->Zoom() / std::sqrt(2.0));
}

void TFormProjectNew::ClearPreview() {
    fPreviewPath.clear();
    ImageView1->Blank();
    // With no picture the scale goes back to 1.
    ImageView1->SetSourceScale(1.0);
}

void TFormProjectNew::ListView1Click() {
    const int index = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (index < 0) return;
    const TProjectRow row = Row(index);
    PreviewFile(row.Path, row.ImageIndex);
}

void TFormProjectNew::ListView1KeyUp() {
    const int index = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (index < 0) return;
    // Key navigation previews the file unturned, while a click uses the row's rotation.
    PreviewFile(Row(index).Path, 0);
}

void TFormProjectNew::JvFileListBox1Click() {
    const QString path = JvFileListBox1->FileName();
    // Anything that is not a file clears the preview.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        PreviewFile(path, 0);
    else
        ClearPreview();
    // Refreshes the file count caption.
    JvFileListBox1Change();
}

void TFormProjectNew::JvFileListBox1KeyUp() {
    const QString path = JvFileListBox1->FileName();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        PreviewFile(path, 0);
    else
        ClearPreview();
}

void TFormProjectNew::JvFileListBox1Change() {
    DirFiles->setTitle(kFilesCaption + QString::number(JvFileListBox1->count()));
}

void TFormProjectNew::BtnInfoClick() {
    qint64 images = 0;
    // A missing file adds 0 bytes.
    for (int i = 0; i < RowCount(); ++i) images += FileSizeOrZero(Row(i).Path);
    qint64 music = 0;
    for (const QString& sound : SoundListPaths()) music += FileSizeOrZero(sound);
    // A package is the player template with the slides and the music appended.
    const qint64 project = images + music + FileSizeOrZero(PlayerTemplatePath());
    // Separator between the four lines of the report.
    const QString sep = QStringLiteral("\n\r");
    const QString text = Tr(QStringLiteral("Files")) + QStringLiteral(": ") + QString::number(RowCount()) +
                         sep + Tr(QStringLiteral("Image files size")) + QStringLiteral(": ") +
                         SizeText(images) + sep + Tr(QStringLiteral("Music files size")) +
                         QStringLiteral(": ") + SizeText(music) + sep + Tr(QStringLiteral("Project size")) +
                         QStringLiteral(": ") + SizeText(project);
    ProjectMessage(this, TProjectMessageKind::Information, windowTitle(), text);
}

void TFormProjectNew::BitBtnOkClick() {
    // Folder monitoring is switched off whether or not there are rows.
    Settings.FolderMonitor = false;
    // An empty project leaves the main window's slides as they are.
    if (RowCount() > 0) {
        QStringList lines;
        const int n = RowCount();
        lines.reserve(n);
        // Each row becomes one slide line, in list order.
        for (int i = 0; i < n; ++i) lines << SlideLineFromRow(Row(i));
        if (TMainWindowLink* main = MainWindowLink()) {
            main->SetSlideLines(lines);
            // The show starts at the first slide.
            main->SetCurrentSlide(0);
        }
    }
    HideEditors();
}

void TFormProjectNew::CheckBoxIncludeClick() {
    Settings.IncludeSubfolders = CheckBoxInclude->isChecked();
}

void TFormProjectNew::BitBtnSoundClick() {
    // Without a sound dialog the button does nothing.
    if (!FormSound) return;
    StopPlayList(FormSound);
    // The language is set and the sound dialog translated before each showing.
    Translator().SetLanguage(Settings.Language);
    Translator().TranslateForm(FormSound);
    // The play list stays stopped while the sound dialog is open.
    FormSound->exec();
    RestartPlayList(FormSound);
}

void TFormProjectNew::BtnHelpClick() {
    OpenHelpTopic(QStringLiteral("projectmanagerdialogbox.htm"));
}

void TFormProjectNew::UpdateOutputButtons() {
    // Each output button is enabled only when a command for it is registered.
    BtnMakeExe->setEnabled(OutputCommands().count(TProjectOutput::MakeExe) > 0);
    ButtonVideo->setEnabled(OutputCommands().count(TProjectOutput::MakeVideo) > 0);
    BitBtn1->setEnabled(OutputCommands().count(TProjectOutput::WebGallery) > 0);
}

void TFormProjectNew::RunOutput(TProjectOutput output) {
    // An empty project shows a message and runs no command.
    if (RowCount() == 0) {
        ShowEmptyProjectMessage(this);
        return;
    }
    auto it = OutputCommands().find(output);
    // A missing or empty command does nothing.
    if (it != OutputCommands().end() && it->second) it->second(*this);
}

void TFormProjectNew::BitBtn1Click() {
    RunOutput(TProjectOutput::WebGallery);
}

void TFormProjectNew::BtnMakeExeClick() {
    RunOutput(TProjectOutput::MakeExe);
}

void TFormProjectNew::ButtonVideoClick() {
    RunOutput(TProjectOutput::MakeVideo);
}

// Project files.

bool TFormProjectNew::ExecuteFileDialog(TProjectFileDialog& dialog, bool save) {
    // When set, the hook replaces the file dialog and its answer is returned.
    if (FileDialogHook) return FileDialogHook(dialog, save);
    return RunProjectFileDialog(this, dialog, save);
}

bool RunProjectFileDialog(QWidget* parent, TProjectFileDialog& dialog, bool save, bool askBeforeReplacing) {
    QStringList filters;
    const QStringList parts = dialog.Filter.split(QLatin1Char('|'));
    // Name and masks pairs become Qt filters: "Name|*.a;*.b" gives "Name (*.a *.b)"; an odd last
    // part is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") +
                       QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    QFileDialog fd(parent, dialog.Title);
    fd.setNameFilters(filters);
    // The replace question is asked only when askBeforeReplacing is true.
    fd.setOption(QFileDialog::DontConfirmOverwrite, !askBeforeReplacing);
    fd.setDefaultSuffix(dialog.DefaultExt);
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!dialog.InitialDir.isEmpty()) fd.setDirectory(dialog.InitialDir);
    if (!dialog.FileName.isEmpty()) fd.selectFile(dialog.FileName);
    // A cancel, or no chosen file, returns false and leaves FileName as it was.
    if (ExecModal(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
    // The chosen file stays in the dialog record as the default for its next use.
    dialog.FileName = fd.selectedFiles().first();
    return true;
}

bool TFormProjectNew::ExecuteSaveDialog() {
    return ExecuteFileDialog(SaveDialog1, true);
}

bool TFormProjectNew::ExecuteOpenDialog() {
    return ExecuteFileDialog(OpenDialog1, false);
}

void TFormProjectNew::BtnSaveClick() {
    SaveProject();
}

bool TFormProjectNew::SaveProject() {
    // The package writer uses the same dialog with its own filter.
    SaveDialog1.DefaultExt = QStringLiteral("qvrz");
    // The shared dialog's filter is reset along with its extension.
    SaveDialog1.Filter = kProjectFilter;
    if (!ExecuteSaveDialog()) return false;
    try {
        // Writes the rows with the sound list's paths; an error is shown and the save counts as
        // failed, so done keeps the dialog open.
        WriteProjectFile(SaveDialog1.FileName, Rows(), SoundListPaths());
    } catch (const EQuorvaneError& e) {
        TApplication::ShowException(e.Message());
        return false;
    }
    // Marked saved only after the write succeeded.
    MarkSaved();
    return true;
}

void TFormProjectNew::BitBtnOpenClick() {
    if (!ExecuteOpenDialog()) return;
    TProjectFileContent content;
    try {
        // The whole file is read and checked before anything changes.
        content = ReadProjectFile(OpenDialog1.FileName, Settings.ShowDelay);
    } catch (const EQuorvaneError& e) {
        TApplication::ShowException(e.Message());
        return;
    }
    // The project's sounds are appended to the play list, not put in place of it.
    if (FormSound)
        for (const QString& sound : content.Sounds) AppendSound(FormSound, sound);
    ListView1->setUpdatesEnabled(false);
    // The file's rows replace the current list.
    SetRows(content.Rows);
    ListView1->setUpdatesEnabled(true);
    HideEditors();
    UpdateCaption();
    // The opened project counts as unchanged.
    MarkSaved();
    // The slides are open behind the report of what could not be taken.
    if (!content.MissingSounds.isEmpty())
        TApplication::ShowException(MissingSoundsText(content.MissingSounds));
}

// The main window's "Project" command.

void ShowProjectManager(TMainWindowLink* main) {
    // A wait cursor covers the dialog's construction; afterwards the view gets back its own
    // cursor, or none when it had none set.
    QWidget* const view = main->LinkView();
    const bool hadCursor = view->testAttribute(Qt::WA_SetCursor);
    const QCursor cursor = view->cursor();
    view->setCursor(Qt::WaitCursor);
    auto form = std::make_unique<TFormProjectNew>(main->LinkWindow());
    if (hadCursor)
        view->setCursor(cursor);
    else
        view->unsetCursor();
    // The dialog is translated before it is shown.
    main->LinkTranslator().SetLanguage(Settings.Language);
    main->LinkTranslator().TranslateForm(form.get());
    // The slide timer is stopped while the project manager is open.
    main->StopSlideTimer();

    // The last opened path is preferred when it is a folder, otherwise the last project folder;
    // the slides' own folder may override both below.
    const QString opened = main->LastOpenedPath();
    if (!opened.isEmpty() && QFileInfo(opened).isDir()) {
        form->ShowFolder(opened);
    } else if (!Settings.LastFolderProject.isEmpty() && QFileInfo(Settings.LastFolderProject).isDir()) {
        form->ShowFolder(Settings.LastFolderProject);
    }
    // An out-of-range stored filter falls back to the first.
    form->SelectFilter(Settings.ProjectFilter);

    const QStringList& slides = main->SlideLines();
    if (!slides.isEmpty()) {
        QList<TProjectRow> rows;
        rows.reserve(slides.size());
        const QString effect = QString::number(Settings.Effect);
        QString folder;
        // Stays true only while every slide's folder equals the first slide's.
        bool oneFolder = true;
        for (const QString& line : slides) {
            rows << RowFromSlideLine(line, effect, Settings.ShowDelay);
            const QString f = Paths::ExtractFilePath(rows.last().Path);
            if (rows.size() == 1)
                folder = f;
            else if (f != folder)
                oneFolder = false;
        }
        form->SetRows(rows);
        // When all slides share one existing folder, the file lists show that folder.
        if (oneFolder && !folder.isEmpty() && QFileInfo(folder).isDir()) form->ShowFolder(folder);
    }
    form->UpdateCaption();
    form->HideEditors();
    // What the main window holds is not lost by closing.
    form->MarkSaved();

    // The dialog opens maximized.
    SetWindowMaximized(form.get());
    const int result = form->exec();
    // The dialog is destroyed before the main window is told to start, so FormProjectNew is
    // cleared by then.
    form.reset();
    // "Show" switched monitoring off: the main window then stops watching before it shows the project's list.
    if (result == QDialog::Accepted) main->StartFromList();
}
