// The decoding helper dies with the process that started it: a process killed while its helper draws a slow
// metafile leaves no helper behind.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "DecodeHelperWatch.h"
#include "FormatWriters.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageIO.h"

using namespace FormatWriters;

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
    TDecodeHelperWatch watch;
    ASSERT_TRUE(watch.TakesOrphans());
    QProcess decoding;
    decoding.setProcessChannelMode(QProcess::ForwardedChannels);
    decoding.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=DecodeHelperChild.DISABLED_DecodesUntilKilled")});
    ASSERT_TRUE(decoding.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(decoding);
    ASSERT_TRUE(watch.WaitForDecoding(pid_t(decoding.processId()))) << "no helper decodes";

    ASSERT_EQ(kill(pid_t(decoding.processId()), SIGKILL), 0);
    ASSERT_TRUE(decoding.waitForFinished(kProgramWaitMs));
    const int status = watch.WaitForEnd();
    ASSERT_NE(status, -1) << "the helper outlived the process that started it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}
