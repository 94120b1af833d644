// Temporary files and folders named after the process that made them, so that what a killed process left
// behind (a half-written copy beside an output, a private temporary folder) is recognised and removed by the
// next program that comes by.
#pragma once

#include <QString>

namespace OwnedTemporaries {

// The running process as its temporaries carry it: its id and its start time in clock ticks since the
// computer started ("4711-1234567"). Together they name one process: an id that a later process is given
// again comes with another start time.
QString OwnerTag();

// Patterns for CreateFile and mkdtemp, each with the owner's tag; the six X are made unique:
// the private temporary folder in the temporary root, root + "/quorvane-<tag>-XXXXXX";
QString PrivateFolderPattern(const QString& root);
// a new version of a file, hidden beside it, folder + "/.<name>.qv<tag>-XXXXXX" (a long name is shortened so
// that the whole fits the file system's limit);
QString ReplacementPattern(const QString& folder, const QString& name);
// a copy on its way into a folder, hidden, folder + "/.quorvane-copy-<tag>-XXXXXX";
QString CopyPattern(const QString& folder);
// a video being made beside its output, folder + "/qvtm_video_temp1-<tag>-XXXXXX.avi".
QString VideoPattern(const QString& folder);

// Creates a new file from a pattern above: exclusively (never an existing name, never through a link),
// readable and writable by its owner only. Returns its descriptor and puts its path in pattern; -1 with
// errno set when it cannot be made.
int CreateFile(QString& pattern);

// True while the process of a tag runs: the id is in use by a process that started at that time and has
// not ended.
bool OwnerRuns(qint64 pid, quint64 startTicks);

// Removes, in folder, the temporaries of the kinds above whose process has ended: the files of the last
// three kinds, the folders of the first. Those of running processes (this one among them) stay, only entries
// that belong to this user are touched, and a link is never followed. Nothing is removed where the system
// does not tell which processes run. One pass over the folder's names; a folder so large that the pass takes
// long rests ten times as long before its next sweep. Returns the number of entries removed.
int SweepFolder(const QString& folder);

// Sweeps (as SweepFolder) the folders listed in stateFile and the state file's own folder, then keeps the
// list there: every folder that this process makes a temporary of the last three kinds in is added, before
// the temporary is made, so a run that is killed meanwhile has named the folder where it left its part. The
// last 32 folders are kept, newest last, one absolute path a line. Called once at start by a program that
// writes outputs; without it (or after a call with an empty name) nothing is recorded.
void KeepFoldersIn(const QString& stateFile);

} // namespace OwnedTemporaries
