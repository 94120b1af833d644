// The player's settings: its default differences, the zoom filter kept as stored, the music-synchronised
// rule in both modes, the clamps on packaged values, and the write-back of its own keys only.
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "player/PlayerSettings.h"
#include "show/SettingsStore.h"

namespace {

// Settings, SwitchedOffList, TimedAtClose and PackageMode are globals shared by every test. The
// fixture resets them and deletes the settings file, so no stored value carries over between
// tests.
class PlayerSettingsTest : public ::testing::Test {
protected:
    // Loops in the tests call SetUp again before each case, so one case cannot leak into the next.
    void SetUp() override {
        Settings = TSettings();
        SwitchedOffList.clear();
        TimedAtClose = false;
        PackageMode = false;
        QFile::remove(Paths::SettingsFile());
        // The settings folder is created so that a save can write the file without first making
        // the path.
        QDir().mkpath(Paths::ExtractFilePath(Paths::SettingsFile()));
    }
    void TearDown() override {
        QFile::remove(Paths::SettingsFile());
        PackageMode = false;
    }
    // Builds an in-memory store from INI text with no file behind it, so reading never touches the
    // disk.
    static TIniFile Store(const QString& text) {
        TIniFile store;
        store.LoadFromText(text);
        return store;
    }
};

} // namespace

// The same defaults must come out standalone and in package mode. SetUp runs at the start of each
// pass to clear the previous pass's globals.
TEST_F(PlayerSettingsTest, EmptyStore_PlayerDefaults) {
    for (const bool package : {false, true}) {
        SetUp();
        PackageMode = package;
        TIniFile store;
        ReadPlayerSettings(store);
        EXPECT_TRUE(Settings.PanoramaMode);
        EXPECT_EQ(Settings.ZoomFilter, 4);
        EXPECT_EQ(Settings.txt_fsize, 8);
        EXPECT_TRUE(Settings.SwitchedOffTransition.isEmpty());
        EXPECT_TRUE(SwitchedOffList.isEmpty());
        EXPECT_FALSE(Settings.ShowTheSplashScreen);
        EXPECT_EQ(Settings.WebGalleryFolder, Paths::ProgramFolder());
        EXPECT_EQ(Settings.LastFolder, Paths::PicturesFolder());
        // The defaults shared with the main program stay.
        EXPECT_EQ(Settings.ShowDelay, 3000);
        EXPECT_TRUE(Settings.Repeat);
    }
}

// Each stored key replaces the player's default. For example, "Switched off Transition=3,4"
// becomes the two-item list "3", "4".
TEST_F(PlayerSettingsTest, StoredValuesWinOverPlayerDefaults) {
    TIniFile store =
        Store(QStringLiteral("[Options]\nPanoramaMode=0\nZoomFilter=5\nSwitched off Transition=3,4\n"
                             "Show the Splash Screen=1\n[Text]\ntxt_fsize=20\n[WebGallery]\nFolder=/g/\n"));
    ReadPlayerSettings(store);
    EXPECT_FALSE(Settings.PanoramaMode);
    EXPECT_EQ(Settings.ZoomFilter, 5);
    EXPECT_EQ(SwitchedOffList, (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_TRUE(Settings.ShowTheSplashScreen);
    EXPECT_EQ(Settings.txt_fsize, 20);
    EXPECT_EQ(Settings.WebGalleryFolder, QStringLiteral("/g/"));
}

// The player keeps and saves ZoomFilter 4 as stored. Reading the same file with the main program's
// ReadSettings yields 5 instead.
TEST_F(PlayerSettingsTest, ZoomFilterFourStaysFourAndIsWrittenBack) {
    TIniFile store = Store(QStringLiteral("[Options]\nZoomFilter=4\n"));
    ReadPlayerSettings(store);
    EXPECT_EQ(Settings.ZoomFilter, 4);
    SavePlayerSettings();
    EXPECT_EQ(TIniFile(Paths::SettingsFile())
                  .ReadInteger(QStringLiteral("Options"), QStringLiteral("ZoomFilter"), 0),
              4);
    // The main program reads the same value as Lanczos.
    TIniFile again(Paths::SettingsFile());
    ReadSettings(again);
    EXPECT_EQ(Settings.ZoomFilter, 5);
}

// "Info Ini Error=1" switches on the report of a failed save. The size limit of 256 makes the save
// fail with "File too large". The hook collects the message instead of showing it.
TEST_F(PlayerSettingsTest, SaveThatFailsNamesTheFileAndTheReason) {
    const QByteArray stored = "[Options]\nInfo Ini Error=1\n";
    ASSERT_TRUE(WriteAll(Paths::SettingsFile(), stored));
    LoadPlayerSettings();
    ASSERT_TRUE(Settings.InfoIniError);
    QStringList told;
    // The hook is global, so the old one is put back before the checks below, which may fail and
    // end the test.
    const auto oldHook = SettingsMessageHook;
    SettingsMessageHook = [&](const QString& m) { told << m; };
    {
        TFileSizeLimit full(256);
        ASSERT_TRUE(full.Set());
        SavePlayerSettings();
    }
    SettingsMessageHook = oldHook;
    // Exactly one message: its first line is the heading, and it names the file and the system's
    // reason.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].section(u'\n', 0, 0), QStringLiteral("Error saving INI data"));
    EXPECT_TRUE(told[0].contains(Paths::SettingsFile())) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("File too large"))) << told[0].toStdString();
    // The failed save leaves the stored bytes exactly as they were, not cut short or half written.
    EXPECT_EQ(ReadAll(Paths::SettingsFile()), stored);
}

// With "Sound Synhro Mode" on, a standalone player clears Repeat and Timed even though they are
// stored as 1. In package mode it keeps both.
TEST_F(PlayerSettingsTest, MusicSynchronisedShow_RepeatKeptOnlyInPackageMode) {
    const QString text = QStringLiteral("[Options]\nSound Synhro Mode=1\nRepeat=1\nTimed=1\n");
    TIniFile standalone = Store(text);
    ReadPlayerSettings(standalone);
    EXPECT_FALSE(Settings.Repeat);
    EXPECT_FALSE(Settings.Timed);

    // SetUp clears the standalone half's results before the package-mode half.
    SetUp();
    PackageMode = true;
    TIniFile package = Store(text);
    ReadPlayerSettings(package);
    EXPECT_TRUE(Settings.Repeat);
    EXPECT_TRUE(Settings.Timed);
}

// Each case stores one value in package mode and reads one field back. ShowDelay is kept between
// 100 and 24 x 3600 x 1000 = 86,400,000. Duration -5 gives 0 but 5 gives 500, so its lower end is
// not one plain clamp. Effect 300 falls to 0, while 249 stays.
TEST_F(PlayerSettingsTest, PackagedValuesAreClamped) {
    struct Case {
        const char* line;
        std::function<int()> field;
        int expected;
    };
    const Case cases[] = {
        {"[Options]\nShowDelay=0", [] { return Settings.ShowDelay; }, 100},
        {"[Options]\nShowDelay=-7", [] { return Settings.ShowDelay; }, 100},
        {"[Options]\nShowDelay=2000000000", [] { return Settings.ShowDelay; }, 24 * 3600 * 1000},
        {"[Options]\nShowDelay=250", [] { return Settings.ShowDelay; }, 250},
        {"[Options]\nDuration=-5", [] { return Settings.Duration; }, 0},
        {"[Options]\nDuration=99999999", [] { return Settings.Duration; }, 60000},
        {"[Options]\nDuration=5", [] { return Settings.Duration; }, 500},
        {"[Options]\nSkinIndex=99", [] { return Settings.SkinIndex; }, 8},
        {"[Options]\nSkinIndex=-1", [] { return Settings.SkinIndex; }, 0},
        {"[Options]\nEffect=300", [] { return Settings.Effect; }, 0}, // no transition: random
        {"[Options]\nEffect=249", [] { return Settings.Effect; }, 249},
        {"[Options]\nCaption Font size=0", [] { return Settings.CaptionFontSize; }, 1},
        {"[Text]\ntxt_fsize=100000", [] { return Settings.txt_fsize; }, 500},
        {"[Text]\ntxt_transp=999", [] { return Settings.txt_transp; }, 255},
        {"[Watermark]\nFont size=-3", [] { return Settings.WatermarkFontSize; }, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        PackageMode = true;
        // The trailing newline ends the single key line of each case.
        TIniFile store = Store(QString::fromLatin1(c.line) + u'\n');
        ReadPlayerSettings(store);
        EXPECT_EQ(c.field(), c.expected) << c.line;
    }
}

// Any folder part is stripped, whether split by / or by \. The name is kept only when it ends in
// .lng in any letter case. Otherwise, and for an empty name or a bare ".lng", English.lng is used.
TEST_F(PlayerSettingsTest, PackagedLanguageIsABareLngName) {
    struct Case {
        const char* stored;
        const char* expected;
    } cases[] = {{"Deutsch.lng", "Deutsch.lng"},
                 {"../../etc/passwd.lng", "passwd.lng"},
                 {"C:\\Program Files\\Quorvane\\Francais.LNG", "Francais.LNG"},
                 {"/etc/passwd", "English.lng"},
                 {"", "English.lng"},
                 {".lng", "English.lng"}};
    for (const Case& c : cases) {
        SetUp();
        PackageMode = true;
        TIniFile store =
            Store(QStringLiteral("[Options]\nLanguage=") + QString::fromLatin1(c.stored) + u'\n');
        ReadPlayerSettings(store);
        EXPECT_EQ(Settings.Language, QString::fromLatin1(c.expected)) << c.stored;
    }
}

// A standalone save writes only the player's own keys. WindowWidth is set to 99 but stays 1234 in
// the file, AVICodec and txt_dynfont are untouched, and PanoramaMode, PosLeft and Timed (from
// TimedAtClose) are written.
TEST_F(PlayerSettingsTest, StandAloneSave_OnlyThePlayersKeys) {
    {
        TIniFile store(Paths::SettingsFile());
        store.WriteString(QStringLiteral("Options"), QStringLiteral("WindowWidth"), QStringLiteral("1234"));
        store.WriteString(QStringLiteral("Options"), QStringLiteral("AVICodec"), QStringLiteral("xvid"));
        store.WriteString(QStringLiteral("Text"), QStringLiteral("txt_dynfont"), QStringLiteral("0"));
        store.UpdateFile();
    }
    LoadPlayerSettings();
    Settings.WindowWidth = 99;
    Settings.PanoramaMode = false;
    Settings.PosLeft = 77;
    TimedAtClose = true;
    SavePlayerSettings();
    TIniFile after(Paths::SettingsFile());
    EXPECT_EQ(after.ReadString(QStringLiteral("Options"), QStringLiteral("WindowWidth"), {}),
              QStringLiteral("1234"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Options"), QStringLiteral("AVICodec"), {}),
              QStringLiteral("xvid"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Text"), QStringLiteral("txt_dynfont"), {}),
              QStringLiteral("0"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Options"), QStringLiteral("PanoramaMode"), {}),
              QStringLiteral("0"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Options"), QStringLiteral("PosLeft"), {}),
              QStringLiteral("77"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Options"), QStringLiteral("Timed"), {}), QStringLiteral("1"));
    EXPECT_FALSE(after.ValueExists(QStringLiteral("Options"), QStringLiteral("Info Ini Error")));
    EXPECT_FALSE(after.ValueExists(QStringLiteral("Options"), QStringLiteral("ProjectFilter")));

    // Into an empty store the player writes its 124 keys.
    QFile::remove(Paths::SettingsFile());
    // Counted over every section, a save into no file at all writes exactly 124 keys.
    SavePlayerSettings();
    TIniFile fresh(Paths::SettingsFile());
    int keys = 0;
    for (const QString& section : fresh.Sections()) keys += int(fresh.Keys(section).size());
    EXPECT_EQ(keys, 124);
}
