// A settings file that is no plain file of a sane size (a pipe, a link to an endless device, a file of
// gigabytes): the program starts at once on its default settings, tells why, answers SIGTERM, and leaves
// the file as it found it. Through the main window, and through the real program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "show/SettingsStore.h"
#include "viewer/MainWindowFixture.h"

namespace {

enum class TOddSettings { Fifo, EndlessDevice, Huge };

struct TOddCase {
    const char* name;
    TOddSettings kind;
    const char* told;
};

const TOddCase kOddCases[] = {
    {"pipe", TOddSettings::Fifo, "It is not a regular file."},
    {"link to /dev/zero", TOddSettings::EndlessDevice, "It is not a regular file."},
    {"2 GB", TOddSettings::Huge, "It is too large (2147483648 bytes"},
};

// Puts the odd file in place of the settings file. False (with why) when this system cannot make it.
bool MakeOddSettings(const QString& path, TOddSettings kind, std::string& why) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case TOddSettings::Fifo:
        if (::mkfifo(native.constData(), 0600) == 0) return true;
        why = "cannot make a pipe here";
        return false;
    case TOddSettings::EndlessDevice:
        if (::access("/dev/zero", R_OK) == 0 && ::symlink("/dev/zero", native.constData()) == 0) return true;
        why = "no /dev/zero to link to";
        return false;
    case TOddSettings::Huge: {
        // Sparse: two gigabytes that take no room on the disk.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool made = fd >= 0 && ::ftruncate(fd, off_t(2) << 30) == 0;
        struct stat st {};
        const bool sparse = made && ::fstat(fd, &st) == 0 && st.st_blocks * 512 < (off_t(1) << 20);
        if (fd >= 0) ::close(fd);
        if (sparse) return true;
        why = "this file system holds no sparse files";
        return false;
    }
    }
    return false;
}

// The odd file is still what it was: nothing was written over it or beside it.
void ExpectUntouched(const QString& path, TOddSettings kind) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    switch (kind) {
    case TOddSettings::Fifo:
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
    case TOddSettings::EndlessDevice:
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/zero"));
        break;
    case TOddSettings::Huge:
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, off_t(2) << 30);
        break;
    }
    const QStringList beside =
        QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(beside, QStringList{QFileInfo(path).fileName()});
}

class OddSettingsFileTest : public MainWindowFixture {
protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        QFile::remove(Paths::SettingsFile());
    }
};

TEST_F(OddSettingsFileTest, WindowStartsOnTheDefaultsAndSaysWhy) {
    for (const TOddCase& c : kOddCases) {
        SCOPED_TRACE(c.name);
        std::string why;
        if (!MakeOddSettings(Paths::SettingsFile(), c.kind, why)) {
            std::printf("[  SKIPPED ] the %s case: %s\n", c.name, why.c_str());
            continue;
        }
        Settings.ShowDelay = 1234; // left by an earlier start: the defaults replace it
        fMessages.clear();
        Start({fDir.path()});
        EXPECT_EQ(SlideList.size(), 3);
        EXPECT_EQ(Settings.ShowDelay, 3000);
        ASSERT_EQ(fMessages.size(), 1);
        EXPECT_TRUE(fMessages[0].contains(Paths::SettingsFile())) << fMessages[0].toStdString();
        EXPECT_TRUE(fMessages[0].contains(QLatin1String(c.told))) << fMessages[0].toStdString();
        EXPECT_TRUE(fMessages[0].contains(QLatin1String("default settings"))) << fMessages[0].toStdString();
        fMain->close();
        fMain.reset();
        ExpectUntouched(Paths::SettingsFile(), c.kind);
    }
}

// The real program, which reads the store first of all (for its one-copy rule): it comes up, ends on
// SIGTERM like its window's close, and saves nothing over the odd file.
TEST(OddSettingsFileProgram, StartsAnswersSigtermAndLeavesTheFile) {
    for (const TOddCase& c : kOddCases) {
        SCOPED_TRACE(c.name);
        TProgramHome home;
        std::string why;
        if (!MakeOddSettings(home.SettingsFile(), c.kind, why)) {
            std::printf("[  SKIPPED ] the %s case: %s\n", c.name, why.c_str());
            continue;
        }
        QProcess program;
        home.Prepare(program);
        program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {});
        ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
        const auto stop = KillAtScopeEnd(program);
        // The private temporary folder is made by the main window, just before it reads its settings.
        ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }))
            << "the program did not come up";
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(kProgramWaitMs)) << "SIGTERM went unanswered";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        ExpectUntouched(home.SettingsFile(), c.kind);
    }
}

} // namespace
