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
// is set (tests), no event loop runs: the dialog is shown, so its show handlers have run, then handed to the
// hook, which may edit its controls and answers for the user. Accepted clicks the dialog's default button
// (its OK handler runs as for a user) or accepts it when it has none; any other answer closes the dialog
// with that result. A dialog the hook closed itself keeps its own result.
int ExecModal(QDialog& dialog);
void SetModalDialogHook(std::function<int(QDialog& dialog)> hook);
