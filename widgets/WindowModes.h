// Full screen for both programs' windows, with and without a window manager.
#pragma once

#include <QRect>
#include <Qt>

class QWidget;

// What full screen replaced: the window's bounds and whether the window manager had it maximised.
struct TWindowPlacement {
    QRect Bounds;
    bool Maximized = false;
};

// Enters full screen on the window's screen and returns what it replaced. Under a window manager the manager
// removes the frame and sizes the window; without one nothing would, so the window is given its screen's
// geometry itself.
TWindowPlacement EnterWindowFullScreen(QWidget* window);

// Leaves full screen for the placement it replaced, maximised again when it was so: a window manager puts
// the window back where it had it; without one the window gets its bounds back (kept as they are when none
// were remembered).
void LeaveWindowFullScreen(QWidget* window, const TWindowPlacement& saved);

// True when something other than the program sizes a full-screen window: a window manager on X11 that
// supports full-screen windows, or any other platform (Wayland, offscreen).
bool WindowManagerSizesFullScreen();
