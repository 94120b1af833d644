// The player's settings: the same keys and value forms as the main program's store, with the player's own
// defaults, read from the package's settings file or, without a package, from the user's store.
#pragma once

#include <QString>

class TIniFile;

// On when the player found a package at the end of its own file; set before any settings are read.
extern bool PackageMode;

// Reads the player's keys from the store into Settings and SwitchedOffList: the main program's reader (which
// clamps every number to a range that can be shown) with the player's defaults, its zoom filter kept as
// stored, and in package mode "Repeat" and "Timed" as stored.
void ReadPlayerSettings(TIniFile& store);
// Package mode: reads TempDir + "/quorvane.ini", which the package reader has just written.
void LoadSettingsFromIni();
// Stand-alone mode: reads the user's store at start and writes the player's keys back at close; the keys only
// the main program uses stay as it wrote them.
void LoadPlayerSettings();
void SavePlayerSettings();
// The keys the player neither reads nor writes.
bool IsMainProgramOnlyKey(const QString& section, const QString& key);
// A language setting reduced to a bare ".lng" file name (anything else gives "English.lng").
QString BareLanguageName(const QString& language);
