// Modal dialogs: every dialog a window opens and waits for goes through ExecModal, so tests can answer each
// one (OK or Cancel) after it has been shown, without a nested event loop.
#pragma once

#include <functional>

class QDialog;

// Receives a dialog once it is shown (its show handlers have run) and answers OK (true) or Cancel (false).
// It may edit the dialog's controls first, or close the dialog itself.
using TModalDialogHook = std::function<bool(QDialog& dialog)>;

// Shows the dialog modally and returns its result (QDialog::Accepted or QDialog::Rejected). With a hook set,
// the dialog is shown, handed to the hook and closed by the answer: OK clicks the dialog's default button
// (so its OK handler runs as for a user), or accepts it when it has none; Cancel rejects it.
int ExecModal(QDialog& dialog);

// Installs the hook (tests); an empty function restores real modal showing.
void SetModalDialogHook(TModalDialogHook hook);
