// The main window: start-up and deferred start, the slide list with its navigation, random order, slide
// timer and folder monitoring, and the display of one slide.
#pragma once

#include <QFileSystemWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/image/TImageIO.h"
#include "platform/media/TVideoSlide.h"
#include "platform/skins/TSkinData.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/MultipleSlide.h"
#include "show/ShowControl.h"
#include "show/SlideDisplay.h"
#include "show/SlideShow.h"
#include "transitions/TransitionCatalogue.h"
#include "widgets/TImageView.h"
#include "widgets/WindowModes.h"

namespace Ui {
class TFormMain;

// What the display needs to know of the picture last loaded.
struct TIOParamsSnapshot {
    int GIF_ImageCount = 0;
    int ImageDelayTime = 0;
};
} // namespace Ui

class QMouseEvent;
class TFormMain;
class TSlideLoader;

// What the display needs to know of the picture last loaded.
struct TIOParamsSnapshot {
    int GIF_ImageCount = 0;
    int ImageDelayTime = 0;
};

// Program-wide state of the main program.
extern TFormMain* FormMain;
extern QString VersionString;
extern QString AppDataDir;
extern QString ApplicationTitle;
extern QStringList SlideList;
extern QStringList RandomHistory;
extern int CurrentSlideIndex;
extern int PreviousSlideIndex;
extern bool ScreenSaverMode;
extern bool ExitAtEndSwitch;
extern bool FullScreenSwitch;
extern bool ResumeSwitch;
extern bool FullScreenStarted;
extern bool FullScreenActive;
extern bool FirstShowPending;
extern bool FirstDisplay;
extern bool KeepLoadedImage;
extern bool VideoSlide;
extern bool AnimatedGifSlide;
extern bool MonitorDedupe;
extern bool RandomResumePending;
extern QString OpenedPath;
extern QString CurrentSlidePath;
extern QString CurrentRotation;
extern int CurrentSlideInterval;
extern uint8_t CurrentEffect;
extern QRect SavedBounds;
extern float ViewAspectRatio;

// The posted start message of the original platform, kept for its number.
constexpr int WM_DEFERRED_START = 1024 + 300;

class TFormMain : public QMainWindow, public TMainWindowLink {
    Q_OBJECT
public:
    // args: the command-line arguments without the program itself, as typed.
    explicit TFormMain(const QStringList& args, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Controls, by their designer names.
    TImageView* ImageView1;
    QLabel* LabelCaption;
    QWidget* TBToolWindow1;
    QToolBar* TBToolbar1;
    QStatusBar* PromptBar1;
    QLabel* PromptPanel0;
    QLabel* PromptPanel1;
    QAction* ButtonOpen;
    QAction* ButtonLeft;
    QAction* ButtonStart;
    QAction* ButtonRight;
    QAction* Rotate90ccw;
    QAction* Rotate180;
    QAction* Rotate90cw;
    QAction* ButtonFullscr;
    QAction* ButtonExit;
    QTimer* Timer1;
    QTimer* TimerKey;
    QTimer* TimerHideCursor;
    QFileSystemWatcher* FolderMonitor1;
    TLangChanger LangChanger1;
    TSkinData SkinData1;
    // Plays video slides and animated pictures into the view.
    TIEDirectShow* DShow;
    // Decodes the slides on worker threads.
    TSlideLoader* SlideLoader;
    // A slide's picture is being read; the view still shows the slide before it.
    bool SlideLoading() const { return fSlideLoading; }

    // Start-up.
    void FormCreate();
    void FormShow();
    void StartFromCommandLine();
    void Resetposition1Click();
    static void ReadFileVersion();

    // Slide list and show control.
    void ButtonOpenClick();
    void ButtonSoundClick();
    void ButtonOptionsClick();
    void Goto1Click();
    void ButtonManagerClick();
    void ButtonDescriptionClick();
    // After the description manager saved a file: the caption bar follows when it is the slide shown.
    void DescriptionSaved(const QString& path) override;
    void About1Click();
    void ButtonBrowseClick();
    void ButtonRightClick();
    void ButtonLeftClick();
    void ShowRandomSlide();
    void UpdateShowState();
    void Timer1Timer();
    void ButtonStartClick();
    // Shows the first slide of a list handed over by the project manager or the browser; with monitoring off
    // no folder is watched any more.
    void StartFromList() override;
    void FolderMonitor1Notifications0Change();
    // Lists a folder into target; returns false when a listing is already running (it is not re-entered).
    bool ListFolder(const QString& path, QStringList& target, bool processMessages);
    void EnableNavigation();
    bool ShowRunning() const;

    // Display of one slide.
    void ShowSlide() override;
    void ShowMultipleSlide();
    int RandomEffect() override;
    void ImageView1Stop();
    void PanScrolling();
    void ImageView1DShowNewFrame();
    void ImageView1DShowEvent();
    void ZoomChange();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void Zoom1001Click();
    void FitImage1Click();

    // Window commands the start-up and the keys need.
    void FormMainKeyDown(int key, Qt::KeyboardModifiers shift);
    void TimerKeyTimer();
    void ButtonFullscrClick();
    void FullNormalScreenClick();
    void TimerHideCursorTimer();
    // A mouse move over any widget of the window (over: the widget it was sent to).
    void WindowMouseMove(QObject* over, const QMouseEvent& event);
    void Rotate90cwClick();
    void Rotate90ccwClick();
    void Rotate180Click();
    void Rotate0Click();
    void ButtonExitClick();
    void FormClose();
    void SkinData1SkinChanged();
    void ApplyBackground();
    // The skin's or the background's look for the tool bar, the caption bar and the view, without touching
    // the picture shown.
    void ApplySkinAndBackground();
    void ButtonGetLanguageClick();
    void NextImageClick();
    void PreviousImageClick();
    void StartStopSlideShowClick();
    void HidetheStatusBar1Click();
    void Content1Click();
    void TBStartClick();
    // Dropped files and folders (local paths).
    void JvDropTarget1DragDrop(const QStringList& paths);
    // Delete: asks, then removes the file and its line.
    void DeleteCurrentSlide();

    // What the windows this one opens use of it.
    const QStringList& SlideLines() const override;
    void SetSlideLines(const QStringList& lines) override;
    void SetCurrentSlide(int index) override;
    QString LastOpenedPath() const override;
    // The opened folder, else the folder of the slide shown (dropped files have no opened folder).
    QString ViewedFolder() const override;
    QString ProgramTitle() const override;
    QString ProgramVersion() const override;
    QWidget* LinkWindow() override;
    QWidget* LinkView() override;
    TLangChanger& LinkTranslator() override;
    void StopSlideTimer() override;

    // Answers the Yes/No questions of the window (tests); true means Yes.
    std::function<bool(const QString& text)> QuestionHook;
    QMenu* PopupMenu2;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; } // the tool bar cannot be hidden from a menu
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCaption(const QString& path);
    // The window's bounds and state from the settings, and back.
    void ApplyWindowPlacement();
    void StoreWindowPlacement();
    void ReportInCaption(const QString& caption, const QString& status, int statusTimeoutMs = 0);
    // Why an open found nothing to show: the path is missing, the folder cannot be read (and the system's
    // reason) or holds no pictures, or the list file names none that can be shown.
    void ReportNothingToShow(const QString& path, bool listFile);
    // What a show that runs by itself left out at its start, each file with its reason: named in the status
    // bar and told once in a notice that does not wait.
    using TLeftOut = std::vector<std::pair<QString, QString>>;
    void ReportLeftOut(const TLeftOut& leftOut);
    void EndEmptyUnattendedShow();
    void DropListOfMissingFiles();
    void SetWindowCaption(const QString& text);
    void StopShowAtEnd();
    void ClearSlideList();
    bool ReadListFileOrReport(const QString& path, TListFileContent& content);
    void StopMusic();
    // Stops the view's video playback and lets its file go.
    void StopVideo(bool repaint);
    void StartPlayback();
    void FirstSlideRule();
    void WatchFolder(const QString& path);
    // Adds the watched folder, and with sub-folders included every one of them not watched yet.
    void WatchSubfolders();
    // Ends the watch of the monitored folders.
    void UnwatchFolders();
    // Show and print: each new file of the watched folder as one print job with the stored print settings.
    void PrintMonitoredFiles(const QStringList& files);
    void EnterFullScreen();
    // The full-screen cursor: hidden over the whole window, or the view's own again.
    void SetCursorHidden(bool hidden);
    void StartCursorHiding();
    void RotateTo(const QString& code);
    // One slide's line as ShowSlide read it.
    struct TSlideShowing {
        QString Path, Rotation, EffectText;
        int Interval = 0;
        bool Video = false;
        QSize View; // the view's size the picture was decoded for
    };
    // The view's zoom filter, fit and scroll bars for a slide.
    void SetUpViewForSlide();
    // Shows a slide whose file was read (loaded), or, for a rotate command, the picture already there again
    // (loaded null).
    void PresentSlide(const TSlideShowing& slide, TSlidePicture* loaded);
    // The end of every display of a slide.
    void FinishDisplay();
    // The slide the show's next tick shows, by the show's direction; -1 when that cannot be told beforehand
    // (random order, pages of several pictures, the show stopped or ending there).
    int NextTickIndex() const;
    // Decodes the slide of the next tick while this one is on screen, as that tick's display will ask for it.
    void DecodeNextSlideAhead();
    void ShowLoadedPicture(TSlidePicture& picture);
    void ShowLargerDecode(const QString& path, TSlidePicture& picture);
    // Composes a page of several pictures from its files read ahead.
    void ComposeGridSlide(const TGridPictures& pictures);
    // The original size of the shown picture, turned as it is shown.
    QSize ShownOriginalSize() const;
    void DrawOverlays(TIEBitmap& picture);
    void StopViewMotion();
    void SetViewZoom(double percent);
    // Decodes the shown slide again when the view's size or zoom asks for more pixels than it has.
    void EnsureShownResolution();
    // Full screen's own background: Settings.BackgroundColorFull, or the picture's average colour.
    void ApplyFullScreenBackground();
    // Whether a dialog holds the slide timer off (a modal dialog, or the browser).
    bool SlideTimerHeld() const;
    // A busy or unreadable slide is passed over from the event loop, the way the last move went; a list whose
    // files are all busy is passed over once, not forever.
    void PassOverBusySlide();
    // The view after the last line was deleted: nothing shown, nothing named.
    void ShowEmptyList();
    bool Ask(const QString& text);
    static void ApplyRotation(TIEBitmap& bitmap, const QString& code);
    void SetStartLook(bool running);
    // Previous, Start/Stop, Next, FullScreen and Exit drawn in the tool bar's caption colour.
    void UpdateToolBarGlyphs();

    std::unique_ptr<Ui::TFormMain> ui;
    QStringList fArgs;
    bool fShown = false;
    bool fClosed = false;
    bool fListing = false;
    bool fCloseAfterListing = false;
    bool fNoPrinterNoted = false;
    bool fSettingsLoadFailed = false;
    QString fSettingsLoadError;
    int fStartImageIndex = 10;
    int fLastMouseX = -1;
    bool fCursorHidden = false;
    // What full screen replaced, beside SavedBounds: whether the window manager had the window maximised.
    TWindowPlacement fNormalPlacement;
    int fScreenSaverMoves = 0;
    int fBusyPassOvers = 0;
    bool fPanMotionStarted = false;
    bool fZoomMotionStarted = false;
    bool fTimerWasEnabled = false;
    TIOParamsSnapshot fLoadedParams;
    // The load parameters of the shown picture: its stored descriptions feed the caption bar and the overlay.
    TIOParams fLoadedIOParams;
    // The slide as loaded, before its rotation: a rotate command turns this, so the screen always matches
    // the stored rotation code.
    TIEBitmap fUnrotated;
    // Its pixels per pixel of the upright original (below 1 when decoded reduced).
    double fSourceScale = 1.0;
    // The rotation code the shown picture was turned by.
    QString fShownRotation;
    // The slide's picture as turned, kept for its pan or zoom motion.
    TIEBitmap fMotionPicture;
    QTimer* fResolutionCheck = nullptr;
    // The folder folder monitoring watches and lists again on a change; empty when none is watched.
    QString fWatchedFolder;
    // Delete removed the shown line: the line now at CurrentSlideIndex is the one that followed it.
    bool fDeletedFollows = false;
    // Which way the user or the show last moved: a slide that cannot be shown is passed over the same way.
    TShowMove fLastMove = TShowMove::Next;
    bool fSlideLoading = false;
};
