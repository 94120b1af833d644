// The decoding helper dies with the process that started it: a process killed while its helper draws a slow
// metafile leaves no helper behind.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "DecodeHelperWatch.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageIO.h"

// Run only as a process of its own: decodes a metafile that takes seconds to draw, until it is killed.
TEST(DecodeHelperChild, DISABLED_DecodesUntilKilled) {
    ImageCodecs::SetIsolatedTimeLimit(600);
    TImageIO io;
    TIEBitmap b;
    QString error;
    io.LoadFromMemory(SlowMetafile(), b, &error, {}, TDecodeBound::EachSide, "slow.wmf");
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

    EXPECT_TRUE(watch.EndsWithItsParent(decoding));
}
