// The single-instance lock: one holder at a time, released with its object.
#include "platform/core/SingleInstance.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SingleInstance, SecondObjectIsRefusedUntilTheFirstIsGone) {
    auto first = std::make_unique<TSingleInstance>("Quorvane-0123456789AB");
    EXPECT_TRUE(first->Acquired());
    {
        TSingleInstance second("Quorvane-0123456789AB");
        EXPECT_FALSE(second.Acquired());
        TSingleInstance other("Quorvane-other");
        EXPECT_TRUE(other.Acquired());
    }
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Quorvane-0123456789AB.lock";
    EXPECT_EQ(QFileInfo(lock).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    first.reset();
    TSingleInstance third("Quorvane-0123456789AB");
    EXPECT_TRUE(third.Acquired());
}

TEST(SingleInstance, AnotherProcessIsRefused) {
    TSingleInstance held("Quorvane-cross-process");
    ASSERT_TRUE(held.Acquired());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits no lock (the file is close-on-exec and flock belongs to the description, which a
        // fresh open does not share); a fresh object in the child must fail.
        TSingleInstance again("Quorvane-cross-process");
        _exit(again.Acquired() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
