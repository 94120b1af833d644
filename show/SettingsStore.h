// The settings store: the program-wide settings record, its user store (an ini file under the user's
// configuration folder) and the ini file that executable slide shows carry.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "platform/core/Colors.h"
#include "platform/core/FontStyles.h"

class TIniFile;

// One field per stored key. Colours are stored colour values (see ColorToQColor), filters resample filter
// numbers; each font style is held as its four-character text and as the set fonts use.
// The slide delay a show runs with: the slide timer's floor, and a day at most.
constexpr int MinShowDelay = 100;
constexpr int MaxShowDelay = 24 * 3600 * 1000;

struct TSettings {
    // [Options]
    int ProjectFilter{0};
    bool Repeat{true};
    bool Forward{true};
    bool Revers{false};
    bool Random{false};
    int Effect{0};
    int Duration{1000};
    bool Timed{false};
    int ShowDelay{3000};
    bool Reduce{true};
    bool Enlarge{false};
    bool AdjustOrientation{true};
    int SkinIndex{3};
    bool UseSkin{false};
    int SlideIndex{0};
    bool UseBackground{false};
    int BackgroundColor{0xFFDFBF};
    int BackgroundColor2{0xFF8000};
    int BackgroundColorFull{0x000000};
    bool backcolor_auto{true};
    bool BackgroundImage{false};
    int BackgroundImageMode{0};
    QString BackgroundImageFile;
    bool PanoramaMode{false};
    bool PanToRight{true};
    bool PanToLeft{false};
    bool ZoomMode{false};
    bool ZoomIn{true};
    bool ZoomOut{false};
    int ZoomVal{25};
    uint8_t ZoomFilter{5};
    int PosLeft{0};
    int ThumbWidth{5};
    int ThumbHeight{3};
    bool ImagesPerSlide{false};
    bool ShowCaption{false};
    int CaptionSelection{0};
    QString GlobalCaption{QStringLiteral("MyGlobalCaption")};
    int CaptionColor{0x000000};
    QString CaptionFontName{QStringLiteral("Arial")};
    int CaptionFontSize{10};
    QString CaptionFontStyle{QStringLiteral("0000")};
    TFontStyles CaptionFontStyleSet;
    bool SoundEnable{false};
    QString Language{QStringLiteral("English.lng")};
    bool EnableTransition{true};
    QString SwitchedOffTransition{QStringLiteral("208,241,242,243,244,245,246,247,248,249")};
    bool ShowAtStartup{true};
    int SoundSynhroMode{0};
    bool SmallButtons{false};
    bool IncludeSubfolders{false};
    int FileFilter{0};
    bool FolderMonitor{false};
    QString LastFolder;
    QString LastFolderProject;
    int FolderMonitorMode{0};
    int FolderMonitorMode2{0};
    bool ShowThePromptBar{true};
    bool OneCopy{false};
    int ToolbarPos{0};
    bool ShowTheSplashScreen{true};
    int SortFiles{0};
    QString file_mask{QStringLiteral("*.*")};
    bool AutoOpenFolder{false};
    QString AutoFolder;
    int WindowState{0};
    int WindowWidth{0};
    int WindowHeight{0};
    int WindowLeft{0};
    int WindowTop{0};
    int ResX{800};
    int ResY{600};
    QString FileName{QStringLiteral("my-video")};
    QString FilePath;
    QString FileExt{QStringLiteral("avi")};
    QString AVICodec{QStringLiteral("mp42")};
    int FrameRate{25};
    bool InfoIniError{false};
    QString ProcessCompletedSound{QStringLiteral("process_completed.wav")};

    // [Text]
    QString txt_str;
    int txt_align{1};
    int txt_pos{0};
    int txt_rot{0};
    int txt_color{0x000000};
    QString txt_fname{QStringLiteral("Arial")};
    int txt_fsize{14};
    QString txt_fstyle{QStringLiteral("0000")};
    TFontStyles txt_fstyleSet;
    int txt_x{0};
    int txt_y{0};
    bool txt_shad{false};
    bool txt_bord{false};
    int txt_transp{255};
    bool TxtDetect{false};
    int TxtOrient{0};
    bool txt_dynfont{true};
    bool txt_background{false};
    int txt_bgcolor{0x000000};

    // [Watermark]
    bool wmi_enable{false};
    QString wmi_i;
    int wmi_p{1};
    int wmi_x{0};
    int wmi_y{0};
    int wmi_s{0};
    int wmi_b{0};
    int wmi_t{255};
    bool WatermarkEnable{false};
    int WatermarkPlacement{0};
    int WatermarkColor{int(0x8000000F)};
    QString WatermarkFontName{QStringLiteral("Arial")};
    int WatermarkFontSize{8};
    QString WatermarkFontStyle{QStringLiteral("0000")};
    TFontStyles WatermarkFontStyleSet;
    QString WatermarkText{QStringLiteral("Test")};
    QString WatermarkDateTimeFormat{QStringLiteral("YYYY:MM:DD HH:MM:SS")};
    bool wm_filename{true};
    bool wm_exifdatetime{false};

    // [WebGallery]
    QString WebGalleryFolder;
    bool WebGalleryCreateSubFolder{true};
    int WebGalleryStyle{0};
    bool WebGalleryImageResize{true};
    int WebGalleryNewImageSize{1};
    int WebGalleryImageWidth{200};
    int WebGalleryImageHeight{200};
    bool WebGalleryAntiAlias{true};
    int WebGalleryRow{3};
    int WebGalleryColumn{4};
    int WebGalleryNewThumbSize{1};
    int WebGalleryThumbWidth{120};
    int WebGalleryThumbHeight{120};
    bool WebGalleryFileName{true};
    bool WebGalleryFileExt{false};
    QString WebGalleryTitle;
    QString WebGalleryAuthor;
    QString WebGalleryContactInfo;
    bool WebGalleryCustomColors{false};
    int WebGalleryColorBack{0xF0CAA6};
    int WebGalleryColorHeadline{0xFFFFFF};
    int WebGalleryColorText{0x000000};
    int WebGalleryColorALink{0x0000FF};
    int WebGalleryColorLink{0xFF0000};
    int WebGalleryColorVLink{0x800080};

    // [Print]
    float PrinterMarginTop{0.0f};
    float PrinterMarginBottom{0.0f};
    float PrinterMarginLeft{0.0f};
    float PrinterMarginRight{0.0f};
    int PrinterSizeIndex{1};
    float PrinterWidth{6.0f};
    float PrinterHeight{4.0f};
    float PrinterGamma{1.0f};
    int PrinterUnit{0};
    int PrinterPosition{5};
    int WhatPrint{1};
    bool AutoOrientation{true};
};

extern TSettings Settings;
// Numbers (decimal texts) of the transitions switched off in the transition list.
extern QStringList SwitchedOffList;
// The show state when the main window closed; stored under "Timed" in place of Settings.Timed.
extern bool TimedAtClose;
// The program's folder followed by "back4.jpg"; set by LoadSettings.
extern QString DefaultBackgroundFile;
// Set by the main window before LoadSettings: the private temporary folder (no trailing "/") and the user's
// documents folder (trailing "/").
extern QString TempDir;
extern QString MyDocumentsDir;

// Shows a message of the store (the literal English text; the main program translates it). Tests replace it.
extern std::function<void(const QString&)> SettingsMessageHook;

// Tells that settings could not be saved, when Settings.InfoIniError is on: the translated "Error saving INI
// data", then on a line of its own the reason, which names the file and what the system said.
void ReportSettingsNotSaved(const QString& reason);

// Reads every setting from the user store. When the store exists but cannot be read (or is no regular file
// of a sane size), every setting takes its default and EIniError tells why.
void LoadSettings();
// Writes every setting to the user store, merged per key with what is there. Throws EIniError when the store
// cannot be opened; a failed write is shown (ReportSettingsNotSaved) when Settings.InfoIniError is on. A
// text the ini codec refuses (it holds a line break) keeps its earlier stored value, the other keys are
// written, and the save counts as failed.
void SaveSettings();
// Writes every setting to SettingsIniPath() for a package. False, with the reason in error, when the file
// could not be written; a refused text (as above) leaves the reason in error but the file complete and true.
bool SaveSettingsToIni(QString* error = nullptr);
QString SettingsIniPath();

// Reads all keys from the store into Settings and SwitchedOffList, with the read rules applied, then clamps
// them (ClampSettings).
void ReadSettings(TIniFile& store);
// Holds every number that sizes, places or times something to a range the programs can show without
// overflowing, and "Effect" to the transitions a slide may use: a settings file is outside data, and the
// player's package settings come from anyone. A floating-point setting that is no finite number ("nan",
// "inf") takes its key's default; ReadSettings bounds floating-point values before they are narrowed, so a
// huge number reads as its range's end. An "Effect" that is no transition reads as random (0), which is
// what the options dialog shows for it.
void ClampSettings();
// The same for a settings record of its own: what the command line brings in stays within the same ranges.
void ClampSettings(TSettings& settings);
// Writes the stored keys to the store and, when the store is bound to a file, saves the file. Returns false
// on failure or a refused value (after the message described at SaveSettings).
bool WriteSettings(TIniFile& store);

// "OneCopy" of "Options", read directly from the user store before LoadSettings (with the store's default, so
// the start-up does what the options dialog shows), and written directly when the options dialog closes.
bool ReadOneCopyEarly();
bool WriteOneCopy(bool value, QString* error = nullptr);

// Four characters "0" or "1" for bold, italic, underline and strikeout.
TFontStyles StyleFromString(const QString& text);
QString StyleToString(TFontStyles styles);

// Comma text of a string list as the settings hold it: "," between items, items with blanks, commas or quotes
// between double quotes (doubled inside).
void SetCommaText(QStringList& list, const QString& text);
QString GetCommaText(const QStringList& list);
