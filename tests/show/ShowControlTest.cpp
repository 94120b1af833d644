// The show control both main windows share: where Next and Previous go, what a tick and each key do, when
// the slide timer runs, and what full screen keeps. The windows' own tests drive the same rules through
// their keys and timers.
#include <QWidget>
#include <gtest/gtest.h>

#include "show/SettingsStore.h"
#include "show/ShowControl.h"

namespace {

TEST(ShowControl, NextAndPreviousTable) {
    constexpr int kEnd = -100; // none: the show is at its end (or start)
    struct Case {
        int count, current;
        bool wrap;
        int pageSize;
        bool lastReached;
        int after, before;
    } cases[] = {
        {3, 0, false, 0, false, 1, kEnd},
        {3, 1, false, 0, false, 2, 0},
        {3, 2, false, 0, false, kEnd, 1},
        {3, 2, true, 0, false, 0, 1},
        {3, 0, true, 0, false, 1, 2},
        // Nothing shown yet: Next starts at the first slide, Previous at the last only when the show wraps.
        {3, -1, false, 0, false, 0, kEnd},
        {3, -1, true, 0, false, 0, 2},
        // A package whose stream reached its index has shown its last slide, whatever the index says.
        {3, 0, false, 0, true, kEnd, kEnd},
        {3, 1, true, 0, true, 0, 0},
        // Pages of five: current is the last slide of its page; Previous goes to the start of the page
        // before, never below the first slide.
        {20, 14, false, 5, false, 15, 5},
        {20, 9, false, 5, false, 10, 0},
        {20, 4, false, 5, false, 5, 0},
        {20, 0, true, 5, false, 1, 19},
        // An empty show that wraps gets indexes that show nothing.
        {0, -1, true, 0, false, 0, -1},
        {0, -1, false, 0, false, kEnd, kEnd},
    };
    for (const Case& c : cases) {
        const TShowPlace place{c.count, c.current, c.wrap, c.pageSize, c.lastReached};
        SCOPED_TRACE(testing::Message() << "count " << c.count << " current " << c.current << " wrap "
                                        << c.wrap << " page " << c.pageSize << " last " << c.lastReached);
        EXPECT_EQ(SlideAfter(place).value_or(kEnd), c.after);
        EXPECT_EQ(SlideBefore(place).value_or(kEnd), c.before);
    }
}

TEST(ShowControl, PlaceFollowsRepeatAndPages) {
    TSettings s;
    s.Repeat = false;
    s.ImagesPerSlide = false;
    TShowPlace place = ShowPlace(s, 7, 3);
    EXPECT_EQ(place.count, 7);
    EXPECT_EQ(place.current, 3);
    EXPECT_FALSE(place.wrap);
    EXPECT_EQ(place.pageSize, 0);
    EXPECT_FALSE(place.lastReached);
    s.Repeat = true;
    s.ImagesPerSlide = true;
    s.ThumbWidth = 5;
    s.ThumbHeight = 3;
    place = ShowPlace(s, 7, 3);
    EXPECT_TRUE(place.wrap);
    EXPECT_EQ(place.pageSize, 15);
}

TEST(ShowControl, TickTable) {
    struct Case {
        bool folderMonitor, forward, revers, random;
        TShowMove move;
    } cases[] = {
        {false, true, false, false, TShowMove::Next},
        {false, false, true, false, TShowMove::Previous},
        {false, false, false, true, TShowMove::Random},
        {false, false, false, false, TShowMove::None},
        // A monitored folder always moves on to what arrived; the direction settings come in this order.
        {true, false, true, true, TShowMove::Next},
        {false, true, true, true, TShowMove::Next},
        {false, false, true, true, TShowMove::Previous},
    };
    for (const Case& c : cases) {
        TSettings s;
        s.FolderMonitor = c.folderMonitor;
        s.Forward = c.forward;
        s.Revers = c.revers;
        s.Random = c.random;
        EXPECT_EQ(TickMove(s), c.move) << c.folderMonitor << c.forward << c.revers << c.random;
    }
    // A tick during a transition waits for it, unless the music sets the pace.
    TSettings s;
    s.SoundSynhroMode = 0;
    EXPECT_TRUE(TickWaitsForSlide(s));
    s.SoundSynhroMode = 1;
    EXPECT_FALSE(TickWaitsForSlide(s));
}

TEST(ShowControl, TimerAndStartTable) {
    TSettings s;
    s.Timed = true;
    EXPECT_EQ(SlideTimerState(s, true), TSlideTimerState::Running);
    EXPECT_EQ(SlideTimerState(s, false), TSlideTimerState::Unchanged);
    s.Timed = false;
    EXPECT_EQ(SlideTimerState(s, true), TSlideTimerState::Stopped);
    EXPECT_EQ(SlideTimerState(s, false), TSlideTimerState::Unchanged);

    struct Case {
        int synchro, count, current;
        bool rewinds;
    } cases[] = {
        {1, 5, 3, true}, {2, 5, 1, true}, {1, 5, 0, false}, {1, 0, 3, false}, {0, 5, 3, false},
    };
    for (const Case& c : cases) {
        s.SoundSynhroMode = c.synchro;
        EXPECT_EQ(StartRewindsShow(s, c.count, c.current), c.rewinds) << c.synchro << c.count << c.current;
    }
}

TEST(ShowControl, KeyTable) {
    using enum TShowCommand;
    enum class TOrder { Forward, Reverse, Random, None };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const TShowKeyAction next{Move, TShowMove::Next}, previous{Move, TShowMove::Previous},
        random{Move, TShowMove::Random};
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        TOrder order;
        TShowKeyAction viewer, player;
    } cases[] = {
        {Qt::Key_Escape, {}, TOrder::Forward, {Escape}, {Escape}},
        {Qt::Key_Space, {}, TOrder::Forward, next, next},
        {Qt::Key_Space, {}, TOrder::Reverse, previous, previous},
        {Qt::Key_Space, {}, TOrder::Random, random, random},
        {Qt::Key_Space, {}, TOrder::None, {}, {}},
        {Qt::Key_Left, {}, TOrder::Forward, previous, previous},
        {Qt::Key_Right, {}, TOrder::Reverse, next, next},
        {Qt::Key_Right, Qt::ShiftModifier, TOrder::Forward, next, next},
        // In random order the main program's Right draws at random; the player's goes to the next slide.
        {Qt::Key_Right, {}, TOrder::Random, random, next},
        {Qt::Key_Left, {}, TOrder::Random, previous, previous},
        // Ctrl alone with an arrow changes the delay, also on the keypad's arrows.
        {Qt::Key_Right, ctrl, TOrder::Forward, {LongerDelay}, {LongerDelay}},
        {Qt::Key_Left, ctrl, TOrder::Forward, {ShorterDelay}, {ShorterDelay}},
        {Qt::Key_Right, ctrl | keypad, TOrder::Forward, {LongerDelay}, {LongerDelay}},
        // With another modifier beside Ctrl the main program moves; the player does nothing.
        {Qt::Key_Left, ctrl | Qt::ShiftModifier, TOrder::Forward, previous, {}},
        {Qt::Key_Right, ctrl | Qt::AltModifier, TOrder::Forward, next, {}},
        {Qt::Key_Down, {}, TOrder::Forward, {StartStop}, {StartStop}},
        {Qt::Key_Down, ctrl, TOrder::Forward, {StartStop}, {StartStop}},
        // Only the keypad's plus and minus zoom.
        {Qt::Key_Plus, {}, TOrder::Forward, {}, {}},
        {Qt::Key_Plus, keypad, TOrder::Forward, {ZoomIn}, {ZoomIn}},
        {Qt::Key_Minus, keypad, TOrder::Forward, {ZoomOut}, {ZoomOut}},
        {Qt::Key_Minus, {}, TOrder::Forward, {}, {}},
        // The programs' own keys are no show keys.
        {Qt::Key_Delete, {}, TOrder::Forward, {}, {}},
        {Qt::Key_F1, {}, TOrder::Forward, {}, {}},
        {Qt::Key_C, {}, TOrder::Forward, {}, {}},
    };
    for (const Case& c : cases) {
        TSettings s;
        s.Forward = c.order == TOrder::Forward;
        s.Revers = c.order == TOrder::Reverse;
        s.Random = c.order == TOrder::Random;
        SCOPED_TRACE(testing::Message()
                     << "key " << c.key << " modifiers " << int(c.modifiers) << " order " << int(c.order));
        const TShowKeyAction viewer = ShowKeyAction(c.key, c.modifiers, s, ViewerShowKeys);
        const TShowKeyAction player = ShowKeyAction(c.key, c.modifiers, s, PlayerShowKeys);
        EXPECT_EQ(int(viewer.command), int(c.viewer.command));
        EXPECT_EQ(int(viewer.move), int(c.viewer.move));
        EXPECT_EQ(int(player.command), int(c.player.command));
        EXPECT_EQ(int(player.move), int(c.player.move));
    }
}

TEST(ShowControl, PointerComesBackOnARealMove) {
    EXPECT_FALSE(MoveShowsPointer(100, 105));
    EXPECT_FALSE(MoveShowsPointer(100, 95));
    EXPECT_TRUE(MoveShowsPointer(100, 106));
    EXPECT_TRUE(MoveShowsPointer(100, 94));
}

TEST(ShowControl, FullScreenKeepsWhatItReplaced) {
    QWidget window;
    window.setGeometry(40, 50, 320, 200);
    window.show();
    const QRect before = window.geometry();
    TWindowPlacement normal;
    QRect savedBounds;
    bool active = false;
    EnterShowFullScreen(&window, normal, savedBounds, active);
    EXPECT_TRUE(active);
    EXPECT_EQ(normal.Bounds, before);
    EXPECT_EQ(savedBounds, before);
    EXPECT_FALSE(normal.Maximized);
    EXPECT_TRUE(window.isFullScreen());
}

} // namespace
