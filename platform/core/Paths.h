// Folders the program computes once at start: its own folder, the private temporary folder, the user's
// configuration, data, application-data and documents folders.
#pragma once

#include <QString>

namespace Paths {
// Folder of the running executable (from /proc/self/exe), with a trailing "/".
QString ProgramFolder();
// Full path of the running executable.
QString ProgramPath();
// A private folder made on first call (mkdtemp under $TMPDIR, mode 0700, named after the process), removed by
// RemoveTempDir; the first call also removes the folders that killed programs left there. No trailing "/".
QString TempDir();
void RemoveTempDir();
// The folder of per-user runtime files such as the single-instance lock: $XDG_RUNTIME_DIR when it is a folder
// of this user closed to others, else "quorvane-<uid>" in the temporary root (made with mode 0700 and
// checked to be this user's own, never through a link), else the data folder. No trailing "/"; empty when
// none of them can be had.
QString RuntimeFolder();
// True for a real folder (not a link) owned by this user that nobody else may enter or change.
bool IsOwnPrivateFolder(const QString& path);
// $XDG_CONFIG_HOME (default ~/.config) + "/Veltrasoft/Quorvane.ini".
QString SettingsFile();
// $XDG_DATA_HOME (default ~/.local/share) + "/Quorvane/" (created on demand by writers), trailing "/".
QString DataFolder();
// The application-data and documents folders, each with a trailing "/".
QString AppDataFolder();
QString DocumentsFolder();
// The user's pictures folder (XDG_PICTURES_DIR) when it exists, else the home folder; trailing "/".
QString PicturesFolder();
// The user's music folder (XDG_MUSIC_DIR) when it exists, else the home folder; trailing "/".
QString MusicFolder();
// Lower-cased extension with its dot (".jpg"), or empty.
QString LowerExt(const QString& path);
// Folder part with a trailing "/" ("/a/b/c.jpg" -> "/a/b/").
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
} // namespace Paths
