// Modal dialogs and the hook that answers them in tests.
#include "platform/core/ModalDialog.h"

#include <QDialog>
#include <QPushButton>

namespace {
TModalDialogHook& Hook() {
    static TModalDialogHook hook;
    return hook;
}

QPushButton* DefaultButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible() && button->isEnabled()) return button;
    return nullptr;
}
} // namespace

int ExecModal(QDialog& dialog) {
    if (!Hook()) return dialog.exec();
    // A copy: the hook may answer a nested dialog, or be replaced while it runs.
    const TModalDialogHook hook = Hook();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const bool ok = hook(dialog);
    if (dialog.isVisible()) {
        if (!ok)
            dialog.reject();
        else if (QPushButton* button = DefaultButton(dialog))
            button->click();
        else
            dialog.accept();
    }
    // An OK handler that refused to close leaves the dialog open; the caller then sees Cancel, as a user who
    // gave up on it would.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

void SetModalDialogHook(TModalDialogHook hook) {
    Hook() = std::move(hook);
}
