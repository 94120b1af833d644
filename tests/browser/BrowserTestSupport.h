// What the browser's window tests share: pictures made on the spot, the browser opened on a folder, the grid
// read as the user sees it, and clicks on its cells.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "browser/UnitBrowse.h"
#include "platform/media/FakeAudioBackend.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"
#include "widgets/TImageMView.h"

// A picture of one colour, its folder made when missing.
inline void MakePicture(const QString& path, int w, int h, QRgb rgb) {
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(rgb);
    ASSERT_TRUE(img.save(path));
}

// Each cell as "top text:bottom text" ("1:a.jpg"), in grid order.
inline QStringList GridNames(const TImageMView& grid) {
    QStringList names;
    for (int i = 0; i < grid.ImageCount(); ++i) names << grid.ImageTopText(i) + ":" + grid.ImageBottomText(i);
    return names;
}

// A left click on a cell, brought into view first.
inline void ClickCell(TImageMView& grid, int index, Qt::KeyboardModifiers modifiers = {}) {
    grid.EnsureVisible(index);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.CellRect(index).center());
}

// The main window's "Browse", then the folder picked in the browser's tree.
inline TFormBrowse& OpenBrowser(TFormMain& main, const QString& folder) {
    main.ButtonBrowseClick();
    TFormBrowse& b = *FormBrowse;
    b.ShowTreeFolder(folder);
    EXPECT_EQ(b.TreeFolder(), folder);
    return b;
}

// The main window with the sound list (playing into a fake device) and the transition list beside it, as the
// program makes them, shown; the fake device for a test that listens to it.
inline TFakeAudioBackend* OpenProgramWindows(std::unique_ptr<TFormMain>& main,
                                             std::unique_ptr<TFormSound>& sound,
                                             std::unique_ptr<TFormTransitionList>& transitions) {
    main = std::make_unique<TFormMain>(QStringList{});
    sound = std::make_unique<TFormSound>();
    FormSound = sound.get();
    auto fake = std::make_unique<TFakeAudioBackend>();
    TFakeAudioBackend* const device = fake.get();
    sound->MediaPlayer1->SetBackend(std::move(fake));
    transitions = std::make_unique<TFormTransitionList>();
    FormTransitionList = transitions.get();
    main->show();
    QCoreApplication::processEvents();
    return device;
}

// The same windows closed, the main window first: it takes the browser with it.
inline void CloseProgramWindows(std::unique_ptr<TFormMain>& main, std::unique_ptr<TFormSound>& sound,
                                std::unique_ptr<TFormTransitionList>& transitions) {
    main.reset();
    FormSound = nullptr;
    sound.reset();
    FormTransitionList = nullptr;
    transitions.reset();
}
