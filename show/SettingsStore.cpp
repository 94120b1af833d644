// The settings store: one table of keys drives reading and writing, so both always agree on sections, keys,
// types and defaults.
#include "show/SettingsStore.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <variant>

#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "show/LangChanger.h"
#include "transitions/TransitionCatalogue.h"

// The single settings record that ReadSettings fills, ClampSettings bounds and WriteAllKeys saves.
TSettings Settings;
// Filled from Settings.SwitchedOffTransition by ReadSettings, and only when that text is not
// empty; an empty text leaves the list as it was.
QStringList SwitchedOffList;
// Written in place of Settings.Timed when the "Timed" key is saved, so the stored value is this
// flag rather than the live setting.
bool TimedAtClose = false;
// Must be set before reading: TextDefault returns it as the default for "Background Image File".
// LoadSettings sets it first.
QString DefaultBackgroundFile;
QString TempDir;
// TextDefault appends folder names straight onto this text, so it must end with a separator and be
// set before reading. While it is empty, the web gallery default is the relative
// "Quorvane/WebGallery".
QString MyDocumentsDir;

// Messages are shown only when the application instance is a QApplication. Without one, or with
// only a QCoreApplication, the message is dropped. Assigning an empty function turns reporting off
// altogether.
std::function<void(const QString&)> SettingsMessageHook = [](const QString& message) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::NoIcon, QApplication::applicationName(),
                   message);
};

namespace {
// Picks both the variant alternative of a key's field and the store call that reads or writes it.
// A Colour is kept in an int field like an Int, but its default is converted by ColourDefault.
enum class Kind { Bool, Int, Colour, Float, Text, Style, Filter };
// Defaults that depend on where the program and the user's folders are.
enum class Computed { None, BackgroundFile, Pictures, WebGalleryFolder, Documents };

using FieldRef = std::variant<bool TSettings::*, int TSettings::*, float TSettings::*, QString TSettings::*,
                              uint8_t TSettings::*>;

// One row per stored key. number and text hold the default for the key's kind; computed overrides
// text for defaults that are only known at run time; styleSet is used only by Style keys.
struct KeyDef {
    const char* section;
    const char* key;
    Kind kind;
    FieldRef field;
    // A double holds every 32-bit colour default exactly, as well as the float defaults.
    double number = 0;     // default of bool, int, colour, float and filter keys
    const char* text = ""; // default of text and style keys
    Computed computed = Computed::None;
    // For Style keys, ReadKey dereferences this member, so it must be set on every Style row.
    TFontStyles TSettings::*styleSet = nullptr;
};

// Every key, per section in the order the sections first appear in a new file.
const KeyDef kKeys[] = {
    {"Options", "ProjectFilter", Kind::Int, &TSettings::ProjectFilter, 0},
    {"Options", "Repeat", Kind::Bool, &TSettings::Repeat, 1},
    {"Options", "Forward", Kind::Bool, &TSettings::Forward, 1},
    {"Options", "Revers", Kind::Bool, &TSettings::Revers, 0},
    {"Options", "Random", Kind::Bool, &TSettings::Random, 0},
    {"Options", "Effect", Kind::Int, &TSettings::Effect, 0},
    {"Options", "Duration", Kind::Int, &TSettings::Duration, 1000},
    {"Options", "Timed", Kind::Bool, &TSettings::Timed, 0},
    {"Options", "ShowDelay", Kind::Int, &TSettings::ShowDelay, 3000},
    {"Options", "Reduce", Kind::Bool, &TSettings::Reduce, 1},
    {"Options", "Enlarge", Kind::Bool, &TSettings::Enlarge, 0},
    {"Options", "AdjustOrientation", Kind::Bool, &TSettings::AdjustOrientation, 1},
    {"Options", "SkinIndex", Kind::Int, &TSettings::SkinIndex, 3},
    {"Options", "UseSkin", Kind::Bool, &TSettings::UseSkin, 0},
    {"Options", "SlideIndex", Kind::Int, &TSettings::SlideIndex, 0},
    {"Options", "UseBackground", Kind::Bool, &TSettings::UseBackground, 0},
    {"Options", "BackgroundColor", Kind::Colour, &TSettings::BackgroundColor, 0xFFDFBF},
    {"Options", "BackgroundColor2", Kind::Colour, &TSettings::BackgroundColor2, 0xFF8000},
    {"Options", "BackgroundColorFull", Kind::Colour, &TSettings::BackgroundColorFull, 0x000000},
    {"Options", "backcolor_auto", Kind::Bool, &TSettings::backcolor_auto, 1},
    {"Options", "Background Image", Kind::Bool, &TSettings::BackgroundImage, 0},
    {"Options", "Background Image Mode", Kind::Int, &TSettings::BackgroundImageMode, 0},
    {"Options", "Background Image File", Kind::Text, &TSettings::BackgroundImageFile, 0, "",
     Computed::BackgroundFile},
    {"Options", "PanoramaMode", Kind::Bool, &TSettings::PanoramaMode, 0},
    {"Options", "PanToRight", Kind::Bool, &TSettings::PanToRight, 1},
    {"Options", "PanToLeft", Kind::Bool, &TSettings::PanToLeft, 0},
    {"Options", "ZoomMode", Kind::Bool, &TSettings::ZoomMode, 0},
    {"Options", "ZoomIn", Kind::Bool, &TSettings::ZoomIn, 1},
    {"Options", "ZoomOut", Kind::Bool, &TSettings::ZoomOut, 0},
    {"Options", "ZoomVal", Kind::Int, &TSettings::ZoomVal, 25},
    {"Options", "ZoomFilter", Kind::Filter, &TSettings::ZoomFilter, 5},
    {"Options", "PosLeft", Kind::Int, &TSettings::PosLeft, 0},
    {"Options", "ThumbWidth", Kind::Int, &TSettings::ThumbWidth, 5},
    {"Options", "ThumbHeight", Kind::Int, &TSettings::ThumbHeight, 3},
    {"Options", "ImagesPerSlide", Kind::Bool, &TSettings::ImagesPerSlide, 0},
    {"Options", "Show Caption", Kind::Bool, &TSettings::ShowCaption, 0},
    {"Options", "Caption Selection", Kind::Int, &TSettings::CaptionSelection, 0},
    {"Options", "GlobalCaption", Kind::Text, &TSettings::GlobalCaption, 0, "MyGlobalCaption", Computed::None},
    {"Options", "Caption Color", Kind::Colour, &TSettings::CaptionColor, 0x000000},
    {"Options", "Caption Font name", Kind::Text, &TSettings::CaptionFontName, 0, "Arial", Computed::None},
    {"Options", "Caption Font size", Kind::Int, &TSettings::CaptionFontSize, 10},
    {"Options", "Caption Font style", Kind::Style, &TSettings::CaptionFontStyle, 0, "0000", Computed::None,
     &TSettings::CaptionFontStyleSet},
    {"Options", "Sound Enable", Kind::Bool, &TSettings::SoundEnable, 0},
    {"Options", "Language", Kind::Text, &TSettings::Language, 0, "English.lng", Computed::None},
    {"Options", "Enable Transition", Kind::Bool, &TSettings::EnableTransition, 1},
    {"Options", "Switched off Transition", Kind::Text, &TSettings::SwitchedOffTransition, 0,
     "208,241,242,243,244,245,246,247,248,249", Computed::None},
    {"Options", "Show at startup", Kind::Bool, &TSettings::ShowAtStartup, 1},
    {"Options", "Sound Synhro Mode", Kind::Int, &TSettings::SoundSynhroMode, 0},
    {"Options", "Small Buttons", Kind::Bool, &TSettings::SmallButtons, 0},
    {"Options", "Include Subfolders", Kind::Bool, &TSettings::IncludeSubfolders, 0},
    {"Options", "File Filter", Kind::Int, &TSettings::FileFilter, 0},
    {"Options", "FolderMonitor", Kind::Bool, &TSettings::FolderMonitor, 0},
    // Where the Open dialog and the project manager start: the user's pictures, not the program's folder.
    {"Options", "LastFolder", Kind::Text, &TSettings::LastFolder, 0, "", Computed::Pictures},
    {"Options", "LastFolderProject", Kind::Text, &TSettings::LastFolderProject, 0, "", Computed::Pictures},
    {"Options", "FolderMonitorMode", Kind::Int, &TSettings::FolderMonitorMode, 0},
    {"Options", "FolderMonitorMode2", Kind::Int, &TSettings::FolderMonitorMode2, 0},
    {"Options", "Show the Prompt Bar", Kind::Bool, &TSettings::ShowThePromptBar, 1},
    {"Options", "OneCopy", Kind::Bool, &TSettings::OneCopy, 0},
    {"Options", "ToolbarPos", Kind::Int, &TSettings::ToolbarPos, 0},
    {"Options", "Show the Splash Screen", Kind::Bool, &TSettings::ShowTheSplashScreen, 1},
    {"Options", "SortFiles", Kind::Int, &TSettings::SortFiles, 0},
    {"Options", "file_mask", Kind::Text, &TSettings::file_mask, 0, "*.*", Computed::None},
    {"Options", "AutoOpenFolder", Kind::Bool, &TSettings::AutoOpenFolder, 0},
    {"Options", "AutoFolder", Kind::Text, &TSettings::AutoFolder, 0, "", Computed::None},
    {"Options", "WindowState", Kind::Int, &TSettings::WindowState, 0},
    {"Options", "WindowWidth", Kind::Int, &TSettings::WindowWidth, 0},
    {"Options", "WindowHeight", Kind::Int, &TSettings::WindowHeight, 0},
    {"Options", "WindowLeft", Kind::Int, &TSettings::WindowLeft, 0},
    {"Options", "WindowTop", Kind::Int, &TSettings::WindowTop, 0},
    {"Options", "ResX", Kind::Int, &TSettings::ResX, 800},
    {"Options", "ResY", Kind::Int, &TSettings::ResY, 600},
    {"Options", "FileName", Kind::Text, &TSettings::FileName, 0, "my-video", Computed::None},
    {"Options", "FilePath", Kind::Text, &TSettings::FilePath, 0, "", Computed::Documents},
    {"Options", "FileExt", Kind::Text, &TSettings::FileExt, 0, "avi", Computed::None},
    {"Options", "AVICodec", Kind::Text, &TSettings::AVICodec, 0, "mp42", Computed::None},
    {"Options", "FrameRate", Kind::Int, &TSettings::FrameRate, 25},
    {"Options", "Info Ini Error", Kind::Bool, &TSettings::InfoIniError, 0},
    {"Options", "ProcessCompletedSound", Kind::Text, &TSettings::ProcessCompletedSound, 0,
     "process_completed.wav", Computed::None},
    {"Text", "txt_str", Kind::Text, &TSettings::txt_str, 0, "", Computed::None},
    {"Text", "txt_align", Kind::Int, &TSettings::txt_align, 1},
    {"Text", "txt_pos", Kind::Int, &TSettings::txt_pos, 0},
    {"Text", "txt_rot", Kind::Int, &TSettings::txt_rot, 0},
    {"Text", "txt_color", Kind::Colour, &TSettings::txt_color, 0x000000},
    {"Text", "txt_fname", Kind::Text, &TSettings::txt_fname, 0, "Arial", Computed::None},
    {"Text", "txt_fsize", Kind::Int, &TSettings::txt_fsize, 14},
    {"Text", "txt_fstyle", Kind::Style, &TSettings::txt_fstyle, 0, "0000", Computed::None,
     &TSettings::txt_fstyleSet},
    {"Text", "txt_x", Kind::Int, &TSettings::txt_x, 0},
    {"Text", "txt_y", Kind::Int, &TSettings::txt_y, 0},
    {"Text", "txt_shad", Kind::Bool, &TSettings::txt_shad, 0},
    {"Text", "txt_bord", Kind::Bool, &TSettings::txt_bord, 0},
    {"Text", "txt_transp", Kind::Int, &TSettings::txt_transp, 255},
    {"Text", "TxtDetect", Kind::Bool, &TSettings::TxtDetect, 0},
    {"Text", "TxtOrient", Kind::Int, &TSettings::TxtOrient, 0},
    {"Text", "txt_dynfont", Kind::Bool, &TSettings::txt_dynfont, 1},
    {"Text", "txt_background", Kind::Bool, &TSettings::txt_background, 0},
    {"Text", "txt_bgcolor", Kind::Colour, &TSettings::txt_bgcolor, 0x000000},
    {"Watermark", "wmi_enable", Kind::Bool, &TSettings::wmi_enable, 0},
    {"Watermark", "wmi_i", Kind::Text, &TSettings::wmi_i, 0, "", Computed::None},
    {"Watermark", "wmi_p", Kind::Int, &TSettings::wmi_p, 1},
    {"Watermark", "wmi_x", Kind::Int, &TSettings::wmi_x, 0},
    {"Watermark", "wmi_y", Kind::Int, &TSettings::wmi_y, 0},
    {"Watermark", "wmi_s", Kind::Int, &TSettings::wmi_s, 0},
    {"Watermark", "wmi_b", Kind::Int, &TSettings::wmi_b, 0},
    {"Watermark", "wmi_t", Kind::Int, &TSettings::wmi_t, 255},
    {"Watermark", "Enable", Kind::Bool, &TSettings::WatermarkEnable, 0},
    {"Watermark", "Placement", Kind::Int, &TSettings::WatermarkPlacement, 0},
    {"Watermark", "Color", Kind::Colour, &TSettings::WatermarkColor, 0x8000000F},
    {"Watermark", "Font name", Kind::Text, &TSettings::WatermarkFontName, 0, "Arial", Computed::None},
    {"Watermark", "Font size", Kind::Int, &TSettings::WatermarkFontSize, 8},
    {"Watermark", "Font style", Kind::Style, &TSettings::WatermarkFontStyle, 0, "0000", Computed::None,
     &TSettings::WatermarkFontStyleSet},
    {"Watermark", "Text", Kind::Text, &TSettings::WatermarkText, 0, "Test", Computed::None},
    {"Watermark", "DateTime Format", Kind::Text, &TSettings::WatermarkDateTimeFormat, 0,
     "YYYY:MM:DD HH:MM:SS", Computed::None},
    {"Watermark", "wm_filename", Kind::Bool, &TSettings::wm_filename, 1},
    {"Watermark", "wm_exifdatetime", Kind::Bool, &TSettings::wm_exifdatetime, 0},
    {"WebGallery", "Folder", Kind::Text, &TSettings::WebGalleryFolder, 0, "", Computed::WebGalleryFolder},
    {"WebGallery", "Create Sub Folder", Kind::Bool, &TSettings::WebGalleryCreateSubFolder, 1},
    {"WebGallery", "Style", Kind::Int, &TSettings::WebGalleryStyle, 0},
    {"WebGallery", "Image Resize", Kind::Bool, &TSettings::WebGalleryImageResize, 1},
    {"WebGallery", "New Image Size", Kind::Int, &TSettings::WebGalleryNewImageSize, 1},
    {"WebGallery", "Image Width", Kind::Int, &TSettings::WebGalleryImageWidth, 200},
    {"WebGallery", "Image Height", Kind::Int, &TSettings::WebGalleryImageHeight, 200},
    {"WebGallery", "Anti Alias", Kind::Bool, &TSettings::WebGalleryAntiAlias, 1},
    {"WebGallery", "Row", Kind::Int, &TSettings::WebGalleryRow, 3},
    {"WebGallery", "Column", Kind::Int, &TSettings::WebGalleryColumn, 4},
    {"WebGallery", "New Thumb Size", Kind::Int, &TSettings::WebGalleryNewThumbSize, 1},
    {"WebGallery", "Thumb Width", Kind::Int, &TSettings::WebGalleryThumbWidth, 120},
    {"WebGallery", "Thumb Height", Kind::Int, &TSettings::WebGalleryThumbHeight, 120},
    {"WebGallery", "File Name", Kind::Bool, &TSettings::WebGalleryFileName, 1},
    {"WebGallery", "File Ext", Kind::Bool, &TSettings::WebGalleryFileExt, 0},
    {"WebGallery", "Title", Kind::Text, &TSettings::WebGalleryTitle, 0, "", Computed::None},
    {"WebGallery", "Author", Kind::Text, &TSettings::WebGalleryAuthor, 0, "", Computed::None},
    {"WebGallery", "Contact Info", Kind::Text, &TSettings::WebGalleryContactInfo, 0, "", Computed::None},
    {"WebGallery", "Custom Colors", Kind::Bool, &TSettings::WebGalleryCustomColors, 0},
    {"WebGallery", "Color Back", Kind::Colour, &TSettings::WebGalleryColorBack, 0xF0CAA6},
    {"WebGallery", "Color Headline", Kind::Colour, &TSettings::WebGalleryColorHeadline, 0xFFFFFF},
    {"WebGallery", "Color Text", Kind::Colour, &TSettings::WebGalleryColorText, 0x000000},
    {"WebGallery", "Color ALink", Kind::Colour, &TSettings::WebGalleryColorALink, 0x0000FF},
    {"WebGallery", "Color Link", Kind::Colour, &TSettings::WebGalleryColorLink, 0xFF0000},
    {"WebGallery", "Color VLink", Kind::Colour, &TSettings::WebGalleryColorVLink, 0x800080},
    {"Print", "PrinterMarginTop", Kind::Float, &TSettings::PrinterMarginTop, 0.0},
    {"Print", "PrinterMarginBottom", Kind::Float, &TSettings::PrinterMarginBottom, 0.0},
    {"Print", "PrinterMarginLeft", Kind::Float, &TSettings::PrinterMarginLeft, 0.0},
    {"Print", "PrinterMarginRight", Kind::Float, &TSettings::PrinterMarginRight, 0.0},
    {"Print", "PrinterSizeIndex", Kind::Int, &TSettings::PrinterSizeIndex, 1},
    {"Print", "PrinterWidth", Kind::Float, &TSettings::PrinterWidth, 6.0},
    {"Print", "PrinterHeight", Kind::Float, &TSettings::PrinterHeight, 4.0},
    {"Print", "PrinterGamma", Kind::Float, &TSettings::PrinterGamma, 1.0},
    {"Print", "PrinterUnit", Kind::Int, &TSettings::PrinterUnit, 0},
    {"Print", "PrinterPosition", Kind::Int, &TSettings::PrinterPosition, 5},
    {"Print", "WhatPrint", Kind::Int, &TSettings::WhatPrint, 1},
    {"Print", "AutoOrientation", Kind::Bool, &TSettings::AutoOrientation, 1},
};

// The order of the writes: runs of the table above, from one key to another of the same section. "Info Ini
// Error" and "ProcessCompletedSound" are in no run: they are only ever read.
struct WriteRun {
    // Each run is written by walking the kKeys array from first to last, so the keys of a run must
    // stay next to each other and in this order in kKeys.
    const char* section;
    const char* first;
    const char* last;
};
const WriteRun kWriteRuns[] = {
    {"Options", "ProjectFilter", "Caption Font style"},
    {"Text", "txt_str", "txt_bgcolor"},
    {"Watermark", "wmi_enable", "wmi_t"},
    {"Options", "Sound Enable", "AutoFolder"},
    {"Watermark", "Enable", "wm_exifdatetime"},
    {"WebGallery", "Folder", "Color VLink"},
    {"Print", "PrinterMarginTop", "AutoOrientation"},
    {"Options", "WindowState", "FrameRate"},
};

// The print measures, in inches or centimetres as "PrinterUnit" says: no margin, width or height beyond the
// largest paper a printer takes, a width and height of some size, a gamma correction that still shows the
// picture (0 stands for none). A value that is no finite number is the key's default.
constexpr double kMaxPrintLength = 1000;
// One bound per float field: out-of-range values are clamped to [low, high], and a non-finite
// value becomes fallback.
struct TFloatRange {
    float TSettings::*field;
    double low, high, fallback;
};
constexpr TFloatRange kFloatRanges[] = {
    {&TSettings::PrinterMarginTop, 0, kMaxPrintLength, 0.0},
    {&TSettings::PrinterMarginBottom, 0, kMaxPrintLength, 0.0},
    {&TSettings::PrinterMarginLeft, 0, kMaxPrintLength, 0.0},
    {&TSettings::PrinterMarginRight, 0, kMaxPrintLength, 0.0},
    {&TSettings::PrinterWidth, 0.0001, kMaxPrintLength, 6.0},
    {&TSettings::PrinterHeight, 0.0001, kMaxPrintLength, 4.0},
    {&TSettings::PrinterGamma, 0, 10, 1.0},
};

// Bounded before it is narrowed to the field's single precision, where 1e308 would become infinite.
double BoundedFloat(float TSettings::*field, double value) {
    // A linear search over seven rows. For example, PrinterGamma read as 25 becomes 10, and NaN
    // becomes 1.0. A field not in the table keeps its finite value, and a non-finite one becomes
    // 0.
    for (const TFloatRange& r : kFloatRanges)
        if (r.field == field) return std::isfinite(value) ? std::clamp(value, r.low, r.high) : r.fallback;
    return std::isfinite(value) ? value : 0.0;
}

int ColourDefault(double number) {
    // The double is converted through 64 and 32 bits so defaults above INT_MAX wrap into the int
    // field instead of overflowing. 0xFFDFBF stays 16768959, and a default with the top bit set
    // becomes a negative int.
    return int(uint32_t(int64_t(number)));
}

QString TextDefault(const KeyDef& def) {
    switch (def.computed) {
    case Computed::None:
        return QString::fromUtf8(def.text);
    case Computed::BackgroundFile:
        return DefaultBackgroundFile;
    case Computed::Pictures:
        return Paths::PicturesFolder();
    case Computed::WebGalleryFolder:
        return MyDocumentsDir + QStringLiteral("Quorvane/WebGallery");
    case Computed::Documents:
        return MyDocumentsDir;
    }
    // Reached only for a value outside the enum.
    return QString();
}

void ReadKey(const TIniFile& store, const KeyDef& def) {
    const QString section = QString::fromLatin1(def.section), key = QString::fromLatin1(def.key);
    switch (def.kind) {
    case Kind::Bool:
        // A bool default is any non-zero number.
        Settings.*std::get<bool TSettings::*>(def.field) = store.ReadBool(section, key, def.number != 0);
        break;
    case Kind::Int:
        Settings.*std::get<int TSettings::*>(def.field) = store.ReadInteger(section, key, int(def.number));
        break;
    case Kind::Colour:
        Settings.*std::get<int TSettings::*>(def.field) =
            store.ReadInteger(section, key, ColourDefault(def.number));
        break;
    case Kind::Float: {
        float TSettings::*field = std::get<float TSettings::*>(def.field);
        // The value is bounded while still a double, then narrowed to float.
        Settings.*field = float(BoundedFloat(field, store.ReadFloat(section, key, def.number)));
        break;
    }
    case Kind::Text:
        Settings.*std::get<QString TSettings::*>(def.field) =
            store.ReadString(section, key, TextDefault(def));
        break;
    case Kind::Style: {
        const QString text = store.ReadString(section, key, TextDefault(def));
        Settings.*std::get<QString TSettings::*>(def.field) = text;
        Settings.*def.styleSet = StyleFromString(text);
        break;
    }
    case Kind::Filter: {
        // Only the low byte is kept, which matches WriteKey. A stored −56 reads back as 200.
        uint8_t filter = uint8_t(store.ReadInteger(section, key, int(def.number)) & 0xFF);
        // The B-spline filter is not offered for zooming: a stored 4 becomes Lanczos.
        if (filter == 4) filter = 5;
        Settings.*std::get<uint8_t TSettings::*>(def.field) = filter;
        break;
    }
    }
}

// False when the store refused the value (a text with a line break, which would forge other keys).
bool WriteKey(TIniFile& store, const KeyDef& def) {
    const QString section = QString::fromLatin1(def.section), key = QString::fromLatin1(def.key);
    switch (def.kind) {
    case Kind::Bool:
        // The "Timed" key is recognised by its member pointer and saves TimedAtClose instead of
        // the field.
        if (std::get<bool TSettings::*>(def.field) == &TSettings::Timed)
            store.WriteBool(section, key, TimedAtClose);
        else
            store.WriteBool(section, key, Settings.*std::get<bool TSettings::*>(def.field));
        return true;
    case Kind::Int:
    case Kind::Colour:
        store.WriteInteger(section, key, Settings.*std::get<int TSettings::*>(def.field));
        return true;
    case Kind::Float:
        store.WriteFloat(section, key, double(Settings.*std::get<float TSettings::*>(def.field)));
        return true;
    case Kind::Text:
        return store.WriteString(section, key, Settings.*std::get<QString TSettings::*>(def.field));
    case Kind::Style: {
        QString& text = Settings.*std::get<QString TSettings::*>(def.field);
        // Before it is written, the text field is rebuilt from the style set, so after a save the
        // two agree even if only the set was changed.
        text = StyleToString(Settings.*def.styleSet);
        return store.WriteString(section, key, text);
    }
    case Kind::Filter:
        // Written through int8_t, so bytes above 127 are stored negative. For example, 200 is
        // stored as −56 and ReadKey's & 0xFF restores 200.
        store.WriteInteger(section, key, int(int8_t(Settings.*std::get<uint8_t TSettings::*>(def.field))));
        return true;
    }
    return true;
}

// A linear search that returns the first row with both names. Each name is unique within its
// section, so at most one row matches.
const KeyDef* FindKey(const char* section, const char* key) {
    for (const KeyDef& def : kKeys)
        if (qstrcmp(def.section, section) == 0 && qstrcmp(def.key, key) == 0) return &def;
    return nullptr;
}

// Writes every key; the names of the keys whose values the store refused go to refused. The others are
// written all the same, so one unstorable text (a file name with a line break) loses no other setting.
void WriteAllKeys(TIniFile& store, QStringList& refused) {
    // Pointer arithmetic over kKeys. If either end of a run is missing, or first comes after last,
    // the run writes nothing.
    for (const WriteRun& run : kWriteRuns) {
        const KeyDef* def = FindKey(run.section, run.first);
        const KeyDef* last = FindKey(run.section, run.last);
        for (; def && last && def <= last; ++def)
            if (!WriteKey(store, *def)) refused << QString::fromLatin1(def->key);
    }
}

// Errors go to error; refused values keep their earlier stored value and are reported as a failure of the
// save, and refusedOnly tells the caller that the file itself was written. Either way the reason names the
// file.
bool WriteSettingsReporting(TIniFile& store, QString* error, bool* refusedOnly = nullptr) {
    QString reason;
    try {
        QStringList refused;
        WriteAllKeys(store, refused);
        // A store without a file name keeps its values in memory only.
        if (!store.FileName().isEmpty()) store.UpdateFile();
        // A refusal does not stop the file being written: UpdateFile has already run, and only the
        // report follows.
        if (refused.isEmpty()) return true;
        reason = QStringLiteral("These settings hold a line break and were not saved in \"%1\": %2.")
                     .arg(store.FileName(), refused.join(QStringLiteral(", ")));
        if (refusedOnly) *refusedOnly = true;
    } catch (const std::exception& e) {
        // The project's own error carries its message; any other std::exception falls back to
        // what().
        const auto* own = dynamic_cast<const EQuorvaneError*>(&e);
        reason = own ? own->Message() : QString::fromLocal8Bit(e.what());
    }
    if (error) *error = reason;
    // Every failing path also reaches the user-facing report, which still depends on InfoIniError.
    ReportSettingsNotSaved(reason);
    return false;
}
} // namespace

void ReportSettingsNotSaved(const QString& reason) {
    // Silent unless the user's "Info Ini Error" option is on and a hook is installed.
    if (!Settings.InfoIniError || !SettingsMessageHook) return;
    QString text = TranslateMessage(QStringLiteral("Error saving INI data"));
    if (!reason.isEmpty()) text += u'\n' + reason;
    SettingsMessageHook(text);
}

void ReadSettings(TIniFile& store) {
    // Every key is read, including the two that are never written, so missing keys take their
    // defaults.
    for (const KeyDef& def : kKeys) ReadKey(store, def);

    // Values below 100 count in tenths of a second. Widened, so that a damaged value cannot overflow.
    if (Settings.Duration < 100)
        Settings.Duration = int(std::clamp<int64_t>(int64_t(Settings.Duration) * 100, INT_MIN, INT_MAX));
    // The comma-text parser needs a non-empty text here; see SettingsMessageHook's neighbour
    // SwitchedOffList.
    if (!Settings.SwitchedOffTransition.isEmpty())
        SetCommaText(SwitchedOffList, Settings.SwitchedOffTransition);
    // A show synchronised to the music neither repeats nor starts by itself.
    if (Settings.SoundSynhroMode != 0) {
        // Timed and Repeat are changed in memory only. What is written for "Timed" is
        // TimedAtClose.
        Settings.Timed = false;
        Settings.Repeat = false;
    }
    // Bounds are applied last, after the Duration scaling, so a scaled value is still clamped. For
    // example, −5 becomes −500 and then 0.
    ClampSettings();
}

void ClampSettings() {
    ClampSettings(Settings);
}

void ClampSettings(TSettings& settings) {
    // Also keeps every clamped coordinate far from INT_MAX, so later additions of sizes cannot
    // overflow.
    constexpr int kFarOff = 100000; // pixels: far beyond any screen or picture, far from overflowing
    struct TRange {
        int TSettings::*field;
        int low, high;
    };
    static constexpr TRange kRanges[] = {
        {&TSettings::ShowDelay, MinShowDelay, MaxShowDelay},
        {&TSettings::Duration, 0, 60 * 1000},
        {&TSettings::SkinIndex, 0, 8},
        {&TSettings::ZoomVal, 0, 100},
        {&TSettings::CaptionFontSize, 1, 200},
        // 0 stays: the text overlay dialog shows it as 14.
        {&TSettings::txt_fsize, 0, 500},
        {&TSettings::WatermarkFontSize, 1, 500},
        {&TSettings::txt_transp, 0, 255},
        {&TSettings::wmi_t, 0, 255},
        {&TSettings::wmi_s, 0, 1000},
        {&TSettings::ThumbWidth, 1, 100},
        {&TSettings::ThumbHeight, 1, 100},
        {&TSettings::SoundSynhroMode, 0, 1},
        {&TSettings::txt_x, -kFarOff, kFarOff},
        {&TSettings::txt_y, -kFarOff, kFarOff},
        {&TSettings::wmi_x, -kFarOff, kFarOff},
        {&TSettings::wmi_y, -kFarOff, kFarOff},
        {&TSettings::WindowLeft, -kFarOff, kFarOff},
        {&TSettings::WindowTop, -kFarOff, kFarOff},
        {&TSettings::PosLeft, -kFarOff, kFarOff},
        {&TSettings::WindowWidth, 0, kFarOff},
        {&TSettings::WindowHeight, 0, kFarOff},
        {&TSettings::ResX, 16, 16384},
        {&TSettings::ResY, 16, 16384},
        {&TSettings::FrameRate, 1, 240},
        // The gallery's choices are item indexes of its dialog; its boxes are held as the video size is.
        {&TSettings::WebGalleryStyle, 0, 1},
        {&TSettings::WebGalleryNewImageSize, 0, 3},
        {&TSettings::WebGalleryNewThumbSize, 0, 3},
        {&TSettings::WebGalleryImageWidth, 16, 16384},
        {&TSettings::WebGalleryImageHeight, 16, 16384},
        {&TSettings::WebGalleryThumbWidth, 16, 16384},
        {&TSettings::WebGalleryThumbHeight, 16, 16384},
    };
    // Each field is clamped to its closed range. ResX 8 becomes 16, and FrameRate 0 becomes 1.
    for (const TRange& r : kRanges) settings.*r.field = std::clamp(settings.*r.field, r.low, r.high);
    // A slide's transition: random (0) or one of the effects. The pan-and-zoom motion and the numbers after
    // it are no transition between slides; taken to the last effect, they would run one the user switched
    // off, while the options dialog shows random.
    if (settings.Effect < 0 || settings.Effect > TransitionCount) settings.Effect = 0;
    // The float bounds run again here, because callers can clamp a record that ReadKey never
    // bounded.
    for (const TFloatRange& r : kFloatRanges)
        settings.*r.field = float(BoundedFloat(r.field, settings.*r.field));
}

bool WriteSettings(TIniFile& store) {
    // The caller gets only success or failure; the reason goes to the report.
    return WriteSettingsReporting(store, nullptr);
}

void LoadSettings() {
    // Set before the store is opened, because TextDefault reads it while the keys are read.
    DefaultBackgroundFile = Paths::ProgramFolder() + QStringLiteral("back4.jpg");
    try {
        TIniFile store(Paths::SettingsFile());
        ReadSettings(store);
    } catch (const EIniError&) {
        // An empty store makes every key take its default, so Settings is complete and valid
        // before the error is rethrown to the caller.
        TIniFile defaults;
        ReadSettings(defaults);
        throw;
    }
}

void SaveSettings() {
    TIniFile store(Paths::SettingsFile());
    // The result is not used here. A failure reaches the user only through ReportSettingsNotSaved.
    WriteSettings(store);
}

QString SettingsIniPath() {
    // TempDir must be set; SaveSettingsToIni checks this before calling.
    return TempDir + QStringLiteral("/quorvane.ini");
}

bool SaveSettingsToIni(QString* error) {
    // Without its private folder the file would land at the root of the file system.
    if (TempDir.isEmpty()) {
        if (error) *error = QStringLiteral("The temporary folder is not set.");
        return false;
    }
    try {
        TIniFile store(SettingsIniPath());
        // A text that could not be stored keeps its earlier value; the package is still complete.
        bool refusedOnly = false;
        // Returns true when everything was saved, and also when only some texts were refused but
        // the file itself was written.
        return WriteSettingsReporting(store, error, &refusedOnly) || refusedOnly;
    } catch (const EQuorvaneError& e) {
        if (error) *error = e.Message();
        return false;
    }
}

bool ReadOneCopyEarly() {
    // The store's own default: what Options shows for a store without the key is what the start-up does.
    const bool byDefault = TSettings{}.OneCopy;
    try {
        // The file is read on its own, before LoadSettings, and only this key is read.
        return TIniFile(Paths::SettingsFile())
            .ReadBool(QStringLiteral("Options"), QStringLiteral("OneCopy"), byDefault);
    } catch (const EQuorvaneError&) {
        // The start-up must not fail here; LoadSettings reports the unreadable store.
        return byDefault;
    }
}

bool WriteOneCopy(bool value, QString* error) {
    try {
        TIniFile store(Paths::SettingsFile());
        // Only this key is changed in the store opened from the file; no other setting in Settings
        // is written.
        store.WriteBool(QStringLiteral("Options"), QStringLiteral("OneCopy"), value);
        store.UpdateFile();
        return true;
    } catch (const EQuorvaneError& e) {
        if (error) *error = e.Message();
        return false;
    }
}

TFontStyles StyleFromString(const QString& text) {
    // Position i of the text stands for kOrder[i]. For example, "1010" is bold and underline.
    static constexpr TFontStyle kOrder[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    TFontStyles styles;
    // A shorter text leaves the remaining styles off, and any character other than '1' counts as
    // off.
    for (int i = 0; i < 4 && i < text.size(); ++i)
        if (text[i] == u'1') styles.Include(kOrder[i]);
    return styles;
}

QString StyleToString(TFontStyles styles) {
    // The exact inverse of StyleFromString for any style set: four characters, bold first.
    QString text = QStringLiteral("0000");
    if (styles.Contains(fsBold)) text[0] = u'1';
    if (styles.Contains(fsItalic)) text[1] = u'1';
    if (styles.Contains(fsUnderline)) text[2] = u'1';
    if (styles.Contains(fsStrikeOut)) text[3] = u'1';
    return text;
}

void SetCommaText(QStringList& list, const QString& text) {
    list.clear();
    const qsizetype n = text.size();
    // Any character up to and including space counts as blank, control characters included, and
    // positions past the end never do.
    auto isBlank = [&](qsizetype i) { return i < n && text[i] <= u' '; };
    qsizetype i = 0;
    while (isBlank(i)) ++i;
    while (i < n) {
        QString item;
        // A quoted item runs to its closing quote, and a doubled quote inside it stands for one
        // quote. If the closing quote is missing, the item runs to the end.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] > u' ' && text[i] != u',') ++i;
            item = text.mid(start, i - start);
        }
        list.append(item);
        while (isBlank(i)) ++i;
        if (i < n && text[i] == u',') {
            // A comma that is the last character adds an empty final item. For example, 'a, "b
            // ""c""",' yields a, b "c" and "".
            if (i + 1 == n) list.append(QString());
            ++i;
            while (isBlank(i)) ++i;
        }
    }
}

QString GetCommaText(const QStringList& list) {
    // One empty item is written as "" so that SetCommaText reads it back as one item. An empty
    // list gives an empty text.
    if (list.size() == 1 && list.first().isEmpty()) return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& item : list) {
        // Items containing a blank, a quote or a comma are quoted, with inner quotes doubled, so
        // they parse back unchanged. For example, b "c" becomes "b ""c""".
        const bool quote = std::any_of(item.begin(), item.end(),
                                       [](QChar c) { return c <= u' ' || c == u'"' || c == u','; });
        parts.append(quote ? u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"' : item);
    }
    return parts.join(u',');
}
