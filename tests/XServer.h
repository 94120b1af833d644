// A private X server for the tests that need real windows and, on request, a real window manager: Xvfb on a
// display number of its own, openbox on it, and the X tools (xdotool, xprop, xwininfo, ImageMagick's import)
// that drive and read the windows of a program started on it. scripts/setup.sh installs all of them; a
// missing one is an error.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <memory>
#include <string>

#include "ProgramRun.h"

class TXServer {
public:
    static constexpr int ScreenWidth = 1280;
    static constexpr int ScreenHeight = 800;

    ~TXServer() {
        for (QProcess* p : {fWindowManager.get(), fServer.get()}) {
            if (p && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
    }

    // Starts the server, and openbox on it when withWindowManager; false with the reason otherwise.
    bool Start(bool withWindowManager, QString* error) {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return Fail(error,
                            QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(tool));
        fServer = std::make_unique<QProcess>();
        // -displayfd: the server picks a free display and prints its number once it accepts clients.
        // -noreset: by default the server starts afresh whenever its last client leaves, as each of the X
        // tools here does; a client connecting meanwhile, the window manager among them, is refused.
        fServer->start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!fServer->waitForStarted(kProgramWaitMs))
            return Fail(error, QStringLiteral("Xvfb did not start"));
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < kProgramWaitMs &&
               fServer->state() == QProcess::Running) {
            fServer->waitForReadyRead(500);
            number += fServer->readAllStandardOutput();
        }
        if (!number.contains('\n')) return Fail(error, QStringLiteral("Xvfb gave no display number"));
        fDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (!withWindowManager) return true;
        fWindowManager = std::make_unique<QProcess>();
        fWindowManager->setProcessEnvironment(Environment());
        fWindowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!fWindowManager->waitForStarted(kProgramWaitMs))
            return Fail(error, QStringLiteral("openbox did not start"));
        // The manager is up once it names its check window on the root.
        if (!WaitUntil([this] {
                return Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            }))
            return Fail(error,
                        QStringLiteral("openbox did not take over the display; ") + WindowManagerReport());
        return true;
    }

    // Whether the window manager still runs, and what it printed: for the message of a failed test.
    QString WindowManagerReport() const {
        if (!fWindowManager) return QStringLiteral("no window manager was started");
        const QString printed = QString::fromLocal8Bit(fWindowManager->readAllStandardError() +
                                                       fWindowManager->readAllStandardOutput());
        const QString state =
            fWindowManager->state() == QProcess::Running
                ? QStringLiteral("openbox runs")
                : QStringLiteral("openbox ended (exit code %1)").arg(fWindowManager->exitCode());
        return printed.isEmpty() ? state : state + QStringLiteral(", printing: ") + printed.trimmed();
    }

    QString Display() const { return fDisplay; }

    // The environment of a program shown on this server.
    QProcessEnvironment
    Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert(QStringLiteral("DISPLAY"), fDisplay);
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return base;
    }

    // Runs one of the X tools against this server; its standard output.
    QString Tool(const char* tool, const QStringList& args, int timeoutMs = kProgramWaitMs) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QLatin1String(tool), args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // The visible windows of a process (its main window, and a menu while one is open).
    QStringList VisibleWindows(qint64 pid) const {
        return Tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // A window's place on the screen and its size, without the window manager's frame.
    QRect Geometry(const QString& window) const {
        const QString info = Tool("xwininfo", {"-id", window});
        auto number = [&info](const char* label) {
            const QRegularExpressionMatch m =
                QRegularExpression(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    }

    // The window with the frame the window manager drew around it (its title bar, borders).
    QRect FrameGeometry(const QString& window) const {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                .match(Tool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}));
        const QRect client = Geometry(window);
        if (!m.hasMatch()) return client;
        return client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                               m.captured(4).toInt());
    }

    // What the window shows, as a picture (empty when it cannot be taken).
    QImage Picture(const QString& window) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
        if (!p.waitForFinished(kProgramWaitMs)) {
            p.kill();
            p.waitForFinished();
            return QImage();
        }
        return QImage::fromData(p.readAllStandardOutput(), "PNG");
    }

    QRect Screen() const { return QRect(0, 0, ScreenWidth, ScreenHeight); }

    // Waits until the process shows exactly one window and that window covers the whole screen; the window,
    // or an empty text after the time-out, with what was seen last in *seen.
    QString WaitForFullScreenWindow(qint64 pid, QString* seen) const {
        QString window;
        QRect last;
        const bool full = WaitUntil([&] {
            const QStringList windows = VisibleWindows(pid);
            if (windows.size() != 1) return false;
            window = windows.first();
            last = Geometry(window);
            return last == Screen();
        });
        *seen = QStringLiteral("window %1 at %2,%3 size %4x%5")
                    .arg(window)
                    .arg(last.x())
                    .arg(last.y())
                    .arg(last.width())
                    .arg(last.height());
        return full ? window : QString();
    }

    // The window's state as the window manager keeps it ("_NET_WM_STATE_FULLSCREEN", ...).
    QString WindowManagerState(const QString& window) const {
        return Tool("xprop", {"-id", window, "_NET_WM_STATE"});
    }

    // Waits until the manager's state of a window does (or does not) hold full screen. The manager sizes the
    // window and writes the state in separate requests, so a test that has seen the size waits for the state.
    bool WaitForFullScreenState(const QString& window, bool fullScreen = true) const {
        return WaitUntil(
            [&] { return WindowManagerState(window).contains("_NET_WM_STATE_FULLSCREEN") == fullScreen; });
    }

private:
    static bool Fail(QString* error, const QString& text) {
        if (error) *error = text;
        return false;
    }

    std::unique_ptr<QProcess> fServer;
    std::unique_ptr<QProcess> fWindowManager;
    QString fDisplay;
};

// Names the cases of a test run with (true) and without (false) a window manager.
template <class TParamInfo> std::string WindowManagerCaseName(const TParamInfo& info) {
    return info.param ? "Openbox" : "NoWindowManager";
}
