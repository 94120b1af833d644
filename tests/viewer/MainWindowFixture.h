// The main window started as the program starts it, on a folder of three small pictures, with the sound
// list and the transition list beside it and private settings; messages and modal dialogs are caught.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"
#include "widgets/WindowModes.h"

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(Paths::SettingsFile());
        for (int i = 0; i < 3; ++i) {
            QImage img(40 + i * 10, 30, QImage::Format_RGB32);
            img.fill(QColor(10 + 60 * i, 200 - 50 * i, 90));
            ASSERT_TRUE(img.save(fDir.path() + QString("/img%1.png").arg(i + 1)));
        }
        TApplication::SetExceptionSink([this](const QString& m) { fMessages << m; });
    }
    void TearDown() override {
        SetModalDialogHook(nullptr);
        fMain.reset();
        fSound.reset();
        fTransitions.reset();
        TApplication::SetExceptionSink(nullptr);
    }
    void Start(const QStringList& args) {
        fMain = std::make_unique<TFormMain>(args);
        fSound = std::make_unique<TFormSound>();
        FormSound = fSound.get();
        fTransitions = std::make_unique<TFormTransitionList>();
        FormTransitionList = fTransitions.get();
        WindowsMade();
        fMain->show();
        // The deferred start runs from the event loop once the window is shown.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Runs once the windows are made, before the main window is shown and its start runs.
    virtual void WindowsMade() {}
    void StoreOption(const QString& key, const QString& value) {
        TIniFile ini(Paths::SettingsFile());
        ini.WriteString("Options", key, value);
        ini.UpdateFile();
    }

    QTemporaryDir fDir;
    QStringList fMessages;
    std::unique_ptr<TFormMain> fMain;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormTransitionList> fTransitions;
};
