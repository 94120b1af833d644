// The slide show's logic that needs no window: folder listing with file masks, sorting, list files, random
// order, the slide interval, the command-line switches, the window caption and folder-monitoring reconcile.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TRandom;
struct TSettings;

extern const char* const DefaultFileMask;

// True at the first of the ";"-separated masks that matches the name (case-blind; *, ? and [sets]).
bool MatchesFileMask(const QString& name, const QString& masks);
// A readable image format by its extension, or a video slide (".avi", ".mp4", ".mkv").
bool IsShowableFile(const QString& path);

// Options of one folder listing.
struct TListFolderOptions {
    QString fileMask;
    bool includeSubfolders = false;
    bool dedupe = false; // add a path only when the target does not hold it yet
    // Called before each entry when the caller wants pending events processed; may be empty.
    std::function<void()> processMessages;
    // Called after every 30th entry and once at the end with the number of paths found and the folder.
    std::function<void(int count, const QString& folder)> progress;
};
// The folder a path stands for: the path itself when it has no extension or is a folder, else its folder
// part; with "/".
QString ListingFolder(const QString& path);
// Lists the folder of a path into target as slide lines (depth first, sub-folders at the place of their
// entry). Never follows a symbolic-link loop. Returns false when the folder cannot be enumerated or the path
// is empty.
bool ListFolderFiles(const QString& path, QStringList& target, const TListFolderOptions& options);
// Recursive listing of a dropped folder into slide lines: every sub-folder, every file matching the masks.
void CollectFolderFiles(const QString& folder, QStringList& target, const QString& masks);

int CompareByNameLogical(const QString& a, const QString& b);
// Sorts slide lines by the setting: 0 by path (natural order), 1 by the file's modification date (two-second
// steps), else unchanged.
void SortSlideList(QStringList& list, int sortFiles);

// A list or project file: the slide lines and the sound lines, both in file order. Paths keep their letter
// case. Throws EQuorvaneError when unreadable.
struct TListFileContent {
    QStringList slides;
    QStringList sounds;
};
bool IsListFile(const QString& path); // ".qvrz" or ".txt", and not a folder
// One of the command-line switches ("/start", "/showdelay=5000", ...), in any letter case.
bool IsSwitchArgument(const QString& arg);
bool IsSoundFile(const QString& path); // ".mid", ".wav" or ".mp3"
TListFileContent ReadListFile(const QString& path);

bool IsInRandomHistory(const QStringList& history, int index);
// A random line index that is not in the history; after the 101st redraw the draw is taken as it is.
int PickRandomIndex(int count, const QStringList& history, TRandom& random);
// Appends an index and trims the history to fewer than min(100, count) entries.
void AddToRandomHistory(QStringList& history, int index, int count);

// The slide delay after Ctrl with an arrow key in either program: half a second longer or shorter, held
// between the slide timer's floor and a day like every other way the delay arrives.
int StepShowDelay(int showDelay, bool longer);

// The slide timer's interval, at least 1 ms.
int SlideInterval(int soundSynhroMode, int slideCount, int totalSoundLength, int currentSlideInterval,
                  int showDelay);

// The command-line switches of the main program.
struct TSwitches {
    bool exitAtEnd = false;
    bool fullScreen = false;
    bool resume = false;
    bool titleSet = false;
    QString title;
};
// Applies every argument in order (lower-cased) to the settings and the switches; a number beyond what the
// settings store holds is taken to the end of its range, as a stored one would be.
void ApplySwitches(const QStringList& args, TSettings& settings, TSwitches& switches);
// A ".scr" copy asked for preview ("P") or configuration ("C") ends at once.
bool IsScreenSaverExitRequest(const QString& programPath, const QStringList& args);
bool IsScreenSaverPath(const QString& programPath);

// "<title> [<index+1>/<count>] <path>".
QString BuildWindowCaption(const QString& title, int currentIndex, int count, const QString& path);

// Folder monitoring: removes lines whose file is gone, then adds what is new in fresh (listing order).
// Mode 0 appends; mode 1 inserts right after the current line. Returns the new lines.
QStringList ReconcileMonitoredList(QStringList& slides, QStringList fresh, int mode, int& currentIndex);
