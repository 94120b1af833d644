// A session that ends, "kill" or Ctrl+C: SIGTERM, SIGHUP and SIGINT close the program in order, as closing
// its window does, instead of ending it where it stands (settings unsaved, temporary files left behind).
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;
class QWidget;

// While it lives, the three signals are handed to the user-interface thread (through a pipe written by the
// signal handler, the only work safe there), which runs onSignal once. A second signal ends the process at
// once, as it would without this object, so a program stuck in a long job can still be stopped.
class TShutdownSignals : public QObject {
public:
    explicit TShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TShutdownSignals() override;
    TShutdownSignals(const TShutdownSignals&) = delete;
    TShutdownSignals& operator=(const TShutdownSignals&) = delete;

private:
    void Received();

    std::function<void()> fOnSignal;
    QSocketNotifier* fNotifier = nullptr;
    bool fDone = false;
};

// True once a shutdown signal has been taken: the program is closing with nobody to answer it, so a message
// shown meanwhile goes to the standard error output instead of a box that would wait (ShowMessageBox).
bool ShutdownSignalReceived();

// What a shutdown signal does to a program: open dialogs and menus are dismissed (as Cancel), then the main
// window is closed, which saves what its close saves; the message loop then ends as after the last window.
void CloseForShutdown(QWidget* mainWindow);
