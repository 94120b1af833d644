// The player's main window: decides once whether its own file carries a package, reads the package's index
// and settings, and on its deferred start shows the slides full screen, one per timer tick.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QRect>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>

#include "platform/skins/TSkinData.h"
#include "player/PackagedMusic.h"
#include "show/LangChanger.h"
#include "show/MultipleSlide.h"
#include "show/ShowControl.h"
#include "show/SlidePackage.h"
#include "show/SlideShow.h" // IsScreenSaverExitRequest, the ".scr" preview and configuration test
#include "show/UnitSound.h"
#include "widgets/TImageView.h"
#include "widgets/WindowModes.h"

// Player-wide state.
extern QStringList SlideList;     // one image entry per stored slide, in show order
extern QStringList SlideListCopy; // its count is the slide count of the caption
extern QStringList MusicList;
extern QStringList RandomHistory;
extern int CurrentSlideIndex;
extern QString CurrentRotation;
extern uint8_t CurrentEffect;
extern bool FirstShowPending;
extern bool FirstDisplay;
extern bool ScreenSaverMode;
extern bool FullScreenActive;
extern QRect SavedBounds;
extern bool CloseDone;
extern QString CurrentSlidePath;
extern double ViewAspectRatio;

// The caption bar's text for the shown slide, by Settings.CaptionSelection; only with Settings.ShowCaption
// on. name is the file name the slide was packed from.
class TFormMain;
class TSlideLoader;
void SetCaptionText(TFormMain* form, const QString& name);

// The player draws effects 6, 8, 10 and 12 as straight wipes with a red edge, and its transition list names
// them so ("6 - Wipe Left to Right 2").
class TFormTransitionList;
void NamePlayerTransitions(TFormTransitionList& list);

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Reads the package at the end of programPath (the player's own file). Throws EQuorvaneError with a clear
    // message when the file ends with the marker but its package cannot be used.
    explicit TFormMain(const QString& programPath, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Controls, by their designer names. The tool bar is hidden until the normal window is restored; its
    // commands for the sound and transition lists, the show and the rotations stay disabled in the player.
    QToolBar* TBToolbar1;
    QAction* TBTransList;
    QAction* TBSound;
    QAction* ButtonLeft;
    QAction* ButtonStart;
    QAction* ButtonRight;
    QAction* Rotate90ccw;
    QAction* Rotate180;
    QAction* Rotate90cw;
    QAction* ButtonFullscr;
    QAction* ButtonExit;
    QAction* ButtonGetLanguage; // invisible
    QWidget* TBToolWindow1;     // the caption bar above the view
    QLabel* LabelCaption;
    TImageView* ImageView1;
    // The view's right-click menu; it does not open in a package show.
    QMenu* PopupMenu2;
    QAction* FullNormalScreen;
    QAction* NextImage;
    QAction* PreviousImage;
    QAction* StartStopSlideShow;
    QAction* Goto1;
    QAction* Rotate0;
    QAction* Rotate90ccw_1;
    QAction* Rotate180_1;
    QAction* Rotate90cw_1;
    QAction* ZoomIn1;
    QAction* ZoomOut1;
    QAction* Zoom1001;
    QAction* FitImage1;
    QAction* Exit1;
    QTimer* Timer1;
    QTimer* TimerKey; // runs for the 100 ms after a key was taken
    QTimer* TimerHideCursor;
    QStatusBar* PromptBar1;
    QLabel* PromptPanel0;
    QLabel* PromptPanel1;
    TSkinData SkinData1;

    // Decodes the slides on worker threads.
    TSlideLoader* SlideLoader;
    // A slide's picture is being decoded; the view still shows the slide before it.
    bool SlideLoading() const { return fSlideLoading; }

    // The millisecond clock of the key guard (monotonic); tests drive their own.
    std::function<qint64()> KeyClock;

    // The window's border: single (fixed size) as the template starts, sizeable in the normal window, none in
    // full screen.
    enum class TBorderStyle { Single, Sizeable, None };
    TBorderStyle BorderStyle() const { return fBorderStyle; }

    bool InPackageMode() const { return fPackageMode; }
    const SlidePackage::TSlidePackageReader& PackageStream() const { return fPackage; }
    TPackagedMusic& Music() { return *fMusic; }
    // The device the packaged music plays through; the sound window's media player unless one was given
    // before the window is shown (tests give a fake).
    void SetMusicDevice(TMusicDevice* device) { fMusic->SetDevice(device); }

    void FormCreate();
    void FormShow();
    void FormActivate() {}
    void StartFromCommandLine();

    // The show: Next, Previous, a random slide, one tick of the slide timer, the Start/Stop toggle.
    void ButtonRightClick();
    void ButtonLeftClick();
    void ShowRandomSlide();
    void Timer1Timer();
    void ButtonStartClick();
    // The Start button's look by Settings.Timed, the slide timer with the current slide's interval, and the
    // start of the music.
    void UpdateShowState();
    // True when the Start button says the show runs.
    bool ShowRunning() const;
    // Shows the entry at CurrentSlideIndex (a grid page with Settings.ImagesPerSlide); nothing for an index
    // outside SlideList. An entry that cannot be read is reported in the status bar and passed over: the
    // show goes on at the next tick.
    void ShowSlide();
    void ShowMultipleSlide();
    // The end of a transition starts the slide's pan or zoom motion.
    void ImageView1Stop();
    void PanScrolling();
    // The view's cursor by the zoom (the hand above 100 %), and the keyboard focus to the view.
    void ZoomChange();
    // Ends the show and releases the package; runs once however often the window is closed.
    void FormClose();

    // Window commands. A key is taken at most once per 100 ms; a screen saver closes on any key.
    void FormMainKeyDown(int key, Qt::KeyboardModifiers shift);
    void TimerKeyTimer();
    void ButtonFullscrClick();
    void FullNormalScreenClick();
    void TimerHideCursorTimer();
    void ImageView1MouseMove(int x);
    void SkinData1SkinChanged();
    void ApplyBackground();
    // Writes the texts of the player's three forms into the language template "Native.lng".
    void ButtonGetLanguageClick();
    void TBTransListClick();
    void TBSoundClick();
    void NextImageClick() { ButtonRightClick(); }
    void PreviousImageClick() { ButtonLeftClick(); }
    void StartStopSlideShowClick();
    void Rotate0Click();
    void Rotate90ccwClick();
    void Rotate180Click();
    void Rotate90cwClick();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void Zoom1001Click();
    void FitImage1Click();
    void ButtonExitClick() { close(); }

    // Reads the picture of a package entry (its rotation not applied) and its stored parameters, leaving the
    // package stream at the end of the record; sets CurrentSlidePath to the file name it was packed from
    // (empty for a TIFF slide). bound limits the decoded size (an empty size: the whole picture). False, with
    // error, for a malformed entry or a record that cannot be read or decoded.
    bool LoadPackageSlide(const SlidePackage::TImageEntry& entry, TIEBitmap& bitmap, QSize bound,
                          QString* error);

    // The interval the slide timer runs with for the shown slide: its own time, else ShowDelay; never below
    // 100 ms.
    int CurrentSlideInterval() const;
    // The stored parameters of the picture read last (empty for a TIFF slide).
    const SlidePackage::TParamsBlock& LoadedParams() const { return fLoadedParams; }
    // Shows a message of the show (a slide or a music track passed over) in the status bar, where it stays
    // while the slide shown lasts; the next slide brings the key help back.
    void ReportSlideProblem(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; } // the tool bar cannot be hidden from a menu

private:
    // One record's bytes as the package holds them, read on the window's thread.
    struct TPackageRecord {
        QByteArray Encoded;
        TIOFileType Type = ioUnknown;
        SlidePackage::TParamsBlock Params;
        bool HasParams = false;
        qint64 ImageOffset = 0;
        int SlideNumber = 0; // 1-based, for messages
    };
    // A record's picture as a worker decoded it.
    struct TPackagePicture {
        bool Ok = false;
        TIEBitmap Bitmap;
        TIOFileType FileType = ioUnknown;
        QString Error;
    };
    // What ShowSlide read of an entry.
    struct TPlayerSlide {
        bool EntryRead = false;
        QString Rotation, EffectText, Error;
        int Interval = 0;
    };
    bool ReadPackageRecord(const SlidePackage::TImageEntry& entry, int slideIndex, TPackageRecord& record,
                           QString* error);
    // Safe on any thread. A picture that cannot be decoded is reported by its slide number and the reason.
    static TPackagePicture DecodePackageRecord(const TPackageRecord& record, QSize bound,
                                               bool adjustOrientation);
    // The loaded parameters and CurrentSlidePath of a decoded record.
    void TakePackagePicture(const TPackageRecord& record, const TPackagePicture& picture);
    // One line of a page of several slides: its entry, its record as read here and its picture as decoded.
    struct TGridRecord {
        QString Line;
        bool Parsed = false;
        TGridLine Fields;
        bool Read = false;
        TPackageRecord Record;
        QString Error;
        TPackagePicture Picture;
    };
    void ComposeGridSlide(std::vector<TGridRecord>& page);
    // Shows a slide whose record was decoded, or reports why it was not (record or picture null).
    void PresentSlide(TPlayerSlide slide, const TPackageRecord* record, TPackagePicture* picture);
    // The size a slide is decoded for: empty for the pan and the zoom, which need the whole picture.
    QSize SlideBound() const;
    // The slide the show's next tick shows, by the show's direction; -1 when that cannot be told beforehand
    // (random order, pages of several slides, the show stopped or ending there).
    int NextTickIndex() const;
    // Where a package show stands: a screen saver goes round in either direction, and the stream at the
    // package's index means the last slide was read.
    TShowPlace PackagePlace() const;
    // Decodes the slide of the next tick while this one is on screen, as that tick's display will ask for it.
    void DecodeNextSlideAhead();
    void CreateCommands();
    void OpenPackage();
    void EnterFullScreen();
    // True when the window has its screen's size, as full screen gives it.
    bool FullScreenReached() const;
    // The first slide of a package show and the start of its timer and music, once.
    void ShowFirstSlide();
    // The normal window: sizeable, tool bar shown, bounds from before full screen, the slide again and the
    // Start button in line with Settings.Timed; the cursor comes back when asked.
    void RestoreNormalWindow(bool showCursor);
    void SetBorderStyle(TBorderStyle style);
    void SetStartLook(bool running);
    void ShowSlideAgain();
    // True when a key may be taken now; the guard then holds for the next 100 ms.
    bool KeyGuardOpen();
    int RandomEffect();
    bool ReadEntry(int index, SlidePackage::TImageEntry& entry, QString* error) const;
    void EndShow();
    // The status bar's first panel as the show starts: the key help.
    void ShowKeyHelp();

    SlidePackage::TSlidePackageReader fPackage;
    SlidePackage::TParamsBlock fLoadedParams;
    TIOParams fLoadedIOParams;
    QString fProgramPath;
    bool fPackageMode = false;
    bool fShown = false;
    bool fFirstSlidePending = false;
    // How long the first slide waits for a window manager to make the window full screen.
    static constexpr int kFullScreenWaitMs = 3000;
    int fCurrentSlideInterval = 0; // the entry's own time; 0 for none
    bool fPanMotionStarted = false;
    bool fZoomMotionStarted = false;
    TWindowPlacement fNormalPlacement;
    bool fKeepLoadedImage = false;
    bool fSlideLoading = false;
    // The slide's picture as turned, kept for its pan or zoom motion.
    TIEBitmap fMotionPicture;
    TBorderStyle fBorderStyle = TBorderStyle::Single;
    int fStartImageIndex = 10;
    bool fKeyGuardUsed = false;
    qint64 fKeyGuardUntil = 0;
    int fScreenSaverMoves = 0;
    int fLastMouseX = -1;
    // The package's background picture: the only wallpaper a package show ever has.
    QImage fPackageWallpaper;
    TLangChanger fLangChanger;
    QString fKeyHelp;
    std::unique_ptr<TPackagedMusic> fMusic;
    std::unique_ptr<TMediaPlayerDevice> fMediaPlayerDevice;
};

extern TFormMain* FormMain;
