// The application object with the exception display.
#include "platform/core/Application.h"
#include "platform/core/PlainText.h"

#include <QMessageBox>
#include <exception>

#include "platform/core/Errors.h"

namespace {
// A function-local static builds the sink on first use; while it is empty, messages go to a
// message box.
std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
bool gBoxOpen = false;
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// EQuorvaneError is caught before std::exception, which would also take it, so its QString message
// is shown instead of what() decoded again. Returning false reports the event as unhandled.
bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EQuorvaneError& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unexpected error"));
    }
    return false;
}

// Only std::exception is caught here; after one, the loop's end is reported as 0.
int TApplication::ExecShowingExceptions() {
    try {
        return exec();
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

void TApplication::ShowException(const QString& message) {
    if (Sink()) {
        Sink()(message);
        return;
    }
    // A timer that keeps failing must not open a box per tick.
    if (gBoxOpen) return;
    // Messages that arrive while ShowMessageBox runs are dropped, not queued.
    gBoxOpen = true;
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Critical, QApplication::applicationName(),
                   message);
    gBoxOpen = false;
}

void TApplication::SetExceptionSink(std::function<void(const QString&)> sink) {
    Sink() = std::move(sink);
}
