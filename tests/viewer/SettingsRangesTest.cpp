// Settings with values no window can use, from a settings file, the keys or the command line: the slide
// changes, the options dialog, the text overlay dialog and the saved settings see them within their ranges.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "show/SettingsStore.h"
#include "show/UnitTransitionList.h"
#include "transitions/TIETransitionEffects.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitOptions.h"
#include "viewer/UnitText.h"

namespace {

class SettingsRangesTest : public MainWindowFixture {};

TEST_F(SettingsRangesTest, AnEffectBeyondTheTransitionsIsRandomOnTheSlidesAndInOptions) {
    for (const char* stored : {"300", "250", "65535", "-4"}) {
        StoreOption("Effect", stored);
        StoreOption("Duration", "20000"); // still running when it is looked at
        Start({fDir.path()});
        EXPECT_EQ(Settings.Effect, 0) << stored;
        // Slides change with the transitions left switched on; the last one is switched off by default.
        for (int i = 0; i < 4; ++i) {
            fMain->ButtonRightClick();
            ASSERT_TRUE(fMain->ImageView1->TransitionRunning()) << stored;
            const int effect = int(fMain->ImageView1->Transition()->Transition());
            EXPECT_FALSE(SwitchedOffList.contains(QString::number(effect))) << stored << ": " << effect;
            fMain->ImageView1->AbortTransition();
        }
        QString shown;
        SetModalDialogHook([&](QDialog& dialog) {
            if (auto* options = dynamic_cast<TFormOptions*>(&dialog)) shown = options->Effect->currentText();
            return int(QDialog::Accepted);
        });
        fMain->ButtonOptionsClick();
        EXPECT_EQ(shown, "0 - RANDOM") << stored;
        EXPECT_EQ(Settings.Effect, 0) << stored;
        SetModalDialogHook(nullptr);
        fMain.reset();
    }
}

TEST_F(SettingsRangesTest, DelayAndPageStayInTheStoresRangesFromKeysAndSwitchesAndAreSavedSo) {
    // Eight Ctrl+Left from 3000 ms reach the slide timer's floor and stay there.
    Start({fDir.path()});
    for (int i = 0; i < 8; ++i) {
        fMain->TimerKeyTimer(); // the 100 ms guard has passed
        QTest::keyClick(fMain.get(), Qt::Key_Left, Qt::ControlModifier);
    }
    EXPECT_EQ(Settings.ShowDelay, MinShowDelay);
    fMain->close();
    EXPECT_EQ(TIniFile(Paths::SettingsFile()).ReadString("Options", "ShowDelay", ""), "100");
    fMain.reset();

    // Ctrl+Right at a day stays at a day.
    StoreOption("ShowDelay", QString::number(MaxShowDelay));
    Start({fDir.path()});
    fMain->TimerKeyTimer();
    QTest::keyClick(fMain.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Settings.ShowDelay, MaxShowDelay);
    fMain.reset();

    // The switches: no 0 ms show, no page of 2000 pictures across that shows nothing.
    Start({fDir.path(), "/showdelay=0", "/thumbwidth=2000", "/thumbheight=-1"});
    EXPECT_EQ(Settings.ShowDelay, MinShowDelay);
    EXPECT_EQ(Settings.ThumbWidth, 100);
    fMain->close();
    TIniFile saved(Paths::SettingsFile());
    EXPECT_EQ(saved.ReadString("Options", "ShowDelay", ""), "100");
    EXPECT_EQ(saved.ReadString("Options", "ThumbWidth", ""), "100");
    EXPECT_EQ(saved.ReadString("Options", "ThumbHeight", ""), "3");
}

TEST_F(SettingsRangesTest, AStoredOverlayFontSizeOf0IsShownAndStoredAs14) {
    TIniFile ini(Paths::SettingsFile());
    ini.WriteString("Text", "txt_fsize", "0");
    ini.UpdateFile();
    Start({fDir.path()});
    QString shown;
    SetModalDialogHook([&](QDialog& dialog) {
        if (auto* options = dynamic_cast<TFormOptions*>(&dialog)) {
            options->BitBtnTextWatermark->click();
            return int(QDialog::Rejected);
        }
        if (auto* text = dynamic_cast<TFormText*>(&dialog)) shown = text->LabelFontSize->text();
        return int(QDialog::Accepted);
    });
    fMain->ButtonOptionsClick();
    EXPECT_EQ(shown, "14");
    EXPECT_EQ(Settings.txt_fsize, 14);
}

} // namespace
