// The options dialog from the main window's Options command: every setting shown and stored back unchanged,
// every control edited, Cancel after the controls that write at once, the effect box with the transition
// list, the previews, what the main window takes over afterwards, and the dialog as a language file sizes it.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "TestFiles.h"
#include "platform/core/Colors.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "transitions/TIETransitionEffects.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitOptions.h"
#include "widgets/HelpPages.h"
#include "widgets/StandardDialogs.h"

// Readable failures: keys and texts as text.
void PrintTo(const QMap<QString, QString>& keys, std::ostream* os) {
    // Google Test prints a failed EXPECT_EQ's QMap values through this overload, one indented
    // key=value line per entry, instead of as raw bytes.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        *os << "\n  " << it.key().toStdString() << "=" << it.value().toStdString();
}

namespace {
// Every stored key and its text, as the store would write the settings now.
QMap<QString, QString> StoredKeys() {
    // TimedAtClose is copied from Settings.Timed before writing, so every snapshot is written with
    // the two agreeing at that moment.
    TimedAtClose = Settings.Timed;
    // The ini object is given no file; WriteSettings fills it in memory and each section and key
    // is read back out of it.
    TIniFile ini;
    WriteSettings(ini);
    QMap<QString, QString> keys;
    // Keys are joined as section/key, so "Options" and "ZoomFilter" give "Options/ZoomFilter" as
    // the expectations spell them.
    for (const QString& section : ini.Sections())
        for (const QString& key : ini.Keys(section))
            keys.insert(section + u'/' + key, ini.ReadString(section, key, QString()));
    return keys;
}

// The keys whose text differs between two snapshots, with the text after.
QMap<QString, QString> Changed(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    // A key missing from before reads as an empty string, so a new key counts only if its text is
    // not empty; keys that vanish in after are not reported. Example: before {A=1, B=2}, after
    // {A=1, B=3, C=""} gives {B=3}.
    QMap<QString, QString> changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    return changed;
}

// Each test gets a main window from the fixture plus a throwaway language file in the program
// folder.
class OptionsDialogTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A second language beside the program, named for this process (tests run side by side); "Open"
        // becomes "Offen" in it.
        fLanguageName = QString("Testing%1.lng").arg(QCoreApplication::applicationPid());
        // fLanguageName is the bare file name the language list shows and Settings.Language holds;
        // fLanguage is the full path for writing and removing it.
        fLanguage = Paths::ProgramFolder() + fLanguageName;
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        // The file is UTF-16LE with a byte order mark and CRLF line ends; the tests that expect
        // "Offen" on the main window's Open button rely on its one caption.
        ASSERT_TRUE(WriteAll(fLanguage, encoder(QStringLiteral("[LngCaptions]\r\nOpen=Offen\r\n"))));
    }
    void TearDown() override {
        // The language file is removed before the fixture's own teardown, so no run leaves one
        // behind in the program folder.
        QFile::remove(fLanguage);
        MainWindowFixture::TearDown();
    }
    // Runs the Options command; answer sees the dialog once it is shown and answers OK or Cancel. Nested
    // dialogs go to nested.
    void RunOptions(const std::function<bool(TFormOptions&)>& answer,
                    const std::function<bool(QDialog&)>& nested = {}) {
        // A TFormOptions goes to answer; any other modal dialog goes to nested, or is answered
        // false (Cancel) when no nested handler was given.
        SetModalDialogHook([&](QDialog& dialog) {
            if (auto* options = dynamic_cast<TFormOptions*>(&dialog)) return answer(*options);
            return nested ? nested(dialog) : false;
        });
        // The full command runs here, including what it does with the main window's position and
        // size before and after the dialog.
        fMain->ButtonOptionsClick();
    }
    // Shows the dialog on its own (the window placement steps of the command stay out).
    void ShowOptions(const std::function<bool(TFormOptions&)>& answer,
                     const std::function<bool(QDialog&)>& nested = {}) {
        SetModalDialogHook([&](QDialog& dialog) {
            if (auto* options = dynamic_cast<TFormOptions*>(&dialog)) return answer(*options);
            return nested ? nested(dialog) : false;
        });
        // The dialog is built with the main window as parent and run through the same hook, so
        // only the dialog's own load and store steps take part.
        TFormOptions options(fMain.get());
        ExecModal(options);
    }

    // Bare name of the language written in SetUp.
    QString fLanguageName;
    // Full path of that file.
    QString fLanguage;
};

// A value other than the default for every setting the dialog shows.
void NonDefaultSettings(TSettings& s, const QString& language) {
    s.Forward = false;
    s.Revers = true;
    s.Random = false;
    s.Repeat = false;
    s.Timed = true;
    // Kept as it is: the test expects 1234 back at OK rather than the 1200 the rounded field would
    // give.
    s.ShowDelay = 1234; // shown as 1.2 and kept as it is
    s.ImagesPerSlide = true;
    s.AdjustOrientation = false;
    // Mode 1 shows the synchronise box checked and the slide delay field disabled.
    s.SoundSynhroMode = 1;
    s.EnableTransition = false;
    // Kept as it is: the field shows 1000 seconds, yet OK stores 2000000 back unchanged.
    s.Duration = 2000000; // beyond what the field shows
    // Shown in the effect box as the entry that starts with "77 - ".
    s.Effect = 77;
    s.Reduce = false;
    s.Enlarge = true;
    // Shown in the filter box as "Best Speed".
    s.ZoomFilter = 9;
    s.SoundEnable = true;
    // With UseSkin true, the skin box is enabled and shows "MxSkin31" for index 6.
    s.SkinIndex = 6;
    s.UseSkin = true;
    s.UseBackground = true;
    s.BackgroundImage = true;
    s.BackgroundColor = 0x123456;
    s.BackgroundColor2 = 0x654321;
    s.BackgroundImageFile = "/pictures/back.jpg";
    s.BackgroundImageMode = 2;
    s.BackgroundColorFull = clBtnFace; // a system colour stays one
    s.backcolor_auto = false;
    s.Language = language;
    s.ShowThePromptBar = false;
    s.SmallButtons = true;
    s.OneCopy = true;
    s.WindowState = 2;
    s.PanoramaMode = true;
    s.PanToRight = false;
    s.PanToLeft = true;
    s.ZoomMode = true;
    s.ZoomIn = false;
    s.ZoomOut = true;
    s.ZoomVal = 40;
    s.ShowCaption = true;
    s.CaptionSelection = 2;
    s.GlobalCaption = "Holiday";
    s.CaptionFontName = "Liberation Serif";
    s.CaptionFontSize = 14;
    s.CaptionColor = 0x0000FF;
    // The style characters go by position; the tests show the first is bold, the second italic and
    // the third underline, so "1010" gives a bold, underlined sample and italic alone is "0100".
    s.CaptionFontStyle = "1010";
    s.CaptionFontStyleSet = StyleFromString("1010");
    s.wmi_enable = true;
    s.WatermarkEnable = true;
}

// If OK stores any key back differently from how it was loaded, the test fails and names that key.
TEST_F(OptionsDialogTest, EveryControlShowsItsSettingAndOkStoresItBack) {
    Start({fDir.path()});
    // The language written in SetUp is set here so the language box has a name it can show.
    NonDefaultSettings(Settings, fLanguageName);
    // Snapshot before the dialog; a changed key after OK means a control showed its setting
    // differently from how it was loaded.
    const QMap<QString, QString> before = StoredKeys();
    struct Shown {
        const char* control;
        std::function<bool(TFormOptions&)> holds;
    };
    // Each row names a control and checks what it shows; the name goes into the failure message,
    // so every row fails on its own.
    const Shown shown[] = {
        {"Reverse", [](TFormOptions& o) { return o.Reverse->isChecked() && !o.Forward->isChecked(); }},
        {"Repeat", [](TFormOptions& o) { return !o.Repeat->isChecked(); }},
        {"GroupChange", [](TFormOptions& o) { return o.GroupChange.ItemIndex() == 1; }},
        {"Edit1", [](TFormOptions& o) { return o.Edit1->value() == 1.2; }},
        {"RadioImagerPerSlide", [](TFormOptions& o) { return o.RadioImagerPerSlide.ItemIndex() == 1; }},
        {"AutoRotate", [](TFormOptions& o) { return !o.AutoRotate->isChecked(); }},
        {"CheckBoxSynchro",
         [](TFormOptions& o) { return o.CheckBoxSynchro->isChecked() && !o.Edit1->isEnabled(); }},
        {"CheckTrans", [](TFormOptions& o) { return !o.CheckTrans->isChecked() && !o.Effect->isEnabled(); }},
        {"EditDuration", [](TFormOptions& o) { return o.EditDuration->value() == 1000.0; }},
        {"Effect", [](TFormOptions& o) { return o.Effect->currentText().startsWith("77 - "); }},
        {"Reduce", [](TFormOptions& o) { return !o.Reduce->isChecked() && o.Enlarge->isChecked(); }},
        {"ZoomFilterBox", [](TFormOptions& o) { return o.ZoomFilterBox->currentText() == "Best Speed"; }},
        {"SoundEnable", [](TFormOptions& o) { return o.SoundEnable->isChecked(); }},
        {"ComboBoxSkin",
         [](TFormOptions& o) {
             return o.ComboBoxSkin->currentText() == "MxSkin31" && o.ComboBoxSkin->isEnabled();
         }},
        {"GroupBoxBack",
         [](TFormOptions& o) { return o.CheckBoxBachground->isChecked() && !o.GroupBoxBack->isHidden(); }},
        {"RadioButtonImage", [](TFormOptions& o) { return o.RadioButtonImage->isChecked(); }},
        {"PanelColor", [](TFormOptions& o) { return PanelColorOf(o.PanelColor) == ColorToQColor(0x123456); }},
        {"FilenameEdit1", [](TFormOptions& o) { return o.FilenameEdit1->text() == "/pictures/back.jpg"; }},
        {"RadioGroupMode", [](TFormOptions& o) { return o.RadioGroupMode.ItemIndex() == 2; }},
        {"chkbxAuto",
         [](TFormOptions& o) { return !o.chkbxAuto->isChecked() && !o.PanelColor3->isHidden(); }},
        {"BoxLang", [this](TFormOptions& o) { return o.BoxLang->currentText() == fLanguageName; }},
        {"Label6", [](TFormOptions& o) { return o.Label6->isHidden(); }},
        {"CheckBoxPrompt", [](TFormOptions& o) { return !o.CheckBoxPrompt->isChecked(); }},
        {"CheckBoxSmallBut", [](TFormOptions& o) { return o.CheckBoxSmallBut->isChecked(); }},
        {"CheckBoxOneCopy", [](TFormOptions& o) { return o.CheckBoxOneCopy->isChecked(); }},
        {"ComboWindowState", [](TFormOptions& o) { return o.ComboWindowState->currentIndex() == 2; }},
        {"BoxPanMode",
         [](TFormOptions& o) {
             return o.BoxPanMode->isChecked() && !o.CheckBoxRight1->isChecked() &&
                    o.CheckBoxLeft1->isChecked();
         }},
        {"BoxZoomMode",
         [](TFormOptions& o) {
             return o.BoxZoomMode->isChecked() && !o.CheckBoxZoomIn->isChecked() &&
                    o.CheckBoxZoomOut->isChecked();
         }},
        {"ZoomSpinEdit", [](TFormOptions& o) { return o.ZoomSpinEdit->value() == 40; }},
        {"CheckBoxCaptions", [](TFormOptions& o) { return o.CheckBoxCaptions->isChecked(); }},
        {"Selection", [](TFormOptions& o) { return o.Selection.ItemIndex() == 2; }},
        {"EditGlobal", [](TFormOptions& o) { return o.EditGlobal->text() == "Holiday"; }},
        {"LabelFontName",
         [](TFormOptions& o) {
             return o.LabelFontName->text() == "Liberation Serif" && o.LabelFontSize->text() == "14" &&
                    o.Sample->font().bold() && o.Sample->font().underline() && !o.Sample->font().italic();
         }},
        {"CheckBoxImageWatermark", [](TFormOptions& o) { return o.CheckBoxImageWatermark->isChecked(); }},
        {"CheckBoxTextWatermark", [](TFormOptions& o) { return o.CheckBoxTextWatermark->isChecked(); }},
    };
    // Every row is checked while the dialog is open, and the dialog is then closed with OK.
    ShowOptions([&](TFormOptions& o) {
        for (const Shown& row : shown) EXPECT_TRUE(row.holds(o)) << row.control;
        return true;
    });
    // Empty means every key came back with the same text, including the delay and duration the
    // fields showed differently.
    EXPECT_EQ(Changed(before, StoredKeys()), (QMap<QString, QString>{}));
}

// Values the dialog cannot show as they are; OK replaces them with what the controls hold.
TEST_F(OptionsDialogTest, OkStoresTheNormalisedFormOfOddValues) {
    Start({fDir.path()});
    struct Case {
        std::function<void(TSettings&)> set;
        QMap<QString, QString> stored; // the keys that change at OK, and their text
    };
    // ZoomFilter 0 and 9 survive, while 4 and 7 both come back as 5; effect 208 becomes 0, a zero
    // duration becomes 1000, synchro mode 2 becomes 1, and a language that is gone becomes empty.
    const Case cases[] = {
        {[](TSettings& s) { s.ZoomFilter = 0; }, {}},
        {[](TSettings& s) { s.ZoomFilter = 9; }, {}},
        {[](TSettings& s) { s.ZoomFilter = 4; }, {{"Options/ZoomFilter", "5"}}},
        {[](TSettings& s) { s.ZoomFilter = 7; }, {{"Options/ZoomFilter", "5"}}},
        {[](TSettings& s) { s.Effect = 208; }, {{"Options/Effect", "0"}}},
        {[](TSettings& s) { s.Duration = 0; }, {{"Options/Duration", "1000"}}},
        {[](TSettings& s) { s.SoundSynhroMode = 2; }, {{"Options/Sound Synhro Mode", "1"}}},
        {[](TSettings& s) { s.Language = "Missing.lng"; }, {{"Options/Language", ""}}},
        // A stored picture file selects nothing while the dialog loads, and the caption bar stays off.
        {[](TSettings& s) { s.BackgroundImageFile = "/pictures/back.jpg"; }, {}},
    };
    // Each case starts from the same copy of the settings, so no case leaks into the next.
    const TSettings defaults = Settings;
    for (const Case& c : cases) {
        Settings = defaults;
        c.set(Settings);
        const QMap<QString, QString> before = StoredKeys();
        ShowOptions([](TFormOptions&) { return true; });
        // The failure message lists the keys the case expected to change.
        EXPECT_EQ(Changed(before, StoredKeys()), c.stored) << c.stored.keys().join(',').toStdString();
    }
}

TEST_F(OptionsDialogTest, EachEditedControlIsStored) {
    Start({fDir.path()});
    // The nested hook gives this one colour to every colour dialog, so each colour setting the
    // edits reach is expected to equal it.
    const QColor picked(10, 200, 30);
    const QFont font = [] {
        QFont f("Liberation Mono");
        f.setPointSize(16);
        f.setItalic(true);
        return f;
    }();
    // The colour and font dialogs the buttons open.
    auto nested = [&](QDialog& dialog) {
        // The nested dialogs are filled in and answered true, the same as OK.
        if (auto* colors = dynamic_cast<QColorDialog*>(&dialog)) colors->setCurrentColor(picked);
        if (auto* fonts = dynamic_cast<QFontDialog*>(&dialog)) fonts->setCurrentFont(font);
        return true;
    };
    // Each row edits one control or group and checks the setting it must leave once the dialog is
    // closed with OK.
    struct Edit {
        const char* control;
        std::function<void(TFormOptions&)> edit;
        std::function<bool(const TSettings&)> stored;
    };
    const Edit edits[] = {
        {"Random", [](TFormOptions& o) { o.Random->click(); },
         [](const TSettings& s) { return s.Random && !s.Forward && !s.Revers; }},
        {"Repeat", [](TFormOptions& o) { o.Repeat->click(); }, [](const TSettings& s) { return !s.Repeat; }},
        {"GroupChange", [](TFormOptions& o) { o.GroupChange.Item(1)->click(); },
         [](const TSettings& s) { return s.Timed; }},
        {"Edit1", [](TFormOptions& o) { o.Edit1->setValue(32.3); },
         [](const TSettings& s) { return s.ShowDelay == 32300; }},
        {"EditDuration", [](TFormOptions& o) { o.EditDuration->setValue(130.7); },
         [](const TSettings& s) { return s.Duration == 130700; }},
        {"RadioImagerPerSlide", [](TFormOptions& o) { o.RadioImagerPerSlide.Item(1)->click(); },
         [](const TSettings& s) { return s.ImagesPerSlide; }},
        {"AutoRotate", [](TFormOptions& o) { o.AutoRotate->click(); },
         [](const TSettings& s) { return !s.AdjustOrientation; }},
        {"CheckBoxSynchro", [](TFormOptions& o) { o.CheckBoxSynchro->click(); },
         [](const TSettings& s) { return s.SoundSynhroMode == 1; }},
        {"Effect",
         [](TFormOptions& o) {
             // setCurrentIndex does not emit activated, which Qt sends only for a user's choice,
             // so the signal is emitted by hand as a click in the list would.
             o.Effect->setCurrentIndex(12);
             emit o.Effect->activated(12);
         },
         [](const TSettings& s) { return s.Effect == 12; }},
        {"Reduce", [](TFormOptions& o) { o.Reduce->click(); }, [](const TSettings& s) { return !s.Reduce; }},
        {"Enlarge", [](TFormOptions& o) { o.Enlarge->click(); },
         [](const TSettings& s) { return s.Enlarge; }},
        {"ZoomFilterBox", [](TFormOptions& o) { o.ZoomFilterBox->setCurrentIndex(0); },
         [](const TSettings& s) { return s.ZoomFilter == 0; }},
        {"SkinCheckBox",
         [](TFormOptions& o) {
             // The skin box is switched on before the skin is chosen; the expectation wants both
             // UseSkin and index 7.
             o.SkinCheckBox->click();
             o.ComboBoxSkin->setCurrentIndex(7);
         },
         [](const TSettings& s) { return s.UseSkin && s.SkinIndex == 7; }},
        {"CheckBoxBachground", [](TFormOptions& o) { o.CheckBoxBachground->click(); },
         [](const TSettings& s) { return s.UseBackground; }},
        {"ButtonColor", [](TFormOptions& o) { o.ButtonColor->click(); },
         [&](const TSettings& s) {
             // Choosing a colour also leaves the background as a colour, not a picture.
             return s.BackgroundColor == QColorToColor(picked) && !s.BackgroundImage;
         }},
        {"ButtonColor2", [](TFormOptions& o) { o.ButtonColor2->click(); },
         [&](const TSettings& s) { return s.BackgroundColor2 == QColorToColor(picked); }},
        {"RadioGroupMode", [](TFormOptions& o) { o.RadioGroupMode.Item(1)->click(); },
         [](const TSettings& s) { return s.BackgroundImageMode == 1; }},
        {"chkbxAuto",
         [](TFormOptions& o) {
             // Auto is switched off before the third colour button is clicked, and the stored
             // colour must be the picked one.
             o.chkbxAuto->click();
             o.ButtonColor3->click();
         },
         [&](const TSettings& s) {
             return !s.backcolor_auto && s.BackgroundColorFull == QColorToColor(picked);
         }},
        {"BoxLang",
         [this](TFormOptions& o) { o.BoxLang->setCurrentIndex(o.BoxLang->findText(fLanguageName)); },
         [this](const TSettings& s) { return s.Language == fLanguageName; }},
        {"CheckBoxPrompt", [](TFormOptions& o) { o.CheckBoxPrompt->click(); },
         [](const TSettings& s) { return !s.ShowThePromptBar; }},
        {"CheckBoxSmallBut", [](TFormOptions& o) { o.CheckBoxSmallBut->click(); },
         [](const TSettings& s) { return s.SmallButtons; }},
        {"CheckBoxOneCopy", [](TFormOptions& o) { o.CheckBoxOneCopy->click(); },
         [](const TSettings& s) { return s.OneCopy; }},
        {"ComboWindowState", [](TFormOptions& o) { o.ComboWindowState->setCurrentIndex(2); },
         [](const TSettings& s) { return s.WindowState == 2; }},
        {"Panorama",
         [](TFormOptions& o) {
             o.BoxPanMode->click();
             o.CheckBoxRight1->click();
             o.CheckBoxLeft1->click();
         },
         [](const TSettings& s) { return s.PanoramaMode && !s.PanToRight && s.PanToLeft; }},
        {"Zoom",
         [](TFormOptions& o) {
             o.BoxZoomMode->click();
             o.CheckBoxZoomIn->click();
             o.CheckBoxZoomOut->click();
             o.ZoomSpinEdit->setValue(60);
         },
         [](const TSettings& s) { return s.ZoomMode && !s.ZoomIn && s.ZoomOut && s.ZoomVal == 60; }},
        {"CheckBoxCaptions", [](TFormOptions& o) { o.CheckBoxCaptions->click(); },
         [](const TSettings& s) { return s.ShowCaption; }},
        {"Selection",
         [](TFormOptions& o) {
             // Item 3 is the selection whose text comes from EditGlobal, which is then set.
             o.Selection.Item(3)->click();
             o.EditGlobal->setText("Trip");
         },
         [](const TSettings& s) { return s.CaptionSelection == 3 && s.GlobalCaption == "Trip"; }},
        {"BitBtnFont", [](TFormOptions& o) { o.BitBtnFont->click(); },
         [&](const TSettings& s) {
             // A 16-point italic font gives "0100" and a size of 16; the caption colour equals the
             // picked colour as well, so the font button's path also goes through the colour
             // dialog the hook answers.
             return s.CaptionFontName == "Liberation Mono" && s.CaptionFontSize == 16 &&
                    s.CaptionFontStyle == "0100" && s.CaptionFontStyleSet == TFontStyles{fsItalic} &&
                    s.CaptionColor == QColorToColor(picked);
         }},
        {"Watermarks",
         [](TFormOptions& o) {
             o.CheckBoxImageWatermark->click();
             o.CheckBoxTextWatermark->click();
         },
         [](const TSettings& s) { return s.wmi_enable && s.WatermarkEnable; }},
    };
    ShowOptions(
        [&](TFormOptions& o) {
            // All edits run in the one dialog in table order before a single OK, so each row also
            // checks that later edits leave earlier ones in place.
            for (const Edit& e : edits) e.edit(o);
            return true;
        },
        nested);
    // Each row is checked on its own against the settings kept after OK.
    for (const Edit& e : edits) EXPECT_TRUE(e.stored(Settings)) << e.control;
    // The main window has the new caption font at once.
    EXPECT_EQ(fMain->LabelCaption->font().family(), "Liberation Mono");
    // The caption label's height is twice the font's point size plus 8, which for 16 points is 40.
    EXPECT_EQ(fMain->LabelCaption->height(), 16 * 2 + 8);
}

// Seconds shown in the fields become milliseconds by rounding to the nearest tenth: 32.3 as a
// double is just under 32.3, so 32.3 times 1000 truncated would give 32299, not 32300.
TEST_F(OptionsDialogTest, TimesAreExactTenths) {
    struct Case {
        double seconds;
        int ms;
    };
    for (const Case& c : {Case{32.3, 32300}, Case{0.1, 100}, Case{130.7, 130700}, Case{1000.0, 1000000}})
        EXPECT_EQ(ShownSecondsToMs(c.seconds), c.ms) << c.seconds;
}

TEST_F(OptionsDialogTest, CancelKeepsOnlyWhatTheControlsWroteAtOnce) {
    // Stored before Start so the show runs with synchronised sound, which the dialog must stop.
    StoreOption("Sound Synhro Mode", "1");
    Start({fDir.path()});
    fMain->ButtonStartClick();
    ASSERT_TRUE(fMain->ShowRunning());
    // Set in memory before the snapshot, so they never count as changed; what is checked is that
    // they reach the store and the window after Cancel.
    Settings.OneCopy = true;
    Settings.Language = fLanguageName;
    // A track number other than -1, so resetting it to -1 can be seen.
    CurrentTrack = 2;
    const QString song = fDir.path() + "/song.wav";
    const QMap<QString, QString> before = StoredKeys();
    RunOptions(
        [&](TFormOptions& o) {
            // Switching transitions off is stored even though the dialog is cancelled.
            o.CheckTrans->click();
            // Turning sound on takes effect at once, and the current track drops to -1.
            o.SoundEnable->click();
            EXPECT_TRUE(Settings.SoundEnable);
            EXPECT_EQ(CurrentTrack, -1);
            o.SoundEnable->click();
            o.ButtonSound->click(); // the sound list comes back with a track: sound goes on
            EXPECT_TRUE(o.SoundEnable->isChecked());
            o.ZoomSpinEdit->setValue(55);
            // Typing "x" into the picture file field and clicking it writes a file name ending in
            // x and turns the picture background on at once.
            QTest::keyClicks(o.FilenameEdit1, "x");
            QTest::mouseClick(o.FilenameEdit1, Qt::LeftButton);
            // The transition list opens through the nested hook, which checks one entry and
            // answers OK.
            o.TransButton->click();
            // Controls that are stored at OK only.
            o.Repeat->click();
            o.Edit1->setValue(9.9);
            // false answers Cancel.
            return false;
        },
        [&](QDialog& dialog) {
            // The sound dialog is given a track before it closes, so the sound box comes back
            // checked.
            if (&dialog == FormSound) FormSound->ListView1->addItem(song);
            if (&dialog == FormTransitionList)
                FormTransitionList->TransList->item(207)->setCheckState(Qt::Checked);
            return true;
        });
    // The file name the picture field wrote, read once the dialog is gone.
    const QString file = Settings.BackgroundImageFile;
    // The command records where the window is before the dialog, and puts it back there after.
    QMap<QString, QString> changed = Changed(before, StoredKeys());
    // The command stores the window's position and size around the dialog, so those four keys are
    // left out of the comparison.
    for (const char* key : {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight"})
        changed.remove(QStringLiteral("Options/") + key);
    // The stored width is the window's real width once the command has put the window back.
    EXPECT_EQ(Settings.WindowWidth, fMain->width());
    // Only the controls that write at once appear; Repeat and the delay, which are stored at OK,
    // do not. The switched-off list is compared as the exact text stored.
    EXPECT_EQ(changed, (QMap<QString, QString>{
                           {"Options/Enable Transition", "0"},
                           {"Options/Sound Enable", "1"},
                           {"Options/ZoomVal", "55"},
                           {"Options/Background Image", "1"},
                           {"Options/Background Image File", file},
                           {"Options/Switched off Transition", "241,242,243,244,245,246,247,248,249"},
                           {"Options/Timed", "0"}}));
    EXPECT_TRUE(file.endsWith("x"));
    // After Cancel as after OK: OneCopy is in the store, the language applies, the synchronised show stops.
    TIniFile stored(Paths::SettingsFile());
    EXPECT_EQ(stored.ReadString("Options", "OneCopy", ""), "1");
    // The language set in memory before the dialog was applied: "Offen" comes from the file
    // written in SetUp.
    EXPECT_EQ(fMain->ButtonOpen->text(), "Offen");
    EXPECT_FALSE(fMain->ShowRunning());
    EXPECT_FALSE(fMain->Timer1->isActive());
    EXPECT_EQ(CurrentTrack, -1);
}

// The effect box has 240 entries: "0 - RANDOM" first, then numbered effects with 208 left out, so
// index and number agree up to 207, index 208 shows 209 and index 239 shows 240.
TEST_F(OptionsDialogTest, EffectBoxFollowsTheListAndThePreview) {
    Start({fDir.path()});
    // Effect 5 is stored before the dialog loads.
    Settings.Effect = 5;
    int lists = 0;
    RunOptions(
        [&](TFormOptions& o) {
            EXPECT_EQ(o.Effect->count(), 240);
            EXPECT_EQ(o.Effect->itemText(0), "0 - RANDOM");
            EXPECT_TRUE(o.Effect->itemText(207).startsWith("207 - "));
            EXPECT_TRUE(o.Effect->itemText(208).startsWith("209 - "));
            EXPECT_TRUE(o.Effect->itemText(239).startsWith("240 - "));
            EXPECT_TRUE(o.Effect->currentText().startsWith("5 - "));
            // The user's choice survives the list's OK while its effect stays on, not the stored one.
            o.Effect->setCurrentIndex(12);
            o.TransButton->click();
            EXPECT_TRUE(o.Effect->currentText().startsWith("12 - "));
            // List item 11 is effect 12, one below its number; with it switched off, the box falls
            // back to index 0, RANDOM.
            o.TransButton->click(); // this time effect 12 is switched off
            EXPECT_EQ(o.Effect->currentIndex(), 0);
            // Effect 214 is previewed as 1, for the chosen duration.
            o.EditDuration->setValue(0.5);
            // The entry is found by its prefix because indexes past 207 do not match effect
            // numbers.
            o.Effect->setCurrentIndex(o.Effect->findText("214 - ", Qt::MatchStartsWith));
            emit o.Effect->activated(o.Effect->currentIndex());
            EXPECT_EQ(o.PreviewEffect(), 1);
            EXPECT_EQ(o.Preview1->title(), "Preview: 1");
            EXPECT_EQ(o.ImageView1->Transition()->Transition(), TIETransitionType(1));
            // 0.5 seconds in the duration field gives a 500 ms preview.
            EXPECT_EQ(o.ImageView1->Transition()->Duration(), 500);
            // The timer repeats the preview at the slide delay, never faster than 100 ms.
            EXPECT_EQ(o.Edit1->minimum(), 0.1);
            // Qt clamps a spin box value to its minimum, so 0 becomes 0.1 and the timer interval
            // becomes 100 ms.
            o.Edit1->setValue(0);
            o.Timer1Timer();
            EXPECT_EQ(o.Timer1->interval(), 100);
            // Without transitions the preview says so.
            o.CheckTrans->click();
            o.NextSlide();
            EXPECT_EQ(o.Preview1->title(), "Preview: : None");
            return false;
        },
        [&lists](QDialog& dialog) {
            // The first showing of the list changes nothing; the second switches effect 12 off.
            if (++lists == 2) FormTransitionList->TransList->item(11)->setCheckState(Qt::Unchecked);
            // The list dialog is answered OK and any other nested dialog Cancel.
            return &dialog == FormTransitionList;
        });
}

TEST_F(OptionsDialogTest, PanAndZoomPreviewsRunTheSlideMotion) {
    Start({fDir.path()});
    // The rectangles the previews and the slides share.
    EXPECT_EQ(ZoomRects(400, 300, 25, 1).end, QRect(QPoint(50, 37), QPoint(349, 261)));
    EXPECT_EQ(PanRects(10, 3, 1.5, 0).start.width(), 5); // 4.5 rounds away from zero
    RunOptions([](TFormOptions& o) {
        // Each of the four preview buttons must start the same pan-zoom run on the second view:
        // 4000 ms with smoothing 96.
        for (QPushButton* button : {o.ButtonPreview1, o.ButtonPreview2, o.ButtonPreview3, o.ButtonPreview4}) {
            button->click();
            const TIETransitionEffects* engine = o.ImageView2->Transition();
            EXPECT_TRUE(o.ImageView2->TransitionRunning()) << button->objectName().toStdString();
            EXPECT_EQ(engine->Transition(), iettPanZoom);
            EXPECT_EQ(engine->Duration(), 4000);
            EXPECT_EQ(engine->Params().PanZoomSmoothing, 96);
        }
        return false;
    });
}

// The background must apply whichever way the skin is set, and the picture the window shows must
// stay.
TEST_F(OptionsDialogTest, BackgroundAppliesWithSkinOnOrOffAndThePictureStays) {
    Start({fDir.path()});
    for (bool skin : {false, true}) {
        RunOptions([skin](TFormOptions& o) {
            // The skin box is clicked only when its state differs from the case, so each case sets
            // it to the state being tested.
            if (o.SkinCheckBox->isChecked() != skin) o.SkinCheckBox->click();
            // The background box is clicked only when it is off, so the second pass does not
            // switch it off again.
            if (!o.CheckBoxBachground->isChecked()) o.CheckBoxBachground->click();
            return true;
        });
        // A colour background is drawn as a gradient from the stored first colour.
        EXPECT_EQ(fMain->ImageView1->Background(), ColorToQColor(Settings.BackgroundColor)) << skin;
        EXPECT_EQ(fMain->ImageView1->BackgroundStyle(), TImageView::iebsGradient) << skin;
        // The loaded picture stays in the view after the background changes.
        EXPECT_FALSE(fMain->ImageView1->IEBitmap().IsEmpty()) << skin;
    }
}

TEST_F(OptionsDialogTest, HelpOpensTheDialogsPagesThroughTheHelpOpener) {
    Start({fDir.path()});
    // The pages are looked for beside the program; they are made once there when the build has none.
    QDir().mkpath(HelpFolder());
    for (const char* page : {"options_dialog_box.htm", "transitionlist.htm"}) {
        if (!QFile::exists(HelpFolder() + page)) {
            ASSERT_TRUE(WriteAll(HelpFolder() + page, "<html></html>"));
        }
    }
    QStringList opened;
    // The hook records each page's file name and returns true, so no browser is opened.
    SetHelpBrowser([&](const QUrl& url) {
        opened << url.fileName();
        return true;
    });
    RunOptions(
        [](TFormOptions& o) {
            o.BtnHelp->click();
            o.TransButton->click();
            return false;
        },
        [](QDialog& dialog) {
            // The list's own Help button is clicked while the list is open; its page must come
            // second.
            if (&dialog == FormTransitionList) FormTransitionList->BtnHelp->click();
            return false;
        });
    // The hook captures opened by reference, so it is removed before the list goes out of scope.
    SetHelpBrowser(nullptr);
    EXPECT_EQ(opened, QStringList({"options_dialog_box.htm", "transitionlist.htm"}));
}

TEST_F(OptionsDialogTest, ATestLanguageSetsFontsSizesItemsAndNumbersOfTheRunningDialog) {
    // A language file in the data folder that sets control sizes, fonts and items, and translated
    // captions and steps.
    const QString name = QString("Layout%1.lng").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(Paths::DataFolder()));
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The items entry has padded names and a trailing comma; the test expects three trimmed items
    // and no empty fourth one.
    ASSERT_TRUE(WriteAll(Paths::DataFolder() + name,
                         encoder(QStringLiteral("[LngControls]\r\n"
                                                "BitBtnFont.Width=300\r\n"
                                                "BtnCancel.Font.Name=Courier\r\n"
                                                "BtnOk.Font.Size=14\r\n"
                                                "ComboWindowState.Items= Normal , Minimiert ,Maximiert,\r\n"
                                                "[Translations]\r\n"
                                                "FormOptions.Caption=Einstellungen\r\n"
                                                "FormOptions.EditDuration.Increment=0.5\r\n"))));
    StoreOption("Language", name);
    Start({fDir.path()});
    RunOptions([](TFormOptions& o) {
        // The tab page holding BitBtnFont is found by walking up its parents and brought to the
        // front, so its size is laid out before it is read.
        for (QWidget* w = o.BitBtnFont; w; w = w->parentWidget())
            if (o.PageControl1->indexOf(w) >= 0) o.PageControl1->setCurrentWidget(w);
        QCoreApplication::processEvents();
        EXPECT_EQ(o.windowTitle(), "Einstellungen");
        EXPECT_EQ(o.BitBtnFont->width(), 300);
        EXPECT_EQ(o.BtnCancel->font().family(), "Courier");
        // 14 points at 96 dpi is 14 × 96 / 72 ≈ 18.7, which becomes 19 pixels.
        EXPECT_EQ(o.BtnOk->font().pixelSize(), 19); // 14 points at 96 dpi
        EXPECT_EQ(o.ComboWindowState->count(), 3);
        EXPECT_EQ(o.ComboWindowState->itemText(1), "Minimiert");
        // The translated items do not reset the choice, because the setting is loaded after the
        // translation.
        EXPECT_EQ(o.ComboWindowState->currentIndex(), Settings.WindowState); // loaded after the translation
        EXPECT_DOUBLE_EQ(o.EditDuration->singleStep(), 0.5);
        EXPECT_DOUBLE_EQ(o.Edit1->singleStep(), 0.1) << "the form-qualified entry is this form's field only";
        return false;
    });
    // The file is removed only when the test gets this far; a failed ASSERT above leaves it
    // behind.
    QFile::remove(Paths::DataFolder() + name);
}

// Language files in the user's data folder must be listed with the program's own and chosen like
// them.
TEST_F(OptionsDialogTest, LanguageFilesOfTheUsersDataFolderAreListedChosenAndApplied) {
    // The template written by "Get Language" and a translation made from it, both in the data folder.
    const QString mine = QString("Mine%1.lng").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(Paths::DataFolder()));
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(
        WriteAll(Paths::DataFolder() + mine, encoder(QStringLiteral("[LngCaptions]\r\nOpen=Auf\r\n"))));
    // A file named Native.lng that translates a caption back to English.
    ASSERT_TRUE(WriteAll(Paths::DataFolder() + "Native.lng",
                         encoder(QStringLiteral("[Translations]\r\nFormMain.ButtonOpen.Caption=Open\r\n"))));
    Start({fDir.path()});

    // The stored language shown and kept by OK, however the store wrote it; a file that is gone is not.
    struct Case {
        QString stored;
        QString shown;
        QString kept;
    };
    // A stored path is shown by file name alone, a stored name is matched whatever its case, and a
    // name with no file is shown and kept as empty.
    const Case cases[] = {
        {"Native.lng", "Native.lng", "Native.lng"},
        {mine, mine, mine},
        {"/old/place/" + mine, mine, mine},
        {mine.toUpper(), mine, mine},
        {fLanguageName, fLanguageName, fLanguageName},
        {"Missing.lng", "", ""},
    };
    // Each case runs the whole command and closes it with OK, then checks what OK kept.
    for (const Case& c : cases) {
        Settings.Language = c.stored;
        QStringList listed;
        RunOptions([&](TFormOptions& o) {
            for (int i = 0; i < o.BoxLang->count(); ++i) listed << o.BoxLang->itemText(i);
            EXPECT_EQ(o.BoxLang->currentText(), c.shown) << c.stored.toStdString();
            return true;
        });
        EXPECT_EQ(Settings.Language, c.kept) << c.stored.toStdString();
        // Each file is listed exactly once in every case, whichever is selected.
        EXPECT_EQ(listed.count(mine), 1);
        EXPECT_EQ(listed.count("Native.lng"), 1);
        EXPECT_EQ(listed.count(fLanguageName), 1);
    }

    // Chosen in the list, the user's own language applies to the main window at once.
    RunOptions([&](TFormOptions& o) {
        // Choosing from the list alone is enough; OK must then store the choice and apply it to
        // the main window.
        o.BoxLang->setCurrentIndex(o.BoxLang->findText(mine));
        return true;
    });
    EXPECT_EQ(Settings.Language, mine);
    // "Auf" comes from the user's file in the data folder.
    EXPECT_EQ(fMain->ButtonOpen->text(), "Auf");
    QFile::remove(Paths::DataFolder() + mine);
    QFile::remove(Paths::DataFolder() + "Native.lng");
}

// Only .lng files are listed. English.lng comes first, and a name present in both folders appears
// once. The rest are sorted without regard to case, so A, b, Deutsch, Native.
TEST(OptionsLanguages, EnglishFirstThenTheOthersOfBothFoldersOnceSorted) {
    QTemporaryDir own, program;
    for (const char* name : {"b.lng", "English.lng", "A.lng", "c.txt"})
        ASSERT_TRUE(WriteAll(program.path() + "/" + name, "x"));
    for (const char* name : {"Deutsch.lng", "b.lng", "English.lng", "Native.lng"})
        ASSERT_TRUE(WriteAll(own.path() + "/" + name, "x"));
    EXPECT_EQ(LanguageFileNames({own.path(), program.path()}),
              (QStringList{"English.lng", "A.lng", "b.lng", "Deutsch.lng", "Native.lng"}));
    // With a folder that does not exist, the list still holds English.lng.
    EXPECT_EQ(LanguageFileNames({program.path() + "/none"}), QStringList{"English.lng"});
}
TEST_F(OptionsDialogTest, OneCopyBoxShowsWhatTheNextStartDoes) {
    // The box and the start-up's single-instance test read the same stored value with the same default.
    for (const char* stored : {"", "0", "1"}) {
        SCOPED_TRACE(stored);
        // The settings file is removed so the empty case has no OneCopy key at all and shows the
        // default.
        QFile::remove(Paths::SettingsFile());
        // A non-empty case writes its value before the window starts.
        if (*stored) StoreOption("OneCopy", stored);
        Start({fDir.path()});
        const bool nextStart = ReadOneCopyEarly();
        // Starts as the opposite of the expected value, so a dialog that never runs fails the
        // check.
        bool shown = !nextStart;
        RunOptions([&](TFormOptions& o) {
            shown = o.CheckBoxOneCopy->isChecked();
            return false;
        });
        EXPECT_EQ(shown, nextStart);
        // Cancel must not write OneCopy, so the early read must give the same answer afterwards.
        EXPECT_EQ(ReadOneCopyEarly(), nextStart) << "Cancel changed what the next start does";
        // The main window is closed before the next case starts a new one.
        fMain->close();
    }
}

// A language file asks for a 20000 by 20000 dialog.
TEST_F(OptionsDialogTest, ALanguageFileCannotMakeTheDialogLargerThanItsScreen) {
    const QString name = QString("Huge%1.lng").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(Paths::DataFolder()));
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(WriteAll(Paths::DataFolder() + name,
                         encoder(QStringLiteral("[Translations]\r\nFormOptions.Width=20000\r\n"
                                                "FormOptions.Height=20000\r\n"))));
    StoreOption("Language", name);
    Start({fDir.path()});
    RunOptions([](TFormOptions& o) {
        QCoreApplication::processEvents();
        // The available area leaves out taskbars and docks, so the whole frame must fit inside it.
        const QRect area = o.screen()->availableGeometry();
        const QRect frame = o.frameGeometry();
        EXPECT_LE(frame.width(), area.width()) << "on a screen " << area.width() << " wide";
        EXPECT_LE(frame.height(), area.height()) << "on a screen " << area.height() << " high";
        // The OK and Cancel buttons must lie wholly inside the available area, so the dialog can
        // still be answered.
        for (QWidget* button : {static_cast<QWidget*>(o.BtnOk), static_cast<QWidget*>(o.BtnCancel)})
            EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                << button->objectName().toStdString() << " off the screen";
        return false;
    });
    QFile::remove(Paths::DataFolder() + name);
}
} // namespace
