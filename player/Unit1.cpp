// The player's main window: mode decision and package reading in the constructor, the first show, the
// deferred start, and the show itself (forwards, backwards or at random, one slide or one grid page per tick,
// transitions, pan and zoom, caption bar), which ends the program at its end unless it repeats.
#include "player/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "player/PlayerOverlays.h"
#include "player/PlayerSettings.h"
#include "show/Background.h"
#include "show/MultipleSlide.h"
#include "show/Overlays.h"
#include "show/SettingsStore.h"
#include "show/ShowControl.h"
#include "show/SlideDisplay.h"
#include "show/SlideLoader.h"
#include "show/SlideShow.h"
#include "show/UnitTransitionList.h"
#include "transitions/TransitionCatalogue.h"
#include "widgets/WindowModes.h"

using namespace SlidePackage;

QStringList SlideList;
QStringList SlideListCopy;
QStringList MusicList;
QStringList RandomHistory;
int CurrentSlideIndex = 0;
QString CurrentRotation;
uint8_t CurrentEffect = 0;
bool FirstShowPending = true;
bool FirstDisplay = true;
bool ScreenSaverMode = false;
bool FullScreenActive = false;
QRect SavedBounds;
bool CloseDone = false;
QString CurrentSlidePath;
double ViewAspectRatio = 1.0;
TFormMain* FormMain = nullptr;

namespace {

const QString kStopText = QStringLiteral("Stop");
const QString kStartText = QStringLiteral("Start");

// What the caption bar and the text overlay read of a stored picture.
TIOParams IOParamsOf(const TParamsBlock& block) {
    TIOParams params;
    params.FileType = block.FileType;
    params.OriginalWidth = block.Width;
    params.OriginalHeight = block.Height;
    params.EXIF_Orientation = block.EXIFOrientation;
    if (block.FileType != ioJPEG) params.ImageDescription = StoredDescription(block);
    return params;
}

qint64 SteadyMilliseconds() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

bool IsModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}
} // namespace

TFormMain::TFormMain(const QString& programPath, QWidget* parent)
    : QMainWindow(parent), fProgramPath(programPath) {
    setObjectName(QStringLiteral("FormMain"));
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TBToolWindow1 = new QWidget(central);
    TBToolWindow1->setObjectName(QStringLiteral("TBToolWindow1"));
    auto* captionRow = new QVBoxLayout(TBToolWindow1);
    captionRow->setContentsMargins(0, 1, 0, 1);
    LabelCaption = new QLabel(TBToolWindow1);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    LabelCaption->setAlignment(Qt::AlignCenter);
    captionRow->addWidget(LabelCaption);
    TBToolWindow1->hide();
    ImageView1 = new TImageView(central);
    ImageView1->setObjectName(QStringLiteral("ImageView1"));
    ImageView1->setFocusPolicy(Qt::StrongFocus);
    ImageView1->TransitionParams().PlayerVariants = true;
    connect(ImageView1, &TImageView::OnTransitionStop, this, [this] { ImageView1Stop(); });
    column->addWidget(TBToolWindow1);
    column->addWidget(ImageView1, 1);
    setCentralWidget(central);
    PromptBar1 = new QStatusBar(this);
    PromptBar1->setObjectName(QStringLiteral("PromptBar1"));
    PromptPanel0 = new QLabel(PromptBar1);
    PromptPanel1 = new QLabel(PromptBar1);
    PromptBar1->addWidget(PromptPanel0, 1);
    PromptBar1->addWidget(PromptPanel1);
    setStatusBar(PromptBar1);
    PromptBar1->hide();
    Timer1 = new QTimer(this);
    SlideLoader = new TSlideLoader(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    TimerHideCursor = new QTimer(this);
    TimerHideCursor->setObjectName(QStringLiteral("TimerHideCursor"));
    TimerHideCursor->setInterval(kPointerRestMs);
    connect(TimerHideCursor, &QTimer::timeout, this, [this] { TimerHideCursorTimer(); });
    TimerKey = new QTimer(this);
    TimerKey->setObjectName(QStringLiteral("TimerKey"));
    TimerKey->setInterval(100);
    TimerKey->setSingleShot(true);
    connect(TimerKey, &QTimer::timeout, this, [this] { TimerKeyTimer(); });
    KeyClock = &SteadyMilliseconds;
    ImageView1->installEventFilter(this);
    ImageView1->setMouseTracking(true);
    CreateCommands();

    // Start values; the settings are read next, from the package or from the user's store.
    QApplication::setApplicationName(QStringLiteral("Quorvane "));
    SwitchedOffList.clear();
    SlideList.clear();
    MusicList.clear();
    RandomHistory.clear();
    CurrentSlideIndex = 0;
    CurrentTrack = -1;
    TotalSoundLength = 0;
    MusicPlaying = true;
    FirstShowPending = true;
    FirstDisplay = true;
    CloseDone = false;
    FullScreenActive = false;
    SavedBounds = QRect();
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    fMusic = std::make_unique<TPackagedMusic>(fPackage, TempDir,
                                              [this](const QString& text) { ReportSlideProblem(text); });
    // The template starts as a plain window of a fixed size.
    resize(800, 600);
    SetBorderStyle(TBorderStyle::Single);

    OpenPackage();
    ScreenSaverMode = IsScreenSaverPath(programPath);
    if (ScreenSaverMode) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!fPackageMode) LoadPlayerSettings();

    setWindowTitle(QApplication::applicationName());
    CurrentEffect = uint8_t(Settings.Effect & 0xFF);
    CurrentTrack = -1;
    SlideListCopy = SlideList;
    FormMain = this;
    FormCreate();
}

TFormMain::~TFormMain() {
    if (FormSound) FormSound->EndOfTrackHook = nullptr;
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::CreateCommands() {
    auto action = [this](const char* name, const char* text) {
        auto* a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    TBToolbar1 = new QToolBar(QStringLiteral("Toolbar"), this);
    TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
    TBToolbar1->setMovable(false);
    addToolBar(Qt::TopToolBarArea, TBToolbar1);
    TBTransList = action("TBTransList", "TransList");
    TBSound = action("TBSound", "Sound");
    ButtonLeft = action("ButtonLeft", "Previous");
    ButtonStart = action("ButtonStart", "Start");
    ButtonRight = action("ButtonRight", "Next");
    Rotate90ccw = action("Rotate90ccw", "90 CCW");
    Rotate180 = action("Rotate180", "180 CCW");
    Rotate90cw = action("Rotate90cw", "90 CW");
    ButtonFullscr = action("ButtonFullscr", "FullScreen");
    ButtonExit = action("ButtonExit", "Exit");
    ButtonGetLanguage = action("ButtonGetLanguage", "Get Language");
    QStyle* st = style();
    TBTransList->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    TBSound->setIcon(st->standardIcon(QStyle::SP_MediaVolume));
    ButtonLeft->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    ButtonRight->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    Rotate90ccw->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    Rotate180->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    Rotate90cw->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
    ButtonFullscr->setIcon(st->standardIcon(QStyle::SP_TitleBarMaxButton));
    ButtonExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    TBToolbar1->addActions({TBTransList, TBSound});
    TBToolbar1->addSeparator();
    TBToolbar1->addActions({ButtonLeft, ButtonStart, ButtonRight});
    TBToolbar1->addSeparator();
    TBToolbar1->addActions({Rotate90ccw, Rotate180, Rotate90cw, ButtonFullscr});
    TBToolbar1->addSeparator();
    TBToolbar1->addActions({ButtonExit, ButtonGetLanguage});
    ButtonGetLanguage->setVisible(false);
    // The player has no command that turns these on.
    for (QAction* a : {TBTransList, TBSound, ButtonLeft, ButtonStart, ButtonRight, Rotate90ccw, Rotate180,
                       Rotate90cw, ButtonFullscr})
        a->setEnabled(false);
    TBToolbar1->hide();
    SetStartLook(false);
    connect(TBTransList, &QAction::triggered, this, [this] { TBTransListClick(); });
    connect(TBSound, &QAction::triggered, this, [this] { TBSoundClick(); });
    connect(ButtonLeft, &QAction::triggered, this, [this] { ButtonLeftClick(); });
    connect(ButtonStart, &QAction::triggered, this, [this] { ButtonStartClick(); });
    connect(ButtonRight, &QAction::triggered, this, [this] { ButtonRightClick(); });
    connect(Rotate90ccw, &QAction::triggered, this, [this] { Rotate90ccwClick(); });
    connect(Rotate180, &QAction::triggered, this, [this] { Rotate180Click(); });
    connect(Rotate90cw, &QAction::triggered, this, [this] { Rotate90cwClick(); });
    connect(ButtonFullscr, &QAction::triggered, this, [this] { ButtonFullscrClick(); });
    connect(ButtonExit, &QAction::triggered, this, [this] { ButtonExitClick(); });
    connect(ButtonGetLanguage, &QAction::triggered, this, [this] { ButtonGetLanguageClick(); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    FullNormalScreen = action("FullNormalScreen", "Full / Normal Screen");
    NextImage = action("NextImage", "Next Image");
    PreviousImage = action("PreviousImage", "Previous Image");
    StartStopSlideShow = action("StartStopSlideShow", "Start / Stop Slide Show");
    Goto1 = action("Goto1", "Go to ...");
    Rotate0 = action("Rotate0", "Rotate 0");
    Rotate90ccw_1 = action("Rotate90ccw_1", "Rotate 90 ccw");
    Rotate180_1 = action("Rotate180_1", "Rotate 180");
    Rotate90cw_1 = action("Rotate90cw_1", "Rotate 90 cw");
    ZoomIn1 = action("ZoomIn1", "Zoom In");
    ZoomOut1 = action("ZoomOut1", "Zoom Out");
    Zoom1001 = action("Zoom1001", "Zoom 100%");
    FitImage1 = action("FitImage1", "Fit Image");
    Exit1 = action("Exit1", "Exit");
    PopupMenu2->addActions({FullNormalScreen, NextImage, PreviousImage, StartStopSlideShow, Goto1});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({Rotate0, Rotate90ccw_1, Rotate180_1, Rotate90cw_1});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({ZoomIn1, ZoomOut1, Zoom1001, FitImage1});
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(Exit1);
    Goto1->setEnabled(false); // the player has no go-to dialog
    connect(FullNormalScreen, &QAction::triggered, this, [this] { FullNormalScreenClick(); });
    connect(NextImage, &QAction::triggered, this, [this] { NextImageClick(); });
    connect(PreviousImage, &QAction::triggered, this, [this] { PreviousImageClick(); });
    connect(StartStopSlideShow, &QAction::triggered, this, [this] { StartStopSlideShowClick(); });
    connect(Rotate0, &QAction::triggered, this, [this] { Rotate0Click(); });
    connect(Rotate90ccw_1, &QAction::triggered, this, [this] { Rotate90ccwClick(); });
    connect(Rotate180_1, &QAction::triggered, this, [this] { Rotate180Click(); });
    connect(Rotate90cw_1, &QAction::triggered, this, [this] { Rotate90cwClick(); });
    connect(ZoomIn1, &QAction::triggered, this, [this] { ZoomIn1Click(); });
    connect(ZoomOut1, &QAction::triggered, this, [this] { ZoomOut1Click(); });
    connect(Zoom1001, &QAction::triggered, this, [this] { Zoom1001Click(); });
    connect(FitImage1, &QAction::triggered, this, [this] { FitImage1Click(); });
    connect(Exit1, &QAction::triggered, this, [this] { ButtonExitClick(); });
    ImageView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!fPackageMode) PopupMenu2->popup(ImageView1->mapToGlobal(at));
    });
}

void TFormMain::OpenPackage() {
    fPackageMode = false;
    PackageMode = false;
    switch (fPackage.Open(fProgramPath)) {
    case TSlidePackageReader::TState::NotAPackage:
        return;
    case TSlidePackageReader::TState::Damaged:
        throw EQuorvaneError(fPackage.Error());
    case TSlidePackageReader::TState::Package:
        break;
    }
    fPackageMode = true;
    PackageMode = true;
    ImageView1->setContextMenuPolicy(Qt::NoContextMenu);
    CurrentRotation.clear();
    Settings.FolderMonitor = false;
    QString error;
    if (!fPackage.ExtractIni(TempDir, &error)) throw EQuorvaneError(error);
    LoadSettingsFromIni();
    Settings.Timed = true;
    if (Settings.SoundEnable) {
        MusicList = fPackage.MusicList();
        fMusic->Load();
    }
    if (Settings.BackgroundImage && Settings.UseBackground) {
        // Only packages made elsewhere carry a background picture; a damaged one is simply not shown.
        const QByteArray background = fPackage.BackgroundImageBytes();
        TIEBitmap picture;
        if (!background.isEmpty() && TImageIO().LoadFromMemory(background, picture, nullptr)) {
            fPackageWallpaper = picture.Image();
            ImageView1->SetWallpaper(fPackageWallpaper, TImageView::iewoTile);
        }
    }
    SlideList = fPackage.SlideList();
}

void TFormMain::FormCreate() {
    move(Settings.PosLeft, y());
    TRandom::Global().Seed(uint32_t(QDateTime::currentSecsSinceEpoch()));
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fShown) return;
    fShown = true;
    FormShow();
}

void TFormMain::FormShow() {
    if (FormTransitionList) NamePlayerTransitions(*FormTransitionList);
    fLangChanger.SetLanguage(Settings.Language);
    fLangChanger.TranslateForm(this);
    SetLangChangerForMessages(&fLangChanger);
    ViewAspectRatio = ImageView1->height() > 0 ? double(ImageView1->width()) / ImageView1->height() : 1.0;
    ImageView1->SetFitMode(Settings.Reduce, Settings.Enlarge);
    TBToolbar1->setIconSize(Settings.SmallButtons ? QSize(24, 24) : QSize(32, 32));
    StyleCaptionBar(LabelCaption, TBToolWindow1, Settings);
    TBToolWindow1->setVisible(Settings.ShowCaption);
    fKeyHelp = TranslateMessage(QStringLiteral("Stop/Resume slide show: Down Arrow key. Previous image: Left "
                                               "Arrow key. Next image: Right Arrow key."));
    ShowKeyHelp();
    SetPlainText(PromptPanel1,
                 TranslateMessage(QStringLiteral("Use right mouse button to exit from Full screen mode")));
    PromptBar1->setToolTip(PromptPanel0->text() + QStringLiteral("\r\n") + PromptPanel1->text());
    if (fPackageMode) SetPlainText(PromptPanel1, QStringLiteral("Press ESC to exit from slide show"));
    SkinData1.LoadFromStore(Settings.SkinIndex);
    SkinData1.SetActive(Settings.UseSkin);
    SkinData1SkinChanged();
    // The sound window exists by now: its media player plays the packaged music, and the end of each track
    // comes back here.
    if (FormSound) {
        if (!fMusic->Device()) {
            fMediaPlayerDevice = std::make_unique<TMediaPlayerDevice>(*FormSound->MediaPlayer1);
            fMusic->SetDevice(fMediaPlayerDevice.get());
        }
        if (fPackageMode)
            FormSound->EndOfTrackHook = [this] { fMusic->TrackEnded(Settings.SoundSynhroMode != 0); };
    }
    // The layout changes above settle first: a view resized after the first slide started would stop it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    raise();
    activateWindow();
    QMetaObject::invokeMethod(
        this, [this] { StartFromCommandLine(); }, Qt::QueuedConnection);
}

void TFormMain::EnterFullScreen() {
    // The same full screen as the main program's: the window manager's, or the screen's geometry where no
    // manager runs.
    EnterShowFullScreen(this, fNormalPlacement, SavedBounds, FullScreenActive);
    ImageView1->setCursor(Qt::BlankCursor);
    TimerHideCursor->start();
}

void TFormMain::StartFromCommandLine() {
    // The status bar first: it takes its height from the view, which the first slide is laid out for.
    PromptBar1->setVisible(Settings.ShowThePromptBar && !ScreenSaverMode);
    if (fPackageMode) {
        CurrentSlideIndex = 0;
        SetBorderStyle(TBorderStyle::None);
        EnterFullScreen();
        ImageView1->setFocus();
        Settings.Timed = true;
        fPackage.Seek(fPackage.Image());
        // A window manager sizes the full-screen window some time later: a page of several images or a
        // panorama laid out before then would be framed for the window the player started with, and the
        // resize would stop the panorama's motion. The first slide waits for the full-screen size; should
        // it never come (a manager that refuses full screen), the show starts at its window's size.
        fFirstSlidePending = true;
        if (FullScreenReached()) {
            ShowFirstSlide();
        } else {
            QTimer::singleShot(kFullScreenWaitMs, this, [this] { ShowFirstSlide(); });
        }
    }
    ImageView1->setFocus();
}

bool TFormMain::FullScreenReached() const {
    // The size is what the slide is laid out for; where the manager puts the window comes separately.
    const QScreen* s = screen();
    return s && size() == s->geometry().size();
}

void TFormMain::ShowFirstSlide() {
    if (!fFirstSlidePending || CloseDone) return;
    fFirstSlidePending = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (ImageView1->height() > 0) ViewAspectRatio = double(ImageView1->width()) / ImageView1->height();
    // A key may have shown a slide meanwhile; the show then goes on from there.
    if (FirstDisplay) ShowSlide();
    UpdateShowState();
}

// ---- show control ----

void TFormMain::EndShow() {
    Timer1->stop();
    close();
}

TShowPlace TFormMain::PackagePlace() const {
    TShowPlace place = ShowPlace(Settings, int(SlideList.size()), CurrentSlideIndex);
    // A screen saver never ends by itself, in either direction.
    place.wrap = place.wrap || ScreenSaverMode;
    // The record just read was the last one when the stream reached the index; an entry that could not be
    // read leaves the stream where it was, so the last entry also counts as the end by its number.
    place.lastReached = fPackage.Position() >= fPackage.IndexOffset();
    return place;
}

void TFormMain::ButtonRightClick() {
    if (fPackageMode) {
        if (const std::optional<int> next = SlideAfter(PackagePlace())) {
            // A screen saver goes round again from the package's first record.
            if (ScreenSaverMode && *next <= CurrentSlideIndex) fPackage.Seek(fPackage.Image());
            CurrentSlideIndex = *next;
            ShowSlide();
        } else {
            EndShow();
        }
    } else if (ShowRunning()) {
        Timer1->stop();
        ButtonStartClick();
        fMusic->StopPlaying();
    }
    FirstShowPending = false;
}

void TFormMain::ButtonLeftClick() {
    if (fPackageMode) {
        if (const std::optional<int> before = SlideBefore(PackagePlace())) {
            CurrentSlideIndex = *before;
            ShowSlide();
        } else {
            EndShow();
        }
    } else if (ShowRunning()) {
        Timer1->stop();
        ButtonStartClick();
        fMusic->StopPlaying();
    }
    FirstShowPending = false;
}

void TFormMain::ShowRandomSlide() {
    const int count = int(SlideList.size());
    CurrentSlideIndex = PickRandomIndex(count, RandomHistory, TRandom::Global());
    AddToRandomHistory(RandomHistory, CurrentSlideIndex, count);
    ShowSlide();
    FirstShowPending = false;
}

int TFormMain::CurrentSlideInterval() const {
    // A damaged entry or settings file never makes the show race: at least 100 ms per slide.
    return std::max(100, SlideInterval(Settings.SoundSynhroMode, int(SlideListCopy.size()), TotalSoundLength,
                                       fCurrentSlideInterval, Settings.ShowDelay));
}

void TFormMain::SetStartLook(bool running) {
    ButtonStart->setText(TranslateMessage(running ? kStopText : kStartText));
    fStartImageIndex = running ? 9 : 10;
    ButtonStart->setIcon(style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

bool TFormMain::ShowRunning() const {
    return ButtonStart->text() == TranslateMessage(kStopText) || fStartImageIndex == 9;
}

void TFormMain::UpdateShowState() {
    CurrentRotation.clear();
    SetStartLook(Settings.Timed);
    switch (SlideTimerState(Settings, !SlideListCopy.isEmpty() || fPackageMode)) {
    case TSlideTimerState::Running:
        Timer1->setInterval(CurrentSlideInterval());
        if (!Timer1->isActive()) Timer1->start();
        break;
    case TSlideTimerState::Stopped:
        Timer1->stop();
        break;
    case TSlideTimerState::Unchanged:
        break;
    }
    if (fPackageMode)
        fMusic->Start(Settings.SoundEnable, Settings.SoundSynhroMode != 0);
    else if (FormSound)
        FormSound->UpdateShowStateMusic();
}

void TFormMain::Timer1Timer() {
    Timer1->setInterval(CurrentSlideInterval());
    FirstShowPending = false;
    // A slide still on its way counts as its transition.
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
        if (fPackageMode) fPackage.Seek(fPackage.Image());
        ShowSlide();
    }
    if (!ShowRunning()) {
        SetStartLook(true);
        Settings.Timed = true;
        UpdateShowState();
        DecodeNextSlideAhead();
    } else {
        SetStartLook(false);
        Settings.Timed = false;
        Timer1->stop();
        if (Settings.SoundSynhroMode != 0) fMusic->StopPlaying();
    }
}

// ---- slide display ----

int TFormMain::RandomEffect() {
    return RandomCheckedEffect();
}

namespace {
// What the decode of a slide's record is kept ahead under: the package does not change while it plays.
QString AheadKey(const TImageEntry& entry, QSize bound, bool adjustOrientation) {
    return QStringLiteral("%1|%2x%3|%4")
        .arg(entry.ImageOffset)
        .arg(bound.width())
        .arg(bound.height())
        .arg(adjustOrientation ? 1 : 0);
}
} // namespace

bool TFormMain::ReadEntry(int index, TImageEntry& entry, QString* error) const {
    if (index >= 0 && index < SlideList.size() && ParseImageEntry(SlideList[index], entry)) return true;
    if (error) *error = QStringLiteral("Slide %1 of the slide show is damaged.").arg(index + 1);
    return false;
}

bool TFormMain::ReadPackageRecord(const TImageEntry& entry, int slideIndex, TPackageRecord& record,
                                  QString* error) {
    record = TPackageRecord();
    record.ImageOffset = entry.ImageOffset;
    record.SlideNumber = slideIndex + 1;
    if (!fPackage.ReadImageRecord(entry, record.Encoded, record.Type, record.Params, record.HasParams, error))
        return false;
    // A TIFF slide carries no stored name or parameters.
    if (record.Type == ioTIFF) record.HasParams = false;
    return true;
}

TFormMain::TPackagePicture TFormMain::DecodePackageRecord(const TPackageRecord& record, QSize bound,
                                                          bool adjustOrientation) {
    TPackagePicture picture;
    TImageIO io;
    io.AdjustOrientation = adjustOrientation;
    // The decoder names the picture in its messages: by the file it was packed from, else by its slide.
    const QString slide = QStringLiteral("slide %1").arg(record.SlideNumber);
    const QString name = record.HasParams && !record.Params.FileName.isEmpty()
                             ? StoredFileName(record.Params.FileName)
                             : slide;
    picture.Ok = io.LoadFromMemory(record.Encoded, picture.Bitmap, &picture.Error, bound,
                                   TDecodeBound::FitInside, name);
    if (!picture.Ok) {
        // A picture in a form this computer has no reader for is not damaged: say which form it is.
        const TIOFileType stored = TImageIO::FileTypeFromContent(record.Encoded.left(64));
        const QString why =
            stored != ioUnknown && !TImageIO::CanDecode(stored)
                ? QStringLiteral(
                      "its picture is stored as %1, which this player cannot read on this computer.")
                      .arg(QString::fromLatin1(StreamTag(stored).trimmed()))
                : picture.Error;
        picture.Error =
            QStringLiteral("Slide %1 of the slide show cannot be shown: %2").arg(record.SlideNumber).arg(why);
    }
    picture.FileType = io.Params.FileType;
    return picture;
}

void TFormMain::TakePackagePicture(const TPackageRecord& record, const TPackagePicture& picture) {
    fLoadedParams = record.HasParams ? record.Params : TParamsBlock();
    fLoadedIOParams = record.HasParams ? IOParamsOf(record.Params) : TIOParams();
    fLoadedIOParams.FileType = picture.FileType;
    CurrentSlidePath = record.HasParams ? StoredFileName(record.Params.FileName) : QString();
}

bool TFormMain::LoadPackageSlide(const TImageEntry& entry, TIEBitmap& bitmap, QSize bound, QString* error) {
    fLoadedParams = TParamsBlock();
    fLoadedIOParams = TIOParams();
    bitmap.Clear();
    TPackageRecord record;
    if (!ReadPackageRecord(entry, CurrentSlideIndex, record, error)) return false;
    TPackagePicture picture = DecodePackageRecord(record, bound, Settings.AdjustOrientation);
    if (!picture.Ok) {
        if (error) *error = picture.Error;
        return false;
    }
    TakePackagePicture(record, picture);
    bitmap = std::move(picture.Bitmap);
    return true;
}

void TFormMain::ReportSlideProblem(const QString& text) {
    SetPlainText(PromptPanel0, text);
}

void TFormMain::ShowKeyHelp() {
    SetPlainText(PromptPanel0, fKeyHelp);
}

void TFormMain::ShowSlide() {
    FirstShowPending = false;
    // This display supersedes the decode of an earlier one, whose picture is never shown; a decode ahead of
    // this very slide is taken over below.
    fSlideLoading = false;
    SlideLoader->Cancel(true);
    if (Settings.ImagesPerSlide) {
        ShowMultipleSlide();
        return;
    }
    // The slide's own interval counts once its entry is read; an index outside the list shows nothing.
    fCurrentSlideInterval = 0;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    // The entry and its record are read here, where the package stream is read; the picture is
    // decoded on a worker while the slide shown stays, and its transition or motion runs on.
    CurrentSlidePath.clear();
    TImageEntry entry;
    TPlayerSlide slide;
    if (!ReadEntry(CurrentSlideIndex, entry, &slide.Error)) {
        PresentSlide(slide, nullptr, nullptr);
        return;
    }
    slide.EntryRead = true;
    slide.Rotation = CurrentRotation = SanitizedRotation(entry.RotationCode);
    slide.EffectText = SanitizedEffect(entry.EffectNumber);
    bool ok = false;
    slide.Interval = std::max(entry.IntervalMs.trimmed().toInt(&ok), 0);
    if (!ok) slide.Interval = 0;
    fCurrentSlideInterval = slide.Interval;
    auto record = std::make_shared<TPackageRecord>();
    if (!ReadPackageRecord(entry, CurrentSlideIndex, *record, &slide.Error)) {
        PresentSlide(slide, nullptr, nullptr);
        return;
    }
    const QSize bound = SlideBound();
    const bool adjust = Settings.AdjustOrientation;
    fSlideLoading = true;
    SlideLoader->Start<TPackagePicture>(
        [record, bound, adjust] { return DecodePackageRecord(*record, bound, adjust); },
        [this, slide, record](TPackagePicture& picture) {
            fSlideLoading = false;
            PresentSlide(slide, record.get(), &picture);
        },
        AheadKey(entry, bound, adjust));
}

QSize TFormMain::SlideBound() const {
    // The pan and the zoom need the whole picture; a still slide no more than the screen can show in either
    // orientation.
    if (Settings.PanoramaMode || Settings.ZoomMode) return {};
    const QSize screenSize = screen() ? screen()->size() * screen()->devicePixelRatio() : size();
    const int side = std::max({screenSize.width(), screenSize.height(), 1});
    return QSize(side, side);
}

int TFormMain::NextTickIndex() const {
    const int count = int(SlideList.size());
    if (!fPackageMode || !Settings.Timed || Settings.ImagesPerSlide || CurrentSlideIndex < 0 ||
        CurrentSlideIndex >= count)
        return -1;
    const TShowPlace place = PackagePlace();
    switch (TickMove(Settings)) {
    case TShowMove::Next:
        return SlideAfter(place).value_or(-1);
    case TShowMove::Previous:
        return SlideBefore(place).value_or(-1);
    default:
        return -1;
    }
}

void TFormMain::DecodeNextSlideAhead() {
    const int next = NextTickIndex();
    TImageEntry entry;
    if (next < 0 || next == CurrentSlideIndex || !ReadEntry(next, entry, nullptr)) return;
    const QSize bound = SlideBound();
    const bool adjust = Settings.AdjustOrientation;
    const QString key = AheadKey(entry, bound, adjust);
    if (key == SlideLoader->AheadKey()) return;
    // Read where the package is read, and the stream left where the show's direction expects it.
    auto record = std::make_shared<TPackageRecord>();
    const qint64 position = fPackage.Position();
    const bool read = ReadPackageRecord(entry, next, *record, nullptr);
    fPackage.Seek(position);
    if (!read) return;
    SlideLoader->DecodeAhead<TPackagePicture>(
        key, [record, bound, adjust] { return DecodePackageRecord(*record, bound, adjust); });
}

void TFormMain::PresentSlide(TPlayerSlide slide, const TPackageRecord* record, TPackagePicture* picture) {
    // A message about the slide before this one has had its turn.
    ShowKeyHelp();
    // What the entry said, also when the show state was updated while the picture was on its way.
    CurrentRotation = slide.Rotation;
    fCurrentSlideInterval = slide.Interval;
    // The view fits the slide as the settings say; a panorama keeps its size for the pan.
    if (Settings.PanoramaMode)
        ImageView1->SetFitMode(false, false);
    else
        ImageView1->SetFitMode(Settings.Reduce, Settings.Enlarge);
    ImageView1->Fit();
    if (slide.EntryRead) {
        ImageView1->AbortTransition();
        if (!FirstDisplay) ImageView1->PrepareTransition();
    }
    const bool loaded = record && picture && picture->Ok;
    if (record && picture && !picture->Ok) slide.Error = picture->Error;
    if (!loaded) {
        fLoadedParams = TParamsBlock();
        fLoadedIOParams = TIOParams();
        fMotionPicture.Clear();
        // Passed over like a missing file: reported, and the show goes on at the next tick.
        ReportSlideProblem(slide.Error);
        setWindowTitle(BuildWindowCaption(QApplication::applicationName(), CurrentSlideIndex,
                                          int(SlideListCopy.size()), QString()));
    } else {
        TakePackagePicture(*record, *picture);
        ImageView1->IEBitmap() = std::move(picture->Bitmap);
        // The first slide has no transition to paint it; a panorama fills the view's height; the picture is
        // turned as its entry says.
        if (FirstDisplay) ImageView1->Update();
        if (Settings.PanoramaMode && !ImageView1->IEBitmap().IsEmpty()) ImageView1->FitToHeight();
        RotateByCode(ImageView1->IEBitmap(), CurrentRotation);
        // The pan or zoom after the transition moves over this same picture: the slide is decoded once.
        const bool motion = SlidesPan(Settings) || SlidesZoom(Settings);
        fMotionPicture = motion ? ImageView1->IEBitmap() : TIEBitmap();
        // The entry's effect, else the settings'; effects 214 and 246 run as they are in the player.
        CurrentEffect = ChooseEffect(slide.EffectText, Settings.Effect, fKeepLoadedImage,
                                     Settings.EnableTransition, [this] { return RandomEffect(); });
        // The first frame of the pan or the zoom.
        TIEBitmap& shown = ImageView1->IEBitmap();
        MakeMotionStartFrame(shown, Settings, float(ViewAspectRatio), CurrentSlideIndex, ImageView1->size());
        ImageView1->Update();
        // The window caption and the caption bar name the slide.
        setWindowTitle(BuildWindowCaption(QApplication::applicationName(), CurrentSlideIndex,
                                          int(SlideListCopy.size()), CurrentSlidePath));
        SetCaptionText(this, CurrentSlidePath);
        // Text overlay and picture watermark, drawn into the shown picture.
        if ((Settings.WatermarkEnable || Settings.wmi_enable) && !shown.IsEmpty()) {
            TBitmapSurface surface(shown);
            TImageVect vect(surface);
            if (Settings.WatermarkEnable)
                DrawPlayerTextOverlay(vect, 0, 0, shown.Width(), shown.Height(), shown.Width(),
                                      shown.Height(), PackagedMacros(fLoadedParams), Settings);
            if (Settings.wmi_enable) DrawPackagedWatermark(vect, Settings);
        }
        ImageView1->Update();
        // The first display runs no transition.
        if (!FirstDisplay) ImageView1->RunTransition(TIETransitionType(CurrentEffect), Settings.Duration);
        fPanMotionStarted = fZoomMotionStarted = false;
    }
    // What every display ends with, a shown picture's and a damaged one's alike.
    CurrentRotation.clear();
    fKeepLoadedImage = false;
    FirstDisplay = false;
    if (Settings.SoundSynhroMode == 0 || fPackageMode) UpdateShowState();
    ZoomChange();
    if (Settings.PanoramaMode && loaded && !ImageView1->TransitionRunning()) PanScrolling();
    Settings.SlideIndex = CurrentSlideIndex;
    DecodeNextSlideAhead();
}

void TFormMain::ShowMultipleSlide() {
    fCurrentSlideInterval = 0;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    // The page's records are read here, where the package stream is read; their pictures are decoded on a
    // worker, and the page is composed once they are all there.
    const TGridCells cells = GridCells(ImageView1->size(), Settings.ThumbWidth, Settings.ThumbHeight);
    const int side = std::max(cells.CellWidth, cells.CellHeight);
    auto page = std::make_shared<std::vector<TGridRecord>>();
    for (qsizetype i = CurrentSlideIndex;
         i < SlideList.size() && i < CurrentSlideIndex + qsizetype(cells.Rows) * cells.Columns; ++i) {
        TGridRecord cell;
        cell.Line = SlideList[i];
        TImageEntry entry;
        cell.Parsed = ParseImageEntry(cell.Line, entry);
        if (cell.Parsed) {
            cell.Fields.Rotation = SanitizedRotation(entry.RotationCode);
            cell.Fields.EffectText = SanitizedEffect(entry.EffectNumber);
            bool ok = false;
            cell.Fields.Interval = std::max(entry.IntervalMs.trimmed().toInt(&ok), 0);
            if (!ok) cell.Fields.Interval = 0;
            cell.Read = ReadPackageRecord(entry, int(i), cell.Record, &cell.Error);
        }
        page->push_back(std::move(cell));
    }
    const bool adjust = Settings.AdjustOrientation;
    fSlideLoading = true;
    SlideLoader->Start<bool>(
        [page, side, adjust] {
            for (TGridRecord& cell : *page)
                if (cell.Read) cell.Picture = DecodePackageRecord(cell.Record, QSize(side, side), adjust);
            return true;
        },
        [this, page](bool&) {
            fSlideLoading = false;
            ComposeGridSlide(*page);
        });
}

void TFormMain::ComposeGridSlide(std::vector<TGridRecord>& page) {
    ShowKeyHelp();
    if (!FirstDisplay) ImageView1->PrepareTransition();
    TGridHooks hooks;
    size_t next = 0;
    hooks.LoadLine = [this, &page, &next](const QString& line, QSize, TGridLine& fields, TIEBitmap& out,
                                          TIOParams& params) {
        if (next >= page.size() || page[next].Line != line) return false;
        TGridRecord& cell = page[next++];
        if (!cell.Parsed) return false;
        fields = cell.Fields;
        if (!cell.Read || !cell.Picture.Ok) {
            ReportSlideProblem(cell.Read ? cell.Picture.Error : cell.Error);
            return false;
        }
        TakePackagePicture(cell.Record, cell.Picture);
        out = std::move(cell.Picture.Bitmap);
        fields.Path = CurrentSlidePath;
        params = fLoadedIOParams;
        return true;
    };
    // Each cell's overlay reads the record of the cell's own slide, which LoadLine has just read.
    hooks.CellOverlay = [this](TImageVect& vect, int left, int top, int right, int bottom,
                               const TOverlayPicture& cell) {
        DrawPlayerTextOverlay(vect, left, top, right, bottom, cell.Width, cell.Height,
                              PackagedMacros(fLoadedParams), Settings);
    };
    hooks.Watermark = [](TImageVect& vect) { DrawPackagedWatermark(vect, Settings); };
    TBitmapSurface surface(ImageView1->IEBitmap());
    TImageVect vect(surface);
    QStringList entries = SlideList;
    const TMultipleSlide slide = ComposeMultipleSlide(vect, ImageView1->size(), ImageView1->Background(),
                                                      entries, CurrentSlideIndex, Settings, hooks);
    fCurrentSlideInterval = slide.Interval;
    CurrentEffect = ChooseEffect(slide.EffectText, Settings.Effect, fKeepLoadedImage,
                                 Settings.EnableTransition, [this] { return RandomEffect(); });
    setWindowTitle(MultipleSlideCaption(QApplication::applicationName(), slide.StartIndex, CurrentSlideIndex,
                                        int(SlideListCopy.size())));
    SetCaptionText(this, slide.LastPath);
    ImageView1->Update();
    if (!FirstDisplay) ImageView1->RunTransition(TIETransitionType(CurrentEffect), Settings.Duration);
    UpdateShowState();
    CurrentRotation.clear();
    FirstDisplay = false;
    ZoomChange();
    Settings.SlideIndex = CurrentSlideIndex;
}

void TFormMain::ImageView1Stop() {
    if ((Settings.PanoramaMode || Settings.ZoomMode) && !fPanMotionStarted && !fZoomMotionStarted)
        PanScrolling();
}

void TFormMain::PanScrolling() {
    const int duration = Settings.ShowDelay - Settings.Duration;
    if (ImageView1->height() <= 0 || ImageView1->width() <= 0) return;
    if (!SlidesPan(Settings) && !SlidesZoom(Settings)) return;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    // The motion runs over the whole picture as the slide's record holds it, turned as its entry says: the
    // picture the slide was decoded into before its start frame was cut.
    if (fMotionPicture.IsEmpty()) return;
    ImageView1->PrepareTransition();
    ImageView1->IEBitmap() = fMotionPicture;
    StartSlideMotion(*ImageView1, Settings, CurrentSlideIndex, ViewAspectRatio, duration, fPanMotionStarted,
                     fZoomMotionStarted);
}

void NamePlayerTransitions(TFormTransitionList& list) {
    static const std::pair<int, const char*> names[] = {{6, "Wipe Left to Right 2"},
                                                        {8, "Wipe Right to Left 2"},
                                                        {10, "Wipe Top to Bottom 2"},
                                                        {12, "Wipe Bottom to Top 2"}};
    for (const auto& [effect, name] : names)
        if (QListWidgetItem* item = list.TransList->item(effect - 1))
            item->setText(QStringLiteral("%1 - %2").arg(effect).arg(QLatin1String(name)));
}

void SetCaptionText(TFormMain* form, const QString& name) {
    if (!Settings.ShowCaption || !form) return;
    QString text;
    switch (Settings.CaptionSelection) {
    case 0:
        text = form->InPackageMode() ? name : StoredFileName(name);
        break;
    case 1:
        text = StoredDescription(form->LoadedParams());
        break;
    case 2:
        text = Settings.GlobalCaption;
        break;
    case 3:
        text = form->LoadedParams().EXIFTitle;
        break;
    default:
        break;
    }
    SetElidedPlainText(form->LabelCaption, text);
}

// ---- closing ----

void TFormMain::FormClose() {
    if (CloseDone) return;
    // A decode still running is left to finish on its own; its picture is never shown.
    fSlideLoading = false;
    SlideLoader->Cancel();
    SetStartLook(false);
    TimedAtClose = Settings.Timed;
    Settings.Timed = false;
    Timer1->stop();
    fMusic->StopPlaying();
    if (FormSound) FormSound->EndOfTrackHook = nullptr;
    while (ImageView1->TransitionRunning()) ImageView1->AbortTransition();
    ImageView1->IEBitmap().Clear();
    ImageView1->Update();
    SlideListCopy.clear();
    RandomHistory.clear();
    Settings.PosLeft = x();
    if (!fPackageMode) SavePlayerSettings();
    SlideList.clear();
    MusicList.clear();
    fPackage.Close();
    CloseDone = true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    FormClose();
    SetLangChangerForMessages(nullptr);
    event->accept();
}

// ---- window commands ----

void TFormMain::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // A modifier pressed on its own is not a command and must not start the key guard before its key; it
    // still ends a screen saver.
    if (IsModifierKey(event->key())) {
        if (ScreenSaverMode) close();
        return;
    }
    FormMainKeyDown(event->key(), event->modifiers());
}

bool TFormMain::KeyGuardOpen() {
    const qint64 now = KeyClock();
    if (fKeyGuardUsed && now < fKeyGuardUntil) return false;
    fKeyGuardUsed = true;
    fKeyGuardUntil = now + 100;
    TimerKey->start();
    return true;
}

void TFormMain::TimerKeyTimer() {
    TimerKey->stop();
}

void TFormMain::FormMainKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (ScreenSaverMode) {
        close();
        return;
    }
    if (!KeyGuardOpen()) return;
    const TShowKeyAction action = ShowKeyAction(key, shift, Settings, PlayerShowKeys);
    switch (action.command) {
    case TShowCommand::Escape:
        if (fPackageMode || fBorderStyle == TBorderStyle::Sizeable)
            close();
        else
            RestoreNormalWindow(false);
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
        // The player's own key: C hides and shows the caption bar.
        if (key == Qt::Key_C) {
            Settings.ShowCaption = !Settings.ShowCaption;
            TBToolWindow1->setVisible(Settings.ShowCaption);
        }
        break;
    }
}

void TFormMain::SetBorderStyle(TBorderStyle style) {
    // No border is full screen, where the window manager takes the frame away (and no frame exists without
    // one): the frame flag of a shown window is never changed, which would take it out of full screen.
    fBorderStyle = style;
    if (style == TBorderStyle::Single) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TFormMain::ButtonFullscrClick() {
    ImageView1->AbortTransition();
    TBToolbar1->hide();
    SetBorderStyle(TBorderStyle::None);
    EnterShowFullScreen(this, fNormalPlacement, SavedBounds, FullScreenActive);
    raise();
    activateWindow();
    ShowSlide();
    ImageView1->setFocus();
}

void TFormMain::RestoreNormalWindow(bool showCursor) {
    SetBorderStyle(TBorderStyle::Sizeable);
    TBToolbar1->show();
    // Back where the window was before full screen; before full screen was ever entered the window keeps its
    // place and size.
    if (FullScreenActive)
        LeaveWindowFullScreen(this, fNormalPlacement);
    else
        showNormal();
    if (showCursor) {
        ImageView1->unsetCursor();
        TimerHideCursor->stop();
    }
    FullScreenActive = false;
    ShowSlide();
    if (Settings.Timed != ShowRunning()) ButtonStartClick();
}

void TFormMain::FullNormalScreenClick() {
    if (!TBToolbar1->isHidden()) {
        ButtonFullscrClick();
        return;
    }
    RestoreNormalWindow(true);
}

void TFormMain::TimerHideCursorTimer() {
    if (TBToolbar1->isHidden() && ImageView1->cursor().shape() != Qt::BlankCursor)
        ImageView1->setCursor(Qt::BlankCursor);
}

void TFormMain::ImageView1MouseMove(int x) {
    if (ScreenSaverMode && ++fScreenSaverMoves >= 11) {
        close();
        return;
    }
    // Only a real sideways move shows the hidden cursor again.
    if (TBToolbar1->isHidden() && ImageView1->cursor().shape() == Qt::BlankCursor &&
        MoveShowsPointer(fLastMouseX, x)) {
        ImageView1->unsetCursor();
        TimerHideCursor->start();
    }
    fLastMouseX = x;
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageView1 && event->type() == QEvent::MouseMove)
        ImageView1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().x());
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::SkinData1SkinChanged() {
    ImageView1->Blank();
    if (Settings.UseBackground) {
        ApplyBackground();
        return;
    }
    ApplySkinBackground({ImageView1, {TBToolbar1, TBToolWindow1}, this, &SkinData1}, Settings);
}

void TFormMain::ApplyBackground() {
    // A package never reads a picture file of the playing computer: its wallpaper is its own picture.
    ::ApplyBackground({ImageView1, {TBToolbar1, TBToolWindow1}, this, &SkinData1}, Settings, [this] {
        return fPackageMode ? fPackageWallpaper : WallpaperFromFile(Settings.BackgroundImageFile);
    });
}

void TFormMain::ButtonGetLanguageClick() {
    QString error;
    for (QWidget* form : {static_cast<QWidget*>(this), static_cast<QWidget*>(FormSound),
                          static_cast<QWidget*>(FormTransitionList)}) {
        if (form && !fLangChanger.SaveProperties(form, skStringProperties, &error)) {
            TApplication::ShowException(error);
            return;
        }
    }
}

void TFormMain::TBTransListClick() {
    if (FormTransitionList) FormTransitionList->exec();
}

void TFormMain::TBSoundClick() {
    if (FormSound) FormSound->exec();
}

void TFormMain::StartStopSlideShowClick() {
    Settings.Timed = !Settings.Timed;
    UpdateShowState();
}

void TFormMain::ShowSlideAgain() {
    // A package slide is always read again with its own rotation: the rotate commands only show it again,
    // without a transition.
    fKeepLoadedImage = true;
    ShowSlide();
    fKeepLoadedImage = false;
}

void TFormMain::Rotate0Click() {
    ShowSlideAgain();
}
void TFormMain::Rotate90ccwClick() {
    ShowSlideAgain();
}
void TFormMain::Rotate180Click() {
    ShowSlideAgain();
}
void TFormMain::Rotate90cwClick() {
    ShowSlideAgain();
}

void TFormMain::ZoomChange() {
    if (ImageView1->cursor().shape() != Qt::BlankCursor)
        ImageView1->setCursor(ImageView1->Zoom() > 100.0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    ImageView1->setFocus();
}

void TFormMain::ZoomIn1Click() {
    ImageView1->SetFitMode(false, false);
    ImageView1->SetZoom(ImageView1->Zoom() * 1.4142135623730951);
    ZoomChange();
}

void TFormMain::ZoomOut1Click() {
    ImageView1->SetFitMode(false, false);
    ImageView1->SetZoom(ImageView1->Zoom() * 0.7071067811865476);
    ZoomChange();
}

void TFormMain::Zoom1001Click() {
    ImageView1->SetFitMode(false, false);
    ImageView1->SetZoom(100.0);
    ZoomChange();
}

void TFormMain::FitImage1Click() {
    ImageView1->SetFitMode(true, true);
    ImageView1->Fit();
    ZoomChange();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (ImageView1->height() > 0) ViewAspectRatio = double(ImageView1->width()) / ImageView1->height();
    // The first slide once the window has its full-screen size, after the layouts have followed it.
    if (fFirstSlidePending && FullScreenReached())
        QMetaObject::invokeMethod(
            this, [this] { ShowFirstSlide(); }, Qt::QueuedConnection);
}
