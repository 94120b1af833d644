// Window modes the platform's window manager would otherwise look after.
#pragma once

class QWidget;

// Full screen on the window's screen; without a window manager nothing resizes a full-screen window, so the
// window is also given its screen's geometry.
void ShowFullScreenOnItsScreen(QWidget* window);
