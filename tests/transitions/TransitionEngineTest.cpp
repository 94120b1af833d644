// The engine: live runs driven by a fake clock and manual ticks, the step curves, the stop event, offline
// frames by percentage, and the engine's own random state.
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/core/Errors.h"
#include "platform/core/Numeric.h"
#include "platform/gdi/GdiDraw.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

// Drives a live run against a fake clock: the tick source reads clock, so each TickAt decides the
// elapsed time. Every reported step is recorded and every stop event is counted.
struct LiveRig {
    FakeOwner owner;
    // The engine is handed the owner's address, so owner has to be declared first: members are
    // built in declaration order.
    TIETransitionEffects engine{&owner};
    // Runs start at this time, so a tick at 1000 plus d measures d ms into the run.
    uint32_t clock = 1000;
    std::vector<int> steps;
    int stops = 0;

    LiveRig() {
        engine.SetTickSource([this] { return clock; });
        engine.SetOnTransitionStep([this](int s) { steps.push_back(s); });
        engine.SetOnTransitionStop([this] { ++stops; });
    }
    // SetSizes comes before the copy: on a running engine it ends the run and raises the stop
    // event (see the stop tests), and a stop handler may prepare again from inside it.
    void Prepare(int w, int h) {
        engine.SetSizes(w, h);
        CopyBitmap(engine.SourceShot(), SourcePicture(w, h));
    }
    void Start(TIETransitionType t, int duration, int w = 6, int h = 4) {
        Prepare(w, h);
        CopyBitmap(engine.TargetShot(), TargetPicture(w, h));
        engine.SetTransition(t);
        engine.SetDuration(duration);
        engine.Run(true);
    }
    // The clock is set before TimerEvent, so the event reads the new time.
    void TickAt(uint32_t t) {
        clock = t;
        engine.TimerEvent();
    }
};

} // namespace

// With a duration of 100 ms, each tick's step is elapsed / 100 x 1024, truncated. For example, the
// tick at 1040 computes 0.4 x 1024 = 409.6, which becomes 409; the tick at 1060 reports it. At
// 1100 the full duration is reached and the run ends on the target.
TEST(TransitionEngine, LiveStepsFollowTheClockAndEndOnTheTarget) {
    LiveRig rig;
    rig.Start(iettCrossDissolve, 100);
    ASSERT_TRUE(rig.engine.Running());
    EXPECT_TRUE(rig.owner.Locked);
    EXPECT_TRUE(rig.engine.TimerActive());
    for (uint32_t t : {1000u, 1020u, 1040u, 1060u, 1080u}) rig.TickAt(t);
    EXPECT_EQ(rig.stops, 0);
    rig.TickAt(1100);
    // Each tick draws the step computed on the tick before; the first draws 0.
    EXPECT_EQ(rig.steps, (std::vector<int>{0, 0, 204, 409, 614, 819}));
    EXPECT_EQ(rig.stops, 1);
    EXPECT_FALSE(rig.engine.Running());
    EXPECT_FALSE(rig.engine.TimerActive());
    EXPECT_FALSE(rig.owner.Locked);
    EXPECT_EQ(rig.owner.Repaints, 1);
    EXPECT_TRUE(SameImage(rig.owner.LastFrame, TargetPicture(6, 4)));
    // Outside a run the working bitmaps shrink to one pixel; the size is kept.
    EXPECT_EQ(rig.engine.SourceShot().Width(), 1);
    EXPECT_EQ(rig.engine.Width(), 6);
    // Once the run has stopped, a further tick raises no second stop event.
    rig.TickAt(1120);
    EXPECT_EQ(rig.stops, 1);
}

// Elapsed time is taken with unsigned wrap-around. From 0xFFFFFFF0 to 0x20 is 48 ms, so 48 / 100 x
// 1024 = 491.52, giving step 491, which the next tick reports.
TEST(TransitionEngine, ClockWrapAroundCountsAsElapsedTime) {
    LiveRig rig;
    rig.clock = 0xFFFFFFF0u;
    rig.Start(iettCrossDissolve, 100);
    rig.TickAt(0xFFFFFFF0u);
    rig.TickAt(0x00000020u); // 48 ms later across the wrap
    rig.TickAt(0x00000030u);
    EXPECT_EQ(rig.steps, (std::vector<int>{0, 0, 491}));
}

// The first tick comes 20 ms in, which is past the 10 ms duration. That tick reports step 0 and
// ends the run at once.
TEST(TransitionEngine, DurationShorterThanATickDrawsStepZeroOnceThenStops) {
    LiveRig rig;
    rig.Start(iettFadeOut, 10);
    rig.TickAt(1020);
    EXPECT_EQ(rig.steps, (std::vector<int>{0}));
    EXPECT_EQ(rig.stops, 1);
}

// After the run, the shots are 1 x 1, so Run refuses to start. Stop on an engine that is not
// running raises no event, and the owner has been locked only once.
TEST(TransitionEngine, RunWithoutFreshSnapshotDoesNothing) {
    LiveRig rig;
    rig.Start(iettCrossDissolve, 10);
    rig.TickAt(1100);
    ASSERT_EQ(rig.stops, 1);
    rig.engine.Run(true); // bitmaps are back at 1 x 1
    EXPECT_FALSE(rig.engine.Running());
    EXPECT_FALSE(rig.engine.TimerActive());
    rig.engine.Stop();
    EXPECT_EQ(rig.stops, 1);
    EXPECT_EQ(rig.owner.Locks, 1);
}

// No run starts for iettNone, for a 1 x 1 picture or for a picture with a zero side, and a refused
// start raises no stop event. A 2 x 1 picture is enough to run.
TEST(TransitionEngine, NoneAndTinyPicturesRunNothing) {
    LiveRig rig;
    rig.Start(iettNone, 100);
    EXPECT_FALSE(rig.engine.Running());
    rig.Start(iettCrossDissolve, 100, 1, 1);
    EXPECT_FALSE(rig.engine.Running());
    rig.Start(iettCrossDissolve, 100, 5, 0);
    EXPECT_FALSE(rig.engine.Running());
    EXPECT_EQ(rig.stops, 0);
    rig.Start(iettCrossDissolve, 100, 2, 1);
    EXPECT_TRUE(rig.engine.Running());
}

// The second Stop finds the engine already stopped: it raises no further event and makes no
// further unlock.
TEST(TransitionEngine, StopRaisesTheEventOnceAndUnlocksTheOwner) {
    LiveRig rig;
    rig.Start(iettCrossDissolve, 1000);
    rig.TickAt(1000);
    rig.engine.Stop();
    rig.engine.Stop();
    EXPECT_EQ(rig.stops, 1);
    EXPECT_EQ(rig.owner.Unlocks, 1);
    // A re-preparation of a running engine stops it the same way.
    rig.Start(iettCrossDissolve, 1000);
    // Re-preparing at the same size still stops the running engine and raises the event again.
    rig.engine.SetSizes(6, 4);
    EXPECT_EQ(rig.stops, 2);
}

// The run still ends on time: 50 ms have passed against a duration of 40.
TEST(TransitionEngine, RunEndsEvenWhenItsNumberWasSetToNoneMeanwhile) {
    LiveRig rig;
    rig.Start(iettCrossDissolve, 40);
    rig.TickAt(1000);
    rig.engine.SetTransition(iettNone);
    rig.TickAt(1050);
    EXPECT_FALSE(rig.engine.Running());
    EXPECT_EQ(rig.stops, 1);
    EXPECT_FALSE(rig.owner.Locked);
}

// A stop handler may prepare and start a new run from inside the stop event. The engine must come
// out running that new run, at step 0, with the owner locked again.
TEST(TransitionEngine, StopHandlerMayStartTheNextRunCleanly) {
    LiveRig rig;
    int nextStarts = 0;
    rig.engine.SetOnTransitionStop([&] {
        ++rig.stops;
        // Only the first stop starts another run; the stop of that second run is only counted.
        if (nextStarts++ > 0) return;
        // The slide show starts its next motion from the stop event.
        rig.Prepare(6, 4);
        CopyBitmap(rig.engine.TargetShot(), SourcePicture(6, 4));
        rig.engine.SetTransition(iettRandomPoints);
        rig.engine.Run(true);
    });
    rig.Start(iettCrossDissolve, 40);
    rig.TickAt(1000);
    rig.TickAt(1020);
    // Here the elapsed time equals the 40 ms duration, and that is enough to end the first run.
    rig.TickAt(1040);
    EXPECT_EQ(rig.stops, 1);
    ASSERT_TRUE(rig.engine.Running());
    EXPECT_EQ(rig.engine.Step(), 0);
    EXPECT_TRUE(rig.engine.FirstStep());
    EXPECT_EQ(rig.engine.Transition(), iettRandomPoints);
    EXPECT_TRUE(rig.owner.Locked);
    // The new run's first tick reports step 0.
    rig.TickAt(1050);
    EXPECT_EQ(rig.steps.back(), 0);
}

// Here the stop is raised from inside SetSizes, and the handler prepares again. The source shot
// the handler copied in must still be there when SetSizes returns, so the first frame shows the
// source.
TEST(TransitionEngine, StopHandlerThatPreparesAgainKeepsItsSnapshot) {
    LiveRig rig;
    bool restarted = false;
    rig.engine.SetOnTransitionStop([&] {
        ++rig.stops;
        if (restarted) return;
        restarted = true;
        rig.Prepare(6, 4);
        CopyBitmap(rig.engine.TargetShot(), TargetPicture(6, 4));
        rig.engine.Run(true);
    });
    rig.Start(iettCrossDissolve, 1000);
    rig.engine.SetSizes(6, 4); // stops; the handler prepares and runs again at the same size
    EXPECT_EQ(rig.stops, 1);
    EXPECT_TRUE(rig.engine.Running());
    EXPECT_TRUE(SameImage(rig.engine.SourceShot(), SourcePicture(6, 4)));
    rig.TickAt(1000);
    EXPECT_TRUE(SameImage(rig.owner.LastFrame, SourcePicture(6, 4)));
}

// Three ways a frame can fail: an unknown transition number (251), a standard exception thrown by
// the paint handler, and a thrown non-exception value. Each must be reported as step -1, then stop
// the run, unlock the owner and keep its message in Failure.
TEST(TransitionEngine, FailureInsideAFrameRaisesStepMinusOneThenStopsAndKeepsTheReason) {
    struct Case {
        const char* name;
        std::function<void(LiveRig&)> breakFrame;
        QString reason;
    };
    const Case cases[] = {
        {"our error", [](LiveRig& rig) { rig.engine.SetTransition(TIETransitionType(251)); },
         QStringLiteral("Unknown Transition!")},
        {"standard exception",
         [](LiveRig& rig) {
             rig.engine.SetOnTransitionPaint([](TIEBitmap&, TIETransitionEffects&, int) {
                 throw std::runtime_error("no room for the frame");
             });
         },
         QStringLiteral("no room for the frame")},
        {"anything else",
         [](LiveRig& rig) {
             rig.engine.SetOnTransitionPaint([](TIEBitmap&, TIETransitionEffects&, int) { throw 7; });
         },
         QStringLiteral("Unknown error")},
    };
    for (const Case& c : cases) {
        LiveRig rig;
        QString reasonAtStep;
        // This replaces the rig's step handler, so the reason can be read while step -1 is being
        // reported, before the stop event.
        rig.engine.SetOnTransitionStep([&](int s) {
            rig.steps.push_back(s);
            if (s < 0) reasonAtStep = rig.engine.Failure();
        });
        rig.Start(iettCrossDissolve, 1000);
        c.breakFrame(rig);
        // The one tick reports step 0, then the broken frame reports -1.
        rig.TickAt(1000);
        EXPECT_EQ(rig.steps, (std::vector<int>{0, -1})) << c.name;
        EXPECT_EQ(rig.stops, 1) << c.name;
        EXPECT_FALSE(rig.owner.Locked) << c.name;
        EXPECT_EQ(reasonAtStep.toStdString(), c.reason.toStdString()) << c.name;
        EXPECT_EQ(rig.engine.Failure().toStdString(), c.reason.toStdString()) << c.name;

        // The next run starts without the old reason and ends without one.
        rig.engine.SetOnTransitionPaint(nullptr);
        // Starting a fresh run clears the reason. A run that ends normally leaves it empty.
        rig.Start(iettCrossDissolve, 100);
        EXPECT_TRUE(rig.engine.Failure().isEmpty()) << c.name;
        rig.TickAt(2000);
        EXPECT_EQ(rig.stops, 2) << c.name;
        EXPECT_TRUE(rig.engine.Failure().isEmpty()) << c.name;
    }
}

// The paint handler keeps a QImage that shares the frame's pixels. Later frames must go to memory
// of the engine's own. The ticks at 1000 and 1050 draw step 0, the source; the tick at 1075 draws
// the step computed at 1050, which is 512.
TEST(TransitionEngine, PaintHandlerSharingTheFrameNeverSeesStaleRows) {
    LiveRig rig;
    std::vector<QImage> kept;
    rig.engine.SetOnTransitionPaint(
        [&](TIEBitmap& frame, TIETransitionEffects&, int) { kept.push_back(frame.Image()); });
    rig.Start(iettCrossDissolve, 100);
    rig.TickAt(1000);
    rig.TickAt(1050);
    rig.TickAt(1075);
    ASSERT_EQ(kept.size(), 3u);
    // Each kept frame is the one of its own tick; later frames were drawn into the engine's own copy.
    EXPECT_TRUE(SameImage(TIEBitmap(kept[0]), SourcePicture(6, 4)));
    EXPECT_TRUE(SameImage(TIEBitmap(kept[1]), SourcePicture(6, 4)));
    EXPECT_FALSE(SameImage(TIEBitmap(kept[2]), SourcePicture(6, 4)));
    EXPECT_TRUE(SameImage(rig.owner.LastFrame, TIEBitmap(kept[2])));
}

TEST(TransitionEngine, StepCurves) {
    using E = TIETransitionEffects;
    // The linear curve maps the elapsed fraction straight to step: 0.5 x 1024 = 512.
    EXPECT_EQ(E::StepForElapsed(iettLinear, 0.0), 0);
    EXPECT_EQ(E::StepForElapsed(iettLinear, 0.5), 512);
    // The exponential curve does not reach the ends: it starts at 6 and ends at 1003.
    EXPECT_EQ(E::StepForElapsed(iettExponential, 0.0), 6);
    EXPECT_EQ(E::StepForElapsed(iettExponential, 0.999999), 1003);
    EXPECT_EQ(E::StepForElapsed(iettLogarithmic, 0.1), 556);
    EXPECT_EQ(E::StepForElapsed(iettLogarithmic, 0.999999), 1024);
    // Negative just after the start and infinite at 0: clamped.
    EXPECT_EQ(E::StepForElapsed(iettLogarithmic, 0.005), 0);
    EXPECT_EQ(E::StepForElapsed(iettLogarithmic, 0.0), 0);
    EXPECT_EQ(E::StepForElapsed(iettLogarithmic, 1e-300), 0);

    // TimingFor picks the curve for an effect: linear by default. With AlternativeStyle set, some
    // effects switch to exponential or logarithmic, while iettLeftRight stays linear.
    TIETransitionEffects engine;
    EXPECT_EQ(engine.TimingFor(iettCrossDissolve), iettLinear);
    engine.Params().AlternativeStyle = true;
    EXPECT_EQ(engine.TimingFor(iettCrossDissolve), iettExponential);
    EXPECT_EQ(engine.TimingFor(iettUnevenBlindsFromBottom), iettExponential);
    EXPECT_EQ(engine.TimingFor(iettExpandInFromLeft), iettLogarithmic);
    EXPECT_EQ(engine.TimingFor(iettShrinkToCenter), iettLogarithmic);
    EXPECT_EQ(engine.TimingFor(iettLeftRight), iettLinear);
}

// Ticks every 2 ms in the first 30 ms of a 1000 ms run fall where the logarithmic curve is
// negative. None of those steps may reach the handler, where -1 means a failure.
TEST(TransitionEngine, LogarithmicRunNeverDrawsANegativeStep) {
    LiveRig rig;
    rig.engine.Params().Timing = iettLogarithmic;
    rig.Start(iettCrossDissolve, 1000);
    for (uint32_t t = 1000; t < 1030; t += 2) rig.TickAt(t);
    for (int s : rig.steps) EXPECT_GE(s, 0);
}

TEST(TransitionEngine, OfflinePercentMapsToStepsRoundingHalfToEven) {
    TIETransitionEffects engine;
    engine.SetTransition(iettCrossDissolve);
    engine.PrepareBitmap(SourcePicture(5, 3), TargetPicture(5, 3));
    TIEBitmap frame;
    const std::pair<float, int> cases[] = {{0.f, 0},      {100.f, 1024},     {50.f, 512},       {-5.f, 0},
                                           {150.f, 1024}, {0.048828125f, 0}, {0.146484375f, 2}, {0.05f, 1}};
    for (auto [percent, step] : cases) {
        engine.CreateBitmap(percent, frame);
        EXPECT_EQ(engine.Step(), step) << percent;
    }
    // The frame takes the prepared size.
    EXPECT_EQ(frame.Width(), 5);
    EXPECT_EQ(frame.Height(), 3);
    engine.CreateBitmap(100, frame);
    EXPECT_TRUE(SameImage(frame, TargetPicture(5, 3)));
    engine.CreateBitmap(0, frame);
    EXPECT_TRUE(SameImage(frame, SourcePicture(5, 3)));
}

// Preparing with iettNone keeps the earlier 4 x 4 preparation, and the frame stays at that size.
// An unknown number is only raised when a frame is asked for.
TEST(TransitionEngine, OfflineNonePreparesNothingAndUnknownNumbersRaise) {
    TIETransitionEffects engine;
    engine.SetTransition(iettCrossDissolve);
    engine.PrepareBitmap(SourcePicture(4, 4), TargetPicture(4, 4));
    TIEBitmap frame;
    engine.CreateBitmap(50, frame);
    engine.SetTransition(iettNone);
    engine.PrepareBitmap(TargetPicture(7, 7), SourcePicture(7, 7));
    engine.CreateBitmap(100, frame); // draws nothing, at the size last prepared
    EXPECT_EQ(frame.Width(), 4);
    EXPECT_EQ(frame.Height(), 4);
    engine.SetTransition(TIETransitionType(251));
    try {
        engine.CreateBitmap(10, frame);
        FAIL() << "no exception";
    } catch (const EQuorvaneError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown Transition!"));
    }
}

TEST(TransitionEngine, TargetOfAnotherSizeIsPaddedWithTheBackground) {
    TIETransitionEffects engine;
    engine.SetTransition(iettCrossDissolve);
    engine.SetBackground(QColor(10, 20, 30));
    engine.PrepareBitmap(SourcePicture(5, 4), TargetPicture(3, 6));
    TIEBitmap frame;
    engine.CreateBitmap(100, frame);
    EXPECT_EQ(frame.Pixel(2, 3) & 0xFFFFFF, TargetPicture(3, 6).Pixel(2, 3) & 0xFFFFFF);
    // The target is 3 pixels wide, so column 4 is beyond it and shows the background colour (10,
    // 20, 30).
    EXPECT_EQ(frame.Pixel(4, 0) & 0xFFFFFF, 0x0A141Eu);
}

// CalcVarsEx at step 512 on 640 x 480 halves the size (320 x 240). hsw is half of that width
// (160), and cx is the centre column (320).
TEST(TransitionEngine, ToolkitGeometryAndRandomOrder) {
    TIETransitionEffects engine;
    engine.SetSizes(640, 480);
    int sw, sh, w, h, hsw, hsh, cx, cy;
    engine.CalcVarsEx(512, sw, sh, w, h, hsw, hsh, cx, cy);
    EXPECT_EQ(sw, 320);
    EXPECT_EQ(sh, 240);
    EXPECT_EQ(hsw, 160);
    EXPECT_EQ(cx, 320);
    engine.SetSizes(3, 7);
    engine.CalcVars(100, sw, sh, w, h);
    // The height is scaled from the step first, and the width is derived from it to keep the 3:7
    // ratio.
    EXPECT_EQ(sh, MulDiv(7, 100, 1024));
    EXPECT_EQ(sw, MulDiv(sh, 3, 7));

    // BuildRandomOrder(9) fills entries 0 to 9, which is 10 values, with a shuffle of 0..9. A
    // count of 30 raises "Too large for random array".
    engine.BuildRandomOrder(9);
    std::vector<int> seen(engine.RandomOrder().begin(), engine.RandomOrder().begin() + 10);
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[size_t(i)], i);
    try {
        engine.BuildRandomOrder(30);
        FAIL() << "no exception";
    } catch (const EQuorvaneError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Too large for random array"));
    }
}

// Two renders seeded alike must match even when another engine draws frames and the global
// generator advances in between. A different seed must give a different frame.
TEST(TransitionEngine, RandomEffectsUseTheEnginesOwnGenerator) {
    auto render = [](uint64_t seed, bool disturb) {
        TIETransitionEffects engine;
        TIETransitionEffects other;
        engine.RandomGenerator().Seed(seed);
        engine.SetTransition(iettRandomPoints);
        engine.PrepareBitmap(SourcePicture(9, 5), TargetPicture(9, 5));
        other.SetTransition(iettRandomBoxes);
        other.PrepareBitmap(SourcePicture(9, 5), TargetPicture(9, 5));
        TIEBitmap frame, scratch;
        for (int p = 10; p <= 60; p += 10) {
            engine.CreateBitmap(float(p), frame);
            if (disturb) {
                other.CreateBitmap(float(p), scratch);
                TRandom::Global().Next();
            }
        }
        return QImage(frame.Image());
    };
    // The expected first draw is taken from a separate generator seeded with 77. If any effect had
    // drawn from the global generator, its next value would differ from this.
    TRandom::Global().Seed(77);
    const uint32_t expectedGlobal = [] {
        TRandom r;
        r.Seed(77);
        return r.Next();
    }();
    const QImage quiet = render(5, false);
    EXPECT_EQ(TRandom::Global().Next(),
              expectedGlobal); // the effects never drew from the program's generator
    EXPECT_EQ(quiet, render(5, true));
    EXPECT_NE(quiet, render(6, false));
}

// The run seed stays fixed while frames are drawn, and a new preparation picks a new one.
TEST(TransitionEngine, RunSeedChangesBetweenRuns) {
    TIETransitionEffects engine;
    engine.SetTransition(iettCrossDissolve);
    engine.PrepareBitmap(SourcePicture(4, 4), TargetPicture(4, 4));
    const uint64_t first = engine.RunSeed();
    TIEBitmap frame;
    engine.CreateBitmap(30, frame);
    EXPECT_EQ(engine.RunSeed(), first);
    engine.PrepareBitmap(SourcePicture(4, 4), TargetPicture(4, 4));
    EXPECT_NE(engine.RunSeed(), first);
}

TEST(TransitionEngine, CallerWritingIntoItsFrameLeavesTheHistoryIntact) {
    // Frames are handed over by sharing; an effect that builds on its previous frame must not see what the
    // caller drew into the frame it was given.
    auto run = [](bool scribble) {
        TIETransitionEffects engine;
        engine.RandomGenerator().Seed(3);
        engine.SetTransition(iettLeftRight);
        engine.PrepareBitmap(SourcePicture(12, 5), TargetPicture(12, 5));
        TIEBitmap frame;
        for (int p : {10, 40, 70}) {
            engine.CreateBitmap(float(p), frame);
            // Filling the handed frame with magenta must not change any later frame.
            if (scribble) frame.Fill(Qt::magenta);
        }
        engine.CreateBitmap(90, frame);
        return frame.Image().copy();
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(TransitionEngine, LetterRegionsFollowTheStepRange) {
    using E = TIETransitionEffects;
    // The step range 0..614 is split evenly among the three letters, about 204.7 steps each. Steps
    // up to 204 show A, steps up to 409 show B, and later steps, even past 614, stay on C.
    for (int step : {0, 204}) EXPECT_EQ(E::LetterText("ABC", step, 0, 614, false), "A") << step;
    for (int step : {205, 409}) EXPECT_EQ(E::LetterText("ABC", step, 0, 614, false), "B") << step;
    for (int step : {410, 614, 1024}) EXPECT_EQ(E::LetterText("ABC", step, 0, 614, false), "C") << step;
    // With the last flag set, the whole text is returned. Surrounding quotes are stripped, and an
    // empty quoted word falls back to "X".
    EXPECT_EQ(E::LetterText("ABC", 100, 0, 614, true), "ABC");
    EXPECT_EQ(E::LetterText("\"Two words\"", 100, 0, 614, false), "Two words");
    EXPECT_EQ(E::LetterText("\"\"", 100, 0, 614, false), "X");

    // An empty word and a quality of 3 are replaced in Params by "A" and 200. The region lies
    // inside its box and covers only part of it.
    TIETransitionEffects engine;
    engine.Params().WordTransWord = "";
    engine.Params().WordTransQuality = 3;
    const std::optional<TRegion> region =
        engine.CreateRegionFromLetter(QRect(10, 20, 80, 60), 0, 0, 512, false, true);
    EXPECT_EQ(engine.Params().WordTransWord, "A");
    EXPECT_EQ(engine.Params().WordTransQuality, 200);
    ASSERT_TRUE(region.has_value());
    EXPECT_FALSE(region->IsEmpty());
    EXPECT_TRUE(QRect(10, 20, 80, 60).contains(region->BoundingRect()));
    // The letter covers part of its box, never all of it.
    EXPECT_LT(region->Area(), 80 * 60);
    // A box of zero width gives no region at all.
    EXPECT_FALSE(engine.CreateRegionFromLetter(QRect(0, 0, 0, 10), 0, 0, 512, true, false).has_value());
}

// Each TRunSeedScope reseeds the generator from the run seed, so both scopes draw the same five
// values. Leaving a scope restores the earlier state, so the generator then continues exactly like
// a fresh one seeded with 42.
TEST(TransitionEngine, RunSeedScopeRepeatsTheSequenceAndRestoresTheGenerator) {
    TIETransitionEffects engine;
    engine.SetTransition(iettCrossDissolve);
    engine.PrepareBitmap(SourcePicture(4, 4), TargetPicture(4, 4));
    engine.RandomGenerator().Seed(42);
    TTransitionRandom expectedAfter(42);
    std::vector<uint32_t> first, second;
    {
        TRunSeedScope scope(engine);
        for (int i = 0; i < 5; ++i) first.push_back(engine.RandomGenerator().Next());
    }
    {
        TRunSeedScope scope(engine);
        for (int i = 0; i < 5; ++i) second.push_back(engine.RandomGenerator().Next());
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(engine.RandomGenerator().Next(), expectedAfter.Next());
}

// The retained memory is three pictures' worth: 3 x 64 x 48 = 9216 pixels. Smaller runs reuse the
// same bits, and only the 80 x 60 run grows it, to 14400.
TEST(TransitionEngine, KeepsItsMemoryBetweenRunsAndGrowsItOnlyForLargerPictures) {
    LiveRig rig;
    rig.Start(iettCrossDissolve, 10, 64, 48);
    const uchar* pixels = rig.engine.SourceShot().Image().constBits();
    rig.TickAt(1100);
    ASSERT_EQ(rig.stops, 1);
    // Outside a run the shots measure 1 x 1 as before; the memory behind them stays.
    EXPECT_EQ(rig.engine.SourceShot().Width(), 1);
    EXPECT_EQ(rig.engine.TargetShot().Height(), 1);
    EXPECT_EQ(rig.engine.RetainedPixels(), size_t(3 * 64 * 48));
    // The next runs at the same or a smaller size lay their pictures over that memory.
    for (const QSize size : {QSize(64, 48), QSize(40, 30)}) {
        rig.Start(iettCrossDissolve, 10, size.width(), size.height());
        EXPECT_EQ(rig.engine.SourceShot().Image().constBits(), pixels) << size.width();
        rig.TickAt(rig.clock + 100);
        EXPECT_EQ(rig.engine.RetainedPixels(), size_t(3 * 64 * 48));
    }
    EXPECT_EQ(rig.stops, 3);
    rig.Start(iettCrossDissolve, 10, 80, 60);
    EXPECT_EQ(rig.engine.RetainedPixels(), size_t(3 * 80 * 60));
    // The run itself is drawn as ever.
    rig.TickAt(rig.clock);
    EXPECT_TRUE(SameImage(rig.owner.LastFrame, SourcePicture(80, 60)));
}

TEST(TransitionEngine, AFrameHeldElsewhereIsNeverDrawnOver) {
    // The video maker may keep a frame while it asks for the next preparation: the engine's memory then
    // holds that frame, and the engine takes memory of its own rather than draw over it.
    TIETransitionEffects engine;
    engine.SetTransition(iettCrossDissolve);
    engine.PrepareBitmap(SourcePicture(32, 20), TargetPicture(32, 20));
    TIEBitmap frame;
    engine.CreateBitmap(50, frame);
    // TIEBitmap's copy shares the frame's pixels, and expected is a deep copy to compare against.
    // Each later preparation, at the same or a smaller size, must leave the held pixels untouched.
    const TIEBitmap held = frame; // shares the engine's pixels
    const QImage expected = held.Image().copy();
    frame.Clear();
    for (const QSize size : {QSize(32, 20), QSize(16, 10)}) {
        engine.PrepareBitmap(TargetPicture(size.width(), size.height()),
                             SourcePicture(size.width(), size.height()));
        TIEBitmap next;
        engine.CreateBitmap(30, next);
        engine.CreateBitmap(90, next);
        EXPECT_TRUE(held.Image() == expected) << size.width();
    }
}
