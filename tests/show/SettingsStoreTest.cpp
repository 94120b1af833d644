// The settings store: read rules, defaults of a first run, the written file, merging and failure reporting.
#include "show/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <limits>

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

namespace {
// The parent folder is made first so a file can be placed in a folder that does not exist yet.
// ASSERT_TRUE in a void helper ends only the helper, not the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(WriteAll(path, bytes));
}

// Builds a store in memory from text, without touching any file.
TIniFile Store(const QString& text) {
    TIniFile ini;
    ini.LoadFromText(text);
    return ini;
}

// The test data folder: from the test environment, else beside this source (Qt's test library knows where).
QString TestDataFolder() {
    // qEnvironmentVariable gives an empty string when QV_TEST_DATA is unset, and the golden file
    // is then looked up from the root.
    return qEnvironmentVariable("QV_TEST_DATA");
}

// The list a load from an empty store must produce, in this order.
const QStringList kDefaultSwitchedOff{"208", "241", "242", "243", "244", "245", "246", "247", "248", "249"};

class SettingsStoreTest : public ::testing::Test {
protected:
    // The settings functions work on these globals, so each test resets them to keep values from
    // leaking between tests. TempDir is the per-test temporary folder, which SettingsIniPath
    // builds on.
    void SetUp() override {
        Settings = TSettings{};
        SwitchedOffList.clear();
        TimedAtClose = false;
        TempDir = fTemp.path();
        MyDocumentsDir = QStringLiteral("/home/tester/Documents/");
        DefaultBackgroundFile = Paths::ProgramFolder() + "back4.jpg";
        // Each test starts with no stored file, and TearDown removes it again.
        QFile::remove(Paths::SettingsFile());
        fMessages.clear();
        // Messages go into fMessages instead of being shown, so tests can count them and check
        // their text.
        SettingsMessageHook = [this](const QString& m) { fMessages.append(m); };
    }
    void TearDown() override { QFile::remove(Paths::SettingsFile()); }

    // Reads one key of the section "Options" from a store holding only it.
    void ReadOptions(const QString& lines) {
        // An empty argument gives an empty Options section, so every key reads its default.
        TIniFile ini = Store("[Options]\n" + lines + "\n");
        ReadSettings(ini);
    }

    // Made before SetUp runs; its folder goes away with the fixture.
    QTemporaryDir fTemp;
    QStringList fMessages;
};
} // namespace

// Stored values under 100 are multiplied by 100 (5 gives 500, 99 gives 9900). 100 and above stay,
// negatives become 0, 70000 is held to 60000, and a missing key gives 1000. INT_MIN reads as 0,
// not as an overflowed product.
TEST_F(SettingsStoreTest, Read_DurationBelow100IsTimes100) {
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {{"5", 500}, {"99", 9900},       {"100", 100},    {"0", 0},
                 {"-3", 0},  {"-2147483648", 0}, {"70000", 60000}};
    for (const Case& c : cases) {
        ReadOptions(QStringLiteral("Duration=") + c.stored);
        EXPECT_EQ(Settings.Duration, c.expected) << c.stored;
    }
    ReadOptions("");
    EXPECT_EQ(Settings.Duration, 1000);
}

// Settings files are outside data: numbers that size, place or time something are held to what can be shown.
TEST_F(SettingsStoreTest, Read_NumbersAtTheIntegerLimitsAreClamped) {
    struct Case {
        const char* section;
        const char* key;
        // A pointer to member, so Settings.*c.field reads the field each case names with one loop.
        int TSettings::*field;
        int low, high;
    } cases[] = {
        {"Options", "ShowDelay", &TSettings::ShowDelay, 100, 86400000},
        {"Options", "Caption Font size", &TSettings::CaptionFontSize, 1, 200},
        {"Options", "ThumbWidth", &TSettings::ThumbWidth, 1, 100},
        {"Options", "WindowWidth", &TSettings::WindowWidth, 0, 100000},
        {"Options", "WindowLeft", &TSettings::WindowLeft, -100000, 100000},
        {"Text", "txt_x", &TSettings::txt_x, -100000, 100000},
        {"Text", "txt_fsize", &TSettings::txt_fsize, 0, 500}, // 0 is shown as 14 by the overlay dialog
        {"Options", "Effect", &TSettings::Effect, 0, 0},      // 250 and on are no transition: random
        {"Watermark", "wmi_y", &TSettings::wmi_y, -100000, 100000},
        {"Watermark", "Font size", &TSettings::WatermarkFontSize, 1, 500},
    };
    // Each extreme goes into a fresh store holding only that key. The sign of the text picks the
    // bound: "2147483647" must read as high and "-2147483648" as low. Effect has both bounds 0, so
    // both extremes read as 0.
    for (const Case& c : cases) {
        for (const char* extreme : {"2147483647", "-2147483648"}) {
            TIniFile store;
            store.WriteString(c.section, c.key, extreme);
            ReadSettings(store);
            EXPECT_EQ(Settings.*c.field, extreme[0] == '-' ? c.low : c.high) << c.key << " = " << extreme;
        }
    }
}

// The print measures read finite and within their ranges, bounded before they are narrowed to single
// precision; a value that is no finite number is the key's default.
TEST_F(SettingsStoreTest, Read_FloatsAreFiniteAndWithinTheirRanges) {
    // Cases are read from separate stores. NaN and both infinities give the key's default: 0 for
    // margins, 6 for width, 4 for height, 1 for gamma. Finite values are clamped: 1e308 and 1e39
    // become 1000 rather than a float infinity, gamma tops at 10, negative margins and gamma
    // become 0, and width or height at or below zero become 0.0001.
    struct Case {
        const char* key;
        const char* stored;
        float TSettings::*field;
        float expected;
    } cases[] = {
        {"PrinterMarginTop", "nan", &TSettings::PrinterMarginTop, 0.0f},
        {"PrinterMarginTop", "inf", &TSettings::PrinterMarginTop, 0.0f},
        {"PrinterMarginTop", "1e308", &TSettings::PrinterMarginTop, 1000.0f},
        {"PrinterMarginTop", "-2.5", &TSettings::PrinterMarginTop, 0.0f},
        {"PrinterMarginTop", "1.25", &TSettings::PrinterMarginTop, 1.25f},
        {"PrinterMarginLeft", "-inf", &TSettings::PrinterMarginLeft, 0.0f},
        {"PrinterMarginRight", "NaN", &TSettings::PrinterMarginRight, 0.0f},
        {"PrinterMarginBottom", "1e39", &TSettings::PrinterMarginBottom, 1000.0f},
        {"PrinterWidth", "inf", &TSettings::PrinterWidth, 6.0f},
        {"PrinterWidth", "1e308", &TSettings::PrinterWidth, 1000.0f},
        {"PrinterWidth", "0", &TSettings::PrinterWidth, 0.0001f},
        {"PrinterHeight", "-inf", &TSettings::PrinterHeight, 4.0f},
        {"PrinterHeight", "-1e308", &TSettings::PrinterHeight, 0.0001f},
        {"PrinterHeight", "15.24", &TSettings::PrinterHeight, 15.24f},
        {"PrinterGamma", "nan", &TSettings::PrinterGamma, 1.0f},
        {"PrinterGamma", "1e308", &TSettings::PrinterGamma, 10.0f},
        {"PrinterGamma", "-1", &TSettings::PrinterGamma, 0.0f},
        {"PrinterGamma", "2.2", &TSettings::PrinterGamma, 2.2f},
    };
    for (const Case& c : cases) {
        TIniFile store;
        store.WriteString("Print", c.key, c.stored);
        ReadSettings(store);
        EXPECT_EQ(Settings.*c.field, c.expected) << c.key << " = " << c.stored;
    }
    // Values set directly (the player's package settings are read the same way) are held alike.
    Settings.PrinterGamma = std::numeric_limits<float>::infinity();
    Settings.PrinterMarginLeft = -std::numeric_limits<float>::infinity();
    Settings.PrinterWidth = std::numeric_limits<float>::quiet_NaN();
    // ClampSettings applies the read rules to values already in Settings: infinite gamma gives 1,
    // -inf margin 0, NaN width 6.
    ClampSettings();
    EXPECT_EQ(Settings.PrinterGamma, 1.0f);
    EXPECT_EQ(Settings.PrinterMarginLeft, 0.0f);
    EXPECT_EQ(Settings.PrinterWidth, 6.0f);
}

// Only the low byte is kept and 4 then becomes 5. 260 has low byte 4 and gives 5; 265 has low byte
// 9 and gives 9. A non-number takes the default 5, while a stored 0 stays 0.
TEST_F(SettingsStoreTest, Read_ZoomFilterKeepsLowByteAndReplaces4With5) {
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {{"4", 5}, {"0", 0}, {"5", 5}, {"9", 9}, {"260", 5}, {"265", 9}, {"junk", 5}};
    for (const Case& c : cases) {
        ReadOptions(QStringLiteral("ZoomFilter=") + c.stored);
        EXPECT_EQ(Settings.ZoomFilter, c.expected) << c.stored;
    }
}

// Positions one to four stand for bold, italic, underline and strikeout, and only '1' sets a flag.
// "1x1" gives bold and underline, and a fifth character is ignored, so "00011" gives strikeout.
// QString::arg fills every %1, so one case sets all three sections' keys.
TEST_F(SettingsStoreTest, Read_StyleTextsGiveSetsAndWriteAlwaysFourCharacters) {
    struct Case {
        const char* stored;
        TFontStyles expected;
        const char* written;
    } cases[] = {
        {"01", {fsItalic}, "0100"},
        {"1111", {fsBold, fsItalic, fsUnderline, fsStrikeOut}, "1111"},
        {"", {}, "0000"},
        {"1x1", {fsBold, fsUnderline}, "1010"},
        {"00011", {fsStrikeOut}, "0001"},
    };
    for (const Case& c : cases) {
        TIniFile ini = Store(QStringLiteral("[Options]\nCaption Font style=%1\n[Text]\ntxt_fstyle=%1\n"
                                            "[Watermark]\nFont style=%1\n")
                                 .arg(c.stored));
        ReadSettings(ini);
        EXPECT_EQ(Settings.CaptionFontStyle, c.stored) << "the text form is held as read";
        EXPECT_EQ(Settings.CaptionFontStyleSet, c.expected) << c.stored;
        EXPECT_EQ(Settings.txt_fstyleSet, c.expected) << c.stored;
        EXPECT_EQ(Settings.WatermarkFontStyleSet, c.expected) << c.stored;
        TIniFile out;
        ASSERT_TRUE(WriteSettings(out));
        EXPECT_EQ(out.ReadString("Options", "Caption Font style", ""), c.written);
        EXPECT_EQ(out.ReadString("Text", "txt_fstyle", ""), c.written);
        EXPECT_EQ(out.ReadString("Watermark", "Font style", ""), c.written);
        EXPECT_EQ(Settings.CaptionFontStyle, c.written) << "writing replaces the text form";
    }
}

// Any nonzero integer is true (2 and -1), 0 is false. "true" and the empty text are no numbers and
// take each key's default: Repeat true, Revers false.
TEST_F(SettingsStoreTest, Read_BooleansAreIntegersAndNonNumbersTakeTheDefault) {
    struct Case {
        const char* stored;
        bool repeat; // default true
        bool revers; // default false
    } cases[] = {
        {"2", true, true}, {"-1", true, true}, {"0", false, false}, {"true", true, false}, {"", true, false}};
    for (const Case& c : cases) {
        ReadOptions(QStringLiteral("Repeat=%1\nRevers=%1").arg(c.stored));
        EXPECT_EQ(Settings.Repeat, c.repeat) << c.stored;
        EXPECT_EQ(Settings.Revers, c.revers) << c.stored;
    }
}

// A set Sound Synhro Mode forces Timed and Repeat off on read, whatever they store; with 0 both
// read as stored.
TEST_F(SettingsStoreTest, Read_SoundSynhroModeClearsTimedAndRepeat) {
    ReadOptions("Sound Synhro Mode=1\nTimed=1\nRepeat=1");
    EXPECT_FALSE(Settings.Timed);
    EXPECT_FALSE(Settings.Repeat);
    EXPECT_EQ(Settings.SoundSynhroMode, 1);
    ReadOptions("Sound Synhro Mode=0\nTimed=1\nRepeat=1");
    EXPECT_TRUE(Settings.Timed);
    EXPECT_TRUE(Settings.Repeat);
}

// Quotes are removed and the space after a comma is dropped. An empty text clears the text field
// but leaves the list alone. Writing still stores the key with an empty value; the "<def>"
// fallback tells an empty value from a missing key.
TEST_F(SettingsStoreTest, Read_SwitchedOffTransitionFillsListOnlyWhenNotEmpty) {
    ReadOptions("Switched off Transition=3, 17,\"208\"");
    EXPECT_EQ(SwitchedOffList, QStringList({"3", "17", "208"}));
    ReadOptions("Switched off Transition=");
    EXPECT_EQ(SwitchedOffList, QStringList({"3", "17", "208"})) << "an empty text leaves the list as it was";
    EXPECT_EQ(Settings.SwitchedOffTransition, "");

    SwitchedOffList.clear();
    ReadOptions("Switched off Transition=");
    EXPECT_TRUE(SwitchedOffList.isEmpty());
    TIniFile out;
    ASSERT_TRUE(WriteSettings(out));
    EXPECT_TRUE(out.ValueExists("Options", "Switched off Transition"));
    EXPECT_EQ(out.ReadString("Options", "Switched off Transition", "<def>"), "");
}

// With no file, paths come from Paths and from the globals set in SetUp: FilePath is
// MyDocumentsDir and the gallery folder lies under it.
TEST_F(SettingsStoreTest, Load_EmptyStoreGivesEveryDefault) {
    LoadSettings();
    const QString program = Paths::ProgramFolder();
    EXPECT_EQ(DefaultBackgroundFile, program + "back4.jpg");
    EXPECT_EQ(SwitchedOffList, kDefaultSwitchedOff);
    EXPECT_EQ(Settings.LastFolder, Paths::PicturesFolder());
    EXPECT_EQ(Settings.LastFolderProject, Paths::PicturesFolder());
    EXPECT_TRUE(Settings.LastFolder.endsWith('/'));
    EXPECT_EQ(Settings.BackgroundImageFile, program + "back4.jpg");
    EXPECT_EQ(Settings.WebGalleryFolder, "/home/tester/Documents/Quorvane/WebGallery");
    EXPECT_EQ(Settings.FilePath, "/home/tester/Documents/");
    EXPECT_EQ(Settings.WatermarkColor, int(0x8000000F));
    EXPECT_EQ(Settings.BackgroundColor, 0xFFDFBF);
    EXPECT_EQ(Settings.ZoomFilter, 5);
    EXPECT_EQ(Settings.Duration, 1000);
    EXPECT_FALSE(Settings.OneCopy);
    EXPECT_FALSE(Settings.InfoIniError);
    EXPECT_EQ(Settings.ProcessCompletedSound, "process_completed.wav");
    EXPECT_EQ(Settings.WatermarkDateTimeFormat, "YYYY:MM:DD HH:MM:SS");
    EXPECT_EQ(Settings.file_mask, "*.*");
    EXPECT_FLOAT_EQ(Settings.PrinterWidth, 6.0f);
    EXPECT_TRUE(Settings.CaptionFontStyleSet.Empty());
    EXPECT_FALSE(QFile::exists(Paths::SettingsFile())) << "loading writes nothing";
}

// The golden file uses placeholders for the machine's folders, which are replaced before
// comparing.
TEST_F(SettingsStoreTest, SaveSettingsToIni_DefaultsMatchGoldenFile) {
    LoadSettings();
    Settings.Timed = true; // a running show is stored from TimedAtClose, which only the close sets
    QString error;
    ASSERT_TRUE(SaveSettingsToIni(&error)) << error.toStdString();
    QString golden = QString::fromUtf8(ReadAll(TestDataFolder() + "/settings_defaults.ini"));
    ASSERT_FALSE(golden.isEmpty());
    golden.replace("@PROGRAM@", Paths::ProgramFolder())
        .replace("@PICTURES@", Paths::PicturesFolder())
        .replace("@DOCUMENTS@", MyDocumentsDir);
    const QString written = QString::fromUtf8(ReadAll(SettingsIniPath()));
    EXPECT_EQ(written, golden);
    // Every key and section header ends with one newline, so removing the five header lines leaves
    // the key count. This holds only while the writer puts no blank lines between sections.
    EXPECT_EQ(written.count('\n') - 5, 149) << "149 keys in five sections";
    // The file is written under TempDir, here the test's temporary folder.
    EXPECT_EQ(SettingsIniPath(), fTemp.path() + "/quorvane.ini");
}

// The written Timed follows TimedAtClose in both directions and ignores Settings.Timed. The second
// write to the same store replaces the key.
TEST_F(SettingsStoreTest, Write_TimedComesFromTimedAtClose) {
    Settings.Timed = false;
    TimedAtClose = true;
    TIniFile out;
    ASSERT_TRUE(WriteSettings(out));
    EXPECT_EQ(out.ReadString("Options", "Timed", ""), "1");
    Settings.Timed = true;
    TimedAtClose = false;
    ASSERT_TRUE(WriteSettings(out));
    EXPECT_EQ(out.ReadString("Options", "Timed", ""), "0");
}

// Saving writes the known keys over the file already there, so an unknown key and a whole unknown
// section survive. Info Ini Error and ProcessCompletedSound are read on load and still hold their
// file values after the save. 78 + 1 counts UnknownKey as the one extra Options key. No message
// means the save succeeded.
TEST_F(SettingsStoreTest, Save_MergeKeepsUnknownKeysAndReadOnlyKeys) {
    WriteBytes(Paths::SettingsFile(), "[Options]\nRepeat=0\nUnknownKey=abc\nInfo Ini Error=1\n"
                                      "ProcessCompletedSound=ding.wav\n[Custom]\nA=1\n");
    LoadSettings();
    EXPECT_TRUE(Settings.InfoIniError);
    EXPECT_EQ(Settings.ProcessCompletedSound, "ding.wav");
    Settings.Repeat = true;
    SaveSettings();
    const TIniFile saved(Paths::SettingsFile());
    EXPECT_EQ(saved.ReadString("Options", "UnknownKey", ""), "abc");
    EXPECT_EQ(saved.ReadString("Options", "Info Ini Error", ""), "1");
    EXPECT_EQ(saved.ReadString("Options", "ProcessCompletedSound", ""), "ding.wav");
    EXPECT_EQ(saved.ReadString("Custom", "A", ""), "1");
    EXPECT_EQ(saved.ReadString("Options", "Repeat", ""), "1");
    EXPECT_EQ(saved.Keys("Options").size(), 78 + 1);
    EXPECT_TRUE(fMessages.isEmpty());
}

// The early read, used before settings are loaded, must give the same answer as a full load.
// WriteOneCopy changes the stored flag in both directions.
TEST_F(SettingsStoreTest, OneCopy_ReadEarlyDefaultsAsTheStore) {
    // Nothing stored: the early read and the store agree (and so do Options and the next start).
    EXPECT_FALSE(ReadOneCopyEarly());
    LoadSettings();
    EXPECT_FALSE(Settings.OneCopy);
    ASSERT_TRUE(WriteOneCopy(true));
    EXPECT_TRUE(ReadOneCopyEarly());
    LoadSettings();
    EXPECT_TRUE(Settings.OneCopy);
    ASSERT_TRUE(WriteOneCopy(false));
    EXPECT_FALSE(ReadOneCopyEarly());
}

// The folder cannot be created because "plain" is a regular file. The error text names the path. A
// message goes to the hook only while InfoIniError is set, and it is the fixed heading line
// followed by the same error text. An empty TempDir also fails with a non-empty error.
TEST_F(SettingsStoreTest, SaveSettingsToIni_FailureIsReported) {
    WriteBytes(fTemp.filePath("plain"), "x");
    TempDir = fTemp.filePath("plain/sub"); // a folder that cannot be made
    QString error;
    EXPECT_FALSE(SaveSettingsToIni(&error));
    EXPECT_TRUE(error.contains("plain/sub")) << error.toStdString();
    EXPECT_TRUE(fMessages.isEmpty()) << "no message while Info Ini Error is off";

    Settings.InfoIniError = true;
    EXPECT_FALSE(SaveSettingsToIni(&error));
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_EQ(fMessages[0], "Error saving INI data\n" + error);

    TempDir.clear();
    EXPECT_FALSE(SaveSettingsToIni(&error));
    EXPECT_FALSE(error.isEmpty());
}

// SaveSettings reports a failure through the hook and does not throw. The old bytes are unchanged
// afterwards, so the stored file is not cut short before the new content is complete. The size
// limit lives only inside each block, so the checks after it read the file without the limit.
TEST_F(SettingsStoreTest, Save_FailedWriteShowsMessageOnceAndKeepsOldStore) {
    const QByteArray old = "[Options]\nRepeat=0\nInfo Ini Error=1\n";
    WriteBytes(Paths::SettingsFile(), old);
    LoadSettings();
    ASSERT_TRUE(Settings.InfoIniError);
    // A full disk: the new file cannot be completed.
    {
        TFileSizeLimit full(256);
        ASSERT_TRUE(full.Set());
        EXPECT_NO_THROW(SaveSettings());
    }
    // The message names the file and the system's reason.
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_EQ(fMessages[0].section(u'\n', 0, 0), "Error saving INI data");
    EXPECT_TRUE(fMessages[0].contains(Paths::SettingsFile())) << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].contains("File too large")) << fMessages[0].toStdString();
    EXPECT_EQ(ReadAll(Paths::SettingsFile()), old) << "nothing half-written";

    fMessages.clear();
    Settings.InfoIniError = false;
    {
        TFileSizeLimit full(256);
        ASSERT_TRUE(full.Set());
        EXPECT_NO_THROW(SaveSettings());
    }
    EXPECT_TRUE(fMessages.isEmpty()) << "silent while Info Ini Error is off";
    EXPECT_EQ(ReadAll(Paths::SettingsFile()), old);
}

// A folder at the file's path makes loading throw EIniError instead of falling back to defaults.
// rmdir is needed because TearDown's QFile::remove does not delete folders.
TEST_F(SettingsStoreTest, Load_UnreadableStoreReachesTheCaller) {
    QDir().mkpath(Paths::SettingsFile()); // a folder where the file should be
    EXPECT_THROW(LoadSettings(), EIniError);
    EXPECT_FALSE(ReadOneCopyEarly()) << "the store's default, as the running program has it";
    QDir().rmdir(Paths::SettingsFile());
}

// The values cover colours with the top bit set, text with '=' and non-ASCII characters, a path
// with spaces, fractional floats and a negative row.
TEST_F(SettingsStoreTest, RoundTrip_NonDefaultRecord) {
    TSettings& s = Settings;
    s.Repeat = false;
    s.Effect = 117;
    s.Duration = 2500;
    s.BackgroundColor = 0x123456;
    s.WatermarkColor = 0x00ABCDEF;
    s.CaptionColor = int(0x80000008);
    s.ZoomFilter = 9;
    s.GlobalCaption = QStringLiteral("Caption = with equals – ünïcode");
    s.CaptionFontStyleSet = {fsBold, fsStrikeOut};
    s.txt_fstyleSet = {fsItalic};
    s.WatermarkText = QStringLiteral("© 2024");
    s.LastFolder = QStringLiteral("/media/photos/2024 trip/");
    s.PrinterMarginTop = 0.1f;
    s.PrinterGamma = 2.2f;
    s.WebGalleryRow = -1;
    s.AutoOrientation = false;
    s.FilePath = QStringLiteral("/srv/video/");
    SwitchedOffList = QStringList({"1", "2"});
    s.SwitchedOffTransition = GetCommaText(SwitchedOffList);
    TimedAtClose = true;
    // The copy keeps the texts to compare against once Settings has been reset.
    const TSettings before = s;
    SaveSettings();

    // Resetting the globals shows that what follows comes from the file alone.
    Settings = TSettings{};
    SwitchedOffList.clear();
    LoadSettings();
    const TSettings& r = Settings;
    EXPECT_FALSE(r.Repeat);
    EXPECT_EQ(r.Effect, 117);
    EXPECT_EQ(r.Duration, 2500);
    EXPECT_EQ(r.BackgroundColor, 0x123456);
    EXPECT_EQ(r.WatermarkColor, 0x00ABCDEF);
    EXPECT_EQ(r.CaptionColor, int(0x80000008));
    EXPECT_EQ(r.ZoomFilter, 9);
    EXPECT_EQ(r.GlobalCaption, before.GlobalCaption);
    EXPECT_EQ(r.CaptionFontStyleSet, TFontStyles({fsBold, fsStrikeOut}));
    // The text forms were never set directly; writing built them from the sets.
    EXPECT_EQ(r.CaptionFontStyle, "1001");
    EXPECT_EQ(r.txt_fstyle, "0100");
    EXPECT_EQ(r.WatermarkText, before.WatermarkText);
    EXPECT_EQ(r.LastFolder, before.LastFolder);
    EXPECT_EQ(r.PrinterMarginTop, 0.1f);
    EXPECT_EQ(r.PrinterGamma, 2.2f);
    EXPECT_EQ(r.WebGalleryRow, -1);
    EXPECT_FALSE(r.AutoOrientation);
    EXPECT_EQ(r.FilePath, before.FilePath);
    // True because TimedAtClose was true at the save.
    EXPECT_TRUE(r.Timed);
    EXPECT_EQ(SwitchedOffList, QStringList({"1", "2"}));

    // A second save of what was loaded changes nothing.
    const QByteArray first = ReadAll(Paths::SettingsFile());
    // Saving what was loaded must give the same bytes, so a load and save round trip adds, drops
    // and reorders nothing.
    SaveSettings();
    EXPECT_EQ(ReadAll(Paths::SettingsFile()), first);
}

// Outside quotes a space also separates items ("a b" gives two), and the spaces around items are
// dropped. A doubled quote inside quotes gives one quote. Empty fields between commas are kept, a
// trailing comma adds an empty item, and every call replaces the whole list, "stale" included.
TEST(SettingsCommaText, ParsesAndQuotesLikeTheListsDo) {
    struct Case {
        const char* text;
        QStringList items;
    } cases[] = {
        {"208,241,242", {"208", "241", "242"}},
        {" a , \"b c\" ,,\"x\"\"y\",", {"a", "b c", "", "x\"y", ""}},
        {"a b", {"a", "b"}},
        {"", {}},
        {"\"\"", {""}},
    };
    QStringList list{"stale"};
    for (const Case& c : cases) {
        SetCommaText(list, c.text);
        EXPECT_EQ(list, c.items) << c.text;
    }
    const QStringList items{"208", "a b", "", "q\"t", "x,y"};
    // Items that are empty or contain a space, comma or quote are quoted. {""} becomes "\"\"" so
    // the item is not lost, while an empty list gives an empty text.
    EXPECT_EQ(GetCommaText(items), "208,\"a b\",,\"q\"\"t\",\"x,y\"");
    SetCommaText(list, GetCommaText(items));
    EXPECT_EQ(list, items);
    EXPECT_EQ(GetCommaText({""}), "\"\"");
    EXPECT_EQ(GetCommaText({}), "");
}

TEST(SettingsColors, ColourValuesAndSystemColours) {
    // Red sits in the low byte and blue in the high one, so 0x123456 is red 0x56, green 0x34, blue
    // 0x12.
    EXPECT_EQ(ColorToQColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(QColorToColor(QColor(0x56, 0x34, 0x12)), 0x123456);
    EXPECT_EQ(ColorToQColor(0xFFDFBF), QColor(0xBF, 0xDF, 0xFF));
    // System colour values resolve through the application's active palette.
    EXPECT_EQ(ColorToQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Active, QPalette::Button));
    EXPECT_TRUE(ColorToQColor(int(0x80000001)).isValid());
    EXPECT_TRUE(IsSystemColor(int(0x8000000F)));
    EXPECT_FALSE(IsSystemColor(0x00FFFFFF));
}

TEST(SettingsStyles, StyleTextConversions) {
    EXPECT_EQ(StyleToString({}), "0000");
    EXPECT_EQ(StyleToString({fsBold, fsUnderline}), "1010");
    EXPECT_EQ(StyleFromString("1010"), TFontStyles({fsBold, fsUnderline}));
    // Only '1' sets a flag, so "2111" leaves bold off.
    EXPECT_EQ(StyleFromString("2111"), TFontStyles({fsItalic, fsUnderline, fsStrikeOut}));
    // Every combination of the four flags must survive text and back.
    for (int bits = 0; bits < 16; ++bits) {
        TFontStyles s;
        s.bits = uint8_t(bits);
        EXPECT_EQ(StyleFromString(StyleToString(s)), s);
    }
}
