// Settings files with values no window can use, loaded as the program starts: the slide changes, the options
// dialog and the text overlay dialog see them within their ranges.
#include <QLabel>
#include <QPushButton>

#include "show/SettingsStore.h"
#include "transitions/TIETransitionEffects.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitOptions.h"
#include "viewer/UnitText.h"

namespace {

class SettingsRangesTest : public MainWindowFixture {};

TEST_F(SettingsRangesTest, AnEffectBeyondTheTransitionsChangesSlidesWithTheLastOne) {
    for (const char* stored : {"300", "250", "65535"}) {
        StoreOption("Effect", stored);
        StoreOption("Duration", "20000"); // still running when it is looked at
        Start({fDir.path()});
        EXPECT_EQ(Settings.Effect, 249) << stored;
        fMain->ButtonRightClick();
        ASSERT_TRUE(fMain->ImageView1->TransitionRunning()) << stored;
        EXPECT_EQ(fMain->ImageView1->Transition()->Transition(), TIETransitionType(249)) << stored;
        fMain.reset();
    }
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
