// Watching the decoding helper ("quorvane-decode") of a process a test started: the test takes in the
// helper once its parent is gone (as the nearest subreaper), so it sees whether and how the helper ended.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "ProgramRun.h"
#include "platform/image/FormatWriters.h"

// A metafile of 8000 x 8000 pixels that keeps the helper drawing for seconds when shown at its true size.
inline QByteArray SlowMetafile() {
    QByteArray records;
    for (int i = 0; i < 200; ++i) records += FormatWriters::WmfRecord(0x041B, {8000, 8000, 0, 0});
    return FormatWriters::Wmf(8000, 8000, records, 0, 1);
}

class TDecodeHelperWatch {
public:
    TDecodeHelperWatch() { fTakesOrphans = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~TDecodeHelperWatch() {
        // A helper that lived on goes with the test.
        if (fHelper > 0 && kill(fHelper, SIGKILL) == 0) waitpid(fHelper, nullptr, 0);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    bool TakesOrphans() const { return fTakesOrphans; }

    // Waits until the process parent has a helper that decodes (it has mapped the block it decodes into).
    bool WaitForDecoding(pid_t parent) {
        return WaitUntil([&] { return (fHelper = DecodingHelperOf(parent)) > 0; });
    }

    // Kills the helper's parent, the process the test started, and sees the helper end with it, killed too.
    ::testing::AssertionResult EndsWithItsParent(QProcess& parent) {
        if (kill(pid_t(parent.processId()), SIGKILL) != 0)
            return ::testing::AssertionFailure() << "no parent to kill";
        if (!parent.waitForFinished(kProgramWaitMs))
            return ::testing::AssertionFailure() << "the parent lives on";
        int status = 0;
        if (!WaitUntil([&] { return waitpid(fHelper, &status, WNOHANG) == fHelper; }))
            return ::testing::AssertionFailure() << "the helper outlived the process that started it";
        fHelper = 0;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return ::testing::AssertionFailure() << "the helper ended with status " << status;
        return ::testing::AssertionSuccess();
    }

private:
    // The parent's pid of the process pid when that process is a decoding helper; 0 otherwise.
    static pid_t HelperParent(const QString& pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != "quorvane-decode") return 0;
        // After the name: the state, then the parent's pid.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        return rest.size() > 1 ? pid_t(rest[1].toLongLong()) : 0;
    }

    static pid_t DecodingHelperOf(pid_t parent) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (HelperParent(entry) != parent) continue;
            QFile maps(QStringLiteral("/proc/%1/maps").arg(entry));
            if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("memfd:decoded"))
                return pid_t(entry.toLongLong());
        }
        return 0;
    }

    bool fTakesOrphans = false;
    pid_t fHelper = 0;
};
