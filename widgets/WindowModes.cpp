// Window modes the platform's window manager would otherwise look after.
#include "widgets/WindowModes.h"

#include <QScreen>
#include <QWidget>

void ShowFullScreenOnItsScreen(QWidget* window) {
    window->showFullScreen();
    if (QScreen* screen = window->screen()) window->setGeometry(screen->geometry());
}
