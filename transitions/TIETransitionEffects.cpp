// The transition engine: state, clock, step curves, live and offline runs, dispatch and the shared toolkit.
#include "transitions/TIETransitionEffects.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <random>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/core/Errors.h"
#include "platform/core/Numeric.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"

namespace {

uint32_t SystemTickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint32_t(clock.elapsed());
}

uint64_t FreshSeed() {
    std::random_device device;
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return (uint64_t(device()) << 32 | device()) ^ now;
}

bool InRange(int t, int lo, int hi) {
    return t >= lo && t <= hi;
}

// Types that draw whole frames themselves, without the common prologue.
bool DirectType(int t) {
    return t == 0 || InRange(t, 1, 5) || t == 7 || t == 9 || t == 11 || InRange(t, 13, 30) ||
           InRange(t, 186, 189) || InRange(t, 215, 222) || InRange(t, 237, 240) || t == 250;
}

} // namespace

struct TShotMemory::TBlock {
    std::unique_ptr<uint32_t[]> Pixels;
    size_t Capacity = 0;
    // Pictures laid over the block that are still alive somewhere.
    std::atomic<int> Users{0};
};

namespace {

// Runs when the last copy of a picture laid over a block goes (on whichever thread lets it go).
void ReleaseShot(void* info) {
    const std::unique_ptr<std::shared_ptr<TShotMemory::TBlock>> block(
        static_cast<std::shared_ptr<TShotMemory::TBlock>*>(info));
    --(*block)->Users;
}

} // namespace

void TShotMemory::Lay(TIEBitmap& bitmap, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Let go of the picture laid last; unless it is held elsewhere, that frees the block for this one.
    bitmap.Clear();
    const size_t need = size_t(width) * size_t(height);
    if (need == 0) {
        bitmap.Allocate(width, height);
        return;
    }
    if (!fBlock || fBlock->Capacity < need || fBlock->Users.load() > 0) {
        fBlock = std::make_shared<TBlock>();
        // Left unset: every picture laid over the block is drawn whole before it is shown.
        fBlock->Pixels = std::make_unique_for_overwrite<uint32_t[]>(need);
        fBlock->Capacity = need;
    }
    ++fBlock->Users;
    bitmap.Assign(QImage(reinterpret_cast<uchar*>(fBlock->Pixels.get()), width, height, qsizetype(width) * 4,
                         QImage::Format_RGB32, ReleaseShot,
                         std::make_unique<std::shared_ptr<TBlock>>(fBlock).release()));
}

void TShotMemory::Reserve(size_t pixels) {
    if (pixels == 0 || (fBlock && fBlock->Capacity >= pixels)) return;
    fBlock = std::make_shared<TBlock>();
    fBlock->Pixels = std::make_unique_for_overwrite<uint32_t[]>(pixels);
    fBlock->Capacity = pixels;
    // One write a page brings the page in; the pictures laid over it later are drawn whole anyway.
    constexpr size_t kPagePixels = 4096 / sizeof(uint32_t);
    uint32_t* const pixelsAt = fBlock->Pixels.get();
    for (size_t i = 0; i < pixels; i += kPagePixels) pixelsAt[i] = 0;
    pixelsAt[pixels - 1] = 0;
}

size_t TShotMemory::Capacity() const {
    return fBlock ? fBlock->Capacity : 0;
}

TIETransitionEffects::TIETransitionEffects(TTransitionOwner* owner)
    : fOwner(owner), fTickSource(SystemTickCount), fRandom(FreshSeed()) {
    fSourceImage.Allocate(1, 1);
    fTargetImage.Allocate(1, 1);
    fCurrentView.Allocate(1, 1);
    fTimer.setInterval(20);
    fTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&fTimer, &QTimer::timeout, [this] { TimerEvent(); });
}

TIETransitionEffects::~TIETransitionEffects() = default;

void TIETransitionEffects::SetTickSource(TTickSource source) {
    fTickSource = source ? std::move(source) : TTickSource(SystemTickCount);
}

void TIETransitionEffects::SetSizes(int width, int height) {
    Stop();
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A stop handler may already have prepared the next run at this size; leave its bitmaps alone.
    if (fWidth == width && fHeight == height && fSourceImage.Width() == width &&
        fSourceImage.Height() == height && fTargetImage.Width() == width && fTargetImage.Height() == height &&
        fCurrentView.Width() == width && fCurrentView.Height() == height)
        return;
    fWidth = width;
    fHeight = height;
    fViewStore.Lay(fCurrentView, width, height);
    fSourceStore.Lay(fSourceImage, width, height);
    fTargetStore.Lay(fTargetImage, width, height);
    fMinLeft = 0;
    fMaxRight = 0;
}

void TIETransitionEffects::ReserveMemory(int width, int height) {
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    fViewStore.Reserve(pixels);
    fSourceStore.Reserve(pixels);
    fTargetStore.Reserve(pixels);
}

bool TIETransitionEffects::Prepared() const {
    return fWidth >= 1 && fHeight >= 1 && fSourceImage.Width() == fWidth &&
           fSourceImage.Height() == fHeight && fTargetImage.Width() == fWidth &&
           fTargetImage.Height() == fHeight && fCurrentView.Width() == fWidth &&
           fCurrentView.Height() == fHeight;
}

void TIETransitionEffects::BuildRowTables() {
    // Taken afresh for every frame: a frame shared with a paint handler detaches on the first write, and
    // the rows must address the engine's own copy.
    const int h = Prepared() ? fHeight : 0;
    fSourceImageLines.resize(size_t(h));
    fTargetImageLines.resize(size_t(h));
    fCurrentViewLines.resize(size_t(h));
    for (int y = 0; y < h; ++y) {
        fCurrentViewLines[size_t(y)] = fCurrentView.ScanLine(y);
        fSourceImageLines[size_t(y)] = std::as_const(fSourceImage).ScanLine(y);
        fTargetImageLines[size_t(y)] = std::as_const(fTargetImage).ScanLine(y);
    }
}

void TIETransitionEffects::Run(bool updateOnStop) {
    if (fTransition == iettNone || !fOwner) return;
    if (fRunning) fOwner->TransitionUnlockPaint();
    fUpdateOnStop = updateOnStop;
    fFailure.clear();
    fRunning = true;
    fStep = 0;
    fFirstStep = true;
    fAccum1 = 0;
    if (!((fWidth >= 2 || fHeight >= 2) && fSourceImage.Height() == fHeight && Prepared())) {
        // No fresh snapshot: nothing runs and no stop event follows.
        fRunning = false;
        fTimer.stop();
        return;
    }
    fRunSeed = (uint64_t(fRandom.Next()) << 32) | fRandom.Next();
    fOwner->TransitionLockPaint();
    BuildRowTables();
    fStartTick = fTickSource();
    fTimer.start();
}

void TIETransitionEffects::Stop() {
    // A run ends even when its transition number was changed to none meanwhile; otherwise the timer would
    // tick on forever with the view's painting locked.
    if (!fRunning) return;
    fTimer.stop();
    fRunning = false;
    // The bitmaps measure 1 x 1 again, so a run without a fresh snapshot does not start; the memory they
    // used stays in the stores for the next run.
    fCurrentView.Allocate(1, 1);
    fSourceImage.Allocate(1, 1);
    fTargetImage.Allocate(1, 1);
    fSourceImageLines.clear();
    fTargetImageLines.clear();
    fCurrentViewLines.clear();
    if (!fOwner) return;
    // A live run lets go of the view's picture before the stop handler may hand over the next one.
    fFullImage.Clear();
    fOwner->TransitionUnlockPaint();
    if (fUpdateOnStop) fOwner->TransitionRepaint();
    if (fOnTransitionStop) fOnTransitionStop();
}

TIETransitionTiming TIETransitionEffects::TimingFor(TIETransitionType transition) const {
    if (fParams.AlternativeStyle) {
        const int t = transition;
        if (InRange(t, 1, 3) || InRange(t, 161, 164)) return iettExponential;
        if (InRange(t, 39, 44) || InRange(t, 57, 60) || InRange(t, 69, 73)) return iettLogarithmic;
    }
    return fParams.Timing;
}

int TIETransitionEffects::StepForElapsed(TIETransitionTiming timing, double t) {
    if (!(t > 0)) return timing == iettExponential ? int(std::exp(-2.718L) / 10 * 1024) : 0;
    long double v;
    switch (timing) {
    case iettExponential:
        v = std::exp(5.0L * t - 2.718L) / 10 * 1024;
        break;
    case iettLogarithmic:
        // Negative just after the start and unbounded below at 0: clamped into the step range.
        v = (std::log(10.0L * t) + 2.718L) / 5 * 1024;
        break;
    default:
        v = (long double)t * 1024;
        break;
    }
    if (!(v > 0)) return 0;
    if (v >= 1024) return 1024;
    return int(v);
}

void TIETransitionEffects::TimerEvent() {
    if (!fRunning) return;
    if (fOnTransitionStep) fOnTransitionStep(fStep);
    if (!fRunning) return; // the step handler ended the run
    bool finished = false;
    try {
        MakeTransition(nullptr, false);
        if (fOnTransitionPaint) fOnTransitionPaint(fCurrentView, *this, fStep);
        if (!fRunning) return; // a handler ended the run
        const uint32_t elapsed = fTickSource() - fStartTick;
        if (fDuration <= 0 || elapsed >= uint32_t(fDuration)) {
            if (fUpdateOnStop && fTransition != iettPanZoom) {
                fOwner->TransitionShowFrame(fTargetImage);
                if (fOnTransitionPaint) fOnTransitionPaint(fTargetImage, *this, 1024);
            }
            finished = true;
        } else {
            const double t = double(elapsed) / double(fDuration);
            fStep = StepForElapsed(TimingFor(fTransition), t);
            fFirstStep = false;
        }
    } catch (const std::exception& e) {
        StopOnFailure(QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        StopOnFailure(QStringLiteral("Unknown error"));
        return;
    }
    // Nothing of this tick touches the engine after Stop: a stop handler may start the next run.
    if (finished) Stop();
}

void TIETransitionEffects::StopOnFailure(const QString& reason) {
    fFailure = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    if (fOnTransitionStep) fOnTransitionStep(-1);
    Stop();
}

void TIETransitionEffects::PrepareBitmap(const TIEBitmap& originalBitmap, const TIEBitmap& targetBitmap) {
    if (fTransition == iettNone) return;
    fRunning = true;
    fStep = 0;
    fFirstStep = true;
    fAccum1 = 0;
    SetSizes(originalBitmap.Width(), originalBitmap.Height());
    fRunning = false;
    CopyBitmap(fSourceImage, originalBitmap);
    CopyBitmap(fCurrentView, originalBitmap);
    // The target always gets the engine's size; a smaller one is padded with the background.
    fTargetImage.Allocate(fWidth, fHeight);
    if (targetBitmap.Width() != fWidth || targetBitmap.Height() != fHeight) {
        fTargetImage.Fill(fBackground);
        TIEBitmap target;
        CopyBitmap(target, targetBitmap);
        BlockCopy(fTargetImage, 0, 0, target.Width(), target.Height(), target, 0, 0);
    } else {
        CopyBitmap(fTargetImage, targetBitmap);
    }
    fRunSeed = (uint64_t(fRandom.Next()) << 32) | fRandom.Next();
    BuildRowTables();
}

int TIETransitionEffects::StepAt(float transitionProgress) {
    const double v = double(transitionProgress) * 1024 / 100;
    return std::isnan(v) ? 0 : int(std::clamp(std::nearbyint(v), 0.0, 1024.0));
}

void TIETransitionEffects::CreateBitmap(float transitionProgress, TIEBitmap& destBitmap) {
    fStep = StepAt(transitionProgress);
    if (Prepared()) {
        // The frame is handed over by sharing the view's pixels. When the caller passes back the frame it got
        // last time, its share is released first, so drawing the next frame copies nothing; a caller that
        // wrote into its frame has already taken a copy of its own, and the view still holds the last frame.
        if (destBitmap.Image().constBits() == fCurrentView.Image().constBits()) destBitmap.Clear();
        MakeTransition(nullptr, true);
        destBitmap.Assign(fCurrentView);
    } else {
        destBitmap.Allocate(fWidth, fHeight);
        MakeTransition(&destBitmap, true);
    }
    fFirstStep = false;
}

void TIETransitionEffects::CopyToView(const std::vector<const uint32_t*>& from) {
    RunRowBands(0, int(fCurrentViewLines.size()), qint64(fWidth) * int(fCurrentViewLines.size()),
                [&](int y0, int y1) {
                    for (int y = y0; y < y1; ++y)
                        std::memcpy(fCurrentViewLines[size_t(y)], from[size_t(y)], size_t(fWidth) * 4);
                });
}

void TIETransitionEffects::CopySourceToView() {
    CopyToView(fSourceImageLines);
}

void TIETransitionEffects::CopyTargetToView() {
    CopyToView(fTargetImageLines);
}

void TIETransitionEffects::MakeTransition(TIEBitmap* canvas, bool offline) {
    // The row tables address the bitmaps' own pixels, taken afresh below, so offline frames need no row copy.
    const int t = fTransition;
    if (t > iettPanZoom) throw EQuorvaneError(QStringLiteral("Unknown Transition!"));
    BuildRowTables();
    if (Prepared()) {
        const int drawn = fParams.PlayerVariants ? PlayerDrawnEffect(t) : t;
        const int step = fParams.PlayerVariants ? PlayerStep(t, fStep) : fStep;
        fDrawStep = step;
        const TTransitionDispatch& entry = IETransitionDispatch[drawn];
        if (DirectType(drawn)) {
            DispatchRoutine(entry, step);
        } else {
            if (fStep == 0 || fFirstStep) {
                CopySourceToView();
                fEffectStateReady = false;
            }
            if (step >= 1) DispatchRoutine(entry, step);
        }
        if (drawn != t) DrawPlayerWipeEdge(t, step);
    }
    if (canvas) {
        if (canvas->Width() != fCurrentView.Width() || canvas->Height() != fCurrentView.Height())
            canvas->Fill(fBackground);
        BlockCopy(*canvas, 0, 0, fWidth, fHeight, fCurrentView, 0, 0);
    } else if (fOwner && !offline) {
        fOwner->TransitionShowFrame(fCurrentView);
    }
}

// ---- The player's variants ----

int TIETransitionEffects::PlayerPercent(int step) {
    const int scaled = step * 100;
    int p = scaled / 1024;
    const int rest = scaled % 1024;
    if (rest > 512 || (rest == 512 && p % 2 != 0)) ++p;
    return p;
}

bool TIETransitionEffects::PlayerDrawsFromPercent(int transition) {
    return InRange(transition, 31, 185) || InRange(transition, 190, 214) || InRange(transition, 223, 236) ||
           InRange(transition, 241, 249);
}

int TIETransitionEffects::PlayerStep(int transition, int step) {
    if (!PlayerDrawsFromPercent(transition)) return step;
    return (PlayerPercent(step) * 1024 + 50) / 100;
}

int TIETransitionEffects::PlayerDrawnEffect(int transition) {
    return transition == 6 || transition == 8 || transition == 10 || transition == 12 ? transition - 1
                                                                                      : transition;
}

// The red line along the moving edge of the player's "Wipe ... 2" effects, at the edge the wipe drew.
void TIETransitionEffects::DrawPlayerWipeEdge(int transition, int step) {
    const QColor red(255, 0, 0);
    switch (transition) {
    case 6: {
        const int x = (step * fWidth) >> 10;
        DrawLine(fCurrentView, x, 0, x, fHeight, red, 1);
        break;
    }
    case 8: {
        const int x = DelphiRound(fWidth * (1024 - step) / 1024.0);
        DrawLine(fCurrentView, x, 0, x, fHeight, red, 1);
        break;
    }
    case 10: {
        const int y = DelphiRound(step * fHeight / 1024.0);
        DrawLine(fCurrentView, 0, y, fWidth, y, red, 1);
        break;
    }
    case 12: {
        const int y = DelphiRound(fHeight * (1024 - step) / 1024.0);
        DrawLine(fCurrentView, 0, y, fWidth, y, red, 1);
        break;
    }
    default:
        break;
    }
}

void TIETransitionEffects::DispatchRoutine(const TTransitionDispatch& entry, int step) {
    using R = TTransitionRoutine;
    switch (entry.Routine) {
    case R::None:
        return;
    case R::CrossDissolve:
        return CrossDissolve(step);
    case R::FadeOut:
        return FadeOut(step, fBackground);
    case R::FadeIn:
        return FadeIn(step, fBackground);
    case R::FadeOutIn:
        return FadeOutIn(step);
    case R::LeftRight:
        return LeftRight(step);
    case R::RightLeft:
        return RightLeft(step);
    case R::UpDown:
        return UpDown(step);
    case R::DownUp:
        return DownUp(step);
    case R::SlideEx:
        return SlideEx(step, int(entry.Args[0].Value));
    case R::MoveLeftRight1:
        return MoveLeftRight1(step);
    case R::MoveLeftRight2:
        return MoveLeftRight2(step);
    case R::MoveRightLeft1:
        return MoveRightLeft1(step);
    case R::MoveRightLeft2:
        return MoveRightLeft2(step);
    case R::MoveUpDown1:
        return MoveUpDown1(step);
    case R::MoveUpDown2:
        return MoveUpDown2(step);
    case R::MoveDownUp1:
        return MoveDownUp1(step);
    case R::MoveDownUp2:
        return MoveDownUp2(step);
    case R::RandomPoints:
        return RandomPoints(step);
    case R::RandomBoxes:
        return RandomBoxes(step);
    case R::Center1:
        return Center1(step);
    case R::Center2:
        return Center2(step);
    case R::CenterZoom1:
        return CenterZoom1(step);
    case R::CenterZoom2:
        return CenterZoom2(step);
    case R::SoftWipeFromLeft:
        return SoftWipeHorizontal(step, true);
    case R::SoftWipeFromRight:
        return SoftWipeHorizontal(step, false);
    case R::SoftWipeFromTop:
        return SoftWipeVertical(step, true);
    case R::SoftWipeFromBottom:
        return SoftWipeVertical(step, false);
    case R::PanZoom:
        return PanZoom(step);
    // Wipes, slides and expansions.
    case R::WipeFromEx:
        return WipeFromEx(step, int(entry.Args[0].Value));
    case R::WipeInFromTopAndBottom:
        return WipeInFromTopAndBottom(step);
    case R::WipeFromHorizon:
        return WipeFromHorizon(step);
    case R::WipeInFromSides:
        return WipeInFromSides(step);
    case R::WipeOutFromVerticalCenter:
        return WipeOutFromVerticalCenter(step);
    case R::QuartersWipeInToCenter:
        return QuartersWipeInToCenter(step);
    case R::ExpandOutEx:
        return ExpandOutEx(step, int(entry.Args[0].Value));
    case R::ExpandOutFromHorizon:
        return ExpandOutFromHorizon(step);
    case R::ExpandOutFromVerticalCenter:
        return ExpandOutFromVerticalCenter(step);
    case R::QuartersExpandToCenter:
        return QuartersExpandToCenter(step);
    case R::ExpandInEx:
        return ExpandInEx(step, int(entry.Args[0].Value));
    case R::ShrinkToEx:
        return ShrinkToEx(step, int(entry.Args[0].Value));
    case R::SlideInEx:
        return SlideInEx(step, int(entry.Args[0].Value));
    case R::QuartersSlideInToCenter:
        return QuartersSlideInToCenter(step);
    case R::BuildUpEx:
        return BuildUpEx(step, int(entry.Args[0].Value));
    case R::UnrollFromLeft:
        return UnrollFromLeft(step);
    case R::UnrollFromRight:
        return UnrollFromRight(step);
    case R::UnrollFromTop:
        return UnrollFromTop(step);
    case R::UnrollFromBottom:
        return UnrollFromBottom(step);
    case R::PushAndSlideOutEx:
        return PushAndSlideOutEx(step, int(entry.Args[0].Value));
    case R::PushAndSqueezeEx:
        return PushAndSqueezeEx(step, int(entry.Args[0].Value));
    // Bars, blinds and random blocks.
    case R::BarsEx:
        return BarsEx(step, int(entry.Args[0].Value), int(entry.Args[1].Value));
    case R::CrisscrossWipeFromBottomLeftTopRight:
        return CrisscrossWipeFromBottomLeftTopRight(step);
    case R::ShredEx:
        return ShredEx(step, int(entry.Args[0].Value), int(entry.Args[1].Value));
    case R::SpeckledWipeEx:
        return SpeckledWipeEx(step, int(entry.Args[0].Value), int(entry.Args[1].Value));
    case R::HorizontalBlinds:
        return HorizontalBlinds(step);
    case R::VerticalBlinds:
        return VerticalBlinds(step);
    case R::UnevenBlindsFromLeft:
        return UnevenBlindsFromLeft(step);
    case R::UnevenBlindsFromRight:
        return UnevenBlindsFromRight(step);
    case R::UnevenBlindsFromTop:
        return UnevenBlindsFromTop(step);
    case R::UnevenBlindsFromBottom:
        return UnevenBlindsFromBottom(step);
    case R::ExpandingRectangles:
        return ExpandingRectangles(step);
    case R::WideBarsEx:
        return WideBarsEx(step, int(entry.Args[0].Value));
    case R::RandomBigBoxes:
        return RandomBigBoxes(step);
    case R::RandomPuzzlePieces:
        return RandomPuzzlePieces(step);
    case R::RandomBoxesWithWord:
        return RandomBoxesWithWord(step);
    // Shape wipes and word effects.
    case R::ShapeWipeEx:
    case R::ShapeWipeInAndOutEx:
    case R::ExpandShapeEx:
    case R::RandomShapesEx:
    case R::DiamondCenterWipeEx:
    case R::ExpandingTriangles:
    case R::ExpandingDiamonds:
        return DrawShapeFamily(entry, step);
    // Sweeps, diagonals, zigzags, turning shapes, twists, Pacman, page flips and cube rotations.
    case R::ZigzagLeftRightEx:
        return ZigzagLeftRightEx(step, entry.Args[0].Value != 0, entry.Args[1].Value != 0);
    case R::ZigzagUpDownEx:
        return ZigzagUpDownEx(step, entry.Args[0].Value != 0, entry.Args[1].Value != 0);
    case R::CurvedWipeEx:
        return CurvedWipeEx(step, int(entry.Args[0].Value));
    case R::WipeDiagonalEx:
        return WipeDiagonalEx(step, int(entry.Args[0].Value));
    case R::DiagonalSweepEx:
        return DiagonalSweepEx(step, entry.Args[0].Value != 0);
    case R::HalfClockSweepEx:
        return HalfClockSweepEx(step, entry.Args[0].Value != 0);
    case R::FullClockSweepEx:
        return FullClockSweepEx(step, entry.Args[0].Value != 0);
    case R::FullExpandingClockSweepEx:
        return FullExpandingClockSweepEx(step, entry.Args[0].Value != 0);
    case R::WordHalfClockSweepEx:
        return WordHalfClockSweepEx(step, entry.Args[0].Value != 0);
    case R::WordFullClockSweepEx:
        return WordFullClockSweepEx(step, entry.Args[0].Value != 0);
    case R::WordFullExpandingClockSweepEx:
        return WordFullExpandingClockSweepEx(step, entry.Args[0].Value != 0);
    case R::StarburstFromCenterEx:
        return StarburstFromCenterEx(step, entry.Args[0].Value != 0);
    case R::RotationalRectangleEx:
        return RotationalRectangleEx(step, entry.Args[0].Value != 0);
    case R::RotationalStarEx:
        return RotationalStarEx(step, entry.Args[0].Value != 0);
    case R::SpirallingRectangleEx:
        return SpirallingRectangleEx(step, entry.Args[0].Value != 0);
    case R::RotationalTriangularWipe:
        return RotationalTriangularWipe(step);
    case R::ArrowWipeEx:
        return ArrowWipeEx(step, int(entry.Args[0].Value));
    case R::BowTieWipeEx:
        return BowTieWipeEx(step, int(entry.Args[0].Value));
    case R::DiagonalCrossFromCenter:
        return DiagonalCrossFromCenter(step);
    case R::DiagonalCrossToCenter:
        return DiagonalCrossToCenter(step);
    case R::AngledTwistEx:
        return AngledTwistEx(step, entry.Args[0].Value != 0);
    case R::MultipleAngledTwistEx:
        return MultipleAngledTwistEx(step, entry.Args[0].Value != 0);
    case R::PacmanEx:
        return PacmanEx(step, int(entry.Args[0].Value), entry.Args[1].Value != 0, entry.Args[2].Value != 0);
    case R::PageFlipEx:
        return PageFlipEx(step, entry.Args[0].Value != 0);
    case R::PageFlipEffect3DEx:
        return PageFlipEffect3DEx(step, entry.Args[0].Value != 0);
    case R::CubeRotateFromLeft:
        return CubeRotateFromLeft(step);
    case R::CubeRotateFromRight:
        return CubeRotateFromRight(step);
    case R::CubeRotateFromTop:
        return CubeRotateFromTop(step);
    case R::CubeRotateFromBottom:
        return CubeRotateFromBottom(step);
    case R::CubeRotateFromLeft3D:
        return CubeRotateFromLeft3D(step);
    case R::CubeRotateFromRight3D:
        return CubeRotateFromRight3D(step);
    case R::CubeRotateFromTop3D:
        return CubeRotateFromTop3D(step);
    case R::CubeRotateFromBottom3D:
        return CubeRotateFromBottom3D(step);
    default:
        // The families drawn elsewhere show the target until their routines are in place.
        CopyTargetToView();
        return;
    }
}

TIETransitionEffects::TCoverWindow
TIETransitionEffects::CoverWindow(const std::function<TRegion(int step)>& targetRegion, bool estimate,
                                  bool monotone) {
    return CoverWindowOfArea(
        [&](int step) {
            return targetRegion(step).Intersected(TRegion::FromRect(0, 0, fWidth, fHeight)).Area();
        },
        estimate, monotone);
}

TIETransitionEffects::TCoverWindow
TIETransitionEffects::CoverWindowOfArea(const std::function<long long(int step)>& covered, bool estimate,
                                        bool monotone) {
    const TCoverWindowKey key{int(fTransition),
                              fParams.AlternativeStyle,
                              fWidth,
                              fHeight,
                              int(fParams.TransitionShape),
                              fParams.WordTransWord + QLatin1Char('\n') + fParams.WordTransFontName +
                                  QLatin1Char('\n') + QString::number(fParams.WordTransFontStyle.bits) +
                                  QLatin1Char('\n') + QString::number(fParams.WordTransQuality)};
    if (key == fCoverWindowKey) return fCoverWindow;
    // An estimate lays the effect out at about 320 pixels on the longer side, the engine's size standing
    // in for the real one meanwhile.
    struct TSizeScope {
        int &Width, &Height, SavedWidth, SavedHeight;
        bool& Estimating;
        ~TSizeScope() { Width = SavedWidth, Height = SavedHeight, Estimating = false; }
    } scope{fWidth, fHeight, fWidth, fHeight, fEstimating};
    constexpr int kEstimateSide = 320;
    const int longer = std::max(fWidth, fHeight);
    if (estimate && longer > kEstimateSide) {
        fWidth = std::max(1, int(std::lround(double(fWidth) * kEstimateSide / longer)));
        fHeight = std::max(1, int(std::lround(double(fHeight) * kEstimateSide / longer)));
        fEstimating = true;
    }
    const long long whole = (long long)fWidth * fHeight;
    TCoverWindow window;
    // The target shows more of itself as the step grows: the last step showing none of it and the first
    // showing all of it are found by halving.
    // Most effects show something from the first step on; only those that start hidden need the search.
    if (covered(0) == 0 && covered(1) == 0) {
        int lo = 1, hi = 1024; // covered(lo) == 0; hi: beyond the answer
        if (covered(hi) == 0) {
            window.From = 0;
        } else {
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                (covered(mid) == 0 ? lo : hi) = mid;
            }
            window.From = lo;
        }
    }
    if (covered(1024) == whole) {
        int lo = window.From, hi = 1024; // covered(hi) == whole
        if (!monotone) {
            // The first of every sixteenth step that covers, then halving within the sixteen before it.
            constexpr int kStride = 16;
            for (int st = (lo / kStride + 1) * kStride; st < hi; st += kStride)
                if (covered(st) == whole) {
                    hi = st;
                    lo = std::max(lo, st - kStride);
                    break;
                }
        }
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (covered(mid) == whole ? hi : lo) = mid;
        }
        window.To = hi;
    }
    fCoverWindowKey = key;
    fCoverWindow = window;
    return window;
}

void TIETransitionEffects::CalcVars(int step, int& stepWidth, int& stepHeight, int& w, int& h) const {
    w = fWidth;
    h = fHeight;
    if (w >= h) {
        stepWidth = MulDiv(w, step, 1024);
        stepHeight = w > 0 ? MulDiv(stepWidth, h, w) : 0;
    } else {
        stepHeight = MulDiv(h, step, 1024);
        stepWidth = MulDiv(stepHeight, w, h);
    }
}

void TIETransitionEffects::CalcVarsEx(int step, int& stepWidth, int& stepHeight, int& w, int& h,
                                      int& halfStepWidth, int& halfStepHeight, int& centerX,
                                      int& centerY) const {
    CalcVars(step, stepWidth, stepHeight, w, h);
    halfStepWidth = stepWidth / 2;
    halfStepHeight = stepHeight / 2;
    centerX = w / 2;
    centerY = h / 2;
}

void TIETransitionEffects::DrawDividingLine(int x1, int y1, int x2, int y2) {
    // Nothing is divided yet on the first frame, nor any more on the last: a line there would sit on the
    // old or the new picture where the other has not come or is gone.
    if (fDrawStep <= 0 || fDrawStep >= 1024) return;
    DrawLine(fCurrentView, x1, y1, x2, y2, fParams.WipeLineColor, fParams.WipeLineWidth);
}

void TIETransitionEffects::DarkenRect(const QRect& rect, int amount, bool restoreSource) {
    if (!restoreSource) {
        AlphaBlendColor(fCurrentView, rect, Qt::black, amount & 0xFF);
        return;
    }
    // Restore and darken in one pass where they overlap.
    const QRect whole(0, 0, fWidth, fHeight);
    const QRect dark = rect.intersected(whole);
    if (dark != whole) BlockCopy(fCurrentView, 0, 0, fWidth, fHeight, fSourceImage, 0, 0);
    AlphaBlendColor(fCurrentView, dark, Qt::black, amount & 0xFF, &fSourceImage);
}

void TIETransitionEffects::BuildRandomOrder(int high) {
    if (high >= int(fRandomOrder.size())) throw EQuorvaneError(QStringLiteral("Too large for random array"));
    if (high < 0) return;
    // Reseeded from the run's seed: every run draws a new order, and all frames of one run draw the same.
    fRandom.Seed(fRunSeed);
    for (int i = 0; i <= high; ++i) fRandomOrder[size_t(i)] = -1;
    for (int k = 0; k <= high; ++k) {
        int r;
        do r = fRandom.Random(high + 1);
        while (fRandomOrder[size_t(r)] != -1);
        fRandomOrder[size_t(r)] = k;
    }
}

void TIETransitionEffects::DarkenRow(uint32_t* out, const uint32_t* from, int count, int amount) {
    // Black blended over the pixels with alpha amount: each channel c becomes round(c * (255 - a) / 255).
    const uint32_t keep = 255u - uint32_t(amount & 0xFF);
    const auto div255 = [](uint32_t v) {
        v += 128;
        return (v + (v >> 8)) >> 8;
    };
    int x = 0;
#ifdef __SSE2__
    // c * keep stays below 65536, so 16-bit lanes hold it.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i factor = _mm_set1_epi16(int16_t(keep));
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    const auto scale = [&](__m128i v) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, factor), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i r =
            _mm_packus_epi16(scale(_mm_unpacklo_epi8(v, zero)), scale(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(r, opaque));
    }
#endif
    for (; x < count; ++x) {
        const uint32_t p = from[x];
        out[x] = 0xFF000000u | div255(((p >> 16) & 255) * keep) << 16 | div255(((p >> 8) & 255) * keep) << 8 |
                 div255((p & 255) * keep);
    }
}

void TIETransitionEffects::DarkenSourceOutside(const std::vector<QRect>& covered, int amount) {
    const TRegion rest = TRegion::FromRect(0, 0, fWidth, fHeight).Subtracted(TRegion::FromRects(covered));
    RunRowBands(rest.Top(), rest.Bottom(), qint64(fWidth) * (rest.Bottom() - rest.Top()),
                [&](int y0, int y1) {
                    for (int y = y0; y < y1; ++y)
                        for (const TSpan* s = rest.RowBegin(y); s != rest.RowEnd(y); ++s)
                            DarkenRow(fCurrentViewLines[size_t(y)] + s->X0,
                                      fSourceImageLines[size_t(y)] + s->X0, s->X1 - s->X0, amount);
                });
}

void BlitThroughRegion(TIEBitmap& canvas, int width, int height, const TIEBitmap& bitmap,
                       const std::optional<TRegion>& region) {
    if (!region) return;
    CopyThroughRegion(canvas, bitmap, region->Intersected(TRegion::FromRect(0, 0, width, height)));
}
