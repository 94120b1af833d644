// The show control both programs' main windows share.
#include "show/ShowControl.h"

#include <algorithm>
#include <cstdlib>

#include "show/SettingsStore.h"

// Repeat becomes the wrap, and a page holds ThumbWidth × ThumbHeight slides only when
// ImagesPerSlide is on. With the defaults 5 × 3, a page holds 15 slides; otherwise pageSize stays
// 0.
TShowPlace ShowPlace(const TSettings& settings, int count, int current) {
    TShowPlace place;
    place.count = count;
    place.current = current;
    place.wrap = settings.Repeat;
    place.pageSize = settings.ImagesPerSlide ? settings.ThumbWidth * settings.ThumbHeight : 0;
    return place;
}

std::optional<int> SlideAfter(const TShowPlace& place) {
    // When lastReached is set, the index is ignored and the show is treated as at its end. With
    // count 10, current 9 fails the test, so the result is 0 when the show wraps and none when it
    // does not.
    if (!place.lastReached && place.current < place.count - 1) return place.current + 1;
    if (place.wrap) return 0;
    return std::nullopt;
}

std::optional<int> SlideBefore(const TShowPlace& place) {
    // This also covers current −1, before the first slide.
    if (place.current <= 0) {
        if (place.wrap) return place.count - 1;
        return std::nullopt;
    }
    // A page ends at current: the page before starts one page further back than this page does.
    if (place.pageSize > 0) return std::max(place.current + 1 - 2 * place.pageSize, 0);
    return place.current - 1;
}

TShowMove TickMove(const TSettings& settings) {
    // The checks run in a fixed order. A monitored folder always moves forward, and Forward wins
    // over Revers and Random when several are set. None is returned only when no direction is on.
    if (settings.FolderMonitor || settings.Forward) return TShowMove::Next;
    if (settings.Revers) return TShowMove::Previous;
    if (settings.Random) return TShowMove::Random;
    return TShowMove::None;
}

bool TickWaitsForSlide(const TSettings& settings) {
    // Only mode 0 waits. Every other mode cuts the transition short.
    return settings.SoundSynhroMode == 0;
}

TSlideTimerState SlideTimerState(const TSettings& settings, bool hasSlides) {
    if (!hasSlides) return TSlideTimerState::Unchanged;
    return settings.Timed ? TSlideTimerState::Running : TSlideTimerState::Stopped;
}

bool StartRewindsShow(const TSettings& settings, int count, int current) {
    // The rewind happens only in a synchronised mode, for a show with slides, away from its first
    // slide.
    return settings.SoundSynhroMode != 0 && count > 0 && current > 0;
}

const TShowKeyRules ViewerShowKeys{.rightDrawsAtRandom = true, .ctrlWithOthersIgnored = false};
const TShowKeyRules PlayerShowKeys{.rightDrawsAtRandom = false, .ctrlWithOthersIgnored = true};

namespace {
TShowKeyAction MoveAction(TShowMove move) {
    return {TShowCommand::Move, move};
}
} // namespace

TShowKeyAction ShowKeyAction(int key, Qt::KeyboardModifiers modifiers, const TSettings& settings,
                             const TShowKeyRules& rules) {
    // The keypad flag is dropped so that a keypad arrow with Ctrl alone still counts as Ctrl
    // alone. Plus and minus test the unstripped modifiers.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Escape:
        return {TShowCommand::Escape};
    case Qt::Key_Space:
        // Random is checked first here, unlike TickMove, so Space draws at random even when
        // Forward is also set.
        if (settings.Random) return MoveAction(TShowMove::Random);
        if (settings.Forward) return MoveAction(TShowMove::Next);
        if (settings.Revers) return MoveAction(TShowMove::Previous);
        return {};
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = key == Qt::Key_Right;
        // Only an exact match counts, so Ctrl+Shift falls through to the next test.
        if (held == Qt::ControlModifier)
            return {right ? TShowCommand::LongerDelay : TShowCommand::ShorterDelay};
        if ((held & Qt::ControlModifier) && rules.ctrlWithOthersIgnored) return {};
        if (!right) return MoveAction(TShowMove::Previous);
        return MoveAction(settings.Random && rules.rightDrawsAtRandom ? TShowMove::Random : TShowMove::Next);
    }
    case Qt::Key_Down:
        return {TShowCommand::StartStop};
    case Qt::Key_Plus:
        return {modifiers & Qt::KeypadModifier ? TShowCommand::ZoomIn : TShowCommand::None};
    case Qt::Key_Minus:
        return {modifiers & Qt::KeypadModifier ? TShowCommand::ZoomOut : TShowCommand::None};
    default:
        return {};
    }
}

void EnterShowFullScreen(QWidget* window, TWindowPlacement& normal, QRect& savedBounds, bool& active) {
    // The window's normal placement is taken first, so savedBounds receives the bounds from before
    // full screen.
    normal = EnterWindowFullScreen(window);
    savedBounds = normal.Bounds;
    active = true;
}

bool MoveShowsPointer(int lastX, int x) {
    // Only horizontal movement counts. A move of 6 pixels shows the pointer; a move of 5 does not.
    return std::abs(x - lastX) > 5;
}
