// Window modes the platform's window manager would otherwise look after.
#include "widgets/WindowModes.h"

#include <QDialog>
#include <QScreen>
#include <QWidget>

namespace {
std::function<int(QDialog&)>& ModalHook() {
    static std::function<int(QDialog&)> hook;
    return hook;
}
} // namespace

void ShowFullScreenOnItsScreen(QWidget* window) {
    window->showFullScreen();
    if (QScreen* screen = window->screen()) window->setGeometry(screen->geometry());
}

int ExecModal(QDialog& dialog) {
    if (ModalHook()) return ModalHook()(dialog);
    return dialog.exec();
}

void SetModalDialogHook(std::function<int(QDialog& dialog)> hook) {
    ModalHook() = std::move(hook);
}
