// The main window: start-up and deferred start, the slide list and show control, and the slide display.
#include "viewer/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <initializer_list>

#include "browser/UnitBrowse.h"
#include "browser/UnitCrop.h"
#include "browser/UnitFileReplace.h"
#include "browser/UnitGetRGB.h"
#include "browser/UnitInfo.h"
#include "browser/UnitMoveCopy.h"
#include "browser/UnitRedEye.h"
#include "browser/UnitRename.h"
#include "browser/UnitResize.h"
#include "browser/UnitThreshold.h"
#include "platform/core/Application.h"
#include "platform/core/Colors.h"
#include "platform/core/Errors.h"
#include "platform/core/FileOps.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/image/TImageCaptions.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "platform/media/SdlAudioBackend.h"
#include "platform/media/TMediaPlayer.h"
#include "platform/print/TQtPrinter.h"
#include "projects/UnitAbout.h"
#include "projects/UnitDescription.h"
#include "projects/UnitMakeVideo.h"
#include "projects/UnitPrint.h"
#include "projects/UnitProject1.h"
#include "projects/UnitWebGallery.h"
#include "show/Background.h"
#include "show/Dialogs.h"
#include "show/MultipleSlide.h"
#include "show/Overlays.h"
#include "show/SettingsStore.h"
#include "show/ShowControl.h"
#include "show/SlideDisplay.h"
#include "show/SlideLine.h"
#include "show/SlideLoader.h"
#include "show/SlideShow.h"
#include "show/UnitFullScr.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "show/UnitZoomLevel.h"
#include "ui_TFormMain.h"
#include "viewer/UnitBrowseFolder.h"
#include "viewer/UnitGotoPage.h"
#include "viewer/UnitMonitoring.h"
#include "viewer/UnitMultipleImages.h"
#include "viewer/UnitOptions.h"
#include "viewer/UnitText.h"
#include "viewer/UnitWatermark.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"
#include <QPixmap>

TFormMain* FormMain = nullptr;
QString VersionString;
QString AppDataDir;
QString ApplicationTitle;
QStringList SlideList;
QStringList RandomHistory;
int CurrentSlideIndex = -1;
int PreviousSlideIndex = 0;
bool ScreenSaverMode = false;
bool ExitAtEndSwitch = false;
bool FullScreenSwitch = false;
bool ResumeSwitch = false;
bool FullScreenStarted = false;
bool FullScreenActive = false;
bool FirstShowPending = true;
bool FirstDisplay = true;
bool KeepLoadedImage = false;
bool VideoSlide = false;
bool AnimatedGifSlide = false;
bool MonitorDedupe = false;
bool RandomResumePending = false;
QString OpenedPath;
QString CurrentSlidePath;
QString CurrentRotation;
int CurrentSlideInterval = 0;
uint8_t CurrentEffect = 0;
QRect SavedBounds;
float ViewAspectRatio = 1.0f;

namespace {
const QString kStopText = QStringLiteral("Stop");
const QString kStartText = QStringLiteral("Start");
// How long the status bar tells of a slide that was passed over.
constexpr int kSlideMessageMs = 15000;

// A tool-bar icon drawn at both tool-bar sizes: a theme that has an icon only in a smaller size would leave
// it smaller than its neighbours.
QIcon ToolBarIcon(const QStyle* style, QStyle::StandardPixmap which) {
    const QIcon source = style->standardIcon(which);
    QIcon icon;
    for (const int side : {24, 32}) {
        QPixmap pixmap = source.pixmap(QSize(side, side));
        if (pixmap.isNull()) continue;
        if (pixmap.size() != QSize(side, side)) {
            // Centred on a square of the full size, enlarged when the theme had it only smaller.
            if (pixmap.width() < side && pixmap.height() < side)
                pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPixmap square(side, side);
            square.fill(Qt::transparent);
            QPainter painter(&square);
            painter.drawPixmap((side - pixmap.width()) / 2, (side - pixmap.height()) / 2, pixmap);
            pixmap = square;
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

enum class TGlyph { Previous, Play, Stop, Next, FullScreen, Exit, MoreRight, MoreDown };

// A plain tool-bar glyph in one colour, drawn on a 32-unit square scaled to side pixels.
QPixmap DrawGlyph(TGlyph glyph, QColor color, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    auto triangle = [&p](QPointF a, QPointF b, QPointF c) {
        const QPointF points[] = {a, b, c};
        p.drawPolygon(points, 3);
    };
    QPen line(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case TGlyph::Previous:
        p.drawRect(QRectF(5, 8, 3, 16));
        triangle({17, 8}, {17, 24}, {8.5, 16});
        triangle({27, 8}, {27, 24}, {18.5, 16});
        break;
    case TGlyph::Next:
        p.drawRect(QRectF(24, 8, 3, 16));
        triangle({5, 8}, {5, 24}, {13.5, 16});
        triangle({15, 8}, {15, 24}, {23.5, 16});
        break;
    case TGlyph::Play:
        triangle({9, 6}, {9, 26}, {26, 16});
        break;
    case TGlyph::Stop:
        p.drawRect(QRectF(8, 8, 16, 16));
        break;
    case TGlyph::FullScreen: {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        const QPointF corners[4][3] = {{{5, 12}, {5, 5}, {12, 5}},
                                       {{20, 5}, {27, 5}, {27, 12}},
                                       {{27, 20}, {27, 27}, {20, 27}},
                                       {{12, 27}, {5, 27}, {5, 20}}};
        for (const auto& corner : corners) p.drawPolyline(corner, 3);
        break;
    }
    case TGlyph::Exit:
        p.setPen(line);
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case TGlyph::MoreRight:
    case TGlyph::MoreDown: {
        // Two chevrons towards the buttons the bar has no room for; drawn bold, as the arrow is shown small.
        if (glyph == TGlyph::MoreDown) {
            p.translate(32, 0);
            p.rotate(90);
        }
        p.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        for (const double x : {6.0, 17.0}) {
            const QPointF chevron[3] = {{x, 7}, {x + 9, 16}, {x, 25}};
            p.drawPolyline(chevron, 3);
        }
        break;
    }
    }
    return pixmap;
}

// The glyph in the tool bar's text colour, and halfway to its face colour when disabled: it reads as enabled
// or disabled on light and dark bars alike, which a theme's dark icon does not.
QIcon GlyphIcon(TGlyph glyph, const QPalette& bar, std::initializer_list<int> sides = {24, 32}) {
    const QColor normal = bar.color(QPalette::Active, QPalette::ButtonText);
    const QColor face = bar.color(QPalette::Active, QPalette::Button);
    const QColor disabled = QColor::fromRgbF(float((normal.redF() + face.redF()) / 2),
                                             float((normal.greenF() + face.greenF()) / 2),
                                             float((normal.blueF() + face.blueF()) / 2));
    QIcon icon;
    for (const int side : sides) {
        icon.addPixmap(DrawGlyph(glyph, normal, side), QIcon::Normal);
        icon.addPixmap(DrawGlyph(glyph, disabled, side), QIcon::Disabled);
    }
    return icon;
}

// Hands a window the mouse moves over any of its widgets, also those that do not track the mouse themselves
// (the status bar, the caption bar), which Qt passes to the application's filters only.
class TMouseMoveWatch : public QObject {
public:
    TMouseMoveWatch(QWidget* window, std::function<void(QObject*, const QMouseEvent&)> moved)
        : QObject(window), fWindow(window), fMoved(std::move(moved)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == fWindow)
            fMoved(watched, *static_cast<QMouseEvent*>(event));
        return false;
    }

private:
    QWidget* fWindow;
    std::function<void(QObject*, const QMouseEvent&)> fMoved;
};

int ToIntOr(const QString& text, int def) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

// Index of the line whose path equals path, compared without regard to case; -1 when none.
int IndexOfNoCase(const QStringList& list, const QString& path) {
    for (int i = 0; i < list.size(); ++i)
        if (SlidePathOfLine(list[i]).compare(path, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int ResumedIndex(int def) {
    if (ResumeSwitch && Settings.SlideIndex < SlideList.size()) return std::max(Settings.SlideIndex, 0);
    return def;
}
} // namespace

TFormMain::TFormMain(const QStringList& args, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFormMain>()), fArgs(args) {
    FormMain = this;
    SetMainWindowLink(this);
    SetLangChangerForMessages(&LangChanger1);
    // The form's widgets, the timers and workers, and what each command runs.
    ui->setupUi(this);
    ImageView1 = ui->ImageView1;
    LabelCaption = ui->LabelCaption;
    TBToolWindow1 = ui->TBToolWindow1;
    TBToolbar1 = ui->TBToolbar1;
    PromptBar1 = ui->PromptBar1;
    ButtonOpen = ui->ButtonOpen;
    ButtonLeft = ui->ButtonLeft;
    ButtonStart = ui->ButtonStart;
    ButtonRight = ui->ButtonRight;
    Rotate90ccw = ui->Rotate90ccw;
    Rotate180 = ui->Rotate180;
    Rotate90cw = ui->Rotate90cw;
    ButtonFullscr = ui->ButtonFullscr;
    ButtonExit = ui->ButtonExit;
    PromptPanel0 = new QLabel(PromptBar1);
    PromptPanel0->setObjectName(QStringLiteral("PromptPanel0"));
    PromptPanel1 = new QLabel(PromptBar1);
    PromptPanel1->setObjectName(QStringLiteral("PromptPanel1"));
    PromptBar1->addWidget(PromptPanel0, 1);
    PromptBar1->addWidget(PromptPanel1, 0);
    Timer1 = new QTimer(this);
    TimerKey = new QTimer(this);
    TimerKey->setInterval(100);
    TimerHideCursor = new QTimer(this);
    TimerHideCursor->setInterval(kPointerRestMs);
    FolderMonitor1 = new QFileSystemWatcher(this);
    DShow = new TIEDirectShow(this);
    SlideLoader = new TSlideLoader(this);
    connect(DShow, &TIEDirectShow::NewFrame, this, [this] { ImageView1DShowNewFrame(); });
    connect(DShow, &TIEDirectShow::Event, this, [this](int) { ImageView1DShowEvent(); });

    QStyle* st = style();
    ButtonOpen->setIcon(ToolBarIcon(st, QStyle::SP_DialogOpenButton));
    ui->ButtonSound->setIcon(ToolBarIcon(st, QStyle::SP_MediaVolume));
    ui->ButtonOptions->setIcon(ToolBarIcon(st, QStyle::SP_FileDialogDetailedView));
    ui->ButtonManager->setIcon(ToolBarIcon(st, QStyle::SP_FileDialogListView));
    ui->ButtonBrowse->setIcon(ToolBarIcon(st, QStyle::SP_DirOpenIcon));
    ui->ButtonDescription->setIcon(ToolBarIcon(st, QStyle::SP_FileDialogInfoView));
    Rotate90ccw->setIcon(ToolBarIcon(st, QStyle::SP_ArrowBack));
    Rotate180->setIcon(ToolBarIcon(st, QStyle::SP_BrowserReload));
    Rotate90cw->setIcon(ToolBarIcon(st, QStyle::SP_ArrowForward));
    ui->ButtonHelp->setIcon(ToolBarIcon(st, QStyle::SP_DialogHelpButton));
    UpdateToolBarGlyphs();
    // The bar's own arrow takes the style's look back whenever the bar turns.
    connect(TBToolbar1, &QToolBar::orientationChanged, this, [this] { UpdateToolBarGlyphs(); });
    ui->ButtonGetLanguage->setVisible(false);
    for (QAction* a :
         {ButtonLeft, ButtonStart, ButtonRight, Rotate90ccw, Rotate180, Rotate90cw, ButtonFullscr})
        a->setEnabled(false);

    connect(ButtonOpen, &QAction::triggered, this, [this] { ButtonOpenClick(); });
    connect(ui->ButtonGetLanguage, &QAction::triggered, this, [this] { ButtonGetLanguageClick(); });
    connect(ui->ButtonSound, &QAction::triggered, this, [this] { ButtonSoundClick(); });
    connect(ui->ButtonOptions, &QAction::triggered, this, [this] { ButtonOptionsClick(); });
    connect(ui->ButtonManager, &QAction::triggered, this, [this] { ButtonManagerClick(); });
    connect(ui->ButtonDescription, &QAction::triggered, this, [this] { ButtonDescriptionClick(); });
    connect(ui->ButtonBrowse, &QAction::triggered, this, [this] { ButtonBrowseClick(); });
    connect(ButtonLeft, &QAction::triggered, this, [this] { ButtonLeftClick(); });
    connect(ButtonStart, &QAction::triggered, this, [this] { ButtonStartClick(); });
    connect(ButtonRight, &QAction::triggered, this, [this] { ButtonRightClick(); });
    connect(Rotate90cw, &QAction::triggered, this, [this] { Rotate90cwClick(); });
    connect(Rotate90ccw, &QAction::triggered, this, [this] { Rotate90ccwClick(); });
    connect(Rotate180, &QAction::triggered, this, [this] { Rotate180Click(); });
    connect(ButtonFullscr, &QAction::triggered, this, [this] { ButtonFullscrClick(); });
    connect(ButtonExit, &QAction::triggered, this, [this] { ButtonExitClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(TimerKey, &QTimer::timeout, this, [this] { TimerKeyTimer(); });
    connect(TimerHideCursor, &QTimer::timeout, this, [this] { TimerHideCursorTimer(); });
    connect(FolderMonitor1, &QFileSystemWatcher::directoryChanged, this,
            [this] { FolderMonitor1Notifications0Change(); });
    ImageView1->installEventFilter(this);
    ImageView1->setMouseTracking(true);
    new TMouseMoveWatch(this,
                        [this](QObject* over, const QMouseEvent& event) { WindowMouseMove(over, event); });
    // A zoomed picture moves under the hand and with the wheel.
    ImageView1->SetDragScroll(true);
    ImageView1->SetWheelScroll(true);
    // After the view has grown, the shown slide is decoded again when it needs more pixels; a resize that
    // goes on (a dragged window edge) is waited out.
    fResolutionCheck = new QTimer(this);
    fResolutionCheck->setSingleShot(true);
    fResolutionCheck->setInterval(200);
    connect(fResolutionCheck, &QTimer::timeout, this, [this] { EnsureShownResolution(); });

    // View pop-up menu.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addActions(
        {ui->FullNormalScreen, ui->NextImage, ui->PreviousImage, ui->StartStopSlideShow, ui->Goto1});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({ui->Rotate0, ui->Rotate90ccw_1, ui->Rotate180_1, ui->Rotate90cw_1});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({ui->ZoomIn1, ui->ZoomOut1, ui->Zoom1001, ui->FitImage1});
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(ui->Exit1);
    connect(ui->Goto1, &QAction::triggered, this, [this] { Goto1Click(); });
    ImageView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // One right-click does one thing: in full screen it leaves full screen (the status bar says so),
    // otherwise it opens the menu.
    connect(ImageView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (FullScreenActive)
            FullNormalScreenClick();
        else
            PopupMenu2->popup(ImageView1->mapToGlobal(at));
    });
    connect(ui->FullNormalScreen, &QAction::triggered, this, [this] { FullNormalScreenClick(); });
    connect(ui->NextImage, &QAction::triggered, this, [this] { NextImageClick(); });
    connect(ui->PreviousImage, &QAction::triggered, this, [this] { PreviousImageClick(); });
    connect(ui->StartStopSlideShow, &QAction::triggered, this, [this] { StartStopSlideShowClick(); });
    connect(ui->Rotate0, &QAction::triggered, this, [this] { Rotate0Click(); });
    connect(ui->Rotate90ccw_1, &QAction::triggered, this, [this] { Rotate90ccwClick(); });
    connect(ui->Rotate180_1, &QAction::triggered, this, [this] { Rotate180Click(); });
    connect(ui->Rotate90cw_1, &QAction::triggered, this, [this] { Rotate90cwClick(); });
    connect(ui->Exit1, &QAction::triggered, this, [this] { ButtonExitClick(); });
    connect(ui->ZoomIn1, &QAction::triggered, this, [this] { ZoomIn1Click(); });
    connect(ui->ZoomOut1, &QAction::triggered, this, [this] { ZoomOut1Click(); });
    connect(ui->Zoom1001, &QAction::triggered, this, [this] { Zoom1001Click(); });
    connect(ui->FitImage1, &QAction::triggered, this, [this] { FitImage1Click(); });
    connect(ImageView1, &TImageView::OnTransitionStop, this, [this] { ImageView1Stop(); });

    // Status bar pop-up menu.
    PromptBar1->setContextMenuPolicy(Qt::ActionsContextMenu);
    PromptBar1->addAction(ui->HidetheStatusBar1);
    connect(ui->HidetheStatusBar1, &QAction::triggered, this, [this] { HidetheStatusBar1Click(); });

    // Help menu: the help pages beside the program; the maker's web pages and mail address are not ours.
    auto* helpMenu = new QMenu(this);
    helpMenu->setObjectName(QStringLiteral("ButtonHelpMenu"));
    helpMenu->addActions({ui->Content1, ui->TBStart, ui->About1});
    ui->ButtonHelp->setMenu(helpMenu);
    ui->ButtonHelp->setEnabled(true);
    // The Help button is a sub-menu: a click opens it.
    if (auto* helpButton = qobject_cast<QToolButton*>(TBToolbar1->widgetForAction(ui->ButtonHelp)))
        helpButton->setPopupMode(QToolButton::InstantPopup);
    for (QAction* a : {ui->TBItemHowToMake, ui->TBItemMakeVideo, ui->TBItem2, ui->TBEmailus, ui->TBWebpage})
        a->setVisible(false);
    connect(ui->Content1, &QAction::triggered, this, [this] { Content1Click(); });
    connect(ui->TBStart, &QAction::triggered, this, [this] { TBStartClick(); });
    connect(ui->About1, &QAction::triggered, this, [this] { About1Click(); });
    setAcceptDrops(true);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FormClose(); });

    // The title is the program's name and version, unless the "/title=" switch gives another.
    ReadFileVersion();
    ApplicationTitle = QStringLiteral("Quorvane ") + VersionString;
    AppDataDir = Paths::AppDataFolder();
    MyDocumentsDir = Paths::DocumentsFolder();
    // Nothing is listed, shown or playing yet; the switches are read once the window is shown.
    SwitchedOffList.clear();
    SlideList.clear();
    RandomHistory.clear();
    CurrentSlideIndex = -1;
    PreviousSlideIndex = 0;
    TotalSoundLength = 0;
    CurrentTrack = -1;
    MusicPlaying = true;
    ScreenSaverMode = IsScreenSaverPath(Paths::ProgramPath());
    ExitAtEndSwitch = FullScreenSwitch = ResumeSwitch = false;
    FullScreenStarted = FullScreenActive = false;
    FirstShowPending = true;
    FirstDisplay = true;
    KeepLoadedImage = VideoSlide = AnimatedGifSlide = false;
    MonitorDedupe = RandomResumePending = false;
    OpenedPath.clear();
    CurrentSlidePath.clear();
    CurrentRotation.clear();
    CurrentSlideInterval = 0;
    TempDir = Paths::TempDir();
    // A screen-saver copy stays above every other window.
    if (ScreenSaverMode) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Folder monitoring is on only when the stored settings or the "/monitor" switch turn it on.
    Settings.FolderMonitor = false;
    try {
        LoadSettings();
    } catch (const EQuorvaneError& e) {
        // The user's store is kept as it is: nothing is written back at close over a store we could not read.
        fSettingsLoadFailed = true;
        fSettingsLoadError = e.Message() + QStringLiteral("\nThe program starts with its default settings.");
    }
    SetWindowCaption(ApplicationTitle);
    CurrentEffect = uint8_t(Settings.Effect & 0xFF);
    CurrentTrack = -1;
    FormCreate();
}

TFormMain::~TFormMain() {
    if (FormMain == this) FormMain = nullptr;
    if (MainWindowLink() == this) SetMainWindowLink(nullptr);
}

void TFormMain::FormCreate() {
    TRandom::Global().SeedFromClock();
}

void TFormMain::ReadFileVersion() {
    VersionString = QStringLiteral(QV_VERSION_STRING);
}

void TFormMain::SetWindowCaption(const QString& text) {
    setWindowTitle(text);
}

void TFormMain::SetCaption(const QString& path) {
    SetWindowCaption(BuildWindowCaption(ApplicationTitle, CurrentSlideIndex, int(SlideList.size()), path));
}

void TFormMain::SetStartLook(bool running) {
    ButtonStart->setText(LangChanger1.TranslateMessage(running ? kStopText : kStartText));
    fStartImageIndex = running ? 9 : 10;
    ButtonStart->setIcon(GlyphIcon(running ? TGlyph::Stop : TGlyph::Play, TBToolbar1->palette()));
}

void TFormMain::UpdateToolBarGlyphs() {
    const QPalette bar = TBToolbar1->palette();
    ButtonLeft->setIcon(GlyphIcon(TGlyph::Previous, bar));
    ButtonRight->setIcon(GlyphIcon(TGlyph::Next, bar));
    ButtonFullscr->setIcon(GlyphIcon(TGlyph::FullScreen, bar));
    ButtonExit->setIcon(GlyphIcon(TGlyph::Exit, bar));
    SetStartLook(fStartImageIndex == 9);
    // The arrow to the buttons a short bar cannot show: the style's is dark grey, lost on a dark skin.
    if (auto* more = TBToolbar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setIcon(
            GlyphIcon(TBToolbar1->orientation() == Qt::Vertical ? TGlyph::MoreDown : TGlyph::MoreRight, bar,
                      {12, 16, 24, 32}));
}

bool TFormMain::ShowRunning() const {
    return ButtonStart->text() == LangChanger1.TranslateMessage(kStopText) || fStartImageIndex == 9;
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TFormMain::FormShow() {
    // Where the window was at the last close; a window left beyond the screens comes back to the top left.
    ApplyWindowPlacement();
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && x() > screen->virtualGeometry().width())
        Resetposition1Click();
    // The command-line switches override the stored settings for this run.
    TSwitches switches;
    ApplySwitches(fArgs, Settings, switches);
    ExitAtEndSwitch = switches.exitAtEnd;
    FullScreenSwitch = switches.fullScreen;
    ResumeSwitch = switches.resume;
    if (switches.titleSet) ApplicationTitle = switches.title;
    // Full screen has no border of its own (a window manager drops the frame of a full-screen window,
    // and without one there is none); the switch takes effect at the deferred start. Changing the frame of
    // a shown window would hide and map it again behind the window manager's back.
    // The window's texts in the chosen language, and the view's shape the pan and zoom are framed for.
    LangChanger1.SetLanguage(Settings.Language);
    LangChanger1.TranslateForm(this);
    ViewAspectRatio =
        ImageView1->height() > 0 ? float(ImageView1->width()) / float(ImageView1->height()) : 1.0f;
    // Small or large tool bar buttons, as chosen.
    TBToolbar1->setIconSize(Settings.SmallButtons ? QSize(24, 24) : QSize(32, 32));
    // The caption bar's look, and the tool bar on the left where it was left.
    StyleCaptionBar(LabelCaption, TBToolWindow1, Settings);
    if (Settings.ToolbarPos == 2) addToolBar(Qt::LeftToolBarArea, TBToolbar1);
    TBToolWindow1->setVisible(Settings.ShowCaption);
    // The status bar tells the show's keys; a screen saver shows none.
    SetPlainText(PromptPanel0,
                 LangChanger1.TranslateMessage("Stop/Resume slide show: Down Arrow key. Previous image: Left "
                                               "Arrow key. Next image: Right Arrow key."));
    SetPlainText(PromptPanel1,
                 LangChanger1.TranslateMessage("Use right mouse button to exit from Full screen mode"));
    PromptBar1->setToolTip(PromptPanel0->text() + QStringLiteral("\r\n") + PromptPanel1->text());
    PromptBar1->setVisible(Settings.ShowThePromptBar && !ScreenSaverMode);
    // The skin; a settings store that could not be read is told now that the window stands.
    SkinData1.LoadFromStore(Settings.SkinIndex);
    SkinData1.SetActive(Settings.UseSkin);
    SkinData1SkinChanged();
    if (fSettingsLoadFailed) TApplication::ShowException(fSettingsLoadError);
    // The command line is acted on from the event loop, once the window is shown. The layout changes made
    // above settle first: a view resized after the first slide started would stop that slide's motion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    raise();
    activateWindow();
    QMetaObject::invokeMethod(this, &TFormMain::StartFromCommandLine, Qt::QueuedConnection);
}

void TFormMain::ApplyWindowPlacement() {
    if (Settings.WindowWidth == 0 || Settings.WindowHeight == 0) return;
    // A minimised start counts as normal.
    const int state = Settings.WindowState == 1 ? 0 : Settings.WindowState;
    // A stored size larger than the screens (a damaged or foreign settings file) is cut to them.
    QSize size(Settings.WindowWidth, Settings.WindowHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->virtualGeometry().size());
    const QRect bounds(QPoint(Settings.WindowLeft, Settings.WindowTop), size);
    // A place no screen shows (a monitor unplugged since) would leave the window out of sight or out of
    // reach: its title bar and most of it go onto a screen. The window's position is its frame's then, so a
    // window manager draws the title bar where it is asked to.
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    const QMargins frame = ExpectedFrameMargins(this);
    const QRect outer = bounds.marginsAdded(frame);
    const QRect onScreen = KeepFrameOnScreens(outer, frame.top(), areas);
    auto place = [&] {
        if (onScreen == outer) {
            setGeometry(bounds);
        } else {
            resize(onScreen.marginsRemoved(frame).size());
            move(onScreen.topLeft());
        }
    };
    if (state != 0) {
        place();
        if (state == 2) setWindowState(Qt::WindowMaximized);
    } else {
        setWindowState(Qt::WindowNoState);
        place();
    }
}

void TFormMain::StoreWindowPlacement() {
    const QRect g = FullScreenActive && SavedBounds.isValid() ? SavedBounds : geometry();
    Settings.WindowLeft = g.left();
    Settings.WindowTop = g.top();
    Settings.WindowWidth = g.width();
    Settings.WindowHeight = g.height();
    Settings.WindowState = (FullScreenActive ? fNormalPlacement.Maximized : isMaximized()) ? 2 : 0;
}

void TFormMain::Resetposition1Click() {
    const QSize client = size();
    move(0, 0);
    resize(client);
    show();
}

void TFormMain::StartFromCommandLine() {
    // A path on the command line: a list file's slides and sounds, or a folder's pictures.
    if (!fArgs.isEmpty() && fArgs.first() != QLatin1String("/splash")) {
        Timer1->stop();
        ClearSlideList();
        OpenedPath = fArgs.first();
        const bool listFile = IsListFile(OpenedPath);
        if (listFile) {
            TListFileContent content;
            if (!ReadListFileOrReport(OpenedPath, content)) {
                EndEmptyUnattendedShow();
                return;
            }
            // Sound files keep their letter case: a lower-cased path does not exist on Linux. One that cannot
            // be opened is reported and left out; the slides still open. A show that runs by itself (started
            // with "/start") is never held up by a box: it starts at once with what it can play, and what it
            // left out, slides whose file is missing too, is told without waiting for anyone.
            const bool unattended = Settings.Timed;
            TLeftOut leftOut;
            for (const QString& sound : content.sounds) {
                QString error;
                if (!FormSound->AddSoundLine(sound, unattended ? &error : nullptr) && unattended)
                    leftOut.push_back({sound, error});
            }
            for (const QString& line : content.slides)
                if (TImageIO::IsKnownReadFormat(ListLineField(line, 0))) SlideList << line;
            DropListOfMissingFiles();
            if (unattended) {
                const QString missing =
                    LangChanger1.TranslateMessage(QStringLiteral("The file does not exist."));
                QStringList found;
                for (const QString& line : std::as_const(SlideList)) {
                    const QString path = ListLineField(line, 0);
                    if (QFileInfo::exists(path))
                        found << line;
                    else
                        leftOut.push_back({path, missing});
                }
                SlideList = found;
            }
            ReportLeftOut(leftOut);
            if (SlideList.isEmpty()) {
                CurrentSlideIndex = -1;
            } else {
                CurrentSlideIndex = ResumedIndex(0);
                CurrentRotation.clear();
                ShowSlide();
            }
        } else {
            ListFolder(OpenedPath, SlideList, false);
            SortSlideList(SlideList, Settings.SortFiles);
            if (SlideList.isEmpty()) {
                CurrentSlideIndex = -1;
            } else {
                const int at = IndexOfNoCase(SlideList, OpenedPath);
                CurrentSlideIndex = ResumedIndex(at >= 0 ? at : 0);
                CurrentRotation.clear();
            }
        }
        if (!SlideList.isEmpty()) EnableNavigation();
        // Only the "/title=" switch standing first hides the path, not a path that happens to contain it.
        const bool titleFirst = fArgs.first().toLower().startsWith(QLatin1String("/title="));
        if (titleFirst) OpenedPath.clear();
        SetCaption(OpenedPath);
        // A switch standing first is not a path the user asked to open.
        if (SlideList.isEmpty() && !IsSwitchArgument(fArgs.first()))
            ReportNothingToShow(fArgs.first(), listFile);
        // A list file is no folder: listing its folder again would replace the show by that folder's files.
        if (Settings.FolderMonitor && !listFile)
            WatchFolder(OpenedPath);
        else
            UnwatchFolders();
        UpdateShowState();
    }
    // Nothing opened from the command line: the last run's folder, when the settings ask to open it again.
    if (Settings.AutoOpenFolder && QFileInfo(Settings.LastFolder).isDir() && SlideList.isEmpty()) {
        // What was opened is the folder: the caption names it and monitoring lists it again.
        OpenedPath = Settings.LastFolder;
        if (Settings.FolderMonitor)
            WatchFolder(Settings.LastFolder);
        else
            UnwatchFolders();
        ListFolder(Settings.LastFolder, SlideList, false);
        SortSlideList(SlideList, Settings.SortFiles);
        if (SlideList.isEmpty()) {
            CurrentSlideIndex = -1;
        } else if (Settings.Random) {
            RandomResumePending = true;
            ShowRandomSlide();
        } else {
            const int at =
                QFileInfo::exists(Settings.AutoFolder) ? IndexOfNoCase(SlideList, Settings.AutoFolder) : -1;
            CurrentSlideIndex = std::max(at, 0);
            ShowSlide();
        }
        if (!SlideList.isEmpty()) EnableNavigation();
        SetCaption(OpenedPath);
    }
    // The "/fullscr" switch: full screen comes before the first slide, which is laid out for it.
    if (FullScreenSwitch && !FullScreenStarted) {
        TBToolbar1->hide();
        EnterShowFullScreen(this, fNormalPlacement, SavedBounds, FullScreenActive);
        ApplyFullScreenBackground();
        CurrentSlideIndex = ResumedIndex(SlideList.isEmpty() ? -1 : 0);
        FullScreenStarted = true;
        StartCursorHiding();
    }
    // The first slide; a running slide timer runs on after it.
    if (FirstShowPending) {
        FirstShowPending = false;
        const bool wasEnabled = Timer1->isActive();
        Timer1->stop();
        CurrentRotation.clear();
        ShowSlide();
        if (wasEnabled) Timer1->start();
    }
    // The window takes the keys from the start.
    raise();
    activateWindow();
    ImageView1->setFocus();
    if (SlideList.isEmpty()) EndEmptyUnattendedShow();
}

void TFormMain::EndEmptyUnattendedShow() {
    // A show started to run and end by itself ("/start /exit") with nothing to show ends at once.
    if (ExitAtEndSwitch && Settings.Timed)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFormMain::ReportInCaption(const QString& caption, const QString& status, int statusTimeoutMs) {
    // Said in the caption and the status bar, never in a box: an unattended show must not stop on a message.
    SetWindowCaption(caption);
    PromptBar1->showMessage(status, statusTimeoutMs);
}

void TFormMain::DropListOfMissingFiles() {
    // A list none of whose files is there has nothing to show; one missing file among others is told when
    // its turn comes.
    for (const QString& line : SlideList)
        if (QFileInfo::exists(ListLineField(line, 0))) return;
    SlideList.clear();
}

void TFormMain::ReportLeftOut(const TLeftOut& leftOut) {
    if (leftOut.empty()) return;
    QStringList names, details;
    for (const auto& [path, reason] : leftOut) {
        names << path;
        details << path + QLatin1Char('\n') + reason;
    }
    PromptBar1->showMessage(LangChanger1.TranslateMessage(QStringLiteral("Left out of the show:")) +
                            QLatin1Char(' ') + names.join(QStringLiteral(", ")));
    TSdlAudioBackend::GiveNotice(
        LangChanger1.TranslateMessage(QStringLiteral("These files were left out of the show:")) +
        QStringLiteral("\n\n") + details.join(QStringLiteral("\n\n")));
}

void TFormMain::ReportNothingToShow(const QString& path, bool listFile) {
    QString text, why;
    if (!QFileInfo::exists(path))
        text = QStringLiteral("The file or folder does not exist:");
    else if (listFile)
        text = QStringLiteral("The list file holds no picture that can be shown:");
    else if (QFileInfo(path).isDir() && !(why = FileOps::FolderReadError(path)).isEmpty())
        text = QStringLiteral("The folder cannot be read:");
    else
        text = QStringLiteral("The folder holds no pictures:");
    text = LangChanger1.TranslateMessage(text) + QLatin1Char(' ') + path;
    if (!why.isEmpty()) text += QStringLiteral(" (") + why + u')';
    ReportInCaption(BuildWindowCaption(ApplicationTitle, -1, 0, text), text);
}

void TFormMain::UnwatchFolders() {
    fWatchedFolder.clear();
    if (!FolderMonitor1->directories().isEmpty()) FolderMonitor1->removePaths(FolderMonitor1->directories());
}

void TFormMain::WatchFolder(const QString& path) {
    UnwatchFolders();
    const QString folder = QFileInfo(path).isDir() ? path : Paths::ExtractFilePath(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    fWatchedFolder = folder;
    WatchSubfolders();
}

void TFormMain::WatchSubfolders() {
    if (fWatchedFolder.isEmpty()) return;
    QStringList dirs{fWatchedFolder};
    if (Settings.IncludeSubfolders) {
        QDirIterator it(fWatchedFolder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) dirs << it.next();
    }
    const QStringList watched = FolderMonitor1->directories();
    const QSet<QString> known(watched.begin(), watched.end());
    QStringList fresh;
    for (const QString& dir : dirs)
        if (!known.contains(dir)) fresh << dir;
    if (!fresh.isEmpty()) FolderMonitor1->addPaths(fresh);
}

bool TFormMain::ListFolder(const QString& path, QStringList& target, bool processMessages) {
    // Listing with message processing lets other handlers run meanwhile; they see the old list until the
    // new one is complete, and a second listing is refused rather than nested.
    if (fListing) return false;
    fListing = true;
    if (Settings.file_mask.isEmpty()) Settings.file_mask = QString::fromLatin1(DefaultFileMask);
    TListFolderOptions options;
    options.fileMask = Settings.file_mask;
    options.includeSubfolders = Settings.IncludeSubfolders;
    options.dedupe = MonitorDedupe;
    if (processMessages) options.processMessages = [] { QCoreApplication::processEvents(); };
    options.progress = [this](int count, const QString& folder) {
        SetWindowCaption(ApplicationTitle + QStringLiteral(" [Files: ") + QString::number(count) +
                         QStringLiteral("] ") + folder);
    };
    QStringList listed = target;
    ListFolderFiles(path, listed, options);
    target.swap(listed);
    fListing = false;
    if (fCloseAfterListing) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return true;
}

void TFormMain::EnableNavigation() {
    for (QAction* a :
         {ButtonLeft, ButtonStart, ButtonRight, Rotate90ccw, Rotate180, Rotate90cw, ButtonFullscr})
        a->setEnabled(true);
}

void TFormMain::FirstSlideRule() {
    if (SlideList.isEmpty()) {
        CurrentSlideIndex = -1;
    } else if (Settings.Random) {
        ShowRandomSlide();
    } else {
        CurrentSlideIndex = ResumedIndex(0);
        ShowSlide();
    }
}

void TFormMain::ButtonOpenClick() {
    if (fListing) return;
    const bool wasEnabled = Timer1->isActive();
    Timer1->stop();
    CurrentRotation.clear();
    ImageView1->AbortTransition();
    TFormBrowseFolder dialog(this);
    const int result = ShowModalForm(dialog, FormBrowseFolder, [](TFormBrowseFolder& form) {
        QString filter = form.FilterComboBox1->Filter();
        for (const QString& name :
             {QStringLiteral("All graphics"), QStringLiteral("TIFF Bitmap"), QStringLiteral("JPEG Bitmap")})
            filter.replace(name, TranslateMessage(name), Qt::CaseInsensitive);
        form.FilterComboBox1->SetFilter(filter);
    });
    if (result != QDialog::Accepted) {
        if (wasEnabled) Timer1->start();
        return;
    }
    const QString chosen = dialog.JvDirectoryEdit1->text();
    ClearSlideList();
    CurrentTrack = -1;
    PromptBar1->clearMessage();
    if (!chosen.isEmpty()) OpenedPath = chosen;
    Settings.file_mask = dialog.FilterComboBox1->Mask();
    Settings.LastFolder = OpenedPath;
    const bool listFile = IsListFile(OpenedPath);
    if (listFile) {
        // A folder watched before must not replace the list file's slides by its own files.
        UnwatchFolders();
        TListFileContent content;
        if (!ReadListFileOrReport(OpenedPath, content)) return;
        for (const QString& line : content.slides)
            if (IsShowableFile(ListLineField(line, 0))) SlideList << line;
        DropListOfMissingFiles();
        FirstSlideRule();
    } else {
        if (Settings.FolderMonitor) {
            WatchFolder(OpenedPath);
            ButtonStartClick();
        } else {
            UnwatchFolders();
        }
        ClearSlideList();
        QStringList listed;
        ListFolder(OpenedPath, listed, true);
        SortSlideList(listed, Settings.SortFiles);
        SlideList = listed;
        FirstSlideRule();
    }
    if (!SlideList.isEmpty()) EnableNavigation();
    if (!Settings.ImagesPerSlide) SetCaption(OpenedPath);
    if (SlideList.isEmpty()) ReportNothingToShow(OpenedPath, listFile);
}

void TFormMain::StopShowAtEnd() {
    Timer1->stop();
    if (Settings.SoundSynhroMode != 0) CurrentSlideIndex = 0;
    ButtonStartClick();
    StopMusic();
    if (ExitAtEndSwitch) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TFormMain::ButtonRightClick() {
    fLastMove = TShowMove::Next;
    if (fDeletedFollows) {
        fDeletedFollows = false;
        // The deleted picture is still on screen: the line that followed it is shown, and after the last
        // line the first (with repeat) or the new last one; an emptied list shows the empty view.
        if (SlideList.isEmpty()) {
            ShowEmptyList();
        } else {
            if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size())
                CurrentSlideIndex = Settings.Repeat ? 0 : int(SlideList.size()) - 1;
            ShowSlide();
        }
        FirstShowPending = false;
        return;
    }
    if (const std::optional<int> next =
            SlideAfter(ShowPlace(Settings, int(SlideList.size()), CurrentSlideIndex))) {
        CurrentSlideIndex = *next;
        if (!SlideList.isEmpty()) ShowSlide();
    } else if (ShowRunning() && !Settings.FolderMonitor) {
        StopShowAtEnd();
    }
    FirstShowPending = false;
}

void TFormMain::ButtonLeftClick() {
    // In random order Previous goes back to the slide shown before the last jump, once; passing over a
    // slide from there draws again.
    fLastMove = Settings.Random && !Settings.ImagesPerSlide ? TShowMove::Random : TShowMove::Previous;
    if (fDeletedFollows) {
        fDeletedFollows = false;
        // The deleted picture is still on screen: with no line before it, the list as it now stands is shown.
        if (SlideList.isEmpty()) {
            ShowEmptyList();
            FirstShowPending = false;
            return;
        }
        if (CurrentSlideIndex <= 0 && !Settings.Repeat) {
            CurrentSlideIndex = 0;
            ShowSlide();
            FirstShowPending = false;
            return;
        }
    }
    if (const std::optional<int> before =
            SlideBefore(ShowPlace(Settings, int(SlideList.size()), CurrentSlideIndex))) {
        CurrentSlideIndex = *before;
        if (Settings.Random && !Settings.ImagesPerSlide) CurrentSlideIndex = PreviousSlideIndex;
        if (SlideList.isEmpty())
            CurrentSlideIndex = 0;
        else
            ShowSlide();
    } else if (ShowRunning()) {
        StopShowAtEnd();
    }
    FirstShowPending = false;
}

void TFormMain::ShowRandomSlide() {
    fLastMove = TShowMove::Random;
    if (CurrentSlideIndex >= 0) PreviousSlideIndex = CurrentSlideIndex;
    CurrentSlideIndex = PickRandomIndex(int(SlideList.size()), RandomHistory, TRandom::Global());
    if (RandomResumePending) {
        if (QFileInfo(Settings.AutoFolder).isFile())
            CurrentSlideIndex = std::max(IndexOfNoCase(SlideList, Settings.AutoFolder), 0);
        RandomResumePending = false;
    }
    AddToRandomHistory(RandomHistory, CurrentSlideIndex, int(SlideList.size()));
    ShowSlide();
    FirstShowPending = false;
}

void TFormMain::UpdateShowState() {
    CurrentRotation.clear();
    SetStartLook(Settings.Timed);
    switch (SlideTimerState(Settings, !SlideList.isEmpty())) {
    case TSlideTimerState::Running:
        Timer1->setInterval(SlideInterval(Settings.SoundSynhroMode, int(SlideList.size()), TotalSoundLength,
                                          CurrentSlideInterval, Settings.ShowDelay));
        if (!Timer1->isActive()) Timer1->start();
        break;
    case TSlideTimerState::Stopped:
        Timer1->stop();
        break;
    case TSlideTimerState::Unchanged:
        break;
    }
    // The play list starts with the first show state after it was reset, and a one-track list replays here.
    if (FormSound) FormSound->UpdateShowStateMusic();
}

void TFormMain::Timer1Timer() {
    if (VideoSlide) return;
    StopVideo(false);
    Timer1->setInterval(SlideInterval(Settings.SoundSynhroMode, int(SlideList.size()), TotalSoundLength,
                                      CurrentSlideInterval, Settings.ShowDelay));
    FirstShowPending = false;
    // A slide still on its way counts as its transition: the tick is passed over (in the music-synchronised
    // mode the show moves on, and the next display supersedes that decode).
    if (ImageView1->TransitionRunning() || fSlideLoading) {
        if (TickWaitsForSlide(Settings)) return;
        ImageView1->AbortTransition();
    }
    MakeShowMove(*this, TickMove(Settings));
}

void TFormMain::ButtonStartClick() {
    if (StartRewindsShow(Settings, int(SlideList.size()), CurrentSlideIndex)) {
        CurrentSlideIndex = 0;
        CurrentTrack = -1;
        ShowSlide();
    }
    if (!ShowRunning()) {
        TRandom::Global().SeedFromClock();
        SetStartLook(true);
        Settings.Timed = true;
        UpdateShowState();
        DecodeNextSlideAhead();
    } else {
        SetStartLook(false);
        Settings.Timed = false;
        Timer1->stop();
        if (Settings.SoundSynhroMode != 0) StopMusic();
        StopVideo(true);
    }
}

void TFormMain::StopMusic() {
    if (FormSound && FormSound->MediaPlayer1->Mode() == mpPlaying) FormSound->MediaPlayer1->Stop();
}

void TFormMain::ButtonSoundClick() {
    MusicPlaying = false;
    Timer1->stop();
    FormSound->MediaPlayer1->SetNotify(false);
    StopMusic();
    LangChanger1.SetLanguage(Settings.Language);
    LangChanger1.TranslateForm(FormSound);
    FormSound->exec();
    MusicPlaying = true;
    CurrentTrack = -1;
    FormSound->MediaPlayer1->SetNotify(true);
    Timer1->start();
}

void TFormMain::ButtonOptionsClick() {
    // No slide change and no play list under the dialog.
    Timer1->stop();
    MusicPlaying = false;
    if (FormSound) FormSound->MediaPlayer1->SetNotify(false);
    StopMusic();
    // The dialog starts from the window's place on screen; the window goes where the settings say after it.
    StoreWindowPlacement();
    // What follows runs after OK and after Cancel alike: some controls have written their settings at
    // once.
    {
        TFormOptions dialog(this);
        ShowModalForm(dialog, FormOptions);
    }
    ApplyWindowPlacement();
    // The next start's single-instance test reads this before the rest of the settings.
    QString error;
    if (!WriteOneCopy(Settings.OneCopy, &error))
        TApplication::ShowException(
            LangChanger1.TranslateMessage(QStringLiteral("An error occurred saving the registry keys (2)")));
    // Pictures are loaded with the orientation setting of the moment; nothing is held here.
    // A picture enlarged or reduced beyond what the settings now allow goes back to its true size.
    if (!Settings.Enlarge && ImageView1->Zoom() > 100.0) ImageView1->SetZoom(100.0);
    if (!Settings.Reduce && ImageView1->Zoom() < 100.0) ImageView1->SetZoom(100.0);
    // Buttons, caption bar and status bar as the settings now say.
    TBToolbar1->setIconSize(Settings.SmallButtons ? QSize(24, 24) : QSize(32, 32));
    TBToolWindow1->setVisible(Settings.ShowCaption);
    PromptBar1->setVisible(Settings.ShowThePromptBar && !ScreenSaverMode);
    // The skin and the background follow, whether the skin is on or off; the slide on screen stays.
    SkinData1.LoadFromStore(Settings.SkinIndex);
    SkinData1.SetActive(Settings.UseSkin);
    ApplySkinAndBackground();
    // A music-synchronised show does not go on by itself after the dialog.
    if (Settings.SoundSynhroMode != 0) {
        if (ShowRunning()) {
            SetStartLook(false);
            Settings.Timed = false;
        }
    } else {
        UpdateShowState();
    }
    // The play list is heard again, from its first track.
    MusicPlaying = true;
    CurrentTrack = -1;
    if (FormSound) FormSound->MediaPlayer1->SetNotify(true);
    // A language chosen in the dialog takes effect at once.
    LangChanger1.SetLanguage(Settings.Language);
    LangChanger1.TranslateForm(this);
}

void TFormMain::Goto1Click() {
    if (SlideList.isEmpty()) return;
    // No slide change while the dialog is open; Cancel gives the timer its state back.
    const bool wasEnabled = Timer1->isActive();
    Timer1->stop();
    TFormGotoPage dialog(this);
    const int count = int(SlideList.size());
    const int result = ShowModalForm(dialog, FormGotoPage, [this, count](TFormGotoPage& form) {
        form.Fill(count, CurrentSlideIndex, LangChanger1.TranslateMessage(QStringLiteral("of")));
    });
    const int chosen = dialog.ChosenIndex();
    if (result == QDialog::Accepted && chosen >= 0 && chosen < SlideList.size()) {
        CurrentSlideIndex = chosen;
        ShowSlide();
    } else if (wasEnabled) {
        Timer1->start();
    }
}

void TFormMain::StartFromList() {
    // A list handed over must not be rewritten from a folder watched before: only a folder the user opened
    // as a folder is listed again.
    UnwatchFolders();
    if (SlideList.isEmpty()) return;
    EnableNavigation();
    CurrentSlideIndex = 0;
    CurrentSlidePath = ListLineField(SlideList[0], 0);
    OpenedPath = QFileInfo(CurrentSlidePath).absolutePath();
    ShowSlide();
    SetCaptionText(LabelCaption, CurrentSlidePath, fLoadedIOParams, Settings);
    SetCaption(ListLineField(SlideList[0], 0));
}

void TFormMain::FolderMonitor1Notifications0Change() {
    if (fListing) {
        // A change during a listing is picked up by a fresh notification once the listing ends.
        QMetaObject::invokeMethod(this, &TFormMain::FolderMonitor1Notifications0Change, Qt::QueuedConnection);
        return;
    }
    // The folder being watched is listed again; only a folder the user opened as a folder is watched.
    if (fWatchedFolder.isEmpty()) return;
    // A sub-folder made since (a camera import makes one per batch) is watched before it is listed: what
    // arrives in it later is reported, and what arrived before is in this listing.
    WatchSubfolders();
    MonitorDedupe = true;
    QStringList fresh;
    if (!ListFolder(fWatchedFolder, fresh, true)) return;
    const QStringList added =
        ReconcileMonitoredList(SlideList, fresh, Settings.FolderMonitorMode, CurrentSlideIndex);
    if (Settings.FolderMonitorMode2 == 1) PrintMonitoredFiles(added);
    if (!SlideList.isEmpty() && CurrentSlideIndex == -1) {
        CurrentSlideIndex = 0;
        EnableNavigation();
        ShowSlide();
    }
}

void TFormMain::PrintMonitoredFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    // An unattended show is never stopped by a box: what cannot be printed is said in the status bar.
    if (!PrinterInstalled()) {
        if (!fNoPrinterNoted)
            PromptBar1->showMessage(LangChanger1.TranslateMessage(
                QStringLiteral("No printer is installed: new pictures are shown, not printed.")));
        fNoPrinterNoted = true;
        return;
    }
    const TPrintLayout layout = PrintLayoutFromSettings(Settings);
    for (const QString& line : files) {
        const std::unique_ptr<TPrinter> printer = OpenProgramPrinter();
        const TPrintOutcome outcome =
            PrintPictures(*printer, QStringLiteral("Quorvane - Monitoring"), {ListLineField(line, 0)}, layout,
                          Settings.AutoOrientation);
        if (!outcome.Error.isEmpty())
            PromptBar1->showMessage(outcome.Error);
        else if (!outcome.Unreadable.isEmpty())
            PromptBar1->showMessage(LangChanger1.TranslateMessage(QStringLiteral(
                                        "This picture could not be read and was not printed:")) +
                                    QLatin1Char(' ') + outcome.Unreadable.first());
    }
}

void TFormMain::ShowLoadedPicture(TSlidePicture& picture) {
    fLoadedIOParams = picture.Params;
    fLoadedParams.GIF_ImageCount = picture.Params.GIF_ImageCount;
    fLoadedParams.ImageDelayTime = picture.Params.ImageDelayTime;
    fSourceScale = picture.Scale;
    fUnrotated = picture.Bitmap;
    ImageView1->IEBitmap() = std::move(picture.Bitmap);
    ImageView1->SetSourceScale(picture.Scale);
    ImageView1->Update();
}

void TFormMain::ApplyRotation(TIEBitmap& bmp, const QString& code) {
    if (bmp.IsEmpty()) return;
    if (code == QLatin1String("m90"))
        TImageProc::Rotate(bmp, 270);
    else if (code == QLatin1String("p90"))
        TImageProc::Rotate(bmp, 90);
    else if (code == QLatin1String("p180"))
        TImageProc::Rotate(bmp, 180);
}

QSize TFormMain::ShownOriginalSize() const {
    const QSize upright = UprightOriginalSize(fLoadedIOParams, Settings.AdjustOrientation);
    const bool quarter = fShownRotation == QLatin1String("m90") || fShownRotation == QLatin1String("p90");
    return quarter ? upright.transposed() : upright;
}

void TFormMain::DrawOverlays(TIEBitmap& picture) {
    // Sizes and offsets count in the original picture's pixels: the shown picture stands for the original's
    // full height, whatever size it was decoded or cut at.
    QSize units;
    const int originalHeight = ShownOriginalSize().height();
    if (originalHeight > 0 && !picture.IsEmpty())
        units = QSize(int(std::lround(double(picture.Width()) * originalHeight / picture.Height())),
                      originalHeight);
    if (Settings.WatermarkEnable)
        DrawTextOverlay(picture, CurrentSlidePath, fLoadedIOParams, Settings, units);
    if (Settings.wmi_enable) DrawImageWatermark(picture, Settings, units);
}

void TFormMain::StopViewMotion() {
    // Aborting the slide's transition starts its motion; aborting again ends that too.
    for (int i = 0; i < 3 && ImageView1->TransitionRunning(); ++i) ImageView1->AbortTransition();
}

void TFormMain::EnsureShownResolution() {
    // A slide on its way is decoded for the view as it is now.
    if (fSlideLoading || ImageView1->TransitionRunning() || fUnrotated.IsEmpty() ||
        CurrentSlidePath.isEmpty() || VideoSlide || Settings.ImagesPerSlide)
        return;
    const QSize original = UprightOriginalSize(fLoadedIOParams, Settings.AdjustOrientation);
    const TDecodeRequest request = ImageView1->AutoFit()
                                       ? SlideDecodeRequest(ImageView1->size(), fShownRotation, Settings)
                                       : ZoomDecodeRequest(original, ImageView1->Zoom());
    if (!NeedsLargerDecode(QSize(fUnrotated.Width(), fUnrotated.Height()), original, request)) return;
    // Decoded again on a worker at the size the view now needs; the smaller picture stays until then.
    const QString path = CurrentSlidePath;
    const bool adjust = Settings.AdjustOrientation;
    SlideLoader->Start<TSlidePicture>(
        [path, request, adjust] { return ReadSlidePicture(path, request, adjust, false, true); },
        [this, path](TSlidePicture& picture) { ShowLargerDecode(path, picture); });
}

void TFormMain::ShowLargerDecode(const QString& path, TSlidePicture& picture) {
    if (fSlideLoading || path != CurrentSlidePath || fUnrotated.IsEmpty()) return;
    if (!picture.Ok) {
        PromptBar1->showMessage(picture.Error, kSlideMessageMs);
        return;
    }
    // Turned and written over as before; what is shown and where stays, since the view counts zoom and
    // scrolling in the original's pixels.
    TIEBitmap loaded = std::move(picture.Bitmap);
    fLoadedIOParams = picture.Params;
    fSourceScale = picture.Scale;
    fUnrotated = loaded;
    ApplyRotation(loaded, fShownRotation);
    if (!fMotionPicture.IsEmpty()) fMotionPicture = loaded;
    DrawOverlays(loaded);
    ImageView1->IEBitmap() = std::move(loaded);
    ImageView1->SetSourceScale(picture.Scale);
    ImageView1->Update();
}

int TFormMain::RandomEffect() {
    return RandomCheckedEffect();
}

const QStringList& TFormMain::SlideLines() const {
    return SlideList;
}

void TFormMain::SetSlideLines(const QStringList& lines) {
    SlideList = lines;
    RandomHistory.clear();
}

void TFormMain::SetCurrentSlide(int index) {
    CurrentSlideIndex = index;
}

QString TFormMain::LastOpenedPath() const {
    return OpenedPath;
}

QString TFormMain::ViewedFolder() const {
    const QString opened = TMainWindowLink::ViewedFolder();
    if (!opened.isEmpty() || CurrentSlidePath.isEmpty()) return opened;
    const QFileInfo shown(QFileInfo(CurrentSlidePath).absolutePath());
    return shown.isDir() ? shown.absoluteFilePath() : QString();
}

QString TFormMain::ProgramTitle() const {
    return ApplicationTitle;
}

QString TFormMain::ProgramVersion() const {
    return VersionString;
}

QWidget* TFormMain::LinkWindow() {
    return this;
}

QWidget* TFormMain::LinkView() {
    return ImageView1;
}

TLangChanger& TFormMain::LinkTranslator() {
    return LangChanger1;
}

void TFormMain::StopSlideTimer() {
    Timer1->stop();
}

void TFormMain::PassOverBusySlide() {
    if (++fBusyPassOvers > SlideList.size()) {
        fBusyPassOvers = 0;
        return;
    }
    // The same way as the move that came here, so every slide that can be shown stays reachable from both
    // sides; a slide shown or asked for meanwhile is not passed over.
    const int index = CurrentSlideIndex;
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (CurrentSlideIndex != index || fSlideLoading || SlideList.isEmpty()) return;
            MakeShowMove(*this, fLastMove);
        },
        Qt::QueuedConnection);
}

void TFormMain::ShowEmptyList() {
    StopVideo(false);
    fSlideLoading = false;
    SlideLoader->Cancel();
    CurrentSlideIndex = -1;
    CurrentSlidePath.clear();
    fUnrotated.Clear();
    fMotionPicture.Clear();
    ImageView1->Blank();
    LabelCaption->clear();
    SetCaption(OpenedPath);
}

void TFormMain::ShowSlide() {
    fDeletedFollows = false;
    // A video of the slide before stops here.
    StopVideo(false);
    FirstShowPending = false;
    // This display supersedes the decode of an earlier one, whose picture is never shown; a decode ahead of
    // this very slide is taken over below.
    fSlideLoading = false;
    SlideLoader->Cancel(true);
    if (Settings.ImagesPerSlide) {
        ShowMultipleSlide();
        return;
    }
    // The slide's own interval counts once its line is read; an index outside the list starts again at the
    // first line.
    CurrentSlideInterval = 0;
    if (SlideList.isEmpty()) return;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) CurrentSlideIndex = 0;
    // What the slide's line says: its path, rotation, effect and interval.
    const QString line = SlideList[CurrentSlideIndex];
    TSlideShowing slide;
    slide.Path = CurrentSlidePath = ListLineField(line, 0);
    slide.Rotation = CurrentRotation = ListLineField(line, 1);
    slide.EffectText = ListLineField(line, 2);
    slide.Interval = CurrentSlideInterval = ToIntOr(ListLineField(line, 3), 0);
    const QString ext = Paths::LowerExt(slide.Path);
    slide.Video =
        ext == QLatin1String(".avi") || ext == QLatin1String(".mp4") || ext == QLatin1String(".mkv");

    // A file that is gone, or of no kind that can be shown: in a monitored folder its line goes and the show
    // moves on, else the caption says the file is not found.
    if (!IsShowableFile(slide.Path) || !QFileInfo::exists(slide.Path)) {
        SetUpViewForSlide();
        VideoSlide = AnimatedGifSlide = false;
        if (Settings.FolderMonitor) {
            SlideList.removeAt(CurrentSlideIndex);
            if (CurrentSlideIndex >= SlideList.size()) CurrentSlideIndex = 0;
            if (!SlideList.isEmpty()) {
                // The next line is shown from the event loop, so a run of vanished files never nests.
                QMetaObject::invokeMethod(this, &TFormMain::ShowSlide, Qt::QueuedConnection);
                return;
            }
            CurrentSlideIndex = 0;
        } else {
            SetWindowCaption(QStringLiteral(" File ") + slide.Path + QStringLiteral(" is NOT FOUND"));
        }
        FinishDisplay();
        return;
    }
    // The rotate commands show the picture already there again.
    if (KeepLoadedImage) {
        PresentSlide(slide, nullptr);
        return;
    }
    // The busy test and the decode run on a worker; the picture shown stays, and its transition or motion
    // runs on, until the new one is ready. A video is only tested for being busy: it shows its frames once
    // playback starts.
    slide.View = ImageView1->size();
    const TDecodeRequest request = SlideDecodeRequest(slide.View, slide.Rotation, Settings);
    const bool adjust = Settings.AdjustOrientation;
    const QString path = slide.Path;
    const bool decode = !slide.Video;
    // The file decoded ahead, when it is still as it was then, is shown at once.
    const QString key = decode ? SlideDecodeKey(path, request, adjust) : QString();
    fSlideLoading = true;
    SlideLoader->Start<TSlidePicture>(
        [path, request, adjust, decode] { return ReadSlidePicture(path, request, adjust, true, decode); },
        [this, slide](TSlidePicture& picture) {
            fSlideLoading = false;
            PresentSlide(slide, &picture);
        },
        key);
}

int TFormMain::NextTickIndex() const {
    const int count = int(SlideList.size());
    if (!Settings.Timed || Settings.ImagesPerSlide || count == 0 || CurrentSlideIndex < 0 ||
        CurrentSlideIndex >= count)
        return -1;
    const TShowPlace place = ShowPlace(Settings, count, CurrentSlideIndex);
    switch (TickMove(Settings)) {
    case TShowMove::Next:
        if (fDeletedFollows) return CurrentSlideIndex;
        return SlideAfter(place).value_or(-1);
    case TShowMove::Previous:
        // In random order Previous goes back to the slide shown before the last jump.
        if (Settings.Random) return -1;
        return SlideBefore(place).value_or(-1);
    default:
        return -1;
    }
}

void TFormMain::DecodeNextSlideAhead() {
    const int next = NextTickIndex();
    if (next < 0 || next == CurrentSlideIndex || VideoSlide || AnimatedGifSlide) return;
    // The tick's transition draws into memory taken now, during the delay, not at the tick.
    if (Settings.EnableTransition) ImageView1->ReserveTransitionMemory();
    const QString line = SlideList[next];
    const QString path = ListLineField(line, 0);
    const QString ext = Paths::LowerExt(path);
    if (ext == QLatin1String(".avi") || ext == QLatin1String(".mp4") || ext == QLatin1String(".mkv") ||
        !IsShowableFile(path))
        return;
    const TDecodeRequest request = SlideDecodeRequest(ImageView1->size(), ListLineField(line, 1), Settings);
    const bool adjust = Settings.AdjustOrientation;
    const QString key = SlideDecodeKey(path, request, adjust);
    if (key.isEmpty() || key == SlideLoader->AheadKey()) return;
    // The busy test is the key's: a file touched lately gets none, and one changed meanwhile another key.
    SlideLoader->DecodeAhead<TSlidePicture>(
        key, [path, request, adjust] { return ReadSlidePicture(path, request, adjust, false, true); });
}

void TFormMain::SetUpViewForSlide() {
    // The view's filter and fit as the settings say; a panorama keeps its size for the pan, with no scroll
    // bars.
    ImageView1->SetZoomFilter(TResampleFilter(Settings.ZoomFilter));
    if (Settings.PanoramaMode) {
        ImageView1->SetFitMode(false, false);
        ImageView1->SetScrollBars(ssNone);
    } else {
        ImageView1->SetFitMode(Settings.Reduce, Settings.Enlarge);
        ImageView1->SetScrollBars(ssBoth);
    }
    ImageView1->Fit();
}

void TFormMain::PresentSlide(const TSlideShowing& slide, TSlidePicture* loaded) {
    // What the slide's line said, also when the show state was updated while the picture was on its way.
    CurrentSlidePath = slide.Path;
    CurrentRotation = slide.Rotation;
    CurrentSlideInterval = slide.Interval;
    const QString ext = Paths::LowerExt(slide.Path);
    SetUpViewForSlide();
    // The transition starts from the picture now on screen; the first slide has none.
    if (!FirstDisplay) ImageView1->PrepareTransition();
    // The picture read for the slide; after a rotate command, the one already there.
    if (loaded) {
        if (loaded->Busy) {
            VideoSlide = AnimatedGifSlide = false;
            PassOverBusySlide();
            return;
        }
        fBusyPassOvers = 0;
        if (slide.Video) {
            ImageView1->IEBitmap().Clear();
            ImageView1->SetSourceScale(1.0);
            fUnrotated.Clear();
            fSourceScale = 1.0;
            fLoadedParams = {};
            fLoadedIOParams = {};
        } else if (!loaded->Ok) {
            // A damaged picture is passed over like a busy one; the caption says what happened.
            const QString text = QStringLiteral(" File ") + slide.Path + QLatin1Char(' ') +
                                 LangChanger1.TranslateMessage(QStringLiteral("cannot be read")) +
                                 QStringLiteral(": ") + loaded->Error;
            ReportInCaption(text, text.trimmed(), kSlideMessageMs);
            VideoSlide = AnimatedGifSlide = false;
            PassOverBusySlide();
            return;
        } else {
            ShowLoadedPicture(*loaded);
            // The view changed size while the picture was on its way: it may need more pixels.
            if (ImageView1->size() != slide.View) fResolutionCheck->start();
        }
        Settings.AutoFolder = slide.Path;
    } else if (!fUnrotated.IsEmpty()) {
        ImageView1->IEBitmap() = fUnrotated;
        ImageView1->SetSourceScale(fSourceScale);
    }
    // An animation (a GIF or WebP picture of several frames) and a video play once the transition ends.
    const bool animationFile = ext == QLatin1String(".gif") || ext == QLatin1String(".webp");
    AnimatedGifSlide = animationFile && fLoadedParams.GIF_ImageCount >= 2;
    VideoSlide = slide.Video;
    // The first slide has no transition to paint it.
    if (FirstDisplay) ImageView1->Update();
    // A panorama fills the view's height; the pan moves along its width.
    if (Settings.PanoramaMode && !ImageView1->IEBitmap().IsEmpty()) ImageView1->FitToHeight();
    // Turned as the slide's line says.
    ApplyRotation(ImageView1->IEBitmap(), CurrentRotation);
    fShownRotation = CurrentRotation;
    // The motion after the transition shows this same picture: the slide is decoded once.
    const bool motion = SlidesPan(Settings) || SlidesZoom(Settings);
    fMotionPicture = motion ? ImageView1->IEBitmap() : TIEBitmap();
    // The line's effect, else the settings' (a random one among those checked in the transition list).
    CurrentEffect = ChooseEffect(slide.EffectText, Settings.Effect, KeepLoadedImage,
                                 Settings.EnableTransition, [this] { return RandomEffect(); });
    // The first frame of the pan or the zoom.
    TIEBitmap& picture = ImageView1->IEBitmap();
    MakeMotionStartFrame(picture, Settings, float(ViewAspectRatio), CurrentSlideIndex, ImageView1->size());
    ImageView1->Update();
    // The window caption and the caption bar name the slide; a picture only shown again after a rotate
    // command keeps the caption bar's text.
    SetCaption(CurrentSlidePath);
    if (!KeepLoadedImage) SetCaptionText(LabelCaption, CurrentSlidePath, fLoadedIOParams, Settings);
    // In full screen the background may take the picture's average colour.
    if (FullScreenActive && Settings.backcolor_auto && !picture.IsEmpty()) {
        ImageView1->SetBackground(TImageProc::CalcAverageRGB(picture, 500));
        ImageView1->SetBackgroundStyle(TImageView::iebsSolid);
    }
    // Text overlay and picture watermark, drawn into the shown picture.
    DrawOverlays(ImageView1->IEBitmap());
    ImageView1->Update();
    // The main program runs effect 1 in place of effects 214 and 246; the first display and a video run no
    // transition.
    if (CurrentEffect == 214 || CurrentEffect == 246) CurrentEffect = 1;
    const bool runs = !FirstDisplay && !VideoSlide && CurrentEffect != 0;
    if (!FirstDisplay && !VideoSlide)
        ImageView1->RunTransition(TIETransitionType(CurrentEffect), Settings.Duration);
    // Without a transition no end event comes: videos and animations start here, once this display has
    // finished (so the show state set below does not undo the animation's timing).
    if (!runs && (slide.Video || animationFile)) {
        const int index = CurrentSlideIndex;
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                if (CurrentSlideIndex == index && !fSlideLoading) ImageView1Stop();
            },
            Qt::QueuedConnection);
    }
    fPanMotionStarted = fZoomMotionStarted = false;
    FinishDisplay();
}

void TFormMain::FinishDisplay() {
    // What every display ends with, a shown picture's and a missing file's alike.
    CurrentRotation.clear();
    // A rotated picture may need more pixels than were decoded for the way it stood before.
    if (KeepLoadedImage) fResolutionCheck->start();
    KeepLoadedImage = false;
    FirstDisplay = false;
    if (Settings.SoundSynhroMode == 0) UpdateShowState();
    ZoomChange();
    if (Settings.PanoramaMode && !ImageView1->TransitionRunning()) PanScrolling();
    Settings.SlideIndex = CurrentSlideIndex;
    DecodeNextSlideAhead();
}

void TFormMain::ImageView1Stop() {
    // The end of the slide's transition starts its motion.
    if ((Settings.PanoramaMode || Settings.ZoomMode) && !fPanMotionStarted && !fZoomMotionStarted)
        PanScrolling();
    // Animated pictures and videos play from here.
    if (AnimatedGifSlide || VideoSlide) StartPlayback();
}

void TFormMain::StartPlayback() {
    fTimerWasEnabled = Timer1->isActive();
    Timer1->stop();
    DShow->SetFileInput(CurrentSlidePath);
    DShow->SetEnableSampleGrabber(true);
    DShow->SetRenderAudio(true);
    if (!DShow->Connect()) {
        // A file that cannot be played ends at once, as if it had played through.
        VideoSlide = false;
        if (fTimerWasEnabled) Timer1->start();
        return;
    }
    DShow->Run();
    // An animation keeps the show running for one pass of its frames; a video holds it until its end.
    if (AnimatedGifSlide && !VideoSlide && fTimerWasEnabled) {
        Timer1->setInterval(std::max(1, fLoadedParams.ImageDelayTime * fLoadedParams.GIF_ImageCount));
        Timer1->start();
    }
}

void TFormMain::StopVideo(bool repaint) {
    DShow->Stop();
    if (DShow->GraphCreated()) {
        DShow->Disconnect();
        // A video no longer playing holds nothing up: the show's ticks count again.
        VideoSlide = false;
        if (repaint) ImageView1->Update();
    }
}

bool TFormMain::SlideTimerHeld() const {
    // A dialog that stopped the slide timer gives it back itself when it closes.
    return QApplication::activeModalWidget() != nullptr || (FormBrowse && FormBrowse->isVisible());
}

void TFormMain::ImageView1DShowNewFrame() {
    if (DShow->GraphCreated() && DShow->State() == TDShowState::Running && DShow->Duration() != 0) {
        DShow->GetSample(ImageView1->IEBitmap());
        ImageView1->Update();
    }
}

void TFormMain::ImageView1DShowEvent() {
    if (!DShow->GraphCreated()) return;
    int code = 0;
    while (DShow->GetEventCode(code)) {
        if (code != DShowEventComplete) continue;
        DShow->Stop();
        DShow->Disconnect();
        ImageView1->Update();
        VideoSlide = false;
        // The show goes on after the video only while it runs: a show stopped meanwhile stays on its slide.
        if (fTimerWasEnabled && Settings.Timed && !SlideTimerHeld()) Timer1->start();
        break;
    }
}

void TFormMain::PanScrolling() {
    const int duration = Settings.ShowDelay - Settings.Duration;
    if (ImageView1->height() <= 0 || ImageView1->width() <= 0) return; // no client area: no motion
    if (!SlidesPan(Settings) && !SlidesZoom(Settings)) return;
    ImageView1->PrepareTransition();
    // The picture the slide was decoded into, before its start frame was cut: no second decode.
    if (!fMotionPicture.IsEmpty()) {
        ImageView1->IEBitmap() = fMotionPicture;
        ImageView1->SetSourceScale(fSourceScale);
    }
    StartSlideMotion(*ImageView1, Settings, CurrentSlideIndex, ViewAspectRatio, duration, fPanMotionStarted,
                     fZoomMotionStarted);
}

void TFormMain::ZoomChange() {
    ImageView1->setCursor(ImageView1->Zoom() > 100.0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (fCursorHidden) ImageView1->setCursor(Qt::BlankCursor);
    ImageView1->setFocus();
}

void TFormMain::SetViewZoom(double percent) {
    // The user takes over from a running transition or motion.
    StopViewMotion();
    ImageView1->SetZoom(percent);
    ZoomChange();
    EnsureShownResolution();
}

void TFormMain::ZoomIn1Click() {
    SetViewZoom(ImageView1->Zoom() * 1.4142135623730951);
}

void TFormMain::ZoomOut1Click() {
    SetViewZoom(ImageView1->Zoom() * 0.7071067811865476);
}

void TFormMain::Zoom1001Click() {
    SetViewZoom(100.0);
}

void TFormMain::FitImage1Click() {
    StopViewMotion();
    ImageView1->SetFitMode(true, true);
    ImageView1->Fit();
    ZoomChange();
    EnsureShownResolution();
}

void TFormMain::RotateTo(const QString& code) {
    // The picture of a deleted file is no line of the list any more.
    if (fDeletedFollows || SlideList.isEmpty() || CurrentSlideIndex < 0 ||
        CurrentSlideIndex >= SlideList.size())
        return;
    // While the slide's picture is still on its way, the one shown is another's: the slide is read again
    // with its new rotation instead.
    KeepLoadedImage = !fSlideLoading;
    CurrentRotation = code;
    SlideList[CurrentSlideIndex] = SetListLineField(SlideList[CurrentSlideIndex], 1, code);
    ShowSlide();
}

void TFormMain::Rotate90cwClick() {
    RotateTo(QStringLiteral("m90"));
}
void TFormMain::Rotate90ccwClick() {
    RotateTo(QStringLiteral("p90"));
}
void TFormMain::Rotate180Click() {
    RotateTo(QStringLiteral("p180"));
}
void TFormMain::Rotate0Click() {
    RotateTo(QString());
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
    // A modifier pressed on its own is not a command and must not start the key guard before its key.
    switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        event->accept();
        if (ScreenSaverMode) close(); // a screen saver ends on any key
        return;
    default:
        break;
    }
    FormMainKeyDown(event->key(), event->modifiers());
    event->accept();
}

void TFormMain::FormMainKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (TimerKey->isActive()) return;
    TimerKey->start();
    if (ScreenSaverMode) {
        close();
        return;
    }
    const TShowKeyAction action = ShowKeyAction(key, shift, Settings, ViewerShowKeys);
    switch (action.command) {
    case TShowCommand::Escape:
        if (FullScreenActive)
            FullNormalScreenClick();
        else
            close();
        break;
    case TShowCommand::Move:
        MakeShowMove(*this, action.move);
        break;
    case TShowCommand::ShorterDelay:
    case TShowCommand::LongerDelay:
        Settings.ShowDelay = StepShowDelay(Settings.ShowDelay, action.command == TShowCommand::LongerDelay);
        break;
    case TShowCommand::StartStop:
        StartStopSlideShowClick();
        break;
    case TShowCommand::ZoomIn:
        ZoomIn1Click();
        break;
    case TShowCommand::ZoomOut:
        ZoomOut1Click();
        break;
    case TShowCommand::None:
        // The main program's own keys: Delete removes the shown picture's file, F1 opens the help.
        if (key == Qt::Key_Delete)
            DeleteCurrentSlide();
        else if (key == Qt::Key_F1)
            Content1Click();
        break;
    }
}

void TFormMain::TimerKeyTimer() {
    TimerKey->stop();
}

void TFormMain::EnterFullScreen() {
    TBToolbar1->hide();
    EnterShowFullScreen(this, fNormalPlacement, SavedBounds, FullScreenActive);
    StartCursorHiding();
    ApplyFullScreenBackground();
    raise();
    activateWindow();
}

void TFormMain::ApplyFullScreenBackground() {
    // One solid colour around the picture: the window's gradient or wallpaper does not come along.
    ImageView1->SetBackground(Settings.backcolor_auto && !ImageView1->IEBitmap().IsEmpty()
                                  ? TImageProc::CalcAverageRGB(ImageView1->IEBitmap(), 500)
                                  : ColorToQColor(Settings.BackgroundColorFull));
    ImageView1->SetBackgroundStyle(TImageView::iebsSolid);
}

void TFormMain::ButtonFullscrClick() {
    EnterFullScreen();
    ShowSlide();
    ImageView1->setFocus();
}

void TFormMain::FullNormalScreenClick() {
    if (!FullScreenActive) {
        ButtonFullscrClick();
        return;
    }
    TBToolbar1->show();
    SkinData1SkinChanged();
    SetCursorHidden(false);
    TimerHideCursor->stop();
    FullScreenActive = false;
    // Back to the state the window had before: maximised, or normal where the window manager had it (at
    // its saved bounds where no manager runs).
    LeaveWindowFullScreen(this, {SavedBounds, fNormalPlacement.Maximized});
    ShowSlide();
    if (Settings.Timed != ShowRunning()) ButtonStartClick();
}

void TFormMain::TimerHideCursorTimer() {
    if (FullScreenActive && !fCursorHidden) SetCursorHidden(true);
}

void TFormMain::SetCursorHidden(bool hidden) {
    fCursorHidden = hidden;
    if (hidden) {
        // The window's cursor is the status bar's and the caption bar's; the view has one of its own.
        setCursor(Qt::BlankCursor);
        ImageView1->setCursor(Qt::BlankCursor);
    } else {
        unsetCursor();
        ImageView1->setCursor(ImageView1->Zoom() > 100.0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    }
}

void TFormMain::StartCursorHiding() {
    // However full screen was entered: hidden at once, back on a move, hidden again once the mouse rests. The
    // pointer's place now is where a move is counted from.
    SetCursorHidden(true);
    fLastMouseX = QCursor::pos().x();
    TimerHideCursor->start();
}

void TFormMain::WindowMouseMove(QObject* over, const QMouseEvent& event) {
    const int x = event.globalPosition().toPoint().x();
    if (ScreenSaverMode) {
        if (over == ImageView1 && ++fScreenSaverMoves >= 11) close();
    } else if (FullScreenActive && fCursorHidden && MoveShowsPointer(fLastMouseX, x)) {
        SetCursorHidden(false);
        TimerHideCursor->start();
    }
    fLastMouseX = x;
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageView1 && event->type() == QEvent::Resize) fResolutionCheck->start();
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (ImageView1->height() > 0) ViewAspectRatio = float(ImageView1->width()) / float(ImageView1->height());
}

void TFormMain::ButtonExitClick() {
    close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (fListing) {
        // Closing in the middle of a listing waits for it to finish.
        fCloseAfterListing = true;
        event->ignore();
        return;
    }
    // Unsaved changes in the browser's preview are offered for saving first; Cancel keeps the program open.
    if (FormBrowse && !FormBrowse->PreviewReplaceGate()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFormMain::FormClose() {
    if (fClosed) return;
    fClosed = true;
    // A decode still running is left to finish on its own; its picture is never shown.
    fSlideLoading = false;
    SlideLoader->Cancel();
    StoreWindowPlacement();
    StopVideo(false);
    SetStartLook(false);
    TimedAtClose = Settings.Timed;
    Settings.Timed = false;
    Timer1->stop();
    StopMusic();
    ImageView1->Blank();
    SlideList.clear();
    RandomHistory.clear();
    if (toolBarArea(TBToolbar1) == Qt::TopToolBarArea)
        Settings.ToolbarPos = 0;
    else if (toolBarArea(TBToolbar1) == Qt::LeftToolBarArea)
        Settings.ToolbarPos = 2;
    Settings.PosLeft = Settings.WindowLeft;
    if (!fSettingsLoadFailed) SaveSettings();
}

void TFormMain::NextImageClick() {
    ButtonRightClick();
}
void TFormMain::PreviousImageClick() {
    ButtonLeftClick();
}

void TFormMain::StartStopSlideShowClick() {
    Settings.Timed = !Settings.Timed;
    UpdateShowState();
}

void TFormMain::HidetheStatusBar1Click() {
    Settings.ShowThePromptBar = false;
    PromptBar1->hide();
}

void TFormMain::Content1Click() {
    OpenHelpTopic(HelpContentsTopic);
}
void TFormMain::TBStartClick() {
    OpenHelpTopic(QStringLiteral("quick_start.htm"));
}

bool TFormMain::Ask(const QString& text) {
    if (QuestionHook) return QuestionHook(text);
    return ShowMessageBox(this, QMessageBox::Question, ApplicationTitle, text,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TFormMain::DeleteCurrentSlide() {
    if (CurrentSlidePath.isEmpty()) return;
    // The question may take a while: no slide change may slip in under it.
    const bool wasEnabled = Timer1->isActive();
    Timer1->stop();
    const int index = CurrentSlideIndex;
    const QString path = CurrentSlidePath;
    const QString text = LangChanger1.TranslateMessage(QStringLiteral("Are you sure you want to delete")) +
                         QLatin1Char(' ') + LangChanger1.TranslateMessage(QStringLiteral("the file")) +
                         QStringLiteral(", ") + path + QStringLiteral(" ?");
    if (Ask(text)) {
        QFile file(path);
        if (file.remove()) {
            if (index >= 0 && index < SlideList.size() && ListLineField(SlideList[index], 0) == path) {
                SlideList.removeAt(index);
                // The picture stays on screen until the next navigation, which shows the line that followed
                // it (now at the same index).
                fDeletedFollows = true;
            }
            // Nothing names the deleted file any more.
            CurrentSlidePath.clear();
            LabelCaption->clear();
            SetWindowCaption(BuildWindowCaption(ApplicationTitle,
                                                std::min(CurrentSlideIndex, int(SlideList.size()) - 1),
                                                int(SlideList.size()), QFileInfo(path).absolutePath()));
        } else {
            TApplication::ShowException(
                QStringLiteral("Cannot delete \"%1\": %2").arg(path, file.errorString()));
        }
    }
    if (wasEnabled) Timer1->start();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    JvDropTarget1DragDrop(paths);
    event->acceptProposedAction();
}

void TFormMain::JvDropTarget1DragDrop(const QStringList& paths) {
    // The pattern list of the open dialog's first filter, "All graphics".
    const QString mask =
        QStringLiteral("*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*."
                       "cur;*.png;*.wmf;*.emf;"
                       "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*."
                       "j2c;*.gif;*.qvrz;*.txt;"
                       "*.dds;*.wdp;*.jxr;*.hdp;*.heic;*.heif;*.heics;*.avcs;*.heifs;*.webp");
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            CollectFolderFiles(path, SlideList, mask);
        else if (MatchesFileMask(path, mask))
            SlideList << SlideLineForPath(path);
    }
    if (!SlideList.isEmpty()) {
        CurrentSlideIndex = 0;
        EnableNavigation();
        ShowSlide();
    }
}

void TFormMain::SkinData1SkinChanged() {
    ImageView1->Blank();
    ApplySkinAndBackground();
}

void TFormMain::ApplySkinAndBackground() {
    if (Settings.UseBackground)
        ApplyBackground();
    else
        ApplySkinBackground({ImageView1, {TBToolbar1, TBToolWindow1}, this, &SkinData1}, Settings);
    // The glyphs take the colour the bar's captions now have.
    UpdateToolBarGlyphs();
}

void TFormMain::ApplyBackground() {
    ::ApplyBackground({ImageView1, {TBToolbar1, TBToolWindow1}, this, &SkinData1}, Settings,
                      [] { return WallpaperFromFile(Settings.BackgroundImageFile); });
}

namespace {
// Creates a form only to save its texts into the language template, then frees it.
template <class TForm, class... Owner>
bool SaveTemplateOfForm(TLangChanger& translator, QString* error, Owner*... owner) {
    TForm form(owner...);
    return translator.SaveProperties(&form, skStringProperties, error);
}
// The same for a form the program keeps a pointer to: it holds again what it held before.
template <class TForm, class... Owner>
bool SaveTemplateOf(TLangChanger& translator, TForm*& pointer, QString* error, Owner*... owner) {
    TForm* const before = pointer;
    const bool saved = SaveTemplateOfForm<TForm>(translator, error, owner...);
    pointer = before;
    return saved;
}
} // namespace

void TFormMain::ButtonGetLanguageClick() {
    // The forms that live for the whole run are saved as they stand, then every other form of the program in
    // the order translators know; the template goes to the user's data folder.
    QString error;
    bool saved = true;
    for (QWidget* form : {static_cast<QWidget*>(this), static_cast<QWidget*>(FormSound),
                          static_cast<QWidget*>(FormTransitionList)})
        saved = saved && (!form || LangChanger1.SaveProperties(form, skStringProperties, &error));
    saved = saved && SaveTemplateOf(LangChanger1, FormAbout, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormDescription, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormOptions, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormBrowseFolder, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormBrowse, &error, static_cast<QWidget*>(this));
    // The browser's file dialogs, made on demand and kept nowhere.
    saved = saved && SaveTemplateOfForm<TFormRename>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormMoveCopy>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormFileReplace>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormInfo>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormPrint, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, ZoomLevel, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormProjectNew, &error, static_cast<QWidget*>(this));
    // The browser's editing dialogs, made on demand and kept nowhere.
    saved = saved && SaveTemplateOfForm<TFormResizeIm>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormCrop>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormThreshold>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormRedEye>(LangChanger1, &error, static_cast<QWidget*>(this));
    if (saved) {
        // The gallery dialog belongs to a project manager, made for it alone.
        TFormProjectNew* const before = FormProjectNew;
        TFormProjectNew owner(this);
        saved = SaveTemplateOf(LangChanger1, FormWebGallery, &error, &owner);
        FormProjectNew = before;
    }
    saved = saved && SaveTemplateOf(LangChanger1, FormWatermark, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormGetRGB>(LangChanger1, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormMultipleImages, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOfForm<TFormMakeVideo>(LangChanger1, &error, static_cast<QWidget*>(this));
    // Forms translators need as well, after the known ones.
    saved = saved && SaveTemplateOf(LangChanger1, FormText, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormMonitoring, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormGotoPage, &error, static_cast<QWidget*>(this));
    saved = saved && SaveTemplateOf(LangChanger1, FormFullScr, &error, static_cast<QWidget*>(this));
    if (!saved) TApplication::ShowException(error);
}

void TFormMain::ButtonDescriptionClick() {
    // The slide timer runs on afterwards only when it ran before: a stopped show stays where it is.
    const bool timerWasActive = Timer1->isActive();
    Timer1->stop();
    if (CurrentSlidePath.isEmpty())
        ShowDescriptionManager(this, Settings.LastFolder);
    else
        ShowDescriptionManager(this, QFileInfo(CurrentSlidePath).absolutePath(),
                               OpenedPath.isEmpty() ? QString() : QFileInfo(CurrentSlidePath).fileName());
    if (timerWasActive) Timer1->start();
}

void TFormMain::DescriptionSaved(const QString& path) {
    if (CurrentSlidePath.isEmpty() ||
        QFileInfo(path).canonicalFilePath() != QFileInfo(CurrentSlidePath).canonicalFilePath())
        return;
    // The loader's description is the one the caption bar shows for every format but JPEG, which is read
    // from the file each time.
    if (TImageCaptions::CaptionKindOf(CurrentSlidePath) != TImageCaptions::TCaptionKind::Iptc)
        fLoadedIOParams.ImageDescription = TImageCaptions::ReadFileCaption(CurrentSlidePath);
    SetCaptionText(LabelCaption, CurrentSlidePath, fLoadedIOParams, Settings);
}

void TFormMain::About1Click() {
    ShowAboutBox(this);
}

void TFormMain::ClearSlideList() {
    // A picture still on its way belongs to the list that goes.
    fSlideLoading = false;
    SlideLoader->Cancel();
    SlideList.clear();
    RandomHistory.clear();
    PreviousSlideIndex = 0;
}

bool TFormMain::ReadListFileOrReport(const QString& path, TListFileContent& content) {
    try {
        content = ReadListFile(path);
        return true;
    } catch (const EQuorvaneError& e) {
        // The list stays empty and nothing else changes. A running show is not held up by a box.
        CurrentSlideIndex = -1;
        if (Settings.Timed)
            ReportInCaption(BuildWindowCaption(ApplicationTitle, -1, 0, e.Message()), e.Message());
        else
            TApplication::ShowException(e.Message());
        return false;
    }
}

void TFormMain::ButtonBrowseClick() {
    Timer1->stop();
    Settings.FolderMonitor = false;
    UnwatchFolders();
    ImageView1->AbortTransition();
    if (!FormBrowse) new TFormBrowse(this); // owned by this window; kept in FormBrowse
    LangChanger1.SetLanguage(Settings.Language);
    LangChanger1.TranslateForm(FormBrowse);
    FormBrowse->show();
    FormBrowse->raise();
    FormBrowse->activateWindow();
}

void TFormMain::ButtonManagerClick() {
    Timer1->stop();
    ImageView1->AbortTransition();
    ShowProjectManager(this);
}

void TFormMain::ShowMultipleSlide() {
    CurrentSlideInterval = 0;
    if (SlideList.isEmpty()) return;
    // The page's pictures are read on a worker; the page is composed once they are all there, while the slide
    // shown before stays.
    const QStringList lines = SlideList;
    const int start = CurrentSlideIndex;
    const QSize view = ImageView1->size();
    const TSettings settings = Settings;
    fSlideLoading = true;
    SlideLoader->Start<TGridPictures>(
        [lines, start, view, settings] { return ReadGridPictures(lines, start, view, settings); },
        [this](TGridPictures& pictures) {
            fSlideLoading = false;
            ComposeGridSlide(pictures);
        });
}

void TFormMain::ComposeGridSlide(const TGridPictures& pictures) {
    // The snapshot comes before the composite replaces the picture.
    if (!FirstDisplay) ImageView1->PrepareTransition();
    TBitmapSurface surface(ImageView1->IEBitmap());
    TImageVect vect(surface);
    const TMultipleSlide slide =
        ComposeMultipleSlide(vect, ImageView1->size(), ImageView1->Background(), SlideList, CurrentSlideIndex,
                             Settings, GridHooksFrom(pictures));
    fUnrotated.Clear();
    fMotionPicture.Clear();
    fSourceScale = 1.0;
    ImageView1->SetSourceScale(1.0);
    CurrentRotation = slide.Rotation;
    CurrentSlideInterval = slide.Interval;
    CurrentEffect = ChooseEffect(slide.EffectText, Settings.Effect, KeepLoadedImage,
                                 Settings.EnableTransition, [this] { return RandomEffect(); });
    SetWindowCaption(
        MultipleSlideCaption(ApplicationTitle, slide.StartIndex, CurrentSlideIndex, int(SlideList.size())));
    if (!KeepLoadedImage) SetCaptionText(LabelCaption, slide.LastPath, slide.LastParams, Settings);
    ImageView1->Update();
    if (!FirstDisplay) ImageView1->RunTransition(TIETransitionType(CurrentEffect), Settings.Duration);
    if (Settings.SoundSynhroMode == 0) UpdateShowState();
    CurrentRotation.clear();
    KeepLoadedImage = false;
    FirstDisplay = false;
    ZoomChange();
    Settings.SlideIndex = CurrentSlideIndex;
}
