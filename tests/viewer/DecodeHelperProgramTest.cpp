// The real program killed while its decoding helper draws a slide leaves no helper behind.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "DecodeHelperWatch.h"
#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "platform/image/FormatWriters.h"

using namespace FormatWriters;

TEST(DecodeHelperProgram, HelperDiesWhenTheProgramIsKilled) {
    TProgramHome home;
    const QString pictures = home.Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // A metafile of 8000 x 8000 pixels, shown at its true size: seconds of drawing in the helper.
    QByteArray records;
    for (int i = 0; i < 200; ++i) records += WmfRecord(0x041B, {8000, 8000, 0, 0});
    ASSERT_TRUE(WriteAll(pictures + "/slow.wmf", Wmf(8000, 8000, records, 0, 1)));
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

    ASSERT_EQ(kill(pid_t(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
    const int status = watch.WaitForEnd();
    ASSERT_NE(status, -1) << "the helper outlived the program";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}
