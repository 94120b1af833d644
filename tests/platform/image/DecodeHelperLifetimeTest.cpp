// The decoding helper dies with the program that started it: a process killed while its helper draws a slow
// metafile leaves no helper behind.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "FormatWriters.h"
#include "ProgramRun.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageIO.h"

using namespace FormatWriters;

namespace {

// The parent's pid of the process pid, when that process is a decoding helper; 0 otherwise.
pid_t HelperParent(const QString& pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != "quorvane-decode") return 0;
    // After the name: the state, then the parent's pid.
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    return rest.size() > 1 ? pid_t(rest[1].toLongLong()) : 0;
}

// The decoding helper started by the process parent once it is decoding (it has mapped the block it decodes
// into), or 0.
pid_t DecodingHelperOf(pid_t parent) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (HelperParent(entry) != parent) continue;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(entry));
        if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("memfd:decoded"))
            return pid_t(entry.toLongLong());
    }
    return 0;
}

} // namespace

// Run only as a process of its own: decodes a metafile that takes seconds to draw, until it is killed.
TEST(DecodeHelperChild, DISABLED_DecodesUntilKilled) {
    ImageCodecs::SetIsolatedTimeLimit(600);
    QByteArray records;
    for (int i = 0; i < 200; ++i) records += WmfRecord(0x041B, {8000, 8000, 0, 0});
    TImageIO io;
    TIEBitmap b;
    QString error;
    io.LoadFromMemory(Wmf(8000, 8000, records, 0, 1), b, &error, {}, TDecodeBound::EachSide, "slow.wmf");
    FAIL() << "the decode ended before the process was killed";
}

TEST(DecodeHelper, DiesWithTheProcessThatStartedIt) {
    // The helper, orphaned, comes to this process, which can then see how it ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    pid_t helper = 0;
    const auto cleanUp = qScopeGuard([&helper] {
        if (helper > 0 && kill(helper, SIGKILL) == 0) waitpid(helper, nullptr, 0);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    });
    QProcess decoding;
    decoding.setProcessChannelMode(QProcess::ForwardedChannels);
    decoding.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=DecodeHelperChild.DISABLED_DecodesUntilKilled")});
    ASSERT_TRUE(decoding.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(decoding);
    const pid_t parent = pid_t(decoding.processId());
    ASSERT_TRUE(WaitUntil([&] { return (helper = DecodingHelperOf(parent)) > 0; })) << "no helper decodes";

    ASSERT_EQ(kill(parent, SIGKILL), 0);
    ASSERT_TRUE(decoding.waitForFinished(kProgramWaitMs));
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(helper, &status, WNOHANG) == helper; });
    ASSERT_TRUE(ended) << "the helper outlived the process that started it";
    helper = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}
