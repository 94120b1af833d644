// Shutdown signals handed to the user-interface thread through a self-pipe.
#include "platform/core/ShutdownSignals.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

int gPipe[2] = {-1, -1};
bool gShutdownReceived = false;
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};

extern "C" void OnShutdownSignal(int signal) {
    // Only async-signal-safe work here: one byte into the pipe; the notifier does the rest.
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TShutdownSignals::TShutdownSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), fOnSignal(std::move(onSignal)) {
    // One object at a time owns the signals; a second one stays inert.
    if (gPipe[0] >= 0) return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { Received(); });
    struct sigaction action {};
    action.sa_handler = OnShutdownSignal;
    sigemptyset(&action.sa_mask);
    // The handler is taken back on its first signal: a second one ends the process as it would have.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        // A signal the starting shell told us to ignore (nohup, a background job) stays ignored.
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        gInstalled[i] = ::sigaction(kSignals[i], &action, &gPrevious[i]) == 0;
    }
}

TShutdownSignals::~TShutdownSignals() {
    if (!fNotifier) return;
    for (int i = 0; i < kSignalCount; ++i)
        if (gInstalled[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    std::fill(std::begin(gInstalled), std::end(gInstalled), false);
    delete fNotifier;
    fNotifier = nullptr;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TShutdownSignals::Received() {
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof(bytes)) > 0) {
    }
    if (fDone) return;
    fDone = true;
    gShutdownReceived = true;
    if (fOnSignal) fOnSignal();
}

bool ShutdownSignalReceived() {
    return gShutdownReceived;
}

void CloseForShutdown(QWidget* mainWindow) {
    // Dialogs, message boxes and menus run loops of their own inside the main window's handlers: they end
    // first (a question counts as not answered), so closing the main window is what ends the program.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == mainWindow || !widget->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else if (qobject_cast<QMenu*>(widget))
            widget->close();
    }
    if (mainWindow)
        mainWindow->close();
    else
        QCoreApplication::quit();
}
