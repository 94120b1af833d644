// Window modes the platform's window manager would otherwise look after, and the one place modal dialogs
// are run from, so tests can answer them.
#pragma once

#include <functional>

class QDialog;
class QWidget;

// Full screen on the window's screen; without a window manager nothing resizes a full-screen window, so the
// window is also given its screen's geometry.
void ShowFullScreenOnItsScreen(QWidget* window);

// Runs a modal dialog and returns its result (a message box's button, or Accepted / Rejected). While a hook
// is set, the hook receives the dialog, fully built and not shown, and its answer stands for the user's.
int ExecModal(QDialog& dialog);
void SetModalDialogHook(std::function<int(QDialog& dialog)> hook);
