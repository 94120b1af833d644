// A show started to run by itself ("/start") from a list or project file never waits on a box: what it
// cannot play (a moved sound, a missing slide) is left out, named in the status bar and told once in a notice
// that does not wait; without "/start" a sound that cannot be opened is still asked about.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaFiles.h"
#include "platform/media/SdlAudioBackend.h"
#include "show/UnitSound.h"
#include "viewer/MainWindowFixture.h"

namespace {

bool WriteWav(const QString& path) {
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(4000, int16_t(0));
    return WriteWavFile(path, pcm);
}

// A project file of the pictures in folder with a sound that has moved away; more lines come after.
QByteArray ProjectWithAMovedSound(const QString& folder, const QStringList& more = {}) {
    QStringList lines;
    for (const char* name : {"img1.png", "img2.png", "img3.png"}) lines << folder + "/" + name;
    lines << folder + "/moved away/music.mp3";
    lines << more;
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

class UnattendedShowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        TSdlAudioBackend::SetNoticeSink([this](const QString& text) { fNotices << text; });
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        TSdlAudioBackend::SetNoticeSink(nullptr);
    }
    QStringList fNotices;
};

TEST_F(UnattendedShowTest, WhatCannotPlayIsLeftOutAndToldWithoutABox) {
    const QString project = fDir.path() + "/show.qvrz";
    const QString moved = fDir.path() + "/moved away/music.mp3";
    const QString gone = fDir.path() + "/gone.png";
    ASSERT_TRUE(WriteWav(fDir.path() + "/good.wav"));
    ASSERT_TRUE(WriteAll(project, ProjectWithAMovedSound(fDir.path(), {gone, fDir.path() + "/good.wav"})));

    Start({project, "/start"});
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
    // The show runs at once with the three pictures there are and the sound that plays.
    ASSERT_EQ(SlideList.size(), 3);
    EXPECT_EQ(CurrentSlidePath, fDir.path() + "/img1.png");
    EXPECT_TRUE(fMain->Timer1->isActive());
    ASSERT_EQ(FormSound->ListView1->count(), 1);
    EXPECT_EQ(FormSound->ListView1->item(0)->text(), fDir.path() + "/good.wav");
    // What was left out is named in the status bar and told once, with its reason.
    const QString status = fMain->PromptBar1->currentMessage();
    EXPECT_TRUE(status.contains(moved) && status.contains(gone)) << status.toStdString();
    ASSERT_EQ(fNotices.size(), 1) << fNotices.join('\n').toStdString();
    EXPECT_TRUE(fNotices[0].contains(moved + "\n") && fNotices[0].contains(gone + "\n"))
        << fNotices[0].toStdString();
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlidePath, fDir.path() + "/img2.png");
    fMain.reset();

    // Opened to be watched, the sound that cannot be opened is asked about as before.
    fNotices.clear();
    Start({project});
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains(moved)) << fMessages[0].toStdString();
    EXPECT_TRUE(fNotices.isEmpty());
}

// The real program on a project whose sound has moved, started to run and end by itself: nobody presses a
// key, and it shows every slide and ends.
TEST(UnattendedShowProgram, ProjectWithAMovedSoundPlaysItsSlidesWithNoKeyPressed) {
    TProgramHome home;
    const QString folder = home.Path(QStringLiteral("show"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 3; ++i) {
        QImage img(40 + i * 10, 30, QImage::Format_RGB32);
        img.fill(QColor(10 + 60 * i, 200 - 50 * i, 90));
        ASSERT_TRUE(img.save(folder + QString("/img%1.png").arg(i + 1)));
    }
    const QString project = folder + "/show.qvrz";
    ASSERT_TRUE(WriteAll(project, ProjectWithAMovedSound(folder)));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.SettingsFile()).path()));
    ASSERT_TRUE(WriteAll(home.SettingsFile(), "[Options]\nRepeat=0\nShowDelay=100\nEnable Transition=0\n"));

    QProcess program;
    home.Prepare(program);
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {project, "/start", "/exit"});
    ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(program);
    ASSERT_TRUE(program.waitForFinished(kProgramWaitMs)) << "the show waits on something";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The last slide was the one shown when the show reached its end.
    EXPECT_EQ(TIniFile(home.SettingsFile()).ReadInteger("Options", "SlideIndex", -1), 2);
}

} // namespace
