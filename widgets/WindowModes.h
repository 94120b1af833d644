// Full screen and maximised windows for both programs, with and without a window manager, title bars without
// buttons, and the one place modal dialogs are run from, so tests can answer them.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <Qt>
#include <functional>

class QDialog;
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

// The frame a window manager draws around a window: as drawn, once the window (or the window it belongs to)
// is framed; before that, on X11 with a manager running, the title bar and borders it can be expected to
// draw; none where no manager frames windows.
QMargins ExpectedFrameMargins(QWidget* window);

// Where a window goes whose frame would lie at frame, so that its title bar (the frame's top titleBar rows)
// and most of it are on a screen: frame itself when they are; otherwise frame cut to the size of a screen and
// moved onto it, the screen it overlaps most, else the nearest. areas: the screens' work areas.
QRect KeepFrameOnScreens(const QRect& frame, int titleBar, const QList<QRect>& areas);

// Gives a window a geometry where no window manager does, for good: what the server still tells of the
// window's geometry before this request no longer counts, however late it is handled.
void SetWindowGeometryWithoutManager(QWidget* window, const QRect& geometry);

// Shows a window maximised once it is shown. Without a window manager nothing would size it: it gets its
// screen's work area itself.
void SetWindowMaximized(QWidget* window);

// A title bar without buttons, for a tool window or a dialog without a close box, whatever the window
// manager. Managers honour different parts of the hints for this (openbox keeps minimise and close on every
// title bar it draws), so the window asks its manager for a thin border only and shows its caption itself,
// in a bar across its top that follows the window title and moves the window when dragged. The window keeps
// the size it has when first shown, grown to what its layout needs. Call once the window has its layout.
void UseOwnCaptionBar(QWidget* window);

// True when something other than the program sizes a full-screen window: a window manager on X11 that
// supports full-screen windows, or any other platform (Wayland, offscreen).
bool WindowManagerSizesFullScreen();

// Runs a modal dialog and returns its result (a message box's button, or Accepted / Rejected). While a hook
// is set (tests), no event loop runs: the dialog is shown, so its show handlers have run, then handed to the
// hook, which may edit its controls and answers for the user. Accepted clicks the dialog's default button
// (its OK handler runs as for a user) or accepts it when it has none; any other answer closes the dialog
// with that result. A dialog the hook closed itself keeps its own result.
int ExecModal(QDialog& dialog);
void SetModalDialogHook(std::function<int(QDialog& dialog)> hook);
