// Copy, move and delete of users' files: nothing is ever written onto itself or over a taken name unless
// asked, a copy keeps mode and modification time, and a failure at any step leaves no target and no
// temporary file while the source stays.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "platform/core/FileOps.h"

using FileOps::TStatus;
using FileOps::TStep;

namespace {

// Installs a step hook for one scope and clears it on destruction. A hook that injects failures
// then cannot leak into a later test, even when an ASSERT leaves the test early.
struct THookGuard {
    explicit THookGuard(FileOps::THook hook) { FileOps::SetHook(std::move(hook)); }
    ~THookGuard() { FileOps::SetHook({}); }
};

// Lists plain files, hidden ones included, sorted by name, and leaves folders out. A stray
// temporary file shows up here, but the out folder does not.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Follows links. A failing stat records a non-fatal failure and returns the zero-initialised
// struct.
struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// Content over several copy chunks, different in every byte position.
QByteArray BigContent() {
    // 3 MiB plus 17 bytes. Byte i is (i*131 + i/977) mod 256: for example, i = 1000 gives 131000 +
    // 1 = 131001, which is 185.
    QByteArray data(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131 + i / 977) & 0xff);
    return data;
}

// Sets access and modification time alike to the given seconds and nanoseconds, following links
// because the flags are 0. The nanosecond part lets a copy's time be checked at full precision.
void SetMtime(const QString& path, time_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A folder on another file system than the temporary folder (tmpfs), for moves that must copy.
QString OtherFileSystemFolder(const QString& than) {
    // Returns /dev/shm only when it is a writable folder on a different device than the given
    // folder. Otherwise it returns an empty string, and the caller skips the part that needs two
    // file systems.
    const QString shm = QStringLiteral("/dev/shm");
    if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable()) return {};
    if (StatOf(shm).st_dev == StatOf(than).st_dev) return {};
    return shm;
}

} // namespace

TEST(FileOps, CopyKeepsContentModeAndTime_ATakenNameIsReplacedOnlyWhenAsked) {
    QTemporaryDir dir;
    const QString source = dir.filePath("a.jpg"), target = dir.filePath("out/a.jpg");
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    ASSERT_TRUE(WriteAll(source, BigContent()));
    // A non-default mode and a time with nanoseconds show whether the copy carries them over
    // rather than taking fresh defaults.
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);
    SetMtime(source, 1000000000, 123456789);

    FileOps::TResult r = FileOps::CopyFile(source, target, false);
    ASSERT_TRUE(r.Ok()) << r.Reason.toStdString();
    EXPECT_TRUE(r.TargetWritten);
    EXPECT_EQ(ReadAll(target), BigContent());
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(target).st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(StatOf(target).st_mtim.tv_nsec, 123456789);
    // The target is alone in out, so no temporary file stayed beside it after the successful copy.
    EXPECT_EQ(Entries(dir.filePath("out")), QStringList{"a.jpg"});
    EXPECT_EQ(ReadAll(source), BigContent());

    // From here the name is taken: without overwrite, the existing bytes must survive and no extra
    // file may appear.
    ASSERT_TRUE(WriteAll(target, "taken"));
    r = FileOps::CopyFile(source, target, false);
    EXPECT_EQ(r.Status, TStatus::NameTaken);
    EXPECT_FALSE(r.TargetWritten);
    EXPECT_EQ(ReadAll(target), QByteArray("taken"));
    EXPECT_EQ(Entries(dir.filePath("out")), QStringList{"a.jpg"});

    // With overwrite set, the big source fully replaces the five-byte file.
    r = FileOps::CopyFile(source, target, true);
    ASSERT_TRUE(r.Ok()) << r.Reason.toStdString();
    EXPECT_EQ(ReadAll(target), BigContent());

    // A pipe under a picture's name is refused without being opened for a blocking read.
    const QString pipe = dir.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    r = FileOps::CopyFile(pipe, dir.filePath("out/pipe.jpg"), false);
    EXPECT_EQ(r.Status, TStatus::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/pipe.jpg")));
}

TEST(FileOps, NothingIsWrittenOntoItselfThroughAnotherPath) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.jpg");
    ASSERT_TRUE(WriteAll(file, "the only copy"));
    // A link to the whole folder gives a second path to the same file and a hard link gives a
    // third. With the file itself, these are the three paths tried below.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path()).constData(),
                        QFile::encodeName(dir.filePath("linked")).constData()),
              0);
    ASSERT_EQ(
        ::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("hard.jpg")).constData()),
        0);
    const ino_t inode = StatOf(file).st_ino;

    // Each path is tried for copy and move, with and without overwrite. Every call must stop with
    // SameFile, so the only copy is neither truncated nor unlinked.
    for (const QString& other : {file, dir.filePath("linked/a.jpg"), dir.filePath("hard.jpg")}) {
        EXPECT_TRUE(FileOps::SameFile(file, other)) << other.toStdString();
        for (bool overwrite : {false, true}) {
            EXPECT_EQ(FileOps::CopyFile(file, other, overwrite).Status, TStatus::SameFile)
                << other.toStdString();
            const FileOps::TResult moved = FileOps::MoveFile(file, other, overwrite);
            EXPECT_EQ(moved.Status, TStatus::SameFile) << other.toStdString();
            EXPECT_FALSE(moved.TargetWritten);
        }
    }
    // The same bytes and the same inode show the file was neither rewritten nor swapped for a
    // copy. The listing shows no temporary file, and the folder link is not counted as a plain
    // file.
    EXPECT_EQ(ReadAll(file), QByteArray("the only copy"));
    EXPECT_EQ(StatOf(file).st_ino, inode);
    EXPECT_EQ(Entries(dir.path()), QStringList({"a.jpg", "hard.jpg"}));
    // A missing path is simply not the same file as an existing one.
    EXPECT_FALSE(FileOps::SameFile(file, dir.filePath("missing.jpg")));
}

TEST(FileOps, MoveRenamesOnOneFileSystemAndCopiesAcrossThem_NeverOverATakenName) {
    QTemporaryDir dir;
    const QString source = dir.filePath("a.jpg"), target = dir.filePath("b.jpg");
    ASSERT_TRUE(WriteAll(source, "picture"));
    const ino_t inode = StatOf(source).st_ino;

    // A taken name blocks even a same-file-system rename when overwrite is off, and both files
    // keep their bytes.
    ASSERT_TRUE(WriteAll(target, "other"));
    EXPECT_EQ(FileOps::MoveFile(source, target, false).Status, TStatus::NameTaken);
    EXPECT_EQ(ReadAll(source), QByteArray("picture"));
    EXPECT_EQ(ReadAll(target), QByteArray("other"));

    ASSERT_TRUE(FileOps::MoveFile(source, target, true).Ok());
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(StatOf(target).st_ino, inode); // renamed, not copied
    EXPECT_EQ(FileOps::MoveFile(source, dir.filePath("c.jpg"), false).Status, TStatus::Failed); // gone

    const QString other = OtherFileSystemFolder(dir.path());
    // GTEST_SKIP returns from the test here, and the checks above still count.
    if (other.isEmpty()) {
        GTEST_SKIP() << "no second file system to move across";
    }
    QTemporaryDir far(other + "/fileops-XXXXXX");
    // A whole-second time lets the check after the cross-device move compare seconds alone.
    SetMtime(target, 1200000000, 0);
    ASSERT_TRUE(WriteAll(far.filePath("b.jpg"), "taken"));
    // Across devices the move has to copy, and a taken name still stops it while the source is
    // left in place.
    EXPECT_EQ(FileOps::MoveFile(target, far.filePath("b.jpg"), false).Status, TStatus::NameTaken);
    EXPECT_EQ(ReadAll(far.filePath("b.jpg")), QByteArray("taken"));
    EXPECT_EQ(ReadAll(target), QByteArray("picture"));
    const FileOps::TResult moved = FileOps::MoveFile(target, far.filePath("c.jpg"), false);
    ASSERT_TRUE(moved.Ok()) << moved.Reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(ReadAll(far.filePath("c.jpg")), QByteArray("picture"));
    EXPECT_EQ(StatOf(far.filePath("c.jpg")).st_mtim.tv_sec, 1200000000);
    // Only the two expected names remain, so the cross-device copy left no temporary file in the
    // far folder.
    EXPECT_EQ(Entries(far.path()), QStringList({"b.jpg", "c.jpg"}));
}

TEST(FileOps, ANameTakenJustBeforeThePutInPlaceIsNotReplaced) {
    for (bool move : {false, true}) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        const QString source = dir.filePath("a.jpg"), target = dir.filePath("out/a.jpg");
        ASSERT_TRUE(WriteAll(source, "picture"));
        // The hook creates the target just as the put-in-place step is reached, as another process
        // might. It returns 0 so the step goes on, and that step must then find the name taken and
        // leave the planted file alone.
        THookGuard hook([&](TStep step, int) {
            if (step == TStep::PutInPlace) {
                EXPECT_TRUE(WriteAll(target, "appeared"));
            }
            return 0;
        });
        const FileOps::TResult r =
            move ? FileOps::MoveFile(source, target, false) : FileOps::CopyFile(source, target, false);
        EXPECT_EQ(r.Status, TStatus::NameTaken) << move;
        EXPECT_EQ(ReadAll(target), QByteArray("appeared")) << move;
        EXPECT_EQ(ReadAll(source), QByteArray("picture")) << move;
        // Only the planted file is in out, so the temporary copy was cleared after the refusal.
        EXPECT_EQ(Entries(dir.filePath("out")), QStringList{"a.jpg"}) << move;
    }
}

TEST(FileOps, WhereTheFileSystemRefusesTheNoReplaceFlagAHardLinkStillRefusesATakenName) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const QString source = dir.filePath("a.jpg");
    ASSERT_TRUE(WriteAll(source, "picture"));
    ASSERT_TRUE(WriteAll(dir.filePath("out/taken.jpg"), "taken"));
    // Every no-replace rename fails with EINVAL, as where a file system does not support the flag.
    // Taken names must still be refused and free ones still succeed.
    THookGuard hook([](TStep step, int) { return step == TStep::RenameNoReplace ? EINVAL : 0; });

    EXPECT_EQ(FileOps::CopyFile(source, dir.filePath("out/taken.jpg"), false).Status, TStatus::NameTaken);
    EXPECT_EQ(FileOps::MoveFile(source, dir.filePath("out/taken.jpg"), false).Status, TStatus::NameTaken);
    EXPECT_EQ(ReadAll(dir.filePath("out/taken.jpg")), QByteArray("taken"));
    EXPECT_TRUE(FileOps::CopyFile(source, dir.filePath("out/copy.jpg"), false).Ok());
    const ino_t inode = StatOf(source).st_ino;
    EXPECT_TRUE(FileOps::MoveFile(source, dir.filePath("out/moved.jpg"), false).Ok());
    // The moved file has the same inode, so the move placed the original rather than a copy even
    // with that rename refused.
    EXPECT_EQ(StatOf(dir.filePath("out/moved.jpg")).st_ino, inode);
    EXPECT_FALSE(QFileInfo::exists(source));
    // Besides the three expected names there is no temporary file and no extra link.
    EXPECT_EQ(Entries(dir.filePath("out")), QStringList({"copy.jpg", "moved.jpg", "taken.jpg"}));
    EXPECT_EQ(ReadAll(dir.filePath("out/copy.jpg")), QByteArray("picture"));
}

TEST(FileOps, AFailureAtAnyStepLeavesNoTargetAndNoTemporaryFile) {
    struct TCase {
        const char* name;
        TStep step;
        int call;
        int err;
        bool move;
    };
    // Write calls count from 0, so call 1 fails the second chunk. The copy cases fail at three
    // different points and the move case at its rename.
    const TCase cases[] = {
        {"copy: second chunk", TStep::Write, 1, ENOSPC, false},
        {"copy: first chunk", TStep::Write, 0, EIO, false},
        {"copy: put in place", TStep::PutInPlace, 0, EIO, false},
        {"move: rename", TStep::PutInPlace, 0, EACCES, true},
    };
    for (const TCase& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        const QString source = dir.filePath("a.jpg"), target = dir.filePath("out/a.jpg");
        ASSERT_TRUE(WriteAll(source, BigContent()));
        // Only the chosen call of the chosen step returns the error and every other step proceeds,
        // so exactly one failure is injected per case.
        THookGuard hook([&](TStep step, int call) { return step == c.step && call == c.call ? c.err : 0; });
        const FileOps::TResult r =
            c.move ? FileOps::MoveFile(source, target, false) : FileOps::CopyFile(source, target, false);
        EXPECT_EQ(r.Status, TStatus::Failed) << c.name;
        EXPECT_EQ(r.Errno, c.err) << c.name;
        EXPECT_EQ(r.Reason, FileOps::ErrnoText(c.err)) << c.name;
        // An empty out folder means neither a partial target nor a temporary file stayed behind,
        // whichever step failed.
        EXPECT_TRUE(Entries(dir.filePath("out")).isEmpty()) << c.name;
        EXPECT_EQ(ReadAll(source), BigContent()) << c.name;
    }
}

TEST(FileOps, DeleteRemovesFilesAndLinksButNoFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("a.jpg"), "x"));
    // The link target is relative and resolves against the link's own folder, so it names the
    // a.jpg beside it.
    ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(dir.filePath("l.jpg")).constData()), 0);
    // A folder carrying a picture's name still has to be refused by delete.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.jpg"));

    EXPECT_TRUE(FileOps::DeleteFile(dir.filePath("l.jpg")).Ok());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("a.jpg"))); // the link went, not what it names
    EXPECT_TRUE(FileOps::DeleteFile(dir.filePath("a.jpg")).Ok());
    // Deleting again reports Failed with the ENOENT text, instead of counting a missing file as
    // deleted.
    const FileOps::TResult gone = FileOps::DeleteFile(dir.filePath("a.jpg"));
    EXPECT_EQ(gone.Status, TStatus::Failed);
    EXPECT_EQ(gone.Reason, FileOps::ErrnoText(ENOENT));
    EXPECT_EQ(FileOps::DeleteFile(dir.filePath("sub.jpg")).Status, TStatus::Failed);
    EXPECT_TRUE(QFileInfo(dir.filePath("sub.jpg")).isDir());
}
