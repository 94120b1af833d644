// The application object: exceptions that escape an event handler are shown in a message box (the
// application's exception display) and the handler ends there; boxes never stack.
#pragma once

#include <QApplication>
#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // The message loop; an exception that escapes it is shown, and the loop's end is returned.
    int ExecShowingExceptions();
    // Shows an exception's message. A box already open suppresses the next ones.
    static void ShowException(const QString& message);
    // Tests replace the message box.
    static void SetExceptionSink(std::function<void(const QString&)> sink);
};
