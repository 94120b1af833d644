// A window of a test program on a real X server, as the window manager keeps it. The test program starts
// itself again as a child on the server's display; the child runs one test that is disabled in ordinary runs
// (its name starts with DISABLED_), which shows the window and waits in its modal loop, and the parent reads
// the window's properties from outside while the child lives.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "ProgramRun.h"
#include "XServer.h"

// The window the child half is to show; empty in an ordinary run.
inline QString X11ChildRole() {
    return qEnvironmentVariable("QV_X11_CHILD");
}

class TX11Child {
public:
    ~TX11Child() {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.kill();
            fProcess.waitForFinished();
        }
    }

    // An environment variable for the child (set before Start).
    void SetEnvironment(const QString& name, const QString& value) { fExtra.insert(name, value); }

    // Starts this test program on x running only test (suite.DISABLED_name), told to show role.
    bool Start(const TXServer& x, const QString& test, const QString& role, QString* error) {
        QProcessEnvironment environment = x.Environment();
        environment.insert(QStringLiteral("QV_X11_CHILD"), role);
        for (const QString& name : fExtra.keys()) environment.insert(name, fExtra.value(name));
        fHome.Prepare(fProcess, environment);
        fProcess.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
        if (fProcess.waitForStarted(10000)) return true;
        if (error) *error = QStringLiteral("the child test program did not start");
        return false;
    }

    // The child's visible window whose title holds title; empty when none appeared in time (a child that
    // ended early is not waited for).
    QString WaitForWindow(const TXServer& x, const QString& title) {
        QString window;
        WaitUntil([&] {
            if (fProcess.state() == QProcess::NotRunning) return true;
            const QStringList found = x.Tool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                         QString::number(fProcess.processId()), "--name",
                                                         QRegularExpression::escape(title)})
                                          .split(u'\n', Qt::SkipEmptyParts);
            if (!found.isEmpty()) window = found.first();
            return !window.isEmpty();
        });
        return window;
    }

    // The actions the window manager allows on a window ("CLOSE", "MINIMIZE", ...).
    static QStringList AllowedActions(const TXServer& x, const QString& window) {
        const QString text = x.Tool("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
        QStringList actions;
        static const QRegularExpression action(QStringLiteral("_NET_WM_ACTION_(\\w+)"));
        for (auto it = action.globalMatch(text); it.hasNext();) actions << it.next().captured(1);
        return actions;
    }

    QProcess& Process() { return fProcess; }

private:
    TProgramHome fHome;
    QProcessEnvironment fExtra;
    QProcess fProcess;
};
