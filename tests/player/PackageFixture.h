// Package bytes built part by part, as the writer lays them out, for the reader and player tests.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "player/Unit1.h"
#include "show/SettingsStore.h"
#include "show/SlidePackage.h"

namespace SlidePackage {

inline QByteArray Png(QColor color = QColor(0x20, 0x80, 0xC0), int w = 3, int h = 2) {
    TIEBitmap b(w, h);
    b.Fill(color);
    QByteArray out;
    EXPECT_TRUE(TImageIO::EncodeToMemory(b, ioPNG, out, nullptr));
    return out;
}

struct TBuilder {
    QByteArray bytes = QByteArray("TEMPLATE") + QByteArray(92, 't');
    QStringList index;
    QStringList entries;

    qint64 Pos() const { return bytes.size(); }
    void Ini(const QByteArray& text = "[Options]\nShowDelay=500\n") {
        index << QStringLiteral("INI=%1").arg(Pos());
        bytes += text;
        index << QStringLiteral("IMAGE=%1").arg(Pos());
    }
    void Record(const QByteArray& picture, bool params = true, const QString& rotation = QString(),
                int intervalMs = 1000) {
        const qint64 start = Pos();
        bytes += StreamHeaderBytes(ioPNG, quint32(picture.size())) + picture;
        const qint64 end = Pos();
        if (params) {
            TParamsBlock p;
            p.FileType = ioPNG;
            p.FileName = QStringLiteral("/pictures/a.png");
            bytes += EncodeParamsBlock(p);
        }
        entries << FormatImageEntry(start, end, rotation, QStringLiteral("0"), intervalMs);
    }
    QByteArray Finish(std::function<void(QByteArray&, qint64)> tamper = {}) {
        if (!entries.isEmpty()) index << QStringLiteral("IMAGEPOS=") + entries.join(u',');
        QByteArray out = bytes;
        const qint64 indexOffset = out.size();
        out += EncodeLines(index) + IndexOffsetBytes(indexOffset) + MarkerBytes();
        if (tamper) tamper(out, indexOffset);
        return out;
    }
};

} // namespace SlidePackage

// Tests that write their packages into a folder of their own.
class TPackageFolderTest : public ::testing::Test {
protected:
    QString Put(const QByteArray& bytes, const QString& name = QStringLiteral("show.exe")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

// Player tests also start from default settings and an empty user store.
class TPlayerTestBase : public TPackageFolderTest {
protected:
    void SetUp() override {
        Settings = TSettings();
        SwitchedOffList.clear();
        TimedAtClose = false;
        QFile::remove(Paths::SettingsFile());
        QDir().mkpath(Paths::ExtractFilePath(Paths::SettingsFile()));
    }
    void TearDown() override { QFile::remove(Paths::SettingsFile()); }
};

// Shows a player window and waits until its show has started: a package show starts once the window has its
// full-screen size, which the platform reports some time after the window asked for it.
inline void ShowPlayer(TFormMain& form) {
    form.show();
    QCoreApplication::processEvents();
    if (form.InPackageMode()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Timer1->isActive() || !form.isVisible(); }, 60000))
            << "the show did not start";
    }
}
