// Replacing a file without ever losing it: every file the programs write in place goes through here.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

// Writes a new version of a file beside the old one and puts it in place in one step. The new content goes
// to a temporary file created exclusively (never an existing name, never through a link) in the target's
// own folder, named after this process (OwnedTemporaries: those of killed writers are swept there); every
// write is checked, the data is synced to disk, the temporary file takes the old file's mode (or the default
// mode for a new file, or the one SetMode gives) and is renamed over the target, and the folder is synced.
// When the target is a symbolic link, the file it points to is replaced and the link stays; as the kernel
// guards shared folders, a link that another user (not the folder's owner) made in a sticky folder everybody
// may write into is refused, and nothing is written. On any failure the old file is left byte for byte as it
// was, the temporary file is removed and the error names the file and the system's reason ("No space left on
// device"). Nothing is written to the target until Commit; destroying an uncommitted object discards the new
// content.
class TSafeReplace {
public:
    explicit TSafeReplace(const QString& target);
    ~TSafeReplace();
    TSafeReplace(const TSafeReplace&) = delete;
    TSafeReplace& operator=(const TSafeReplace&) = delete;

    // Creates the temporary file. False, with the reason in error, when it cannot be made.
    bool Open(QString* error);
    bool Write(const char* data, qint64 size, QString* error);
    bool Write(const QByteArray& bytes, QString* error) {
        return Write(bytes.constData(), bytes.size(), error);
    }
    // Appends length bytes of an open file from offset on (an in-kernel copy where the file systems allow);
    // the descriptor's own position is not used or moved.
    bool CopyFrom(int fd, qint64 offset, qint64 length, QString* error);
    // Bytes written so far: the offset of the next write.
    qint64 Size() const { return fSize; }
    // The temporary file's descriptor while it is open (-1 otherwise), for checking the new content before
    // Commit, or for a writer that changes it in place with positioned reads and writes (Size then counts
    // only what went through Write and CopyFrom).
    int Handle() const { return fFd; }
    // The mode the replaced file gets instead of the old file's.
    void SetMode(mode_t mode);
    // Syncs, renames over the target and syncs the folder. False, with the reason, when the target was not
    // replaced.
    bool Commit(QString* error);
    // Removes the temporary file; the target stays as it was.
    void Cancel();

    // The file that is replaced: the target, or the end of its chain of symbolic links.
    const QString& FinalPath() const { return fFinal; }
    const QString& TempPath() const { return fTempPath; }

    // The steps where tests inject failures: the hook gets the step (and, for writes, the number of the
    // write call from 0) and returns an errno value to fail with, or 0 to go on.
    enum class TStep { Open, Write, Sync, Rename };
    using TFaultHook = std::function<int(TStep step, int call, int fd)>;
    static void SetFaultHook(TFaultHook hook);

private:
    bool Fail(QString* error, const QString& what, int err);
    bool WriteAll(const char* data, qint64 size, QString* error);

    QString fTarget;
    QString fFinal;
    QString fTempPath;
    int fFd = -1;
    qint64 fSize = 0;
    int fWrites = 0;
    bool fModeSet = false;
    mode_t fMode = 0;
};

// The whole new content at once. False, with the reason in error, when the file was not replaced.
bool SafeReplaceFile(const QString& path, const QByteArray& bytes, QString* error);
