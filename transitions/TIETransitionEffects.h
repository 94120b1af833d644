// The transition engine: animates the change from one picture to the next, live (a 20 ms timer on the
// owning view, the step following the clock) or offline (one frame per call at a percentage). It draws into
// its own bitmaps and knows no widgets: the view that hosts it implements TTransitionOwner.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/TRegion.h"
#include "platform/image/TIEBitmap.h"
#include "transitions/TIETransitionParams.h"
#include "transitions/TransitionCatalogue.h"
#include "transitions/TransitionRandom.h"

// What a live run needs of the view that owns the engine.
class TTransitionOwner {
public:
    virtual ~TTransitionOwner() = default;
    // While locked the view shows only the frames it is given, never its own picture.
    virtual void TransitionLockPaint() = 0;
    virtual void TransitionUnlockPaint() = 0;
    // Repaints the view at once with its own current picture.
    virtual void TransitionRepaint() = 0;
    // Shows frame at (0, 0) of the client area; frame stays valid until the next call or the unlock.
    virtual void TransitionShowFrame(const TIEBitmap& frame) = 0;
};

class TIETransitionEffects {
public:
    using TNotifyEvent = std::function<void()>;
    using TIETransitionStepEvent = std::function<void(int step)>;
    using TIEOnTransitionPaint =
        std::function<void(TIEBitmap& bitmap, TIETransitionEffects& transition, int step)>;
    // Milliseconds of a monotonic clock, wrapping at 2^32 like the system tick count.
    using TTickSource = std::function<uint32_t()>;

    explicit TIETransitionEffects(TTransitionOwner* owner = nullptr);
    ~TIETransitionEffects();
    TIETransitionEffects(const TIETransitionEffects&) = delete;
    TIETransitionEffects& operator=(const TIETransitionEffects&) = delete;

    void SetSizes(int width, int height);
    void Run(bool updateOnStop);
    void Stop();
    void PrepareBitmap(const TIEBitmap& originalBitmap, const TIEBitmap& targetBitmap);
    // transitionProgress in percent, 0..100.
    void CreateBitmap(float transitionProgress, TIEBitmap& destBitmap);
    // Draws the frame of the current step; copies it to canvas, or shows it on the owner when canvas is null.
    void MakeTransition(TIEBitmap* canvas, bool offline);
    void TimerEvent();

    TIEBitmap& SourceShot() { return fSourceImage; }
    TIEBitmap& TargetShot() { return fTargetImage; }
    const TIEBitmap& CurrentView() const { return fCurrentView; }
    bool Running() const { return fRunning; }
    TIETransitionParams& Params() { return fParams; }
    const TIETransitionParams& Params() const { return fParams; }
    TIETransitionType Transition() const { return fTransition; }
    void SetTransition(TIETransitionType value) { fTransition = value; }
    int Duration() const { return fDuration; }
    void SetDuration(int value) { fDuration = value; }
    QRect StartRect() const { return fStartRect; }
    void SetStartRect(const QRect& r) { fStartRect = r; }
    QRect EndRect() const { return fEndRect; }
    void SetEndRect(const QRect& r) { fEndRect = r; }
    QColor Background() const { return fBackground; }
    void SetBackground(QColor c) { fBackground = c; }
    TIEBitmap* FullImage() const { return fFullImage; }
    void SetFullImage(TIEBitmap* bitmap) { fFullImage = bitmap; }
    void SetOnTransitionStop(TNotifyEvent e) { fOnTransitionStop = std::move(e); }
    void SetOnTransitionStep(TIETransitionStepEvent e) { fOnTransitionStep = std::move(e); }
    void SetOnTransitionPaint(TIEOnTransitionPaint e) { fOnTransitionPaint = std::move(e); }
    int Step() const { return fStep; }
    bool FirstStep() const { return fFirstStep; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }

    // The clock and the generator are the engine's own; tests replace the clock and seed the generator.
    void SetTickSource(TTickSource source);
    uint32_t TickCount() const { return fTickSource(); }
    TTransitionRandom& RandomGenerator() { return fRandom; }
    // Stays the same for a whole run and changes with every run (live or offline preparation).
    uint64_t RunSeed() const { return fRunSeed; }
    bool TimerActive() const { return fTimer.isActive(); }
    static int StepForElapsed(TIETransitionTiming timing, double t);
    TIETransitionTiming TimingFor(TIETransitionType transition) const;

    // Drawing toolkit shared by the effect families.
    void CalcVars(int step, int& stepWidth, int& stepHeight, int& w, int& h) const;
    void CalcVarsEx(int step, int& stepWidth, int& stepHeight, int& w, int& h, int& halfStepWidth,
                    int& halfStepHeight, int& centerX, int& centerY) const;
    void DrawDividingLine(int x1, int y1, int x2, int y2);
    void DarkenRect(const QRect& rect, int amount, bool restoreSource);
    // Fills RandomOrder[0..high] with a random permutation of 0..high; raises when high >= 30.
    void BuildRandomOrder(int high);
    // The region of the word of the word effects, or of the one letter of it that the step selects, fitted
    // into rect. Repairs empty or unusable word parameters in place.
    std::optional<TRegion> CreateRegionFromLetter(const QRect& rect, int step, int fromStep, int toStep,
                                                  bool wholeWord, bool cellHeight);
    // The text drawn for a step: the whole word, or the letter the step has reached in fromStep..toStep.
    static QString LetterText(const QString& word, int step, int fromStep, int toStep, bool wholeWord);
    bool EffectStateReady() const { return fEffectStateReady; }
    void SetEffectStateReady(bool value) { fEffectStateReady = value; }
    const std::array<int, 30>& RandomOrder() const { return fRandomOrder; }

private:
    bool Prepared() const;
    void BuildRowTables();
    void DispatchRoutine(const TTransitionDispatch& entry, int step);
    void CopySourceToView();
    void CopyTargetToView();
    QRect CentredRect(int step) const;

    // Blends, fades, pushes and simple wipes.
    void CrossDissolve(int step);
    void FadeOut(int step, QColor color);
    void FadeIn(int step, QColor color);
    void FadeOutIn(int step);
    void LeftRight(int step);
    void RightLeft(int step);
    void UpDown(int step);
    void DownUp(int step);
    void SlideEx(int step, int corner);
    void MoveLeftRight1(int step);
    void MoveLeftRight2(int step);
    void MoveRightLeft1(int step);
    void MoveRightLeft2(int step);
    void MoveUpDown1(int step);
    void MoveUpDown2(int step);
    void MoveDownUp1(int step);
    void MoveDownUp2(int step);
    void RandomPoints(int step);
    void RandomBoxes(int step);
    void Center1(int step);
    void Center2(int step);
    void CenterZoom1(int step);
    void CenterZoom2(int step);
    void SoftWipeHorizontal(int step, bool fromLeft);
    void SoftWipeVertical(int step, bool fromTop);
    // Restores the view to the source at the start of a block-copy wipe.
    void FirstFrameFromSource(int step);

    TIETransitionParams fParams;
    TIEBitmap fSourceImage;
    TIEBitmap fTargetImage;
    TIEBitmap fCurrentView;
    TIEBitmap* fFullImage = nullptr;
    std::vector<uint32_t*> fSourceImageLines, fTargetImageLines, fCurrentViewLines;
    int fWidth = 0, fHeight = 0;
    bool fRunning = false;
    TTransitionOwner* fOwner = nullptr;
    QTimer fTimer;
    int fStep = 0;
    bool fFirstStep = true;
    int fAccum1 = 0;
    TIETransitionType fTransition = iettNone;
    int fDuration = 1000;
    uint32_t fStartTick = 0;
    bool fUpdateOnStop = false;
    QRect fStartRect, fEndRect;
    TNotifyEvent fOnTransitionStop;
    TIETransitionStepEvent fOnTransitionStep;
    QColor fBackground{Qt::black};
    uint32_t fPacmanLastUpdate = 0;
    uint8_t fPacmanState = 0;
    int fMinLeft = 0, fMaxLeft = 0, fMinTop = 0, fMaxTop = 0, fMinBottom = 0, fMaxBottom = 0, fMinRight = 0,
        fMaxRight = 0;
    TIEOnTransitionPaint fOnTransitionPaint;

    // Per-engine effect state, clock and generator.
    bool fEffectStateReady = false;
    std::array<int, 30> fRandomOrder{};
    TTickSource fTickSource;
    TTransitionRandom fRandom;
    uint64_t fRunSeed = 0;
    std::vector<int> fWeights;         // per column of the soft wipes, reused between frames
    std::vector<int16_t> fBandWeights; // the same, prepared for the row blend
};

// For the frame it lives in, the engine's generator draws from the run's fixed seed, so every frame of a run
// repeats the same sequence (random patterns that grow steadily); the generator's state comes back after.
class TRunSeedScope {
public:
    explicit TRunSeedScope(TIETransitionEffects& engine)
        : fRandom(engine.RandomGenerator()), fSaved(engine.RandomGenerator()) {
        fRandom.Seed(engine.RunSeed());
    }
    ~TRunSeedScope() { fRandom = fSaved; }
    TRunSeedScope(const TRunSeedScope&) = delete;
    TRunSeedScope& operator=(const TRunSeedScope&) = delete;

private:
    TTransitionRandom& fRandom;
    TTransitionRandom fSaved;
};

// Copies bitmap's area (0, 0, width, height) to canvas through region; nothing without a region.
void BlitThroughRegion(TIEBitmap& canvas, int width, int height, const TIEBitmap& bitmap,
                       const std::optional<TRegion>& region);
