// The show control both programs' main windows share: where Next and Previous go, what a tick of the slide
// timer and each show key do, when the slide timer runs, and what full screen sets. The windows carry the
// decisions out with their own widgets; each rule is written here once.
#pragma once

#include <QRect>
#include <Qt>
#include <optional>

#include "widgets/WindowModes.h"

class QWidget;
struct TSettings;

// A move of the show from its current slide.
enum class TShowMove { None, Next, Previous, Random };

// Carries a move out on a main window, through the same three commands its buttons and keys use.
template <class TShowWindow> void MakeShowMove(TShowWindow& window, TShowMove move) {
    switch (move) {
    case TShowMove::Next:
        window.ButtonRightClick();
        break;
    case TShowMove::Previous:
        window.ButtonLeftClick();
        break;
    case TShowMove::Random:
        window.ShowRandomSlide();
        break;
    case TShowMove::None:
        break;
    }
}

// Where a show stands, as far as Next and Previous go.
struct TShowPlace {
    int count = 0;            // the show's slides
    int current = -1;         // the slide shown; -1 before the first
    bool wrap = false;        // past either end the show goes on at the other
    int pageSize = 0;         // slides on one page of several pictures; 0 for one picture per slide
    bool lastReached = false; // the slide shown is known to be the last, whatever its index says
};
// The place of a show of count slides at current: it wraps when it repeats, and goes by pages when a slide
// shows several pictures.
TShowPlace ShowPlace(const TSettings& settings, int count, int current);
// The slide Next shows: the one after current, the first after the last when the show wraps; none when the
// show is at its end. An empty show that wraps gets index 0, which shows nothing.
std::optional<int> SlideAfter(const TShowPlace& place);
// The slide Previous shows: the one before current, the start of the page before on pages of several
// pictures (current is the last slide of its page), the last before the first when the show wraps; none
// when the show is at its start. An empty show that wraps gets index -1, which shows nothing.
std::optional<int> SlideBefore(const TShowPlace& place);

// The move a tick of the slide timer makes: forwards in a monitored folder and in a forward show, backwards
// in a reverse show, else at random.
TShowMove TickMove(const TSettings& settings);
// True when a tick that comes while the slide before is still in its transition or on its way is passed
// over. In the music-synchronised mode the music sets the pace: the transition is cut short and the show
// moves on.
bool TickWaitsForSlide(const TSettings& settings);

// What the slide timer does when the show state is set: it runs while the show runs and stops when it is
// stopped; a show with nothing to show leaves it as it is.
enum class TSlideTimerState { Unchanged, Running, Stopped };
TSlideTimerState SlideTimerState(const TSettings& settings, bool hasSlides);
// True when Start goes back to the first slide (and the first track) before the show starts: a
// music-synchronised show always starts from its beginning.
bool StartRewindsShow(const TSettings& settings, int count, int current);

// What a key does in a show.
enum class TShowCommand {
    None,         // no show key: the window may give it a meaning of its own
    Escape,       // leave full screen, or close: the window decides
    Move,         // the move in TShowKeyAction::move
    ShorterDelay, // the slide delay half a second shorter (StepShowDelay)
    LongerDelay,
    StartStop, // the show stops when it runs and runs when it is stopped
    ZoomIn,
    ZoomOut,
};
struct TShowKeyAction {
    TShowCommand command = TShowCommand::None;
    TShowMove move = TShowMove::None;
};
// Where the programs' key tables differ.
struct TShowKeyRules {
    // Right in random order draws a slide at random (else it goes to the next slide).
    bool rightDrawsAtRandom = false;
    // An arrow with Ctrl and another modifier does nothing (else it moves as without Ctrl).
    bool ctrlWithOthersIgnored = false;
};
extern const TShowKeyRules ViewerShowKeys;
extern const TShowKeyRules PlayerShowKeys;
// The show's key table: Esc; Space moves in the show's direction (at random in random order); Left and Right
// move back and on, and with Ctrl alone make the delay shorter and longer; Down stops and starts the show;
// the keypad's plus and minus zoom (the main row's keys do not).
TShowKeyAction ShowKeyAction(int key, Qt::KeyboardModifiers modifiers, const TSettings& settings,
                             const TShowKeyRules& rules);

// Full screen for a show's window: the window goes full screen, and what it replaced is kept for the way
// back (its bounds also in savedBounds, which the window stores in its settings); active turns on. The
// window hides its own bars and its pointer.
void EnterShowFullScreen(QWidget* window, TWindowPlacement& normal, QRect& savedBounds, bool& active);
// The pointer, hidden in full screen, comes back on a sideways move of more than a few pixels, not on the
// tremor of a hand at rest.
bool MoveShowsPointer(int lastX, int x);
// How long the pointer stays once it came back, while the mouse rests.
constexpr int kPointerRestMs = 3000;
