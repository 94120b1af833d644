// Window modes the platform's window manager would otherwise look after, and modal dialogs.
#include "widgets/WindowModes.h"

#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace {
std::function<int(QDialog&)>& ModalHook() {
    static std::function<int(QDialog&)> hook;
    return hook;
}

QPushButton* DefaultButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible() && button->isEnabled()) return button;
    return nullptr;
}
} // namespace

void ShowFullScreenOnItsScreen(QWidget* window) {
    window->showFullScreen();
    if (QScreen* screen = window->screen()) window->setGeometry(screen->geometry());
}

int ExecModal(QDialog& dialog) {
    if (!ModalHook()) return dialog.exec();
    // A copy: the hook may answer a nested dialog, or be replaced while it runs.
    const std::function<int(QDialog&)> hook = ModalHook();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int answer = hook(dialog);
    if (dialog.isVisible()) {
        if (answer != QDialog::Accepted)
            dialog.done(answer);
        else if (QPushButton* button = DefaultButton(dialog))
            button->click();
        else
            dialog.accept();
    }
    // An OK handler that refused to close leaves the dialog open; the caller then sees Cancel, as after a
    // user who gave up on it.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

void SetModalDialogHook(std::function<int(QDialog& dialog)> hook) {
    ModalHook() = std::move(hook);
}
