// The player's main window: mode decision and package reading in the constructor, the first show, the
// deferred start, and the show itself (forwards, backwards or at random, one slide or one grid page per tick,
// transitions, pan and zoom, caption bar), which ends the program at its end unless it repeats.
#include "player/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "player/PlayerSettings.h"
#include "show/MultipleSlide.h"
#include "show/Overlays.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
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

// The file-name part of a stored path, whichever separator the packing system used.
QString FileNamePart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// What the caption bar and the text overlay read of a stored picture.
TIOParams IOParamsOf(const TParamsBlock& block) {
    TIOParams params;
    params.FileType = block.FileType;
    params.OriginalWidth = block.Width;
    params.OriginalHeight = block.Height;
    params.EXIF_Orientation = block.EXIFOrientation;
    switch (block.FileType) {
    case ioTIFF:
        params.ImageDescription = block.TIFFDescription;
        break;
    case ioTGA:
        params.ImageDescription = block.TGADescriptor;
        break;
    case ioGIF:
        params.ImageDescription = block.GIFComment;
        break;
    case ioPXM:
        params.ImageDescription = block.PNMComment;
        break;
    default:
        break;
    }
    return params;
}

// The description of a stored picture: its IPTC caption for JPEG, the description its format carries else.
QString StoredDescription(const TParamsBlock& block) {
    if (block.FileType == ioJPEG) return block.IPTCCaption;
    return IOParamsOf(block).ImageDescription;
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
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    TimerHideCursor = new QTimer(this);
    TimerHideCursor->setObjectName(QStringLiteral("TimerHideCursor"));
    TimerHideCursor->setInterval(3000);
    connect(TimerHideCursor, &QTimer::timeout, this, [this] {
        ImageView1->setCursor(Qt::BlankCursor);
        fCursorHidden = true;
    });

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
    if (FormTransitionList) NamePlayerTransitions(*FormTransitionList);
    fLangChanger.SetLanguage(Settings.Language);
    fLangChanger.TranslateForm(this);
    SetLangChangerForMessages(&fLangChanger);
    ViewAspectRatio = ImageView1->height() > 0 ? double(ImageView1->width()) / ImageView1->height() : 1.0;
    ImageView1->SetFitMode(Settings.Reduce, Settings.Enlarge);
    StyleCaptionBar(LabelCaption, TBToolWindow1, Settings);
    TBToolWindow1->setVisible(Settings.ShowCaption);
    SetPlainText(PromptPanel0, TranslateMessage(QStringLiteral(
                                   "Stop/Resume slide show: Down Arrow key. Previous image: Left "
                                   "Arrow key. Next image: Right Arrow key.")));
    SetPlainText(PromptPanel1,
                 TranslateMessage(QStringLiteral("Use right mouse button to exit from Full screen mode")));
    PromptBar1->setToolTip(PromptPanel0->text() + QStringLiteral("\r\n") + PromptPanel1->text());
    if (fPackageMode) SetPlainText(PromptPanel1, QStringLiteral("Press ESC to exit from slide show"));
    fSkinData1.LoadFromStore(Settings.SkinIndex);
    fSkinData1.SetActive(Settings.UseSkin);
    fSkinData1.Apply(this);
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
    fNormalPlacement = EnterWindowFullScreen(this);
    SavedBounds = fNormalPlacement.Bounds;
    FullScreenActive = true;
    ImageView1->setCursor(Qt::BlankCursor);
    fCursorHidden = true;
    TimerHideCursor->start();
}

void TFormMain::ZoomChange() {
    // A hidden cursor stays hidden: the cursor timer and the mouse decide when it shows again.
    ImageView1->setCursor(fCursorHidden                ? Qt::BlankCursor
                          : ImageView1->Zoom() > 100.0 ? Qt::OpenHandCursor
                                                       : Qt::ArrowCursor);
    ImageView1->setFocus();
}

void TFormMain::StartFromCommandLine() {
    if (fPackageMode) {
        CurrentSlideIndex = 0;
        EnterFullScreen();
        ImageView1->setFocus();
        Settings.Timed = true;
        fPackage.Seek(fPackage.Image());
        ShowSlide();
        UpdateShowState();
    }
    PromptBar1->setVisible(Settings.ShowThePromptBar && !ScreenSaverMode);
    ImageView1->setFocus();
}

// ---- show control ----

void TFormMain::EndShow() {
    Timer1->stop();
    close();
}

void TFormMain::ButtonRightClick() {
    if (fPackageMode) {
        // The record just read was the last one when the stream reached the index; an entry that could not
        // be read leaves the stream where it was, so the last entry also counts as the end by its number.
        const bool atEnd =
            fPackage.Position() >= fPackage.IndexOffset() || CurrentSlideIndex + 1 >= SlideList.size();
        if (!atEnd) {
            ++CurrentSlideIndex;
            ShowSlide();
        } else if (ScreenSaverMode) {
            fPackage.Seek(fPackage.Image());
            CurrentSlideIndex = 0;
            ShowSlide();
        } else if (Settings.Repeat) {
            CurrentSlideIndex = 0;
            ShowSlide();
        } else {
            EndShow();
        }
    } else if (Settings.Timed) {
        Timer1->stop();
        ButtonStartClick();
        if (FormSound && FormSound->MediaPlayer1->Mode() == mpPlaying) FormSound->MediaPlayer1->Stop();
    }
    FirstShowPending = false;
}

void TFormMain::ButtonLeftClick() {
    if (fPackageMode) {
        if (CurrentSlideIndex <= 0) {
            // A screen saver never ends by itself, in either direction.
            if (Settings.Repeat || ScreenSaverMode) {
                CurrentSlideIndex = int(SlideList.size()) - 1;
                ShowSlide();
            } else {
                EndShow();
            }
        } else {
            if (Settings.ImagesPerSlide)
                CurrentSlideIndex =
                    std::max(CurrentSlideIndex + 1 - 2 * Settings.ThumbHeight * Settings.ThumbWidth, 0);
            else
                CurrentSlideIndex -= 1;
            ShowSlide();
        }
    } else if (Settings.Timed) {
        Timer1->stop();
        ButtonStartClick();
        if (FormSound && FormSound->MediaPlayer1->Mode() == mpPlaying) FormSound->MediaPlayer1->Stop();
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

void TFormMain::UpdateShowState() {
    if (!SlideListCopy.isEmpty() || fPackageMode) {
        if (Settings.Timed) {
            Timer1->setInterval(CurrentSlideInterval());
            if (!Timer1->isActive()) Timer1->start();
        } else {
            Timer1->stop();
        }
    }
}

void TFormMain::Timer1Timer() {
    Timer1->setInterval(CurrentSlideInterval());
    FirstShowPending = false;
    if (ImageView1->TransitionRunning()) {
        if (Settings.SoundSynhroMode == 0) return;
        ImageView1->AbortTransition();
    }
    if (Settings.FolderMonitor || Settings.Forward)
        ButtonRightClick();
    else if (Settings.Revers)
        ButtonLeftClick();
    else if (Settings.Random)
        ShowRandomSlide();
}

void TFormMain::ButtonStartClick() {
    if (Settings.SoundSynhroMode != 0 && !SlideList.isEmpty() && CurrentSlideIndex > 0) {
        CurrentSlideIndex = 0;
        CurrentTrack = -1;
        if (fPackageMode) fPackage.Seek(fPackage.Image());
        ShowSlide();
    }
    if (!Settings.Timed) {
        Settings.Timed = true;
        UpdateShowState();
    } else {
        Settings.Timed = false;
        Timer1->stop();
        if (Settings.SoundSynhroMode != 0 && FormSound && FormSound->MediaPlayer1->Mode() == mpPlaying)
            FormSound->MediaPlayer1->Stop();
    }
}

// ---- slide display ----

int TFormMain::RandomEffect() {
    return RandomCheckedEffect();
}

bool TFormMain::ReadEntry(int index, TImageEntry& entry, QString* error) const {
    if (index >= 0 && index < SlideList.size() && ParseImageEntry(SlideList[index], entry)) return true;
    if (error) *error = QStringLiteral("Slide %1 of the slide show is damaged.").arg(index + 1);
    return false;
}

bool TFormMain::LoadPackageSlide(const TImageEntry& entry, TIEBitmap& bitmap, QSize bound, QString* error) {
    QByteArray encoded;
    TIOFileType encodedType = ioUnknown;
    TParamsBlock params;
    bool hasParams = false;
    fLoadedParams = TParamsBlock();
    fLoadedIOParams = TIOParams();
    bitmap.Clear();
    if (!fPackage.ReadImageRecord(entry, encoded, encodedType, params, hasParams, error)) return false;
    // A TIFF slide carries no stored name or parameters.
    if (encodedType == ioTIFF) hasParams = false;
    TImageIO io;
    io.AdjustOrientation = Settings.AdjustOrientation;
    if (!io.LoadFromMemory(encoded, bitmap, error, bound, TDecodeBound::FitInside,
                           hasParams ? params.FileName : QString())) {
        if (error)
            *error = QStringLiteral("The picture at %1 of the slide show is damaged: %2")
                         .arg(entry.ImageOffset)
                         .arg(*error);
        return false;
    }
    if (hasParams) {
        fLoadedParams = params;
        fLoadedIOParams = IOParamsOf(params);
    }
    fLoadedIOParams.FileType = io.Params.FileType;
    CurrentSlidePath = hasParams ? FileNamePart(params.FileName) : QString();
    return true;
}

void TFormMain::ReportSlideProblem(const QString& text) {
    SetPlainText(PromptPanel0, text);
}

void TFormMain::ShowSlide() {
    // 1, 2.
    FirstShowPending = false;
    if (Settings.ImagesPerSlide) {
        ShowMultipleSlide();
        return;
    }
    // 3.
    fCurrentSlideInterval = 0;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    // 4.
    if (Settings.PanoramaMode)
        ImageView1->SetFitMode(false, false);
    else
        ImageView1->SetFitMode(Settings.Reduce, Settings.Enlarge);
    ImageView1->Fit();
    // 5 to 9: the entry, the snapshot, the picture from the package.
    CurrentSlidePath.clear();
    TImageEntry entry;
    QString error;
    bool loaded = false;
    TIEBitmap picture;
    if (ReadEntry(CurrentSlideIndex, entry, &error)) {
        CurrentRotation = SanitizedRotation(entry.RotationCode);
        bool ok = false;
        fCurrentSlideInterval = std::max(entry.IntervalMs.trimmed().toInt(&ok), 0);
        if (!ok) fCurrentSlideInterval = 0;
        ImageView1->AbortTransition();
        if (!FirstDisplay) ImageView1->PrepareTransition();
        // The pan and the zoom need the whole picture; a still slide no more than the screen can show in
        // either orientation.
        QSize bound;
        if (!Settings.PanoramaMode && !Settings.ZoomMode) {
            const QSize screenSize = screen() ? screen()->size() * screen()->devicePixelRatio() : size();
            const int side = std::max({screenSize.width(), screenSize.height(), 1});
            bound = QSize(side, side);
        }
        loaded = LoadPackageSlide(entry, picture, bound, &error);
    }
    if (!loaded) {
        // Passed over like a missing file: reported, and the show goes on at the next tick.
        ReportSlideProblem(error);
        setWindowTitle(BuildWindowCaption(QApplication::applicationName(), CurrentSlideIndex,
                                          int(SlideListCopy.size()), QString()));
    } else {
        ImageView1->IEBitmap() = std::move(picture);
        // 10, 11, 12.
        if (FirstDisplay) ImageView1->Update();
        if (Settings.PanoramaMode && !ImageView1->IEBitmap().IsEmpty()) ImageView1->FitToHeight();
        RotateByCode(ImageView1->IEBitmap(), CurrentRotation);
        // 13. Effects 214 and 246 run as they are in the player.
        CurrentEffect = ChooseEffect(SanitizedEffect(entry.EffectNumber), Settings.Effect, false,
                                     Settings.EnableTransition, [this] { return RandomEffect(); });
        // 14. The first frame of the pan or the zoom.
        TIEBitmap& shown = ImageView1->IEBitmap();
        if (!shown.IsEmpty() && ImageView1->height() > 0) {
            const float imageAspect = float(shown.Width()) / float(shown.Height());
            const bool pan = Settings.PanoramaMode && (Settings.PanToRight || Settings.PanToLeft);
            if (pan && imageAspect > ViewAspectRatio) {
                MakePanStartFrame(shown, float(ViewAspectRatio),
                                  PanDirection(Settings.PanToRight, Settings.PanToLeft, CurrentSlideIndex));
            } else if (Settings.ZoomMode && (Settings.ZoomIn || Settings.ZoomOut) &&
                       ZoomDirection(Settings.ZoomIn, Settings.ZoomOut, CurrentSlideIndex) == 0) {
                MakeZoomStartFrame(shown, float(ViewAspectRatio), Settings.ZoomVal, ImageView1->size());
            }
        }
        ImageView1->Update();
        // 15, 16.
        setWindowTitle(BuildWindowCaption(QApplication::applicationName(), CurrentSlideIndex,
                                          int(SlideListCopy.size()), CurrentSlidePath));
        SetCaptionText(this, CurrentSlidePath);
        // 18.
        if (Settings.WatermarkEnable)
            DrawTextOverlay(ImageView1->IEBitmap(), CurrentSlidePath, fLoadedIOParams, Settings);
        if (Settings.wmi_enable) DrawImageWatermark(ImageView1->IEBitmap(), Settings);
        ImageView1->Update();
        // 19.
        if (!FirstDisplay) ImageView1->RunTransition(TIETransitionType(CurrentEffect), Settings.Duration);
        fPanMotionStarted = fZoomMotionStarted = false;
    }
    // 20.
    CurrentRotation.clear();
    FirstDisplay = false;
    if (Settings.SoundSynhroMode == 0 || fPackageMode) UpdateShowState();
    ZoomChange();
    if (Settings.PanoramaMode && loaded && !ImageView1->TransitionRunning()) PanScrolling();
    Settings.SlideIndex = CurrentSlideIndex;
}

void TFormMain::ShowMultipleSlide() {
    fCurrentSlideInterval = 0;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    if (!FirstDisplay) ImageView1->PrepareTransition();
    TGridHooks hooks;
    hooks.LoadLine = [this](const QString& line, QSize cell, TGridLine& fields, TIEBitmap& out,
                            TIOParams& params) {
        TImageEntry entry;
        if (!ParseImageEntry(line, entry)) return false;
        fields.Rotation = SanitizedRotation(entry.RotationCode);
        fields.EffectText = SanitizedEffect(entry.EffectNumber);
        bool ok = false;
        fields.Interval = std::max(entry.IntervalMs.trimmed().toInt(&ok), 0);
        if (!ok) fields.Interval = 0;
        const int side = std::max(cell.width(), cell.height());
        QString error;
        if (!LoadPackageSlide(entry, out, QSize(side, side), &error)) {
            ReportSlideProblem(error);
            return false;
        }
        fields.Path = CurrentSlidePath;
        params = fLoadedIOParams;
        return true;
    };
    TBitmapSurface surface(ImageView1->IEBitmap());
    TImageVect vect(surface);
    QStringList entries = SlideList;
    const TMultipleSlide slide = ComposeMultipleSlide(vect, ImageView1->size(), ImageView1->Background(),
                                                      entries, CurrentSlideIndex, Settings, hooks);
    fCurrentSlideInterval = slide.Interval;
    CurrentEffect = ChooseEffect(slide.EffectText, Settings.Effect, false, Settings.EnableTransition,
                                 [this] { return RandomEffect(); });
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
    const bool pan = Settings.PanoramaMode && (Settings.PanToRight || Settings.PanToLeft);
    const bool zoom = Settings.ZoomMode && (Settings.ZoomIn || Settings.ZoomOut);
    if (!pan && !zoom) return;
    if (CurrentSlideIndex < 0 || CurrentSlideIndex >= SlideList.size()) return;
    // The motion runs over the whole picture, read again from the package and turned as its entry says.
    TImageEntry entry;
    TIEBitmap picture;
    QString error;
    if (!ReadEntry(CurrentSlideIndex, entry, &error) || !LoadPackageSlide(entry, picture, QSize(), &error)) {
        ReportSlideProblem(error);
        return;
    }
    RotateByCode(picture, SanitizedRotation(entry.RotationCode));
    ImageView1->PrepareTransition();
    ImageView1->IEBitmap() = std::move(picture);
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
        text = form->InPackageMode() ? name : FileNamePart(name);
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
    SetPlainText(form->LabelCaption, text);
}

// ---- closing ----

void TFormMain::FormClose() {
    if (CloseDone) return;
    TimedAtClose = Settings.Timed;
    Settings.Timed = false;
    Timer1->stop();
    if (FormSound && FormSound->MediaPlayer1->Mode() == mpPlaying) FormSound->MediaPlayer1->Stop();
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
