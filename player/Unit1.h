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
#include "platform/widgets/TImageView.h"
#include "viewer/LangChanger.h"
#include "viewer/SlidePackage.h"
#include "viewer/UnitSound.h"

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

// The ".scr" preview and configuration requests ("/p", "/c"; any case of the letter after the first
// character): the player ends before it builds any form.
bool IsScreenSaverExitRequest(const QString& programPath, const QStringList& args);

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
    // Shows the slide at CurrentSlideIndex; nothing for an index outside SlideList. A slide that cannot be
    // read is reported in the status bar and the show goes on.
    void ShowSlide();
    // Starts or stops the slide timer by Settings.Timed, with the current slide's time.
    void UpdateShowState();
    void Timer1Timer();
    // The interval of the current slide: its own time, else ShowDelay; never below 1 ms.
    int CurrentSlideInterval() const { return fCurrentInterval; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OpenPackage();
    int EffectToRun() const;
    void EnterFullScreen();

    SlidePackage::TSlidePackageReader fPackage;
    QString fProgramPath;
    bool fPackageMode = false;
    bool fShown = false;
    int fCurrentInterval = 3000;
    TLangChanger fLangChanger;
    TSkinData fSkinData1;
};

extern TFormMain* FormMain;
