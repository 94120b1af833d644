// Shutdown signals reach the event loop, once, and closing for a shutdown ends the open dialogs' loops
// before the main window closes.
#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/core/ShutdownSignals.h"

TEST(ShutdownSignals, SignalRunsTheCallbackOnTheEventLoop) {
    int calls = 0;
    {
        TShutdownSignals shutdown([&calls] { ++calls; });
        ASSERT_EQ(std::raise(SIGHUP), 0);
        // Nothing runs inside the signal handler itself.
        EXPECT_EQ(calls, 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
    }
    // Afterwards the signals are as they were before.
    struct sigaction action {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(ShutdownSignals, CloseForShutdownEndsNestedDialogsThenClosesTheMainWindow) {
    QMainWindow main;
    main.show();
    QDialog dialog(&main);
    QMessageBox question(QMessageBox::Question, "Quorvane", "Overwrite?", QMessageBox::Yes | QMessageBox::No,
                         &dialog);
    int questionResult = -1;
    // A question asked from inside a dialog, as the project manager asks when a package is done.
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &question, [&] { CloseForShutdown(&main); });
        questionResult = question.exec();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_NE(questionResult, QMessageBox::Yes);
    EXPECT_FALSE(main.isVisible());
}
