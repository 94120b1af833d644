// Replacing files: a failure at any step leaves the old file as it was with no temporary file behind and says
// why; links, modes and a real full device.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "platform/core/SafeReplace.h"

namespace {

// Installs a fault hook for one case and clears it when the scope ends, so a fault injected in one
// case cannot reach the next case or test.
struct THookGuard {
    explicit THookGuard(TSafeReplace::TFaultHook hook) { TSafeReplace::SetFaultHook(std::move(hook)); }
    ~THookGuard() { TSafeReplace::SetFaultHook({}); }
};

// Hidden files are listed too, so a leftover temporary with a dot name would show up in the
// comparisons.
QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Returns the permission bits plus setuid, setgid and sticky. A failed stat is recorded as a test
// failure and yields 0.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

// The new content in three writes, so the first and the last write are different calls.
bool ReplaceInThreeWrites(const QString& path, QString* error) {
    // The && chain stops at the first failing step, so Commit runs only after all three writes
    // succeed. On failure the function returns false and the uncommitted file goes out of scope.
    TSafeReplace file(path);
    return file.Open(error) && file.Write(QByteArray("new "), error) &&
           file.Write(QByteArray("content "), error) && file.Write(QByteArray("here"), error) &&
           file.Commit(error);
}

} // namespace

TEST(SafeReplace, FailureAtAnyStepKeepsTheOldFileAndNamesTheCause) {
    struct TCase {
        const char* name;
        TSafeReplace::TStep step;
        int call;
        int err;
    };
    // Each row names the step to fail, which call of that step counting from 0 (the third Write is
    // call 2), and the errno the hook returns.
    const TCase cases[] = {
        {"temporary file", TSafeReplace::TStep::Open, 0, EACCES},
        {"first write", TSafeReplace::TStep::Write, 0, ENOSPC},
        {"last write", TSafeReplace::TStep::Write, 2, EDQUOT},
        {"sync", TSafeReplace::TStep::Sync, 0, EIO},
        {"rename", TSafeReplace::TStep::Rename, 0, EXDEV},
    };
    for (const TCase& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        ASSERT_TRUE(WriteAll(path, "old content"));
        // The hook returns the row's errno only for the matching step and call, and 0 for every
        // other call. The descriptor argument is ignored here.
        THookGuard hook([&](TSafeReplace::TStep step, int call, int) {
            return step == c.step && call == c.call ? c.err : 0;
        });
        QString error;
        EXPECT_FALSE(ReplaceInThreeWrites(path, &error)) << c.name;
        EXPECT_EQ(ReadAll(path), QByteArray("old content")) << c.name;
        // After a failure at any step, only the original file remains in the folder.
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{"settings.ini"}) << c.name;
        // The message must carry the errno's system text and the target path. An "Unknown error"
        // text would mean the real cause was lost on the way.
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(c.err))))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << c.name;
        EXPECT_FALSE(error.contains("Unknown error")) << c.name;
    }
}

TEST(SafeReplace, RealFullDeviceReportsNoSpaceAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("project.qvrz");
    ASSERT_TRUE(WriteAll(path, "old project"));
    // The temporary file's descriptor is pointed at /dev/full, so the kernel itself refuses the write.
    THookGuard hook([](TSafeReplace::TStep step, int call, int fd) {
        // On the first write the hook gets the temporary's descriptor, and dup2 puts /dev/full
        // under it. The write then fails with ENOSPC from the kernel itself, while the hook
        // returns 0.
        if (step == TSafeReplace::TStep::Write && call == 0) {
            const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (full >= 0) {
                ::dup2(full, fd);
                ::close(full);
            }
        }
        return 0;
    });
    // The skip returns from the test after the guard is made, and the guard's destructor still
    // clears the hook.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    QString error;
    EXPECT_FALSE(SafeReplaceFile(path, QByteArray(64 * 1024, 'x'), &error));
    EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("old project"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"project.qvrz"});
}

TEST(SafeReplace, LinkTargetReplacedModeKept) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("real"));
    const QString real = dir.filePath("real/Quorvane.ini");
    ASSERT_TRUE(WriteAll(real, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link("real/Quorvane.ini", link)); // relative, as users make them

    QString error;
    // Writing through the relative link replaces the file in real/, keeps its 0640 mode and leaves
    // no temporary beside it.
    ASSERT_TRUE(SafeReplaceFile(link, "new", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(ReadAll(real), QByteArray("new"));
    EXPECT_EQ(ModeOf(real), mode_t(0640));
    EXPECT_EQ(FolderEntries(dir.filePath("real")), QStringList{"Quorvane.ini"});

    // A new file gets the usual mode for new files; an explicit mode wins.
    const QString fresh = dir.filePath("fresh.txt");
    ASSERT_TRUE(SafeReplaceFile(fresh, "x", &error));
    // umask can only be read by setting it, so 022 is set briefly and the old mask restored at
    // once. With a mask of 022, a new file is expected as 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(ModeOf(fresh), mode_t(0666 & ~mask));
    TSafeReplace program(dir.filePath("show.exe"));
    ASSERT_TRUE(program.Open(&error));
    // SetMode, called after Open, decides the mode of the committed file.
    program.SetMode(0755);
    ASSERT_TRUE(program.Write("ELF", 3, &error) && program.Commit(&error));
    EXPECT_EQ(ModeOf(dir.filePath("show.exe")), mode_t(0755));
}

TEST(SafeReplace, CopyFromStreamsAFileRangeAndCancelLeavesNothing) {
    QTemporaryDir dir;
    QByteArray source(3 * 1024 * 1024 + 17, '\0');
    // The 3145745 bytes follow a position-dependent pattern, so a shifted or skipped range shows
    // up in the comparison.
    for (int i = 0; i < source.size(); ++i) source[i] = char(i * 31 + (i >> 9));
    ASSERT_TRUE(WriteAll(dir.filePath("music.wav"), source));
    const int fd = ::open(QFile::encodeName(dir.filePath("music.wav")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString error;
    {
        TSafeReplace out(dir.filePath("out.bin"));
        ASSERT_TRUE(out.Open(&error));
        ASSERT_TRUE(out.Write("head", 4, &error));
        // Copies from offset 1000 to the end. Size counts the 4 bytes already written plus the
        // 3144745 copied.
        ASSERT_TRUE(out.CopyFrom(fd, 1000, source.size() - 1000, &error)) << error.toStdString();
        EXPECT_EQ(out.Size(), 4 + source.size() - 1000);
        ASSERT_TRUE(out.Commit(&error));
    }
    EXPECT_EQ(ReadAll(dir.filePath("out.bin")), "head" + source.mid(1000));
    {
        TSafeReplace out(dir.filePath("out.bin"));
        ASSERT_TRUE(out.Open(&error));
        // More than the file holds: the copy stops with a clear error and nothing is replaced.
        EXPECT_FALSE(out.CopyFrom(fd, 10, source.size(), &error));
        EXPECT_TRUE(error.contains("ended")) << error.toStdString();
    }
    ::close(fd);
    // out.bin still holds the first copy and only the two real files remain, so the failed copy
    // left no temporary.
    EXPECT_EQ(ReadAll(dir.filePath("out.bin")), "head" + source.mid(1000));
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList{"music.wav", "out.bin"}));
}
