// What killed runs left beside their outputs (hidden copies and new versions of files, the silent video of a
// video with sound) is swept when the program starts, in the folders it last wrote into: nothing needs to be
// written there again first. Temporaries of running programs and everything else stay. The real program.
#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/OwnedTemporaries.h"
#include "platform/core/Paths.h"

namespace {

QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(StartSweep, LeftoversOfKilledRunsGoAtTheNextStart) {
    TProgramHome home;
    // A process that has ended: its id names nobody now.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted(kProgramWaitMs));
    const qint64 endedId = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(kProgramWaitMs));
    ASSERT_GT(endedId, 0);
    const QString dead = QString::number(endedId) + QStringLiteral("-4242");
    const QString alive = OwnedTemporaries::OwnerTag();

    const QString outputs = home.Path(QStringLiteral("outputs"));
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QStringList kept{QStringLiteral("holiday.avi"),
                           QStringLiteral(".holiday.avi.qv") + alive + QStringLiteral("-a1B2c3"),
                           QStringLiteral("qvtm_video_temp1-") + alive + QStringLiteral("-d4E5f6.avi")};
    const QStringList left{QStringLiteral(".holiday.exe.qv") + dead + QStringLiteral("-g7H8i9"),
                           QStringLiteral(".quorvane-copy-") + dead + QStringLiteral("-j1K2l3"),
                           QStringLiteral("qvtm_video_temp1-") + dead + QStringLiteral("-m4N5o6.avi")};
    for (const QString& name : kept + left)
        ASSERT_TRUE(WriteAll(outputs + u'/' + name, QByteArray(1000, 'x')));
    // The folder the last run wrote into, as it recorded it.
    const QString record = home.Path(QStringLiteral("data/Quorvane/outputfolders.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    ASSERT_TRUE(WriteAll(record, outputs.toUtf8() + '\n'));

    QProcess program;
    home.Prepare(program);
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {});
    ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(program);
    // The main window makes its temporary folder after the sweep.
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));

    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(Names(outputs), expected);
    EXPECT_TRUE(ReadAll(record).split('\n').contains(outputs.toUtf8()));
}

} // namespace
