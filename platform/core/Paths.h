// Folders the program computes once at start: its own folder, the private temporary folder, the user's
// configuration, data, application-data and documents folders.
#pragma once

#include <QString>

namespace Paths {
// Folder of the running executable (from /proc/self/exe), with a trailing "/".
QString ProgramFolder();
// Full path of the running executable.
QString ProgramPath();
// A private folder made on first call (mkdtemp under $TMPDIR, mode 0700), removed by RemoveTempDir.
// No trailing "/".
QString TempDir();
void RemoveTempDir();
// $XDG_CONFIG_HOME (default ~/.config) + "/Veltrasoft/Quorvane.ini".
QString SettingsFile();
// $XDG_DATA_HOME (default ~/.local/share) + "/Quorvane/" (created on demand by writers), trailing "/".
QString DataFolder();
// The application-data and documents folders, each with a trailing "/".
QString AppDataFolder();
QString DocumentsFolder();
// Lower-cased extension with its dot (".jpg"), or empty.
QString LowerExt(const QString& path);
// Folder part with a trailing "/" ("/a/b/c.jpg" -> "/a/b/").
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
} // namespace Paths
