// The player's settings over the main program's key table: its default differences, its reading rules and
// the write-back of its own keys in stand-alone mode.
#include "player/PlayerSettings.h"

#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "show/SettingsStore.h"

bool PackageMode = false;

namespace {

const QString kOptions = QStringLiteral("Options");

struct TKeyName {
    const char* section;
    const char* key;
};
// Keys of the main program's windows, its video maker and its start-up.
constexpr TKeyName kMainOnlyKeys[] = {
    {"Options", "ProjectFilter"},  {"Options", "BackgroundColorFull"},
    {"Options", "backcolor_auto"}, {"Options", "LastFolderProject"},
    {"Options", "SortFiles"},      {"Options", "file_mask"},
    {"Options", "AutoOpenFolder"}, {"Options", "AutoFolder"},
    {"Options", "OneCopy"},        {"Options", "ProcessCompletedSound"},
    {"Options", "ToolbarPos"},     {"Options", "WindowState"},
    {"Options", "WindowWidth"},    {"Options", "WindowHeight"},
    {"Options", "WindowLeft"},     {"Options", "WindowTop"},
    {"Options", "ResX"},           {"Options", "ResY"},
    {"Options", "FileName"},       {"Options", "FilePath"},
    {"Options", "FileExt"},        {"Options", "AVICodec"},
    {"Options", "FrameRate"},      {"Text", "txt_dynfont"},
    {"Text", "txt_background"},    {"Text", "txt_bgcolor"},
};

} // namespace

bool IsMainProgramOnlyKey(const QString& section, const QString& key) {
    for (const TKeyName& k : kMainOnlyKeys)
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString BareLanguageName(const QString& language) {
    const QString name = Paths::ExtractFileName(QString(language).replace(u'\\', u'/'));
    if (name.size() <= 4 || !name.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive) ||
        name.contains(QStringLiteral("..")))
        return QStringLiteral("English.lng");
    return name;
}

void ReadPlayerSettings(TIniFile& store) {
    const QStringList switchedOffBefore = SwitchedOffList;
    ReadSettings(store);

    auto missing = [&](const char* section, const char* key) {
        return !store.ValueExists(QLatin1String(section), QLatin1String(key));
    };
    if (missing("Options", "PanoramaMode")) Settings.PanoramaMode = true;
    if (missing("Text", "txt_fsize")) Settings.txt_fsize = 8;
    if (missing("Options", "Show the Splash Screen")) Settings.ShowTheSplashScreen = false;
    if (missing("WebGallery", "Folder")) Settings.WebGalleryFolder = Paths::ProgramFolder();
    if (missing("Options", "Switched off Transition")) {
        // Every effect is on: the list stays as it was before the read.
        Settings.SwitchedOffTransition.clear();
        SwitchedOffList = switchedOffBefore;
    }
    // The player offers the B-spline filter: the stored number is kept as it is.
    Settings.ZoomFilter = uint8_t(store.ReadInteger(kOptions, QStringLiteral("ZoomFilter"), 4) & 0xFF);

    if (PackageMode) {
        // A package plays as it was made, also when its show was synchronised to the music.
        Settings.Repeat = store.ReadBool(kOptions, QStringLiteral("Repeat"), true);
        Settings.Timed = store.ReadBool(kOptions, QStringLiteral("Timed"), false);
        Settings.Language = BareLanguageName(Settings.Language);
    }
}

void LoadSettingsFromIni() {
    DefaultBackgroundFile = Paths::ProgramFolder() + QStringLiteral("back4.jpg");
    TIniFile store(SettingsIniPath());
    ReadPlayerSettings(store);
}

void LoadPlayerSettings() {
    DefaultBackgroundFile = Paths::ProgramFolder() + QStringLiteral("back4.jpg");
    TIniFile store(Paths::SettingsFile());
    ReadPlayerSettings(store);
}

void SavePlayerSettings() {
    // The main program's writer fills a store in memory; only the player's keys go on to the user's store.
    TIniFile all;
    WriteSettings(all);
    try {
        TIniFile store(Paths::SettingsFile());
        for (const QString& section : all.Sections())
            for (const QString& key : all.Keys(section))
                if (!IsMainProgramOnlyKey(section, key))
                    store.WriteString(section, key, all.ReadString(section, key, QString()));
        store.UpdateFile();
    } catch (const EQuorvaneError& e) {
        ReportSettingsNotSaved(e.Message());
    }
}
