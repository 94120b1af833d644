// Copying, moving, renaming and deleting users' files without ever losing one: a copy is written to a
// temporary file in the target's folder and put in place in one step, a name that is taken is never replaced
// unless the caller says so, and no file is ever written onto itself through another path.
#pragma once

#include <QString>
#include <functional>

namespace FileOps {

enum class TStatus {
    Done,
    NameTaken, // the target name exists (also when it appeared just before the file was put in place)
    SameFile,  // source and target are one file (the same device and inode); nothing was touched
    Failed     // the system refused a step; Reason says which and why
};

struct TResult {
    TStatus Status = TStatus::Done;
    int Errno = 0;  // the system's error of the failed step, 0 when it was not the system's
    QString Reason; // in words, for the user ("Permission denied"); empty when done
    // Whether the target now holds the source's content: true when done, and also after a move whose copy
    // was put in place but whose source could not be removed afterwards.
    bool TargetWritten = false;
    bool Ok() const { return Status == TStatus::Done; }
};

// True when both paths name one existing file (device and inode, symbolic links followed): the same file
// through a linked folder, a bind mount, a hard link or another letter case on a case-blind file system.
bool SameFile(const QString& a, const QString& b);

// Copies a regular file to target: the content goes in chunks to a temporary file created exclusively in
// the target's folder (named after this process, OwnedTemporaries), is synced to disk and takes the source's
// mode and modification time; then it takes the target's name, replacing an existing file only when overwrite
// is set, and the folder is synced. The temporary file is removed on every failure, and the target is
// untouched unless the copy was put in place.
TResult CopyFile(const QString& source, const QString& target, bool overwrite);

// Moves a file to target. On one file system it is renamed under the same rule as CopyFile (never onto a
// taken name unless overwrite); across file systems it is copied as CopyFile does, and the source is removed
// only once the copy is safely in place.
TResult MoveFile(const QString& source, const QString& target, bool overwrite);

// Removes one file name (a file or a link, never a folder).
TResult DeleteFile(const QString& path);

// The points where tests step in: before each chunk of a copy is written (call counts from 0), just before
// a file is put in place under its name, and in place of the kernel's answer to a rename that must not
// replace (EINVAL there stands for a file system that does not know the flag). The hook may act on the file
// system (make the target appear) and returns an errno value to fail that step with, or 0 to go on. An
// empty hook removes it.
enum class TStep { Write, PutInPlace, RenameNoReplace };
using THook = std::function<int(TStep step, int call)>;
void SetHook(THook hook);

// The system's text for an errno value.
QString ErrnoText(int err);

// Why a folder's names cannot be read ("Permission denied"), or empty when they can.
QString FolderReadError(const QString& folder);

// The folder part of a path, without a trailing "/" ("/" for a file at the root, "." for a bare name).
QString FolderOf(const QString& path);

} // namespace FileOps
