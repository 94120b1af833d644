// The player's main window: mode decision and package reading in the constructor, the first show, the
// deferred start, and the simple show loop (one slide per timer tick, closing after the last unless the show
// repeats).
#include "player/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "platform/core/Colors.h"
#include "platform/core/Errors.h"
#include "platform/core/FontStyles.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "player/PlayerSettings.h"
#include "transitions/TransitionCatalogue.h"
#include "viewer/SettingsStore.h"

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
bool IsScrPath(const QString& programPath) {
    return Paths::LowerExt(programPath) == QLatin1String(".scr");
}

// A quarter turn clockwise is "m90", counter-clockwise "p90".
void ApplyRotationCode(TIEBitmap& bitmap, const QString& code) {
    if (code == QLatin1String("m90"))
        TImageProc::Rotate(bitmap, -90);
    else if (code == QLatin1String("p90"))
        TImageProc::Rotate(bitmap, 90);
    else if (code == QLatin1String("p180"))
        TImageProc::Rotate(bitmap, 180);
}
} // namespace

bool IsScreenSaverExitRequest(const QString& programPath, const QStringList& args) {
    if (!IsScrPath(programPath) || args.isEmpty()) return false;
    QString first = args.first();
    if (first.size() > 1) first = first.mid(1, 1).toUpper();
    return first == QLatin1String("P") || first == QLatin1String("C");
}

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
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    TimerHideCursor = new QTimer(this);
    TimerHideCursor->setObjectName(QStringLiteral("TimerHideCursor"));
    TimerHideCursor->setInterval(3000);
    connect(TimerHideCursor, &QTimer::timeout, this, [this] { ImageView1->setCursor(Qt::BlankCursor); });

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
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();

    OpenPackage();
    ScreenSaverMode = IsScrPath(programPath);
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
    if (FormMain == this) FormMain = nullptr;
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
    setContextMenuPolicy(Qt::NoContextMenu);
    CurrentRotation.clear();
    Settings.FolderMonitor = false;
    QString error;
    if (!fPackage.ExtractIni(TempDir, &error)) throw EQuorvaneError(error);
    LoadSettingsFromIni();
    Settings.Timed = true;
    if (Settings.SoundEnable) MusicList = fPackage.MusicList();
    if (Settings.BackgroundImage && Settings.UseBackground) {
        // Only packages made elsewhere carry a background picture; a damaged one is simply not shown.
        const QByteArray background = fPackage.BackgroundImageBytes();
        TIEBitmap picture;
        if (!background.isEmpty() && TImageIO().LoadFromMemory(background, picture, nullptr))
            ImageView1->SetWallpaper(picture.Image(), TImageView::iewoTile);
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
    fLangChanger.SetLanguage(Settings.Language);
    fLangChanger.TranslateForm(this);
    SetLangChangerForMessages(&fLangChanger);
    ViewAspectRatio = ImageView1->height() > 0 ? double(ImageView1->width()) / ImageView1->height() : 1.0;
    ImageView1->SetFitMode(Settings.Reduce, Settings.Enlarge);
    // The caption bar, sized by its font.
    QFont captionFont(Settings.CaptionFontName);
    captionFont.setPixelSize(std::max(1, int(std::lround(Settings.CaptionFontSize * 96.0 / 72.0))));
    ApplyFontStyles(captionFont, Settings.CaptionFontStyleSet);
    LabelCaption->setFont(captionFont);
    QPalette captionPalette = LabelCaption->palette();
    captionPalette.setColor(QPalette::WindowText, ColorToQColor(Settings.CaptionColor));
    LabelCaption->setPalette(captionPalette);
    LabelCaption->setFixedHeight(Settings.CaptionFontSize * 2 + 8);
    TBToolWindow1->setFixedHeight(Settings.CaptionFontSize * 2 + 10);
    TBToolWindow1->setVisible(Settings.ShowCaption);
    PromptPanel0->setText(
        TranslateMessage(QStringLiteral("Stop/Resume slide show: Down Arrow key. Previous image: Left Arrow "
                                        "key. Next image: Right Arrow key.")));
    PromptPanel1->setText(
        TranslateMessage(QStringLiteral("Use right mouse button to exit from Full screen mode")));
    PromptBar1->setToolTip(PromptPanel0->text() + QStringLiteral("\r\n") + PromptPanel1->text());
    if (fPackageMode) PromptPanel1->setText(QStringLiteral("Press ESC to exit from slide show"));
    fSkinData1.LoadFromStore(Settings.SkinIndex);
    fSkinData1.SetActive(Settings.UseSkin);
    fSkinData1.Apply(this);
    raise();
    activateWindow();
    QMetaObject::invokeMethod(
        this, [this] { StartFromCommandLine(); }, Qt::QueuedConnection);
}

void TFormMain::EnterFullScreen() {
    SavedBounds = geometry();
    FullScreenActive = true;
    showFullScreen();
    ImageView1->setCursor(Qt::BlankCursor);
    TimerHideCursor->start();
}

void TFormMain::StartFromCommandLine() {
    if (fPackageMode) {
        CurrentSlideIndex = 0;
        EnterFullScreen();
        ImageView1->setFocus();
        Settings.Timed = true;
        ShowSlide();
        UpdateShowState();
    }
    PromptBar1->setVisible(Settings.ShowThePromptBar && !ScreenSaverMode);
    ImageView1->setFocus();
}

void TFormMain::ShowSlide() {
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    FirstShowPending = false;
    TImageEntry entry;
    ParseImageEntry(SlideList[CurrentSlideIndex], entry);
    fCurrentInterval = entry.IntervalMs.toInt() > 0 ? entry.IntervalMs.toInt() : Settings.ShowDelay;
    fCurrentInterval = std::max(fCurrentInterval, 1);
    CurrentRotation = SanitizedRotation(entry.RotationCode);
    const QString effect = SanitizedEffect(entry.EffectNumber);
    CurrentEffect = uint8_t((effect.isEmpty() ? Settings.Effect : effect.toInt()) & 0xFF);

    QByteArray encoded;
    TIOFileType encodedType = ioUnknown;
    TParamsBlock params;
    bool hasParams = false;
    QString error;
    TIEBitmap bitmap;
    TImageIO io;
    io.AdjustOrientation = Settings.AdjustOrientation;
    if (!fPackage.ReadSlide(CurrentSlideIndex, encoded, encodedType, params, hasParams, &error) ||
        !io.LoadFromMemory(encoded, bitmap, &error, ImageView1->size(), TDecodeBound::FitInside,
                           params.FileName)) {
        PromptPanel0->setText(error);
        return;
    }
    ApplyRotationCode(bitmap, CurrentRotation);
    CurrentSlidePath = hasParams ? params.FileName : QString();
    // The snapshot of the old slide first; the first slide appears without a transition.
    ImageView1->AbortTransition();
    if (!FirstDisplay) ImageView1->PrepareTransition();
    ImageView1->IEBitmap().Assign(bitmap);
    ImageView1->Update();
    LabelCaption->setText(Paths::ExtractFileName(CurrentSlidePath));
    if (!FirstDisplay && Settings.EnableTransition)
        ImageView1->RunTransition(TIETransitionType(EffectToRun()), Settings.Duration);
    FirstDisplay = false;
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" [") +
                   QString::number(CurrentSlideIndex + 1) + u'/' + QString::number(SlideListCopy.size()) +
                   QStringLiteral("] ") + CurrentSlidePath);
}

int TFormMain::EffectToRun() const {
    // 0 asks for a random effect among those offered.
    if (CurrentEffect == 0) return 1 + TRandom::Global().Random(TransitionCount);
    return CurrentEffect;
}

void TFormMain::UpdateShowState() {
    if (Settings.Timed && !SlideList.isEmpty()) {
        Timer1->start(fCurrentInterval);
    } else {
        Timer1->stop();
    }
}

void TFormMain::Timer1Timer() {
    if (SlideList.isEmpty()) return;
    if (CurrentSlideIndex + 1 >= SlideList.size()) {
        if (!Settings.Repeat) {
            close();
            return;
        }
        CurrentSlideIndex = 0;
    } else {
        ++CurrentSlideIndex;
    }
    ShowSlide();
    UpdateShowState();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!CloseDone) {
        CloseDone = true;
        Timer1->stop();
        TimedAtClose = Settings.Timed;
        Settings.Timed = false;
        if (!fPackageMode) {
            Settings.PosLeft = x();
            SavePlayerSettings();
        }
    }
    SetLangChangerForMessages(nullptr);
    event->accept();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
    if (ScreenSaverMode || (fPackageMode && event->key() == Qt::Key_Escape)) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (ImageView1->height() > 0) ViewAspectRatio = double(ImageView1->width()) / ImageView1->height();
}
