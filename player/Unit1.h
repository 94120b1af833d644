// The player's main window: decides once whether its own file carries a package, reads the package's index
// and settings, and on its deferred start shows the slides full screen, one per timer tick.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QRect>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "platform/skins/TSkinData.h"
#include "show/LangChanger.h"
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

    QWidget* TBToolWindow1; // the caption bar above the view
    QLabel* LabelCaption;
    TImageView* ImageView1;
    QTimer* Timer1;
    QTimer* TimerHideCursor;
    QStatusBar* PromptBar1;
    QLabel* PromptPanel0;
    QLabel* PromptPanel1;

    bool InPackageMode() const { return fPackageMode; }
    const SlidePackage::TSlidePackageReader& PackageStream() const { return fPackage; }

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
    // Starts or stops the slide timer by Settings.Timed, with the current slide's interval.
    void UpdateShowState();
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
    // Shows a message of the show (a slide passed over) in the status bar.
    void ReportSlideProblem(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OpenPackage();
    void EnterFullScreen();
    int RandomEffect();
    bool ReadEntry(int index, SlidePackage::TImageEntry& entry, QString* error) const;
    void EndShow();

    SlidePackage::TSlidePackageReader fPackage;
    SlidePackage::TParamsBlock fLoadedParams;
    TIOParams fLoadedIOParams;
    QString fProgramPath;
    bool fPackageMode = false;
    bool fShown = false;
    int fCurrentSlideInterval = 0; // the entry's own time; 0 for none
    bool fPanMotionStarted = false;
    bool fZoomMotionStarted = false;
    bool fCursorHidden = false;
    TWindowPlacement fNormalPlacement;
    TLangChanger fLangChanger;
    TSkinData fSkinData1;
};

extern TFormMain* FormMain;
