// Opening with the desktop's program through xdg-open, mailing through xdg-email.
#include "platform/core/DesktopOpen.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace {
// The exit codes xdg-open and xdg-email share (xdg-utils): what went wrong, in words.
QString XdgReason(const QString& tool, int code) {
    switch (code) {
    case 1:
        return QStringLiteral("%1 was given a wrong argument (exit code 1)").arg(tool);
    case 2:
        return QStringLiteral("the file or folder does not exist (exit code 2)");
    case 3:
        return QStringLiteral("no program is set up for it (exit code 3)");
    case 4:
        return QStringLiteral("the program that should take it failed (exit code 4)");
    case 5:
        return QStringLiteral("a file cannot be read (exit code 5)");
    default:
        return QStringLiteral("%1 ended with exit code %2").arg(tool).arg(code);
    }
}

void RunXdgTool(const QString& tool, const QStringList& arguments,
                std::function<void(const QString& reason)> onFailure) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        if (onFailure) onFailure(QStringLiteral("%1 is not installed (package xdg-utils)").arg(tool));
        return;
    }
    // Owned by no window: a desktop program that the tool runs in the foreground outlives the window that
    // asked for it. The process object deletes itself when the run ends.
    auto* process = new QProcess;
    auto report = std::make_shared<std::function<void(const QString&)>>(std::move(onFailure));
    QObject::connect(process, &QProcess::finished, process,
                     [process, report, tool](int code, QProcess::ExitStatus status) {
                         if (*report && (status != QProcess::NormalExit || code != 0))
                             (*report)(status == QProcess::NormalExit
                                           ? XdgReason(tool, code)
                                           : QStringLiteral("%1 stopped unexpectedly").arg(tool));
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, report, tool](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            if (*report)
                (*report)(QStringLiteral("%1 cannot be started: ").arg(tool) + process->errorString());
            process->deleteLater();
        });
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
}
} // namespace

void OpenWithDesktop(const QString& path, std::function<void(const QString& reason)> onFailure) {
    RunXdgTool(QStringLiteral("xdg-open"), {path}, std::move(onFailure));
}

void MailWithDesktop(const QStringList& arguments, std::function<void(const QString& reason)> onFailure) {
    RunXdgTool(QStringLiteral("xdg-email"), arguments, std::move(onFailure));
}
