// The writer of executable slide shows and screen savers: a copy of the player template with the sounds,
// the settings, one picture record per slide and the index appended, and the project manager's command
// around it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/image/TIEBitmap.h"

class QWidget;

// One slide as the project list holds it.
struct TPackageRow {
    QString Path;
    QString RotationCode; // "", "m90", "p90" or "p180"
    QString EffectNumber; // transition number text: "0" random, empty for the setting
    int IntervalMs = 0;
};

struct TPackageJob {
    QString TargetPath;
    QString TemplatePath;    // the player template; empty: PlayerTemplatePath()
    QString MainProgramPath; // empty: the running program
    std::vector<TPackageRow> Rows;
    QStringList Sounds; // the sound list, in play order
};

struct TPackageHooks {
    // Called before every row: shows the job's status, processes pending events and returns false when the
    // user asked to stop (Esc).
    std::function<bool()> Poll;
    std::function<void(int)> Progress; // 0..100
    // Each stored picture as it is written, reduced to at most 1600 pixels a side for showing.
    std::function<void(const TIEBitmap&)> Preview;
};

struct TPackageResult {
    bool Ok = false;
    bool Aborted = false; // stopped by Poll: still a complete package of the slides stored before
    int StoredSlides = 0;
    QString Error; // when not Ok: what the user is told
    // Pictures that could not be read or stored and were left out of the show, each named with the reason.
    QStringList LeftOut;
};

// The player template: the running program's path with the extension ".sld".
QString PlayerTemplatePath();

// Writes the package to job.TargetPath through a TSafeReplace (a new file of a unique name beside the target,
// renamed over it when complete); on any failure that file is removed and the target is left as it was. A
// picture that cannot be read is left out (listed in LeftOut) and the show is made from the rest; when there
// were pictures and none of them could be read, nothing is written and Error says so. Every slide is stored
// as JPEG or PNG, which the player reads with its runtime alone. The
// pictures are decoded and re-encoded on several threads while this thread writes them in row order, each
// picture's memory drawn from the process's decoding budget until it is encoded (so the threads together
// never hold more than the budget); the template, the sounds and the settings are streamed. Uses and changes
// Settings as the command does (sound switched off for an empty sound list; the settings are written to the
// temporary folder and embedded).
TPackageResult WriteSlidePackage(const TPackageJob& job, const TPackageHooks& hooks = {});

// A file is in use when it exists and cannot be opened for reading, or its size or modification time
// changes within sampleMs. False for an empty path or a file that does not exist. Never opens for writing.
bool IsFileInUse(const QString& path, int sampleMs = 50);

// The project manager's "Make EXE, SCR" command: everything but gathering the rows and the sound list. Each
// hook left empty falls back to the plain dialog or action.
struct TMakeExeUi {
    QWidget* Parent = nullptr;
    QString TemplatePath; // empty: the player beside the program
    // Runs the save dialog with the default extension and the filter ("name|mask|name|mask"); empty when
    // cancelled.
    std::function<QString(const QString& defaultExt, const QString& filter)> AskTarget;
    std::function<bool()> Poll; // as TPackageHooks::Poll
    std::function<void(int)> Progress;
    std::function<void(bool)> Marquee; // shows and enables (true) or hides and disables the marquee bar
    std::function<void()> Completed;   // the job ran to its end (also after Esc): "Completed" in the status
    std::function<void(const TIEBitmap&)> Preview;
    // Plays the completion sound asynchronously; empty: a hidden media player owned by Parent plays it.
    std::function<void(const QString&)> PlaySound;
    std::function<void(const QString&)> ShowError;
    std::function<void(const QString& caption, const QString& text)> ShowInformation;
    std::function<bool(const QString& caption, const QString& text)> AskYesNo;
    std::function<void(const QString& folder)> OpenFolder;
};
void MakeExeFromProjectManager(const std::vector<TPackageRow>& rows, const QStringList& sounds,
                               const TMakeExeUi& ui);

// Registers the command above as the project manager's "Make EXE, SCR" output: it takes the project rows and
// the sound list, runs the save dialog, holds the project manager still while it writes (Esc stops it),
// shows each picture in the preview and asks the project manager's questions. Call once at start; the
// template path is for tests (empty: the player beside the program).
void RegisterMakeExeCommand(const QString& templatePath = QString());
