// Opening with the desktop's program through xdg-open.
#include "platform/core/DesktopOpen.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace {
// xdg-open's own exit codes (xdg-utils): what went wrong, in words.
QString XdgOpenReason(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("xdg-open was given a wrong argument (exit code 1)");
    case 2:
        return QStringLiteral("the file or folder does not exist (exit code 2)");
    case 3:
        return QStringLiteral("no program is set up to open it (exit code 3)");
    case 4:
        return QStringLiteral("the program that should open it failed (exit code 4)");
    default:
        return QStringLiteral("xdg-open ended with exit code %1").arg(code);
    }
}
} // namespace

void OpenWithDesktop(const QString& path, std::function<void(const QString& reason)> onFailure) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        if (onFailure) onFailure(QStringLiteral("xdg-open is not installed (package xdg-utils)"));
        return;
    }
    // Owned by no window: a desktop program that xdg-open runs in the foreground outlives the window that
    // asked for it. The process object deletes itself when the run ends.
    auto* process = new QProcess;
    auto report = std::make_shared<std::function<void(const QString&)>>(std::move(onFailure));
    QObject::connect(
        process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
            if (*report && (status != QProcess::NormalExit || code != 0))
                (*report)(status == QProcess::NormalExit ? XdgOpenReason(code)
                                                         : QStringLiteral("xdg-open stopped unexpectedly"));
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        if (*report) (*report)(QStringLiteral("xdg-open cannot be started: ") + process->errorString());
        process->deleteLater();
    });
    process->setProgram(program);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
}
