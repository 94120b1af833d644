// The browser's file commands without their windows: moving and copying a selection into a folder with the
// answers of the replace dialog coming from a provider, renaming in place, the history of target folders, and
// the texts of the delete question, the failure message, the mail program's arguments and the information
// dialog.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/image/TImageIO.h"

// The results of the replace dialog, as its buttons give them.
enum TReplaceResult { mrOk = 1, mrCancel = 2, mrRetry = 4, mrIgnore = 5, mrAll = 8 };

// A grid entry a command works on: its file's full path and its name.
struct TFileEntry {
    QString Path;
    QString Name;
};

// A file a command left as it was, and why.
struct TFileFailure {
    QString Path;
    QString Reason;
};

// What the replace dialog is shown for: the source, the existing file it would replace, the name offered
// for "Rename to", whether overwriting is offered at all (not over a file this command wrote itself), and
// why the dialog is shown again after a "Rename to" that could not be done (empty the first time).
struct TReplaceQuestion {
    QString Source;
    QString Target;
    QString NewName;
    bool MayOverwrite = true;
    QString Problem;
};
struct TReplaceAnswer {
    int Result = mrCancel;
    QString NewName; // the name typed for "Rename to"
};
using TReplaceProvider = std::function<TReplaceAnswer(const TReplaceQuestion& question)>;

struct TMoveCopyOutcome {
    QList<QPair<QString, QString>> Moved; // each moved file: where it was, where it is now
    QStringList Written;                  // every file the command wrote
    QList<TFileFailure> Failures;         // every file not moved or copied for another reason than the user's
    bool Cancelled = false;
};

// Why a text cannot be a move or copy target (an empty text or a relative path, or no existing folder);
// empty when it can.
QString TargetFolderProblem(const QString& folder);

// A name of a file in a folder: not empty, no "/", not "." or "..".
bool IsPlainFileName(const QString& name);

// Why a file moved, copied or renamed into folder cannot take name: not a plain name, or a name taken there
// already; empty when it can.
QString NewNameProblem(const QString& folder, const QString& name);

// Moves or copies the entries, in their order, into the folder: each keeps its name unless the replace
// dialog renames it. A taken name (also one taken at the very last moment) asks the provider, unless "All"
// was chosen before; a file is never written onto itself, a later entry never overwrites a file this command
// wrote (the provider is asked with MayOverwrite off even after "All"), and "Rename to" takes a plain,
// free name only (otherwise the provider is asked again with the problem). Cancel stops at that entry. A
// folder that is not usable does nothing.
TMoveCopyOutcome MoveCopyFiles(const QList<TFileEntry>& entries, const QString& folder, bool move,
                               const TReplaceProvider& ask);

// Renames a file within its folder; a taken name is refused, never replaced. False with the reason.
bool RenameInFolder(const QString& path, const QString& newName, QString* newPath, QString* reason);

// The history of target folders: "history.txt" in the data folder, one folder per line, newest first.
QString HistoryFileName();
// The lines of a history file (a byte-order mark, else UTF-8, else Windows-1252); a missing file is an empty
// history. False with the reason when it exists but cannot be read.
bool ReadHistory(const QString& fileName, QStringList& history, QString* error);
// Writes the history in one step (UTF-8, CR LF). An existing file without any write permission bit is left
// as it is, which counts as done. False with the reason when writing fails.
bool WriteHistory(const QString& fileName, const QStringList& history, QString* error);

// The delete question for the files of the selected entries, each piece translated.
QString DeleteQuestion(const QStringList& paths);

// The one message after a command: the translated heading, then one line per file with its reason.
QString FailureMessage(const QString& heading, const QList<TFileFailure>& failures);

// The arguments of the desktop's mail program for the entries, in their order: the subject (the name for
// one file, "n Files" otherwise) and one attachment per file by its absolute path, "--utf8" first when any of
// them is not plain ASCII.
QStringList EmailArguments(const QList<TFileEntry>& entries);

// The value texts of the information dialog for a picture file.
struct TInfoTexts {
    QString ImageName, Location, Type, ImageSize, Dpi, NoColors, FileSize, FileDate;
};
TInfoTexts InfoTexts(const QString& path, const TIOParams& params, qint64 fileSize,
                     const QDateTime& modified);
