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
#include <utility>
#include <vector>

#include "platform/gdi/TRegion.h"
#include "platform/image/TIEBitmap.h"
#include "transitions/QuadMapping.h"
#include "transitions/TIETransitionParams.h"
#include "transitions/TransitionCatalogue.h"
#include "transitions/TransitionRandom.h"

// Pixel memory the engine keeps from run to run: a working bitmap of any size up to what it holds is laid
// over it without a fresh allocation, so a run at a large size does not map and fault in tens of megabytes
// each time it starts. A bitmap laid over it that someone else still holds keeps that memory; the next one
// then gets memory of its own rather than drawing over a picture in use.
class TShotMemory {
public:
    TShotMemory() = default;
    TShotMemory(const TShotMemory&) = delete;
    TShotMemory& operator=(const TShotMemory&) = delete;
    // Makes bitmap a width x height picture (contents undefined) over this memory.
    void Lay(TIEBitmap& bitmap, int width, int height);
    // Makes this memory hold at least pixels, every page of it touched, unless it already holds that much
    // (in use or not): the first picture laid over it then takes no fresh memory from the system.
    void Reserve(size_t pixels);
    // The pixels this memory holds now (0 before the first picture).
    size_t Capacity() const;
    struct TBlock;

private:
    std::shared_ptr<TBlock> fBlock;
};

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
    // Takes and touches the memory of runs at width x height now, ahead of the first one, which then starts
    // without waiting for fresh pages (tens of megabytes at a large size). Leaves a live run alone.
    void ReserveMemory(int width, int height);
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
    // The engine keeps a shared copy of the picture, so the caller may replace or free its own during a run.
    const TIEBitmap* FullImage() const { return fFullImage.IsEmpty() ? nullptr : &fFullImage; }
    void SetFullImage(const TIEBitmap* bitmap) {
        if (bitmap)
            fFullImage.Assign(*bitmap);
        else
            fFullImage.Clear();
    }
    void SetOnTransitionStop(TNotifyEvent e) { fOnTransitionStop = std::move(e); }
    void SetOnTransitionStep(TIETransitionStepEvent e) { fOnTransitionStep = std::move(e); }
    void SetOnTransitionPaint(TIEOnTransitionPaint e) { fOnTransitionPaint = std::move(e); }
    int Step() const { return fStep; }
    // The step (0..1024) an offline frame at this percentage is drawn at.
    static int StepAt(float transitionProgress);
    bool FirstStep() const { return fFirstStep; }
    // Why the last live run stopped on an error inside a frame (the exception's message); empty while it runs
    // and when it ran out or was stopped. Readable from the step event's -1 on.
    const QString& Failure() const { return fFailure; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // The pixels of memory the engine keeps for its three bitmaps between runs.
    size_t RetainedPixels() const {
        return fSourceStore.Capacity() + fTargetStore.Capacity() + fViewStore.Capacity();
    }

    // The clock and the generator are the engine's own; tests replace the clock and seed the generator.
    void SetTickSource(TTickSource source);
    uint32_t TickCount() const { return fTickSource(); }
    TTransitionRandom& RandomGenerator() { return fRandom; }
    // Stays the same for a whole run and changes with every run (live or offline preparation).
    uint64_t RunSeed() const { return fRunSeed; }
    bool TimerActive() const { return fTimer.isActive(); }
    static int StepForElapsed(TIETransitionTiming timing, double t);

    // The player's variants (TIETransitionParams::PlayerVariants). The whole percentage of a step 0..1024,
    // rounded to the nearest, ties to even; whether an effect is drawn from it; the step it is drawn with;
    // the effect whose routine draws a number (6, 8, 10, 12 draw the straight wipes 5, 7, 9, 11).
    static int PlayerPercent(int step);
    static bool PlayerDrawsFromPercent(int transition);
    static int PlayerStep(int transition, int step);
    static int PlayerDrawnEffect(int transition);
    TIETransitionTiming TimingFor(TIETransitionType transition) const;

    // The steps between which an effect that shows the target through targetRegion(step) (and the old
    // picture elsewhere) changes the picture: up to From nothing of the target shows, from To on all of it.
    // Found once per effect, look and size, and kept until one of them changes.
    struct TCoverWindow {
        int From = 0, To = 1024;
    };
    // With estimate, the window is found on the effect laid out at a small size of the same proportions
    // (for effects whose region is costly at full size); it then holds only about.
    // A turning shape may cover the picture, uncover a corner and cover it again: with monotone false the
    // first step covering it is looked for from the start, not by halving.
    TCoverWindow CoverWindow(const std::function<TRegion(int step)>& targetRegion, bool estimate = false,
                             bool monotone = true);
    // The same window from the number of the picture's pixels the target shows at a step (at the size the
    // engine has while the function runs), for effects that count it faster than they build the region.
    TCoverWindow CoverWindowOfArea(const std::function<long long(int step)>& covered, bool estimate = false,
                                   bool monotone = true);
    // The step an effect is drawn with so that its visible change is spread over the whole run: 0 maps to
    // the window's From, 1023 near its To. The last frame is drawn at the effect's own last step, which
    // covers the picture whatever the window.
    static int StepInWindow(int step, const TCoverWindow& window) {
        if (step >= 1024) return 1024;
        return window.From + int((int64_t(window.To - window.From) * step + 512) / 1024);
    }

    // Drawing toolkit shared by the effect families.
    void CalcVars(int step, int& stepWidth, int& stepHeight, int& w, int& h) const;
    void CalcVarsEx(int step, int& stepWidth, int& stepHeight, int& w, int& h, int& halfStepWidth,
                    int& halfStepHeight, int& centerX, int& centerY) const;
    void DrawDividingLine(int x1, int y1, int x2, int y2);
    void DarkenRect(const QRect& rect, int amount, bool restoreSource);
    // The second look of effects that cover part of the view: the view becomes the source darkened by
    // amount, in one pass, except where covered says the target is about to lie anyway.
    void DarkenSourceOutside(const std::vector<QRect>& covered, int amount);
    // count pixels of from, darkened by amount as DarkenRect darkens them, into out.
    static void DarkenRow(uint32_t* out, const uint32_t* from, int count, int amount);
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
    // Ends a live run that failed inside a frame: the reason is kept, the step event gets -1, then Stop.
    void StopOnFailure(const QString& reason);
    void BuildRowTables();
    void DispatchRoutine(const TTransitionDispatch& entry, int step);
    void DrawPlayerWipeEdge(int transition, int step);
    // Whole rows of a picture onto the view, in bands of rows on several cores.
    void CopyToView(const std::vector<const uint32_t*>& from);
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

    // Wipes, slides and expansions (block and stretched copies of the target, pushes of the previous frame).
    void WipeFromEx(int step, int corner);
    void WipeInFromTopAndBottom(int step);
    void WipeFromHorizon(int step);
    void WipeInFromSides(int step);
    void WipeOutFromVerticalCenter(int step);
    // The four quarters' sizes and how far each has come in at a step.
    struct TQuarters {
        int Left, Top, Right, Bottom;
        int ReachLeft, ReachTop, ReachRight, ReachBottom;
    };
    TQuarters Quarters(int step) const;
    void QuartersWipeInToCenter(int step);
    void ExpandOutEx(int step, int kind);
    void ExpandOutFromHorizon(int step);
    void ExpandOutFromVerticalCenter(int step);
    void QuartersExpandToCenter(int step);
    void ExpandInEx(int step, int kind);
    void ShrinkToEx(int step, int kind);
    void SlideInEx(int step, int side);
    void QuartersSlideInToCenter(int step);
    void BuildUpEx(int step, int side);
    void UnrollFromLeft(int step);
    void UnrollFromRight(int step);
    void UnrollFromTop(int step);
    void UnrollFromBottom(int step);
    void UnrollEx(int step, bool vertical, bool fromEnd);
    void PushAndSlideOutEx(int step, int kind);
    void PushAndSqueezeEx(int step, int kind);
    // Bars, blinds and random blocks (the target revealed through a region of many rectangles).
    void BarsEx(int step, int hKind, int vKind);
    void CrisscrossWipeFromBottomLeftTopRight(int step);
    void ShredEx(int step, int hKind, int vKind);
    void SpeckledWipeEx(int step, int hKind, int vKind);
    void HorizontalBlinds(int step);
    void VerticalBlinds(int step);
    void UnevenBlindsFromLeft(int step);
    void UnevenBlindsFromRight(int step);
    void UnevenBlindsFromTop(int step);
    void UnevenBlindsFromBottom(int step);
    void UnevenBlinds(int step, int side);
    void ExpandingRectangles(int step);
    void WideBarsEx(int step, int side);
    void RandomBigBoxes(int step);
    void RandomPuzzlePieces(int step);
    void RandomBoxesWithWord(int step);

    // Shape wipes and word effects.
    // Resolves the catalogue's arguments and calls the family's routine.
    void DrawShapeFamily(const TTransitionDispatch& entry, int step);
    // The shape, scale and angle of the look in use: the catalogue gives one set for each look.
    struct TShapeLook {
        TIEShape Shape;
        double Scale, Angle;
    };
    TShapeLook ChooseShapeLook(TIEShape shape, TIEShape altShape, double scale, double altScale, double angle,
                               double altAngle) const;
    // Where a shape fitted into a box holds a whole square of the box's own proportions (a square when the
    // box is one): the square's centre (U, V) and side Size, as fractions of the box; Size 0 when it holds
    // none. A shape comes to cover an area by being drawn in the box that lays this square over the area.
    struct TShapeAnchor {
        double U = 0.5, V = 0.5, Size = 0;
    };
    // For the shape in a box of width : height = aspect, as drawn at the last step of its letter range.
    TShapeAnchor ShapeAnchor(TIEShape shape, double angle, double aspect, int fromStep, int toStep,
                             bool cellHeight);
    // The box a shape is drawn in when its run must end with it covering `cover`: the effect's own box at
    // this step (`box`; `endBox` at the last step), drawn the more toward the box that lays the anchor over
    // `cover` the nearer t comes to 1. At t = 0 the effect's box; at t = 1 the covering box.
    static QRectF CoverPath(const QRectF& box, const QRectF& endBox, const QRectF& cover,
                            const TShapeAnchor& anchor, double t);
    struct TShapeAnchorEntry {
        TIEShape Shape;
        double Angle;
        int BoxWidth, BoxHeight, FromStep, ToStep;
        bool CellHeight;
        QString Letter, FontName;
        TFontStyles Style;
        TShapeAnchor Anchor;
    };
    std::vector<TShapeAnchorEntry> fShapeAnchors;
    size_t fShapeAnchorNext = 0;

    // The target's region of a centre shape wipe at a step.
    std::optional<TRegion> ShapeWipeRegion(int step, bool reverse, const TShapeLook& look);
    void ShapeWipeEx(int step, bool reverse, TIEShape shape, TIEShape altShape, double scale, double altScale,
                     double angle, double altAngle, bool darkenSource);
    void ShapeWipeInAndOutEx(int step, TIEShape shape, TIEShape altShape, double scale, double altScale,
                             double angle, double altAngle, bool darkenSource);
    // One shape of the expanding grid at a step, about its cell's centre.
    std::optional<TRegion> ExpandShapeBase(int step, const TShapeLook& look, int cell);
    void ExpandShapeEx(int step, TIEShape shape, TIEShape altShape, int divisor, int altDivisor, double scale,
                       double altScale, double angle, double altAngle);
    void RandomShapesEx(int step, int divisor, TIEShape shape, TIEShape altShape, double scale,
                        double altScale, double angle, double altAngle);
    void DiamondCenterWipeEx(int step, bool inward);
    void ExpandingTriangles(int step);
    void ExpandingDiamonds(int step);
    // One shape in the rectangle (left, top)-(right, bottom): a letter of the word (letter range fromStep..
    // toStep), the circle as an ellipse, the diamond, or a pack shape turned by angle.
    std::optional<TRegion> ShapeRegion(TIEShape shape, int left, int top, int right, int bottom, double angle,
                                       int step, int fromStep, int toStep, bool cellHeight);
    // Copies the target through region; with resetSource the rest of the view becomes the source, and with
    // a darkenAmount of 0 or more the source darkened by that amount (all in one pass, and the darkened
    // source also when the region is empty).
    void RevealRegion(const TRegion& region, bool resetSource, int darkenAmount = -1);
    // The shape mask: the union of many copies of one shape, marked row by row, then revealed.
    void MaskBegin();
    // Marks the shape moved to each of the centres.
    void MaskStamp(const TRegion& shape, const std::vector<QPoint>& centres);
    // With revealed (one byte per pixel of the picture), the pixels revealed are marked there too.
    void MaskRevealAndClear(bool resetSource, uint8_t* revealed = nullptr);

    // Letter rasters of the word effects, built once per text, font, style and height.
    struct TLetterRun {
        int Y, X0, X1;
    };
    struct TLetterRaster {
        QString Text, FontName;
        TFontStyles Style;
        int Height = 0;
        bool CellHeight = false;
        int Width = 0, RasterHeight = 0;
        std::vector<TLetterRun> Runs;
    };
    const TLetterRaster& LetterRaster(const QString& text, int height, bool cellHeight);
    std::vector<TLetterRaster> fLetterRasters;
    size_t fLetterRasterNext = 0;
    std::vector<uint8_t> fShapeMask;       // fWidth x fHeight, zero between frames
    std::vector<int> fMaskMinX, fMaskMaxX; // per row: the marked extent
    int fMaskTop = 0, fMaskBottom = 0;     // rows with marks
    // Random shapes drawn so far in this run: for each look of the shape (angle, letter) drawn, every cell
    // whose draw is below Step is on the view, so a later frame only adds the cells the step newly reached.
    struct TRandomShapesDrawn {
        int Step = -1; // -1: slot unused
        double Angle = 0;
        QString Letter;
    };
    struct TRandomShapesState {
        bool Valid = false;
        uint64_t RunSeed = 0;
        int Transition = 0;
        TIEShape Shape = iesHeart;
        bool Alternative = false;
        QString Word, FontName;
        TFontStyles Style;
        std::array<TRandomShapesDrawn, 2> Drawn;
        size_t Next = 0;
        // What the run has revealed so far (one byte per pixel), and the cells whose square it covers
        // whole: those need not grow at the end.
        std::vector<uint8_t> Revealed, CellCovered;
    } fRandomShapes;

public:
    // The centres of the random shapes shown at step on the grid of the given pitch (at least 1); the run's
    // generator chooses the cells the same way on every frame.
    std::vector<QPoint> RandomShapeCentres(int step, int pitch);
    // Sweeps, diagonals, zigzags, turning shapes, twists and Pacman: regions that move, turn or sweep.
    void RevealTarget(const std::optional<TRegion>& region);
    // Shows the target through region over the old picture: as it stands, or in the second look as the
    // source darkened by amount.
    void RevealOverOld(const TRegion& region, int amount);
    void ZigzagLeftRightEx(int step, bool reverse, bool oneSide);
    void ZigzagUpDownEx(int step, bool reverse, bool oneSide);
    void ZigzagEx(int step, bool reverse, bool oneSide, bool vertical);
    TRegion ZigzagPolygon(int s, bool oneSide, bool vertical) const;
    TRegion CurvedRegion(int step, int kind) const;
    TRegion TurningStar(int step, bool clockwise) const;
    TRegion BowTieRegion(int step, int kind) const;
    void CurvedWipeEx(int step, int kind);
    void WipeDiagonalEx(int step, int corner);
    void DiagonalSweepEx(int step, bool clockwise);
    void HalfClockSweepEx(int step, bool clockwise);
    void FullClockSweepEx(int step, bool clockwise);
    void FullExpandingClockSweepEx(int step, bool clockwise);
    void WordHalfClockSweepEx(int step, bool clockwise);
    void WordFullClockSweepEx(int step, bool clockwise);
    void WordFullExpandingClockSweepEx(int step, bool clockwise);
    void RotationalSweepEx(int step, bool clockwise, bool half, bool full, bool twoPhase, bool word);
    std::optional<TRegion> SweepRegion(int progress, int sign, bool half, bool full, bool mirrored) const;
    std::optional<TRegion> WholeWordRegion();
    std::vector<QPointF> TurningRectangle(int step) const;
    void RotationalRectangleEx(int step, bool clockwise);
    void RotationalStarEx(int step, bool clockwise);
    void SpirallingRectangleEx(int step, bool clockwise);
    void RotationalTriangularWipe(int step);
    void StarburstFromCenterEx(int step, bool clockwise);
    void ArrowWipeEx(int step, int side);
    void BowTieWipeEx(int step, int kind);
    void DiagonalCrossToCenter(int step);
    void DiagonalCrossFromCenter(int step);
    void AngledTwistEx(int step, bool in);
    void MultipleAngledTwistEx(int step, bool in);
    void PacmanEx(int step, int rows, bool simultaneous, bool fromRight);
    void AdvancePacmanMouth();

    // Page flips and cube rotations: whole frames, flat or in perspective.
    void PageFlipEx(int step, bool forward);
    void PageFlipEffect3DEx(int step, bool forward);
    void ShadePageSide(int step, int edge, bool forward);
    void DrawPageEdge(int edge);
    // The columns beyond the page's edge and how they are shaded; false when nothing is shaded.
    bool PageSideShade(int step, int edge, bool forward, TQuadShade& shade) const;
    void CubeRotateFromLeft(int step);
    void CubeRotateFromRight(int step);
    void CubeRotateFromTop(int step);
    void CubeRotateFromBottom(int step);
    void CubeRotateFromLeft3D(int step);
    void CubeRotateFromRight3D(int step);
    void CubeRotateFromTop3D(int step);
    void CubeRotateFromBottom3D(int step);
    // Flat cubes: the first band reaches from the top or left to edge, the second the rest.
    void DrawCubeBands(int step, bool swap, int edge, bool vertical, bool targetFirst);
    void DrawCubeFaces(int step, bool swap, const TQuad& firstFace, const TQuad& secondFace,
                       bool targetFirst);
    const TQuadShade* CubeShade(int step, int alpha, TQuadShade& shade) const;

public:
    // The mouth of the Pacman effects: 0 wide open, 1 and 3 half open, 2 nearly shut.
    int PacmanState() const { return fPacmanState; }
    // The two veil alphas (0..255) of the cube rotations at full strength: the first band's, then the
    // second's.
    static std::pair<int, int> CubeVeilAlphas(int step, bool swap);
    // How strong the veil is at a step, out of kCubeVeilRamp: none on the first and the last frame (the run
    // starts on the old picture and ends on the new one exactly), full from kCubeVeilRamp steps in.
    static constexpr int kCubeVeilRamp = 128;
    static int CubeVeilStrength(int step);

private:
    TIETransitionParams fParams;
    // Outside a run the three bitmaps measure 1 x 1; their memory stays in the stores for the next run.
    TIEBitmap fSourceImage;
    TIEBitmap fTargetImage;
    TIEBitmap fCurrentView;
    TShotMemory fSourceStore, fTargetStore, fViewStore;
    TIEBitmap fFullImage;
    // The pictures are only read: their rows are taken without making their pixels the engine's own, so a
    // snapshot may share the pixels of the picture it was taken from.
    std::vector<const uint32_t*> fSourceImageLines, fTargetImageLines;
    std::vector<uint32_t*> fCurrentViewLines;
    int fWidth = 0, fHeight = 0;
    bool fRunning = false;
    TTransitionOwner* fOwner = nullptr;
    QTimer fTimer;
    int fStep = 0;
    int fDrawStep = 0; // the step the frame being drawn is drawn with
    bool fFirstStep = true;
    int fAccum1 = 0;
    TIETransitionType fTransition = iettNone;
    int fDuration = 1000;
    uint32_t fStartTick = 0;
    bool fUpdateOnStop = false;
    QRect fStartRect, fEndRect;
    TNotifyEvent fOnTransitionStop;
    TIETransitionStepEvent fOnTransitionStep;
    QString fFailure;
    QColor fBackground{Qt::black};
    uint32_t fPacmanLastUpdate = 0;
    uint8_t fPacmanState = 0;
    int fMinLeft = 0, fMaxLeft = 0, fMinTop = 0, fMaxTop = 0, fMinBottom = 0, fMaxBottom = 0, fMinRight = 0,
        fMaxRight = 0;
    TIEOnTransitionPaint fOnTransitionPaint;

    // The cover window last found, and what it was found for.
    struct TCoverWindowKey {
        int Transition = -1;
        bool Alternative = false;
        int Width = -1, Height = -1, Shape = -1;
        QString Word;
        bool operator==(const TCoverWindowKey&) const = default;
    };
    TCoverWindowKey fCoverWindowKey;
    TCoverWindow fCoverWindow;
    // While a window is estimated at a small size: letters are then drawn from the raster the full size
    // uses, instead of a new small one for every size tried.
    bool fEstimating = false;

    // Per-engine effect state, clock and generator.
    bool fEffectStateReady = false;
    std::array<int, 30> fRandomOrder{};
    TTickSource fTickSource;
    TTransitionRandom fRandom;
    uint64_t fRunSeed = 0;
    std::vector<int> fWeights;         // per column of the soft wipes, reused between frames
    std::vector<int16_t> fBandWeights; // the same, prepared for the row blend

    // Pan and zoom motion over FullImage; working memory reused from frame to frame.
    void PanZoom(int step);
    void PanZoomRender(const QRect& source, const QRect& dest, bool letterbox, bool blend);
    std::vector<uint32_t> fPanZoomRow;    // one scratch row of the frame before it is blended
    std::vector<int> fPanZoomColumns;     // per output column: the source columns it reads, and their weight
    std::vector<int16_t> fPanZoomWeights; // per output column: the weights of its two source columns
    std::vector<int> fPanZoomRows;        // per output row: the same for the source rows
    TIEBitmap fPanZoomResampled;          // the visible rectangle, for the smoothing filters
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
