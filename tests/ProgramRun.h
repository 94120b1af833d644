// Starting one of the real programs as its own process for a test: offscreen unless the test passes an X
// display, with the test's own settings, data and temporary folders, and with the shutdown signals at their
// default however the test itself was started (a shell may start background jobs ignoring SIGINT).
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/resource.h>

// How long a test waits at most for another program to do something: generous, because a loaded test machine
// can be slow to start a server or a program, and a wait whose condition comes true ends at once.
inline constexpr int kProgramWaitMs = 60000;

// Polls until done() holds; false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kProgramWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(50);
    }
    return true;
}

// Ends the process when the test leaves early (a failed assertion), so no program outlives its test.
[[nodiscard]] inline auto KillAtScopeEnd(QProcess& process) {
    return qScopeGuard([&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    });
}

class TProgramHome {
public:
    TProgramHome() {
        for (const char* sub : {"config", "data", "run", "tmp"}) QDir().mkpath(fHome.filePath(sub));
        QFile::setPermissions(fHome.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Path(const QString& name) const { return fHome.filePath(name); }
    QString SettingsFile() const { return Path(QStringLiteral("config/Veltrasoft/Quorvane.ini")); }
    // The program's private temporary folders (one per running program).
    QStringList TempFolders() const {
        return QDir(Path(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // base: the environment to extend (an X server's, or the test's own for offscreen runs); inChild runs in
    // the started process just before the program (async-signal-safe calls only: limits, signals).
    void Prepare(QProcess& process, QProcessEnvironment base = QProcessEnvironment::systemEnvironment(),
                 void (*inChild)() = nullptr) const {
        if (!base.contains(QStringLiteral("QT_QPA_PLATFORM")))
            base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        base.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        base.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
        base.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("run")));
        base.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
        base.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        base.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("ffmpeg"));
        process.setProcessEnvironment(base);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setChildProcessModifier([inChild] {
            for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
            if (inChild) inChild();
        });
    }

    // For inChild: a full disk, no file of the program can grow past 256 bytes (a limit that binds root too;
    // the signal such a write raises is ignored, so the write just fails with "File too large").
    static void FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    QTemporaryDir fHome;
};
