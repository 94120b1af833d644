// The browser window.
#include "browser/UnitBrowse.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "browser/BrowsePrint.h"
#include "browser/FileTexts.h"
#include "browser/UnitMoveCopy.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/Paths.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/UnitFullScr.h"
#include "show/UnitSound.h"
#include "show/UnitZoomLevel.h"
#include "ui_TFormBrowse.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

// Global handle to the open browser window: the constructor sets it and the destructor clears it
// only while it still points at this window, so destroying an older window never clears a newer
// one's handle.
TFormBrowse* FormBrowse = nullptr;

namespace {
// Pairs of description and pattern separated by bars; both the open and the save dialog below use
// the same filter.
const QString kFavoritesFilter = QStringLiteral("Quorvane Project|*.qvrz|Text file|*.txt");
// Cells large enough to tell photographs apart, small enough for several columns beside the preview.
constexpr int kCellSize = 200;

// The browser keeps its folder for the rest of the run; it first opens on the show's folder.
QString StartFolder() {
    return FileDialogStartFolder(QString(), TDialogFiles::Pictures);
}
} // namespace

TFormBrowse::TFormBrowse(QWidget* owner) : QMainWindow(owner), ui(std::make_unique<Ui::TFormBrowse>()) {
    FormBrowse = this;
    ui->setupUi(this);
    setWindowFlag(Qt::Window, true);
    // Short aliases for the designer's widgets and actions; the widgets remain owned by the Qt
    // widget tree, not by these pointers, and ui is kept alive for the window's lifetime.
    Panel1 = ui->Panel1;
    PageControl1 = ui->PageControl1;
    JvDriveCombo1 = ui->JvDriveCombo1;
    DirectoryTreeView2 = ui->DirectoryTreeView2;
    BitBtnOpen = ui->BitBtnOpen;
    BtnSave = ui->BtnSave;
    Splitter1 = ui->Splitter1;
    Splitter2 = ui->Splitter2;
    ImageView1 = ui->ImageView1;
    ImageMView1 = ui->ImageMView1;
    TBToolbar1 = ui->TBToolbar1;
    TBToolbar2 = ui->TBToolbar2;
    StatusBar1 = ui->StatusBar1;
    ItemSlideShow = ui->ItemSlideShow;
    TBSlideShow = ui->TBSlideShow;
    ItemFName = ui->ItemFName;
    TBFName = ui->TBFName;
    ItemFType = ui->ItemFType;
    TBFType = ui->TBFType;
    ItemFDate = ui->ItemFDate;
    TBFDate = ui->TBFDate;
    ItemFSize = ui->ItemFSize;
    TBFSize = ui->TBFSize;
    ItemDescend = ui->ItemDescend;
    TBDescend = ui->TBDescend;
    ItemZoomIn = ui->ItemZoomIn;
    ItemZoomOut = ui->ItemZoomOut;
    ItemFullScr = ui->ItemFullScr;
    TBCustomZoom = ui->TBCustomZoom;
    ItemFavorites = ui->ItemFavorites;
    TBAddToFavorites = ui->TBAddToFavorites;
    PopFavorites = ui->PopFavorites;
    PopSelectAll = ui->PopSelectAll;
    ItemHelp = ui->ItemHelp;
    TBHelp = ui->TBHelp;
    ItemExit = ui->ItemExit;
    TBExit = ui->TBExit;

    // Status bar: zoom, selection count, picture description.
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel2 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    // The first two panels keep fixed minimum widths for the zoom and count texts; the third is
    // added with stretch 1 and takes the rest of the bar.
    StatusPanel0->setMinimumWidth(120);
    StatusPanel1->setMinimumWidth(170);
    StatusPanel2->setMinimumWidth(50);
    for (QLabel* panel : {StatusPanel0, StatusPanel1, StatusPanel2}) panel->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    StatusBar1->addWidget(StatusPanel2, 1);

    // Folder tree: folders only, the hidden ones left out.
    DirectoryModel = new QFileSystemModel(this);
    // Without QDir::Files no files are listed, and with NoDotAndDotDot the "." and ".." entries
    // cannot make the tree loop into itself.
    DirectoryModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Rooting at "/" makes every mounted folder reachable; the model loads each level only when
    // the tree asks for it.
    DirectoryModel->setRootPath(QStringLiteral("/"));
    DirectoryTreeView2->setModel(DirectoryModel);
    // Column 0 holds the folder name; the size, type and date columns the model also offers are
    // hidden.
    for (int column = 1; column < DirectoryModel->columnCount(); ++column)
        DirectoryTreeView2->hideColumn(column);
    // The signal's indexes are ignored: the handler reads the tree's current folder itself through
    // TreeFolder.
    connect(DirectoryTreeView2->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Changes while the window is being built, or while the tree is put back, list nothing.
        if (fCreated && fTreeGuard == 0) DirectoryTreeView2Change();
    });
    // The model reads folders in the background: the current folder is brought into view as its parents
    // arrive.
    connect(DirectoryModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // The slash is appended so that a sibling with a common prefix does not count: with
        // current "/home/ab" and loaded "/home/a", "/home/ab" does not start with "/home/a/", so
        // nothing scrolls; a path already ending in '/', such as "/", is not doubled.
        const QString current = TreeFolder();
        if (current == path ||
            current.startsWith(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/')))
            DirectoryTreeView2->scrollTo(DirectoryTreeView2->currentIndex(),
                                         QAbstractItemView::PositionAtCenter);
    });
    // Choosing a drive moves the tree to that mount point through the same helper that places the
    // start folder.
    connect(JvDriveCombo1, &TDriveCombo::DriveChanged, this,
            [this](const QString& mount) { ShowTreeFolder(mount); });

    // Preview: the mouse zooms and scrolls.
    ImageView1->SetBackground(palette().color(QPalette::Dark));
    ImageView1->SetWheelZoom(true);
    ImageView1->SetDragScroll(true);
    // The view zooms itself on the wheel; these two signals only bring the zoom text in the status
    // bar up to date.
    connect(ImageView1, &TImageView::OnZoomIn, this, [this] { ImageView1ZoomIn(); });
    connect(ImageView1, &TImageView::OnZoomOut, this, [this] { ImageView1ZoomOut(); });

    // Grid.
    ImageMView1->SetThumbSize(kCellSize, kCellSize);
    ImageMView1->SetBorders(5, 5);
    ImageMView1->SetSelectionWidth(3);
    ImageMView1->SetSelectionColor(QColor(0, 0, 128));
    // Selecting everything inside the grid changes the count, so the "Selected n of m" panel is
    // rewritten.
    connect(ImageMView1, &TImageMView::OnSelectAll, this, [this] { SetSelectionPanel(); });
    // Every click on a cell goes through ImageMView1ImageSelect, which may refuse it and put the
    // old selection back.
    connect(ImageMView1, &TImageMView::OnImageSelect, this,
            [this](int index) { ImageMView1ImageSelect(index); });

    // Pop-up menu of the grid.
    TBPopupMenu1 = new QMenu(this);
    TBPopupMenu1->setObjectName(QStringLiteral("TBPopupMenu1"));
    TBPopupMenu1->addActions({PopSelectAll, PopFavorites});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addActions({ui->PopRename, ui->PopMove, ui->PopCopy, ui->PopDelete, ui->PopEmail,
                              ui->PopDescription, ui->PopPrint});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addActions({ui->PopSaveAs, ui->PopCopyClip, ui->PopEdit});
    // With a custom policy the grid reports the click point in its own coordinates; it is mapped
    // to screen coordinates before the menu pops up.
    ImageMView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageMView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { TBPopupMenu1->popup(ImageMView1->mapToGlobal(at)); });

    // Menus behind the tool bar's buttons.
    auto toolMenu = [this](QAction* button, const QList<QAction*>& items, const char* name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        for (QAction* item : items) {
            if (item)
                menu->addAction(item);
            else
                menu->addSeparator();
        }
        button->setMenu(menu);
        if (auto* tool = qobject_cast<QToolButton*>(TBToolbar1->widgetForAction(button)))
            tool->setPopupMode(QToolButton::InstantPopup);
    };
    toolMenu(ui->TBFile,
             {ui->TBRename, ui->TBMove, ui->TBCopy, ui->TBDelete, ui->TBEMail, ui->TBInfo, ui->TBPrint,
              nullptr, ui->TBSave, ui->TBSaveAs, ui->TBCopyClip},
             "TBFileMenu");
    // The Edit button reuses the Edit menu's own actions, so the menu bar and the tool button
    // share enabled and checked states.
    toolMenu(ui->TBEdit, ui->ItemEdit->actions(), "TBEditMenu");
    toolMenu(ui->TBView,
             {ui->TB10, ui->TB25, ui->TB50, ui->TB75, ui->TB100, ui->TB125, ui->TB150, ui->TB175, ui->TB200,
              nullptr, TBCustomZoom, nullptr, ItemZoomIn, ItemZoomOut, ItemFullScr},
             "TBViewMenu");
    toolMenu(ui->TBThumbnails, {TBAddToFavorites, PopSelectAll}, "TBThumbnailsMenu");
    toolMenu(ui->TBSort, {TBFName, TBFType, TBFDate, TBFSize, nullptr, TBDescend}, "TBSortMenu");

    QStyle* st = style();
    TBSlideShow->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    ui->TBFile->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    ui->TBEdit->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->TBView->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->TBThumbnails->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    ui->TBSort->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    TBHelp->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    TBExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    // Each sort menu is a radio group.
    for (const QList<QAction*>& group : {QList<QAction*>{ItemFName, ItemFType, ItemFDate, ItemFSize},
                                         QList<QAction*>{TBFName, TBFType, TBFDate, TBFSize}}) {
        auto* radio = new QActionGroup(this);
        for (QAction* a : group) radio->addAction(a);
    }

    // Commands that need a chosen thumbnail; EnableImageCommands and DisableImageCommands switch
    // all of them together. The File, View and Thumbnails buttons and the Edit menu action are
    // included, so their whole drop-downs go dark with them.
    fImageCommands = {ItemSlideShow,  TBSlideShow,   ItemZoomIn,       ItemZoomOut,
                      ItemFullScr,    ItemFavorites, TBAddToFavorites, PopSelectAll,
                      PopFavorites,   ui->TBFile,    ui->TBThumbnails, ui->TBView,
                      ui->ItemRename, ui->ItemMove,  ui->ItemCopy,     ui->ItemEmail,
                      ui->ItemDelete, ui->ItemInfo,  ui->PopRename,    ui->PopMove,
                      ui->PopCopy,    ui->PopEmail,  ui->PopDelete,    ui->PopDescription,
                      ui->ItemPrint,  ui->TBPrint,   ui->PopPrint,     ui->ItemEdit->menuAction(),
                      ui->TBEdit,     ui->PopEdit,   ui->PopSaveAs,    ui->PopCopyClip};

    ConnectCommands();
    ConnectEditCommands();

    // FileName is read back from these records once a dialog has run; both start with the same
    // filter and the default suffix shown.
    OpenDialog1 = {QStringLiteral("Open Quorvane project from file ..."), kFavoritesFilter,
                   QStringLiteral("qvrz"), QString(), QString()};
    SaveDialog1 = {QStringLiteral("Save Quorvane project to file ..."), kFavoritesFilter,
                   QStringLiteral("qvrz"), QString(), QString()};

    // Empty lists, sorted by name ascending, with the image commands off until a thumbnail is chosen.
    FavoritesList.clear();
    FolderImageList.clear();
    SortKeyList.clear();
    PageControl1->setCurrentIndex(0);
    // SyncSortChecks checks the k-th item of Name, Type, Date, Size when SortKind equals k + 1, so
    // the sk values must follow that order starting at 1.
    SortKind = skName;
    SortDescending = false;
    SyncSortChecks();
    DisableImageCommands();
    // fCreated is still false here, so selecting the start folder in the tree lists nothing;
    // showEvent lists it once the window is up.
    ShowTreeFolder(StartFolder());
    FormCreate();
    // Set last: from here on, tree selection changes run DirectoryTreeView2Change.
    fCreated = true;
}

TFormBrowse::~TFormBrowse() {
    // A newer browser window may have taken over the global handle; it is left alone in that case.
    if (FormBrowse == this) FormBrowse = nullptr;
}

void TFormBrowse::ConnectCommands() {
    // Binds one action to one handler through a member pointer captured by value; several actions
    // share a handler, so the menu, tool-bar and pop-up variants of a command behave alike.
    auto on = [this](QAction* action, void (TFormBrowse::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(ItemSlideShow, &TFormBrowse::ItemSlideShowClick);
    on(TBSlideShow, &TFormBrowse::ItemSlideShowClick);
    on(ItemFName, &TFormBrowse::ItemFNameClick);
    on(TBFName, &TFormBrowse::ItemFNameClick);
    on(ItemFType, &TFormBrowse::ItemFTypeClick);
    on(TBFType, &TFormBrowse::ItemFTypeClick);
    on(ItemFDate, &TFormBrowse::ItemFDateClick);
    on(TBFDate, &TFormBrowse::ItemFDateClick);
    on(ItemFSize, &TFormBrowse::ItemFSizeClick);
    on(TBFSize, &TFormBrowse::ItemFSizeClick);
    on(ItemDescend, &TFormBrowse::ItemDescendClick);
    on(TBDescend, &TFormBrowse::ItemDescendClick);
    on(ItemZoomIn, &TFormBrowse::ItemZoomInClick);
    on(ItemZoomOut, &TFormBrowse::ItemZoomOutClick);
    on(TBCustomZoom, &TFormBrowse::TBCustomZoomClick);
    on(ItemFullScr, &TFormBrowse::ItemFullScrClick);
    on(ItemFavorites, &TFormBrowse::ItemFavoritesClick);
    on(TBAddToFavorites, &TFormBrowse::ItemFavoritesClick);
    on(PopFavorites, &TFormBrowse::ItemFavoritesClick);
    on(PopSelectAll, &TFormBrowse::PopSelectAllClick);
    on(ItemHelp, &TFormBrowse::ItemHelpClick);
    on(TBHelp, &TFormBrowse::ItemHelpClick);
    on(ItemExit, &TFormBrowse::ItemExitClick);
    on(TBExit, &TFormBrowse::ItemExitClick);
    for (QAction* a : {ui->ItemRename, ui->TBRename, ui->PopRename}) on(a, &TFormBrowse::ItemRenameClick);
    for (QAction* a : {ui->ItemMove, ui->TBMove, ui->PopMove}) on(a, &TFormBrowse::ItemMoveClick);
    for (QAction* a : {ui->ItemCopy, ui->TBCopy, ui->PopCopy}) on(a, &TFormBrowse::ItemCopyClick);
    for (QAction* a : {ui->ItemEmail, ui->TBEMail, ui->PopEmail}) on(a, &TFormBrowse::ItemEmailClick);
    for (QAction* a : {ui->ItemDelete, ui->TBDelete, ui->PopDelete}) on(a, &TFormBrowse::ItemDeleteClick);
    for (QAction* a : {ui->ItemInfo, ui->TBInfo, ui->PopDescription}) on(a, &TFormBrowse::ItemInfoClick);
    for (QAction* print : {ui->ItemPrint, ui->TBPrint, ui->PopPrint}) on(print, &TFormBrowse::ItemPrintClick);
    // Each preset passes itself, so TBZoomClick reads the percentage from the action's own text.
    for (QAction* zoom :
         {ui->TB10, ui->TB25, ui->TB50, ui->TB75, ui->TB100, ui->TB125, ui->TB150, ui->TB175, ui->TB200})
        connect(zoom, &QAction::triggered, this, [this, zoom] { TBZoomClick(zoom); });
    connect(BitBtnOpen, &QPushButton::clicked, this, [this] { BitBtnOpenClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    // Tab changes go through TabChanged, which can refuse them and switch back to the previous
    // tab.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
}

// The language is set again on each call, so a language changed in the settings applies to the
// next dialog that asks for the translator.
TLangChanger& TFormBrowse::Translator() const {
    TLangChanger& translator = *LangChangerForMessages();
    translator.SetLanguage(Settings.Language);
    return translator;
}

// Initial split worked from the window's size: width 1000 gives 400 and 600 to Splitter2; height
// 500 gives 200 and 300 to Splitter1. The translated words are kept so the status texts can be
// rebuilt without translating again.
void TFormBrowse::FormCreate() {
    // Panel widths and the translated status words.
    Splitter2->setSizes({int(width() * 0.4), width() - int(width() * 0.4)});
    // The preview gets the larger part of the left side.
    Splitter1->setSizes({height() * 2 / 5, height() - height() * 2 / 5});
    ZoomText = TranslateMessage(QStringLiteral("Zoom"));
    SelectedText = TranslateMessage(QStringLiteral("Selected"));
    OfText = TranslateMessage(QStringLiteral("of"));
    StatusPanel0->setText(ZoomText + QLatin1Char(':'));
    StatusPanel1->setText(SelectedText + QLatin1Char(':'));
}

void TFormBrowse::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The base class handles the event first; FormResize then sets the split against the new
    // width.
    FormResize();
}

// Each resize sets the split back to halves, replacing the 40/60 split and any drag by the user;
// width 1001 gives 500 and 501.
void TFormBrowse::FormResize() {
    // The grid lays out as many columns as its new width holds by itself.
    Splitter2->setSizes({width() / 2, width() - width() / 2});
}

void TFormBrowse::showEvent(QShowEvent* event) {
    // Placed before the window is mapped, so the window manager takes the place as given.
    if (!fShown) PlaceOnScreen();
    QMainWindow::showEvent(event);
    // The rest runs only on the first show; showing the window again after hiding it keeps its
    // place and its listing.
    if (fShown) return;
    fShown = true;
    // Only now has the tree its size to bring the folder into view.
    DirectoryTreeView2->scrollTo(DirectoryTreeView2->currentIndex(), QAbstractItemView::PositionAtCenter);
    // The start folder is listed once the window is up, unless something was listed already.
    if (fListedFolder.isEmpty() && !TreeFolder().isEmpty()) DirectoryTreeView2Change();
}

// Worked case: work area 1280x720, frame 8 at the sides and bottom and 30 at the top, designed
// size 1400x900. The client size is bounded to 1264x682, the outer rectangle becomes 1280x720, and
// it is centred and then kept inside the area.
void TFormBrowse::PlaceOnScreen() {
    // Where the window manager would put a window of the designed size, part of it may lie below or beside
    // a small screen: the window gets no more than the screen's work area, with the frame the manager draws
    // around the main window, and lies centred on the main window as far as the work area allows.
    QWidget* owner = parentWidget();
    // The main window serves as the reference only while it is visible; otherwise this window's
    // own screen and the centre of its work area are used.
    const bool besideOwner = owner && owner->isVisible();
    QScreen* screen = besideOwner ? owner->screen() : this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame the manager has drawn around the main window (none yet, or none without a manager).
    QMargins frame;
    if (besideOwner && owner->windowHandle()) {
        frame = owner->windowHandle()->frameMargins();
        // Negative margins are treated as zero, so the size below is never enlarged by them.
        frame = QMargins(std::max(0, frame.left()), std::max(0, frame.top()), std::max(0, frame.right()),
                         std::max(0, frame.bottom()));
        // On a scaled screen the frame, drawn in whole screen pixels, comes rounded.
        if (!frame.isNull() && screen->devicePixelRatio() != 1.0) frame += QMargins(1, 1, 1, 1);
    }
    // minimumSizeHint is applied last, so a window that cannot shrink further keeps its minimum
    // even on a smaller work area.
    const QSize size = this->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(minimumSizeHint());
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(besideOwner ? owner->frameGeometry().center() : area.center());
    // The max keeps the upper bound of std::clamp at or above the lower one: with area.left 0,
    // area.right 1279 and an outer width of 1300, the upper bound is max(0, -20) = 0, so the
    // frame's left edge is pinned to the area's left edge.
    outer.moveLeft(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    // resize sets the client area without the frame, whereas the move below positions the frame's
    // corner.
    resize(size);
    move(outer.topLeft()); // a window's position is its frame's
}

// ---- the tree and the listing ----

QString TFormBrowse::TreeFolder() const {
    // Empty when the tree has no current item.
    const QModelIndex current = DirectoryTreeView2->currentIndex();
    return current.isValid() ? DirectoryModel->filePath(current) : QString();
}

void TFormBrowse::ShowTreeFolder(const QString& folder) {
    ShowFolderInTree(DirectoryTreeView2, DirectoryModel, JvDriveCombo1, folder);
}

void TFormBrowse::DirectoryTreeView2Change() {
    const QString folder = TreeFolder();
    // The gate comes first, so a preview with unsaved changes is asked about before anything is
    // cleared.
    if (!PreviewReplaceGate()) {
        // The listing does not happen: the tree goes back to the folder shown, current and highlighted. A
        // mouse press that made the change goes on to highlight what it pressed, so that is undone once the
        // press is over.
        RestoreTreeFolder();
        // A zero-delay timer runs after the current event has been fully handled, so the second
        // restore comes after the press has done its own highlighting.
        QTimer::singleShot(0, this, [this] { RestoreTreeFolder(); });
        return;
    }
    // Recorded before listing, so even a folder that fails to list is the one RestoreTreeFolder
    // returns to.
    fListedFolder = folder;
    FolderImageList.clear();
    // On the favourites tab the grid shows the favourites, so it is left as it is; only the folder
    // list is emptied.
    if (PageControl1->currentIndex() == 0) ImageMView1->Clear();
    ClearPreview();
    for (QLabel* panel : {StatusPanel0, StatusPanel1, StatusPanel2}) panel->clear();
    if (folder.isEmpty()) {
        DisableImageCommands();
        return;
    }
    QString error;
    // On failure the reason goes to the description panel and the list stays empty.
    if (!ListImageFiles(folder, FolderImageList, &error)) {
        StatusPanel2->setText(error);
        DisableImageCommands();
        return;
    }
    if (!FolderImageList.isEmpty()) {
        // On the folders tab SortList sorts the active list and refills the grid; on the
        // favourites tab only the folder list is sorted, with the current key and direction, and
        // the grid is left alone.
        if (PageControl1->currentIndex() == 0)
            SortList();
        else
            FolderImageList = SortedList(FolderImageList, TSortKind(SortKind), SortDescending, &SortKeyList);
    }
    // The first picture shows at once; the zoom and the status texts wait for a click.
    if (ImageMView1->ImageCount() > 0) ShowPreview(ImageMView1->ImageFileName(0));
    // After FillGrid selects cell 0, any non-empty grid enables the image commands.
    if (ImageMView1->SelectedImage() >= 0)
        EnableImageCommands();
    else
        DisableImageCommands();
}

// While fTreeGuard is above zero the tree's currentChanged handler ignores the change, so putting
// the tree back cannot start a listing or a further gate question; the counter also covers nested
// calls.
void TFormBrowse::RestoreTreeFolder() {
    ++fTreeGuard;
    DirectoryTreeView2->selectionModel()->setCurrentIndex(DirectoryModel->index(fListedFolder),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    --fTreeGuard;
}

// ---- the grid ----

void TFormBrowse::TabChanged(int index) {
    // fActiveTab holds the last tab that was accepted; a repeated signal for it does nothing.
    if (index == fActiveTab) return;
    if (!PreviewReplaceGate()) {
        // Blocking the tab widget's signals stops switching back from calling TabChanged again.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(fActiveTab);
        return;
    }
    fActiveTab = index;
    PageControl1Change();
}

// The grid is rebuilt from the list that belongs to the current tab, and the commands follow the
// new selection.
void TFormBrowse::PageControl1Change() {
    FillGrid();
    if (ImageMView1->SelectedImage() >= 0)
        EnableImageCommands();
    else
        DisableImageCommands();
}

void TFormBrowse::FillGrid(bool keepPreview) {
    // The favourites command adds on the folders tab and removes on the favourites tab.
    const bool favorites = PageControl1->currentIndex() == 1;
    QStyle* st = style();
    const QIcon icon =
        st->standardIcon(favorites ? QStyle::SP_DialogDiscardButton : QStyle::SP_DialogApplyButton);
    const QString hint = TranslateMessage(
        favorites ? QStringLiteral("Removes the selected file(s) from your Favorites list")
                  : QStringLiteral("Add the selected file(s) to your current Favorites list"));
    for (QAction* a : {ItemFavorites, TBAddToFavorites, PopFavorites}) {
        a->setIcon(icon);
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    ImageMView1->Clear();
    if (!keepPreview) ClearPreview();
    ImageMView1->SetTextBackground(palette().color(QPalette::Button));
    // Missing files stay in the list but get no cell.
    const QStringList& list = ActiveList();
    // Each cell carries its list index i, and its label counts only cells: with three entries
    // where the second is missing, the labels are "1" and "2" and the stored indexes 0 and 2.
    for (int i = 0; i < list.size(); ++i) {
        if (!QFileInfo::exists(list[i])) continue;
        ImageMView1->AppendImage(list[i], QString::number(ImageMView1->ImageCount() + 1),
                                 Paths::ExtractFileName(list[i]), i);
    }
    // Chosen by code: the preview stays as it is.
    ImageMView1->SetSelectedImage(0);
}

// Even when loading fails the view receives whatever picture the document holds, and the error
// replaces the description.
void TFormBrowse::ShowPreview(const QString& path) {
    QString error;
    if (!Preview.Load(path, &error)) StatusPanel2->setText(error);
    ImageView1->IEBitmap().Assign(Preview.Picture());
    ImageView1->Update();
}

// Closes the document before blanking the view, so the view never keeps a picture the document no
// longer holds.
void TFormBrowse::ClearPreview() {
    Preview.Close();
    ImageView1->Blank();
    StatusPanel2->clear(); // it described the picture just cleared
}

// Indexes outside the grid are ignored; when the gate refuses, the cell of the picture still in
// the preview is selected again.
void TFormBrowse::ImageMView1ImageSelect(int index) {
    if (index < 0 || index >= ImageMView1->ImageCount()) return;
    if (!PreviewReplaceGate()) {
        ImageMView1->SetSelectedImage(PreviewImageIndex);
        return;
    }
    OpenCellInPreview(index);
}

// Opens the cell's file, fits it in the view, and then refreshes the commands, the zoom and count
// panels and the description. The header is read separately only for the description; if either
// read fails, the panel shows that read's error text.
void TFormBrowse::OpenCellInPreview(int index) {
    const QString path = ImageMView1->ImageFileName(index);
    QString error;
    const bool loaded = Preview.Load(path, &error);
    ImageView1->IEBitmap().Assign(Preview.Picture());
    ImageView1->SetFitMode(true, true);
    ImageView1->Fit();
    if (ImageMView1->SelectedImage() >= 0)
        EnableImageCommands();
    else
        DisableImageCommands();
    SetZoomPanel();
    SetSelectionPanel();
    TImageIO header;
    if (loaded && header.ReadParams(path, &error))
        StatusPanel2->setText(PictureStatusText(path, header.Params, QFileInfo(path).size()));
    else
        StatusPanel2->setText(error);
    // Remembered so that a refused change of cell can go back to it.
    PreviewImageIndex = ImageMView1->SelectedImage();
}

void TFormBrowse::PopSelectAllClick() {
    ImageMView1->SelectAll();
    SetSelectionPanel();
}

// ---- command states ----

void TFormBrowse::EnableImageCommands() {
    for (QAction* a : fImageCommands) a->setEnabled(true);
}

void TFormBrowse::DisableImageCommands() {
    for (QAction* a : fImageCommands) a->setEnabled(false);
}

// ---- the gate ----

bool TFormBrowse::PreviewReplaceGate() {
    QString error;
    const bool go = Preview.MayReplace(
        [this](const QString& fileName) {
            const QString text =
                TranslateMessage(QStringLiteral("The image")) + QStringLiteral(", ") + fileName +
                QLatin1Char(' ') +
                TranslateMessage(QStringLiteral("has changed. Do you want to save your changes?"));
            QMessageBox box(QMessageBox::Question, MainWindowTitle(), text,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
            // Plain text keeps a file name containing markup characters from being rendered as
            // markup.
            box.setTextFormat(Qt::PlainText);
            switch (ExecModal(box)) {
            case QMessageBox::Yes:
                return TPreviewDocument::TAnswer::Yes;
            case QMessageBox::No:
                return TPreviewDocument::TAnswer::No;
            default:
                return TPreviewDocument::TAnswer::Cancel;
            }
        },
        &error, [this](const QString& loss) { return ConfirmSaveLoss(loss); });
    if (!go && !error.isEmpty()) TApplication::ShowException(error);
    return go;
}

// ---- slide show and leaving ----

void TFormBrowse::ItemSlideShowClick() {
    // Switched off before the gate, so it also stays off when the gate refuses.
    Settings.FolderMonitor = false;
    if (!PreviewReplaceGate()) return;
    QStringList lines;
    // Built from every entry in the active list, including files that have no cell because they
    // are missing.
    for (const QString& path : ActiveList()) lines << FavoriteSlideLine(path);
    if (TMainWindowLink* main = MainWindowLink()) main->SetSlideLines(lines);
    // With fLeavingForShow set, closeEvent neither asks the gate again nor shows a slide; the show
    // starts only after the window has closed.
    fLeavingForShow = true;
    close();
    fLeavingForShow = false;
    if (TMainWindowLink* main = MainWindowLink()) main->StartFromList();
}

void TFormBrowse::ItemExitClick() {
    close();
}

void TFormBrowse::ItemPrintClick() {
    // PrintFromBrowser returns the path it wants previewed, or an empty string for none.
    const QString shown = PrintFromBrowser(*this);
    if (!shown.isEmpty()) ShowPreview(shown);
}

void TFormBrowse::closeEvent(QCloseEvent* event) {
    if (!fLeavingForShow) {
        // Ignoring the event keeps the window open when the user cancels or saving fails.
        if (!PreviewReplaceGate()) {
            event->ignore();
            return;
        }
        TMainWindowLink* const main = MainWindowLink();
        // An ordinary close with slide lines present shows the current slide in the main window.
        if (main && !main->SlideLines().isEmpty()) main->ShowSlide();
    }
    event->accept();
}

// ---- sorting ----

void TFormBrowse::SyncSortChecks() {
    const QList<QAction*> items = {ItemFName, ItemFType, ItemFDate, ItemFSize};
    const QList<QAction*> twins = {TBFName, TBFType, TBFDate, TBFSize};
    for (int k = 0; k < 4; ++k) {
        items[k]->setChecked(SortKind == k + 1);
        twins[k]->setChecked(SortKind == k + 1);
    }
    ItemDescend->setChecked(SortDescending);
    TBDescend->setChecked(SortDescending);
}

void TFormBrowse::SortCommand(int kind) {
    // Choosing the key already in use, or a refused gate, only puts the checks back, since the
    // click itself may have changed which item is checked.
    if (kind == SortKind || !PreviewReplaceGate()) {
        SyncSortChecks();
        return;
    }
    SortKind = kind;
    SyncSortChecks();
    SortList();
}

void TFormBrowse::ItemFNameClick() {
    SortCommand(skName);
}
void TFormBrowse::ItemFTypeClick() {
    SortCommand(skType);
}
void TFormBrowse::ItemFDateClick() {
    SortCommand(skDate);
}
void TFormBrowse::ItemFSizeClick() {
    SortCommand(skSize);
}

void TFormBrowse::ItemDescendClick() {
    if (!PreviewReplaceGate()) {
        SyncSortChecks();
        return;
    }
    // Ascending and descending alternate on each accepted click.
    SortDescending = !SortDescending;
    SyncSortChecks();
    SortList();
}

void TFormBrowse::SortList() {
    QStringList& list = ActiveList();
    // SortedList also fills SortKeyList, then the grid is rebuilt from the sorted list.
    list = SortedList(list, TSortKind(SortKind), SortDescending, &SortKeyList);
    FillGrid();
}

// ---- zoom ----

void TFormBrowse::SetZoomPanel() {
    // The percentage is truncated to a whole number: 141.42 shows as "141%".
    StatusPanel0->setText(ZoomText + QStringLiteral(": ") + QString::number(int(ImageView1->Zoom())) +
                          QLatin1Char('%'));
}

void TFormBrowse::SetSelectionPanel() {
    StatusPanel1->setText(SelectedText + QStringLiteral(": ") +
                          QString::number(ImageMView1->MultiSelectedImagesCount()) + QLatin1Char(' ') +
                          OfText + QLatin1Char(' ') + QString::number(ImageMView1->ImageCount()));
}

void TFormBrowse::ItemZoomInClick() {
    // The factor is the square root of two, so two steps double the zoom: 100 becomes 141.42, then
    // 200; zooming out uses its reciprocal.
    ImageView1->SetZoom(ImageView1->Zoom() * 1.4142135623730951);
    SetZoomPanel();
}

void TFormBrowse::ItemZoomOutClick() {
    ImageView1->SetZoom(ImageView1->Zoom() * 0.7071067811865476);
    SetZoomPanel();
}

void TFormBrowse::TBZoomClick(QAction* item) {
    int percent = 0;
    // Text that does not parse as a percentage leaves the zoom unchanged; the panel is refreshed
    // either way.
    if (ReadZoomText(item->text(), percent)) ImageView1->SetZoom(percent);
    SetZoomPanel();
}

void TFormBrowse::TBCustomZoomClick() {
    // No value comes back when the dialog is cancelled, and the zoom stays as it was.
    if (const std::optional<int> percent = AskZoomLevel(this, Translator(), ImageView1->Zoom()))
        ImageView1->SetZoom(*percent);
    SetZoomPanel();
}

void TFormBrowse::ImageView1ZoomIn() {
    SetZoomPanel();
}

void TFormBrowse::ImageView1ZoomOut() {
    SetZoomPanel();
}

void TFormBrowse::ItemFullScrClick() {
    // Shows the document's picture, not the view's bitmap.
    ShowFullScreenPreview(this, Translator(), Preview.Picture());
}

void TFormBrowse::ItemHelpClick() {
    OpenHelpTopic(QStringLiteral("browsewindow.htm"));
}

// ---- favourites ----

void TFormBrowse::ItemFavoritesClick() {
    // On the folders tab the selected files are appended with no gate and no duplicate check, so
    // adding a file twice lists it twice.
    if (PageControl1->currentIndex() == 0) {
        for (int i : ImageMView1->MultiSelectedImages()) FavoritesList << ImageMView1->ImageFileName(i);
        return;
    }
    if (!PreviewReplaceGate()) return;
    // Each cell knows its place in the list: a missing favourite before it has no cell.
    QList<int> positions;
    // ImageListIndex maps a cell back to its list position: with favourites A, B (missing) and C,
    // the second cell maps to position 2, so C is removed and not B.
    for (int i : ImageMView1->MultiSelectedImages()) positions << ImageMView1->ImageListIndex(i);
    RemoveListEntries(FavoritesList, positions);
    PageControl1Change();
}

bool TFormBrowse::ExecuteFileDialog(TProjectFileDialog& dialog, bool save) {
    // When a hook is set it replaces the real dialog and its result is used as is.
    if (FileDialogHook) return FileDialogHook(dialog, save);
    return RunProjectFileDialog(this, dialog, save, false);
}

void TFormBrowse::BtnSaveClick() {
    if (!ExecuteFileDialog(SaveDialog1, true)) return;
    const QString fileName = SaveDialog1.FileName;
    // Anything but Yes, including closing the box, leaves the existing file untouched.
    if (QFileInfo::exists(fileName)) {
        QMessageBox box(QMessageBox::Question, MainWindowTitle(),
                        QStringLiteral("\"%1\" ").arg(fileName) +
                            TranslateMessage(QStringLiteral("already exists. Do you want to replace it?")),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setTextFormat(Qt::PlainText);
        if (ExecModal(box) != QMessageBox::Yes) return;
    }
    try {
        // Write errors of the program's error type are shown to the user, and the list in memory
        // is kept.
        WriteFavoritesFile(fileName, FavoritesList);
    } catch (const EQuorvaneError& e) {
        TApplication::ShowException(e.Message());
    }
}

void TFormBrowse::BitBtnOpenClick() {
    if (!ExecuteFileDialog(OpenDialog1, false)) return;
    // Reading first means a damaged file leaves the list and the preview untouched.
    TFavoritesFile content;
    try {
        // The whole file is read and checked before anything changes.
        content = ReadFavoritesFile(OpenDialog1.FileName);
    } catch (const EQuorvaneError& e) {
        TApplication::ShowException(e.Message());
        return;
    }
    // A refusal here discards what was read, and nothing changes.
    if (!PreviewReplaceGate()) return;
    // Sounds are only added when the sound window exists; a player whose device id is not zero is
    // closed.
    if (FormSound) {
        for (const QString& sound : content.Sounds) FormSound->AddSoundLine(sound);
        if (FormSound->MediaPlayer1->DeviceID() != 0) FormSound->MediaPlayer1->Close();
    }
    // The loaded list replaces the favourites rather than adding to them.
    FavoritesList = content.Paths;
    PageControl1Change();
    // Missing sounds are reported after the new list is already shown.
    if (!content.MissingSounds.isEmpty())
        TApplication::ShowException(MissingSoundsText(content.MissingSounds));
}
