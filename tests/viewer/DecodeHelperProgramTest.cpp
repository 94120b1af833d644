// The real program killed while its decoding helper draws a slide leaves no helper behind.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "DecodeHelperWatch.h"
#include "TestFiles.h"
#include "platform/core/Paths.h"

TEST(DecodeHelperProgram, HelperDiesWhenTheProgramIsKilled) {
    TProgramHome home;
    const QString pictures = home.Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Shown at its true size (no reduction), so the helper draws it for seconds.
    ASSERT_TRUE(WriteAll(pictures + "/slow.wmf", SlowMetafile()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.SettingsFile()).path()));
    ASSERT_TRUE(WriteAll(home.SettingsFile(), "[Options]\nReduce=0\n"));

    TDecodeHelperWatch watch;
    ASSERT_TRUE(watch.TakesOrphans());
    QProcess program;
    home.Prepare(program);
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {pictures});
    ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(program);
    ASSERT_TRUE(watch.WaitForDecoding(pid_t(program.processId()))) << "the slide is not being decoded";

    EXPECT_TRUE(watch.EndsWithItsParent(program));
}
