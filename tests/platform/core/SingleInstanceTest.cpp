// The single-instance lock: one holder at a time, released with its object.
#include "platform/core/SingleInstance.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "platform/core/Paths.h"

// The first holder lives in a unique_ptr so that reset() can destroy it partway through; the lock
// is expected to stay taken for exactly as long as that object lives.
TEST(SingleInstance, SecondObjectIsRefusedUntilTheFirstIsGone) {
    auto first = std::make_unique<TSingleInstance>("Quorvane-0123456789AB");
    EXPECT_TRUE(first->Acquired());
    {
        TSingleInstance second("Quorvane-0123456789AB");
        EXPECT_FALSE(second.Acquired());
        // The lock is per name: a different name is granted while the first is held, even in the
        // same process.
        TSingleInstance other("Quorvane-other");
        EXPECT_TRUE(other.Acquired());
    }
    // The lock file is expected directly in XDG_RUNTIME_DIR, named after the lock plus ".lock";
    // the mask checks that group and others cannot read it and others cannot write it.
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Quorvane-0123456789AB.lock";
    EXPECT_EQ(QFileInfo(lock).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // Destroying the holder releases the lock, so a fresh object with the same name acquires it.
    first.reset();
    TSingleInstance third("Quorvane-0123456789AB");
    EXPECT_TRUE(third.Acquired());
}

TEST(SingleInstance, AnotherProcessSeesTheLock) {
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Quorvane-cross-process.lock";
    // flock(1) from util-linux tries the same lock from another process; exit code 3 means "held elsewhere".
    auto otherProcessTries = [&] {
        return QProcess::execute("flock", {"--nonblock", "--conflict-exit-code", "3", lock, "true"});
    };
    {
        TSingleInstance held("Quorvane-cross-process");
        ASSERT_TRUE(held.Acquired());
        // The lock is held by this process here, so the other process's nonblocking attempt fails
        // with the chosen conflict code.
        EXPECT_EQ(otherProcessTries(), 3);
    }
    // Once the object is gone the same command gets the lock, runs true and returns 0.
    EXPECT_EQ(otherProcessTries(), 0) << "released with its object";
}

TEST(SingleInstance, RefusedWhileAnotherProcessHoldsIt) {
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Quorvane-held-elsewhere.lock";
    QProcess holder;
    // With --no-fork, flock runs the shell itself while holding the lock, and the shell replaces
    // itself with sleep, so the lock stays held until that process dies; "ready" is printed only
    // after the lock is taken.
    holder.start("flock", {"--no-fork", lock, "sh", "-c", "echo ready; exec sleep 600"});
    // Waiting for "ready" ensures the other process holds the lock before the refusal is checked,
    // so the test does not race the start of flock.
    ASSERT_TRUE(holder.waitForReadyRead(kProgramWaitMs));
    ASSERT_EQ(holder.readAll().trimmed(), "ready");
    {
        TSingleInstance second("Quorvane-held-elsewhere");
        EXPECT_FALSE(second.Acquired());
    }
    // Killing the process and waiting for it to end closes its lock descriptor, so the lock is
    // free before the next object tries.
    holder.kill();
    holder.waitForFinished();
    TSingleInstance after("Quorvane-held-elsewhere");
    EXPECT_TRUE(after.Acquired());
}

namespace {
// Sets an environment variable for one scope.
struct TEnvGuard {
    // A null QByteArray unsets the variable, which is how the tests below simulate a missing
    // XDG_RUNTIME_DIR; an empty non-null value would set it to the empty string instead.
    TEnvGuard(const char* name, const QByteArray& value)
        : fName(name), fOld(qgetenv(name)), fHad(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // fHad tells an unset variable from one set to an empty value, since qgetenv returns an empty
    // array for both; the destructor restores whichever of the two it found.
    ~TEnvGuard() {
        if (fHad)
            qputenv(fName, fOld);
        else
            qunsetenv(fName);
    }
    const char* fName;
    QByteArray fOld;
    bool fHad;
};

void OwnedBySomeoneElse(const QString& path) {
    // lchown changes the owner of the path itself, not of a link's target, to uid and gid 4242,
    // which differs from the root uid the test runs as; an ASSERT failure here returns only from
    // this helper, not from the test.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 4242, 4242), 0);
}
} // namespace

TEST(SingleInstance, AnotherUsersFilesInSharedFoldersCannotBlockTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's files needs root";
    QTemporaryDir shared;
    const QString uid = QString::number(::geteuid());
    // An old-style lock of the same name, a folder of our name and a runtime folder, all someone else's.
    ASSERT_TRUE(WriteAll(shared.filePath("Quorvane-5E3A9C17B2D4.lock"), ""));
    OwnedBySomeoneElse(shared.filePath("Quorvane-5E3A9C17B2D4.lock"));
    ASSERT_TRUE(QDir().mkpath(shared.filePath("quorvane-" + uid)));
    ::chmod(QFile::encodeName(shared.filePath("quorvane-" + uid)).constData(), 0777);
    OwnedBySomeoneElse(shared.filePath("quorvane-" + uid));
    ASSERT_TRUE(QDir().mkpath(shared.filePath("their-run")));
    OwnedBySomeoneElse(shared.filePath("their-run"));

    TEnvGuard tmp("TMPDIR", QFile::encodeName(shared.path()));
    TEnvGuard run("XDG_RUNTIME_DIR", QFile::encodeName(shared.filePath("their-run")));
    // RuntimeFolder must reject both the runtime folder owned by another user and the same-named
    // foreign folder under TMPDIR, and choose a folder that IsOwnPrivateFolder accepts.
    EXPECT_NE(Paths::RuntimeFolder(), shared.filePath("their-run"));
    EXPECT_NE(Paths::RuntimeFolder(), shared.filePath("quorvane-" + uid));
    EXPECT_TRUE(Paths::IsOwnPrivateFolder(Paths::RuntimeFolder()));
    {
        // Two objects with one name in the same process still exclude each other in whatever
        // folder was chosen.
        TSingleInstance first("Quorvane-5E3A9C17B2D4");
        EXPECT_TRUE(first.Acquired());
        TSingleInstance second("Quorvane-5E3A9C17B2D4");
        EXPECT_FALSE(second.Acquired()) << "the lock still works where it went";
    }
    // Neither foreign folder gains any file, not even a lock.
    EXPECT_TRUE(QDir(shared.filePath("their-run")).isEmpty());
    EXPECT_TRUE(QDir(shared.filePath("quorvane-" + uid)).isEmpty());
}

TEST(SingleInstance, WithoutRuntimeFolderAPrivateFolderOfOurOwnIsMade) {
    QTemporaryDir shared;
    // With XDG_RUNTIME_DIR unset, the expected fallback is a folder named quorvane- plus the
    // effective uid, directly under TMPDIR.
    const QString own = shared.filePath("quorvane-" + QString::number(::geteuid()));
    TEnvGuard tmp("TMPDIR", QFile::encodeName(shared.path()));
    TEnvGuard run("XDG_RUNTIME_DIR", QByteArray());
    {
        TSingleInstance first("Quorvane-own-folder");
        EXPECT_TRUE(first.Acquired());
    }
    // RuntimeFolder is asked again after the holder is gone, so the choice must be stable across
    // calls; the lock file stays on disk after release.
    EXPECT_EQ(Paths::RuntimeFolder(), own);
    EXPECT_TRUE(Paths::IsOwnPrivateFolder(own));
    EXPECT_TRUE(QFileInfo::exists(own + "/Quorvane-own-folder.lock"));

    // A link planted at that name is not a folder of ours and is never entered.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), own));
    TSingleInstance second("Quorvane-own-folder");
    EXPECT_TRUE(second.Acquired());
    // RuntimeFolder now returns something other than the link's path, so the lock went to another
    // folder and nothing was written through the link.
    EXPECT_NE(Paths::RuntimeFolder(), own);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(SingleInstance, LinksPlantedOnTheWayToTheLockAreNeverFollowed) {
    QTemporaryDir shared, data, elsewhere;
    const QByteArray target = QFile::encodeName(elsewhere.path());
    // The target starts at mode 0755, so any chmod done through the links, such as making a folder
    // private, shows up as a changed mode at the end.
    ASSERT_EQ(::chmod(target.constData(), 0755), 0);
    // No runtime folder; our folder in the temporary root and the data folder are links to another folder.
    ASSERT_TRUE(QFile::link(elsewhere.path(), shared.filePath("quorvane-" + QString::number(::geteuid()))));
    ASSERT_TRUE(QFile::link(elsewhere.path(), data.filePath("Quorvane")));
    {
        TEnvGuard tmp("TMPDIR", QFile::encodeName(shared.path()));
        TEnvGuard run("XDG_RUNTIME_DIR", QByteArray());
        TEnvGuard home("XDG_DATA_HOME", QFile::encodeName(data.path()));
        TSingleInstance first("Quorvane-planted-links");
        EXPECT_TRUE(first.Acquired());
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the linked folder's mode was changed";
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // A link at the lock's own name in the runtime folder: nothing is made where it points.
    QTemporaryDir run;
    // The runtime folder is private to this user, so only the planted link at the lock's name
    // stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(run.path()).constData(), 0700), 0);
    // The link points at a name that does not exist yet; creating the lock file by following it
    // would make "victim" inside elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("victim"), run.filePath("Quorvane-planted.lock")));
    {
        TEnvGuard runtime("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
        // Whether this object acquires the lock is not checked; only that nothing was created
        // through the link.
        TSingleInstance second("Quorvane-planted");
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("victim")));
}
