// The single-instance lock: one holder at a time, released with its object.
#include "platform/core/SingleInstance.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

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

TEST(SingleInstance, AnotherProcessSeesTheLock) {
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Quorvane-cross-process.lock";
    // flock(1) from util-linux tries the same lock from another process; exit code 3 means "held elsewhere".
    auto otherProcessTries = [&] {
        return QProcess::execute("flock", {"--nonblock", "--conflict-exit-code", "3", lock, "true"});
    };
    {
        TSingleInstance held("Quorvane-cross-process");
        ASSERT_TRUE(held.Acquired());
        EXPECT_EQ(otherProcessTries(), 3);
    }
    EXPECT_EQ(otherProcessTries(), 0) << "released with its object";
}

TEST(SingleInstance, RefusedWhileAnotherProcessHoldsIt) {
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Quorvane-held-elsewhere.lock";
    QProcess holder;
    holder.start("flock", {"--no-fork", lock, "sh", "-c", "echo ready; exec sleep 600"});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readAll().trimmed(), "ready");
    {
        TSingleInstance second("Quorvane-held-elsewhere");
        EXPECT_FALSE(second.Acquired());
    }
    holder.kill();
    holder.waitForFinished();
    TSingleInstance after("Quorvane-held-elsewhere");
    EXPECT_TRUE(after.Acquired());
}
